/*
 * Tests InitSimp, which fills the vertices of the simplex store from a fit's estimates or around
 * the best point found. Each test builds a restart state, a stream and a FitContext over a
 * constant objective. It then checks ss.psimp against values recomputed from a copy of the stream
 * taken before the call. Replaying the same uniform and normal draws in the same order pins both
 * the values and the order of the draws. Comparing the two streams afterwards shows the call made
 * exactly as many draws as the replay.
 */
#include "fitting/model/restart_simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/console.h"
#include "fitting/control/position.h"
#include "numerics/random.h"
#include "testing/fit_records.h"
#include "testing/restart_test_state.h"

namespace dorek {
namespace {

using restart_testing::ConstantObjective;
using restart_testing::restart_state;

// Five elements: B1/K, MSY, Fmsy, q(1) and q(2). B1/K is held by its EFLAG, and q(2) belongs to a
// biomass series fixed at 1, so only elements 2 to 4 are drawn.
TEST(InitSimp, VerticesAreDrawnInTheirOrder) {
  auto s = restart_state();
  s->NQ = 2;
  s->NPARM = 5;
  s->QTYPE(2) = SeriesType::kB1;  // q fixed at 1
  s->QGUES(2) = s->QMIN(2) = s->QMAX(2) = 1;
  s->EFLAG(5) = 0;
  s->EFLAG(1) = 0;  // B1/K held at its guess
  s->CONDTYPE = CondType::kYield;
  s->MAXF = 0.5;
  StringConsole console;
  RandomState rng;
  ran_seed(rng, 987654, rng.z2, rng.z3, rng.z4);
  SimplexState ss;
  ConstantObjective f;
  FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(f)};
  SeriesArray<double> q;
  q(1) = 0.02, q(2) = 7;  // q(2) of a biomass series is 1 whatever is passed
  // The expected values are replayed from this copy, taken before InitSimp makes any draw.
  RandomState replay = rng;
  InitSimp(ctx, SimplexStart::kFromEstimates, 0, testing::estimates(0.7, 120, 0.35, q));

  // The same draws, element by element: MSY, Fmsy, q(1) of vertices 2..6.
  auto u = [&] { return ran_uniform(replay); };
  auto z = [&] { return ran_normal(replay); };
  // Repeats a draw until it lies strictly inside (lo, hi).
  auto redraw = [](auto draw, double lo, double hi) {
    double x;
    do x = draw();
    while (!(lo < x && x < hi));
    return x;
  };
  // Tries up to 2000 normal draws of g e^(2.2 z), then falls back to one uniform draw over the
  // bounds. For g = 100 and bounds (10, 1000), a draw is kept when |z| < ln 10 / 2.2, about 1.05.
  auto lognormal = [&](double g, double lo, double hi) {
    for (int k = 0; k < 2000; ++k) {
      const double x = g * std::exp(2.2 * z());
      if (lo < x && x < hi) return x;
    }
    return lo + u() * (hi - lo);
  };
  // Indexed [vertex][element] from 1, like psimp; row 0 and column 0 are unused.
  double expect[7][6] = {};
  expect[1][1] = 0.7, expect[1][2] = 120, expect[1][3] = 0.35, expect[1][4] = 0.02;
  // Vertex 2 scales 100, 0.3 and 0.01 by 0.8 + 0.4u, redrawing until each lies strictly inside its
  // bounds.
  expect[2][2] = redraw([&] { return (0.8 + 0.4 * u()) * 100; }, 10, 1000);
  expect[2][3] = redraw([&] { return (0.8 + 0.4 * u()) * 0.3; }, 0.01, 1.5);
  expect[2][4] = redraw([&] { return (0.8 + 0.4 * u()) * 0.01; }, 1e-4, 1);
  // Vertex 3 lies in the top fifth of each range: MSYRANGE 990 = 1000 - 10 and FMSYRANGE 1.49 =
  // 1.5 - 0.01.
  expect[3][2] = 10 + (0.8 + 0.2 * u()) * 990;
  expect[3][3] = 0.01 + (0.8 + 0.2 * u()) * 1.49;
  expect[3][4] = 1e-4 + (0.8 + 0.2 * u()) * (1 - 1e-4);
  // Vertex 4 lies in the lowest quarter. Its largest Fmsy here, 0.01 + 0.25 × 1.49 = 0.3825, stays
  // under the MAXF cap of 0.5.
  expect[4][2] = 10 + 0.25 * u() * 990;
  expect[4][3] = std::min(0.01 + 0.25 * u() * 1.49, 0.5);
  expect[4][4] = 1e-4 + 0.25 * u() * (1 - 1e-4);
  // Vertices 5 and 6 draw all three elements lognormally, element by element.
  for (int v = 5; v <= 6; ++v) {
    expect[v][2] = lognormal(100, 10, 1000);
    expect[v][3] = std::min(lognormal(0.3, 0.01, 1.5), 0.5);  // "YLD": capped at MAXF
    expect[v][4] = lognormal(0.01, 1e-4, 1);
  }
  for (int v = 2; v <= 6; ++v) expect[v][1] = 0.7;  // not estimated: the caller's value
  for (int v = 1; v <= 6; ++v) expect[v][5] = 1.0;  // biomass series
  // Exact equality holds because the replay repeats the same arithmetic on the same draws.
  for (int v = 1; v <= 6; ++v) {
    for (int j = 1; j <= 5; ++j) {
      SCOPED_TRACE(::testing::Message() << "vertex " << v << " element " << j);
      EXPECT_EQ(ss.psimp(v, j), expect[v][j]);
    }
  }
  EXPECT_EQ(replay.z1, rng.z1);  // no draw more, no draw less
  // A normal value held back by the stream must match too, so one normal draw too many or too few
  // is caught.
  EXPECT_EQ(replay.have_spare_normal, rng.have_spare_normal);
}

// The ranges are computed on the first call only. Narrowing MSYMIN and MSYMAX afterwards leaves
// MSYRANGE at 990, and kAroundBest puts PBEST at vertex 1.
TEST(InitSimp, RangesAreThoseOfTheFirstCallAndMode2StartsAtPbest) {
  auto s = restart_state();
  StringConsole console;
  RandomState rng;
  SimplexState ss;
  ConstantObjective f;
  FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(f)};
  SeriesArray<double> q;
  q(1) = 0.01;
  InitSimp(ctx, SimplexStart::kFromEstimates, 0, testing::estimates(0.8, 100, 0.3, q));
  EXPECT_EQ(ss.MSYRANGE, 990);
  EXPECT_EQ(ss.FMSYRANGE, 1.49);
  s->MSYMIN = 50, s->MSYMAX = 500;  // narrowed later in the run
  ss.PBEST = {0.5, 200, 0.2, 0.05};
  InitSimp(ctx, SimplexStart::kAroundBest, 1, testing::estimates(0.8, 100, 0.3, q));
  EXPECT_EQ(ss.MSYRANGE, 990);
  EXPECT_FALSE(ss.FIRSTCALL);
  // PBEST holds element j at [j - 1].
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(ss.psimp(1, j), ss.PBEST[j - 1]);
}

// Under GENFIT with only EFLAG(5) set, only the exponent column is drawn. Vertex 2 is drawn
// lognormally around the exponent within PWRMIN and PWRMAX. Vertices 3 to 6 are drawn as positions
// in PHIMIN..PHIMAX and mapped through pos2exp.
TEST(InitSimp, ExponentColumnOfAGenfitSimplex) {
  struct Case {
    const char* name;
    double exponent, pwrmin, pwrmax;
  };
  const Case cases[] = {
      {"exponent 2 within the position range 0.2 to 0.8", 2.0, pos2exp(0.2), pos2exp(0.8)},
      // 0 e^(0.5 z) = 0 lies inside (-1, 1): one normal draw gives it.
      {"exponent 0 within bounds around 0", 0.0, -1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = restart_state();
    s->MODELTYPE = ModelType::kGenfit;
    s->MODELSHAPE = ModelShape::kGeneralized;
    s->MODCONTYPE = ModConType::kGenEft;
    s->NPARM = 5;
    for (int j = 1; j <= 4; ++j) s->EFLAG(j) = 0;  // only the exponent is drawn
    s->EFLAG(5) = 1;
    s->PHIMIN = 0.2, s->PHIMAX = 0.8;
    s->PWRMIN = c.pwrmin, s->PWRMAX = c.pwrmax;
    StringConsole console;
    RandomState rng;
    ran_seed(rng, 24680, rng.z2, rng.z3, rng.z4);
    SimplexState ss;
    ConstantObjective f;
    FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(f)};
    SeriesArray<double> q;
    q(1) = 0.01;
    RandomState replay = rng;
    InitSimp(ctx, SimplexStart::kFromEstimates, 0,
             testing::estimates(0.8, 100, 0.3, q, c.exponent));

    auto u = [&] { return ran_uniform(replay); };
    double v2;
    // Redraws e^(0.5 z) times the exponent until it is strictly inside the bounds.
    do v2 = c.exponent * std::exp(0.5 * ran_normal(replay));
    while (!(c.pwrmin < v2 && v2 < c.pwrmax));
    const double range = 0.8 - 0.2;  // PHIRANGE of the first call
    // Vertex 3 takes a position from 0.2 + 0.8 × 0.6 = 0.68 up to 0.8.
    const double v3 = pos2exp(0.2 + (0.8 + 0.2 * u()) * range);
    // Vertex 4 takes a position from 0.2 up to 0.2 + 0.25 × 0.6 = 0.35.
    const double v4 = pos2exp(0.2 + 0.25 * u() * range);
    // Vertices 5 and 6 take positions uniform over the whole range.
    const double v5 = pos2exp(0.2 + u() * range);
    const double v6 = pos2exp(0.2 + u() * range);
    EXPECT_EQ(ss.psimp(1, 5), c.exponent);
    EXPECT_EQ(ss.psimp(2, 5), v2);
    EXPECT_EQ(ss.psimp(3, 5), v3);
    EXPECT_EQ(ss.psimp(4, 5), v4);
    EXPECT_EQ(ss.psimp(5, 5), v5);
    EXPECT_EQ(ss.psimp(6, 5), v6);
    EXPECT_EQ(replay.z1, rng.z1);  // no draw more, no draw less
    EXPECT_EQ(replay.have_spare_normal, rng.have_spare_normal);
  }
}

// Vertex 4's Fmsy is 0.01 + 0.25u × 1.49, which exceeds 0.011 once u is above about 0.0027, so the
// cap sets it to 0.011.
TEST(InitSimp, Vertex4CapsFmsyAtMaxfUnderEffortConditioningToo) {
  auto s = restart_state();
  s->MAXF = 0.011;  // below every FMSYMIN + 0.25 u FMSYRANGE but the smallest
  StringConsole console;
  RandomState rng;
  SimplexState ss;
  ConstantObjective f;
  FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(f)};
  SeriesArray<double> q;
  q(1) = 0.01;
  InitSimp(ctx, SimplexStart::kFromEstimates, 0, testing::estimates(0.8, 100, 0.3, q));
  EXPECT_EQ(ss.psimp(4, 3), 0.011);
  EXPECT_GT(ss.psimp(5, 3), 0.011);  // vertices 5 on: capped under "YLD" only
}

}  // namespace
}  // namespace dorek
