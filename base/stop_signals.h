// Holding back signals: those that ask a program to stop, for a step that a
// stop must not cut in two (the renames that put a run's outputs in place),
// and every signal, for the threads a run starts, which never take one;
// and letting the stop signals through on the one thread of a process
// that takes them while its other threads hold them back.
#ifndef DOREK_BASE_STOP_SIGNALS_H_
#define DOREK_BASE_STOP_SIGNALS_H_

#include <signal.h>

namespace dorek {

// While the object lives, the signals of a set are blocked on the calling
// thread; the mask it had is put back as the object goes, and a signal
// that came meanwhile takes effect then.
class SignalsBlocked {
 public:
  explicit SignalsBlocked(const sigset_t& blocked);
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

// The signals that ask a program to stop (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM) held back on the calling thread while the object lives: for a
// step that a stop must not cut in two.
class StopSignalsHeld : public SignalsBlocked {
 public:
  StopSignalsHeld();
};

// The stop signals let through on the calling thread while the object
// lives, whatever mask it inherited; the mask it had is put back as the
// object goes. For the thread of a program's run in a process whose other
// threads hold the stop signals back all the time (a windowed build's,
// where the window and Qt have threads of their own): a stop signal sent
// to the process can only be taken there, and so the StopSignalsHeld of
// the run's commit holds it for the whole process, as in a console
// program, whose only thread takes them.
class StopSignalsTaken {
 public:
  StopSignalsTaken();
  ~StopSignalsTaken();
  StopSignalsTaken(const StopSignalsTaken&) = delete;
  StopSignalsTaken& operator=(const StopSignalsTaken&) = delete;

 private:
  sigset_t before_;
};

// Every signal blocked on the calling thread while the object lives, so
// that the threads it starts meanwhile inherit the mask and no signal is
// ever delivered to them: a stop signal always reaches the program's own
// thread. The pool starts its helpers under one; so does anything else
// that starts threads of a run.
class SignalsBlockedForNewThreads : public SignalsBlocked {
 public:
  SignalsBlockedForNewThreads();
};

}  // namespace dorek

#endif  // DOREK_BASE_STOP_SIGNALS_H_
