// The trials ahead of a bootstrap: the draws of its refits (each one a
// pseudo data set and its fit, trial_draw.h) one after another on the
// run's own stores, or several side by side on threads of their own, each
// on a lane of its own, ahead of the commit that takes them in order. Both
// ways give the same draws, bit for bit, and hand them to the one commit
// of the bootstrap's loop (run_bootstrap).
//
// Every draw starts where the draw before it left the random stream, and
// how far that is is known only when its fit ends. But a draw's draws are
// its pseudo data (one uniform an observation) and the simplices of its
// restarts, and for the logistic and Fox shapes those depend on the
// stream alone: the state after a draw whose fit ends after R restarts
// without a Monte Carlo search is a cheap function of the state before it
// (replayed here, on a lane of the commit's own). Most fits end after the
// fewest restarts they can, or after as many as most draws before them.
// So a draw runs ahead from the state the draw before it would leave with
// the number of restarts predicted that way, and the commit keeps it only
// if that start is bit for bit the true end of the draw before it (the
// four words of the generator, the waiting normal deviate and its flag);
// else it is dropped with every draw after it and fitted again from the
// true start. A wrong prediction costs time, never a bit.
//
// The commit's own thread fits the draw it waits for whenever no worker
// has begun it, so that this draw always runs first (with the fits' helper
// threads where no draw may run ahead, or where other work has the
// workers' processors); following the load
// (TrialsAheadSettings::follow_load, load_follower.h), the draws ahead run
// at the lowest priority, on the processors that nothing else wants, no
// more at once than the processors that other programs leave, no worker
// begins the draw the commit waits for, and one that a worker began ahead
// and that lost its processor is fitted on the commit's thread too.
//
// Running ahead is given up for the rest of the run when the draws run
// ahead start wrong so often that the processor time of the fits dropped,
// at a restart or at their end, outweighs what the threads gain: the
// draws then go on one after another on the run's own stores, with the
// fits' own helper threads.
#ifndef DOREK_FITTING_MODEL_TRIALS_AHEAD_H_
#define DOREK_FITTING_MODEL_TRIALS_AHEAD_H_

#include <memory>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/load_follower.h"
#include "fitting/model/trial_draw.h"
#include "numerics/random.h"

namespace dorek {

// Whether draws can run ahead of the commit for the refits `refit` of the
// run s: no restart of theirs makes a Monte Carlo search, whose draws
// depend on the fit (and for shapes "G" and "F" on the objective handed on
// from the draw before), so that refits without search (search mode 1 or
// 0 of the run) run ahead and those that search never do. (Refits that
// search could not run ahead from their fewest restarts either: the first
// search comes at restart 3, and a refit ends after NRNEED0 - 1 restarts
// at the earliest, which the reader makes at least 4.)
bool draws_can_run_ahead(const FitState& s, const FitChoice& refit);

// The most threads that fit trials ahead (TrialsAheadSettings::workers).
inline constexpr int kMaxTrialWorkers = 64;

// What the trials ahead cost: the draws fitted on the lanes, those the
// commit took, those dropped (their fits' processor time), and whether
// running ahead was given up.
struct TrialsAheadCounts {
  int workers = 0;              // draws fitted at once at the most; 0: one after another
  long fitted = 0;              // draws fitted on a lane to their end
  long taken = 0;               // draws the commit took from a lane
  long dropped = 0;             // draws dropped, cancelled or not
  long missed = 0;              // draws run ahead whose start turned out wrong
  long taken_from_workers = 0;  // of the draws taken, those a worker fitted
  long taken_from_commit = 0;   // and those the commit fitted on its own thread
  long fitted_by_commit = 0;    // draws fitted on the commit's own thread
  long taken_over = 0;          // of them, draws that a worker had begun and lost its processor on
  double dropped_cpu_seconds = 0;  // processor time of the dropped draws' fits
  double waited_seconds = 0;       // the commit's time waiting for a worker's fit
  bool gave_up = false;            // running ahead stopped for the rest of the run
};

// How a bootstrap's trials run ahead.
struct TrialsAheadSettings {
  // Draws fitted side by side at the most, the one the commit waits for
  // among them, at most kMaxTrialWorkers: 1 or less fits them one after
  // another. A worker thread for each, besides the commit's own thread,
  // which fits the draw it waits for when no worker has begun it. The
  // results do not depend on it.
  int workers = 1;
  // The checking mode: every draw the commit takes from a lane is fitted
  // again one after another and compared (trials_ahead_check.h).
  bool check = false;
  // When given, what the trials ahead cost (for benchmarks and tests),
  // set when the TrialsAhead ends.
  TrialsAheadCounts* counts = nullptr;
  // Whether the draws ahead take only the processors that nothing else
  // wants (the lowest priority there is), no more of them at once than
  // the processors that other programs leave (looked at every 25 ms, the
  // most of the last 0.1 s), the commit's own thread fitting the draw it
  // waits for (beside a worker that began it and lost its processor);
  // else each of the other threads fits one at the priority of the
  // program, whatever the load.
  bool follow_load = false;
  // What the machine shows of its load, when following it (nullptr: the
  // machine's own, machine_load()); tests give one of their own.
  LoadProbe* load = nullptr;
};

class TrialsAhead {
 public:
  // The draws of the bootstrap run after its trial 1, on the run's fit
  // state s, stream random and console as they are now; last the outcome
  // of trial 1, handed to the first refit. They run ahead, settings.workers
  // of them at once at the most (more than 1), where the plan gives a
  // lane_fit and draws_can_run_ahead; else one after another with
  // plan.fit on the run's stores.
  TrialsAhead(FitState& s, RandomState& random, Console& console, const DrawPlan& plan,
              const TrialsAheadSettings& settings, const FitOutcome& last);
  // Stops and joins every worker (finish_workers); sets the counts.
  ~TrialsAhead();
  TrialsAhead(const TrialsAhead&) = delete;
  TrialsAhead& operator=(const TrialsAhead&) = delete;

  // The next draw, for trial s.trial_counter, as the sequential run
  // makes it: its fit's console text written, its stream and fit state
  // left for the next draw. A draw run ahead whose fit ended in a fault (a
  // fatal stop, an exception) is made again on the run's stores after
  // finish(), from the state the sequential run has before it: the fault
  // is then thrown here as the sequential run throws it, after the same
  // console text (the workers told to stop, and joined as the TrialsAhead
  // ends on the way out).
  const TrialDraw& next();

  // Ends running ahead, if it runs: the run's stores (fit state, stream,
  // and through the lane's fit the others) those that the sequential run
  // has after the last draw taken, and every worker told to stop. The
  // trial counter is the run's. A worker gives up its fit before the
  // fit's next evaluation, which for a worker at the lowest priority
  // beside other work comes only at its next time slice: it is joined
  // when the TrialsAhead ends, and the run goes on meanwhile, its draws
  // one after another on its own stores (the workers touch only their
  // lanes). Does nothing the second time.
  void finish();

 private:
  class Ahead;
  void finish_workers() noexcept;
  const TrialDraw& next_one_after_another();

  FitState& s_;
  RandomState& random_;
  Console& console_;
  const DrawPlan& plan_;
  const TrialsAheadSettings settings_;
  FitOutcome handed_;  // the last draw's outcome, handed to the next fit
  TrialDraw draw_;
  std::unique_ptr<Ahead> ahead_;
  bool finished_ = false;  // finish() was called: the workers stop, the draws go on here
  bool gave_up_ = false;   // running ahead did not pay
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_TRIALS_AHEAD_H_
