// End-to-end "FIT" runs of the logistic model: an input file written here
// from a simulated stock goes through the whole run (input, starting
// guesses, restart-driven fit, report, end messages), under both
// conditionings and all four objectives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dorek7/fitting_main.h"
#include "fitting/model/objective.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The stock: logistic, r = 2 Fmsy, K = 2 MSY / Fmsy.
constexpr double kB1K = 0.9, kMSY = 200, kFmsy = 0.25, kQ1 = 0.002, kQ2 = 0.0005;
constexpr int kYears = 30;
// The data carry a fixed multiplicative disturbance of up to 5 %: the
// estimates lie within a few percent of the stock's parameters.
constexpr double kNearTruth = 0.08;

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// A "CE" series (effort, catch) and an "I1" index of mean biomass, 30 years
// of an up-and-down fishing history, with the CV column for "MLE" and
// "MAP". fmsy_line replaces the Fmsy parameter line when given.
std::string input_text(const char* cond, const char* objfn, const std::string& fmsy_line = "") {
  const bool map = std::string(objfn) == "MAP";
  // Least absolute values are not smooth at their minimum: the simplex
  // stalls more often, so that fit searches more and needs more agreeing
  // restarts.
  const bool lav = std::string(objfn) == "LAV";
  auto prior = [&](double lo, double hi) {
    return map ? "  prior uniform " + number(lo) + " " + number(hi) : std::string();
  };
  std::ostringstream in;
  in << "DOREK-V7\n"
     << "'Simulated logistic stock, " << cond << " " << objfn << "'\n"
     << "FIT -1\n"
     << "LOGISTIC " << cond << " " << objfn << "\n"
     << kYears << " 2\n"
     << (lav ? "2 5000\n" : "1 5000\n") << "1e-8 3e-8 1e-6\n"
     << (lav ? "5.0 8\n" : "5.0 5\n") << "20260214\n"
     << "B1K 0.7 1 0.1 1.5" << (map ? prior(0.1, 1.5) : "  penalty 0") << "\n"
     << "MSY 150 1 20 2000" << prior(20, 2000) << "\n"
     << (fmsy_line.empty() ? "Fmsy 0.3 1 0.01 1.5" + prior(0.01, 1.5) : fmsy_line) << "\n"
     << "q 0.001 1 1.0 1e-6 1.0" << prior(1e-6, 1.0) << "\n"
     << "q 0.001 1 1.0 1e-6 1.0" << prior(1e-6, 1.0) << "\n"
     << "DATA\n'Trawl effort'\nCE\n";
  const double K = 2 * kMSY / kFmsy, r = 2 * kFmsy;
  double B = kB1K * K;
  std::vector<double> bavg(kYears + 1);
  for (int y = 1; y <= kYears; ++y) {
    const double t = (y - 1.0) / (kYears - 1);
    const double F = kFmsy * (t < 0.6 ? 0.2 + 2.3 * t / 0.6 : 2.5 - 2.1 * (t - 0.6) / 0.4);
    const double a = r - F, E = std::exp(a), d = (E - 1) * B * r / K + a;
    bavg[y] = (K / r) * std::log(d / a);
    const double effort = F / kQ1 * std::exp(0.05 * std::sin(1.7 * y));
    in << 1970 + y << " " << number(effort) << " " << number(F * bavg[y]) << " 0.2\n";
    B = B * a * E / d;
  }
  in << "'Survey index'\nI1\n";
  for (int y = 1; y <= kYears; ++y)
    in << 1970 + y << " " << number(kQ2 * bavg[y] * std::exp(0.05 * std::sin(2.3 * y + 1)))
       << " 0.2\n";
  return in.str();
}

// A run in a folder of its own, kept as long as the record.
struct Run {
  testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  std::unique_ptr<FittingRun> run = std::make_unique<FittingRun>();
  StringConsole console;
};

std::unique_ptr<Run> fit_input(const std::string& text) {
  auto r = std::make_unique<Run>();
  testing::write_file(r->dir / "stock.d7inp", text);
  run_fitting({(r->dir / "stock.d7inp").string()}, *r->run, r->console);
  return r;
}

using testing::read_file;

// The text without its lines that hold the date or the elapsed time.
std::string without_clock_lines(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.find("Elapsed time:") != std::string::npos) continue;
    if (line.find(" at ") != std::string::npos && line.find(", ") != std::string::npos &&
        line.rfind(std::string(20, ' '), 0) == 0)
      continue;  // the report's date line
    out += line + "\n";
  }
  return out;
}

TEST(LogisticFitRun, EveryConditioningAndObjectiveConverges) {
  for (const char* cond : {"YLD", "EFT"}) {
    for (const char* objfn : {"SSE", "LAV", "MLE", "MAP"}) {
      const std::string name = std::string(cond) + "_" + objfn;
      SCOPED_TRACE(name);
      auto r = fit_input(input_text(cond, objfn));
      FittingRun& run = *r->run;
      FitState& s = run.fit;
      EXPECT_EQ(run.result_code, 0);
      EXPECT_NE(r->console.output().find("\nNOTE: DOREK v.7 ended normally.\nOutput file: " +
                                         (r->dir / "stock.fit").string() + "\n"),
                std::string::npos);
      EXPECT_NEAR(run.outcome.est.msy / kMSY, 1, kNearTruth);
      EXPECT_NEAR(run.outcome.est.fmsy / kFmsy, 1, kNearTruth);
      EXPECT_NEAR(run.outcome.est.b1k / kB1K, 1, kNearTruth);
      EXPECT_NEAR(run.outcome.est.q(1) / kQ1, 1, kNearTruth);
      EXPECT_NEAR(run.outcome.est.q(2) / kQ2, 1, kNearTruth);
      EXPECT_NEAR(s.K / (2 * kMSY / kFmsy), 1, kNearTruth);

      // The objective at the estimates is the returned value, and no
      // larger than at the stock's own parameters.
      Objective objective(s, run_choice(s), r->console, "bad code");
      const double estimate[] = {run.outcome.est.b1k, run.outcome.est.msy, run.outcome.est.fmsy,
                                 run.outcome.est.q(1), run.outcome.est.q(2)};
      const double truth[] = {kB1K, kMSY, kFmsy, kQ1, kQ2};
      EXPECT_EQ(objective(estimate), run.outcome.objfn);
      EXPECT_LE(run.outcome.objfn, objective(truth));

      // The logistic summary record.
      ASSERT_EQ(s.fit_summary_pointer, SummarySlot::kLog);
      EXPECT_EQ(s.LOG_SUMMARY.objfn, run.outcome.objfn);
      EXPECT_EQ(s.LOG_SUMMARY.msy, run.outcome.est.msy);
      EXPECT_EQ(s.LOG_SUMMARY.fprob, -1);
      EXPECT_EQ(s.LOG_SUMMARY.aic, -1);
      EXPECT_EQ(s.LOG_SUMMARY.pwr, 2);
      EXPECT_EQ(s.LOG_SUMMARY.err, 0);

      const std::string report = read_file(r->dir / "stock.fit");
      EXPECT_NE(report.find("error code   0"), std::string::npos);
      EXPECT_NE(report.find("Normal convergence"), std::string::npos);
    }
  }
}

TEST(LogisticFitRun, TwoRunsOfTheSameInputAreIdentical) {
  const std::string text = input_text("YLD", "SSE");
  auto a = fit_input(text);
  auto b = fit_input(text);
  EXPECT_EQ(a->run->outcome.objfn, b->run->outcome.objfn);
  EXPECT_EQ(a->run->outcome.est.msy, b->run->outcome.est.msy);
  EXPECT_EQ(a->run->outcome.restarts, b->run->outcome.restarts);
  // The folder names differ only in their counters, which have the same
  // length: only they may differ (the report shortens a long path from its
  // left, so the counter at the end is what it shows).
  auto counter = [](const fs::path& dir) {
    const std::string name = dir.filename().string();
    return name.substr(name.rfind('-', name.rfind('-') - 1));
  };
  ASSERT_EQ(counter(a->dir).size(), counter(b->dir).size());
  auto same_dir = [&](std::string text) {
    const std::string from = counter(b->dir), to = counter(a->dir);
    for (size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
    return text;
  };
  EXPECT_EQ(without_clock_lines(a->console.output()),
            same_dir(without_clock_lines(b->console.output())));
  EXPECT_EQ(without_clock_lines(read_file(a->dir / "stock.fit")),
            same_dir(without_clock_lines(read_file(b->dir / "stock.fit"))));
}

TEST(LogisticFitRun, EveryVectorRejectedEndsWithoutConvergence) {
  // Fmsy held at 2.5: K = 2 MSY / Fmsy lies below MSY for every vector, so
  // every evaluation returns a penalty.
  auto r = fit_input(input_text("YLD", "SSE", "Fmsy 2.5 0"));
  EXPECT_EQ(r->run->result_code, 1);
  EXPECT_GE(r->run->outcome.objfn, 1e27);
  const std::string& out = r->console.output();
  EXPECT_NE(
      out.find("\nWARNING: At least one parameter estimate is at or near a constraint.\n"
               "         Solution may be trivial--examine output file " +
               (r->dir / "stock.fit").string() +
               " carefully.\n"
               "         Every parameter vector tried drew a penalty (objective  8.000E+29):\n"
               "         the fit did not converge. Check the fixed parameters, guesses and "
               "bounds.\n"),
      std::string::npos)
      << out;
}

}  // namespace
}  // namespace dorek
