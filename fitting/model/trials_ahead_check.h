// The checking mode of the trials ahead (trials_ahead.h): every draw that
// the commit takes from a lane is fitted again one after another, on the
// checker's own stores, from where the draw checked before it ended, and
// compared with the lane's bit for bit: its start, its console text,
// that it ended in no fault (the commit takes no draw that did), the
// stream at its end, the fit's outcome,
// what the fit wrote of the fit state, its acceptance, records and values.
// Any difference is a fault of the trials ahead, which stops the program
// at once (abort), naming the draw and what differs.
#ifndef DOREK_FITTING_MODEL_TRIALS_AHEAD_CHECK_H_
#define DOREK_FITTING_MODEL_TRIALS_AHEAD_CHECK_H_

#include <memory>
#include <string>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/trial_draw.h"
#include "numerics/random.h"

namespace dorek {

// The whole state of the stream, bit for bit: the four words and the
// waiting normal deviate with its flag. The commit takes a draw run ahead
// only when its start is the same stream as the end of the draw before.
bool same_stream(const RandomState& a, const RandomState& b);

// A draw as a lane made it, when the commit takes it.
struct LaneDraw {
  long draw;                   // 0: the first draw after trial 1
  const RandomState& start;    // the stream it started from
  const RandomState& end;      // the stream as its fit left it
  const FitState& s;           // the fit state as its fit left it
  const std::string& console;  // its console text
  const TrialDraw& result;
};

class TrialsAheadCheck {
 public:
  // The checker's own stores: copies of the run's fit state s and stream
  // random as they are before the first draw after trial 1, whose fit is
  // handed `handed`; its fit made by plan.lane_fit on them.
  TrialsAheadCheck(const FitState& s, const RandomState& random, const FitOutcome& handed,
                   const DrawPlan& plan);
  TrialsAheadCheck(const TrialsAheadCheck&) = delete;
  TrialsAheadCheck& operator=(const TrialsAheadCheck&) = delete;

  // The draw d that the commit takes for trial `trial`, fitted again after
  // the draws checked before it and compared; returns only when nothing
  // differs.
  void check(const LaneDraw& d, int trial);

 private:
  const DrawPlan& plan_;
  FitState s_;
  RandomState rng_;
  StringConsole console_;
  std::unique_ptr<LaneFit> fit_;
  FitOutcome handed_;  // the last draw's outcome, handed to the next fit
  TrialDraw result_;
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_TRIALS_AHEAD_CHECK_H_
