#include "base/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace dorek
