// The install step: `cmake --install` of the build tree into an empty
// prefix puts the seven programs, and nothing else, in its bin/, and each
// of them runs from there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

TEST(Install, PutsTheSevenProgramsInBinWhereTheyRun) {
  const testing::ScopedTempDir tmp;
  const fs::path prefix = tmp.path() / "prefix";
  const testing::ProgramRun install = testing::run_binary(
      DOREK_CMAKE_COMMAND, {"--install", DOREK_BINARY_DIR, "--prefix", prefix.string()},
      tmp.path());
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  std::set<std::string> installed;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(prefix))
    if (!e.is_directory()) installed.insert(fs::relative(e.path(), prefix).string());
  const std::set<std::string> programs = {"bin/dorek7",  "bin/dorekp",  "bin/vistel",
                                          "bin/dorek5to7", "bin/dorek7g", "bin/dorekpg",
                                          "bin/dorek5to7g"};
  EXPECT_EQ(installed, programs);

  // Each runs from the prefix: the help of the fitting and converting
  // programs (console and windowed), dorekp's stop on a missing control
  // file, and vistel's window without a report.
  const fs::path work = tmp.path() / "work";
  fs::create_directory(work);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("DOREK_CLOSE_AT_END", "1", 1);
  const fs::path pictures = tmp.path() / "pictures";
  fs::create_directory(pictures);
  setenv("VISTEL_TEST_GRAB", pictures.c_str(), 1);
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    const char* says;  // in its standard output (a windowed build shows it in its window)
  };
  const Case cases[] = {
      {"dorek7", {"-help"}, 0, "Command line:"},
      {"dorek7g", {"-help"}, 0, ""},
      {"dorek5to7", {"-help"}, 0, "dorek5to7"},
      {"dorek5to7g", {"-help"}, 0, ""},
      {"dorekp", {"none.ctl"}, 1, "FATAL: Input file \"none.ctl\" not found."},
      {"dorekpg", {"none.ctl"}, 1, ""},
      {"vistel", {}, 0, ""},
  };
  for (const Case& c : cases) {
    const testing::ProgramRun run =
        testing::run_binary((prefix / "bin" / c.program).string(), c.args, work, std::nullopt,
                            std::chrono::seconds(60));
    EXPECT_EQ(run.status, c.status) << c.program << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos)
        << c.program << "\n" << run.out << run.err;
  }
  unsetenv("VISTEL_TEST_GRAB");
  unsetenv("DOREK_CLOSE_AT_END");
  // vistel drew its window.
  EXPECT_TRUE(fs::exists(pictures / "start.png"));
}

}  // namespace
}  // namespace dorek
