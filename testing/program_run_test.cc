#include "testing/program_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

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

TEST(RunBinary, ProgramPathFromDorekBin) {
  const char* bin = std::getenv("DOREK_BIN");
  const std::string expected = std::string(bin ? bin : DOREK_BINARY_DIR "/apps") + "/dorek7";
  EXPECT_EQ(program_path("dorek7"), expected);
}

}  // namespace
}  // namespace dorek::testing
