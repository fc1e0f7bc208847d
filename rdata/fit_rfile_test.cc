/*
 * Tests the writer of a fit run's .rdat file, the R text that `dget` reads back into a list. The
 * first tests check the text directly: error texts by result code, the info list, the `DO_RFILE`
 * switch, replacing an existing file, a file that cannot be opened and an unknown prior. The R
 * tests write a file for each case through `write_fit`. They then run `kFitChecks` in R against a
 * list `e` that `fit_expectations` builds from the same fixture setup. Both writing helpers set
 * the fixture's fixed clock, so the date in the info list is known in advance.
 */
#include "rdata/fit_rfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

#include "base/text.h"
#include "testing/rfile_test_fixture.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FixtureSetup;
using testing::make_run;

// Used to put infinite values into the fit state and the outcome, to check how they reach R.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Writes the .rdat of run to its RDATFILE with the fixture's clock.
void write_fit(const testing::FixtureRun& run, int err, StringConsole& console) {
  // Writes through an `OutputFile` and commits it at the end. `ReplacesAnExistingFile` shows that,
  // until the commit, an existing file at that path keeps its old content.
  OutputFile out;
  out.open(run.files.RDATFILE, console);
  KelvoState st(out, console);
  // With the fixed clock, the date written into the info list is `testing::kFixedDate` on every
  // run.
  st.clock = testing::fixed_time;
  // A copy, so that each case sets its own result code while the run's outcome stays as the
  // fixture made it.
  FitOutcome fit = run.outcome;
  fit.result_code = err;
  write_fit_rdata(st, run, kDorekVersion, fit, run.yfmsy, run.elapsed);
  out.commit();
}

// The same into a string.
std::string fit_text(const testing::FixtureRun& run, int err) {
  std::ostringstream out;
  StringConsole console;
  KelvoState st(out, console);
  st.clock = testing::fixed_time;
  FitOutcome fit = run.outcome;
  fit.result_code = err;
  write_fit_rdata(st, run, kDorekVersion, fit, run.yfmsy, run.elapsed);
  // Any message from the writer, even a warning, fails the test that asked for the text.
  EXPECT_EQ(console.output(), "");
  return out.str();
}

// The table shows that the tens digit picks the parameter (1 MSY, 2 q, 3 Fmsy, 4 Bmsy/K, 5 B1/K)
// and the units digit the bound (0 minimum, 1 maximum). The codes 35, 3, -1 and 100 fall outside
// it and read "Unknown error code", while 2 has its own text.
TEST(RFileErrorText, ByResultCode) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "Normal convergence"},       {1, "Maximum restarts in optimizer"},
      {10, "MSY at minimum bound"},    {11, "MSY at maximum bound"},
      {20, "q at minimum bound"},      {21, "q at maximum bound"},
      {30, "Fmsy at minimum bound"},   {31, "Fmsy at maximum bound"},
      {40, "Bmsy/K at minimum bound"}, {41, "Bmsy/K at maximum bound"},
      {50, "B1/K at minimum bound"},   {51, "B1/K at maximum bound"},
      {35, "Unknown error code"},      {2, "Objective or estimate not finite"},
      {3, "Unknown error code"},
      {-1, "Unknown error code"},      {100, "Unknown error code"},
  };
  // Streaming `c.code` into the failure message tells which row of the table failed.
  for (const auto& c : cases) EXPECT_EQ(rfile_error_text(c.code), c.text) << c.code;
}

// The info list and the top-level names as text: the title as an R string
// literal, the input name with "/".
TEST(FitRFile, InfoListText) {
  // The path is never opened here, because `fit_text` writes to a string; it shows up only in the
  // `dget` line of the file's first comment.
  auto run = make_run({}, "/r/alb.rdat");
  const std::string text = fit_text(*run, 0);
  // The input file is expected with forward slashes, which `input_file_text` produces by replacing
  // each backslash.
  const std::string info = std::string("info= structure(list\n(date =\"") + testing::kFixedDate +
                           "\"\n,\"DOREK\",\"7.05\"," + testing::kTitleR +
                           ",\"C:/runs/alb.d7inp\"),\n"
                           ".Names=c(\"date\",\"program\",\"version\",\"title.main\","
                           "\"input.file\"))\n";
  EXPECT_NE(text.find("### Read this file into R or S with x=dget('/r/alb.rdat').\n"),
            std::string::npos);
  // The info list follows a blank line and is followed directly by the start of `inputs`, so this
  // also checks the order of the two top-level members.
  EXPECT_NE(text.find("\n\n" + info + ",\ninputs=structure(list(\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(
      "\n .Names = c(\"info\",\"inputs\",\"diagnostics\",\"estimates\",\"t.series\"))\n"));
}

TEST(FitRFile, SwitchOffWritesNothing) {
  const fs::path dir = testing::test_dir();
  auto run = make_run({}, dir / "alb.rdat");
  // With the switch off, `wrt_rfile` leaves the output unopened: it is not complete, no file is
  // created and no message is written.
  run->fit.DO_RFILE = false;
  StringConsole console;
  OutputFile out;
  wrt_rfile(*run, out, console, kDorekVersion, run->outcome, run->yfmsy, run->elapsed);
  EXPECT_FALSE(out.is_complete());
  EXPECT_FALSE(fs::exists(dir / "alb.rdat"));
  EXPECT_EQ(console.output(), "");
}

TEST(FitRFile, ReplacesAnExistingFile) {
  const fs::path dir = testing::test_dir();
  // The existing file is much longer than the new text, so a leftover tail of x's would show if
  // the new file were only written over the start of it.
  std::ofstream(dir / "alb.rdat") << std::string(100000, 'x');
  auto run = make_run({}, dir / "alb.rdat");
  StringConsole console;
  OutputFile out;
  wrt_rfile(*run, out, console, kDorekVersion, run->outcome, run->yfmsy, run->elapsed);
  // Finished, and in place when the run puts its outputs there.
  EXPECT_TRUE(out.is_complete());
  // Before the commit, the old file is still in place and unchanged.
  EXPECT_EQ(testing::read_file(dir / "alb.rdat"), std::string(100000, 'x'));
  out.commit();
  const std::string text = testing::read_file(dir / "alb.rdat");
  EXPECT_TRUE(text.starts_with("### This file written with Kelvo version 1.24.\n"));
  // A run of eleven x's can only come from the old content, so not finding one shows the file was
  // replaced as a whole.
  EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
  EXPECT_EQ(console.output(), "");
}

TEST(FitRFile, UnwritableFileStopsNamingIt) {
  auto run = make_run({}, "/nonexistent-dir/alb.rdat");
  StringConsole console;
  OutputFile out;
  // The missing directory makes the open fail, which throws `ProgramStop` after a fatal message
  // that names the path and the system's error text.
  EXPECT_THROW(wrt_rfile(*run, out, console, kDorekVersion, run->outcome, run->yfmsy, run->elapsed),
               ProgramStop);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"/nonexistent-dir/alb.rdat\": No such file or "
            "directory.\n");
}

// A prior whose distribution is not known (none was read) for an
// estimated parameter of a "MAP" run stops the writer with a message.
TEST(FitRFile, EstimatedParameterWithoutKnownPriorStops) {
  FixtureSetup setup;
  setup.obj = ObjFnType::kMAP;
  auto run = make_run(setup, "/r/alb.rdat");
  // A default `PriorSpec`, with no distribution read, for MSY, which the fixture estimates; under
  // `kMAP` the writer must name a distribution for each estimated parameter, so it stops.
  run->fit.PRIOR_MSY = PriorSpec{};
  std::ostringstream out;
  StringConsole console;
  KelvoState st(out, console);
  EXPECT_THROW(write_fit_rdata(st, *run, kDorekVersion, run->outcome, run->yfmsy, run->elapsed),
               ProgramStop);
  EXPECT_EQ(console.output(), "FATAL: Unknown prior distribution '' for MSY in wrt_rfile.\n");
}

// ------------------------------------------------------ R reads the file

// Checks of every .rdat; the case's expectations are in the list e.
const char* const kFitChecks = R"R(
near <- function(a, b, tol = 1e-5) {
  length(a) == length(b) && all(is.finite(a)) && all(abs(a - b) <= tol * pmax(abs(b), 1e-12))
}
nq <- as.integer(e$nq); ny <- e$nyr; nn <- sprintf("%02d", 1:nq)
stopifnot(identical(names(x), c("info", "inputs", "diagnostics", "estimates", "t.series")))

i <- x$info
stopifnot(identical(i, list(date = "Monday, 05 Feb 2024 at 09:03:07", program = "DOREK",
                            version = "7.05", title.main = e$title, input.file = e$input)))

p <- x$inputs
stopifnot(identical(names(p), c("int", "bool", "real", "char", "qspecs",
                                if (e$obj == "MAP") "priors")))
stopifnot(identical(p$int, c(nyr = ny, nboot = 0, nq = nq, MC.mode = 1, MC.n = 20000,
                             nconv = 8, verb = 112, seed = 6140893)))
stopifnot(identical(names(p$bool), c("est.B1K", "est.MSY", "est.Fmsy", paste0("est.q", nn),
                                     "est.phi")))
stopifnot(identical(unname(p$bool), c(e$flags, e$est_phi)))
stopifnot(identical(names(p$real), c("eps.fit", "eps.restart", "eps.effort", "F.max",
                                     "MSY.guess", "MSY.min", "MSY.max", "Fmsy.guess", "Fmsy.min",
                                     "Fmsy.max", "B1.K.guess", "B1.K.min", "B1.K.max")))
stopifnot(near(p$real[-4], c(1e-8, 3e-8, 1e-4, 40, 5, 100, 0.16, 0.01, 1.5, 0.8, 0.2, 1.2), 1e-7))
if (e$cond == "EFT") stopifnot(is.na(p$real[["F.max"]])) else stopifnot(p$real[["F.max"]] == 5)
stopifnot(identical(p$char, c(run.type = "FIT", model.type = e$model, cond.type = e$cond,
                              obj.fn = e$obj)))
q <- p$qspecs
stopifnot(is.data.frame(q), identical(dim(q), c(nq, 8L)), identical(rownames(q), as.character(1:nq)))
stopifnot(identical(names(q), c("qnum", "title", "type", "weight", "estflag", "guess", "min", "max")))
stopifnot(identical(q$qnum, as.numeric(1:nq)), identical(q$title, e$titles),
          identical(q$type, e$types), identical(q$estflag, e$flags[-(1:3)]))
stopifnot(near(q$weight, c(1, 0.5, 2, 1.5)[1:nq], 1e-7), near(q$max, 10 * q$guess / 2, 1e-7))

if (e$obj == "MAP") {
  pr <- p$priors
  stopifnot(is.data.frame(pr), identical(dim(pr), c(nq + 4L, 6L)))
  stopifnot(identical(names(pr), c("estname", "distrib", "par1", "par2", "par3", "par4")))
  stopifnot(identical(pr$estname, c("B1.K", "MSY", "Fmsy", "phi", paste0("q.", nn))))
  stopifnot(identical(pr$distrib, e$distrib), !anyNA(pr$distrib))
  used <- c(uniform = 2, normal = 2, lognormal = 2, triangular = 3, beta = 4, "NA" = 0)[pr$distrib]
  for (k in 1:4) stopifnot(identical(is.na(pr[[paste0("par", k)]]), unname(k > used)))
  if (pr$distrib[1] == "uniform") stopifnot(near(c(pr$par1[1], pr$par2[1]), c(0.2, 1.2), 1e-7))
}

d <- x$diagnostics
stopifnot(identical(names(d), c("error.code", "error.text", "contrast", "nearness", "rsquare",
                                "obj.fn.value", "cpu.time",
                                if (nq >= 2) c("index.corr", "index.n"))))
stopifnot(d$error.code == e$code, identical(d$error.text, e$text))
stopifnot(length(d$rsquare) == nq, is.null(names(d$rsquare)), near(d$rsquare, 0.7 - 0.1 * (1:nq)))
stopifnot(identical(names(d$cpu.time), c("hr", "min", "sec")), near(d$cpu.time, c(1, 2, 3.25)))
t <- x$t.series
present <- sapply(nn, function(s) !is.na(t[[paste0("U.", s, ".ob")]][1:ny]))
if (nq >= 2) {
  for (m in list(d$index.corr, d$index.n)) {
    stopifnot(identical(dim(m), c(nq, nq)), is.null(rownames(m)), is.null(colnames(m)))
    stopifnot(all(is.na(m) == upper.tri(m)))
  }
  stopifnot(all(diag(d$index.corr) == 1))
  # Years in which both series were observed, from the file's own columns.
  both <- crossprod(present * 1)
  stopifnot(identical(d$index.n[lower.tri(both, diag = TRUE)],
                      both[lower.tri(both, diag = TRUE)]))
}

es <- x$estimates
stopifnot(identical(names(es), c("power", "B1.K", "MSY", "Fmsy", "Bmsy", "K", "r", "phi",
                                 paste0("q.", nn), "B.Bmsy", "F.Fmsy", "Y.eq", "Y.Fmsy")))
n <- es[["power"]]; msy <- es[["MSY"]]; fmsy <- es[["Fmsy"]]; K <- es[["K"]]
stopifnot(near(n, e$power, 1e-7), near(msy, 50, 1e-7), near(fmsy, 0.1, 1e-7),
          near(es[["B1.K"]], 0.9, 1e-7))
stopifnot(near(es[paste0("q.", nn)], c(0.002, 0.0005, 0.001, 0.003)[1:nq], 1e-7))
if (e$model == "LOGISTIC") {
  stopifnot(near(es[["r"]], 2 * fmsy), es[["phi"]] == 0.5)
} else {
  # Bmsy/K = n^(1/(1-n)), its limit 1/e within 0.001 of n = 1 (Fox).
  stopifnot(is.na(es[["r"]]), near(es[["phi"]], if (abs(n - 1) < 0.001) exp(-1) else n^(1 / (1 - n))))
}
stopifnot(near(K, msy / (fmsy * es[["phi"]])), near(es[["Bmsy"]], es[["phi"]] * K))

# The yearly series: years as row names, the trajectory of the model.
stopifnot(is.data.frame(t), nrow(t) == ny + 1,
          identical(rownames(t), as.character(1990:(1990 + ny))),
          identical(t$year, as.numeric(1990:(1990 + ny))))
stopifnot(identical(names(t), c("year", "F.total", "B", "B.bar", "Y.tot.obs", "Y.tot.est",
                                sprintf("Y.%02d", e$catch_series), "sp", "F.Fmsy", "B.Bmsy",
                                as.vector(rbind(paste0("U.", nn, ".ob"), paste0("U.", nn, ".pr"),
                                                paste0("cv.", nn))))))
stopifnot(identical(names(t)[!is.na(unlist(t[ny + 1, ]))], c("year", "B", "B.Bmsy")))
g <- n^(n / (n - 1)) / (n - 1)
b <- t$B; yr <- 1:ny; xb <- b[yr] / K
stopifnot(near(b[1], 0.9 * K), near(t$sp[yr], g * msy * (xb - xb^n)))
stopifnot(near(b[yr + 1], b[yr] + t$sp[yr] - t$Y.tot.est[yr]))
stopifnot(near(t$B.bar[yr], (b[yr] + b[yr + 1]) / 2))
stopifnot(near(t$F.total[yr] * t$B.bar[yr], t$Y.tot.est[yr]))
stopifnot(near(t$F.Fmsy[yr], t$F.total[yr] / fmsy), near(t$B.Bmsy, b / es[["Bmsy"]]))
ycols <- as.matrix(t[yr, sprintf("Y.%02d", e$catch_series), drop = FALSE])
stopifnot(identical(t$Y.tot.obs[yr], unname(ifelse(apply(ycols < 0, 1, any), -1, rowSums(ycols)))))
if (3 %in% e$catch_series) stopifnot(t$Y.tot.obs[4] == -1, t$Y.03[4] == -1)
stopifnot(near(es[["B.Bmsy"]], b[ny + 1] / es[["Bmsy"]]),
          near(es[["F.Fmsy"]], t$F.total[ny] / fmsy))
xl <- b[ny + 1] / K
stopifnot(near(es[["Y.eq"]], g * msy * (xl - xl^n)))
r4 <- 4 * msy / K; a <- r4 - fmsy
stopifnot(near(es[["Y.Fmsy"]], fmsy * K / r4 * log(((exp(a) - 1) * (r4 / K) * b[ny + 1] + a) / a)))
# Missing observations (a zero or a negative value) are NA.
missing <- matrix(FALSE, ny, nq); missing[5, 1] <- TRUE; if (nq >= 2) missing[3, 2] <- TRUE
stopifnot(identical(unname(!present), missing))
for (k in 1:nq) {
  stopifnot(near(t[[paste0("U.", nn[k], ".pr")]][yr], es[[paste0("q.", nn[k])]] * t$B.bar[yr]))
  cv <- t[[paste0("cv.", nn[k])]]
  if (e$annual_cv) stopifnot(near(cv[yr], 0.2 + 0.01 * yr), is.na(cv[ny + 1]))
  else stopifnot(all(is.na(cv)))
}
)R";

// `expect` is R code run after the list `e` is built, so a case can change a common value (such as
// `e$flags[3]`) or add one (such as `e$distrib`).
struct FitCase {
  const char* name;
  FixtureSetup setup;
  int code;
  const char* text;    // error.text
  const char* expect;  // R assignments to e beyond the common ones
};

// The R list e of a case: what the fixture holds, as R code.
std::string fit_expectations(const FitCase& c) {
  // Each series takes its title from `titles`, which has four entries, so a case may have at most
  // four series.
  const int nq = static_cast<int>(c.setup.series.size());
  // The titles as R string literals, with their quotes and backslashes escaped. The checks compare
  // them exactly with the `title` column of `qspecs`, so they must match the fixture's series
  // titles.
  const char* const titles[] = {R"("Longline CPUE, \"fleet A\"")", R"("Survey index")",
                                R"("Bait boat C:\\data")", R"("Purse seine")"};
  // `flags` starts with the flags of B1/K, MSY and Fmsy, all 1, and gets one 1 for each series in
  // the loop; `est.phi` is kept apart in `est_phi`.
  std::string types, title_list, catch_series, flags = "1, 1, 1";
  for (int i = 0; i < nq; ++i) {
    const SeriesType t = c.setup.series[i];
    // The keyword is written without its trailing blanks, the form the checks expect in the `type`
    // column.
    types += std::string(i ? ", " : "") + "\"" + std::string(trim_right(keyword(t))) + "\"";
    title_list += std::string(i ? ", " : "") + titles[i];
    // The 1-based numbers of the catch series, for example "1" when only the first series is a
    // catch series. They name the `Y.NN` columns that the checks expect in `t.series`.
    if (is_catch_series(t))
      catch_series += std::string(catch_series.empty() ? "" : ", ") + std::to_string(i + 1);
    flags += ", 1";
  }
  const ObjFnType obj = c.setup.obj;
  // The exponent that the checks compare with the `power` estimate, one value for each model type
  // of the fixture.
  const double power = c.setup.model == ModelType::kLogistic ? 2.0
                       : c.setup.model == ModelType::kFox    ? 1.001
                                                            : 1.5;
  std::ostringstream e;
  // Seventeen significant digits let every double written into `e` reach R at its exact value.
  e.precision(17);
  e << "e <- list(title = " << testing::kTitleR << ", input = \"C:/runs/alb.d7inp\", nq = " << nq
    << ", nyr = " << testing::kFixtureYears << ", model = \"" << trim_right(keyword(c.setup.model))
    << "\", cond = \"" << trim_right(keyword(c.setup.cond)) << "\", obj = \""
    << trim_right(keyword(obj)) << "\", code = " << c.code << ", text = \"" << c.text
    << "\", flags = c(" << flags << "), est_phi = " << (c.setup.model == ModelType::kGenfit ? 1 : 0)
    << ", types = c(" << types << "), titles = c(" << title_list << "), catch_series = c("
    << catch_series << "), power = " << power
    << ", annual_cv = " << (obj == ObjFnType::kMLE || obj == ObjFnType::kMAP ? "TRUE" : "FALSE")
    << ")\n"
    << c.expect;
  return e.str();
}

// One fit run of every model type, each conditioning and objective.
TEST(FitRFileR, EveryModelTypeReadsBack) {
  DOREK_REQUIRE_RSCRIPT();
  const std::vector<SeriesType> one = {SeriesType::kCE};
  const std::vector<SeriesType> two = {SeriesType::kCC, SeriesType::kI1};
  // The five cases between them cover the four model types, effort conditioning, the "LAV", "MAP"
  // and "MLE" objectives, and one, two or three series.
  const FitCase cases[] = {
      // Logistic, three series with a missing "CC" catch and missing index
      // values: r = 2 Fmsy, phi 0.5, correlation matrices.
      {"logistic", {}, 0, "Normal convergence", ""},
      // Fox under effort conditioning: F.max NA, r NA; one series, so no
      // correlation matrices; code 35 has no text of its own.
      {"fox",
       {.model = ModelType::kFox, .cond = CondType::kEffort, .obj = ObjFnType::kLAV, .series = one},
       35,
       "Unknown error code",
       ""},
      // Generalized by posterior mode with an estimated exponent, Fmsy
      // fixed: its prior row shows "NA" and four NA.
      {"genfit-map",
       {.model = ModelType::kGenfit, .obj = ObjFnType::kMAP, .series = two},
       0,
       "Normal convergence",
       "e$flags[3] <- 0\n"
       "e$distrib <- c('uniform', 'lognormal', 'NA', 'beta', 'triangular', 'triangular')\n"},
      // Grid search under "MLE": the exponent is set by the grid (est.phi
      // 0), and its position prior is shown because every grid fit uses it.
      {"gengrid-map",
       {.model = ModelType::kGengrid, .obj = ObjFnType::kMAP, .series = two},
       41,
       "Bmsy/K at maximum bound",
       "e$distrib <- c('uniform', 'lognormal', 'normal', 'beta', 'triangular', 'triangular')\n"},
      {"gengrid-mle",
       {.model = ModelType::kGengrid, .obj = ObjFnType::kMLE},
       50,
       "B1/K at minimum bound",
       ""},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = testing::test_dir();
    // Each case writes its own file, named after the case, in the test directory.
    const fs::path file = dir / (std::string(c.name) + ".rdat");
    auto run = make_run(c.setup, file);
    if (std::string(c.name) == "genfit-map") {
      // `EFLAG(3)` is the Fmsy flag that `est.Fmsy` shows, which this case's `expect` sets to 0.
      // The bounds are set to the guess so that the fixed value lies at both of them.
      run->fit.EFLAG(3) = 0;
      run->fit.FMSYMIN = run->fit.FMSYMAX = run->fit.FMSYGUES;
    }
    StringConsole console;
    write_fit(*run, c.code, console);
    EXPECT_EQ(console.output(), "");
    std::string checks = kFitChecks;
    // A fixed Fmsy has both bounds at its guess.
    if (std::string(c.name) == "genfit-map")
      checks.replace(checks.find("0.16, 0.01, 1.5"), 15, "0.16, 0.16, 0.16");
    // R evaluates the case's `e` assignments first and then the checks, so the checks can read
    // every field of `e`.
    testing::expect_r_reads(file, fit_expectations(c), checks);
  }
}

// Values that are not finite reach R as Inf, -Inf and NaN: an infinite
// objective, a fit whose information criterion would be infinite (as many
// observations as parameters plus one), an undefined contrast, and
// trajectory values of a collapsed stock.
TEST(FitRFileR, NonFiniteValuesReadBack) {
  DOREK_REQUIRE_RSCRIPT();
  const fs::path file = testing::test_dir() / "nonfinite.rdat";
  auto run = make_run({}, file);
  FitState& f = run->fit;
  // With this observation count the information criterion would be infinite, so `aic` is set to
  // infinity directly to match.
  f.NOBS(0, 0) = f.NPARME + 1;
  f.LOG_SUMMARY.aic = kInf;
  run->outcome.objfn = kInf;
  f.CONTRAST = std::numeric_limits<double>::quiet_NaN();
  f.NEARNESS = -kInf;
  f.K = 0;  // K = 0: x = B/K is infinite, Y.eq not a number
  // The checks expect this value in the second row of both `F.total` and `F.Fmsy`; dividing -Inf
  // by the positive Fmsy stays -Inf.
  f.FMORT(0, 2) = -kInf;
  StringConsole console;
  // Result code 1, whose text "Maximum restarts in optimizer" the checks expect.
  write_fit(*run, 1, console);
  // No expectation list is needed here, since these checks use fixed values only.
  testing::expect_r_reads(file, "", R"R(
d <- x$diagnostics
stopifnot(d$error.code == 1, d$error.text == "Maximum restarts in optimizer")
stopifnot(identical(d$obj.fn.value, Inf), identical(d$nearness, -Inf), is.nan(d$contrast))
stopifnot(x$estimates[["K"]] == 0, is.nan(x$estimates[["Y.eq"]]))
stopifnot(identical(x$t.series$F.total[2], -Inf), identical(x$t.series$F.Fmsy[2], -Inf))
stopifnot(identical(x$info$title.main, "Albacore \"south\" stock, C:\\runs\\alb"))
)R");
}

}  // namespace
}  // namespace dorek
