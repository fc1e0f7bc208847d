/*
 * Writes the bootstrap-estimates section as fixed-column records through write_record, which takes
 * Fortran-style formats. write_boot_results walks bootres in print order and passes each row to
 * write_quantity. That prints the seven statistics from printed_stats or, for a parameter whose
 * EFLAG is below 1, the estimate with NA elsewhere. Rows whose label carries a series number use
 * their own formats. The only state changed is IPAGE, raised once per call.
 */
#include "fitting/report/boot_report.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fitting/report/report_lines.h"

namespace dorek {

namespace {

// Bootstrap-table rows of the quantities printed.
constexpr int kRowMsy = 1, kRowBmsy = 2, kRowFmsy = 3, kRowBrel = 4, kRowFrel = 5;
// Row 20 is a base: q(i) is at 20+i, fmsy(i) at 20+NQ+i and q(i+1)/q(1) at 20+2NQ+i, so NQ 2 puts
// q2/q1 at row 25.
constexpr int kRowYeRel = 6, kRowExponent = 7, kRowPhi = 8, kRowB1k = 9, kRowYe = 11;
constexpr int kRowYfmsy = 12, kRowQ = 20;

// Statistics printed, in print order: estimate, the 80 % limits, the
// limits at IPCTL, inter-quartile range and its relative value.
std::array<double, 7> printed_stats(const BootTable& r, int k) {
  // Columns 2 and 3 are skipped; the seven values fill the es10.3, the five es11.3 and the f7.3
  // fields left to right, matching the column headings.
  return {r(k, 1), r(k, 4), r(k, 5), r(k, 6), r(k, 7), r(k, 8), r(k, 9)};
}

void write_quantity(std::ostream& out, std::string_view name, const BootTable& r, int k,
                    bool estimated = true) {
  // The NA form's tabs put each NA in the last two columns of the field it replaces, for example
  // t33 ending at column 34 where the first es11.3 ends.
  if (estimated)
    write_record(out, "(a,t10,es10.3,2x,4(2x,es11.3),4x,es11.3,3x,f7.3)", name,
                 printed_stats(r, k));
  else
    write_record(out, "(a,t10,es10.3,t33,'NA',t46,'NA',t59,'NA',t72,'NA',t87,'NA',t97,'NA')", name,
                 r(k, 1));
}

// The record is one blank, so spacers read as a single space, unlike the empty lines that slash
// editing makes.
void write_spacer(std::ostream& out) { write_record(out, "(' ')"); }

// The CV of Fmsy/F. over the trials: not defined with the ratio of the
// initial fit, nor when a trial's F is 0 (its ratio infinite, the CV then
// infinite or no number).
std::string cv_field(double fratio_ref, double fratio_cv) {
  // Tested first because with a closed fishery the CV is also no number, and it must then read as
  // F being 0, not as F being 0 in a trial.
  if (std::isinf(fratio_ref)) return not_defined_field(4, "F is 0");
  // isfinite rejects both the infinity and the NaN that a zero F in a single trial can give.
  if (!std::isfinite(fratio_cv)) return not_defined_field(4, "F is 0 in a trial");
  return fortran_format("(f9.3)", fratio_cv);
}

}  // namespace

void write_boot_results(std::ostream& out, FitState& s, const BootCounters& counters,
                        const BootTable& bootres, double fratio_ref, double fratio_cv) {
  const int nq = s.NQ;
  // Raised before printing, so a counter of 5 prints Page 6.
  ++s.IPAGE;
  write_record(out,
               "(a,a110,t114,'Page',i2,/,/,'ESTIMATES FROM BOOTSTRAP ANALYSIS',"
               "t79,'(Notation X. means terminal estimate of X)',/,120('-'))",
               "\f", fixed_length(s.TITLE, kTitleLength), s.IPAGE);
  // IPCTL fills two i2.2 fields, so 50 prints as 50% and 5 as 05%.
  write_record(out,
               "(t28,'Bias-corrected approximate confidence limits',t83,'Inter-'/"
               "'Param',t15,'Point',t26,48('-'),t81,'quartile',t92,'Relative'/"
               "'name',t12,'estimate',t26,'80% lower',t39,'80% upper',"
               "t52,i2.2,'% lower',t65,i2.2,'% upper',t84,'range',t92,'IQ range'/)",
               s.IPCTL, s.IPCTL);

  // EFLAG 1 to 3 flag B1/K, MSY and Fmsy, and EFLAG 3+i flags q(i); a value below 1 gives the NA
  // form.
  write_quantity(out, "B1/K", bootres, kRowB1k, s.EFLAG(1) >= 1);
  write_quantity(out, "MSY", bootres, kRowMsy, s.EFLAG(2) >= 1);
  write_quantity(out, "Fmsy", bootres, kRowFmsy, s.EFLAG(3) >= 1);
  write_spacer(out);
  for (int i = 1; i <= nq; ++i)
    write_quantity(out, "q(" + std::to_string(i) + ")", bootres, kRowQ + i, s.EFLAG(3 + i) >= 1);
  write_spacer(out);
  // Ye is labelled with the year after the last data year, YEAR(NYR+1).
  write_record(out, "('Ye(',i0.0,')',t10,es10.3,2x,4(2x,es11.3),4x,es11.3,3x,f7.3)",
               s.YEAR(s.NYR + 1), printed_stats(bootres, kRowYe));
  write_quantity(out, "Y.(Fmsy)", bootres, kRowYfmsy);
  write_spacer(out);
  write_quantity(out, "Bmsy", bootres, kRowBmsy);
  write_spacer(out);
  for (int i = 1; i <= nq; ++i)
    write_record(out, "('fmsy(',i0,')',t10,es10.3,2x,4(2x,es11.3),4x,es11.3,3x,f7.3)", i,
                 printed_stats(bootres, kRowQ + nq + i));
  write_spacer(out);
  write_quantity(out, "B./Bmsy", bootres, kRowBrel);
  write_quantity(out, "F./Fmsy", bootres, kRowFrel);
  write_quantity(out, "Ye./MSY", bootres, kRowYeRel);
  write_spacer(out);
  const bool generalized = s.MODELSHAPE == ModelShape::kGeneralized;
  if (generalized) {
    write_quantity(out, "n", bootres, kRowExponent);
    write_quantity(out, "phi", bootres, kRowPhi);
    write_spacer(out);
  }
  // One series has no ratios and no trailing spacer. The 1x f9.3 here spans the same ten columns
  // as 3x f7.3, ending at 98, with room for larger ratios.
  if (nq > 1) {
    for (int i = 2; i <= nq; ++i)
      write_record(out, "('q',i0,'/q1',t10,es10.3,2x,4(2x,es11.3),4x,es11.3,1x,f9.3)", i,
                   printed_stats(bootres, kRowQ + 2 * nq + i - 1));
    write_spacer(out);
  }

  write_record(out,
               "(/'INFORMATION FOR TIVMAR (Caddy, J.F., and R. Mahon. 1995. Reference points "
               "for fisheries management. FAO Fish. Tech. Pap. 347)',/,120('-'))");
  write_record(out,
               "('Unitless limit reference point in F (Fmsy/F.):',t57,a,/,"
               "'CV of above (from bootstrap distribution):',t58,a,/)",
               ratio_over_f_field("(g14.4)", fratio_ref, 5), cv_field(fratio_ref, fratio_cv));
  write_record(out,
               "(/'NOTES ON BOOTSTRAPPED ESTIMATES:',/,120('-'),"
               "/'- Bootstrap results were computed from',1x,i0,1x,'trials.',/,"
               "'- Results are conditional on parameter ','bounds in the input file.',/,"
               "'- If many trials were replaced, consider relaxing bounds and re-running.',/,"
               "'- All bootstrapped intervals are approximate. ',"
               "'The statistical literature recommends using at least ','1000 trials'/,"
               "'  for accurate 95% intervals. The default 80% ',"
               "'intervals used by DOREK should require fewer trials for ','equivalent'/"
               "'  accuracy. Using at least 500 trials ','is recommended.')",
               s.NBOOT);
  write_record(out,
               "(/'Trials replaced for lack of convergence:',t44,i5,t60,"
               "'Trials replaced for MSY at bound or MSY >= K:',t111,i5)",
               counters.N_NOCONV, counters.N_MSY);
  write_record(out,
               "('Trials replaced for q at bound:',t44,i5,t60,"
               "'Trials replaced for B1/K at bound:',t111,i5)",
               counters.N_Q, counters.N_B1K);
  // The colon ends the record when no values remain, so the one-value call for other model shapes
  // stops before the phi label.
  constexpr std::string_view kFmsyPhi =
      "('Trials replaced for Fmsy at bound:',t44,i5,:,t60,"
      "'Trials replaced for phi at bound:',t111,i5)";
  if (generalized)
    write_record(out, kFmsyPhi, counters.N_FMSY, counters.N_PHI);
  else
    write_record(out, kFmsyPhi, counters.N_FMSY);
  write_record(out, "('Residual inflation factor:',t37,f12.4)", s.RESIDFAC);
}

}  // namespace dorek
