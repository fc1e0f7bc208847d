/*
 * Checks SSORT against a goto-for-goto transcription of SLATEC's quicksort, so that every
 * interchange, and therefore the order of companions among equal keys, must match and not just the
 * sorted result. The tests also cover the two argument errors, which are caught through
 * StringConsole and ProgramStop, a few hand-traced cases, the rule that only the first n values
 * move, and inputs containing NaN. Each companion array starts as the original positions 0..n-1,
 * which lets a test follow where every value went.
 */
#include "numerics/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace dorek {
namespace {

// SLATEC's quicksort written the way the library writes it: 1-based
// arrays, labelled steps and jumps, the three-element pivot set-up with
// pivot fraction R, a stack of pending segments and the straight insertion
// pass over short segments (which this partitioning never leaves work for).
void slatec_reference(std::vector<double>& xv, std::vector<double>& yv, int kflag) {
  const int nn = static_cast<int>(xv.size());
  const bool with_y = std::abs(kflag) == 2;
  // The arrays get two extra slots so that the 1-based data sits at 1..nn. Decreasing sorts negate
  // the keys on the way in and again on the way out at L190, as SSORT does.
  std::vector<double> x(nn + 2), y(nn + 2);
  for (int n = 0; n < nn; ++n) {
    x[n + 1] = kflag < 0 ? -xv[n] : xv[n];
    if (with_y) y[n + 1] = yv[n];
  }
  // The stack of pending segments is indexed from m = 1, so m == 0 after a pop means nothing is
  // left.
  int il[40], iu[40];
  int m = 1, i = 1, j = nn, k, l, ij;
  // The first step at L20 takes r from 0.375 to 0.4140625. For a segment from 1 to 10 the pivot
  // index is then 1 + int(9 * 0.4140625) = 4.
  double r = 0.375, t, tt, ty = 0, tty;
L20:
  if (i == j) goto L60;
  if (r <= 0.5898437) {
    r = r + 3.90625e-2;
  } else {
    r = r - 0.21875;
  }
L30:
  k = i;
  ij = i + static_cast<int>((j - i) * r);
  t = x[ij];
  if (with_y) ty = y[ij];
  // This is the median of three. Afterwards x[i] <= t <= x[j], so the scans at L40 and L50 stop at
  // i and j at the latest. The pivot's companion travels in ty.
  if (x[i] > t) {
    x[ij] = x[i];
    x[i] = t;
    t = x[ij];
    if (with_y) {
      y[ij] = y[i];
      y[i] = ty;
      ty = y[ij];
    }
  }
  l = j;
  if (x[j] < t) {
    x[ij] = x[j];
    x[j] = t;
    t = x[ij];
    if (with_y) {
      y[ij] = y[j];
      y[j] = ty;
      ty = y[ij];
    }
    if (x[i] > t) {
      x[ij] = x[i];
      x[i] = t;
      t = x[ij];
      if (with_y) {
        y[ij] = y[i];
        y[i] = ty;
        ty = y[ij];
      }
    }
  }
L40:
  l = l - 1;
  if (x[l] > t) goto L40;
L50:
  k = k + 1;
  if (x[k] < t) goto L50;
  // When k equals l, the swap exchanges an element with itself. This matches sort.cc, which breaks
  // only when u > d.
  if (k <= l) {
    tt = x[l];
    x[l] = x[k];
    x[k] = tt;
    if (with_y) {
      tty = y[l];
      y[l] = y[k];
      y[k] = tty;
    }
    goto L40;
  }
  // The larger part is pushed and the smaller one is continued, which keeps the stack shallow.
  if (l - i > j - k) {
    il[m] = i;
    iu[m] = l;
    i = k;
    m = m + 1;
  } else {
    il[m] = k;
    iu[m] = j;
    j = l;
    m = m + 1;
  }
  goto L70;
L60:
  m = m - 1;
  if (m == 0) goto L190;
  i = il[m];
  j = iu[m];
L70:
  if (j - i >= 1) goto L30;
  // Because the scans stop inside the segment, a segment is never empty, so i equals j here. L20
  // then goes straight to L60, which means r is stepped only once, before the first partition.
  if (i == 1) goto L20;
  i = i - 1;
// With j equal to i, this insertion pass falls through to L60 immediately: i - 1 followed by + 1
// gives back i.
L80:
  i = i + 1;
  if (i == j) goto L60;
  t = x[i + 1];
  if (with_y) ty = y[i + 1];
  if (x[i] <= t) goto L80;
  k = i;
L90:
  x[k + 1] = x[k];
  if (with_y) y[k + 1] = y[k];
  k = k - 1;
  if (t < x[k]) goto L90;
  x[k + 1] = t;
  if (with_y) y[k + 1] = ty;
  goto L80;
L190:
  for (int n = 0; n < nn; ++n) {
    xv[n] = kflag < 0 ? -x[n + 1] : x[n + 1];
    if (with_y) yv[n] = y[n + 1];
  }
}

TEST(Ssort, ArgumentErrorsEndTheProgram) {
  const std::string not_positive =
      " SSORT Error: Number of values to be sorted was not positive.\n";
  const std::string bad_k = " SSORT Error: Sort control parameter, K, was not 2, 1, -1, OR -2.\n";
  struct Case {
    int n, k;
    const std::string& message;
  } cases[] = {
      {0, 1, not_positive},  {-1, 2, not_positive}, {0, 0, not_positive},  // n is tested first
      {-5, 7, not_positive}, {3, 0, bad_k},         {3, 3, bad_k},
      {3, -3, bad_k},        {1, 0, bad_k},
  };
  for (const Case& c : cases) {
    // The arrays hold 3 values, but only n and k decide whether the program stops.
    double x[3] = {3, 1, 2}, y[3] = {0, 0, 0};
    StringConsole console;
    try {
      SSORT(console, x, y, c.n, c.k);
      ADD_FAILURE() << "no stop for n " << c.n << " k " << c.k;
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(console.output(), c.message) << "n " << c.n << " k " << c.k;
  }
}

TEST(Ssort, NamedCases) {
  struct Case {
    std::vector<double> x, y;
    int k;
    std::vector<double> want_x, want_y;
    const char* what;
  } cases[] = {
      {{5}, {7}, 1, {5}, {7}, "one value"},
      {{5}, {7}, -1, {5}, {7}, "one value, negated and restored"},
      {{-0.5}, {7}, -2, {-0.5}, {7}, "one value with companion"},
      {{1, 2, 3, 4, 5}, {}, 1, {1, 2, 3, 4, 5}, {}, "already sorted"},
      {{5, 4, 3, 2, 1}, {}, 1, {1, 2, 3, 4, 5}, {}, "reverse order"},
      {{2, 2, 2, 2}, {}, 1, {2, 2, 2, 2}, {}, "equal values"},
      {{3, 1, 2}, {}, -1, {3, 2, 1}, {}, "decreasing"},
      {{2, 1}, {10, 20}, 2, {1, 2}, {20, 10}, "companion follows"},
      // Traced by hand: pivot x(2); not stable for the two 2s.
      {{2, 1, 2, 1}, {1, 2, 3, 4}, 2, {1, 1, 2, 2}, {2, 4, 3, 1}, "ties"},
      {{1, 3, 2}, {1, 2, 3}, -2, {3, 2, 1}, {2, 3, 1}, "decreasing with companion"},
  };
  for (Case& c : cases) {
    StringConsole console;
    SSORT(console, c.x, c.y, static_cast<int>(c.x.size()), c.k);
    EXPECT_EQ(c.x, c.want_x) << c.what;
    EXPECT_EQ(c.y, c.want_y) << c.what;
    EXPECT_EQ(console.output(), "") << c.what;
  }
}

TEST(Ssort, CompanionUntouchedForSingleArraySorts) {
  for (int k : {1, -1}) {
    std::vector<double> x = {4, 1, 3, 2}, y = {10, 20, 30, 40};
    StringConsole console;
    SSORT(console, x, y, 4, k);
    EXPECT_EQ(y, (std::vector<double>{10, 20, 30, 40}));
  }
}

TEST(Ssort, SortsOnlyTheFirstNValues) {
  std::vector<double> x = {3, 2, 1, 0, -1};
  StringConsole console;
  // With k = 1 the companion may be empty.
  SSORT(console, x, {}, 3, 1);
  EXPECT_EQ(x, (std::vector<double>{1, 2, 3, 0, -1}));
}

TEST(Ssort, SameInterchangesAsTheLibraryScheme) {
  // Few distinct keys make many ties, so the exact interchanges show in the
  // companion; the companion starts as the original positions.
  std::mt19937 gen(12345);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 31, 64, 100, 257, 1000, 3000}) {
    for (int distinct : {1, 2, 3, 10, 1000000}) {
      for (int k : {2, -2, 1, -1}) {
        // Keys become key * 0.5 - 1. For 1, 2 or 3 distinct keys most values tie, and zero and
        // negative values put the sign flip of k < 0 to the test.
        std::uniform_int_distribution<int> key(0, distinct - 1);
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
          x[i] = key(gen) * 0.5 - 1;
          y[i] = i;
        }
        const std::vector<double> x0 = x;
        std::vector<double> rx = x, ry = y;
        slatec_reference(rx, ry, k);
        StringConsole console;
        SSORT(console, x, y, n, k);
        ASSERT_EQ(x, rx) << "n " << n << " distinct " << distinct << " k " << k;
        ASSERT_EQ(y, ry) << "n " << n << " distinct " << distinct << " k " << k;
        std::vector<double> sorted = x0;
        if (k > 0) {
          std::sort(sorted.begin(), sorted.end());
        } else {
          std::sort(sorted.begin(), sorted.end(), std::greater<>());
        }
        ASSERT_EQ(x, sorted);
        // Since y holds original positions, x[i] == x0[y[i]] shows that each companion moved
        // together with its key.
        if (std::abs(k) == 2) {
          for (int i = 0; i < n; ++i) ASSERT_EQ(x[i], x0[static_cast<int>(y[i])]);
        }
      }
    }
  }
}

TEST(Ssort, ValuesThatAreNotNumbersStayInBounds) {
  // Their positions are unspecified, but the scans must not leave the
  // array and every value must survive.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 gen(99);
  for (int trial = 0; trial < 500; ++trial) {
    const int n = 1 + trial % 40;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
      // About one value in four is NaN and the rest are whole numbers from 0 to 6, so the NaN
      // values mix with many ties.
      x[i] = gen() % 4 == 0 ? nan : static_cast<double>(gen() % 7);
      y[i] = i;
    }
    std::vector<double> rx = x, ry = y;
    slatec_reference(rx, ry, 2);
    StringConsole console;
    SSORT(console, x, y, n, 2);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(y[i], ry[i]);
      // NaN never compares equal, so two positions agree when both values are equal or both are
      // NaN.
      ASSERT_TRUE(x[i] == rx[i] || (std::isnan(x[i]) && std::isnan(rx[i])));
    }
    std::vector<double> order = y;
    std::sort(order.begin(), order.end());
    // Sorting the positions back to 0..n-1 shows that y is a permutation, so no value was lost or
    // duplicated.
    for (int i = 0; i < n; ++i) ASSERT_EQ(order[i], i);
  }
}

}  // namespace
}  // namespace dorek
