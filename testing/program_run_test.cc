#include "testing/program_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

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
  for (int i = 0; i < 1000 && program.output().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(program.output(), "started\n");
  program.signal(SIGTERM);
  const ProgramRun run = program.wait(std::chrono::seconds(20));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 128 + SIGTERM);
}

TEST(RunBinary, ProgramPathFromDorekBin) {
  const char* bin = std::getenv("DOREK_BIN");
  const std::string expected = std::string(bin ? bin : DOREK_BINARY_DIR "/apps") + "/dorek7";
  EXPECT_EQ(program_path("dorek7"), expected);
}

}  // namespace
}  // namespace dorek::testing
