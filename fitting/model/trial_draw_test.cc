/*
 * Tests the pieces of a bootstrap draw. These are the residual position of a uniform draw, the
 * resample base and the pseudo data built on a hand-set three-year state, the trial values for
 * exponents 2 and 3, and the replacement table. Scripted draws stand in for the random stream, so
 * each pseudo value can be traced to a known residual.
 */
#include "fitting/model/trial_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "testing/fit_records.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

using testing_data::make_state;

constexpr double kExact = 1e-15;  // relative: the same formula evaluated in another order

// Position is the integer part of nresid × u + 1 - 1e-50. For 1800 × 0.99999999975886 ≈
// 1799.9999996, adding 1 truncates to 1800, so the highest draw stays in range.
TEST(ResamplePosition, CoversOneToNresid) {
  EXPECT_EQ(resample_position(4, 8.31e-12), 1);
  EXPECT_EQ(resample_position(4, 0.2499999), 1);
  EXPECT_EQ(resample_position(4, 0.25), 2);
  EXPECT_EQ(resample_position(4, 0.5), 3);
  EXPECT_EQ(resample_position(1800, 0.99999999975886), 1800);
}

// A tiny data set: a "CC" series and an "I1" index over three years, the
// index missing in year 2, with a model state set by hand.
std::unique_ptr<FitState> tiny_state(CondType cond) {
  auto s = make_state(ModelType::kLogistic, cond, ObjFnType::kSSE, 5,
                      {SeriesType::kCC, SeriesType::kI1});
  s->NYR = 3;
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // The index, series 2, is missing in year 2.
      s->OBSFLAG(i, j) = (i == 2 && j == 2) ? 0 : 1;
      // The missing entry gets an OBSSD of -1e100, a value that none of the expected numbers use.
      s->OBSSD(i, j) = s->OBSFLAG(i, j) ? 0.5 + 0.1 * i + 0.01 * j : -1e100;
      s->RESID(i, j) = s->OBSFLAG(i, j) ? 0.02 * i - 0.03 * j : 0.0;
      // Each table has its own magnitude (EST 11..23, EFFHAT 101..203, OBS 1001..2003, EFFORT
      // 2001..4003), so a value read from the wrong table shows up.
      s->EST(i, j) = 10.0 * i + j;
      s->EFFHAT(i, j) = 100.0 * i + j;
      s->OBS(i, j) = 1000.0 * i + j;
      s->EFFORT(i, j) = 2000.0 * i + j;
    }
  }
  s->RESIDFAC = 1.5;
  return s;
}

TEST(BuildResampleBase, FittedValuesAndResidualsSeriesByYear) {
  // Both conditionings are run, because the catch series switches between effort and catch.
  for (CondType cond : {CondType::kYield, CondType::kEffort}) {
    auto s = tiny_state(cond);
    ResampleBase base;
    build_resample_base(*s, base);
    // The catch series is fitted in effort under "YLD", in catch under "EFT".
    for (int j = 1; j <= 3; ++j) {
      EXPECT_EQ(base.fitted(1, j), cond == CondType::kYield ? 100.0 + j : 10.0 + j);
      EXPECT_EQ(base.fitted(2, j), 20.0 + j);
    }
    // Series outer, years inner; the missing index value has no residual.
    std::vector<double> expected;
    // The five flagged pairs, in series-outer order.
    for (auto [i, j] : {std::pair{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}})
      expected.push_back(1.5 * s->RESID(i, j) / s->OBSSD(i, j));
    EXPECT_EQ(base.residuals, expected);
    StringConsole console;
    // Only the ascending order is checked after the sort.
    sort_residuals(console, base);
    EXPECT_TRUE(std::is_sorted(base.residuals.begin(), base.residuals.end()));
  }
}

TEST(MakePseudoData, YearsOuterSeriesInner) {
  for (CondType cond : {CondType::kYield, CondType::kEffort}) {
    auto s = tiny_state(cond);
    ResampleBase base;
    build_resample_base(*s, base);
    // Residuals set by hand, so that each position maps to a known value.
    base.residuals = {-0.3, -0.1, 0.2, 0.4};  // r(1..4)
    // Scripted draws and the positions they give: 4u + 1 -> 1, 2, 3, 4, 4.
    const std::vector<double> draws = {0.1, 0.3, 0.6, 0.9, 0.99};
    size_t next = 0;
    auto scripted = [&] { return draws.at(next++); };
    // A copy, used to check that entries not drawn keep their values.
    const FitState before = *s;
    make_pseudo_data(*s, base, scripted);
    // draws.at throws on a sixth draw, and this check catches too few draws.
    EXPECT_EQ(next, draws.size()) << "one draw per used observation";

    // Draw order: (1,1), (2,1), (1,2), (1,3), (2,3); (2,2) is missing.
    struct Expected {
      int i, j, k;
    };
    const Expected order[] = {{1, 1, 1}, {2, 1, 2}, {1, 2, 3}, {1, 3, 4}, {2, 3, 4}};
    for (const Expected& e : order) {
      // For (1,1) under "EFT", v = 11 e^(0.61 × -0.3), with OBSSD(1,1) = 0.5 + 0.1 + 0.01.
      const double v =
          base.fitted(e.i, e.j) * std::exp(s->OBSSD(e.i, e.j) * base.residuals[e.k - 1]);
      // Series 1 is the "CC" series, fitted in effort under "YLD".
      if (e.i == 1 && cond == CondType::kYield) {
        EXPECT_EQ(s->EFFORT(e.i, e.j), v) << "effort of the catch series, year " << e.j;
        EXPECT_EQ(s->OBS(e.i, e.j), before.OBS(e.i, e.j)) << "catches are kept";
      } else {
        EXPECT_EQ(s->OBS(e.i, e.j), v) << "series " << e.i << ", year " << e.j;
        EXPECT_EQ(s->EFFORT(e.i, e.j), before.EFFORT(e.i, e.j));
      }
    }
    EXPECT_EQ(s->OBS(2, 2), before.OBS(2, 2)) << "the missing value keeps its value";
    // Row 0 holds totals, which are left to sum_catch.
    EXPECT_EQ(s->OBS(0, 1), before.OBS(0, 1)) << "totals are left to sum_catch";
  }
}

// For n = 2: phi is 0.5, brel is 300 / 500 = 0.6 (made inexact by the 1e-50), frel is 0.3 / 0.25 =
// 1.2, and yrel is 4 × 0.3 × 0.7 = 0.84.
TEST(TrialValues, LogisticAndGeneralized) {
  auto s = make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 10,
                      {SeriesType::kCC, SeriesType::kI1});
  s->BIOMASS(11) = 300.0;
  s->BMSY = 500.0;
  s->K = 1000.0;
  s->FMORT(0, 10) = 0.3;
  s->EMSY(1) = 200.0;
  s->EMSY(2) = 250.0;
  SeriesArray<double> q;
  q(1) = 0.001;
  q(2) = 0.0008;
  const TrialValues t = trial_values(*s, testing::estimates(0.8, 125.0, 0.25, q, 2.0));
  EXPECT_EQ(t.b1k, 0.8);
  EXPECT_EQ(t.msy, 125.0);
  EXPECT_EQ(t.fmsy, 0.25);
  EXPECT_EQ(t.n, 2.0);
  EXPECT_EQ(t.phi, 0.5);
  EXPECT_EQ(t.bmsy, 500.0);
  EXPECT_EQ(t.k, 1000.0);
  EXPECT_NEAR(t.brel, 0.6, kExact);
  EXPECT_NEAR(t.frel, 1.2, kExact);
  EXPECT_NEAR(t.yrel, 4 * 0.3 * (1 - 0.3), kExact);  // 4x(1 - x)
  EXPECT_EQ(t.q(2), 0.0008);
  EXPECT_EQ(t.emsy(2), 250.0);

  // n = 3: gamma = 3^(3/2)/2, Ye./MSY = gamma (x - x^3), phi = 3^(-1/2).
  const TrialValues g = trial_values(*s, testing::estimates(0.8, 125.0, 0.25, q, 3.0));
  EXPECT_EQ(g.n, 3.0);
  // x^3 = 0.3^3 = 0.027.
  EXPECT_NEAR(g.yrel, std::pow(3.0, 1.5) / 2.0 * (0.3 - 0.027), kExact);
  EXPECT_NEAR(g.phi, 1.0 / std::sqrt(3.0), kExact);
}

// Code 2 is expected to be the table's not-finite code, which raises N_NOCONV like
// non-convergence.
TEST(ReplacementFor, NotesAndCounters) {
  struct Case {
    int code;
    const char* note;
    int BootCounters::*counter;
  };
  const Case cases[] = {
      {1, "NOTE: No convergence. Pending trial will be replaced.", &BootCounters::N_NOCONV},
      {2, "NOTE: Objective or estimate not finite. Pending trial will be replaced.",
       &BootCounters::N_NOCONV},
      {10, "NOTE: MSY at lower bound. Pending trial will be replaced.", &BootCounters::N_MSY},
      {11, "NOTE: MSY at upper bound. Pending trial will be replaced.", &BootCounters::N_MSY},
      {20, "NOTE: q at lower bound. Pending trial will be replaced.", &BootCounters::N_Q},
      {21, "NOTE: q at upper bound. Pending trial will be replaced.", &BootCounters::N_Q},
      {30, "NOTE: Fmsy at lower bound. Pending trial will be replaced.", &BootCounters::N_FMSY},
      {31, "NOTE: Fmsy at upper bound. Pending trial will be replaced.", &BootCounters::N_FMSY},
      {35, "NOTE: MSY >= K. Pending trial will be replaced.", &BootCounters::N_MSY},
      {40, "NOTE: Bmsy/K at lower bound. Pending trial will be replaced.", &BootCounters::N_PHI},
      {41, "NOTE: Bmsy/K estimate at upper bound. Pending trial will be replaced.",
       &BootCounters::N_PHI},
      {50, "NOTE: B1/K at lower bound. Pending trial will be replaced.", &BootCounters::N_B1K},
      {51, "NOTE: B1/K at upper bound. Pending trial will be replaced.", &BootCounters::N_B1K},
  };
  for (const Case& c : cases) {
    const Replacement* r = replacement_for(c.code);
    ASSERT_NE(r, nullptr) << c.code;
    EXPECT_STREQ(r->note, c.note);
    EXPECT_EQ(r->counter, c.counter) << c.code;
  }
  // Codes absent from the table, 0 among them, return nullptr: the draw is accepted.
  for (int accepted : {0, 3, 12, 36, 100}) EXPECT_EQ(replacement_for(accepted), nullptr);
}

}  // namespace
}  // namespace dorek
