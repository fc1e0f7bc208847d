#include "projection/producl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numerics/random.h"
#include "testing/projection_test_support.h"

namespace dorek {
namespace {

using projection_test::count_lines;
using projection_test::expect_rel_near;
using projection_test::logistic_production;
using projection_test::rk4_year;
using projection_test::schedule;
using projection_test::StepResult;
using projection_test::TrialVectors;

constexpr double kOdeTol = 1e-10;    // closed form against the Runge-Kutta solution
constexpr double kSearchTol = 1e-3;  // the search ends at 0.1 % agreement of F and F'

// A trial of MSY r K/4 = 300.
constexpr double kR = 0.6;
constexpr double kK = 2000;

// One call of the step on the trial (kR, kK) from biomass b1.
StepResult producl(const ProjectionState& s, double b1, RandomState& random) {
  StepResult v(s, b1);
  StringConsole console;
  PRODUCL(s, random, console, LogisticTrial{.r = kR, .K = kK}, v);
  v.output = console.output();
  return v;
}
StepResult producl(const ProjectionState& s, double b1) {
  RandomState random;
  return producl(s, b1, random);
}

TEST(PRODUCL, FYearsMatchTheProductionEquation) {
  struct Case {
    double b, f;
    const char* what;
  } cases[] = {
      {700, 0.25, "F below r"},
      {700, kR, "F equal to r: the zero-growth form"},
      {1500, 1.7, "F above r: the stock declines"},
      {300, 0, "unfished"},
  };
  for (const Case& c : cases) {
    auto s = schedule({{c.f, "FMSY"}});
    const StepResult v = producl(*s, c.b);
    const auto ode = rk4_year(logistic_production(kR, kK), c.b, c.f);
    EXPECT_EQ(v.eff(1), c.f) << c.what;
    expect_rel_near(v.bio(2), ode.biomass, kOdeTol, c.what);
    if (c.f == 0)
      EXPECT_EQ(v.yield(1), 0) << c.what;  // exactly, not F times I
    else
      expect_rel_near(v.yield(1), ode.catch_, kOdeTol, c.what);
    EXPECT_EQ(v.output, "") << c.what;
  }
}

TEST(PRODUCL, YieldYearsFindTheFThatTakesTheYield) {
  struct Case {
    double b, y;
    const char* type;
  } cases[] = {
      {700, 150, "YABS"},   // F below r
      {1800, 900, "YREL"},  // F above r
      {400, 60, "MSY "},    // "MSY" is a yield type like the other two
  };
  for (const Case& c : cases) {
    auto s = schedule({{c.y, c.type}});
    const StepResult v = producl(*s, c.b);
    EXPECT_EQ(v.yield(1), c.y) << c.type;
    const auto ode = rk4_year(logistic_production(kR, kK), c.b, v.eff(1));
    expect_rel_near(ode.catch_, c.y, kSearchTol, c.type);
    expect_rel_near(v.bio(2), ode.biomass, kOdeTol, c.type);
    EXPECT_FALSE(v.at_cap(1)) << c.type;
    EXPECT_EQ(v.output, "") << c.type;
  }
}

TEST(PRODUCL, YearsFollowEachOtherFromTheBiomassTheyLeave) {
  auto s = schedule({{0.3, "FREL"}, {200, "YABS"}, {0.5, "FMSY"}});
  const StepResult v = producl(*s, 900);
  double b = 900;
  for (int i = 1; i <= 3; ++i) {
    const auto ode = rk4_year(logistic_production(kR, kK), b, v.eff(i));
    expect_rel_near(v.bio(i + 1), ode.biomass, kOdeTol, "year");
    b = ode.biomass;
  }
}

TEST(PRODUCL, ZeroYieldLeavesTheStockUnfished) {
  auto s = schedule({{0, "YABS"}});
  const StepResult v = producl(*s, 500);
  EXPECT_EQ(v.eff(1), 0);
  EXPECT_EQ(v.yield(1), 0);
  expect_rel_near(v.bio(2), rk4_year(logistic_production(kR, kK), 500, 0).biomass, kOdeTol, "B'");
}

// Capped searches keep the scheduled yield although the stock cannot give it.
TEST(PRODUCL, UnreachableYieldsEndAtFourTimesR) {
  struct Case {
    double b, y;
    const char* what;
  } cases[] = {
      // The search climbs past 4 r.
      {600, 700, "yield above what the stock gives at any F"},
      // Y/(2B) above 4 r starts at r; with r_y = r the zero-growth
      // solution F = a Y / ln(1 + a B) is taken at once, capped at 4 r.
      {100, 1000, "start above the cap"},
      // Y/1e-30 is above the cap; ln(1 + a 0) = 0 gives F = 4 r and B' = 0.
      {0, 50, "empty stock"},
  };
  for (const Case& c : cases) {
    auto s = schedule({{c.y, "YABS"}});
    const StepResult v = producl(*s, c.b);
    EXPECT_EQ(v.eff(1), 4 * kR) << c.what;
    EXPECT_TRUE(v.at_cap(1)) << c.what;  // the catch was not taken
    EXPECT_EQ(v.yield(1), c.y) << c.what;
    const auto ode = rk4_year(logistic_production(kR, kK), c.b, 4 * kR);
    EXPECT_LT(ode.catch_, c.y) << c.what;
    EXPECT_NEAR(v.bio(2), ode.biomass, kOdeTol * (1 + ode.biomass)) << c.what;
    EXPECT_EQ(v.output, "") << c.what;
  }
}

// Y/(2B) within the cap: the zero-growth start solves directly when F0 is r.
TEST(PRODUCL, StartAtRSolvesTheZeroGrowthForm) {
  const double b = 1000, y = 2 * b * kR;  // F0 = Y/(2B) = r exactly
  auto s = schedule({{y, "YABS"}});
  const StepResult v = producl(*s, b);
  const double a = kR / kK;
  EXPECT_EQ(v.eff(1), a * y / std::log(1 + a * b));
}

// The search used to divide by x = r_y - F: an F' of exactly r_y made the
// next pass 0/0 and carried a NaN into the trajectories. The yield here is
// chosen so that the first pass lands on r_y exactly.
TEST(PRODUCL, SearchThroughFEqualToRStaysFinite) {
  const double b = 700, a = kR / kK;
  auto first_pass = [&](double y) {
    const double f0 = y / (2 * b + 1e-30);
    const double x = kR - f0;
    return a * y / std::log(1 + (a / x) * b * (std::exp(x) - 1));
  };
  // The yield whose first F' is r (bisection on the increasing first pass),
  // then the nearest double whose first pass gives r exactly.
  double lo = 10, hi = 1000;
  for (int k = 0; k < 200; ++k) {
    const double mid = (lo + hi) / 2;
    (first_pass(mid) < kR ? lo : hi) = mid;
  }
  double y = lo;
  for (int k = 0; k < 64 && first_pass(y) != kR; ++k) y = std::nextafter(y, hi + 1);
  ASSERT_EQ(first_pass(y), kR);
  ASSERT_GT(2 * std::fabs(y / (2 * b) - kR) / (y / (2 * b) + kR), 1e-3);  // not yet converged

  auto s = schedule({{y, "YABS"}});
  const StepResult v = producl(*s, b);
  ASSERT_TRUE(std::isfinite(v.eff(1)));
  ASSERT_TRUE(std::isfinite(v.bio(2)));
  const auto ode = rk4_year(logistic_production(kR, kK), b, v.eff(1));
  expect_rel_near(ode.catch_, y, kSearchTol, "catch at the F found");
  EXPECT_EQ(v.output, "");
}

// A search that does not end within 1000 passes (here a negative biomass,
// whose logarithm is not a number) writes the note at pass 985, a trace
// line on each later pass and the error line, and the run goes on.
TEST(PRODUCL, SearchWithoutConvergenceWritesNoteTraceAndError) {
  auto s = schedule({{100, "YABS"}, {0.2, "FMSY"}});
  const StepResult v = producl(*s, -5000);
  const std::string& out = v.output;
  EXPECT_EQ(count_lines(out), 1 + 15 + 1);
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "  NOTE: 985 iterations in PRODUCL\n");
  EXPECT_NE(out.find("\n  Iter: 986 QF1: "), std::string::npos) << out;
  EXPECT_NE(out.find("\n  Iter: 1000 QF1: "), std::string::npos) << out;
  EXPECT_NE(out.find(" QF2: "), std::string::npos);
  EXPECT_TRUE(out.ends_with("\n  ERROR: Could not find F in 1000 iterations.\n")) << out;
  EXPECT_EQ(v.yield(1), 100);
  EXPECT_EQ(v.eff(2), 0.2);  // the second year is projected as usual
}

TEST(PRODUCL, StopsOnNonpositiveParametersAndBadTypes) {
  struct Case {
    double r, k;
    const char* type;
    int nproj;
    const char* output;
  } cases[] = {
      {0.5, 0, "YABS", 1, " ERROR: K is nonpositive.\n"},
      {-1, -1, "YABS", 1, " ERROR: K is nonpositive.\n"},  // K is tested first
      {0, 100, "YABS", 1, " ERROR: r is nonpositive.\n"},
      {0.5, -3, "YABS", 0, " ERROR: K is nonpositive.\n"},  // checked without years too
      {0.5, 100, "yabs", 1, " FATAL: Bad value of PTYPE in PRODUCL.\n Value isyabs\n \n"},
  };
  for (const Case& c : cases) {
    auto s = schedule({{10, c.type}});
    s->NPROJ = c.nproj;
    StringConsole console;
    RandomState random;
    TrialVectors v(*s, 50);
    try {
      PRODUCL(*s, random, console, LogisticTrial{.r = c.r, .K = c.k}, v);
      ADD_FAILURE() << "no stop: " << c.output;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(console.output(), c.output);
  }
}

TEST(PRODUCL, NoYearsDrawNothing) {
  auto s = schedule({});
  s->CVMSY = 0.5;
  s->USECV = true;
  RandomState random;
  const RandomState before = random;
  producl(*s, 50, random);
  EXPECT_EQ(random.z1, before.z1);
  EXPECT_FALSE(random.have_spare_normal);
}

// With a CV of MSY every year projects with its own MSY, drawn around the
// trial's: replayed here from the same seed by the rule itself, with a CV
// large enough that some draws are refused.
TEST(PRODUCL, VariedMsyYearsFollowTheirOwnDraws) {
  const double cv = 1.0;
  auto s = schedule({});
  for (int i = 0; i < 40; ++i) set_projection_year(*s, ++s->NPROJ, 0.2 + 0.01 * i, "FREL");
  s->CVMSY = cv;
  s->USECV = true;
  RandomState random;
  ran_seed(random, 4711, random.z2, random.z3, random.z4);
  RandomState replay = random;
  const StepResult v = producl(*s, 800, random);

  const double msy = kR * kK / 4;
  int refused = 0;
  for (int i = 1; i <= s->NPROJ; ++i) {
    double msy_y;
    for (;;) {
      msy_y = msy * std::exp(cv * ran_normal(replay) - cv * cv / 2);
      if (msy_y > 0.25 * msy && msy_y < 4 * msy) break;
      ++refused;
    }
    const auto ode = rk4_year(logistic_production(4 * msy_y / kK, kK), v.bio(i), v.eff(i));
    expect_rel_near(v.bio(i + 1), ode.biomass, kOdeTol, "varied year");
    expect_rel_near(v.yield(i), ode.catch_, kOdeTol, "varied year");
  }
  EXPECT_GT(refused, 0);
  // Every draw, refused ones included, came from the run's generator.
  EXPECT_EQ(random.z1, replay.z1);
  EXPECT_EQ(random.z4, replay.z4);
  EXPECT_EQ(random.have_spare_normal, replay.have_spare_normal);
}

// The cap stays 4 r of the trial's r when the year's r varies.
TEST(PRODUCL, VariedMsyKeepsTheTrialsCap) {
  auto s = schedule({{5000, "YABS"}, {5000, "YABS"}, {5000, "YABS"}});
  s->CVMSY = 0.8;
  s->USECV = true;
  const StepResult v = producl(*s, 600);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(v.eff(i), 4 * kR);
}

}  // namespace
}  // namespace dorek
