/*
 * Builds and writes each bootstrap trial's output: a row of the .det table, two records of the
 * .bio file and an optional console line. boot_trial_records makes the three texts from the run
 * state and the trial's fit, and write_boot_trial writes them. On trial 1 it opens both files and
 * writes their headers, and on the trial equal to NBOOT it finishes them, so trial_counter must
 * run from 1 to NBOOT.
 */
#include "fitting/model/boot_files.h"

#include <span>
#include <string_view>
#include <vector>

#include "fitting/control/position.h"
#include "fitting/model/progress.h"
#include "numerics/fortran_format.h"
#include "shared_output/bio_layout.h"

namespace dorek {
namespace {

// Views only the first nq elements of q, so rows and headers print just the series in use.
std::span<const double> first(const SeriesArray<double>& q, int nq) {
  return std::span<const double>(q.data(), static_cast<size_t>(nq));
}

// The rows "(i4,18(1x,es15.8))" of the .det file. The colon ends a row
// after its last value, where a Fortran record ends: without it the 1x of
// the next repetition would leave a blank at the end of the line.
constexpr const char* kDetRow = "(i4,18(:1x,es15.8))";

}  // namespace

std::string det_header(int nq) {
  std::vector<int> series;
  // The numbers 1..nq fill the q labels: nq 2 gives q.01 and q.02, and the colon stops the list
  // after the last.
  for (int i = 1; i <= nq; ++i) series.push_back(i);
  return fortran_format(
      "(\"trial\",t14,\"loss\",t32,\"msy\",t47,\"bmsy\",t63,\"brel\",t79,\"frel\",t95,\"b1.k\","
      "t114,\"Fmsy\",2x,10(:10x,\"q.\",i2.2,2x))",
      series);
}

std::string det_row(const FitState& s, const FitOutcome& fit) {
  const FitEstimates& e = fit.est;
  // The 1e-50 keeps each ratio finite when BMSY or Fmsy is 0; brel uses the biomass at the start
  // of year NYR + 1.
  const double brel = s.BIOMASS(s.NYR + 1) / (s.BMSY + 1e-50);  // B./Bmsy
  const double frel = s.FMORT(0, s.NYR) / (e.fmsy + 1e-50);     // F./Fmsy, last data year
  return fortran_format(kDetRow, s.trial_counter, fit.objfn, e.msy, s.BMSY, brel, frel, e.b1k,
                        e.fmsy, first(e.q, s.NQ));
}

std::string bio_header(const FitState& s) {
  BioHeader h;
  h.title = s.TITLE;
  h.trials = s.NBOOT;
  // The header takes only the first letter of the shape keyword.
  h.shape = keyword(s.MODELSHAPE)[0];
  h.first_year = s.YEAR(1);
  h.end_year = s.YEAR(s.NYR + 1);
  h.reference_yield = s.OBS(0, s.NYR);
  return bio_header_text(h);
}

std::string bio_records(const FitState& s, const FitEstimates& est) {
  // The first record is Bmsy followed by NYR + 1 biomasses, and the second is Fmsy followed by NYR
  // Fs, plus the exponent for the generalized shape: NYR 30 gives 32 values and 31 values, or 32
  // with the exponent.
  std::vector<double> biomass{s.BMSY};
  for (int j = 1; j <= s.NYR + 1; ++j) biomass.push_back(s.BIOMASS(j));
  std::vector<double> fmort{est.fmsy};
  for (int j = 1; j <= s.NYR; ++j) fmort.push_back(s.FMORT(0, j));
  if (s.MODELSHAPE == ModelShape::kGeneralized) fmort.push_back(est.exponent);
  return bio_record_text(biomass) + '\n' + bio_record_text(fmort);
}

std::string boot_trial_record(const FitState& s, const FitOutcome& fit) {
  // At level 0 or below the record is empty, and write_boot_trial then writes nothing to the
  // console.
  if (s.VERBOSE <= 0) return "";
  const int nrest = fit.restarts;
  const double b1k = fit.est.b1k, msy = fit.est.msy, fmsy = fit.est.fmsy, fval = fit.objfn;
  const SeriesArray<double>& q = fit.est.q;
  const bool generalized = s.MODELSHAPE == ModelShape::kGeneralized;
  const std::string_view label = generalized ? " phi:" : "B1/K:";
  // The generalized shape shows phi, taken from the exponent through exp2pos; the other shapes
  // show B1/K.
  const double value = generalized ? exp2pos(fit.est.exponent) : b1k;
  const std::string_view objective = objective_label(s.OBJFNTYPE);
  // Levels 1 and 2 give a single line whose Cn is the restart count plus one.
  if (s.VERBOSE <= 2)
    return fortran_format(
        "(\"Tr:\",i4,2x,\"Cn:\",i3,2x,A,f6.3,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,a3,\":\","
        "es15.8)",
        s.trial_counter, nrest + 1, label, value, fmsy, msy, objective, fval);
  // Cn is the count of minimiser runs at level 3 and the restart count above.
  const int cn = s.VERBOSE == 3 ? nrest + 1 : nrest;
  std::string text = fortran_format(
      "(\"Tr:\",i4,2x,\"Cn:\",i3,2x,A,f6.3,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,a3,\":\","
      "es15.8,/,3x,\"q(i): \",10(es9.3,2x))",
      s.trial_counter, cn, label, value, fmsy, msy, objective, fval, first(q, s.NQ));
  if (s.VERBOSE >= 4) {
    text += '\n';
    text += fortran_format("(2x)");
  }
  return text;
}

TrialRecords boot_trial_records(const FitState& s, const FitOutcome& fit) {
  return {det_row(s, fit), bio_records(s, fit.est), boot_trial_record(s, fit)};
}

void write_boot_trial(const FitState& s, const RunFileNames& files, BootFiles& out,
                      Console& console, const FitOutcome& fit) {
  write_boot_trial(s, files, out, console, boot_trial_records(s, fit));
}

void write_boot_trial(const FitState& s, const RunFileNames& files, BootFiles& out,
                      Console& console, const TrialRecords& records) {
  // The .bio file is opened before the .det file; both headers are written once, on the first
  // trial.
  if (s.trial_counter == 1) {
    // The .bio file first: the run puts it in place before the .det file.
    out.bio.open(files.BIOFILE, console, kPartialBioSuffix);
    out.bio << bio_header(s) << '\n';
    out.det.open(files.DETFILE, console);
    out.det << det_header(s.NQ) << '\n';
  }
  out.det << records.det_row << '\n';
  out.bio << records.bio_records << '\n';
  if (!records.console_record.empty()) console.write_line(records.console_record);

  // Both files are finished only on the trial equal to NBOOT.
  if (s.trial_counter == s.NBOOT) {
    out.bio.finish();
    out.det.finish();
  }
}

}  // namespace dorek
