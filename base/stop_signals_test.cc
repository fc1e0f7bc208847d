#include "base/stop_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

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
