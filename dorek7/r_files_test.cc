// The run of dorek7 writes its R data file at the end: R reads what a run
// of an example input leaves, and what runs whose F of the last data year
// is 0 leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dorek7/fitting_main.h"
#include "testing/program_run.h"
#include "testing/report_test_fixture.h"
#include "testing/rfile_test_fixture.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The run control calls the writer: a logistic run of the example input
// (its verbosity asks for the R file) leaves a .rdat that R reads.
TEST(RunRFiles, FitRunWritesRdat) {
  DOREK_REQUIRE_RSCRIPT();
  const fs::path dir = testing::test_dir();
  std::ifstream in(fs::path(DOREK_SOURCE_DIR) / "examples" / "albacore-logistic.d7inp");
  std::stringstream text;
  text << in.rdbuf();
  std::string input = text.str();
  // The title with quotes and a backslash; verbosity 100: R file, level 0.
  const std::string title = "\"South Atlantic albacore, logistic model, 1967-1989\"";
  input.replace(input.find(title), title.size(), "'Albacore \"south\" C:\\runs'");
  input.replace(input.find("FIT 112"), 7, "FIT 100");
  std::ofstream(dir / "alb.d7inp") << input;
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / "alb.d7inp").string()}, *run, console);
  ASSERT_TRUE(fs::exists(dir / "alb.rdat")) << console.output();
  testing::expect_r_reads(dir / "alb.rdat", "", R"R(
stopifnot(identical(names(x), c("info", "inputs", "diagnostics", "estimates", "t.series")))
stopifnot(identical(x$info$title.main, "Albacore \"south\" C:\\runs"))
stopifnot(identical(x$inputs$char, c(run.type = "FIT", model.type = "LOGISTIC", cond.type = "YLD",
                                     obj.fn = "SSE")))
stopifnot(x$inputs$int[["verb"]] == 100, x$inputs$int[["nyr"]] == 23)
stopifnot(identical(rownames(x$t.series), as.character(1967:1990)))
stopifnot(x$t.series$Y.01[1] == 15.9, x$t.series$U.01.ob[1] == 61.89)
)R");
}

// The run control calls the writer at the end of a "BOT" run.
TEST(RunRFiles, BootstrapRunWritesRdatb) {
  DOREK_REQUIRE_RSCRIPT();
  const fs::path dir = testing::test_dir();
  std::ifstream in(fs::path(DOREK_SOURCE_DIR) / "examples" / "albacore-fox-bot.d7inp");
  std::stringstream text;
  text << in.rdbuf();
  std::string input = text.str();
  // Verbosity 100 asks for the R file at level 0; few trials.
  input.replace(input.find("BOT 111 500 50"), 14, "BOT 100 20 80");
  std::ofstream(dir / "fox.d7inp") << input;
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / "fox.d7inp").string()}, *run, console);
  ASSERT_TRUE(fs::exists(dir / "fox.rdatb")) << console.output();
  testing::expect_r_reads(dir / "fox.rdatb", "", R"R(
stopifnot(identical(names(x), c("info", "inputs", "diagnostics", "bootstrap")))
stopifnot(x$info$run.type == "BOT", x$inputs$int[["nboot"]] == 20, x$diagnostics$error.code == 0)
stopifnot(identical(x$inputs$char[["model.type"]], "FOX"), !("gamma" %in% names(x$bootstrap)))
)R");
}

// Runs of the dorek7 binary whose F of the last data year is 0: a fit that
// did not converge (its stock collapsed), a fit and a bootstrap of a
// fishery closed in the last year. Each ends with status 0; the report
// says in words that Fmsy/F (and in a bootstrap its CV) is not defined, no
// file of the run holds a number that is not finite, and R reads the R
// file, whose F/Fmsy of that year is 0.
TEST(RunRFiles, RunsWhoseLastFIsZero) {
  DOREK_REQUIRE_RSCRIPT();
  const struct {
    const char* input;  // in graphing/testdata, its vistel runs
    const char* report;
    const char* rfile;
    int last_year;
    bool bootstrap;
    const char* checks;
  } cases[] = {
      {"no-convergence", "fit", "rdat", 1994, false, R"R(
stopifnot(x$diagnostics$error.code == 1, x$estimates[["F.Fmsy"]] == 0)
stopifnot(x$t.series$F.Fmsy[5] == 0, is.na(x$t.series$F.Fmsy[6]))
)R"},
      {"closed-last-year", "fit", "rdat", 1995, false, R"R(
stopifnot(x$diagnostics$error.code == 0, x$estimates[["F.Fmsy"]] == 0)
stopifnot(x$t.series$Y.01[6] == 0, x$t.series$F.Fmsy[6] == 0, is.na(x$t.series$F.Fmsy[7]))
)R"},
      {"closed-last-year-bot", "bot", "rdatb", 1995, true, R"R(
stopifnot(x$diagnostics$error.code == 0, all(x$bootstrap$Flast.Fmsy == 0))
)R"},
  };
  const std::string ratio_label = "Unitless limit reference point in F (Fmsy/F.):";
  const std::string cv_label = "CV of above (from bootstrap distribution):";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    const std::string input = std::string(c.input) + ".d7inp";
    fs::copy_file(fs::path(DOREK_SOURCE_DIR) / "graphing" / "testdata" / input, dir / input);
    const testing::ProgramRun ran =
        testing::run_binary(testing::program_path("dorek7"), {input}, dir);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;

    const fs::path report = dir / (std::string(c.input) + "." + c.report);
    const std::vector<std::string> lines = testing::split_lines(testing::read_file(report));
    const int at = testing::find_line(lines, "Fmsy/F.");
    ASSERT_GT(at, 0);
    EXPECT_EQ(lines[at], testing::Columns()
                             .at(1, "Fmsy/F.")
                             .at(11, "Ratio: Fmsy/F(" + std::to_string(c.last_year) + ")")
                             .at(53, "not defined: F is 0")
                             .at(90, "----")
                             .at(116, "----")
                             .str());
    const int tivmar = testing::find_line(lines, ratio_label);
    EXPECT_EQ(tivmar > 0, c.bootstrap);
    if (tivmar > 0) {
      EXPECT_EQ(lines[tivmar], ratio_label + std::string(15, ' ') + "not defined: F is 0");
      EXPECT_EQ(lines[tivmar + 1], cv_label + std::string(19, ' ') + "not defined: F is 0");
    }
    for (const fs::directory_entry& file : fs::directory_iterator(dir)) {
      const std::string text = testing::read_file(file.path());
      for (const char* word : {"Inf", "NaN"})
        EXPECT_EQ(text.find(word), std::string::npos) << file.path() << " holds " << word;
    }
    testing::expect_r_reads(dir / (std::string(c.input) + "." + c.rfile), "", c.checks);
  }
}

}  // namespace
}  // namespace dorek
