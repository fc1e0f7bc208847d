/*
 * Builds the stop-signal and all-signal sets and changes only the calling thread's mask; each
 * constructor saves the mask it replaces, and each destructor restores it whole with SIG_SETMASK.
 */
#include "base/stop_signals.h"

#include <pthread.h>

#include <initializer_list>

namespace dorek {

namespace {

sigset_t stop_signals() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&stops, signal_number);
  return stops;
}

sigset_t every_signal() {
  sigset_t all;
  sigfillset(&all);
  return all;
}

}  // namespace

SignalsBlocked::SignalsBlocked(const sigset_t& blocked) {
  pthread_sigmask(SIG_BLOCK, &blocked, &before_);
}

SignalsBlocked::~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

StopSignalsHeld::StopSignalsHeld() : SignalsBlocked(stop_signals()) {}

StopSignalsTaken::StopSignalsTaken() {
  const sigset_t stops = stop_signals();
  // SIG_UNBLOCK clears only the four stop signals; restoring the saved whole mask later blocks
  // again whichever of them were blocked before.
  pthread_sigmask(SIG_UNBLOCK, &stops, &before_);
}

StopSignalsTaken::~StopSignalsTaken() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

SignalsBlockedForNewThreads::SignalsBlockedForNewThreads() : SignalsBlocked(every_signal()) {}

}  // namespace dorek
