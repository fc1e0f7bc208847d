// The bootstrap of a "BOT" run: the fit to the data as read (trial 1),
// NBOOT - 1 refits to pseudo data sets built from its fitted values and
// resampled standardised log residuals (one draw of them: trial_draw.h),
// and bias-corrected statistics of every estimate over the NBOOT trials.
//
// The residuals r(1..NRESID) of the pseudo data sets are the initial
// fit's RESIDFAC RESID/OBSSD, where RESIDFAC = 1/sqrt(1 - NPARME/NOBS(0,
// 0)) inflates them for the parameters estimated.
#ifndef DOREK_FITTING_MODEL_BOOTSTRAP_H_
#define DOREK_FITTING_MODEL_BOOTSTRAP_H_

#include <functional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/trial_draw.h"
#include "fitting/model/trials_ahead.h"
#include "numerics/random.h"

namespace dorek {

// Trials replaced in a row, for one trial number, after which the
// bootstrap stops: refits that keep failing would otherwise draw forever.
inline constexpr int kMaxRedraws = 1000;

// Rescales the series weights so that the weighted number of observations
// S = sum of NOBS(i, i) EMPH(i) becomes NOBS(0, 0), keeping their ratios:
// EMPH(i) = EMPH(i) NOBS(0, 0) / S. An S that is not positive (every
// weight 0) would give weights that are not numbers: a fatal stop.
void normalize_series_weights(FitState& s, Console& console);

// RESIDFAC = 1/sqrt(1 - nparme/nobs), the factor that inflates the
// residuals of a fit of nparme parameters to nobs observations; needs
// nparme < nobs.
double residual_factor(int nparme, int nobs);

// The next-year yield at Fmsy of a trial: yield_at_f(b, Fmsy, K, MSY,
// shape) with b the biomass at the start of the year after the last data
// year.
using BootYieldAtF = double (*)(double b, double f, double k, double msy, ModelShape shape);

// Rows of the results table (the others are left as they are), each the
// statistics of bc_limits over the NBOOT trial values, trial 1 first:
//   1 MSY, 2 Bmsy, 3 Fmsy, 4 B./Bmsy, 5 F./Fmsy, 6 Ye./MSY, 7 n, 8 phi,
//   9 B1/K, 10 K, 11 Ye = (Ye./MSY) MSY, 12 Y.(Fmsy) =
//   yield_at_f((B./Bmsy) Bmsy, Fmsy, K, MSY, shape), 20+i q(i),
//   20+NQ+i fmsy(i), 20+2NQ+i q(i+1)/(q(1) + 1e-50) for i < NQ.
void boot_statistics(const FitState& s, Console& console, const std::vector<TrialValues>& trials,
                     BootYieldAtF yield_at_f, BootTable& bootres);

// The limit reference point in F, x = Fmsy/F. = 1/(F./Fmsy), of the
// initial fit, and the CV of x over all trials (the initial fit
// included): sqrt(sum (x - mean)^2 / (NBOOT - 1)) / x(1).
struct FRatio {
  double ref = 0;
  double cv = 0;
};
FRatio fratio(const std::vector<TrialValues>& trials);

// The message that stops a run whose initial fit failed (codes 1, 10, 11,
// 20, 21, 30, 31), empty for the codes that let the bootstrap go on.
std::string initial_fit_failure(int ierr);

// What the driver calls besides its own routines: the fit, the derived
// quantities and the report writers, which the run of dorek7 binds. Every member but fit may be
// empty: then that step writes or computes nothing.
struct BootstrapRoutines {
  TrialFit fit;
  // The same fit for lanes of their own; empty: every trial is fitted by
  // fit, one after another.
  MakeLaneFit lane_fit;
  // GETCPUEHAT(q) and comp_contrast, after the initial fit.
  std::function<void(const SeriesArray<double>& q)> estimate_index_series;
  // sum_catch of the fit state it is given, after each pseudo data set
  // under "EFT" (lanes call it too, each on its own).
  std::function<void(FitState& s)> sum_catch;
  // yield_at_f, for the statistics of Y.(Fmsy).
  BootYieldAtF yield_at_f = nullptr;
  // WRT_OUT, once, after trial 1: the report sections of the initial fit.
  std::function<void(const FitOutcome& fit, int negcorr)> write_fit_sections;
  // write_boot_results, at the end: the bootstrap section of the report.
  std::function<void(const BootTable& bootres, double fratio_ref, double fratio_cv)>
      write_boot_results;
  // write_sum_record(1), on a stop after the report has been closed: the
  // summary line with the model type "ABORTED ".
  std::function<void()> write_aborted_summary;
};

// What the bootstrap works on besides its routines: the run's fit state,
// file names, replacement counters, random stream, open report and trial
// files.
struct BootstrapRun {
  FitState& s;
  const RunFileNames& files;
  BootCounters& counters;
  RandomState& random;
  OutputFile& report;
  BootFiles& trial_files;
  // How the refits' trials run ahead (TrialsAhead) with the routines'
  // lane_fit; by default one after another with their fit. The results
  // do not depend on it.
  TrialsAheadSettings trials_ahead{};
};

// The bootstrap of a "BOT" run, with the report open. On entry fit.est
// holds the starting guesses; on return fit is the
// outcome of the last accepted trial, and bootres the statistics.
//
// An initial fit that failed, a residual factor that cannot be formed
// (NPARME >= NOBS(0, 0)) and a trial replaced kMaxRedraws times in a row
// stop the run: the message goes to the console and the report, the report
// is complete and takes its name, the summary line reads "ABORTED " and the
// program ends with status 1. Such a stop puts no trial file of this run
// in place: the .det and .bio files of an earlier run stay as they were.
void run_bootstrap(BootstrapRun& run, Console& console, const BootstrapRoutines& routines,
                   FitOutcome& fit, int negcorr, BootTable& bootres);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_BOOTSTRAP_H_
