// The shipped example control files, each projecting a dorek7 bootstrap of
// its example input (with few trials and no Monte Carlo search, so that
// it is quick): the dorekp binary's console and its three files; a second
// run of the same files gives the same bytes (the date lines aside); R
// reads the .rdat file; and an in-process run of the same files writes the
// same report, which the graphing program's reader reads back as that
// run's tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "dorekp/projection_main.h"
#include "graphing/graph_state.h"
#include "graphing/projection_report_reader.h"
#include "testing/outside_programs.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

struct Example {
  const char* name;   // test name
  const char* input;  // examples/..., bootstrapped first
  const char* ctl;    // examples/..., projecting the .bio of that bootstrap
  int nboot;
  int nproj;
  int tables;  // "..." before the tables: the yield table when built, the four others
  int smoothings;
};

const Example kExamples[] = {
    // A catch scenario: no yield table; an F scenario: the yield table.
    {"Logistic", "albacore-logistic-bot.d7inp", "albacore-logistic-proj.ctl", 20, 15, 4, 0},
    {"Fox", "albacore-fox-bot.d7inp", "albacore-fox-proj.ctl", 4, 15, 5, 4},
};

// The example input asking for few trials, without a Monte Carlo search,
// with looser tolerances and few restarts and integration steps.
std::string quick_input(const Example& e) {
  std::string input = testing::read_file(fs::path(DOREK_SOURCE_DIR) / "examples" / e.input);
  const std::vector<std::pair<std::string, std::string>> changes = {
      {"\nBOT 111 500 50\n", "\nBOT -1 " + std::to_string(e.nboot) + " 80\n"},
      {"\n1 20000\n", "\n0 0\n"},
      {"\n1.0e-8 3.0e-8 1.0e-4\n", "\n1.0e-6 3.0e-6 1.0e-3\n"},
      {"\n5.0 8 48\n", "\n5.0 2 4\n"},
      {"\n5.0 5 48\n", "\n5.0 2 4\n"},
      {"\n5.0 8\n", "\n5.0 2\n"},
  };
  for (const auto& [from, to] : changes) {
    const size_t at = input.find(from);
    if (at != std::string::npos) input.replace(at, from.size(), to);
  }
  EXPECT_NE(input.find("\nBOT -1 "), std::string::npos) << e.input;
  return input;
}

// The .bio file of the bootstrap and the example control file in dir.
void prepare(const Example& e, const fs::path& dir, const std::string& bio) {
  testing::write_file(dir / (std::string(fs::path(e.input).stem()) + ".bio"), bio);
  fs::copy_file(fs::path(DOREK_SOURCE_DIR) / "examples" / e.ctl, dir / e.ctl);
}

// A file with the lines that show the run's date cut before the date.
std::string without_dates(const std::string& text) {
  std::string out;
  for (std::string line : testing::split_lines(text)) {
    if (line.find("Results from DOREKP.EXE, version") != std::string::npos) line.resize(96);
    if (line.starts_with("(date =")) line = "(date =";
    out += line + "\n";
  }
  return out;
}

class DorekpExample : public ::testing::TestWithParam<Example> {};

TEST_P(DorekpExample, ProjectsABootstrapOfItsExample) {
  const Example& e = GetParam();
  const std::string stem = fs::path(e.ctl).stem().string();
  // The bootstrap.
  const testing::ScopedTempDir boot;
  testing::write_file(boot.path() / e.input, quick_input(e));
  const testing::ProgramRun fit =
      testing::run_binary(testing::program_path("dorek7"), {e.input}, boot.path());
  ASSERT_EQ(fit.status, 0) << e.input << "\n" << fit.out;
  const std::string bio =
      testing::read_file(boot.path() / (std::string(fs::path(e.input).stem()) + ".bio"));

  // Two runs of the binary on the same files.
  const testing::ScopedTempDir first, second;
  std::vector<std::string> files[2];
  int r = 0;
  for (const testing::ScopedTempDir* dir : {&first, &second}) {
    prepare(e, dir->path(), bio);
    const testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), {e.ctl}, dir->path());
    ASSERT_EQ(run.status, 0) << e.ctl << "\n" << run.out;
    EXPECT_EQ(run.out, "\n\n*** DOREKP version 5.01 ***\n\nNOTE: Reading control file (" +
                           std::string(e.ctl) + ")....\nWorking..." +
                           std::string(3 * (e.tables + e.smoothings + 1), '.') +
                           "\n\nDONE. Output file is " + stem + ".prj\n\n")
        << e.ctl;
    EXPECT_EQ(run.err, "") << e.ctl;
    for (const char* ext : {".prj", ".prb", ".rdat"})
      files[r].push_back(without_dates(testing::read_file(dir->path() / (stem + ext))));
    ++r;
  }
  EXPECT_EQ(files[0], files[1]) << e.ctl;
  const std::vector<std::string> prb = testing::split_lines(files[0][1]);
  ASSERT_EQ(prb.size(), 4u + 2 * static_cast<size_t>(e.nboot)) << e.ctl;
  EXPECT_EQ(prb[2], "1990") << e.ctl;
  EXPECT_EQ(prb[3], "2005") << e.ctl;

  // R reads the R file: 1967 to 2005.
  if (testing::rscript_available() || testing::running_in_ci()) {
    bool ok = false;
    const std::string out = testing::run_rscript(
        "a <- commandArgs(TRUE)\n"
        "x <- dget(readLines(a[1])[1])\n"
        "cat(nrow(x$t.series), x$info$proj.first.yr, x$info$proj.last.yr, x$info$seed,\n"
        "    file = a[2])\n",
        (first.path() / (stem + ".rdat")).string() + "\n", ok);
    EXPECT_TRUE(ok) << e.ctl;
    const std::string seed =
        std::string(e.ctl).find("fox") != std::string::npos ? "2718281" : "6140893";
    EXPECT_EQ(out, "39 1990 2004 " + seed) << e.ctl;
  }

  // The same run in process, whose tables the report shows.
  const testing::ScopedTempDir here;
  prepare(e, here.path(), bio);
  auto run = std::make_unique<ProjectionRun>();
  StringConsole console;
  run_projection({(here.path() / e.ctl).string()}, *run, console);
  EXPECT_EQ(without_dates(testing::read_file(here.path() / (stem + ".prj"))), files[0][0]) << e.ctl;
  EXPECT_EQ(without_dates(testing::read_file(here.path() / (stem + ".prb"))), files[0][1]) << e.ctl;

  GraphState g;
  std::ifstream report(here.path() / (stem + ".prj"), std::ios::binary);
  readpfile(g, report);
  ASSERT_EQ(g.file_status, 0) << e.ctl;
  const int n = run->NY + run->settings.NPROJ;
  EXPECT_EQ(g.run_title, run->settings.PRJTITLE) << e.ctl;
  EXPECT_EQ(g.projection_years, e.nproj) << e.ctl;
  ASSERT_EQ(g.NYR, n - 1) << e.ctl;
  // The report shows four significant digits.
  auto near = [](float got, double want) {
    return std::fabs(got - want) <= 5e-4 * std::fabs(want);
  };
  for (int j = 1; j <= n; ++j) {
    EXPECT_EQ(g.YEAR(j), run->ID(j)) << e.ctl;
    EXPECT_TRUE(near(g.RELB(j), run->RBOUT(1, j))) << e.ctl << " " << j;
    EXPECT_TRUE(near(g.RELBC10(j), run->RBOUT(4, j))) << e.ctl << " " << j;
    EXPECT_TRUE(near(g.RELBC90(j), run->RBOUT(5, j))) << e.ctl << " " << j;
    if (j < n) {
      EXPECT_TRUE(near(g.RELF(j), run->RFOUT(1, j))) << e.ctl << " " << j;
      EXPECT_TRUE(near(g.RELFC10(j), run->RFOUT(4, j))) << e.ctl << " " << j;
      EXPECT_TRUE(near(g.RELFC90(j), run->RFOUT(5, j))) << e.ctl << " " << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, DorekpExample, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dorek
