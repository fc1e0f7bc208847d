// What the estimation layer works with besides the fit state: the fit's
// settings, the random stream, the console, the run-wide simplex store of
// the restart-driven fit and the objective, the model routine of the fit.
#ifndef DOREK_FITTING_MODEL_FIT_CONTEXT_H_
#define DOREK_FITTING_MODEL_FIT_CONTEXT_H_

#include <concepts>
#include <span>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/simplex_state.h"
#include "numerics/random.h"

namespace dorek {

class BatchObjective;
class WorkerPool;

// A non-owning reference to an objective: a callable that takes a
// parameter vector (B1/K, MSY, Fmsy, q(1..NQ)[, n]), as a span or as a
// pointer to its first element (the model's Objective), and returns the
// objective value. The callable must outlive the reference. One indirect
// call per evaluation; nothing is allocated.
class ObjectiveRef {
 public:
  ObjectiveRef() = default;
  template <class F>
  explicit ObjectiveRef(F& f) : target_(&f), call_(&invoke<F>) {}
  double operator()(std::span<const double> x) const { return call_(target_, x); }
  bool empty() const { return call_ == nullptr; }

 private:
  template <class F>
  static double invoke(void* target, std::span<const double> x) {
    F& f = *static_cast<F*>(target);
    if constexpr (std::invocable<F&, std::span<const double>>) {
      return f(x);
    } else {
      return f(x.data());
    }
  }

  void* target_ = nullptr;
  double (*call_)(void*, std::span<const double>) = nullptr;
};

// The pieces one fit works on. `choice` is the fit's settings (its model,
// parameter vector and searches), which every routine of the fit takes
// from here rather than from the fit state. `model` is the objective of
// the fit's model, the model routine of its MODCONTYPE ("LOGEFT" PRODL1,
// "LOGYLD" PRODL2, "GENEFT" and "FOXEFT" PRODG1, "GENYLD" and "FOXYLD"
// PRODG2), built for a choice of the same model. `batch`, when given, is
// the same objective with batched evaluation (work_ahead.h), and `model`
// must then be that batch objective's sequential call: the simplex, its
// starting vertices and the Monte Carlo search then evaluate independent
// points together, with the sequential run's results. Without it every
// evaluation is made on its own. `workers`, when given with a batch, runs
// simplex runs that go ahead of the sequential run on several threads;
// the results are the same. `watch`, when given, is told of the fit's
// progress, and may end it (FitWatch).
class FitWatch;
struct FitContext {
  FitState& s;
  FitChoice choice;
  RandomState& rng;
  Console& console;
  SimplexState& simplex;
  ObjectiveRef model;
  BatchObjective* batch = nullptr;
  WorkerPool* workers = nullptr;
  FitWatch* watch = nullptr;
};

// Told how far a restart-driven fit has got, by whoever waits for its
// result (a bootstrap trial run ahead): FIT calls restart(nrest, nagree)
// as restart nrest (1, 2, ...) begins, before anything of it is drawn,
// with the runs before it that agreed in a row with the best value (the
// fit ends once NRNEED0 - 1 have, so it will not end before restart
// nrest + NRNEED0 - 2 - nagree unless a run fails). It may end the fit
// there by throwing FitCancelled (fit.h), for a fit whose result is no
// longer wanted. It must not touch the fit's stores.
//
// evaluating() is called before each evaluation, or batch of evaluations,
// of the fit's objective (BatchObjective::set_watch), on whichever thread
// makes it: a fit that is no longer wanted may end there too, between two
// evaluations, by throwing FitCancelled on the fit's own thread (never on
// a helper thread). A fit whose thread gets a processor only now and then
// (one at the lowest priority beside other work) then ends at its next
// time slice, not at its next restart, which can be many slices away:
// meanwhile its thread, ready to run, takes what the scheduler gives the
// program's other threads whenever they wait.
class FitWatch {
 public:
  virtual void restart(int nrest, int nagree) = 0;
  virtual void evaluating() {}

 protected:
  ~FitWatch() = default;
};

// An objective value at or above this is a penalty: the vector was rejected
// before it was simulated.
inline constexpr double kPenaltyFloor = 1e27;

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_FIT_CONTEXT_H_
