#include "numerics/sort.h"

#include <cassert>
#include <utility>

namespace dorek {

namespace {

// Increasing sort of x[0..n-1]; every interchange of two x elements is
// repeated on y when with_y is set. Indices are 0-based here; the
// partitioning is that of SLATEC's SSORT.
void quicksort(double* x, double* y, int n, bool with_y) {
  auto exchange = [&](int a, int b) {
    std::swap(x[a], x[b]);
    if (with_y) std::swap(y[a], y[b]);
  };
  // The larger part is pushed and the smaller one processed first, so the
  // depth stays below log2(n) + 1; 32 levels hold any int n.
  int stack_lo[32], stack_hi[32];
  int depth = 0;
  // The pivot fraction starts at 0.375 and takes one step of SLATEC's
  // adjustment rule before the first partition; the rule is applied only
  // when the whole array is started, so every partition uses 0.4140625.
  double r = 0.375;
  if (n > 1) r = r <= 0.5898437 ? r + 0.0390625 : r - 0.21875;
  int i = 0, j = n - 1;
  for (;;) {
    if (j - i >= 1) {
      const int ij = i + static_cast<int>((j - i) * r);
      double t = x[ij];
      // Median of three: afterwards x[i] <= t <= x[j] stop both scans.
      if (x[i] > t) {
        exchange(i, ij);
        t = x[ij];
      }
      if (x[j] < t) {
        exchange(j, ij);
        t = x[ij];
        if (x[i] > t) {
          exchange(i, ij);
          t = x[ij];
        }
      }
      int d = j, u = i;
      for (;;) {
        do --d;
        while (x[d] > t);
        do ++u;
        while (x[u] < t);
        if (u > d) break;
        exchange(d, u);
      }
      assert(depth < 32);
      if (d - i > j - u) {
        stack_lo[depth] = i;
        stack_hi[depth] = d;
        i = u;
      } else {
        stack_lo[depth] = u;
        stack_hi[depth] = j;
        j = d;
      }
      ++depth;
      continue;
    }
    // A part of one element is in place.
    if (depth == 0) return;
    --depth;
    i = stack_lo[depth];
    j = stack_hi[depth];
  }
}

}  // namespace

void SSORT(Console& console, std::span<double> x, std::span<double> y, int n, int k) {
  if (n < 1) {
    fatal_stop(console, " SSORT Error: Number of values to be sorted was not positive.");
  }
  if (k != 1 && k != 2 && k != -1 && k != -2) {
    fatal_stop(console, " SSORT Error: Sort control parameter, K, was not 2, 1, -1, OR -2.");
  }
  const bool with_y = k == 2 || k == -2;
  assert(x.size() >= static_cast<size_t>(n));
  assert(!with_y || y.size() >= static_cast<size_t>(n));
  if (k < 0) {
    for (int i = 0; i < n; ++i) x[i] = -x[i];
  }
  quicksort(x.data(), with_y ? y.data() : nullptr, n, with_y);
  if (k < 0) {
    for (int i = 0; i < n; ++i) x[i] = -x[i];
  }
}

}  // namespace dorek
