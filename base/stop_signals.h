// Holding back the signals that ask a program to stop, for a step that a
// stop must not cut in two (the renames that put a run's outputs in place).
#ifndef DOREK_BASE_STOP_SIGNALS_H_
#define DOREK_BASE_STOP_SIGNALS_H_

#include <signal.h>

namespace dorek {

// While the object lives, the signals that ask a program to stop (SIGHUP,
// SIGINT, SIGQUIT, SIGTERM) are held back on the calling thread; one that
// came meanwhile takes effect as the object goes. For a step that a stop
// must not cut in two.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace dorek

#endif  // DOREK_BASE_STOP_SIGNALS_H_
