// The bootstrap of a "BOT" run: the fit to the data as read (trial 1),
// NBOOT - 1 refits to pseudo data sets built from its fitted values and
// resampled standardised log residuals, and bias-corrected statistics of
// every estimate over the NBOOT trials.
//
// Pseudo observation of series i in year j, for every observation that
// enters the objective (OBSFLAG):
//   v = fitted(i, j) exp(OBSSD(i, j) r(k)),  k drawn uniformly from 1..NRESID
// where r(1..NRESID) are the initial fit's residuals RESIDFAC RESID/OBSSD,
// sorted ascending, and RESIDFAC = 1/sqrt(1 - NPARME/NOBS(0, 0)) inflates
// them for the parameters estimated.
#ifndef DOREK_FITTING_MODEL_BOOTSTRAP_H_
#define DOREK_FITTING_MODEL_BOOTSTRAP_H_

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/output_file.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/fit_context.h"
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

// What the pseudo data sets are built from, taken from the initial fit.
struct ResampleBase {
  // By series and year: the model value of the observation that enters the
  // objective, EFFHAT for a "CE" or "CC" series under "YLD", else EST.
  YearTable<double> fitted;
  // r(1..NRESID) as residuals[0..NRESID-1], sorted ascending.
  std::vector<double> residuals;
};

// Fills base from the fit state after the initial fit, with s.RESIDFAC:
// series outer, years inner, every flagged observation appends
// RESIDFAC RESID(i, j) / OBSSD(i, j), unsorted.
void build_resample_base(const FitState& s, ResampleBase& base);

// Sorts the residuals ascending (SSORT, which stops the program when there
// is none).
void sort_residuals(Console& console, ResampleBase& base);

// The residual position k (1..nresid) of a uniform draw u in (0, 1):
// the integer part of nresid u + 1 - 1e-50.
inline int resample_position(int nresid, double u) {
  return static_cast<int>(nresid * u + 1.0 - 1e-50);
}

// Overwrites the observations with one pseudo data set: for every year j
// and, within it, every series i (this order fixes the draws) whose
// observation (i, j) enters the objective, one draw u = uniform() picks
// r(k) and v replaces the observation whose log residual the objective
// takes: EFFORT(i, j) of a "CE" or "CC" series under "YLD", OBS(i, j)
// otherwise (catch or index). Row 0 of OBS is not updated here.
template <class Uniform>
void make_pseudo_data(FitState& s, const ResampleBase& base, Uniform&& uniform);

// The values of one trial that the statistics need, taken right after its
// fit.
struct TrialValues {
  double b1k = 0, msy = 0, fmsy = 0;
  double n = 0;     // the exponent of the trial's fit
  double bmsy = 0;  // BMSY
  double k = 0;     // K
  double brel = 0;  // B./Bmsy: BIOMASS(NYR+1) / (BMSY + 1e-50)
  double frel = 0;  // F./Fmsy: FMORT(0, NYR) / Fmsy
  double phi = 0;   // Bmsy/K of n
  double yrel = 0;  // Ye./MSY = gamma (x - x^n), x = BIOMASS(NYR+1)/K, gamma = n^(n/(n-1))/(n-1)
  SeriesArray<double> q;
  SeriesArray<double> emsy;  // EMSY(i) = Fmsy/q(i)
};
TrialValues trial_values(const FitState& s, const FitEstimates& est);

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

// A refit result code that makes the trial be drawn again: the console
// note (printed when VERBOSE > 0) and the counter it raises.
struct Replacement {
  int code;
  const char* note;
  int BootCounters::*counter;
};
// The replacement for ierr, nullptr when the trial is accepted.
const Replacement* replacement_for(int ierr);

// The message that stops a run whose initial fit failed (codes 1, 10, 11,
// 20, 21, 30, 31), empty for the codes that let the bootstrap go on.
std::string initial_fit_failure(int ierr);

// What the trials run ahead of the commit cost (trials_ahead.h): the
// draws fitted on the lanes, those the commit took, those dropped (their
// fits' processor time), and whether running ahead was given up.
struct TrialsAheadCounts {
  int workers = 0;                 // threads that fitted draws; 0: one after another
  long fitted = 0;                 // draws fitted on a lane to their end
  long taken = 0;                  // draws the commit took from a lane
  long dropped = 0;                // draws dropped, cancelled or not
  long missed = 0;                 // draws run ahead whose start turned out wrong
  double dropped_cpu_seconds = 0;  // processor time of the dropped draws' fits
  bool gave_up = false;            // running ahead stopped for the rest of the run
};

// One fit of the data in the fit state, of the run's model with the
// searches of `choice` (the run's own for the initial fit, fewer for the
// refits): FIT for shape "L", GENFIT for "G" and "F". It starts from
// fit.est (GENFIT takes its own starting point in trials after the first)
// and leaves the fit's outcome in fit.
using TrialFit = std::function<void(const FitChoice& choice, FitOutcome& fit)>;

// The refit of the bootstrap's trials bound to stores of its own (a
// lane's, trials_ahead.h): its own fit state, stream and console, and its
// own copy of everything else a fit changes (the simplex store, the
// drivers' state, the objectives), so that several lanes fit trials side
// by side without sharing anything a fit writes. No helper threads.
class LaneFit {
 public:
  virtual ~LaneFit() = default;
  // As BootstrapRoutines::fit does for a trial after the first, on the
  // lane's stores.
  virtual void fit(const FitChoice& choice, FitOutcome& fit) = 0;
  // The draws that fit makes from the lane's stream when it ends after
  // `restarts` restarts with no Monte Carlo search among them
  // (replay_fit_draws), fit being what it is handed; nothing that a later
  // fit reads changes.
  virtual void replay_draws(const FitChoice& choice, const FitOutcome& fit, int restarts) = 0;
  // The run's own stores besides the fit state and the stream become
  // copies of this lane's, as its last fit left them: the run goes on
  // from there.
  virtual void hand_over() = 0;
};

// Makes the fit of a lane on its fit state s, stream rng and console, with
// copies of the run's other stores as they are when it is called; watch is
// told of its fits' progress and may end them (FitWatch).
using MakeLaneFit = std::function<std::unique_ptr<LaneFit>(FitState& s, RandomState& rng,
                                                           Console& console, FitWatch* watch)>;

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
  // Threads that fit trials side by side (trials_ahead.h) with the
  // routines' lane_fit: 1 or less fits them one after another with fit.
  // The results do not depend on it.
  int trial_workers = 1;
  // The checking mode of the trials run ahead: each one taken is fitted
  // again one after another and compared (TrialsAhead).
  bool check_trials = false;
  // When given, what the trials run ahead cost (for benchmarks and tests).
  TrialsAheadCounts* counts = nullptr;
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

template <class Uniform>
void make_pseudo_data(FitState& s, const ResampleBase& base, Uniform&& uniform) {
  const int nresid = static_cast<int>(base.residuals.size());
  for (int j = 1; j <= s.NYR; ++j) {
    for (int i = 1; i <= s.NQ; ++i) {
      if (s.OBSFLAG(i, j) == 0) continue;
      const double u = uniform();
      const double r = base.residuals[resample_position(nresid, u) - 1];
      const double v = base.fitted(i, j) * std::exp(s.OBSSD(i, j) * r);
      if (is_catch_series(s.QTYPE(i)) && s.CONDTYPE == CondType::kYield)
        s.EFFORT(i, j) = v;
      else
        s.OBS(i, j) = v;
    }
  }
}

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_BOOTSTRAP_H_
