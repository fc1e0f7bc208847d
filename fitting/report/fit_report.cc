/*
 * Writes the non-bootstrapped result sections of the fitting report as fixed-column text records.
 * Each record goes through write_record with a Fortran-style format string whose t positions are
 * 1-based columns. WRT_OUT is the entry point: it resets the page counter IPAGE to 1, computes the
 * quantities of the year after the last data year once, hands back the yield at Fmsy, and then
 * calls the section writers in report order. Every writer reads the same FitState; the ones that
 * take it non-const do so because their page breaks advance IPAGE. An objective type outside SSE,
 * LAV, MLE and MAP ends the run through fatal_stop on the console.
 */
#include "fitting/report/fit_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/control/prior_terms.h"
#include "fitting/report/messages.h"
#include "fitting/report/report_lines.h"
#include "numerics/fdist.h"
#include "shared_output/residual_chart.h"

namespace dorek {

namespace {

// A B1 > K penalty above this magnitude is reported as nonzero (4 times
// the double epsilon).
constexpr double kPenaltyZero = 8.881784197001252e-16;
// Years on one page: up to kShortSeries years two series share a page; a
// residual chart of more than kShortChart years starts a new page.
constexpr int kShortSeries = 16;
constexpr int kShortChart = 32;

// Pads or cuts a series title to kSeriesTitleLength, so that the a40 fields of the tables keep
// every column after the title in place whatever the title's length.
std::string title40(const FitState& s, int i) {
  return fixed_length(s.QTITLE(i), kSeriesTitleLength);
}

// Shared by the MSY, Fmsy and B1/K bound codes. The bound value fills the es9.3 field at the end
// of format, and the second line is always the same caution.
void write_bound_error(std::ostream& out, std::string_view format, double bound) {
  write_record(out, format, bound);
  write_record(out, "(t8,'Solution may be trivial--examine carefully.')");
}

// The long label of the "Data type" line. kNone gets an empty view, which the caller's
// fixed_length then turns into blanks.
std::string_view series_type_label(SeriesType t) {
  switch (t) {
    case SeriesType::kCE:
      return "CE: Effort-catch series";
    case SeriesType::kCC:
      return "CC: CPUE-catch series";
    case SeriesType::kB0:
      return "B0: Abundance estimate (start of year)";
    case SeriesType::kB1:
      return "B1: Abundance estimate (annual average)";
    case SeriesType::kB2:
      return "B2: Abundance estimate (end of year)";
    case SeriesType::kI0:
      return "I0: Abundance index (start of year)";
    case SeriesType::kI1:
      return "I1: Abundance index (annual average)";
    case SeriesType::kI2:
      return "I2: Abundance index (end of year)";
    case SeriesType::kNone:
      break;
  }
  return {};
}

// One line of the negative log priors of the "MAP" objective.
void write_prior_line(std::ostream& out, std::string_view label, std::string_view name,
                      double value, const PriorSpec& prior) {
  // Clamping the count to 0..4 keeps the span within the four values the 4(1x,es9.2) repeat can
  // print. A negative count gives an empty span instead of a huge size_t.
  std::span<const double> parms(prior.parms, static_cast<size_t>(std::clamp(prior.nparms, 0, 4)));
  write_record(out,
               "(a,t11,'Negative log posterior on',1x,a,t50,es12.3,t64,a,t75,'pars:',"
               "4(1x,es9.2))",
               label, name, value, trim_right(keyword(prior.dist)), parms);
}

}  // namespace

// Traced with the test numbers: n = 2 gives gamma = 2^2/1 = 4. B(Y+1) = 4000 and K = 10000 give p
// = 0.4, so Ye/MSY = 4 (0.4 - 0.16) = 0.96 and Ye = 960 for MSY 1000. The 1e-50 added to Bmsy and
// Fmsy stops a zero denominator from dividing by zero, giving a large finite ratio instead of an
// infinite one for a nonzero numerator.
DerivedEstimates derived_estimates(const FitState& s, YieldAtF yield_at_f,
                                   const FitEstimates& est) {
  const int y = s.NYR;
  const double msy = est.msy, fmsy = est.fmsy, n = est.exponent;
  DerivedEstimates d;
  d.n = n;
  d.gamma = std::pow(n, n / (n - 1)) / (n - 1);
  d.b_rel = s.BIOMASS(y + 1) / (s.BMSY + 1e-50);
  d.f_rel = s.FMORT(0, y) / (fmsy + 1e-50);
  // The yield at Fmsy comes from the model's own function, starting from the biomass after the
  // last data year, so the report needs no model-specific formula for it.
  d.y_fmsy = yield_at_f(s.BIOMASS(y + 1), fmsy, s.K, msy, s.MODELSHAPE);
  const double p = s.BIOMASS(y + 1) / s.K;
  d.ye_rel = d.gamma * (p - std::pow(p, n));
  d.ye = d.ye_rel * msy;
  return d;
}

// The heading carries err in an i3 field at column 117; the switch then adds one to three
// explanatory lines. Only the code-1 messages are also echoed to the console.
void write_status_section(std::ostream& out, Console& console, const FitState& s, int err) {
  write_record(out,
               "(//'PROGRAM STATUS INFORMATION (NON-BOOTSTRAPPED ANALYSIS)',"
               "t106,'error code',t117,i3,/,120('-'))",
               err);
  switch (err) {
    case 0:
      write_record(out, "('Normal convergence')");
      break;
    case 1:
      // Messages 1, 6 and 14 make up the no-convergence text: the error, the warning that results
      // are not valid, and the advice to rerun with new starting estimates or seed.
      for (int number : {1, 6, 14}) WRTMSG(number, 1, 1, console, out);
      break;
    case kNotFiniteCode:
      // The tables below then show Infinity or NaN where the fit failed.
      write_record(out, "('ERROR: The objective function or an estimate is not a finite number.')");
      // Message 6 is the same "results are not valid" warning, written here to the report only.
      WRTMSG(6, 0, 1, console, out);
      write_record(out,
                   "('Check the data, bounds and fixed values for magnitudes that overflow.')");
      break;
    case 10:
      write_bound_error(out, "('ERROR: Estimate of MSY is at or near minimum bound,',1x,es9.3)",
                        s.MSYMIN);
      break;
    case 11:
      write_bound_error(out, "('ERROR: Estimate of MSY is at or near maximum bound,',1x,es9.3)",
                        s.MSYMAX);
      break;
    // The q codes carry no bound value, since each q is a separate series parameter; its bounds
    // appear in the estimates table further down.
    case 20:
    case 21:
      write_record(out, "('ERROR: Estimate of q is at bound. See details below.')");
      write_record(out, "(t8,'Solution may be trivial--examine carefully.')");
      break;
    case 30:
      write_bound_error(out, "('ERROR: Estimate of Fmsy is at or near minimum bound,',1x,es9.3)",
                        s.FMSYMIN);
      break;
    case 31:
      write_bound_error(out, "('ERROR: Estimate of Fmsy is at or near maximum bound,',1x,es9.3)",
                        s.FMSYMAX);
      break;
    // Codes 40 and 41 warn about the edge of the Bmsy/K grid range, so no bound value is printed.
    case 40:
    case 41:
      write_record(out,
                   "('WARNING: Minimum SSE found at lowest or highest Bmsy/K in user range.',/,"
                   "t10,'This is not a true minimum. You might try a wider range of values and "
                   "refit.')");
      break;
    case 50:
      write_bound_error(out, "('ERROR: Estimate of B1/K is at or near minimum bound,',1x,es9.3)",
                        s.B1KMIN);
      break;
    case 51:
      write_bound_error(out, "('ERROR: Estimate of B1/K is at or near maximum bound,',1x,es9.3)",
                        s.B1KMAX);
      break;
    // Any other code, including ones between the known codes such as 35, is reported with its
    // value through i0.
    default:
      write_record(out,
                   "('ERROR: Unknown error code (',i0,') in wrt_out. Please notify program "
                   "author.')",
                   err);
      break;
  }
}

// Prints the lower triangle of CORR row by row. Row i carries CORR(i,1..i) on one line and the
// pairwise counts NOBS(i,1..i) on the next, each after a separator line holding only the bar at
// column 40. Both repeats hold ten values, so a row of an eleventh series wraps: its eleventh
// value starts the following line.
void write_correlation_section(std::ostream& out, const FitState& s) {
  bool shared_year = false;
  for (int i = 2; i <= s.NQ; ++i)
    for (int j = 1; j < i; ++j)
      if (s.NOBS(i, j) > 0) shared_year = true;
  // With one series the loops never run, so NQ < 2 alone also returns. A single pair with a shared
  // year is enough to print the whole matrix.
  if (s.NQ < 2 || !shared_year) return;

  write_record(out,
               "(//'CORRELATION AMONG INPUT SERIES EXPRESSED AS CPUE',"
               "' (NUMBER OF PAIRWISE OBSERVATIONS BELOW)',/,120('-'))");
  std::vector<double> corr;
  std::vector<int> count;
  for (int i = 1; i <= s.NQ; ++i) {
    corr.clear();
    count.clear();
    for (int j = 1; j <= i; ++j) {
      corr.push_back(s.CORR(i, j));
      count.push_back(s.NOBS(i, j));
    }
    write_record(out, "(t40,'|')");
    std::string_view title = trim_right(s.QTITLE(i));
    // A title of up to 32 characters goes whole into the a32 field via title40. A longer one is
    // cut by utf8_prefix, trailing blanks are removed, and "..." is added, so 33 characters print
    // as 32 plus "...".
    if (title.size() <= 32)
      write_record(out, "(i2,2x,a32,t40,'|',10(2x,f6.3))", i, title40(s, i), corr);
    else
      write_record(out, "(i2,2x,a,'...',t40,'|',10(2x,f6.3))", i,
                   trim_right(utf8_prefix(title, 32)), corr);
    write_record(out, "(t40,'|',10(2x,i6))", count);
  }
  std::vector<int> numbers;
  for (int i = 1; i <= s.NQ; ++i) numbers.push_back(i);
  // Up to six series fit one number line under 50 dashes. From seven on, the 81-dash rule and ten
  // numbers per line are used, so 11 series put the number 11 on a second line.
  if (s.NQ <= 6)
    write_record(out, "(t40,50('-'),/,t41,6(i8))", numbers);
  else
    write_record(out, "(t40,81('-'),/,t41,10(i8))", numbers);
}

// The objective type picks three heading labels. The lines then follow in a fixed order: unmatched
// yield (yield conditioning only), the B1 > K penalty (not under MAP), one line per series, the
// prior terms (when the objective has priors), the totals, the penalty note, and finally the
// contrast and nearness indices.
void write_goodness_of_fit(std::ostream& out, Console& console, const FitState& s, double objfn) {
  std::string_view label1, source, label2;
  switch (s.OBJFNTYPE) {
    case ObjFnType::kSSE:
      label1 = "Weighted", source = "variance", label2 = "SSE";
      break;
    case ObjFnType::kLAV:
      label1 = "Weighted", source = "deviation", label2 = "LAV";
      break;
    case ObjFnType::kMLE:
      label1 = "Component", source = "likelihood", label2 = "neg LL";
      break;
    case ObjFnType::kMAP:
      label1 = "Posterior", source = "likelihood", label2 = "neg LL";
      break;
    case ObjFnType::kNone:
      // Reached before any write, so a stop leaves this section empty.
      fatal_stop(console, "ERROR: unknown objfntype in WRT_OUT.");
  }
  write_record(out, "(//'GOODNESS-OF-FIT AND WEIGHTING (NON-BOOTSTRAPPED ANALYSIS)'/120('-'))");
  write_record(out,
               "('Objective function component: label and',t52,a10,t73,'Weighted',t87,'Current',"
               "t98,'Inv. var.',t111,'R-squared'/'source of',1x,a,t52,a10,t67,'N',t78,'MSE',"
               "t88,'weight',t101,'weight',t113,'in CPUE',/)",
               right_align(label1, 10), fixed_length(source, 10), right_align(label2, 10));
  if (s.CONDTYPE == CondType::kYield)
    write_record(out, "('Loss(-1)',t11,'Unmatched yield',t50,es12.3)", s.LOSS(-1));
  if (s.OBJFNTYPE != ObjFnType::kMAP)
    write_record(out,
                 "('Loss(0)',t11,'Penalty on B1 > K',t50,es12.3,t67,'1',t78,'N/A',2x,es11.3,"
                 "t104,'N/A')",
                 s.LOSS(0), s.B1WT);

  // Inverse-variance weights W(j) = EMPH(j) / MSE(j), scaled so that the
  // weighted number of observations is the total T.
  const int total = s.NOBS(0, 0);
  SeriesArray<double> mse, w;
  double sum = 0;
  for (int j = 1; j <= s.NQ; ++j) {
    const int n = s.NOBS(j, j);
    // With two or fewer observations MSE is 0 and the weight becomes EMPH/1e-50, which dominates
    // the sum. For example, one observation in series 2 shrinks the printed W(1) to 6e-49.
    mse(j) = n > 2 ? s.LOSS(j) / (n - 2) : 0.0;
    w(j) = s.EMPH(j) / (mse(j) + 1e-50);
    sum += w(j) * n;
  }
  // With MSE 0.1 and 0.2 and EMPH 1, the raw weights are 10 and 5. With N = 5 each, sum = 75 and T
  // = 10, so the printed weights are 10*10/75 = 1.333 and 5*10/75 = 0.667.
  for (int j = 1; j <= s.NQ; ++j) w(j) = w(j) * total / sum;

  for (int i = 1; i <= s.NQ; ++i) {
    const int n = s.NOBS(i, i);
    constexpr std::string_view kShortLine =
        "('Loss(',i0,')',t11,a40,t50,es12.3,t65,i3,t78,'N/A',2x,es11.3,t104,'N/A',2x,f11.3)";
    // Fewer than two observations means no MSE, no weights and no R-squared: the shared format
    // runs out of values after EMPH, so the line ends with the blanks before the R-squared field.
    // Non-SSE objectives use the same format but also fill R-squared.
    if (n < 2)
      write_record(out, kShortLine, i, title40(s, i), s.LOSS(i), n, s.EMPH(i));
    else if (s.OBJFNTYPE == ObjFnType::kSSE)
      write_record(out,
                   "('Loss(',i0,')',t11,a40,t50,es12.3,t65,i3,t70,es11.3,2(2x,es11.3),2x,f11.3)", i,
                   title40(s, i), s.LOSS(i), n, mse(i), s.EMPH(i), w(i), s.RSQUARE(i));
    else
      write_record(out, kShortLine, i, title40(s, i), s.LOSS(i), n, s.EMPH(i), s.RSQUARE(i));
  }

  if (objective_has_priors(s.OBJFNTYPE)) {
    // The prior terms of the objective (prior_terms.h), after the series
    // components: B1/K, MSY, Fmsy, the position, then q(1..NQ).
    const int nq = s.NQ;
    // Only priors that run_uses_prior accepts get a line. The labels p1 to p4 are fixed, so a
    // skipped MSY prior leaves a gap between p1 and p3.
    const auto prior_line = [&](const char* label, const char* name, int k) {
      if (run_uses_prior(s, k))
        write_prior_line(out, label, name, s.LOSS(prior_loss_index(nq, k)),
                         parameter_row(s, k).prior);
    };
    write_record(out, "(120('.'))");
    prior_line("Loss(p1)", "B1/K", kB1KSlot);
    prior_line("Loss(p2)", "MSY", kMSYSlot);
    prior_line("Loss(p3)", "Fmsy", kFmsySlot);
    prior_line("Loss(p4)", "phi", position_slot(nq));
    // q lines are numbered after the last fixed label: from p4 without a position prior, from p5
    // with one. A q whose prior is unused is skipped but keeps its number, so with q(1) fixed,
    // q(2) is still p(first+2).
    const int first = run_uses_prior(s, position_slot(nq)) ? 4 : 3;
    for (int i = 1; i <= nq; ++i) {
      if (!run_uses_prior(s, q_slot(i))) continue;
      const PriorSpec& prior = parameter_row(s, q_slot(i)).prior;
      std::span<const double> parms(prior.parms,
                                    static_cast<size_t>(std::clamp(prior.nparms, 0, 4)));
      write_record(out,
                   "('Loss(p',i0,')',t11,'Negative log posterior on q(',i0,')',t50,es12.3,"
                   "t64,a,t75,'pars:',4(1x,es9.2))",
                   first + i, i, s.LOSS(prior_loss_index(nq, q_slot(i))),
                   trim_right(keyword(prior.dist)), parms);
    }
  }

  switch (s.OBJFNTYPE) {
    case ObjFnType::kSSE: {
      // SSE only: MSE is objfn over the degrees of freedom T - NPARME. For example, 0.9 / (10 - 5)
      // = 0.18, with RMSE 0.4243.
      const double mse_total = objfn / (total - s.NPARME);
      write_record(out,
                   "(93('.'),/,'TOTAL OBJECTIVE FUNCTION, MSE, RMSE:',t45,es17.8,t68,"
                   "2(2x,es11.3))",
                   objfn, mse_total, std::sqrt(mse_total));
      break;
    }
    case ObjFnType::kMLE:
    case ObjFnType::kMAP: {
      // A "GENGRID" run counts the exponent as one more parameter for AIC_c. With objfn 12.5 and T
      // = 10, k = 5 gives 50 and k = 6 gives 65.
      const int k = s.NPARME + (s.MODELTYPE == ModelType::kGengrid ? 1 : 0);
      write_record(out,
                   "(120('.'),/,'TOTAL OBJECTIVE FUNCTION:',t45,es17.8,t85,'AIC_c:',t107,es13.4)",
                   objfn, aicc(objfn, k, total));
      break;
    }
    case ObjFnType::kLAV:
      write_record(out, "(62('.'),/,'TOTAL OBJECTIVE FUNCTION:',t45,es17.8)", objfn);
      break;
    case ObjFnType::kNone:
      fatal_stop(console, "Unknown objfntype at marker A in routine WRT_OUT.");
  }

  // The penalty counts as nonzero only strictly above kPenaltyZero in magnitude, so a negative
  // penalty also triggers the note. The note's record ends its line; the stream then adds either
  // the AIC_c caveat as its own line (likelihood objectives) or an empty line (SSE and LAV).
  if (std::abs(s.LOSS(0)) > kPenaltyZero) {
    write_record(out,
                 "(/'NOTE: Penalty on B1 > K is nonzero. Sensitivity analysis advised with "
                 "several fixed B1/K.')");
    if (likelihood_objective(s.OBJFNTYPE))
      out << " AIC_c not formally valid.\n";
    else if (s.OBJFNTYPE == ObjFnType::kSSE || s.OBJFNTYPE == ObjFnType::kLAV)
      out << '\n';
    else
      fatal_stop(console, "Unknown objfntype at marker B in routine WRT_OUT.");
  }

  write_record(out,
               "(/'Estimated contrast index (good=0.5, best=1.0):',t55,f7.4,1x,'.....',1x,"
               "'Mean of B coverage proportions > and < Bmsy',/"
               "'Estimated nearness index (best=1.0):',t55,f7.4,1x,'.....',1x,"
               "'Proportional closeness of any B to Bmsy')",
               s.CONTRAST, s.NEARNESS);
}

// The flag column shows EFLAG: elements 1 to 3 for B1/K, MSY and Fmsy, and 3 + i for q(i). A
// logistic or Fox shape is not estimated, so its row prints the fixed position with dashes and
// flag 0.
void write_parameter_estimates(std::ostream& out, FitState& s, const FitEstimates& est) {
  if (s.MODELTYPE == ModelType::kGengrid || s.NQ > 1) write_page_break(out, s);
  write_record(out,
               "(//'MODEL PARAMETER ESTIMATES (NON-BOOTSTRAPPED)'/120('-')/'Parameter',"
               "t54,'Estimate',t65,'User guess',t78,'2nd guess',t91,'Min bound',"
               "t103,'Max bound',t114,'Estim?'/)");
  write_record(out,
               "('B1/K',t11,'Starting relative biomass (in',1x,i0,')',t50,es12.3,"
               "t63,2(es12.3),1x,2(es12.3),t118,i1)",
               s.YEAR(1), est.b1k, s.B1KGUES, s.B1KGUES2, s.B1KMIN, s.B1KMAX, s.EFLAG(1));
  write_record(out,
               "('MSY',t11,'Maximum sustainable yield',t50,es12.3,t63,2es12.3,1x,2es12.3,"
               "t118,i1)",
               est.msy, s.MSYGUES, s.MSYGUES2, s.MSYMIN, s.MSYMAX, s.EFLAG(2));
  write_record(out,
               "('Fmsy',t11,'Fishing mortality rate at MSY',t50,es12.3,t63,2es12.3,1x,2es12.3,"
               "t118,i1)",
               est.fmsy, s.FMSYGUES, s.FMSYGUES2, s.FMSYMIN, s.FMSYMAX, s.EFLAG(3));

  // Logistic and Fox share this layout: the fixed position in the estimate and guess columns, and
  // dashes written as text in the bound columns.
  constexpr std::string_view kFixedShape =
      "('phi',t11,'Shape of production curve (Bmsy/K)',t55,f7.4,t68,f7.4,"
      "t82,a,t95,a,t107,a,t118,i1)";
  switch (s.MODELSHAPE) {
    case ModelShape::kLogistic:
      write_record(out, kFixedShape, kLogisticPosition, kLogisticPosition, "-----", "-----",
                   "-----", 0);
      break;
    case ModelShape::kFox:
      write_record(out, kFixedShape, kFoxPosition, kFoxPosition, "-----", "-----", "-----", 0);
      break;
    // The estimate is exp2pos of the fitted exponent (2.5 gives 0.5429). POSGUES, POSMIN and
    // POSMAX are divided by 100, while PHIGUES2 is printed as stored.
    case ModelShape::kGeneralized:
      // The exponent's estimate flag is element NQ+4 (set only by "GENFIT").
      write_record(out,
                   "('phi',t11,'Shape of production curve (Bmsy/K)',t52,f7.4,t60,2f12.4,1x,"
                   "2f12.4,t118,i1)",
                   exp2pos(est.exponent), s.POSGUES / 100.0, s.PHIGUES2, s.POSMIN / 100.0,
                   s.POSMAX / 100.0, s.EFLAG(s.NQ + 4));
      break;
    case ModelShape::kNone:
      break;
  }
  // One row per series; the estimate comes from the fit, while guesses, bounds and flag EFLAG(3 +
  // i) come from the fit state.
  for (int i = 1; i <= s.NQ; ++i)
    write_record(out, "('q(',i0,')',t11,a40,t50,es12.3,t63,2es12.3,1x,2es12.3,t118,i1)", i,
                 title40(s, i), est.q(i), s.QGUES(i), s.QGUES2(i), s.QMIN(i), s.QMAX(i),
                 s.EFLAG(3 + i));
  if (s.PRIORFLAG)
    write_record(out,
                 "(/,'NOTE: Some parameter bound(s) were changed to coincide with bounds "
                 "implied by the priors.')");
}

// The B ratio is labelled with year Y+1 and the F ratios with year Y, matching the biomass after
// the last data year and that year's F as used in derived_estimates.
void write_management_estimates(std::ostream& out, const FitState& s, const DerivedEstimates& d,
                                double msy) {
  const int y = s.NYR;
  write_record(out,
               "(//'MANAGEMENT and DERIVED PARAMETER ESTIMATES (NON-BOOTSTRAPPED)',/,"
               "120('-'),/,'Parameter',t54,'Estimate',t78,'Logistic formula',t105,"
               "'General formula',//,"
               "'MSY',t11,'Maximum sustainable yield',t50,es12.3,t90,'----',t116,'----',/,"
               "'Bmsy',t11,'Stock biomass giving MSY',t50,es12.3,t91,'K/2',t106,"
               "'K*n**(1/(1-n))',/,"
               "'K',t11,'Carrying capacity',t50,es12.3,t88,'2*Bmsy',t112,'Bmsy/phi'/)",
               msy, s.BMSY, s.K);
  write_record(
      out,
      R"fmt(("n",t11,"Exponent in production function",t51,f8.4,t90,"----",t116,"----"/)fmt"
      R"fmt("g",t11,"Fletcher's gamma",t50,es12.3,t90,"----",t100,"[n**(n/(n-1))]/[n-1]",/))fmt",
      d.n, d.gamma);
  write_record(out,
               "('B./Bmsy',t11,'Ratio: B(',i0,')/Bmsy',t50,es12.3,t90,'----',t116,'----',/"
               "'F./Fmsy',t11,'Ratio: F(',i0,')/Fmsy',t50,es12.3,t90,'----',t116,'----',/"
               "'Fmsy/F.',t11,'Ratio: Fmsy/F(',i0,')',t50,a,t90,'----',t116,'----',//"
               "'Y.(Fmsy)',t11,'Approx. yield available at Fmsy in',1x,i0,t50,es12.3,"
               "t83,'MSY*B./Bmsy',t109,'MSY*B./Bmsy'/"
               "t11,'...as proportion of MSY',t50,es12.3,t90,'----',t116,'----',/"
               "'Ye.',t11,'Equilibrium yield available in',1x,i0,t50,es12.3,"
               "t74,'4*MSY*(B/K-(B/K)**2)',t100,'g*MSY*(B/K-(B/K)**n)',/"
               "t11,'...as proportion of MSY',t50,es12.3,t90,'----',t116,'----')",
               s.YEAR(y + 1), d.b_rel, s.YEAR(y), d.f_rel, s.YEAR(y),
               ratio_over_f_field("(es12.3)", 1.0 / d.f_rel, 3), s.YEAR(y + 1), d.y_fmsy,
               d.y_fmsy / msy, s.YEAR(y + 1), d.ye, d.ye_rel);
  write_record(out,
               "(/,9('-'),1x,'Fishing effort rate at MSY in units of each CE or CC series',1x,"
               "9('-'))");
  // Effort at MSY is listed only for catch series (CE and CC), one line each, showing EMSY(i).
  for (int i = 1; i <= s.NQ; ++i)
    if (is_catch_series(s.QTYPE(i)))
      write_record(out, "('fmsy(',i0,')',t11,a40,t50,es12.3,t68,2(16x,'Fmsy/q(',i2,')'))", i,
                   title40(s, i), s.EMSY(i), i, i);
}

// Starts a new page, then writes one row per data year and a last row for year Y+1 holding only
// the starting biomass and its ratio to Bmsy. A negative OBS(0,t) marks a missing total yield: the
// observed-yield column gets an asterisk, and the missing-value note follows the table.
void write_trajectory(std::ostream& out, FitState& s, double fmsy) {
  const int y = s.NYR;
  write_page_break(out, s);
  write_record(out, "(//'ESTIMATED POPULATION TRAJECTORY (NON-BOOTSTRAPPED)'/120('-'),/)");
  write_record(out,
               "(t12,'Estimated',t24,'Estimated',t37,'Estimated',t51,'Observed',t67,'Model',"
               "t76,'Estimated',t90,'Ratio of',t103,'Ratio of'/,"
               "t7,'Year',t16,'total',t25,'starting',t39,'average',t54,'total',t67,'total',"
               "t78,'surplus',t92,'F mort',t104,'biomass'/,"
               "'Obs',t6,'or ID',t15,'F mort',t26,'biomass',t39,'biomass',t54,'yield',"
               "t67,'yield',t75,'production',t91,'to Fmsy',t104,'to Bmsy'/)");
  bool missing = false;
  for (int t = 1; t <= y; ++t) {
    // The small constants stop a zero Fmsy or Bmsy from dividing by zero in each row.
    const double f_rel = s.FMORT(0, t) / (fmsy + 1e-20);
    const double b_rel = s.BIOMASS(t) / (s.BMSY + 1e-30);
    if (s.OBS(0, t) >= 0) {
      write_record(out, "(i3,1x,i6,1x,f9.3,7(es12.3,1x))", t, s.YEAR(t), s.FMORT(0, t),
                   s.BIOMASS(t), s.BAVG(t), s.OBS(0, t), s.EST(0, t), s.SURPLUS(t), f_rel, b_rel);
    } else {
      write_record(out, "(i3,1x,i6,1x,f9.3,2(es12.3,1x),7x,'*',5x,4(es12.3,1x))", t, s.YEAR(t),
                   s.FMORT(0, t), s.BIOMASS(t), s.BAVG(t), s.EST(0, t), s.SURPLUS(t), f_rel, b_rel);
      missing = true;
    }
  }
  write_record(out, "(i3,1x,i6,t21,es12.3,t99,es12.3)", y + 1, s.YEAR(y + 1), s.BIOMASS(y + 1),
               s.BIOMASS(y + 1) / (s.BMSY + 1e-30));
  if (missing) write_missing_note(out);
}

// Writes one table per series, each followed, in any run but "BOT", by the chart of its unweighted
// log residuals. Series 1 always starts a page. After that, an odd-numbered series or any series
// longer than kShortSeries years starts a new page, while an even-numbered short series follows
// its predecessor after a line of two blanks. For example, three series of 16 years land on pages
// 2, 2 and 3; of 17 years on 2, 3 and 4.
void write_series_results(std::ostream& out, FitState& s) {
  const int y = s.NYR;
  write_page_break(out, s);
  const bool likelihood = likelihood_objective(s.OBJFNTYPE);
  // The last column is the input CV under likelihood objectives and the statistical weight
  // otherwise; both headings are right-aligned in 8 columns.
  const std::string last1 = right_align(likelihood ? "Input" : "Statist", 8);
  const std::string last2 = right_align(likelihood ? "CV" : "weight", 8);
  // Holds one residual per data year and is refilled for each series before its chart.
  std::vector<double> resid(static_cast<size_t>(y));

  for (int i = 1; i <= s.NQ; ++i) {
    bool missing = false;
    if (i > 1) {
      // Two short tables share a page.
      if (i % 2 == 1 || y > kShortSeries)
        write_page_break(out, s);
      else
        write_record(out, "(2x)");
    }
    write_record(out,
                 "(//'RESULTS FOR DATA SERIES #',i2,' (NON-BOOTSTRAPPED)',t66,a54/,120('-')/"
                 "'Data type ',a40,t99,'Series weight: ',f6.3,/)",
                 i, right_align(s.QTITLE(i), kSeriesTitleLength),
                 fixed_length(series_type_label(s.QTYPE(i)), 40), s.EMPH(i));

    const char kind = keyword(s.QTYPE(i))[0];
    // Under effort conditioning the catch residual is in log yield; otherwise its heading says log
    // scale.
    if (kind == 'C' && s.CONDTYPE == CondType::kEffort)
      write_record(out,
                   "(t17,'Observed',t29,'Estimated',t42,'Estim',t52,'Observed',t68,'Model',"
                   "t77,'Resid in',t90,a8,/,'Obs',t8,'Year',t21,'CPUE',t34,'CPUE',t46,'F',"
                   "t55,'yield',t68,'yield',t76,'log yield',t90,a8,/)",
                   last1, last2);
    else if (kind == 'C')
      write_record(out,
                   "(t17,'Observed',t29,'Estimated',t42,'Estim',t52,'Observed',t68,'Model',"
                   "t77,'Resid in',t90,a8,/,'Obs',t8,'Year',t21,'CPUE',t34,'CPUE',t46,'F',"
                   "t55,'yield',t68,'yield',t76,'log scale',t90,a8,/)",
                   last1, last2);
    else if (kind == 'B')
      write_record(out,
                   "(t17,'Observed',t29,'Estimated',t42,'Estim',t52,'Observed',t68,'Model',"
                   "t77,'Resid in',t90,a8,/,'Obs',t8,'Year',t19,'effort',t32,'effort',t46,'F',"
                   "t53,'biomass',t66,'biomass',t80,'log B',t90,a8,/)",
                   last1, last2);
    else if (kind == 'I')
      write_record(out,
                   "(t17,'Observed',t29,'Estimated',t42,'Estim',t52,'Observed',t68,'Model',"
                   "t77,'Resid in',t90,a8,/,'Obs',t8,'Year',t19,'effort',t32,'effort',t46,'F',"
                   "t55,'index',t68,'index',t76,'log index',t90,a8,/)",
                   last1, last2);

    for (int t = 1; t <= y; ++t) {
      if (kind == 'C') {
        // A missing observed yield puts asterisks in both the observed CPUE and yield columns and
        // prints 0.0 as the residual, whatever RESID holds.
        if (s.OBS(i, t) < 0) {
          // No observed yield: no residual either.
          write_record(
              out, "(i3,2x,i6,8x,'*',6x,es11.3,2x,f7.4,t55,a1,6x,es11.3,4x,f8.5,2x,es11.3)", t,
              s.YEAR(t), s.CPUEHAT(i, t), s.FMORT(i, t), "*", s.EST(i, t), 0.0, s.CV(i, t));
          missing = true;
        } else if (s.CPUE(i, t) < 0) {
          write_record(out,
                       "(i3,2x,i6,8x,'*',6x,es11.3,2x,f7.4,2(2x,es11.3),2x,f10.5,"
                       "2(2x,es11.3))",
                       t, s.YEAR(t), s.CPUEHAT(i, t), s.FMORT(i, t), s.OBS(i, t), s.EST(i, t),
                       s.RESID(i, t), s.CV(i, t));
          missing = true;
        } else {
          write_record(out, "(i3,2x,i6,2(2x,es11.3),2x,f7.4,2(2x,es11.3),2x,f10.5,2(2x,es11.3))", t,
                       s.YEAR(t), s.CPUE(i, t), s.CPUEHAT(i, t), s.FMORT(i, t), s.OBS(i, t),
                       s.EST(i, t), s.RESID(i, t), s.CV(i, t));
        }
      } else if (s.OBS(i, t) >= 0) {
        write_record(out, "(i3,2x,i6,2(2x,es11.3),7x,'--',2(2x,es11.3),2x,f10.5,2x,es11.3)", t,
                     s.YEAR(t), s.EFFORT(i, t), s.EFFORT(i, t), s.OBS(i, t), s.EST(i, t),
                     s.RESID(i, t), s.CV(i, t));
      } else {
        write_record(out, "(i3,2x,i6,2(2x,es11.3),7x,'--',5x,'*',9x,es11.3,2x,f10.5,2x,es11.3)", t,
                     s.YEAR(t), s.EFFORT(i, t), s.EFFORT(i, t), s.EST(i, t), s.RESID(i, t),
                     s.CV(i, t));
        missing = true;
      }
      // Every year, missing or not, passes RESID to the chart, including years whose table row
      // shows 0.0.
      resid[static_cast<size_t>(t - 1)] = s.RESID(i, t);
    }
    if (missing) write_missing_note(out);

    // "BOT" runs skip both the chart and the page break before it; a chart longer than kShortChart
    // years starts its own page.
    if (s.RUNTYPE != RunType::kBot) {
      if (y > kShortChart) write_page_break(out, s);
      write_record(out, "(/,'UNWEIGHTED LOG RESIDUAL PLOT FOR DATA SERIES #',i2)", i);
      plot_resid(out, s.YEAR(1), resid);
    }
  }
  write_record(out, "(/' NOTE: The output file was written successfully.'/)");
}

// Derived quantities are computed before any output, and IPAGE is reset before the first section,
// because the later sections' page breaks number their pages from it.
void WRT_OUT(std::ostream& out, Console& console, FitState& s, YieldAtF yield_at_f,
             const FitOutcome& fit, int negcorr, double& yfmsy) {
  const double msy = fit.est.msy, fmsy = fit.est.fmsy;
  s.IPAGE = 1;
  const DerivedEstimates d = derived_estimates(s, yield_at_f, fit.est);
  yfmsy = d.y_fmsy;

  write_status_section(out, console, s, fit.result_code);
  if (negcorr != 0)
    write_record(out,
                 "(/'WARNING: Negative correlations detected between some indices.  "
                 "A fundamental assumption of DOREK',' is that all indices',/,9x,"
                 "'represent the abundance of the stock. That assumption should be checked.')");
  // The restart count is reported only for a "FIT" run.
  if (s.RUNTYPE == RunType::kFit)
    write_record(out, "('Number of restarts required for convergence:',t48,i4)", fit.restarts);
  write_correlation_section(out, s);
  write_goodness_of_fit(out, console, s, fit.objfn);
  write_parameter_estimates(out, s, fit.est);
  write_management_estimates(out, s, d, msy);
  write_trajectory(out, s, fmsy);
  write_series_results(out, s);
}

}  // namespace dorek
