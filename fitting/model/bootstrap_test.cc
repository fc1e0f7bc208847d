#include "fitting/model/bootstrap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fitting/control/position.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/objective.h"
#include "numerics/bootstrap_limits.h"
#include "numerics/random.h"
#include "testing/fit_records.h"
#include "testing/model_test_data.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing_data::make_state;

constexpr double kExact = 1e-15;  // relative: the same formula evaluated in another order

using testing::read_file;
using testing::split_lines;

// Runs f and returns the console output of the stop it must end in.
template <class F>
std::string stop_message(StringConsole& console, F f) {
  try {
    f();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
    return console.output();
  }
  ADD_FAILURE() << "no stop";
  return console.output();
}

// NOBS as the index-correlation check counts it: present values CPUE > 0.
void count_observations(FitState& s) {
  s.NOBS(0, 0) = 0;
  for (int i = 1; i <= s.NQ; ++i) {
    int n = 0;
    for (int y = 1; y <= s.NYR; ++y)
      if (s.CPUE(i, y) > 0) ++n;
    s.NOBS(i, i) = n;
    s.NOBS(0, 0) += n;
  }
}

TEST(NormalizeSeriesWeights, KeepsRatiosAndWeightedCount) {
  struct Case {
    const char* what;
    std::vector<int> nobs;
    std::vector<double> emph, expected;
  };
  const Case cases[] = {
      {"equal weights become 1", {10, 20, 5}, {2.5, 2.5, 2.5}, {1, 1, 1}},
      {"weights 1 and 3 on 10 and 30 observations", {10, 30}, {1, 3}, {0.4, 1.2}},
      {"a series of weight 0 keeps it", {10, 10}, {0, 2}, {0, 2}},
  };
  for (const Case& c : cases) {
    FitState s;
    s.NQ = static_cast<int>(c.nobs.size());
    for (int i = 1; i <= s.NQ; ++i) {
      s.NOBS(i, i) = c.nobs[i - 1];
      s.NOBS(0, 0) += c.nobs[i - 1];
      s.EMPH(i) = c.emph[i - 1];
    }
    StringConsole console;
    normalize_series_weights(s, console);
    double weighted = 0;
    for (int i = 1; i <= s.NQ; ++i) {
      EXPECT_NEAR(s.EMPH(i), c.expected[i - 1], kExact) << c.what << ", series " << i;
      weighted += s.NOBS(i, i) * s.EMPH(i);
    }
    EXPECT_NEAR(weighted, s.NOBS(0, 0), 1e-12) << c.what;
  }
}

TEST(NormalizeSeriesWeights, EveryWeightZeroStops) {
  FitState s;
  s.NQ = 2;
  s.NOBS(1, 1) = 10;
  s.NOBS(2, 2) = 10;
  s.NOBS(0, 0) = 20;
  StringConsole console;
  EXPECT_EQ(stop_message(console, [&] { normalize_series_weights(s, console); }),
            "FATAL: The series weights give no weighted observations; at least one series needs a "
            "positive weight.\n");
}

TEST(ResidualFactor, InflatesForTheEstimatedParameters) {
  EXPECT_NEAR(residual_factor(5, 23), std::sqrt(23.0 / 18.0), kExact);
  EXPECT_NEAR(residual_factor(4, 5), std::sqrt(5.0), kExact);
  EXPECT_EQ(residual_factor(0, 7), 1.0);
}

TEST(FRatio, ReferenceAndCvOverAllTrials) {
  std::vector<TrialValues> trials(3);
  trials[0].frel = 0.5;
  trials[1].frel = 0.25;
  trials[2].frel = 1.0;
  // x = 2, 4, 1; mean 7/3; squares 1/9 + 25/9 + 16/9 = 42/9, / (3 - 1) = 7/3.
  const FRatio f = fratio(trials);
  EXPECT_EQ(f.ref, 2.0);
  EXPECT_NEAR(f.cv, std::sqrt(7.0 / 3.0) / 2.0, kExact);
}

TEST(InitialFitFailure, MessagesByCode) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {
      {1, "FATAL: Cannot converge on initial estimates."},
      {2,
       "FATAL: The initial fit ended with an objective or estimate that is not a finite "
       "number."},
      {10, "ERROR: MSY for initial fit is out of bounds."},
      {11, "ERROR: MSY for initial fit is out of bounds."},
      {20, "ERROR: q for initial fit is out of bounds."},
      {21, "ERROR: q for initial fit is out of bounds."},
      {30, "ERROR: Fmsy for initial fit is out of bounds."},
      {31, "ERROR: Fmsy for initial fit is out of bounds."},
      // The codes that let the bootstrap go on.
      {0, ""},
      {35, ""},
      {40, ""},
      {41, ""},
      {50, ""},
      {51, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(initial_fit_failure(c.code), c.message) << c.code;
}

// ---------------------------------------------------------------------------
// The driver with a scripted fit: each call evaluates the logistic model at
// the start point moved by the mean log residual of the current data (so
// the estimates follow the pseudo data), fills BMSY and EMSY as FIT does,
// and returns the next scripted result code (0 once the script is used up).

struct FitCall {
  int trial;
  int isearch, nsearch;                 // the fit's
  double b1k, msy, fmsy, q1, exponent;  // the start point
  FitChoice state;                      // the fit state's settings during the fit
};

struct ScriptedFit {
  FitState* s = nullptr;
  std::vector<int> codes;
  std::vector<FitCall> calls;

  void operator()(const FitChoice& choice, FitOutcome& fit) {
    int& nrest = fit.restarts;
    int& nfunk = fit.evaluations;
    int& ierr = fit.result_code;
    const double b1k = fit.est.b1k, fmsy = fit.est.fmsy;
    double& msy = fit.est.msy;
    double& fval = fit.objfn;
    SeriesArray<double>& q = fit.est.q;
    calls.push_back({s->trial_counter, choice.ISEARCH, choice.NSEARCH, b1k, msy, fmsy, q(1),
                     fit.est.exponent, run_choice(*s)});
    StringConsole console;
    Objective objective(*s, choice, console, "bad code");
    std::vector<double> v = {b1k, msy, fmsy};
    for (int i = 1; i <= s->NQ; ++i) v.push_back(q(i));
    if (choice.NPARM > s->NQ + 3) v.push_back(fit.est.exponent);  // "GENFIT"
    objective(v.data());
    double sum = 0;
    int n = 0;
    for (int j = 1; j <= s->NYR; ++j)
      for (int i = 1; i <= s->NQ; ++i)
        if (s->OBSFLAG(i, j)) {
          sum += s->RESID(i, j);
          ++n;
        }
    const double m = sum / n;
    v[1] = msy * std::exp(0.5 * m);
    for (int i = 1; i <= s->NQ; ++i) v[2 + i] = q(i) * std::exp(0.5 * m);
    fval = objective(v.data());
    msy = v[1];
    for (int i = 1; i <= s->NQ; ++i) q(i) = v[2 + i];
    s->BMSY = msy / fmsy;
    for (int i = 1; i <= s->NQ; ++i) s->EMSY(i) = fmsy / q(i);
    // A fit that does not estimate the exponent ends at its own.
    if (choice.MODELTYPE != ModelType::kGenfit) fit.est.exponent = choice.exponent;
    const size_t k = calls.size() - 1;
    ierr = k < codes.size() ? codes[k] : 0;
    nrest = 4 + static_cast<int>(k % 3);
    nfunk = 150;
  }
};

// The logistic next-year yield, written out here as f times the year's
// average biomass from b: r = 4 MSY/K, a = r - f.
double logistic_next_yield(double b, double f, double k, double msy, ModelShape) {
  if (f < 1e-30) return 0;
  const double r = 4 * msy / k, a = r - f, c = (r / k) * b;
  return (f * k / r) * std::log(((std::exp(a) - 1) * c + a) / a);
}

// What run_bootstrap works on, owned by each test.
struct BootRunState {
  FitState fit;
  RunFileNames files;
  BootCounters botcounters;
  RandomState random;
  StringConsole file_messages;  // of the outputs
  OutputFile report;
  BootFiles trial_files;
  BootTable bootres;
};

class BootstrapRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = std::make_unique<testing::ScopedTempDir>();
    dir_ = tmp_->path();
    run_ = std::make_unique<BootRunState>();
    run_->files.DETFILE = (dir_ / "run.det").string();
    run_->files.BIOFILE = (dir_ / "run.bio").string();
    run_->report.open((dir_ / "run.bot").string(), run_->file_messages);
  }
  void TearDown() override {
    run_.reset();  // the report closes before its folder goes
    tmp_.reset();
  }

  // A "BOT" run of the logistic model with NBOOT trials on 15 years of a
  // "CC" series and an "I1" index.
  void make_run(CondType cond, int nboot, ModelShape shape = ModelShape::kLogistic) {
    const ModelType model = shape == ModelShape::kFox           ? ModelType::kFox
                            : shape == ModelShape::kGeneralized ? ModelType::kGenfit
                                                                : ModelType::kLogistic;
    auto s = make_state(model, cond, ObjFnType::kSSE, 15, {SeriesType::kCC, SeriesType::kI1});
    s->OBS(2, 7) = -1.0;  // a missing index value
    s->CPUE(2, 7) = -1.0;
    s->RUNTYPE = RunType::kBot;
    s->NBOOT = nboot;
    s->IPCTL = 60;
    s->TITLE = "Scripted bootstrap";
    run_->fit = *s;
    count_observations(run_->fit);
    testing_data::prepare(run_->fit);
    ran_seed(run_->random, 9360214u, 3535945074u, 128850317u, 4123163889u);
    script_ = ScriptedFit{};
    script_.s = &run_->fit;
    index_calls_ = 0;
    sum_catch_calls_ = 0;
    routines_.fit = std::ref(script_);
    routines_.estimate_index_series = [this](const SeriesArray<double>&) { ++index_calls_; };
    routines_.sum_catch = [this](FitState& f) {
      ++sum_catch_calls_;
      for (int j = 1; j <= f.NYR; ++j) f.OBS(0, j) = f.OBS(1, j);
    };
    routines_.yield_at_f = logistic_next_yield;
    report_ = Reported{};
    routines_.write_fit_sections = [this](const FitOutcome& fit, int negcorr) {
      report_.fit_sections.push_back(
          {fit.restarts, fit.result_code, fit.est.msy, negcorr, run_->fit.trial_counter});
    };
    routines_.write_boot_results = [this](const BootTable& bootres, double ref, double cv) {
      ++report_.boot_results;
      report_.msy_estimate = bootres(1, 1);
      report_.fratio = {ref, cv};
    };
    routines_.write_aborted_summary = [this] {
      ++report_.aborted_summaries;
      report_.report_open_at_summary = run_->report.is_open();
    };
    b1k_ = 0.8;
    msy_ = 120.0;
    fmsy_ = 0.25;
    q_(1) = 0.0011;
    q_(2) = 0.0009;
  }

  // Row k of the results table against statistics computed from values
  // known to a relative tolerance: the statistics in the quantity's units
  // to tolerance |estimate|, the relative bias (in percent) and the
  // relative inter-quartile range to 100 tolerance and tolerance.
  void expect_statistics(int k, const std::array<double, 11>& expected, double tolerance,
                         const char* what) {
    for (int stat = 1; stat <= 11; ++stat) {
      const double unit = stat == 3 ? 100.0 : stat == 9 ? 1.0 : std::fabs(expected[0]);
      const double value = expected[stat - 1];
      EXPECT_NEAR(run_->bootres(k, stat), value, tolerance * (unit + std::fabs(value)))
          << what << ", statistic " << stat;
    }
  }

  void run_bootstrap_here(StringConsole& console) {
    BootstrapRun run{run_->fit,    run_->files,  run_->botcounters,
                     run_->random, run_->report, run_->trial_files};
    run_bootstrap(run, console, routines_, fit_, 0, run_->bootres);
    // As the run puts its outputs in place at its end.
    run_->trial_files.bio.commit();
    run_->trial_files.det.commit();
  }

  // What the report writers were handed.
  struct FitSections {
    int nrest, ierr;
    double msy;
    int negcorr, trial;
  };
  struct Reported {
    std::vector<FitSections> fit_sections;
    int boot_results = 0;
    double msy_estimate = 0;
    FRatio fratio;
    int aborted_summaries = 0;
    bool report_open_at_summary = false;
  };

  std::unique_ptr<testing::ScopedTempDir> tmp_;
  fs::path dir_;
  std::unique_ptr<BootRunState> run_;
  ScriptedFit script_;
  Reported report_;
  BootstrapRoutines routines_;
  int index_calls_ = 0;
  int sum_catch_calls_ = 0;
  // The starting guesses handed to the bootstrap, and its outcome.
  FitOutcome fit_;
  double& b1k_ = fit_.est.b1k;
  double& msy_ = fit_.est.msy;
  double& fmsy_ = fit_.est.fmsy;
  SeriesArray<double>& q_ = fit_.est.q;
};

TEST_F(BootstrapRunTest, InitialFitFailureAborts) {
  for (int code : {1, 2, 10, 11, 20, 21, 30, 31}) {
    SetUp();
    make_run(CondType::kYield, 5);
    run_->fit.VERBOSE = 1;
    script_.codes = {code};
    std::ofstream(run_->files.BIOFILE) << "an earlier run\n";
    StringConsole console;
    const std::string out = stop_message(console, [&] { run_bootstrap_here(console); });
    const std::string message = initial_fit_failure(code);
    EXPECT_EQ(out, "Starting initial fit...\n" + message + "\n") << code;
    EXPECT_FALSE(run_->report.is_open());
    EXPECT_EQ(read_file(dir_ / "run.bot"), message + "\n");
    EXPECT_FALSE(fs::exists(run_->files.DETFILE));
    EXPECT_EQ(read_file(run_->files.BIOFILE), "an earlier run\n") << "left unchanged";
    EXPECT_EQ(script_.calls.size(), 1u);
    EXPECT_EQ(index_calls_, 1) << "estimated index series before the test";
    EXPECT_EQ(report_.aborted_summaries, 1) << "the \"ABORTED \" summary line";
    EXPECT_FALSE(report_.report_open_at_summary);
    EXPECT_TRUE(report_.fit_sections.empty());
    EXPECT_EQ(report_.boot_results, 0);
  }
}

TEST_F(BootstrapRunTest, InitialFitAtOtherBoundsGoesOn) {
  for (int code : {35, 40, 41, 50, 51}) {
    SetUp();
    make_run(CondType::kYield, 3);
    script_.codes = {code};
    StringConsole console;
    run_bootstrap_here(console);
    EXPECT_EQ(split_lines(read_file(run_->files.DETFILE)).size(), 4u) << code;
    EXPECT_EQ(run_->fit.trial_counter, 4);
  }
}

TEST_F(BootstrapRunTest, ResidualFactorThatCannotBeFormedStops) {
  make_run(CondType::kYield, 5);
  run_->fit.NPARME = run_->fit.NOBS(0, 0);
  StringConsole console;
  const std::string expected =
      "FATAL: Cannot form the residual inflation factor of the bootstrap.\n"
      "Estimated parameters: 29, observations: 29. The bootstrap needs more observations than "
      "estimated parameters.\n";
  EXPECT_EQ(stop_message(console, [&] { run_bootstrap_here(console); }), expected);
  EXPECT_EQ(read_file(dir_ / "run.bot"), expected);
  EXPECT_FALSE(fs::exists(run_->files.DETFILE));
  EXPECT_FALSE(fs::exists(run_->files.BIOFILE));
  EXPECT_EQ(script_.calls.size(), 1u) << "no resampling";
  EXPECT_EQ(report_.aborted_summaries, 1);
}

TEST_F(BootstrapRunTest, FailedRefitsAreRedrawnAndCounted) {
  for (int verbose : {0, 1}) {
    SetUp();
    make_run(CondType::kYield, 4);
    run_->fit.VERBOSE = verbose;
    // Initial fit; trial 2 after one MSY >= K; trial 3 after no convergence
    // and MSY at its lower bound; trial 4 after a fit that is not finite,
    // with a code outside the list.
    script_.codes = {0, 35, 0, 1, 10, 0, 2, 77};
    StringConsole console;
    run_bootstrap_here(console);
    const BootCounters& c = run_->botcounters;
    EXPECT_EQ(c.N_NOCONV, 2);
    EXPECT_EQ(c.N_MSY, 2);
    EXPECT_EQ(c.N_Q + c.N_B1K + c.N_FMSY + c.N_PHI, 0);
    EXPECT_EQ(script_.calls.size(), 8u);
    // The trial number advances only with an accepted trial.
    std::vector<int> numbers;
    for (const FitCall& f : script_.calls) numbers.push_back(f.trial);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 2, 3, 3, 3, 4, 4}));
    EXPECT_EQ(run_->fit.trial_counter, 5);
    EXPECT_EQ(split_lines(read_file(run_->files.DETFILE)).size(), 5u);
    // The report sections of the initial fit, once, and the bootstrap section.
    ASSERT_EQ(report_.fit_sections.size(), 1u);
    EXPECT_EQ(report_.fit_sections[0].trial, 1);
    EXPECT_EQ(report_.fit_sections[0].ierr, 0);
    EXPECT_EQ(report_.fit_sections[0].nrest, 4);
    EXPECT_EQ(report_.fit_sections[0].msy, script_.calls.size() > 1 ? report_.msy_estimate : 0);
    EXPECT_EQ(report_.boot_results, 1);
    EXPECT_EQ(report_.aborted_summaries, 0);

    if (verbose == 0) {
      EXPECT_EQ(console.output(), "");
      continue;
    }
    const std::vector<std::string> lines = split_lines(console.output());
    std::vector<std::string> notes;
    for (const std::string& line : lines)
      if (line.find("NOTE") != std::string::npos) notes.push_back(line);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "NOTE: MSY >= K. Pending trial will be replaced.",
                         "NOTE: No convergence. Pending trial will be replaced.",
                         "NOTE: MSY at lower bound. Pending trial will be replaced.",
                         "NOTE: Objective or estimate not finite. Pending trial will be replaced.",
                         " NOTE: error code returned is 77",
                     }));
    EXPECT_EQ(lines.front(), "Starting initial fit...");
    int records = 0;
    for (const std::string& line : lines) records += line.rfind("Tr:", 0) == 0;
    EXPECT_EQ(records, 4) << "one progress line per accepted trial";
  }
}

TEST_F(BootstrapRunTest, ResidualCountAtLevelThree) {
  for (int verbose : {2, 3}) {
    SetUp();
    make_run(CondType::kYield, 3);
    run_->fit.VERBOSE = verbose;
    StringConsole console;
    run_bootstrap_here(console);
    // 15 catches and 14 index values, then an empty line.
    const bool shown =
        console.output().find("\nInitial fit successful.  NRESID:  29\n\n") != std::string::npos;
    EXPECT_EQ(shown, verbose == 3);
  }
}

TEST_F(BootstrapRunTest, EndlessRedrawsStopAfterTheLimit) {
  make_run(CondType::kYield, 5);
  run_->fit.ISEARCH = 2;
  run_->fit.NSEARCH = 100;
  const FitChoice read = run_choice(run_->fit);
  // Trial 2 is accepted after three failures; trial 3 never.
  script_.codes = {0, 1, 50, 1, 0};
  script_.codes.resize(5 + kMaxRedraws + 10, 21);
  StringConsole console;
  const std::string out = stop_message(console, [&] { run_bootstrap_here(console); });
  const std::string message =
      "FATAL: Bootstrap trial 3 was replaced 1000 times in a row without an acceptable fit.\n"
      "Trials replaced for lack of convergence: 2, for MSY at bound or MSY >= K: 0, for q at "
      "bound: 1000, for B1/K at bound: 1, for Fmsy at bound: 0, for phi at bound: 0.\n"
      "Consider relaxing bounds and re-running.\n";
  EXPECT_EQ(out, message);
  EXPECT_EQ(script_.calls.size(), 5u + kMaxRedraws);
  EXPECT_EQ(script_.calls.back().isearch, 1);
  // The stop leaves the run's search settings, not the refits'.
  EXPECT_EQ(run_choice(run_->fit), read);
  EXPECT_FALSE(run_->report.is_open());
  EXPECT_EQ(read_file(dir_ / "run.bot"), message);
  // The two trials written never reach a trial file: the run puts neither
  // in place (its stop discards their temporaries).
  EXPECT_FALSE(fs::exists(run_->files.DETFILE));
  EXPECT_FALSE(fs::exists(run_->files.BIOFILE));
  EXPECT_TRUE(run_->trial_files.bio.is_open());
  run_->trial_files.bio.discard();
  run_->trial_files.det.discard();
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1) << "the report alone";
  EXPECT_EQ(report_.aborted_summaries, 1);
  EXPECT_EQ(report_.fit_sections.size(), 1u);
  EXPECT_EQ(report_.boot_results, 0);
}

TEST_F(BootstrapRunTest, RefitsStartFromTrialOneWithLessSearch) {
  for (ModelShape shape : {ModelShape::kLogistic, ModelShape::kGeneralized}) {
    SetUp();
    make_run(CondType::kYield, 4, shape);
    run_->fit.ISEARCH = 3;
    run_->fit.NSEARCH = 12;
    fit_.est.exponent = 2.0;
    script_.codes = {0, 0, 21, 0};
    StringConsole console;
    routines_.fit = [this](const FitChoice& choice, FitOutcome& fit) {
      script_(choice, fit);
      fit.est.exponent += 0.25;  // a fit that moves the exponent
    };
    run_bootstrap_here(console);
    const std::vector<FitCall>& calls = script_.calls;
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].isearch, 3);
    EXPECT_EQ(calls[0].nsearch, 12);
    for (size_t k = 1; k < calls.size(); ++k) {
      EXPECT_EQ(calls[k].isearch, 2) << k;
      EXPECT_EQ(calls[k].nsearch, 2) << k;  // 12/5
      // The starting point is the estimate of trial 1.
      EXPECT_EQ(calls[k].b1k, calls[1].b1k);
      EXPECT_EQ(calls[k].msy, calls[1].msy);
      EXPECT_EQ(calls[k].fmsy, calls[1].fmsy);
      EXPECT_EQ(calls[k].q1, calls[1].q1);
      // The exponent of trial 1 too (which a logistic fit does not read).
      EXPECT_EQ(calls[k].exponent, 2.25) << k;
    }
    EXPECT_NE(calls[1].msy, msy_) << "the estimates of the last trial are returned";
    // The refits' settings are their own: the fit state keeps the run's,
    // during every fit and after the bootstrap.
    for (const FitCall& call : calls) {
      EXPECT_EQ(call.state.ISEARCH, 3);
      EXPECT_EQ(call.state.NSEARCH, 12);
    }
    EXPECT_EQ(run_->fit.ISEARCH, 3);
    EXPECT_EQ(run_->fit.NSEARCH, 12);
  }
}

TEST_F(BootstrapRunTest, NoSearchLeavesTheSettings) {
  make_run(CondType::kYield, 3);
  run_->fit.ISEARCH = 0;
  run_->fit.NSEARCH = 40;
  StringConsole console;
  run_bootstrap_here(console);
  for (const FitCall& f : script_.calls) {
    EXPECT_EQ(f.isearch, 0);
    EXPECT_EQ(f.nsearch, 40);
  }
}

TEST_F(BootstrapRunTest, PseudoDataByConditioning) {
  for (CondType cond : {CondType::kYield, CondType::kEffort}) {
    SetUp();
    make_run(cond, 3);
    const FitState read = run_->fit;
    StringConsole console;
    run_bootstrap_here(console);
    const FitState& s = run_->fit;
    int catches_changed = 0, efforts_changed = 0, index_changed = 0;
    for (int j = 1; j <= s.NYR; ++j) {
      catches_changed += s.OBS(1, j) != read.OBS(1, j);
      efforts_changed += s.EFFORT(1, j) != read.EFFORT(1, j);
      index_changed += s.OBS(2, j) != read.OBS(2, j);
    }
    EXPECT_EQ(s.OBS(2, 7), -1.0) << "a missing value gets no draw";
    if (cond == CondType::kYield) {
      EXPECT_EQ(catches_changed, 0);
      EXPECT_EQ(efforts_changed, 15);
      EXPECT_EQ(sum_catch_calls_, 0);
    } else {
      EXPECT_EQ(catches_changed, 15);
      EXPECT_EQ(efforts_changed, 0);
      EXPECT_EQ(sum_catch_calls_, 2) << "after each pseudo data set";
    }
    EXPECT_EQ(index_changed, 14);
  }
}

TEST_F(BootstrapRunTest, DrawsFollowTheGenerator) {
  // The pseudo data of trial 2 with the same draws made here.
  make_run(CondType::kYield, 3);
  RandomState generator = run_->random;
  StringConsole console;
  std::vector<FitState> seen;
  routines_.fit = [&](const FitChoice& choice, FitOutcome& fit) {
    seen.push_back(run_->fit);
    script_(choice, fit);
  };
  run_bootstrap_here(console);
  ASSERT_EQ(seen.size(), 3u);
  // Rebuild the base from the state after the initial fit.
  FitState initial = seen[0];
  ScriptedFit replay;
  replay.s = &initial;
  FitOutcome fit;
  fit.est.b1k = 0.8, fit.est.msy = 120, fit.est.fmsy = 0.25, fit.objfn = 0;
  fit.est.q(1) = 0.0011;
  fit.est.q(2) = 0.0009;
  StringConsole quiet;
  replay(run_choice(initial), fit);
  initial.RESIDFAC = residual_factor(initial.NPARME, initial.NOBS(0, 0));
  ResampleBase base;
  build_resample_base(initial, base);
  sort_residuals(quiet, base);
  make_pseudo_data(initial, base, [&] { return ran_uniform(generator); });
  for (int j = 1; j <= 15; ++j) {
    EXPECT_EQ(seen[1].EFFORT(1, j), initial.EFFORT(1, j)) << j;
    EXPECT_EQ(seen[1].OBS(2, j), initial.OBS(2, j)) << j;
  }
}

// Reads the .det rows into columns: column c (1-based) of every trial.
std::vector<std::vector<double>> det_columns(const std::string& text) {
  std::vector<std::vector<double>> columns;
  std::vector<std::string> lines = split_lines(text);
  for (size_t k = 1; k < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    std::vector<double> row;
    for (double v; in >> v;) row.push_back(v);
    if (columns.empty()) columns.resize(row.size() + 1);
    for (size_t c = 0; c < row.size(); ++c) columns[c + 1].push_back(row[c]);
  }
  return columns;
}

TEST_F(BootstrapRunTest, StatisticsAgreeWithTheTrialTable) {
  make_run(CondType::kYield, 40);
  for (int k = 1; k <= kBootRows; ++k) run_->bootres(k, 1) = -999;  // untouched rows stay
  StringConsole console;
  run_bootstrap_here(console);
  const FitState& s = run_->fit;
  const std::vector<std::vector<double>> det = det_columns(read_file(run_->files.DETFILE));
  ASSERT_EQ(det.size(), 11u);  // 1 + trial, loss, msy, bmsy, brel, frel, b1.k, Fmsy, q.01, q.02
  ASSERT_EQ(det[1].size(), 40u);
  for (int t = 0; t < 40; ++t) EXPECT_EQ(det[1][t], t + 1);

  // .det column and the row of the same quantity.
  struct Case {
    const char* what;
    int column, row;
  };
  const Case cases[] = {{"MSY", 3, 1},  {"Bmsy", 4, 2}, {"B./Bmsy", 5, 4}, {"F./Fmsy", 6, 5},
                        {"B1/K", 7, 9}, {"Fmsy", 8, 3}, {"q(1)", 9, 21},   {"q(2)", 10, 22}};
  // The table holds es15.8 values: 9 digits.
  for (const Case& c : cases) {
    std::array<double, 11> expected{};
    bc_limits(console, det[c.column], expected, 40, s.IPCTL);
    expect_statistics(c.row, expected, 2e-8, c.what);
  }
  // Derived rows: fmsy(i) = Fmsy/q(i), q(2)/q(1), Ye = 4x(1 - x) MSY with
  // x = (B./Bmsy) Bmsy / K, K = 2 MSY/Fmsy.
  std::vector<double> emsy2, ratio, ye, n, phi;
  for (int t = 0; t < 40; ++t) {
    emsy2.push_back(det[8][t] / det[10][t]);
    ratio.push_back(det[10][t] / det[9][t]);
    const double x = det[5][t] * det[4][t] / (2 * det[3][t] / det[8][t]);
    ye.push_back(4 * x * (1 - x) * det[3][t]);
  }
  struct Derived {
    const char* what;
    const std::vector<double>& values;
    int row;
  };
  for (const Derived& d :
       {Derived{"fmsy(2)", emsy2, 24}, Derived{"q2/q1", ratio, 25}, Derived{"Ye", ye, 11}}) {
    std::array<double, 11> expected{};
    bc_limits(console, d.values, expected, 40, s.IPCTL);
    expect_statistics(d.row, expected, 1e-7, d.what);
  }
  // A logistic bootstrap: n is 2 and phi 0.5 in every trial.
  EXPECT_EQ(run_->bootres(7, 1), 2.0);
  EXPECT_EQ(run_->bootres(7, 10), 0.0);
  EXPECT_EQ(run_->bootres(8, 5), 0.5);
  for (int k : {13, 14, 19, 20, 26, 27, 68}) EXPECT_EQ(run_->bootres(k, 1), -999) << "row " << k;
}

TEST_F(BootstrapRunTest, SameSeedSameFilesOtherSeedOthers) {
  auto run_files = [&](unsigned seed) {
    SetUp();
    make_run(CondType::kYield, 6);
    ran_seed(run_->random, seed, 3535945074u, 128850317u, 4123163889u);
    StringConsole console;
    run_bootstrap_here(console);
    return std::pair{read_file(run_->files.DETFILE), read_file(run_->files.BIOFILE)};
  };
  const auto first = run_files(1234);
  const auto again = run_files(1234);
  const auto other = run_files(4321);
  EXPECT_EQ(first.first, again.first);
  EXPECT_EQ(first.second, again.second);
  EXPECT_NE(first.first, other.first);
  EXPECT_NE(first.second, other.second);
  // Trial 1, the fit to the data as read, does not depend on the seed.
  EXPECT_EQ(split_lines(first.first)[1], split_lines(other.first)[1]);
}

}  // namespace
}  // namespace dorek
