// Fits of the generalized and Fox production models. Each is preceded by a
// logistic fit of the same data (fit_logistic_start), whose estimates are
// the starting point and the basis of the comparison; the MSY and Fmsy
// bounds may be narrowed around them (NarrowedBounds). GENFIT fits the
// generalized model (exponent n estimated) or the Fox model (n = 1) and
// writes the comparison of the two fits, with an F test ("SSE") and the
// AICc ("MLE", "MAP"), into the report. The grid driver GENGRID
// (gengrid.h) uses the same start fit, narrowing and state.
#ifndef DOREK_FITTING_MODEL_GENFIT_H_
#define DOREK_FITTING_MODEL_GENFIT_H_

#include <ostream>
#include <span>
#include <string_view>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/gen_driver_state.h"

namespace dorek {

// The estimation routines the drivers call, each with the settings of the
// fit it makes (its model and searches), which the drivers build from the
// run's: a "LOGISTIC" choice for the start fit, the run's own model for
// the others. Neither changes the fit state's settings.
class FitEngine {
 public:
  virtual ~FitEngine() = default;
  // The restart-driven fit FIT of `choice`: fit.est the start point on
  // entry (its exponent read by a "GENFIT" fit only, the others fit at
  // choice.exponent) and the estimates on return, with the fit's exponent;
  // fit.objfn the logistic objective on entry (shapes "G", "F") and the
  // fit's objective on return; the result code and counts of FIT.
  virtual void fit(const FitChoice& choice, FitOutcome& fit) = 0;
  // The Monte Carlo search MONTE on the model of `choice`: x (its NPARM
  // elements) the start point on entry, the best point on return; fbest the
  // value to beat on entry, the best value found on return.
  virtual void monte(const FitChoice& choice, std::span<double> x, double& fbest, int ntrials) = 0;
  // store_results: fills the summary record of the shape from the fit's
  // estimates (its exponent too), objective and result code, fprob, aic
  // and the fit state left by the last fit.
  virtual void store_results(ModelShape shape, const FitOutcome& fit, double fprob, double aic) = 0;
};

// What the drivers work on: the fit state, their own state, the fits, the
// console and the open report. genfile is the .gen table's path, and
// gen_file the run's output that the table is written to (none when the
// run writes no grid, or a test sets g.gen_out).
struct GenDriverContext {
  FitState& s;
  GenDriverState& g;
  FitEngine& engine;
  Console& console;
  std::ostream& report;
  std::string_view genfile;
  OutputFile* gen_file = nullptr;
};

// The logistic fit that precedes every generalized or Fox fit: the
// logistic model of the run's data under its conditioning, with the
// searches of the driver's `choice`, its first fit with ISEARCH at most 1.
// On entry fit.est holds the starting point; on return fit is the outcome
// of the last logistic fit (estimates, objective, result code and the
// counts of the last FIT). A fit that ends at a bound (a code other than
// 0, 1 and 50) is refitted from a Monte Carlo search of 20000, then 80000
// trials; after code 1, or a third fit still at a bound, a warning block
// goes to the console and the report.
void fit_logistic_start(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit);

// The MSY and Fmsy bounds narrowed around msy and fmsy for as long as it
// lives (minmax_adjust): it keeps the user's MSYMIN, MSYMAX, FMSYMIN and
// FMSYMAX and, with the bounds factor f = MINMAXFACTOR above 2.99999999,
// narrows them to
//   MSYMIN..MSYMAX = max(MSYMIN, msy/f)..min(MSYMAX, msy f)
// and the same for Fmsy, writing the integration steps and the factor to
// the report. f of magnitude <= 2^-51 changes nothing; any other f is a
// fatal stop. On every way out of its scope, a stop of the run included,
// the user's bounds are put back. A driver holds one from its narrowing to
// its end.
class NarrowedBounds {
 public:
  NarrowedBounds(GenDriverContext& ctx, double msy, double fmsy);
  ~NarrowedBounds();
  NarrowedBounds(const NarrowedBounds&) = delete;
  NarrowedBounds& operator=(const NarrowedBounds&) = delete;

 private:
  FitState& s_;
  const double msymin_, msymax_, fmsymin_, fmsymax_;  // the user's
};

// The F test of the logistic model (n = 2) against a fit of objective f
// with one more parameter (fL the logistic fit's): IDF1 = 1, IDF2 = df2,
// FSTAT = (fL - f) / (f / df2) and FPROB its tail probability. An error of
// fprob writes the note " NOTE: Error in F-PROB ROUTINE, called from
// <driver>." and sets FPROB to 2.
void logistic_f_test(GenDriverContext& ctx, double fL, double f, int df2, std::string_view driver);

// The start point of a later bootstrap trial's refit: the fit to the data
// as read, row 1 of FITTAB, with its exponent.
void refit_start(const GenDriverState& g, int nq, FitEstimates& est);

// The driver of MODELTYPE "GENFIT" and "FOX". `choice` is the run's model
// (run_choice) with the searches of this call: the run's own, or those of
// a bootstrap's refits. trial_counter 1 (the data as read): the logistic
// start fit, the narrowing, the generalized or Fox fit with NSEARCH/4
// trials, the F test ("SSE", shape "G") and AICc, the comparison section
// of the report and, in a "FIT" run, both summary records; the bounds are
// the user's again on return. Later bootstrap trials: a refit from row 1
// of FITTAB with NSEARCH/4 trials, nothing written. fit holds the starting
// guesses on entry (and, in later trials, the objective that FIT's first
// search has to improve on) and the outcome of the generalized or Fox fit
// on return.
void GENFIT(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GENFIT_H_
