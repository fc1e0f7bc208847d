/*
 * Smooths the confidence limits of a bootstrap statistics table in place: smooth_limits handles
 * one pair of lower and upper rows, and smooth_ci_table runs it on the 80 % rows and then on the
 * 50 % rows.
 */
#include "projection/smoothing.h"

#include <cmath>

namespace dorek {
namespace {

constexpr double kEps = 2.220446049250313e-16;  // 2^-52

void smooth_limits(StatTable& t, int ny, int lower, int upper) {
  YearColumnArray<double> ml, mu;  // ratios of the unsmoothed limits to the estimate
  for (int j = 1; j <= ny; ++j) {
    if (std::fabs(t(1, j)) < kEps) {
      ml(j) = 0;
      mu(j) = 0;
    } else {
      ml(j) = t(lower, j) / t(1, j);
      mu(j) = t(upper, j) / t(1, j);
    }
  }
  for (int j = 3; j <= ny - 1; ++j) {
    // The negated test also skips a NaN estimate, since a NaN fails every comparison.
    if (!(std::fabs(t(1, j)) > kEps)) continue;
    double a = (ml(j - 1) + ml(j - 2)) * 0.5;
    if (ml(j) < 0.5 * a) t(lower, j) = a * t(1, j);
    a = (mu(j - 1) + mu(j - 2)) * 0.5;
    if (mu(j) > 1.5 * a) t(upper, j) = a * t(1, j);
  }
}

}  // namespace

void smooth_ci_table(StatTable& SMDATA, int ny) {
  smooth_limits(SMDATA, ny, 4, 5);
  smooth_limits(SMDATA, ny, 6, 7);
}

}  // namespace dorek
