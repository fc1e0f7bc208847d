// The draws of a bootstrap's refits: each one a pseudo data set and its
// fit, one after another on the run's own stores, or several side by side
// on threads of their own, each on a lane of its own, ahead of the
// commit that takes them in order. Both ways give the same draws, bit for
// bit, and hand them to the one commit of the bootstrap's loop
// (run_bootstrap).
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
// Running ahead is given up for the rest of the run when most draws run
// ahead turn out to have started wrong: the draws then go on one after
// another on the run's own stores, with the fits' own helper threads.
#ifndef DOREK_FITTING_MODEL_TRIALS_AHEAD_H_
#define DOREK_FITTING_MODEL_TRIALS_AHEAD_H_

#include <functional>
#include <memory>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/bootstrap.h"
#include "fitting/model/fit_choice.h"

namespace dorek {

// What every draw of the refits is made from.
struct DrawPlan {
  const ResampleBase& base;  // the pseudo data sets' fitted values and residuals
  FitChoice refit;           // the refits' fit
  TrialValues start;         // trial 1's, the refits' start point
  // sum_catch after each pseudo data set under "EFT" (may be empty).
  const std::function<void(FitState& s)>& sum_catch;
};

// Whether draws can run ahead of the commit for the refits `refit` of the
// run s: the fewest restarts a refit can end after (NRNEED0 - 1, at least
// 1) come without a Monte Carlo search, whose draws depend on the fit.
bool draws_can_run_ahead(const FitState& s, const FitChoice& refit);

// One draw as the commit takes it: the fit's outcome and, when it is
// accepted (no replacement), its records, formatted for the trial it
// becomes, and its values.
struct TrialDraw {
  FitOutcome fit;
  bool accepted = false;
  TrialRecords records;
  TrialValues values;
};

class TrialDraws {
 public:
  // The draws of the bootstrap run after its trial 1: its fit state,
  // stream and counters as they are now, last the outcome of trial 1.
  // They run ahead with run.trial_workers threads (more than 1) where the
  // routines give a lane_fit and draws_can_run_ahead; else one after
  // another with routines.fit on the run's stores.
  TrialDraws(BootstrapRun& run, Console& console, const BootstrapRoutines& routines,
             const DrawPlan& plan, const FitOutcome& last);
  // Stops every worker (finish_workers).
  ~TrialDraws();
  TrialDraws(const TrialDraws&) = delete;
  TrialDraws& operator=(const TrialDraws&) = delete;

  // The next draw, for trial run.s.trial_counter, as the sequential run
  // makes it: its fit's console text written, its stream and fit state
  // left for the next draw. A draw run ahead whose fit ended in a fault (a
  // fatal stop, an exception) is made again on the run's stores after
  // finish(), from the state the sequential run has before it: the fault
  // is then thrown here as the sequential run throws it, after the same
  // console text, with every worker joined.
  const TrialDraw& next();

  // Ends running ahead, if it runs: every worker stopped and joined, and
  // the run's stores (fit state, stream, and through the lane's fit the
  // others) those that the sequential run has after the last draw taken.
  // The trial counter is the run's. Does nothing the second time.
  void finish();

 private:
  class Ahead;
  void finish_workers() noexcept;
  const TrialDraw& next_one_after_another();

  BootstrapRun& run_;
  Console& console_;
  const BootstrapRoutines& routines_;
  const DrawPlan& plan_;
  FitOutcome carried_;  // the last draw's outcome, handed to the next fit
  TrialDraw draw_;
  std::unique_ptr<Ahead> ahead_;
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_TRIALS_AHEAD_H_
