// The work that a fit does ahead of its sequential run, and the rules that
// keep every result, count and console line exactly the sequential run's.
//
// A fit spends nearly all its time in objective evaluations, and one
// evaluation is a chain of exp, log, pow and divisions that each wait for
// the one before (a year's biomass needs the year before it). Points that
// do not depend on each other are evaluated ahead of need, together:
//  - simplex candidates: a step's reflection with the contraction it is
//    likely to ask for, or with the points of its likeliest ways on; the
//    starting vertices and those of a shrink (AmoebaChains, INIT_Y);
//  - Monte Carlo batches: the trials of a search, drawn and evaluated
//    several at a time (MONTE, guess.h);
//  - restarts ahead: the simplex runs of the next restarts, built at once
//    and run side by side, on helper threads where that pays
//    (RestartsAhead).
// Their points go through one BatchObjective: evaluate gives their values
// (the model's lane form, model_lanes.h, several points interleaved
// operation by operation, parts of a batch on helper threads), take tells
// which of them the sequential run evaluates, in its order, and settle
// brings the fit state to what the sequential run leaves.
//
// The contracts:
//  - What a point ahead may read: the fit's settings (fit_choice.h, the
//    exponent of a fit whose vector does not carry it among them) and the
//    fit state's inputs only (data, weights, settings, bounds, priors),
//    which nothing changes while work ahead is pending; never what
//    evaluations write (trajectories, residuals, loss components, K, the
//    working values). The lanes write nothing, not even to the console,
//    and while work ahead runs on helper threads no thread writes the fit
//    state. A point's value does not depend on the points it is evaluated
//    with, on the thread, or on how long ahead it is evaluated.
//  - What the sequential run sees: exactly the points it would evaluate,
//    in its order, with their values, and only those are counted; before
//    anything reads the fit state it is settled, by the model routine run
//    on the taken evaluations that decide it (TakeLog).
//  - The random stream: work ahead draws from the run's stream in the
//    order of the sequential run. Work that is dropped (a restart built
//    from inputs that a restart before it changed; the trials of a batch
//    drawn from a best point that an earlier trial improved) gives its
//    draws back: the stream is put back exactly where they began
//    (give_back_draws), so that the sequential run draws them again.
//  - When nothing runs ahead: without a batch objective in the fit's
//    context, which the programs give only where the model's work ahead
//    pays (batch_if_it_pays); while ready_batch gives none, that is where
//    the model routine would trace to the console at this verbosity
//    (ModelRoutines::quiet) or the lanes do not give its value in the fit
//    state as it stands (lanes_match_model). Restarts do not run ahead either with the
//    simplex traces on, for "GENFIT" (each restart draws its exponent
//    around the last run's), or before a restart has agreed with the best
//    value (restarts_ahead).
//  - Checking: in the checking mode (BatchObjective::set_check_ahead,
//    which the programs turn on when their environment has
//    DOREK_CHECK_AHEAD=1) every point taken from the work ahead is
//    evaluated again on its own and compared bit for bit.
#ifndef DOREK_FITTING_MODEL_WORK_AHEAD_H_
#define DOREK_FITTING_MODEL_WORK_AHEAD_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"
#include "fitting/model/model_lanes.h"
#include "fitting/model/objective.h"
#include "numerics/random.h"
#include "numerics/simplex.h"

namespace dorek {

class WorkerPool;

// Vectors one call of BatchObjective::evaluate takes at most: kBatchLanes
// on each of up to four threads; a simplex round's points fit.
inline constexpr int kMaxBatch = 4 * kBatchLanes;
static_assert(kAmoebaLanes <= kMaxBatch && kAmoebaAheadLanes <= kMaxBatch);

// True when evaluate_lanes gives the model routine's values for the fit
// `choice` in the state as it stands: known model, objective, series types
// and (for "MAP") prior distributions.
bool lanes_match_model(const FitState& s, const FitChoice& choice);

// The objective of the model routine of the fit `choice` (its MODCONTYPE)
// at the n (1 to kBatchLanes) vectors x[0..n-1], into f[0..n-1], and how
// each evaluation ends, into end[0..n-1]. Writes nothing else. Needs
// lanes_match_model.
void evaluate_lanes(const FitState& s, const FitChoice& choice, Console& console, int n,
                    const double* const* x, double* f, int* end);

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
  // Forgets the recorded evaluations (their vectors are written again
  // before they are read).
  void clear() {
    count_ = 0;
    have_complete_ = false;
    cuts_ = 0;
    have_rejected_ = false;
  }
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
// leaves; its fit is the objective's (Objective::choice). Several simplex
// runs can go side by side as chains 1 to kMaxChains, each with its own
// record, which commit_chain makes the sequential run's when the run
// reaches it. Counts, in *counter (when given), the evaluations the
// sequential run makes: every operator() call, every evaluation taken as
// chain 0 and those of every committed chain; no replay and nothing
// evaluated ahead that the sequential run did not need.
class BatchObjective {
 public:
  static constexpr int kMaxChains = kAmoebaMaxChains;

  // Checking (set_check_ahead) is off.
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

  // Whether the model gains from work ahead (ModelRoutines::work_ahead_pays).
  bool work_ahead_pays() const { return objective_.model().work_ahead_pays; }
  // Points evaluated together in a simplex step (ModelRoutines::step_lanes).
  int step_lanes() const { return objective_.model().step_lanes; }
  // Whether the simplex runs ahead of the sequential run pay for helper
  // threads (ModelRoutines::threads_for_runs_ahead).
  bool threads_for_runs_ahead() const { return objective_.model().threads_for_runs_ahead; }
  // With helper threads, for a model whose lanes pay for them
  // (ModelRoutines::threads_for_lanes), simplex runs one after another
  // look ahead: each round evaluates, two points a thread, the step's
  // trial point and those its likeliest ways on lead to (such evaluations
  // are long enough for a thread's hand-over, and two points on one thread
  // cost about what one does). 0: no looking ahead.
  int ahead_lanes() const {
    const int parts = split_parts(kMaxBatch / kBatchLanes);
    return parts > 1 ? 2 * parts : 0;
  }
  // With helper threads, for a model whose lanes pay for them, searches
  // evaluate kBatchLanes trials on each thread.
  int search_lanes() const { return kBatchLanes * split_parts(kMaxBatch / kBatchLanes); }

  // The values at n (1 to kMaxBatch) vectors of the fit's NPARM values,
  // and how each evaluation ends (for take); the fit state is not changed.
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

  // Threads that evaluate the lanes of one call of evaluate in parts, for a
  // model whose evaluations take long enough for that to pay
  // (ModelRoutines::threads_for_lanes); none by default.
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

  // The watch told before each evaluation (operator()) and each call of
  // evaluate, which may end the fit there (FitWatch::evaluating); none by
  // default.
  void set_watch(FitWatch* watch) { watch_ = watch; }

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
  FitWatch* watch_ = nullptr;
  std::array<std::vector<Taken>, kMaxChains + 1> unchecked_;  // checking: a chain's points
};

// The context's batch objective when batched evaluation gives the
// sequential run's results now (BatchObjective::ready), else nullptr: the
// one test of every caller that evaluates ahead.
BatchObjective* ready_batch(const FitContext& ctx);

// The batch objective a fit's context takes: batch where work ahead pays
// for the model of the state as it stands (ModelRoutines::work_ahead_pays),
// else nullptr, and the fit evaluates one point after another.
BatchObjective* batch_if_it_pays(BatchObjective& batch);

// The random stream as it was before the draws of work that is dropped:
// put back there, so that the sequential run draws them again.
inline void give_back_draws(RandomState& rng, const RandomState& before) { rng = before; }

// Restarts run ahead of the sequential run, side by side. Once the simplex
// of a run converges, the next restarts are usually built from the same
// best point (a run that agrees with the best value does not change it),
// and their simplices draw only from the random stream, which no simplex
// run uses. So the next restarts' simplices are built at once, in their
// order, and their runs go together, each evaluating one point a round
// beside the others; the restart loop then takes them one by one, and a
// run built from inputs that the restarts before it changed is dropped,
// with the random stream put back to where its simplex began.
class RestartsAhead {
 public:
  // workers, when given, runs the runs ahead in groups, one a thread, for
  // a model whose runs pay for a thread's hand-over
  // (BatchObjective::threads_for_runs_ahead).
  RestartsAhead(BatchObjective& batch, WorkerPool* workers);
  ~RestartsAhead();
  RestartsAhead(const RestartsAhead&) = delete;
  RestartsAhead& operator=(const RestartsAhead&) = delete;

  // Whether the front run ahead is restart nrest.
  bool holds(int nrest) const;
  // Builds the simplices of restarts nrest .. nrest + n - 1 (InitSimp in
  // their order) and starts their runs; each begins with its vertices.
  void build(FitContext& ctx, int nrest, int n, const FitEstimates& est, double fbest);
  // Whether the front run was built from the inputs the sequential run has
  // now; if not, every run is dropped and the stream put back.
  void check_front(FitContext& ctx, const FitEstimates& est, double fbest);
  // Finishes the front run and makes it the sequential run's restart: the
  // simplex, its values and XVEC as INIT_Y and AMOEBA leave them, and its
  // evaluations counted and settled. False (every run dropped) when it
  // cannot be taken; the caller then makes the restart itself.
  bool take_front(FitContext& ctx, int& nfunk);
  // Drops the runs not taken; the random stream goes back to where the
  // first of them began.
  void drop(FitContext& ctx);

 private:
  class Pipeline;
  std::unique_ptr<Pipeline> pipeline_;
};

// How many restarts from nrest on can run ahead together: those that
// follow without a Monte Carlo search (the search of restart nrest has
// run), up to the number the fit needs if they all agree; 0 when the
// runs cannot go ahead (no batch objective, or traces that would come out
// of order, or "GENFIT", whose every restart draws its exponent around the
// last run's), or while they are unlikely to be taken: before a restart has
// agreed with the best value, restarts still improve on it, and each
// improvement changes the point the next simplex is built around (restart
// 1 goes ahead when restart 1 of the last fit agreed: refits of similar
// data sets).
int restarts_ahead(const FitContext& ctx, int nrest, int nagree, double fbest, double flog);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_WORK_AHEAD_H_
