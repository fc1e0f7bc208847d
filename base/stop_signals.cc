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

SignalsBlocked::SignalsBlocked(const sigset_t& signals) {
  pthread_sigmask(SIG_BLOCK, &signals, &before_);
}

SignalsBlocked::~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

StopSignalsHeld::StopSignalsHeld() : SignalsBlocked(stop_signals()) {}

SignalsBlockedForNewThreads::SignalsBlockedForNewThreads() : SignalsBlocked(every_signal()) {}

}  // namespace dorek
