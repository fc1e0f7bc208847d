// The estimation routines behind the generalized-model drivers: the
// restart-driven fit FIT, the Monte Carlo search MONTE and store_results,
// each with the settings (model, parameter vector, searches) that the
// driver passes. Counts the objective evaluations it makes.
#ifndef DOREK_FITTING_MODEL_GEN_ENGINE_H_
#define DOREK_FITTING_MODEL_GEN_ENGINE_H_

#include <span>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"
#include "fitting/model/genfit.h"
#include "numerics/random.h"

namespace dorek {

class ModelFitEngine : public FitEngine {
 public:
  // simplex is the run's simplex store: it lives for the whole run, since
  // the first simplex of the run fixes the ranges of every later one.
  ModelFitEngine(FitState& s, RandomState& rng, Console& console, SimplexState& simplex)
      : s_(s), rng_(rng), console_(console), simplex_(simplex) {}

  void fit(const FitChoice& choice, FitOutcome& fit) override;
  void monte(const FitChoice& choice, std::span<double> x, double& fbest, int ntrials) override;
  void store_results(ModelShape shape, const FitOutcome& fit, double fprob, double aic) override;

  // Objective evaluations made through this engine so far (those of the
  // sequential run, whether batched or not).
  long evaluations() const { return evaluations_; }

  // Whether the fits and searches evaluate independent points together
  // (work_ahead.h; the default) or one after another. Both give the
  // same results; the benchmarks and tests compare them.
  void set_batched(bool batched) { batched_ = batched; }
  // Threads for the simplex runs that go ahead of the sequential run
  // (fit_context.h); none by default.
  void set_workers(WorkerPool* workers) { workers_ = workers; }
  // The checking mode of the work ahead (BatchObjective::set_check_ahead)
  // for every fit and search; off by default.
  void set_check_ahead(bool on) { check_ahead_ = on; }
  // What is told of its fits' progress (FitContext::watch); none by
  // default.
  void set_watch(FitWatch* watch) { watch_ = watch; }

 private:
  FitState& s_;
  RandomState& rng_;
  Console& console_;
  SimplexState& simplex_;
  long evaluations_ = 0;
  bool batched_ = true;
  WorkerPool* workers_ = nullptr;
  bool check_ahead_ = false;
  FitWatch* watch_ = nullptr;
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GEN_ENGINE_H_
