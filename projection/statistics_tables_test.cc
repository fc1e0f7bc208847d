/*
 * Checks build_statistics_tables and smooth_statistics_tables against statistics worked out by
 * hand. five_trials builds a small run of five trials with known biomass, F and yield.
 * plain_statistics recomputes the statistics that a plain-percentile interval should give. The
 * tests compare whole columns, the interval type, when the yield table is built, the zero rule and
 * the smoothing switch.
 */
#include "projection/statistics_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "numerics/bootstrap_limits.h"
#include "testing/projection_test_support.h"

namespace dorek {
namespace {

using projection_test::BioTrial;
using projection_test::make_run;

// Five trials (four bootstrap values), NY = 3 (data years 1990, 1991 and
// 1992), two projection years filled by hand below.
std::unique_ptr<ProjectionRun> five_trials(
    std::initializer_list<std::pair<double, const char*>> years) {
  std::vector<BioTrial> trials;
  for (int i = 1; i <= 5; ++i) {
    const double d = i;
    trials.push_back({100 + 10 * d,
                      0.2 + 0.01 * d,
                      0,
                      {150 + d, 140 + 2 * d, 130 + 3 * d},
                      {0.1 + 0.01 * d, 0.12 + 0.01 * d}});
  }
  auto run = make_run(ProjShape::kLogistic, trials, years);
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= run->settings.NPROJ; ++k) {
      // Projection-year values are set by hand after make_run, so the trial number i and year k
      // show in each value; for example trial 2, year 1 gives BIO 120 + 14 + 1 = 135.
      run->BIO(i, run->NY + k) = 120 + 7 * i + k;
      run->EFF(i, run->NY + k - 1) = 0.15 + 0.02 * i + 0.001 * k;
      run->YIELD(i, k) = 20 + 3 * i + k;
    }
  return run;
}

// Plain-percentile statistics of x (trial 1 first) worked out here: with
// four bootstrap values sorted s1..s4, the 10 %, 25 %, 75 % and 90 %
// points are s1, s1, s3 and s4 (positions nint(P 4), at least 1).
std::array<double, 9> plain_statistics(std::vector<double> x) {
  const double est = x[0];
  std::vector<double> s(x.begin() + 1, x.end());
  std::sort(s.begin(), s.end());
  // The bias is the mean of the four bootstrap values minus the estimate; for example estimate 10
  // and values 11, 12, 13, 14 give 12.5 - 10 = 2.5, and row 3 holds it as a per cent of the
  // estimate (25).
  const double bias = std::accumulate(s.begin(), s.end(), 0.0) / 4 - est;
  // Rows 4 and 5 are the 10 % and 90 % points, rows 6 and 7 the 25 % and 75 % points, and row 8
  // their difference, which row 9 divides by the estimate.
  return {est,  bias,        100 * bias / (est + 1e-50),   s[0], s[3], s[0],
          s[2], s[2] - s[0], (s[2] - s[0]) / (est + 1e-50)};
}

void expect_column(const StatTable& t, int j, const std::array<double, 9>& want, const char* what) {
  for (int row = 1; row <= 9; ++row)
    EXPECT_NEAR(t(row, j), want[row - 1], 1e-12 * std::fabs(want[row - 1]))
        << what << " row " << row << " column " << j;
}

TEST(StatisticsTables, ColumnsHoldTheStatisticsOfEveryQuantity) {
  auto run = five_trials({{1, "YABS"}, {1, "FREL"}});
  run->settings.CITYPE = IntervalType::kPercentile;
  StringConsole console;
  build_statistics_tables(*run, console);
  // Two projection years after NY = 3 give five biomass columns.
  const int ncol = run->NY + 2;
  auto over_trials = [&](auto value) {
    std::vector<double> x;
    for (int i = 1; i <= 5; ++i) x.push_back(value(i));
    return plain_statistics(x);
  };
  for (int j = 1; j <= ncol; ++j) {
    expect_column(run->BOUT, j, over_trials([&](int i) { return run->BIO(i, j); }), "BOUT");
    expect_column(run->RBOUT, j, over_trials([&](int i) {
                    return (run->BIO(i, j) + 1e-30) / (run->BBMSY(i) + 1e-30);
                  }),
                  "RBOUT");
  }
  for (int j = 1; j < ncol; ++j) {
    expect_column(run->FOUT, j, over_trials([&](int i) { return run->EFF(i, j); }), "FOUT");
    expect_column(run->RFOUT, j, over_trials([&](int i) {
                    return (run->EFF(i, j) + 1e-30) / (run->BFMSY(i) + 1e-30);
                  }),
                  "RFOUT");
  }
  for (int k = 1; k <= 2; ++k) {
    const auto want = over_trials([&](int i) { return run->YIELD(i, k); });
    for (int row = 1; row <= 9; ++row)
      EXPECT_NEAR(run->YOUT(row, k), want[row - 1], 1e-12 * std::fabs(want[row - 1]));
  }
  // The F tables end one column earlier.
  EXPECT_EQ(run->FOUT(1, ncol), 0);
  EXPECT_EQ(run->RFOUT(1, ncol), 0);
  EXPECT_TRUE(run->settings.YLDEST);
  // Five writes of "..." make fifteen dots, one before the yield table and one before each
  // trajectory table, so bc_limits adds nothing to the console here.
  EXPECT_EQ(console.output(), "...............");
}

TEST(StatisticsTables, IntervalTypeReachesTheLimits) {
  auto run = five_trials({{1, "FMSY"}});
  run->settings.CITYPE = IntervalType::kBiasCorrected;
  StringConsole console;
  build_statistics_tables(*run, console);
  std::array<double, 5> x;
  for (int i = 1; i <= 5; ++i) x[i - 1] = run->BIO(i, 2);
  std::array<double, 11> out;
  // The same five biomass values passed through bc_limits with "BC" must give the column exactly,
  // which shows that the run's CITYPE reached the limits.
  bc_limits(console, x, out, 5, 50, "BC");
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(run->BOUT(row, 2), out[row - 1]) << row;
}

TEST(StatisticsTables, YieldTableOnlyWithAnFYear) {
  struct Case {
    const char* type;
    bool built;
  } cases[] = {{"YABS", false}, {"YREL", false}, {"MSY ", false}, {"FREL", true}, {"FMSY", true}};
  for (const Case& c : cases) {
    auto run = five_trials({{1, "YABS"}, {1, c.type}});
    run->YOUT(1, 1) = -7;  // a mark
    StringConsole console;
    build_statistics_tables(*run, console);
    EXPECT_EQ(run->settings.YLDEST, c.built) << c.type;
    // A table built covers every projection year, yield-type years too.
    EXPECT_EQ(run->YOUT(1, 1), c.built ? run->YIELD(1, 1) : -7) << c.type;
    // Without the yield table only the four trajectory writes show, twelve dots.
    EXPECT_EQ(console.output(), c.built ? "..............." : "............") << c.type;
  }
}

// Statistics below 1e-30 in magnitude become 0 in the trajectory tables,
// not in the yield table.
TEST(StatisticsTables, TinyStatisticsBecomeZero) {
  auto run = five_trials({{1, "FMSY"}});
  // With trials 2 to 5 at 0 the bootstrap values are all zero, so in columns 1 to 3 the estimate
  // and bias are set by trial 1 alone.
  for (int i = 2; i <= 5; ++i) {
    run->BIO(i, 1) = 0;
    run->BIO(i, 2) = 0;
    run->BIO(i, 3) = 0;
  }
  run->BIO(1, 1) = 5e-31;  // estimate and bias -5e-31: 0
  run->BIO(1, 2) = 2e-30;  // -2e-30 stays
  run->BIO(1, 3) = 1e-30;  // exactly 1e-30 stays
  for (int i = 1; i <= 5; ++i) run->YIELD(i, 1) = 5e-31;
  StringConsole console;
  build_statistics_tables(*run, console);
  EXPECT_EQ(run->BOUT(1, 1), 0);
  EXPECT_EQ(run->BOUT(2, 1), 0);
  EXPECT_EQ(run->BOUT(1, 2), 2e-30);
  EXPECT_EQ(run->BOUT(2, 2), -2e-30);
  EXPECT_EQ(run->BOUT(1, 3), 1e-30);
  // The yield table has no zero rule, so trial 1's 5e-31 survives as its estimate.
  EXPECT_EQ(run->YOUT(1, 1), 5e-31);
}

TEST(StatisticsTables, SmoothingOnlyWhenAsked) {
  for (bool smooth : {false, true}) {
    auto run = five_trials({{1, "YABS"}});
    run->settings.DO_SMOOTH = smooth;
    // Column 3 of each table far outside its predecessors' ratios.
    for (StatTable* t : {&run->RBOUT, &run->BOUT, &run->RFOUT, &run->FOUT}) {
      for (int j = 1; j <= 4; ++j) {
        (*t)(1, j) = 1;
        (*t)(4, j) = j == 3 ? 0.1 : 0.9;
        (*t)(5, j) = 1.1;
      }
    }
    // NY = 4 makes column 3 the only smoothed column (columns 3 to NY - 1); its lower ratio 0.1 is
    // under half of 0.9, so it becomes 0.9 times the estimate 1.
    run->NY = 4;
    StringConsole console;
    smooth_statistics_tables(*run, console);
    // Smoothing adds four "..." before the closing "..." and the line end.
    EXPECT_EQ(console.output(), smooth ? "...............\n" : "...\n");
    for (const StatTable* t : {&run->RBOUT, &run->BOUT, &run->RFOUT, &run->FOUT})
      EXPECT_EQ((*t)(4, 3), smooth ? 0.9 : 0.1);
  }
}

}  // namespace
}  // namespace dorek
