/*
 * Fits and Monte Carlo searches are run by wrapping the run state in an Objective, then a
 * BatchObjective that adds its evaluations to evaluations_, and passing both through a FitContext
 * to FIT or MONTE, with the engine's worker, checking and watch settings applied.
 */
#include "fitting/model/gen_engine.h"

#include "fitting/model/derived.h"
#include "fitting/model/fit.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/work_ahead.h"

namespace dorek {

void ModelFitEngine::fit(const FitChoice& choice, FitOutcome& fit) {
  Objective objective(s_, choice, console_, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  BatchObjective batch(s_, console_, objective, &evaluations_);
  batch.set_workers(workers_);
  batch.set_check_ahead(check_ahead_);
  batch.set_watch(watch_);
  // With batching off, ahead is null; otherwise it is whatever batch_if_it_pays returns for this
  // batch.
  BatchObjective* ahead = batched_ ? batch_if_it_pays(batch) : nullptr;
  FitContext ctx{s_,    choice,   rng_,  console_, simplex_, ObjectiveRef(batch),
                 ahead, workers_, watch_};
  FIT(ctx, fit);
}

void ModelFitEngine::monte(const FitChoice& choice, std::span<double> x, double& fbest,
                           int ntrials) {
  Objective objective(s_, choice, console_, "Fatal: Bad value of MODCONTYPE in routine MONTE.");
  BatchObjective batch(s_, console_, objective, &evaluations_);
  batch.set_workers(workers_);
  batch.set_check_ahead(check_ahead_);
  BatchObjective* ahead = batched_ ? batch_if_it_pays(batch) : nullptr;
  // Unlike fit, the search's context gets no workers or watch, and its batch gets no watch.
  FitContext ctx{s_, choice, rng_, console_, simplex_, ObjectiveRef(batch), ahead};
  MONTE(ctx, x, fbest, ntrials);
}

void ModelFitEngine::store_results(ModelShape shape, const FitOutcome& fit, double fprob,
                                   double aic) {
  // The qualified name calls the free function rather than this member again.
  dorek::store_results(s_, shape, fit, fprob, aic);
}

}  // namespace dorek
