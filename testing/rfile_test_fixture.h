// Test fixtures of the .rdat and .rdatb writers: a fit state filled
// directly with a small data set and a model trajectory that follows the
// annual production model exactly, so that R can check the file's numbers
// against each other (no fit is run), and a runner that has R read a file
// with dget and test it with stopifnot.
#ifndef DOREK_TESTING_RFILE_TEST_FIXTURE_H_
#define DOREK_TESTING_RFILE_TEST_FIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/platform.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/control/model_form.h"
#include "fitting/control/position.h"
#include "rdata/rfile_inputs.h"
#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek::testing {

namespace fs = std::filesystem;

// The title every fixture carries: quotes and a backslash, which must
// reach R unchanged, and the same text as an R string literal.
inline constexpr const char* kTitle = R"(Albacore "south" stock, C:\runs\alb)";
inline constexpr const char* kTitleR = R"("Albacore \"south\" stock, C:\\runs\\alb")";
// The input name as the command line gave it, with backslashes.
inline constexpr const char* kInfile = R"(C:\runs\alb.d7inp)";

inline constexpr int kFixtureYears = 6;
inline constexpr int kFirstYear = 1990;
inline constexpr double kMSY = 50.0;
inline constexpr double kFmsy = 0.1;
inline constexpr double kB1K = 0.9;
inline constexpr double kObjFn = 12.5;

// The run's kind and the series it has (types in series order).
struct FixtureSetup {
  RunType run = RunType::kFit;
  ModelType model = ModelType::kLogistic;
  CondType cond = CondType::kYield;
  ObjFnType obj = ObjFnType::kSSE;
  std::vector<SeriesType> series = {SeriesType::kCE, SeriesType::kI1, SeriesType::kCC};
};

inline const double kQ[] = {0.002, 0.0005, 0.001, 0.003};
inline const double kWeight[] = {1.0, 0.5, 2.0, 1.5};
inline const char* const kSeriesTitle[] = {R"(Longline CPUE, "fleet A")", "Survey index",
                                           R"(Bait boat C:\data)", "Purse seine"};
// Catches of the first "CE" series and of every "CC" series by year; the
// "CC" catch of the fourth year is missing (-1) and its model catch is
// kCCModelCatch.
inline const double kCECatch[] = {30, 45, 60, 55, 50, 40};
inline const double kCCCatch[] = {10, 12, 14, -1, 13, 11};
inline constexpr double kCCModelCatch = 12;

// The next-year catch under constant F of the logistic model (r = 4 MSY/K).
inline double logistic_catch(double b, double f, double k, double msy) {
  const double r = 4 * msy / k;
  const double a = r - f;
  const double c = (r / k) * b;
  if (std::fabs(a) <= 1e-6) return (f * k / r) * std::log(1 + c);
  return (f * k / r) * std::log(((std::exp(a) - 1) * c + a) / a);
}

// What the R-file writers are handed from a run: its fit state, file
// names and counters (as an RFileRun), the fit's outcome, the next-year
// yield at Fmsy, the elapsed time and the bootstrap table.
struct FixtureRun {
  FitState fit;
  RunFileNames files;
  BootCounters botcounters;
  FitOutcome outcome;
  double yfmsy = 0;
  ElapsedTime elapsed;
  BootTable bootres;
  operator RFileRun() const { return {fit, files, botcounters}; }
};

// A run after its fit: settings, data, trajectory and diagnostics. The
// estimates are those of the fixture's constants (run.outcome and yfmsy
// hold them); the R file is to go to file.
inline std::unique_ptr<FixtureRun> make_run(const FixtureSetup& setup, const fs::path& file) {
  auto run = std::make_unique<FixtureRun>();
  FitState& f = run->fit;
  const int nq = static_cast<int>(setup.series.size());
  const int nyr = kFixtureYears;
  f.TITLE = kTitle;
  f.RUNTYPE = setup.run;
  f.VERBOSE_USER = 112;
  f.VERBOSE = 2;
  f.DO_RFILE = true;
  f.NBOOT = setup.run == RunType::kBot ? 200 : 0;
  f.IPCTL = 50;
  f.MODELTYPE = setup.model;
  f.MODELSHAPE = shape_of(setup.model);
  f.CONDTYPE = setup.cond;
  f.OBJFNTYPE = setup.obj;
  f.NQ = nq;
  f.NYR = nyr;
  f.NPARM = nq + (setup.model == ModelType::kGenfit ? 4 : 3);
  f.ISEARCH = 1;
  f.NSEARCH = 20000;
  f.EPS1 = 1e-8;
  f.EPS2 = 3e-8;
  f.EPS3 = 1e-4;
  f.MAXF = 5.0;
  f.NRNEED0 = 8;
  f.USRSEED = 6140893;
  f.B1KGUES = 0.8, f.B1KMIN = 0.2, f.B1KMAX = 1.2;
  f.MSYGUES = 40, f.MSYMIN = 5, f.MSYMAX = 100;
  f.FMSYGUES = 0.16, f.FMSYMIN = 0.01, f.FMSYMAX = 1.5;
  f.EFLAG(1) = f.EFLAG(2) = f.EFLAG(3) = 1;
  for (int i = 1; i <= nq; ++i) {
    f.QTYPE(i) = setup.series[i - 1];
    f.QTITLE(i) = kSeriesTitle[i - 1];
    f.EMPH(i) = kWeight[i - 1];
    f.QGUES(i) = 2 * kQ[i - 1];
    f.QMIN(i) = kQ[i - 1] / 10;
    f.QMAX(i) = kQ[i - 1] * 10;
    f.EFLAG(3 + i) = 1;
    if (is_catch_series(f.QTYPE(i))) ++f.NCESERIES;
  }
  if (setup.model == ModelType::kGenfit) f.EFLAG(nq + 4) = 1;
  f.POSMIN = 20, f.POSMAX = 70, f.POSGUES = 40;
  // Priors of a "MAP" run, one distribution of each kind.
  f.PRIOR_B1K = {2, {0.2, 1.2, 0, 0}, PriorDist::kUniform};
  f.PRIOR_MSY = {2, {50, 0.5, 0, 0}, PriorDist::kLognormal};
  f.PRIOR_FMSY = {2, {0.1, 0.4, 0, 0}, PriorDist::kNormal};
  f.PRIOR_POS = {4, {2, 2, 0.25, 0.75}, PriorDist::kBeta};
  for (int i = 1; i <= nq; ++i)
    f.PRIOR_Q(i) = {3, {kQ[i - 1] / 10, kQ[i - 1], 10 * kQ[i - 1], 0}, PriorDist::kTriangular};

  // Exponent n, Bmsy/K, K and Bmsy of the fit.
  const double n = setup.model == ModelType::kLogistic ? 2.0
                   : setup.model == ModelType::kFox    ? 1.001
                                                       : 1.5;
  const double phi = exp2pos(n);
  f.K = kMSY / (kFmsy * phi);
  f.BMSY = phi * f.K;
  const double gamma = std::pow(n, n / (n - 1)) / (n - 1);

  for (int j = 1; j <= nyr + 1; ++j) f.YEAR(j) = kFirstYear + j - 1;
  // Observed and model catches, the index values and their CVs.
  bool first_ce = true;
  for (int i = 1; i <= nq; ++i) {
    const bool ce = is_catch_series(f.QTYPE(i)) && first_ce;
    if (ce) first_ce = false;
    for (int j = 1; j <= nyr; ++j) {
      f.CV(i, j) = 0.2 + 0.01 * j;
      if (!is_catch_series(f.QTYPE(i))) continue;
      f.OBS(i, j) = ce ? kCECatch[j - 1] : kCCCatch[j - 1];
      f.EST(i, j) = f.OBS(i, j) < 0 ? kCCModelCatch : f.OBS(i, j);
    }
  }
  // The trajectory: B(j+1) = B(j) + gamma MSY (x - x^n) - C(j), x = B(j)/K.
  f.BIOMASS(1) = kB1K * f.K;
  for (int j = 1; j <= nyr; ++j) {
    double obs = 0, est = 0;
    bool missing = false;
    for (int i = 1; i <= nq; ++i) {
      if (!is_catch_series(f.QTYPE(i))) continue;
      obs += f.OBS(i, j);
      est += f.EST(i, j);
      missing = missing || f.OBS(i, j) < 0;
    }
    f.OBS(0, j) = missing ? -1 : obs;
    f.EST(0, j) = est;
    const double b = f.BIOMASS(j);
    const double x = b / f.K;
    f.SURPLUS(j) = gamma * kMSY * (x - std::pow(x, n));
    f.BIOMASS(j + 1) = b + f.SURPLUS(j) - est;
    f.BAVG(j) = 0.5 * (b + f.BIOMASS(j + 1));
    f.FMORT(0, j) = est / f.BAVG(j);
  }
  // Observed index values scatter around q B.bar; CPUEHAT is q B.bar.
  // Missing: series 1 in year 5 (a zero), series 2 in year 3 (-1).
  for (int i = 1; i <= nq; ++i) {
    for (int j = 1; j <= nyr; ++j) {
      f.CPUE(i, j) = kQ[i - 1] * f.BAVG(j) * (j % 2 == 0 ? 1.05 : 0.95);
      f.CPUEHAT(i, j) = kQ[i - 1] * f.BAVG(j);
    }
  }
  f.CPUE(1, 5) = 0;
  if (nq >= 2) f.CPUE(2, 3) = -1;
  // Pairwise counts of present values; correlations in the lower triangle,
  // values above the diagonal that the file must not show.
  for (int i = 1; i <= nq; ++i) {
    for (int k = 1; k <= nq; ++k) {
      int both = 0;
      for (int j = 1; j <= nyr; ++j) both += f.CPUE(i, j) > 0 && f.CPUE(k, j) > 0;
      f.NOBS(i, k) = i >= k ? both : 0;
      f.CORR(i, k) = i == k ? 1.0 : i > k ? 0.1 * (i + k) - 0.45 : 99.0;
    }
    f.NOBS(0, 0) += f.NOBS(i, i);
    f.RSQUARE(i) = 0.7 - 0.1 * i;
  }
  f.CONTRAST = 0.45;
  f.NEARNESS = 1.0;

  run->files.INFILE = kInfile;
  run->files.RDATFILE = file.string();
  run->outcome.est.b1k = kB1K;
  run->outcome.est.msy = kMSY;
  run->outcome.est.fmsy = kFmsy;
  for (int i = 1; i <= nq; ++i) run->outcome.est.q(i) = kQ[i - 1];
  run->outcome.est.exponent = n;
  run->outcome.objfn = kObjFn;
  run->yfmsy = logistic_catch(f.BIOMASS(nyr + 1), kFmsy, f.K, kMSY);
  run->elapsed = {.hours = 1, .minutes = 2, .seconds = 3.25};
  return run;
}

// The clock of every fixture file: Monday, 5 February 2024, 09:03:07.
inline LocalDateTime fixed_time() {
  LocalDateTime d;
  d.year = 2024;
  d.month = 2;
  d.day = 5;
  d.hour = 9;
  d.minute = 3;
  d.second = 7;
  return d;
}
inline constexpr const char* kFixedDate = "Monday, 05 Feb 2024 at 09:03:07";

// A fresh directory for the current test's files.
inline fs::path test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir =
      fs::path(::testing::TempDir()) / ("rfile_" + std::string(info->test_suite_name()) + "_" +
                                        info->name() + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Has R dget() the file as x and run the checks (R statements, stopifnot)
// after the preamble; a failure shows R's messages and the file.
inline void expect_r_reads(const fs::path& file, const std::string& preamble,
                           const std::string& checks) {
  const fs::path dir = file.parent_path();
  const fs::path script = dir / (file.filename().string() + ".check.R");
  const fs::path log = dir / (file.filename().string() + ".log");
  {
    std::ofstream s(script);
    s << "x <- dget('" << file.string() << "')\n"
      << preamble << "\n"
      << checks << "\ncat('R checks passed\\n')\n";
  }
  const std::string command =
      "LC_ALL=C.UTF-8 Rscript --vanilla '" + script.string() + "' > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << "R rejected " << file << ":\n"
                       << read_file(log) << "--- file:\n"
                       << read_file(file);
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_RFILE_TEST_FIXTURE_H_
