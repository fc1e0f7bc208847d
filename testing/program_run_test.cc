#include "testing/program_run.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_files.h"

namespace dorek::testing {
namespace {

TEST(RunBinary, ConsoleStatusAndFolder) {
  const ScopedTempDir dir;
  const ProgramRun run =
      run_binary("/bin/sh", {"-c", "pwd; cat; echo 'to err' >&2; echo made > out.txt; exit 3"},
                 dir.path(), "typed line\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, dir.path().string() + "\ntyped line\n");
  EXPECT_EQ(run.err, "to err\n");
  // Only what the program wrote is in its folder.
  EXPECT_EQ(read_file(dir.file("out.txt")), "made\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(RunBinary, NoInputMeansEndOfInput) {
  const ScopedTempDir dir;
  EXPECT_EQ(run_binary("/bin/sh", {"-c", "read x || echo eof"}, dir.path()).out, "eof\n");
  EXPECT_THROW(run_binary(dir.file("no-such-program"), {}, dir.path()), std::runtime_error);
}

TEST(RunBinary, ARunBeyondItsLimitIsKilled) {
  const ScopedTempDir dir;
  const ProgramRun slow = run_binary("/bin/sh", {"-c", "sleep 30"}, dir.path(), std::nullopt,
                                     std::chrono::milliseconds(200));
  EXPECT_TRUE(slow.timed_out);
  EXPECT_EQ(slow.status, 128 + 9);
  const ProgramRun quick =
      run_binary("/bin/sh", {"-c", "exit 2"}, dir.path(), std::nullopt, std::chrono::seconds(20));
  EXPECT_FALSE(quick.timed_out);
  EXPECT_EQ(quick.status, 2);
}

TEST(StartedProgram, RunsOnUntilSignalled) {
  const ScopedTempDir dir;
  StartedProgram program("/bin/sh", {"-c", "echo started; exec sleep 30"}, dir.path());
  EXPECT_TRUE(wait_until([&] { return !program.output().empty(); }));
  EXPECT_EQ(program.output(), "started\n");
  program.signal(SIGTERM);
  const ProgramRun run = program.wait(std::chrono::seconds(20));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 128 + SIGTERM);
}

// The state letter of a process as the system shows it ("T": stopped).
char process_state(pid_t pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t after_name = stat.rfind(") ");
  return after_name == std::string::npos ? '?' : stat[after_name + 2];
}

// A program held by stop() is stopped when the call returns, and a kill
// still ends it; a program that has ended cannot be stopped.
TEST(StartedProgram, StopHoldsItUntilKilled) {
  const ScopedTempDir dir;
  StartedProgram program("/bin/sh", {"-c", "echo started; while :; do :; done"}, dir.path());
  ASSERT_TRUE(wait_until([&] { return !program.output().empty(); }));
  ASSERT_TRUE(program.stop());
  EXPECT_EQ(process_state(program.pid()), 'T');
  EXPECT_FALSE(program.ended());
  program.signal(SIGKILL);
  EXPECT_EQ(program.wait(std::chrono::seconds(20)).status, 128 + SIGKILL);
  EXPECT_FALSE(program.stop());

  StartedProgram quick("/bin/sh", {"-c", "exit 4"}, dir.path());
  ASSERT_TRUE(wait_until([&] { return quick.ended(); }));
  EXPECT_FALSE(quick.stop());
  EXPECT_EQ(quick.wait().status, 4);
}

TEST(WaitUntil, TrueAtTheStateFalseWhenItNeverComes) {
  int looks = 0;
  EXPECT_TRUE(wait_until([&] { return ++looks == 3; }));
  EXPECT_EQ(looks, 3);
  EXPECT_FALSE(wait_until([] { return false; }, std::chrono::milliseconds(20)));
}

// The threads of this process whose masks let a signal through: the test's
// own thread with its mask as it is, and a helper that blocks SIGTERM and
// SIGHUP, which only a set holding neither, or a signal other than those,
// finds.
TEST(ThreadsLettingThrough, NamesEachThreadWhoseMaskLetsOneSignalThrough) {
  std::mutex mutex;
  std::condition_variable changed;
  bool ready = false, done = false;
  pid_t helper_id = 0;
  std::thread helper([&] {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    pthread_setname_np(pthread_self(), "helper");
    std::unique_lock lock(mutex);
    helper_id = gettid();
    ready = true;
    changed.notify_all();
    changed.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ready; });
  }
  sigset_t hup, before;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hup, &before);
  const std::string own = std::to_string(getpid()) + " (";
  const std::string helper_entry = std::to_string(helper_id) + " (helper)";
  const auto names = [](const std::vector<int>& signals) {
    return threads_letting_through(getpid(), signals);
  };
  // SIGTERM gets through the test's own thread, SIGHUP through neither.
  const std::vector<std::string> term_or_hup = names({SIGTERM, SIGHUP});
  ASSERT_EQ(term_or_hup.size(), 1u);
  EXPECT_TRUE(term_or_hup[0].starts_with(own)) << term_or_hup[0];
  EXPECT_TRUE(names({SIGHUP}).empty());
  const std::vector<std::string> usr1 = names({SIGUSR1});
  EXPECT_EQ(usr1.size(), 2u);
  EXPECT_NE(std::find(usr1.begin(), usr1.end(), helper_entry), usr1.end()) << helper_entry;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  changed.notify_all();
  helper.join();
  // No such process: no thread.
  EXPECT_TRUE(threads_letting_through(-1, {SIGTERM}).empty());
}

TEST(RunBinary, ProgramPathFromDorekBin) {
  const char* bin = std::getenv("DOREK_BIN");
  const std::string expected = std::string(bin ? bin : DOREK_BINARY_DIR "/apps") + "/dorek7";
  EXPECT_EQ(program_path("dorek7"), expected);
}

}  // namespace
}  // namespace dorek::testing
