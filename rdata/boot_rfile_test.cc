/*
 * Checks the bootstrap R data file against a coded table in which every entry shows its own row
 * and statistic. One test matches the written text directly; the others write real files through
 * OutputFile and have R read them back with dget-style checks. The R checks get per-case
 * expectations in a list e, for the series count, model shape, keywords, estimate flags and series
 * types. These expectations cover column choice by model shape, the mapping from table rows to
 * columns, and the switch that turns the file off.
 */
#include "rdata/boot_rfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "testing/rfile_test_fixture.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FixtureSetup;
using testing::make_run;

// A bootstrap table whose every entry tells its place: table(k, s) =
// 1000 k + s.
BootTable coded_table() {
  BootTable t;
  for (int k = 1; k <= kBootRows; ++k)
    for (int s = 1; s <= kBootCols; ++s) t(k, s) = 1000.0 * k + s;
  return t;
}

// A bootstrap run: the fixture, run type "BOT", replaced-trial counts that
// differ from each other.
std::unique_ptr<testing::FixtureRun> make_boot_run(FixtureSetup setup, const fs::path& file) {
  setup.run = RunType::kBot;
  auto run = make_run(setup, file);
  // The six counts all differ, so swapping any two names in diagnostics$rejected.trials would fail
  // the R check.
  run->botcounters = {.N_NOCONV = 3, .N_B1K = 1, .N_FMSY = 2, .N_MSY = 5, .N_PHI = 7, .N_Q = 4};
  run->bootres = coded_table();
  return run;
}

void write_boot(const testing::FixtureRun& run, StringConsole& console) {
  OutputFile out;
  out.open(run.files.RDATFILE, console);
  KelvoState st(out, console);
  // The fixed clock makes the date field match the literal in kBootChecks.
  st.clock = testing::fixed_time;
  write_boot_rdata(st, run, kDorekVersion, run.elapsed, 0, run.bootres);
  // This uses commit rather than finish, which leaves the file at RDATFILE for R to read.
  out.commit();
}

TEST(BootRFile, InfoAndFrameText) {
  auto run = make_boot_run({.series = {SeriesType::kCE}}, "/r/alb.rdatb");
  std::ostringstream out;
  StringConsole console;
  KelvoState st(out, console);
  st.clock = testing::fixed_time;
  write_boot_rdata(st, *run, kDorekVersion, run->elapsed, 0, run->bootres);
  const std::string text = out.str();
  // This checks the literal info block, including the trimmed "BOT" and the input path reported
  // for the run's files.
  EXPECT_NE(text.find(std::string("info= structure(list\n(date =\"") + testing::kFixedDate +
                      "\"\n,\"DOREK\",\"7.05\",\"BOT\",\"C:/runs/alb.d7inp\"),\n"
                      ".Names=c(\"date\",\"program\",\"version\",\"run.type\",\"input.file\"))\n"),
            std::string::npos)
      << text;
  // One series: B1.K, K, MSY, q.01, then Bmsy to Ynext.equil; the point
  // estimate of MSY is row 1, column 1 of the table.
  EXPECT_NE(text.find(",MSY=c( 1.0010000E+003, 1.0040000E+003, 1.0050000E+003, 1.0060000E+003, "
                      "1.0070000E+003, 1.0080000E+003, 1.0100000E+003)\n"),
            std::string::npos)
      << text;
  // With one series and the default shape there are ten columns and no gamma or phi; row names
  // follow the last column.
  EXPECT_NE(text.find(".Names = c(\"B1.K\",\"K\",\"MSY\",\"q.01\",\"Bmsy\",\"Fmsy\","
                      "\"Bnext.Bmsy\",\"Flast.Fmsy\",\"Ynext.at.Fmsy\",\"Ynext.equil\"),\n"
                      "row.names=c(\"estimate\",\"lcl80\",\"ucl80\",\"lcl50\",\"ucl50\",\"iqr\","
                      "\"stderr\"),\nclass=\"data.frame\")\n"),
            std::string::npos)
      << text;
  // A clean write leaves nothing on the console.
  EXPECT_EQ(console.output(), "");
}

TEST(BootRFile, SwitchOffWritesNothing) {
  const fs::path dir = testing::test_dir();
  auto run = make_boot_run({}, dir / "alb.rdatb");
  run->fit.DO_RFILE = false;
  StringConsole console;
  OutputFile out;
  wrt_rfile_boot(*run, out, console, kDorekVersion, run->elapsed, 0, run->bootres);
  // wrt_rfile_boot returned before opening, so the output is neither complete nor present on disk.
  EXPECT_FALSE(out.is_complete());
  EXPECT_FALSE(fs::exists(dir / "alb.rdatb"));
}

// ------------------------------------------------------ R reads the file

const char* const kBootChecks = R"R(
nq <- as.integer(e$nq); nn <- sprintf("%02d", 1:nq)
stopifnot(identical(names(x), c("info", "inputs", "diagnostics", "bootstrap")))
stopifnot(identical(x$info, list(date = "Monday, 05 Feb 2024 at 09:03:07", program = "DOREK",
                                 version = "7.05", run.type = "BOT",
                                 input.file = "C:/runs/alb.d7inp")))
p <- x$inputs
stopifnot(identical(names(p), c("int", "bool", "real", "char", "series.titles", "series.types",
                                "series.weights")))
stopifnot(identical(p$int, c(nyr = 6, nboot = 200, nq = nq, MC.mode = 1, MC.n = 20000, nconv = 8,
                             seed = 6140893)))
stopifnot(identical(p$bool, setNames(c(1, 1, 1, rep(1, nq), e$est_phi, e$annual_cv),
                                     c("est.B1K", "est.MSY", "est.Fmsy", paste0("est.q", nn),
                                       "est.phi", "annual.cv"))))
stopifnot(identical(names(p$real), c("eps.fit", "eps.restart", "eps.effort", "F.max", "MSY.guess",
                                     "MSY.min", "MSY.max", "Fmsy.guess", "Fmsy.min", "Fmsy.max")))
if (e$cond == "EFT") stopifnot(is.na(p$real[["F.max"]])) else stopifnot(p$real[["F.max"]] == 5)
stopifnot(identical(p$char, c(title.main = "Albacore \"south\" stock, C:\\runs\\alb",
                              model.type = e$model, cond.type = e$cond, obj.fn = e$obj)))
stopifnot(identical(p$series.titles,
                    setNames(c("Longline CPUE, \"fleet A\"", "Survey index", "Bait boat C:\\data",
                               "Purse seine")[1:nq], nn)))
stopifnot(identical(p$series.types, setNames(e$types, nn)))
stopifnot(is.null(names(p$series.weights)),
          all(abs(p$series.weights - c(1, 0.5, 2, 1.5)[1:nq]) < 1e-12))

d <- x$diagnostics
stopifnot(identical(names(d), c("error.code", "cpu.time", "rejected.trials")), d$error.code == 0)
stopifnot(identical(d$cpu.time, c(hr = 1, min = 2, sec = 3.25)))
stopifnot(identical(d$rejected.trials, c(no.convergence = 3, msy = 5, Fmsy = 2, phi = 7, b1.k = 1,
                                         q = 4)))

b <- x$bootstrap
cols <- c("B1.K", "K", "MSY", paste0("q.", nn), if (e$shape == "G") c("gamma", "phi"),
          "Bmsy", "Fmsy", "Bnext.Bmsy", "Flast.Fmsy", "Ynext.at.Fmsy", "Ynext.equil")
rows <- c(B1.K = 9, K = 10, MSY = 1, setNames(20 + 1:nq, paste0("q.", nn)), gamma = 7, phi = 8,
          Bmsy = 2, Fmsy = 3, Bnext.Bmsy = 4, Flast.Fmsy = 5, Ynext.at.Fmsy = 12, Ynext.equil = 11)
stopifnot(is.data.frame(b), identical(names(b), cols), identical(dim(b), c(7L, length(cols))))
stopifnot(identical(rownames(b), c("estimate", "lcl80", "ucl80", "lcl50", "ucl50", "iqr", "stderr")))
# Entry (k, s) of the table was 1000 k + s: statistics 1, 4 to 8 and 10.
for (name in cols)
  stopifnot(identical(b[[name]], 1000 * rows[[name]] + c(1, 4, 5, 6, 7, 8, 10)))
)R";

TEST(BootRFileR, ReadsBack) {
  // The R read-back tests depend on an Rscript being available.
  DOREK_REQUIRE_RSCRIPT();
  const struct {
    const char* name;
    FixtureSetup setup;
    const char* expect;
  } cases[] = {
      // Logistic with three series: no gamma and phi columns.
      {"logistic",
       {},
       "e <- list(nq = 3, shape = 'L', model = 'LOGISTIC', cond = 'YLD', "
       "obj = 'SSE', est_phi = 0, annual_cv = 0, types = c('CE', 'I1', 'CC'))"},
      // Fox with one series under effort conditioning and "MLE".
      {"fox",
       {.model = ModelType::kFox,
        .cond = CondType::kEffort,
        .obj = ObjFnType::kMLE,
        .series = {SeriesType::kCE}},
       "e <- list(nq = 1, shape = 'F', model = 'FOX', cond = 'EFT', obj = 'MLE', est_phi = 0, "
       "annual_cv = 1, types = 'CE')"},
      // Generalized under "MAP": gamma and phi between the q's and Bmsy.
      {"genfit",
       {.model = ModelType::kGenfit,
        .obj = ObjFnType::kMAP,
        .series = {SeriesType::kCC, SeriesType::kI1}},
       "e <- list(nq = 2, shape = 'G', model = 'GENFIT', cond = 'YLD', obj = 'MAP', est_phi = 1, "
       "annual_cv = 1, types = c('CC', 'I1'))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes its own file so that one case's output cannot satisfy another's checks.
    const fs::path file = testing::test_dir() / (std::string(c.name) + ".rdatb");
    auto run = make_boot_run(c.setup, file);
    StringConsole console;
    write_boot(*run, console);
    EXPECT_EQ(console.output(), "");
    // The case's e list runs ahead of kBootChecks, which reads nq, shape and the keywords from it.
    testing::expect_r_reads(file, c.expect, kBootChecks);
  }
}

// A q that is not estimated keeps its column, and the estimate flags show
// it.
TEST(BootRFileR, FixedQKeepsItsColumn) {
  DOREK_REQUIRE_RSCRIPT();
  const fs::path file = testing::test_dir() / "fixed-q.rdatb";
  auto run = make_boot_run({.series = {SeriesType::kCE, SeriesType::kB1}}, file);
  // The flag of series i sits at EFLAG(3 + i), so index 5 marks the second series' q as fixed.
  run->fit.EFLAG(5) = 0;
  StringConsole console;
  write_boot(*run, console);
  // The fixed q still reads row 22: statistic 1 gives 22001 and statistic 10 gives 22010.
  testing::expect_r_reads(file, "", R"R(
stopifnot(identical(x$inputs$bool[c("est.q01", "est.q02")], c(est.q01 = 1, est.q02 = 0)))
stopifnot(identical(names(x$bootstrap)[4:5], c("q.01", "q.02")))
stopifnot(x$bootstrap["estimate", "q.02"] == 22001, x$bootstrap["stderr", "q.02"] == 22010)
)R");
}

}  // namespace
}  // namespace dorek
