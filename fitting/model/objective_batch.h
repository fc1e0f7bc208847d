// The objective at several parameter vectors at once, with the results of
// one vector after another.
//
// A fit spends nearly all its time in objective evaluations, and one
// evaluation is a chain of exp, log, pow and divisions that each wait for
// the one before (a year's biomass needs the year before it). Points that
// do not depend on each other (the candidate points of a simplex step, its
// starting vertices, the trials of a random search) are evaluated here
// together, their chains interleaved operation by operation, so that the
// processor overlaps them. Each lane runs the model routine's own
// operations in the same order on its own values: the value of a lane is
// bit for bit what the model routine returns for that vector.
//
// Evaluating a lane changes nothing: the fit state stays as it was. The
// minimisers then tell which lanes the sequential run would have evaluated
// (take), in its order, and before anything reads the fit state they
// settle it: the last of those evaluations are replayed with the model
// routine, so the trajectories, residuals, loss components, K and
// EXPONENT are exactly those the sequential run leaves behind.
#ifndef DOREK_FITTING_MODEL_OBJECTIVE_BATCH_H_
#define DOREK_FITTING_MODEL_OBJECTIVE_BATCH_H_

#include <array>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"
#include "fitting/model/model_lanes.h"
#include "fitting/model/objective.h"
#include "numerics/simplex.h"

namespace dorek {

class WorkerPool;

// Vectors one call of BatchObjective::evaluate takes at most: kBatchLanes
// on each of up to four threads; a simplex round's points fit.
inline constexpr int kMaxBatch = 4 * kBatchLanes;
static_assert(kAmoebaLanes <= kMaxBatch && kAmoebaAheadLanes <= kMaxBatch);

// True when evaluate_lanes gives the model routine's values in the state
// as it stands: known model, objective, series types and (for "MAP") prior
// distributions, and, for a "GENGRID" exponent within 0.001 of 1, an
// exponent already moved off 1 by an evaluation (the first evaluation
// that moves it computes its K with the exponent before the move).
bool lanes_match_model(const FitState& s);

// The objective of the model routine of MODCONTYPE at the n (1 to
// kBatchLanes) vectors x[0..n-1], into f[0..n-1], and how each evaluation
// ends, into end[0..n-1]. Writes nothing else. Needs lanes_match_model.
void evaluate_lanes(const FitState& s, Console& console, int n, const double* const* x, double* f,
                    int* end);

// The evaluations of a sequential run that decide the fit state it leaves:
// the last complete one, the cut ones after it (each not covered by a
// later one that reached a later year) and the last one when it was
// rejected; and how many evaluations the run made.
class TakeLog {
 public:
  using Vector = std::array<double, kMaxParms>;

  // The run evaluates x (nparm values), which ended as `end`. False when
  // too many cut evaluations are pending (the evaluation is not recorded).
  bool add(const double* x, int nparm, int end);
  // The model routine run on the recorded evaluations, in their order.
  void replay(Objective& objective) const;
  void clear() { *this = TakeLog{}; }
  long count() const { return count_; }

 private:
  static constexpr int kMaxCuts = 16;
  long count_ = 0;
  bool have_complete_ = false;
  Vector complete_{};
  int cuts_ = 0;
  std::array<Vector, kMaxCuts> cut_{};
  std::array<int, kMaxCuts> cut_year_{};
  bool have_rejected_ = false;
  Vector rejected_{};
};

// The objective of one fit with batched evaluation: the sequential calls
// of a minimiser go through operator(), the batched ones through evaluate
// and take, and settle brings the fit state to what the sequential run
// leaves. Several simplex runs can go side by side as chains 1 to
// kMaxChains, each with its own record, which commit_chain makes the
// sequential run's when the run reaches it. Counts, in *counter (when
// given), the evaluations the sequential run makes: every operator() call,
// every evaluation taken as chain 0 and those of every committed chain; no
// replay and nothing evaluated ahead that the sequential run did not need.
class BatchObjective {
 public:
  static constexpr int kMaxChains = kAmoebaMaxChains;

  // Checking (set_check_ahead) is on when the environment has
  // DOREK_CHECK_AHEAD=1.
  BatchObjective(FitState& s, Console& console, Objective& objective, long* counter = nullptr);
  BatchObjective(const BatchObjective&) = delete;
  BatchObjective& operator=(const BatchObjective&) = delete;

  // One evaluation as the sequential run makes it: settles, then calls the
  // model routine.
  double operator()(const double* x);

  // Whether batched evaluation gives the sequential run's results now: the
  // lanes match the model (lanes_match_model) and the model routine writes
  // nothing to the console at this verbosity (its traces would come in the
  // wrong order).
  bool ready() const;

  // Points evaluated together in a simplex step (ModelRoutines::step_lanes).
  int step_lanes() const { return objective_.model().step_lanes; }
  // Whether the simplex runs ahead of the sequential run pay for helper
  // threads (ModelRoutines::threads_for_runs_ahead).
  bool threads_for_runs_ahead() const { return objective_.model().threads_for_runs_ahead; }
  // With helper threads, the generalized and Fox models' simplex runs one
  // after another look ahead: each round evaluates, two points a thread,
  // the step's trial point and those its likeliest ways on lead to (their
  // evaluations are long enough for a thread's hand-over, and two points
  // on one thread cost about what one does). 0: no looking ahead.
  int ahead_lanes() const {
    const int parts = split_parts(kMaxBatch / kBatchLanes);
    return parts > 1 ? 2 * parts : 0;
  }
  // With helper threads, the generalized and Fox models' searches
  // evaluate kBatchLanes trials on each thread.
  int search_lanes() const { return kBatchLanes * split_parts(kMaxBatch / kBatchLanes); }

  // The values at n (1 to kMaxBatch) vectors of NPARM values, and how
  // each evaluation ends (for take); the fit state is not changed.
  void evaluate(int n, const double* const* x, double* f, int* end);
  // The sequential run evaluates x here, for which evaluate gave the value
  // f and found it to end as `end`; chain 0 is the run itself, 1 to
  // kMaxChains a simplex run ahead of it. Chains other than 0 may be
  // taken from helper threads, each chain from one thread at a time.
  void take(const double* x, double f, int end, int chain);
  // A simplex run evaluated ahead becomes part of the sequential run: its
  // evaluations are counted and decide the fit state. False (and nothing
  // changes) when it evaluated too many cut vectors to record; the caller
  // then makes that run again.
  bool commit_chain(int chain);
  void drop_chain(int chain);
  // Replays the evaluations that decide the fit state (TakeLog) since the
  // last settle. Does nothing when nothing is pending.
  void settle();

  // Threads that evaluate the lanes of one call of evaluate in parts, for
  // the generalized and Fox models, whose evaluations take long enough for
  // that to pay; none by default.
  void set_workers(WorkerPool* workers) { workers_ = workers; }
  const WorkerPool* workers() const { return workers_; }

  // Checking: every point the sequential run takes from the work ahead
  // (as chain 0 when taken, a chain's when it is committed) is evaluated
  // again on its own, as a sequential evaluation makes it (the model's one
  // lane, on the calling thread, in the fit state as it is then), and must
  // give the value and end that evaluate gave, bit for bit: whatever it
  // was evaluated with, on whichever thread, and however long ahead. A
  // difference is a fault in the work ahead, which stops the program at
  // once (a message on the standard error, then abort). About twice as
  // slow; for tests.
  void set_check_ahead(bool on) { check_ahead_ = on; }
  bool check_ahead() const { return check_ahead_; }

 private:
  struct Taken {
    TakeLog::Vector x;
    double f;
    int end;
  };
  // Checking: x evaluated again on its own must give f and end.
  void check_point(const double* x, double f, int end) const;
  // Threads, at most `most`, that the lanes of one call go to now (1 when
  // the pool runs its work on the calling thread alone).
  int split_parts(int most) const;

  FitState& s_;
  Console& console_;
  Objective& objective_;
  long* counter_;
  WorkerPool* workers_ = nullptr;
  TakeLog log_;  // the sequential run's, not yet replayed
  std::array<TakeLog, kMaxChains + 1> chain_{};
  std::array<bool, kMaxChains + 1> overflow_{};
  bool check_ahead_ = false;
  std::array<std::vector<Taken>, kMaxChains + 1> unchecked_;  // checking: a chain's points
};

// The context's batch objective when batched evaluation gives the
// sequential run's results now (BatchObjective::ready), else nullptr: the
// one test of every caller that evaluates ahead.
BatchObjective* ready_batch(const FitContext& ctx);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_OBJECTIVE_BATCH_H_
