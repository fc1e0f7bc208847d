#include "projection/producg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numerics/random.h"
#include "projection/producl.h"
#include "testing/projection_test_support.h"

namespace dorek {
namespace {

using projection_test::count_lines;
using projection_test::expect_rel_near;
using projection_test::generalized_production;
using projection_test::rk4_year;
using projection_test::schedule;
using projection_test::StepResult;
using projection_test::TrialVectors;

constexpr double kEps = 2.220446049250313e-16;
// The 90 sub-steps against the exact solution: the production is taken
// at each sub-step's start, so the scheme's error is of the order of one
// sub-step (1/90) times the year's relative change.
constexpr double kSchemeTol = 2e-3;
constexpr double kYieldTol = 1e-4;  // the search ends at this agreement of catch and yield

// A trial: exponent, MSY, Bmsy, and K = Bmsy / n^(1/(1-n)) as the trial
// projection derives it.
struct Trial {
  double n, msy, bmsy;
  double k() const { return bmsy / std::pow(n, 1 / (1 - n)); }
  double fmax() const { return 8 * msy / bmsy; }
};
constexpr Trial kGen{3.2, 250, 900};
constexpr Trial kFox{static_cast<double>(1.001f), 250, 900};

struct SubStepYear {
  double end, catch_, sum;
};

// The year's 90 sub-steps written out from their definition, with every
// constant formed inside the sub-step, as a reference for the step.
SubStepYear sub_steps(double b, double f, double k, double msy_y, double n, bool yield_year) {
  double c = 0, sum = 0;
  for (int j = 1; j <= 90; ++j) {
    const double gamma = std::pow(n, n / (n - 1)) / (n - 1);
    const double x = b / k;
    const double p = gamma * msy_y * (x - std::pow(x, n)) / 90;
    const double c0 = b * f / 90;
    double e = b + p - c0;
    if (yield_year ? e < kEps : e < 0) e = 0;
    const double m = (b + e) / 2;
    c = c + m * f / 90;
    sum = sum + m;
    e = e + c0 - m * f / 90;
    if (yield_year && e < kEps) return {0, c, sum};
    if (!yield_year && e < 0) e = 0;
    b = e;
  }
  return {b, c, sum};
}

// One call of the step on trial t from biomass b1.
StepResult producg(const ProjectionState& s, const Trial& t, double b1, RandomState& random) {
  StepResult v(s, b1);
  StringConsole console;
  PRODUCG(s, random, console, GeneralizedTrial{.n = t.n, .MSY = t.msy, .K = t.k(), .Bmsy = t.bmsy},
          v);
  v.output = console.output();
  return v;
}
StepResult producg(const ProjectionState& s, const Trial& t, double b1) {
  RandomState random;
  return producg(s, t, b1, random);
}

TEST(PRODUCG, FYearsMatchTheirSubStepsAndTheProductionEquation) {
  struct Case {
    Trial t;
    double b, f;
    const char* what;
  } cases[] = {
      {kGen, 600, 0.2, "generalized"},
      {kGen, 1500, 0.9, "generalized, above Bmsy and heavily fished"},
      {kFox, 700, 0.15, "Fox"},
      {kGen, 400, 0, "unfished"},
  };
  for (const Case& c : cases) {
    auto s = schedule({{c.f, "FREL"}});
    const StepResult v = producg(*s, c.t, c.b);
    const SubStepYear ref = sub_steps(c.b, c.f, c.t.k(), c.t.msy, c.t.n, false);
    EXPECT_EQ(v.eff(1), c.f) << c.what;
    EXPECT_EQ(v.bio(2), ref.end) << c.what;
    EXPECT_EQ(v.yield(1), c.f == 0 ? 0 : c.f * ref.sum / 90) << c.what;
    const auto ode = rk4_year(generalized_production(c.t.n, c.t.msy, c.t.k()), c.b, c.f);
    expect_rel_near(v.bio(2), ode.biomass, kSchemeTol, c.what);
    if (c.f > 0) expect_rel_near(v.yield(1), ode.catch_, kSchemeTol, c.what);
    EXPECT_EQ(v.output, "") << c.what;
  }
}

TEST(PRODUCG, YieldYearsFindTheFThatTakesTheYield) {
  struct Case {
    Trial t;
    double b, y;
    const char* type;
  } cases[] = {
      {kGen, 600, 180, "YABS"},
      {kGen, 1400, 500, "MSY "},  // a first guess whose catch is above the yield
      {kFox, 700, 120, "YREL"},
  };
  for (const Case& c : cases) {
    auto s = schedule({{c.y, c.type}});
    const StepResult v = producg(*s, c.t, c.b);
    EXPECT_EQ(v.yield(1), c.y) << c.type;
    // Ended by agreement: the biomass belongs to the F found.
    const SubStepYear ref = sub_steps(c.b, v.eff(1), c.t.k(), c.t.msy, c.t.n, true);
    EXPECT_EQ(v.bio(2), ref.end) << c.type;
    expect_rel_near(ref.catch_, c.y, kYieldTol, c.type);
    const auto ode = rk4_year(generalized_production(c.t.n, c.t.msy, c.t.k()), c.b, v.eff(1));
    expect_rel_near(ode.catch_, c.y, kSchemeTol, c.type);
    EXPECT_FALSE(v.at_cap(1)) << c.type;
    EXPECT_EQ(v.output, "") << c.type;
  }
}

TEST(PRODUCG, ZeroYieldTakesOnePassAtFZero) {
  auto s = schedule({{0, "YABS"}});
  const StepResult v = producg(*s, kGen, 500);
  EXPECT_EQ(v.eff(1), 0);
  EXPECT_EQ(v.yield(1), 0);
  EXPECT_EQ(v.bio(2), sub_steps(500, 0, kGen.k(), kGen.msy, kGen.n, true).end);
}

// Exponents within 1e-4 of 1 are moved off 1; 1.001 (the Fox shape's) is not.
TEST(PRODUCG, ExponentNearOneIsMovedOffOne) {
  struct Case {
    double n, used;
  } cases[] = {{1.0, 1.0001}, {0.99995, 0.9999}, {1.00005, 1.0001}, {1.001, 1.001}};
  for (const Case& c : cases) {
    auto s = schedule({{0.3, "FMSY"}});
    StringConsole console;
    RandomState random;
    TrialVectors v(*s, 800);
    PRODUCG(*s, random, console, GeneralizedTrial{.n = c.n, .MSY = 250, .K = 2500, .Bmsy = 900}, v);
    EXPECT_EQ(v.bio(2), sub_steps(800, 0.3, 2500, 250, c.used, false).end) << c.n;
  }
}

// With n = 2 the production is the logistic curve: the sub-steps come
// close to the logistic step's closed form.
TEST(PRODUCG, ExponentTwoComesCloseToTheLogisticStep) {
  auto s = schedule({{0.35, "FMSY"}, {300, "YABS"}});
  StringConsole console;
  RandomState random;
  TrialVectors g(*s, 900), l(*s, 900);
  const double r = 0.6, k = 2000;  // Bmsy = K/2, MSY = r K/4
  PRODUCG(*s, random, console, GeneralizedTrial{.n = 2.0, .MSY = r * k / 4, .K = k, .Bmsy = k / 2},
          g);
  PRODUCL(*s, random, console, LogisticTrial{.r = r, .K = k}, l);
  for (int i = 1; i <= 2; ++i) {
    expect_rel_near(g.bio(i + 1), l.bio(i + 1), kSchemeTol, "biomass");
    expect_rel_near(g.eff(i), l.eff(i), 2e-3, "F");
    expect_rel_near(g.yield(i), l.yield(i), 2e-3, "yield");
  }
}

// A yield the stock cannot give drives F to Fmax; the biomass is that of
// the pass before the cap, the stored yield the scheduled one.
TEST(PRODUCG, UnreachableYieldEndsAtFmax) {
  auto s = schedule({{2000, "YABS"}});
  const StepResult v = producg(*s, kGen, 600);
  EXPECT_EQ(v.eff(1), kGen.fmax());
  EXPECT_TRUE(v.at_cap(1));  // the catch was not taken
  EXPECT_EQ(v.yield(1), 2000);
  const double at_fmax = sub_steps(600, kGen.fmax(), kGen.k(), kGen.msy, kGen.n, true).end;
  const double unfished = sub_steps(600, 0, kGen.k(), kGen.msy, kGen.n, true).end;
  EXPECT_GT(v.bio(2), at_fmax);
  EXPECT_LT(v.bio(2), unfished);
  EXPECT_EQ(v.output, "");
}

// A search still going at pass 895 (here a negative biomass, whose power
// is not a number) writes the note and a trace line on passes 895 to 900,
// nothing more, and the run goes on.
TEST(PRODUCG, SearchWithoutConvergenceWritesNoteAndTrace) {
  auto s = schedule({{100, "YABS"}, {0.2, "FMSY"}});
  const StepResult v = producg(*s, kGen, -50);
  const std::string& out = v.output;
  EXPECT_EQ(count_lines(out), 1 + 6);
  EXPECT_TRUE(
      out.starts_with(" Note: 895 iterations in PRODG.\n"
                      "   Iter: 895   Y:1.000000E+02   Yhat:          NaN   F:      NaN\n"))
      << out;
  EXPECT_TRUE(out.ends_with("   Iter: 900   Y:1.000000E+02   Yhat:          NaN   F:      NaN\n"))
      << out;
  EXPECT_EQ(v.yield(1), 100);
  EXPECT_EQ(v.eff(2), 0.2);
}

TEST(PRODUCG, BadTypeStops) {
  auto s = schedule({{1, "FMSY"}, {1, "Fmsy"}});
  StringConsole console;
  RandomState random;
  TrialVectors v(*s, 500);
  try {
    PRODUCG(*s, random, console,
            GeneralizedTrial{.n = kGen.n, .MSY = kGen.msy, .K = kGen.k(), .Bmsy = kGen.bmsy}, v);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
  }
  EXPECT_EQ(console.output(), " FATAL: Bad value of PTYPE in PRODUCG.\n Value is 'Fmsy'\n \n");
}

TEST(PRODUCG, VariedMsyYearsFollowTheirOwnDraws) {
  const double cv = 1.0;
  auto s = schedule({});
  for (int i = 0; i < 30; ++i) set_projection_year(*s, ++s->NPROJ, 0.1 + 0.01 * i, "FMSY");
  set_projection_year(*s, ++s->NPROJ, 1e5, "YABS");  // unreachable: F = the trial's Fmax
  s->CVMSY = cv;
  s->USECV = true;
  RandomState random;
  ran_seed(random, 99, random.z2, random.z3, random.z4);
  RandomState replay = random;
  const StepResult v = producg(*s, kGen, 700, random);
  int refused = 0;
  for (int i = 1; i <= s->NPROJ; ++i) {
    double msy_y;
    for (;;) {
      msy_y = kGen.msy * std::exp(cv * ran_normal(replay) - cv * cv / 2);
      if (msy_y > 0.25 * kGen.msy && msy_y < 4 * kGen.msy) break;
      ++refused;
    }
    if (i < s->NPROJ) {
      EXPECT_EQ(v.bio(i + 1), sub_steps(v.bio(i), v.eff(i), kGen.k(), msy_y, kGen.n, false).end);
    }
  }
  EXPECT_GT(refused, 0);
  EXPECT_EQ(v.eff(s->NPROJ), kGen.fmax());
  EXPECT_EQ(random.z1, replay.z1);
  EXPECT_EQ(random.z3, replay.z3);
  EXPECT_EQ(random.have_spare_normal, replay.have_spare_normal);
}

TEST(PRODUCG, NoYearsDrawNothing) {
  auto s = schedule({});
  s->CVMSY = 0.5;
  s->USECV = true;
  RandomState random;
  const RandomState before = random;
  producg(*s, kGen, 500, random);
  EXPECT_EQ(random.z1, before.z1);
  EXPECT_FALSE(random.have_spare_normal);
}

}  // namespace
}  // namespace dorek
