/*
 * Binds a bootstrap trial's fit to one set of stores. BootstrapFit builds one objective and its
 * batch wrapper for the logistic fits, and a generalized-model engine and driver context for the
 * other shapes; fit dispatches on MODELSHAPE to FIT or GENFIT. replay_draws replays a later
 * trial's draws on the same stores. ModelLaneFit gives each lane its own copies of the run's
 * simplex store and driver state, and copies them back in hand_over; model_lane_fits returns the
 * factory that makes one per lane.
 */
#include "fitting/model/trial_fit.h"

#include <memory>
#include <sstream>

#include "fitting/model/fit.h"
#include "fitting/model/fit_context.h"

namespace dorek {

// Members are built in declaration order: batch_ wraps objective_, and gen_ refers to engine_, so
// both must stay declared after what they use.
BootstrapFit::BootstrapFit(const TrialFitStores& stores, WorkerPool* helpers, bool check_ahead,
                           FitWatch* watch)
    : stores_(stores),
      objective_(stores.s, run_choice(stores.s), stores.console,
                 "Fatal: bad MODCONTYPE in subroutine INIT_Y"),
      batch_(stores.s, stores.console, objective_),
      ahead_(nullptr),
      helpers_(helpers),
      watch_(watch),
      engine_(stores.s, stores.rng, stores.console, stores.simplex),
      gen_{stores.s, stores.gen, engine_, stores.console, stores.report, stores.genfile} {
  batch_.set_check_ahead(check_ahead);
  batch_.set_watch(watch);
  ahead_ = batch_if_it_pays(batch_);
  engine_.set_workers(helpers);
  engine_.set_check_ahead(check_ahead);
  engine_.set_watch(watch);
}

void BootstrapFit::fit(const FitChoice& choice, FitOutcome& outcome) {
  if (stores_.s.MODELSHAPE == ModelShape::kLogistic) {
    // The logistic fit runs on the shared batch objective, with the work-ahead batch, helper
    // threads and watch given at construction.
    FitContext ctx{stores_.s,       choice,          stores_.rng,
                   stores_.console, stores_.simplex, ObjectiveRef(batch_),
                   ahead_,          helpers_,        watch_};
    FIT(ctx, outcome);
  } else {
    GENFIT(gen_, choice, outcome);
  }
}

void BootstrapFit::set_helpers(WorkerPool* helpers) {
  helpers_ = helpers;
  engine_.set_workers(helpers);
}

void BootstrapFit::replay_draws(const FitChoice& choice, const FitOutcome& outcome, int restarts) {
  FitEstimates start = outcome.est;
  // GENFIT refits a later trial from trial 1's fit.
  if (stores_.s.MODELSHAPE != ModelShape::kLogistic) refit_start(stores_.gen, stores_.s.NQ, start);
  // Unlike fit, this context passes no work-ahead batch, helpers or watch.
  FitContext ctx{stores_.s,       choice,          stores_.rng,
                 stores_.console, stores_.simplex, ObjectiveRef(batch_)};
  replay_fit_draws(ctx, start, restarts);
}

namespace {

// A lane's fit: copies of the run's simplex store and drivers' state, and
// a report that a later trial's fit never writes.
class ModelLaneFit : public LaneFit {
 public:
  // simplex_ and gen_ are declared before fit_, so fit_ is built on the lane's copies, not the
  // run's stores. It starts with no helper threads (nullptr) until use_helpers(true).
  ModelLaneFit(FitState& s, RandomState& rng, Console& console, FitWatch* watch,
               SimplexState& run_simplex, GenDriverState& run_gen, bool check_ahead,
               WorkerPool* helpers)
      : run_simplex_(run_simplex),
        run_gen_(run_gen),
        simplex_(run_simplex),
        gen_(run_gen),
        helpers_(helpers),
        fit_({s, rng, console, simplex_, gen_, report_, {}}, nullptr, check_ahead, watch) {}

  void fit(const FitChoice& choice, FitOutcome& fit) override { fit_.fit(choice, fit); }
  void replay_draws(const FitChoice& choice, const FitOutcome& fit, int restarts) override {
    fit_.replay_draws(choice, fit, restarts);
  }
  // Overwrites the run's simplex store and driver state with this lane's, so the run continues
  // from the lane's last fit.
  void hand_over() override {
    run_simplex_ = simplex_;
    run_gen_ = gen_;
  }
  void use_helpers(bool use) override { fit_.set_helpers(use ? helpers_ : nullptr); }

 private:
  SimplexState& run_simplex_;
  GenDriverState& run_gen_;
  SimplexState simplex_;
  GenDriverState gen_;
  WorkerPool* helpers_;
  std::ostringstream report_;
  BootstrapFit fit_;
};

}  // namespace

MakeLaneFit model_lane_fits(SimplexState& simplex, GenDriverState& gen, bool check_ahead,
                            WorkerPool* helpers) {
  // simplex and gen are captured by reference and must outlive every lane fit made; check_ahead
  // and helpers are copied.
  return [&simplex, &gen, check_ahead, helpers](FitState& s, RandomState& rng, Console& console,
                                                FitWatch* watch) {
    return std::unique_ptr<LaneFit>(
        std::make_unique<ModelLaneFit>(s, rng, console, watch, simplex, gen, check_ahead, helpers));
  };
}

}  // namespace dorek
