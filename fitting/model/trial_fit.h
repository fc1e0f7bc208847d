// The fits of a bootstrap's trials, as the run of dorek7 binds them: FIT
// for the logistic shape, GENFIT for "G" and "F" (trial 1's logistic start
// fit and generalized or Fox fit, the later trials' refits), on one set of
// stores: the run's own, with its helper threads, or a lane's
// (trials_ahead.h), with copies of its own.
#ifndef DOREK_FITTING_MODEL_TRIAL_FIT_H_
#define DOREK_FITTING_MODEL_TRIAL_FIT_H_

#include <ostream>
#include <string_view>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/gen_driver_state.h"
#include "fitting/model/gen_engine.h"
#include "fitting/model/genfit.h"
#include "fitting/model/objective.h"
#include "fitting/model/simplex_state.h"
#include "fitting/model/trial_draw.h"
#include "fitting/model/work_ahead.h"
#include "numerics/random.h"

namespace dorek {

class WorkerPool;

// What a trial's fit works on and changes.
struct TrialFitStores {
  FitState& s;
  RandomState& rng;
  Console& console;
  SimplexState& simplex;
  GenDriverState& gen;
  std::ostream& report;  // GENFIT's comparison section of trial 1
  std::string_view genfile;
};

class BootstrapFit {
 public:
  // helpers: the threads of the fits' work ahead (none: nullptr);
  // check_ahead its checking mode; watch, when given, is told of the
  // fits' progress (FitWatch).
  BootstrapFit(const TrialFitStores& stores, WorkerPool* helpers, bool check_ahead,
               FitWatch* watch = nullptr);
  BootstrapFit(const BootstrapFit&) = delete;
  BootstrapFit& operator=(const BootstrapFit&) = delete;

  // The fit of the trial s.trial_counter with the searches of `choice`
  // (BootstrapRoutines::fit).
  void fit(const FitChoice& choice, FitOutcome& outcome);
  // The draws of a later trial's fit that ends after `restarts` restarts
  // without a Monte Carlo search (LaneFit::replay_draws).
  void replay_draws(const FitChoice& choice, const FitOutcome& outcome, int restarts);
  // The helper threads of the fits from now on (none: nullptr).
  void set_helpers(WorkerPool* helpers);

 private:
  TrialFitStores stores_;
  // The logistic fits share one objective of the run's model; each fit
  // brings its own searches.
  Objective objective_;
  BatchObjective batch_;
  BatchObjective* ahead_;
  WorkerPool* helpers_;
  FitWatch* watch_;
  ModelFitEngine engine_;
  GenDriverContext gen_;
};

// The lanes' fits of the run whose simplex store and drivers' state these
// are (BootstrapRoutines::lane_fit): each a BootstrapFit on the lane's fit
// state, stream and console with copies of both, without helper threads
// but where the commit's own thread fits on it and asks for them:
// `helpers`, those of the run's own fits (LaneFit::use_helpers);
// check_ahead the checking mode of their work ahead.
MakeLaneFit model_lane_fits(SimplexState& simplex, GenDriverState& gen, bool check_ahead,
                            WorkerPool* helpers = nullptr);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_TRIAL_FIT_H_
