// Test support for the projection: settings of a schedule, the one-trial
// vectors of the steps, a run filled as the .bio reader fills it, and an
// independent solution of the production equation by Runge-Kutta
// integration.
#ifndef DOREK_TESTING_PROJECTION_TEST_SUPPORT_H_
#define DOREK_TESTING_PROJECTION_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "projection/projection_state.h"
#include "projection/projection_step.h"

namespace dorek::projection_test {

// Settings with one projection year for each (value, type) pair.
inline std::unique_ptr<ProjectionState> schedule(
    std::initializer_list<std::pair<double, const char*>> years) {
  auto s = std::make_unique<ProjectionState>();
  for (const auto& [value, type] : years) set_projection_year(*s, ++s->NPROJ, value, type);
  return s;
}

// A trial's years with the schedule's values and the first biomass b1.
struct TrialVectors : TrialYears {
  TrialVectors(const ProjectionState& s, double b1) {
    for (int i = 1; i <= s.NPROJ; ++i) data_in(i) = s.DATA(i);
    bio(1) = b1;
  }
};

// One trial as the .bio file holds it: Bmsy, Fmsy, the exponent (shape
// "G"), the biomass at the start of each data year and of the year after
// the last (NY values) and the F of each data year (NY - 1 values).
struct BioTrial {
  double bmsy, fmsy, n;
  std::vector<double> bio, eff;
};

// A run whose data-year columns hold the trials, with the projection
// years of `years`; the first data year is 1990.
inline std::unique_ptr<ProjectionRun> make_run(
    ProjShape shape, const std::vector<BioTrial>& trials,
    std::initializer_list<std::pair<double, const char*>> years) {
  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  s.SHAPE = shape;
  for (const auto& [value, type] : years) set_projection_year(s, ++s.NPROJ, value, type);
  run->NTRIAL = static_cast<int>(trials.size());
  run->NY = static_cast<int>(trials.front().bio.size());
  run->FIRSTYR = 1990;
  run->LASTYR = run->FIRSTYR + run->NY - 1;
  for (int j = 1; j <= run->NY + s.NPROJ; ++j) run->ID(j) = run->FIRSTYR + j - 1;
  for (int i = 1; i <= run->NTRIAL; ++i) {
    const BioTrial& t = trials[i - 1];
    run->BBMSY(i) = t.bmsy;
    run->BFMSY(i) = t.fmsy;
    run->BPWR(i) = shape == ProjShape::kFox ? static_cast<double>(1.001f) : t.n;
    for (int j = 1; j <= run->NY; ++j) run->BIO(i, j) = t.bio[j - 1];
    for (int j = 1; j < run->NY; ++j) run->EFF(i, j) = t.eff[j - 1];
  }
  return run;
}

// The vectors of one step call and what the step wrote to the console.
struct StepResult : TrialVectors {
  using TrialVectors::TrialVectors;
  std::string output;
};

inline void expect_rel_near(double got, double want, double tol, const char* what) {
  EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

struct OdeYear {
  double biomass;  // at the end of the year
  double catch_;   // integral of F B over the year
};

// One year of dB/dt = P(B) - F B from b, and the catch F B integrated
// alongside, by classical fourth-order Runge-Kutta in `steps` equal steps.
inline OdeYear rk4_year(const std::function<double(double)>& production, double b, double f,
                        int steps = 20000) {
  const double h = 1.0 / steps;
  double c = 0;
  auto db = [&](double x) { return production(x) - f * x; };
  for (int k = 0; k < steps; ++k) {
    const double k1 = db(b);
    const double k2 = db(b + h / 2 * k1);
    const double k3 = db(b + h / 2 * k2);
    const double k4 = db(b + h * k3);
    c += h / 6 * f * (b + 2 * (b + h / 2 * k1) + 2 * (b + h / 2 * k2) + (b + h * k3));
    b += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
  }
  return {b, c};
}

inline std::function<double(double)> logistic_production(double r, double k) {
  return [r, k](double b) { return r * b * (1 - b / k); };
}

// Fletcher's form: gamma MSY (B/K - (B/K)^n), gamma = n^(n/(n-1))/(n-1).
inline std::function<double(double)> generalized_production(double n, double msy, double k) {
  const double gamma = std::pow(n, n / (n - 1)) / (n - 1);
  return [=](double b) { return gamma * msy * (b / k - std::pow(b / k, n)); };
}

inline int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

}  // namespace dorek::projection_test

#endif  // DOREK_TESTING_PROJECTION_TEST_SUPPORT_H_
