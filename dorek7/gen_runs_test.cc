// "GENFIT", "FOX" and "GENGRID" runs from the input file to their
// estimates, on noise-free data simulated from known parameters.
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
#include "fitting/control/position.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// Recovery of noise-free parameters by maximum likelihood with a CV of
// 0.001 on every catch (the likelihood's constant part keeps the objective
// away from 0, so the restarts' relative agreement test can pass).
constexpr double kRecovered = 1e-4;

// The stock the data come from: generalized production with exponent n
// (Fox: n = 1.001, K = e MSY / Fmsy), fished by one fleet whose effort is
// given. Production gamma MSY (x - x^n), gamma = n^(n/(n-1))/(n-1),
// x = B/K; each year is stepped in nstep predictor-corrector sub-steps
// with the sub-step's fishing mortality F/nstep, as the model does.
struct Stock {
  double b1k = 0.95;
  double msy = 200.0;
  double fmsy = 0.25;
  double n = 3.0;
  double q = 0.002;
  bool fox = false;
  double k() const {
    return fox ? 2.7182818284590455 * msy / fmsy : msy / (fmsy * std::pow(1.0 / n, 1.0 / (n - 1)));
  }
};

struct Year {
  int year;
  double effort;
  double catch_;
};

// F/Fmsy rises from 0.2 to 2.5 over the first 60 % of the years and falls
// back to 0.4: the stock is driven down and recovers, which shows the
// shape of the production curve.
std::vector<Year> simulate(const Stock& st, int nyr, int nstep) {
  const double K = st.k();
  const double n = st.n;
  const double gamma = std::pow(n, n / (n - 1.0)) / (n - 1.0);
  const double floor = K / 1000000.0;
  std::vector<Year> out;
  double B = st.b1k * K;
  for (int y = 1; y <= nyr; ++y) {
    const double t = static_cast<double>(y - 1) / (nyr - 1);
    const double ratio = t < 0.6 ? 0.2 + 2.3 * t / 0.6 : 2.5 - 2.1 * (t - 0.6) / 0.4;
    const double F = ratio * st.fmsy;
    const double E = F / nstep;
    double b = B, catch_ = 0.0;
    for (int i = 0; i < nstep; ++i) {
      const double x = b / K;
      double p = b + gamma * st.msy * (x - std::pow(x, n)) / nstep - E * b;
      p = std::max(p, floor);
      if (b <= K) p = std::min(p, K);
      const double J = (b + p) / 2.0;
      double c = p + E * b - E * J;
      c = std::max(c, floor);
      if (b <= K) c = std::min(c, K);
      catch_ += E * J;
      b = c;
    }
    out.push_back({1970 + y, F / st.q, catch_});
    B = b;
  }
  return out;
}

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// An input file fitting one "CE" series by effort conditioning; model_line is the model,
// conditioning and objective line, pos the "pos" line.
std::string input_file(const std::string& title, const std::string& model_line,
                       const std::string& pos, const std::vector<Year>& data) {
  std::ostringstream f;
  f << "DOREK-V7\n"
    << '"' << title << "\"\n"
    << "FIT -1\n"
    << model_line << '\n'
    << data.size() << " 1\n"
    << "1 4000\n"
    << "1.0e-10 1.0e-9 1.0e-6\n"
    << "5.0 5 48\n"
    << "20260214\n"
    << "B1K  0.8   1  0.2  1.5  penalty 0\n"
    << "MSY  150   1  20   2000\n"
    << "Fmsy 0.3   1  0.02 1.0\n"
    << "q    0.003 1  1.0  1e-5 0.1\n"
    << pos << '\n'
    << "DATA\n"
    << "\"Simulated fleet\"\n"
    << "CE\n";
  for (const Year& y : data)
    f << y.year << ' ' << number(y.effort) << ' ' << number(y.catch_) << " 0.001\n";
  return f.str();
}

using testing::read_file;

// Runs dorek7 on the input text name.d7inp in the folder dir.
std::unique_ptr<FittingRun> run_input(const std::string& name, const std::string& text,
                                      StringConsole& console, const fs::path& dir) {
  const fs::path input = dir / (name + ".d7inp");
  testing::write_file(input, text);
  auto run = std::make_unique<FittingRun>();
  run_fitting({input.string()}, *run, console);
  return run;
}

double rel(double a, double b) { return std::fabs(a - b) / std::fabs(b); }

TEST(GenfitRun, FitsNoiseFreeGeneralizedDataBackToItsExponent) {
  Stock st;  // n = 3: Bmsy/K = 1/sqrt(3)
  StringConsole console;
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = run_input("genfit3",
                       input_file("Generalized stock, n = 3", "GENFIT EFT MLE",
                                  "pos 45 1 25 85 8.0", simulate(st, 30, 48)),
                       console, dir);
  EXPECT_EQ(run->result_code, 0) << console.output();
  EXPECT_LT(rel(run->outcome.est.exponent, st.n), kRecovered);
  EXPECT_LT(rel(run->outcome.est.msy, st.msy), kRecovered);
  EXPECT_LT(rel(run->outcome.est.fmsy, st.fmsy), kRecovered);
  EXPECT_LT(rel(run->outcome.est.b1k, st.b1k), kRecovered);
  EXPECT_LT(rel(run->outcome.est.q(1), st.q), kRecovered);

  // The comparison: the generalized row shows the exponent and its Bmsy/K.
  const std::string report = read_file(dir / "genfit3.fit");
  EXPECT_NE(report.find("COMPARISON OF LOGISTIC AND GENERALIZED MODELS"), std::string::npos);
  EXPECT_NE(report.find("  G        0        3.00      0.577"), std::string::npos) << report;
  // Both summary records are filled.
  EXPECT_EQ(run->fit.GEN_SUMMARY.err, 0);
  EXPECT_LT(rel(run->fit.GEN_SUMMARY.pwr, st.n), kRecovered);
  EXPECT_EQ(run->fit.LOG_SUMMARY.pwr, 2.0);
  EXPECT_GT(run->fit.LOG_SUMMARY.objfn, run->fit.GEN_SUMMARY.objfn);
}

TEST(FoxRun, FitsNoiseFreeFoxData) {
  Stock st;
  st.fox = true;
  st.n = 1.001;
  StringConsole console;
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run =
      run_input("fox", input_file("Fox stock", "FOX EFT MLE", "pos 37 0", simulate(st, 30, 48)),
                console, dir);
  EXPECT_EQ(run->result_code, 0) << console.output();
  EXPECT_EQ(run->outcome.est.exponent, 1.001);
  EXPECT_LT(rel(run->outcome.est.msy, st.msy), kRecovered);
  EXPECT_LT(rel(run->outcome.est.fmsy, st.fmsy), kRecovered);
  EXPECT_LT(rel(run->outcome.est.b1k, st.b1k), kRecovered);
  EXPECT_LT(rel(run->outcome.est.q(1), st.q), kRecovered);
  const std::string report = read_file(dir / "fox.fit");
  EXPECT_NE(report.find("COMPARISON OF LOGISTIC AND FOX MODELS"), std::string::npos);
  EXPECT_NE(report.find("NOTE: Fox model was fit w/ adjusted bounds on MSY ("), std::string::npos);
  EXPECT_EQ(report.find("Test of Ho"), std::string::npos);
  EXPECT_EQ(run->fit.GEN_SUMMARY.pwr, 1.0001);
}

TEST(GengridRun, BestGridPositionLiesAtOrNextToTheTrueExponent) {
  Stock st;  // Bmsy/K 0.577: between the grid positions 55 and 60
  StringConsole console;
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = run_input("gengrid3",
                       input_file("Generalized stock, n = 3, grid", "GENGRID EFT MLE",
                                  "pos 20 80 5 8.0", simulate(st, 30, 48)),
                       console, dir);
  // The .gen table: the logistic row (position 50) and then the twelve
  // other positions in their order of evaluation.
  const auto gen = testing::split_lines(read_file(dir / "gengrid3.gen"));
  ASSERT_EQ(gen.size(), 1u + 13u);
  const char* order[] = {"0.50", "0.45", "0.40", "0.35", "0.30", "0.25", "0.20",
                         "0.55", "0.60", "0.65", "0.70", "0.75", "0.80"};
  double best = 1e300;
  std::string best_posn;
  for (size_t i = 1; i < gen.size(); ++i) {
    EXPECT_EQ(gen[i].substr(10, 4), order[i - 1]);
    const double objfn = std::stod(gen[i].substr(112, 12));
    if (objfn < best) {
      best = objfn;
      best_posn = gen[i].substr(10, 4);
    }
  }
  EXPECT_TRUE(best_posn == "0.55" || best_posn == "0.60") << best_posn;
  // The run ends with the best exponent: Bmsy/K at that position.
  EXPECT_NEAR(exp2pos(run->outcome.est.exponent), std::stod(best_posn), 1e-4);
  EXPECT_EQ(run->result_code, 0) << console.output();
  EXPECT_LT(rel(run->outcome.est.msy, st.msy), 0.05);
  const std::string report = read_file(dir / "gengrid3.fit");
  EXPECT_NE(report.find("RESULTS OF GRID SEARCH FOR EXPONENT -- GENERALIZED MODEL"),
            std::string::npos);
}

}  // namespace
}  // namespace dorek
