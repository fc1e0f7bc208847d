// Library fitting_report (folder fitting/report/): dorek7's reports: the
// .fit and .bot reports, the .prn file and the summary file. It uses
// fitting/control/, shared_output/, numerics/ and base/.
//
// The non-bootstrapped result sections of the fitting report, written by
// WRT_OUT after the fit: program status, restarts, correlations among the
// series, goodness of fit and weighting, parameter estimates, management
// and derived estimates, the population trajectory and one results table
// (with its residual chart in a "FIT" run) per data series.
//
// Pages: WRT_OUT sets the page counter IPAGE to 1 (the header was page 1);
// every later page break adds 1 before printing it.
#ifndef DOREK_FITTING_REPORT_FIT_REPORT_H_
#define DOREK_FITTING_REPORT_FIT_REPORT_H_

#include <ostream>
#include <span>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// The production model's yield of one year that starts at biomass B and
// is fished at the constant rate F (K the carrying capacity): the model
// passes its yield_at_f, so that the report does not depend on the model.
using YieldAtF = double (*)(double B, double F, double K, double MSY, ModelShape shape);

// Quantities of the year after the last data year Y, computed before any
// line of the report is written.
struct DerivedEstimates {
  double n = 0;       // the fit's exponent
  double gamma = 0;   // g = n^(n/(n-1)) / (n-1), Fletcher's gamma
  double b_rel = 0;   // B(Y+1) / Bmsy
  double f_rel = 0;   // F(Y) / Fmsy
  double y_fmsy = 0;  // yield at Fmsy in year Y+1
  double ye_rel = 0;  // equilibrium yield / MSY = g (p - p^n), p = B(Y+1)/K
  double ye = 0;      // equilibrium yield in year Y+1
};
// From the fit's estimates (MSY, Fmsy, exponent) and the trajectory, BMSY
// and K it left in the fit state.
DerivedEstimates derived_estimates(const FitState& s, YieldAtF yield_at_f, const FitEstimates& est);

// Writes the report sections for the fit (its estimates, objective,
// result code and, in a "FIT" run, restarts) and returns in yfmsy the
// yield at Fmsy of the year after the last data year. negcorr non-zero
// adds the negative-correlation warning. An objective type other than
// "SSE", "LAV", "MLE" and "MAP" is a fatal stop.
void WRT_OUT(std::ostream& out, Console& console, FitState& s, YieldAtF yield_at_f,
             const FitOutcome& fit, int negcorr, double& yfmsy);

// The sections of WRT_OUT, in the order it writes them.

// PROGRAM STATUS INFORMATION and the lines chosen by the result code err.
void write_status_section(std::ostream& out, Console& console, const FitState& s, int err);
// CORRELATION AMONG INPUT SERIES; nothing when no two series share a year.
void write_correlation_section(std::ostream& out, const FitState& s);
// GOODNESS-OF-FIT AND WEIGHTING, the totals and the contrast indices.
void write_goodness_of_fit(std::ostream& out, Console& console, const FitState& s, double objfn);
// MODEL PARAMETER ESTIMATES (with a page break first for "GENGRID" or
// more than one series).
void write_parameter_estimates(std::ostream& out, FitState& s, const FitEstimates& est);
// MANAGEMENT and DERIVED PARAMETER ESTIMATES and the effort at MSY.
void write_management_estimates(std::ostream& out, const FitState& s, const DerivedEstimates& d,
                                double msy);
// ESTIMATED POPULATION TRAJECTORY, on a new page.
void write_trajectory(std::ostream& out, FitState& s, double fmsy);
// RESULTS FOR DATA SERIES of every series, with their residual charts in a
// "FIT" run, and the closing note.
void write_series_results(std::ostream& out, FitState& s);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_FIT_REPORT_H_
