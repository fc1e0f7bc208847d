#include "base/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// A stop signal that comes while the signals are held takes effect only
// once they are let go: the work in between is done. (In a child process,
// which the signal ends.)
TEST(StopSignalsHeld, AStopWaitsUntilTheyAreLetGo) {
  const testing::ScopedTempDir tmp;
  const std::string marker = tmp.file("done");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::unlink(marker.c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        const StopSignalsHeld held;
        ::kill(::getpid(), signal_number);
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
      }
      ::_exit(0);  // not reached: the signal ends the child as it is let go
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(fs::exists(marker)) << signal_number;
  }
}

// The one thread that takes the stop signals in a process whose other
// threads hold them back: a signal sent to the process while that thread
// holds them too waits until it lets them go, and then ends the process
// there; the mask the thread had is put back as the object goes. (In a
// child process, which the signal ends.)
TEST(StopSignalsTaken, OnlyThatThreadTakesThemAndItsHoldHoldsThemForTheProcess) {
  const testing::ScopedTempDir tmp;
  const std::string marker = tmp.file("done");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::unlink(marker.c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const StopSignalsHeld held;  // this thread, and the one it starts, hold them
      std::thread taker([&] {
        const StopSignalsTaken taken;
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        if (sigismember(&mask, signal_number) == 1) ::_exit(3);
        {
          const StopSignalsHeld commit;
          ::kill(::getpid(), signal_number);
          const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
          ::close(fd);
        }
        ::_exit(4);  // not reached: the signal ends the child as the hold goes
      });
      taker.join();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(fs::exists(marker)) << signal_number;
  }
  // The mask goes back to what it was.
  const StopSignalsHeld held;
  {
    const StopSignalsTaken taken;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
      EXPECT_EQ(sigismember(&mask, signal_number), 0) << signal_number;
  }
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
    EXPECT_EQ(sigismember(&mask, signal_number), 1) << signal_number;
}

}  // namespace
}  // namespace dorek
