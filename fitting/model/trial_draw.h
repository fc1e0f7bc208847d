// One draw of a bootstrap's refits, which the bootstrap's loop
// (bootstrap.h) and the trials ahead (trials_ahead.h) make alike: a pseudo
// data set built from the initial fit's fitted values and its resampled
// residuals, the refit of it from trial 1's estimates on one set of
// stores, the values a trial keeps of its fit and the result codes that
// make a draw be made again for the same trial.
//
// Pseudo observation of series i in year j, for every observation that
// enters the objective (OBSFLAG):
//   v = fitted(i, j) exp(OBSSD(i, j) r(k)),  k drawn uniformly from 1..NRESID
// where r(1..NRESID) are the initial fit's residuals RESIDFAC RESID/OBSSD,
// sorted ascending.
#ifndef DOREK_FITTING_MODEL_TRIAL_DRAW_H_
#define DOREK_FITTING_MODEL_TRIAL_DRAW_H_

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/fit_context.h"
#include "numerics/random.h"

namespace dorek {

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
// fit. The checking mode of the trials ahead compares every field
// (same_values, trials_ahead_check.cc): a field added here belongs there.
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

// A refit result code that makes the trial be drawn again: the console
// note (printed when VERBOSE > 0) and the counter it raises.
struct Replacement {
  int code;
  const char* note;
  int BootCounters::*counter;
};
// The replacement for ierr, nullptr when the trial is accepted.
const Replacement* replacement_for(int ierr);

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
  // As DrawPlan::fit does for a trial after the first, on the lane's
  // stores.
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
  // Whether its fits take the helper threads of the run's own fits, if it
  // has them: only while the commit's own thread fits on the lane.
  virtual void use_helpers(bool /*use*/) {}
};

// Makes the fit of a lane on its fit state s, stream rng and console, with
// copies of the run's other stores as they are when it is called; watch,
// when given, is told of its fits' progress and may end them (FitWatch).
using MakeLaneFit = std::function<std::unique_ptr<LaneFit>(FitState& s, RandomState& rng,
                                                           Console& console, FitWatch* watch)>;

// What every draw of the refits is made from, and the fits that make them.
struct DrawPlan {
  const ResampleBase& base;  // the pseudo data sets' fitted values and residuals
  FitChoice refit;           // the refits' fit
  TrialValues start;         // trial 1's, the refits' start point
  // sum_catch after each pseudo data set under "EFT" (may be empty).
  const std::function<void(FitState& s)>& sum_catch;
  const TrialFit& fit;          // on the run's own stores
  const MakeLaneFit& lane_fit;  // for stores of their own; empty: none
};

// One draw as the commit takes it: the fit's outcome and, when it is
// accepted (no replacement), its records, formatted for the trial it
// becomes, and its values.
struct TrialDraw {
  FitOutcome fit;
  bool accepted = false;
  TrialRecords records;
  TrialValues values;
};

// The start point of every refit, trial 1's estimates, into est.
void set_start_point(const TrialValues& start, int nq, FitEstimates& est);

// One draw on the stores (s, rng) with the fit `fit_routine`: its pseudo
// data set, the catch totals under "EFT", the start point and the refit.
// fit is the outcome handed on from the last draw on entry (what the
// refit starts from besides the start point) and this draw's on return.
template <class Fit>
void fit_draw(const DrawPlan& plan, FitState& s, RandomState& rng, Fit&& fit_routine,
              FitOutcome& fit) {
  make_pseudo_data(s, plan.base, [&rng] { return ran_uniform(rng); });
  if (s.CONDTYPE == CondType::kEffort && plan.sum_catch) plan.sum_catch(s);
  set_start_point(plan.start, s.NQ, fit.est);
  fit_routine(plan.refit, fit);
}

// Whether the draw d, its fit just ended on the fit state s, is accepted
// and, if so, its records for trial `trial` (set as s.trial_counter) and
// its values.
void take_results(FitState& s, int trial, TrialDraw& d);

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

#endif  // DOREK_FITTING_MODEL_TRIAL_DRAW_H_
