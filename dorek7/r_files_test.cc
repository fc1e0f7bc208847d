// The run of dorek7 writes its R data file at the end: R reads what a run
// of an example input leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dorek7/fitting_main.h"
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

}  // namespace
}  // namespace dorek
