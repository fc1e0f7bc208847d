#include "projection/smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace dorek {
namespace {

// A table whose columns 1..n hold the point estimate, the lower and upper
// 80 % limits and, in the 50 % rows, the same limits; rows 2, 3, 8 and 9
// hold marks that smoothing must leave alone.
std::unique_ptr<StatTable> table(const std::vector<double>& est, const std::vector<double>& lo,
                                 const std::vector<double>& hi) {
  auto t = std::make_unique<StatTable>();
  for (size_t c = 0; c < est.size(); ++c) {
    const int j = static_cast<int>(c) + 1;
    (*t)(1, j) = est[c];
    (*t)(2, j) = 20 + j;
    (*t)(3, j) = 30 + j;
    (*t)(4, j) = lo[c];
    (*t)(5, j) = hi[c];
    (*t)(6, j) = lo[c];
    (*t)(7, j) = hi[c];
    (*t)(8, j) = hi[c] - lo[c];
    (*t)(9, j) = 90 + j;
  }
  return t;
}

void expect_limits(const StatTable& t, int j, double lo, double hi) {
  EXPECT_EQ(t(4, j), lo) << "column " << j;
  EXPECT_EQ(t(5, j), hi) << "column " << j;
  EXPECT_EQ(t(6, j), lo) << "column " << j;
  EXPECT_EQ(t(7, j), hi) << "column " << j;
}

TEST(SmoothCiTable, WorkedExample) {
  auto t = table({1, 1, 1, 1, 1}, {0.8, 0.8, 0.3, 0.7, 0.1}, {1.2, 1.2, 2.0, 1.3, 9});
  smooth_ci_table(*t, 5);
  expect_limits(*t, 1, 0.8, 1.2);
  expect_limits(*t, 2, 0.8, 1.2);
  // 0.3 < 0.5 x 0.8 and 2.0 > 1.5 x 1.2.
  expect_limits(*t, 3, 0.8, 1.2);
  // Column 4 compares with the unsmoothed ratios of column 3: the means
  // are 0.55 and 1.6, and neither 0.7 nor 1.3 is replaced.
  expect_limits(*t, 4, 0.7, 1.3);
  // Column NY (the first projection year) is never smoothed.
  expect_limits(*t, 5, 0.1, 9);
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ((*t)(1, j), 1);
    EXPECT_EQ((*t)(2, j), 20 + j);
    EXPECT_EQ((*t)(3, j), 30 + j);
    EXPECT_EQ((*t)(9, j), 90 + j);
  }
  // The interquartile range keeps its unsmoothed value.
  EXPECT_EQ((*t)(8, 3), 2.0 - 0.3);
}

TEST(SmoothCiTable, LimitsScaleWithTheEstimate) {
  auto t = table({10, 20, 40, 80}, {8, 16, 12, 64}, {12, 24, 100, 96});
  smooth_ci_table(*t, 4);
  expect_limits(*t, 3, 0.8 * 40, 1.2 * 40);  // a times the column's estimate
}

TEST(SmoothCiTable, ThresholdsAreStrict) {
  // Ratios of exactly 0.5 a and 1.5 a (a = 0.5 and 1, powers of two).
  auto t = table({1, 1, 1, 1}, {0.5, 0.5, 0.25, 0.5}, {1, 1, 1.5, 1});
  smooth_ci_table(*t, 4);
  expect_limits(*t, 3, 0.25, 1.5);
}

TEST(SmoothCiTable, ZeroEstimatesCountWithRatioZero) {
  // Both predecessors below 2^-52: a = 0. A positive upper limit becomes
  // 0; a positive lower limit stays, a negative one becomes 0.
  auto t = table({0, 1e-17, 2, 2, 1}, {0, 0, 1, -1, 1}, {5, 5, 3, 3, 1});
  smooth_ci_table(*t, 5);
  expect_limits(*t, 3, 1, 0);
  // Column 4: a lower mean of (0 + 0.5)/2; -0.5 < 0.125 is replaced.
  EXPECT_EQ((*t)(4, 4), 0.25 * 2);
}

TEST(SmoothCiTable, ColumnsItNeverTouches) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> est, lo, hi;
    int ny;
    const char* what;
  } cases[] = {
      {{1, 1, 1}, {0.8, 0.8, 0.01}, {1.2, 1.2, 50}, 3, "NY of 3: nothing is smoothed"},
      {{1, 1, 0, 1}, {0.8, 0.8, -5, 0.8}, {1.2, 1.2, 5, 1.2}, 4, "an estimate of 0"},
      {{1, 1, nan, 1}, {0.8, 0.8, 0.01, 0.8}, {1.2, 1.2, 50, 1.2}, 4, "a NaN estimate"},
      {{1, nan, 1, 1}, {0.8, 0.8, 0.01, 0.8}, {1.2, 1.2, 50, 1.2}, 4, "a NaN ratio before"},
      {{1, 1, 1, 1, 1, 1},
       {0.8, 0.8, 0.8, 0.8, 0.01, 0.01},
       {1.2, 1.2, 1.2, 1.2, 50, 50},
       5,
       "columns NY and later"},
  };
  for (const Case& c : cases) {
    auto t = table(c.est, c.lo, c.hi);
    const StatTable before = *t;
    smooth_ci_table(*t, c.ny);
    for (int j = 1; j <= static_cast<int>(c.est.size()); ++j)
      for (int row = 1; row <= kStatRows; ++row) {
        const double a = before(row, j), b = (*t)(row, j);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
            << c.what << " row " << row << " col " << j;
      }
  }
}

TEST(SmoothCiTable, LowerAndUpperRowsAreSmoothedOnTheirOwn) {
  auto t = table({1, 1, 1, 1}, {0.8, 0.8, 0.3, 0.8}, {1.2, 1.2, 1.2, 1.2});
  (*t)(6, 3) = 0.7;  // the 50 % lower limit is within its bounds
  (*t)(7, 3) = 3.0;  // the 50 % upper limit is not
  smooth_ci_table(*t, 4);
  EXPECT_EQ((*t)(4, 3), 0.8);
  EXPECT_EQ((*t)(5, 3), 1.2);
  EXPECT_EQ((*t)(6, 3), 0.7);
  EXPECT_EQ((*t)(7, 3), 1.2);
}

}  // namespace
}  // namespace dorek
