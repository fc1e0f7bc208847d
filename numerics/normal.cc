#include "numerics/normal.h"

#include <cassert>
#include <cmath>

namespace dorek {

double normal_cdf(double x) {
  const double z = std::fabs(x);
  if (z > 12.7) return x < 0 ? 0.0 : 1.0;
  const double y = 0.5 * x * x;
  double t;  // area beyond z
  if (z > 1.28) {
    t = 0.398942280385 * std::exp(-y) /
        (z - 3.8052e-08 +
         1.00000615302 /
             (z + 0.000398064794 +
              1.98615381364 /
                  (z - 0.151679116635 +
                   5.29330324926 / (z + 4.8385912808 -
                                    15.1508972451 / (z + 0.742380924027 +
                                                     30.789933034 / (z + 3.99019417011))))));
  } else {
    t = 0.5 - z * (0.398942280444 -
                   0.399903438504 * y /
                       (y + 5.75885480458 -
                        29.8213557808 / (y + 2.62433121679 + 48.6959930692 / (y + 5.92885724438))));
  }
  return x < 0 ? t : 1 - t;
}

double inverse_normal(double p, int& ifault) {
  ifault = 0;
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.42) {
    const double r = q * q;
    return q * (((-25.44106049637 * r + 41.39119773534) * r - 18.61500062529) * r + 2.50662823884) /
           ((((3.13082909833 * r - 21.06224101826) * r + 23.08336743743) * r - 8.4735109309) * r +
            1);
  }
  double r = q > 0 ? 1 - p : p;  // the smaller tail area
  // Written as "not above 0" so that a p that is not a number fails too.
  if (!(r > 0)) {
    ifault = 1;
    return 0;
  }
  r = std::sqrt(-std::log(r));
  const double x = (((2.32121276858 * r + 4.85014127135) * r - 2.29796479134) * r - 2.78718931138) /
                   ((1.63706781897 * r + 3.54388924762) * r + 1);
  return q < 0 ? -x : x;
}

double r_squared(std::span<const double> observed, std::span<const double> estimated, int n) {
  if (n < 1) return 1;
  assert(observed.size() >= static_cast<size_t>(n) && estimated.size() >= static_cast<size_t>(n));
  double sum = 0;
  int used = 0;
  for (int i = 0; i < n; ++i) {
    if (observed[i] > 0 && estimated[i] > 0) {
      sum += observed[i];
      ++used;
    }
  }
  if (used == 0) return 1;  // SSE = SST = 0
  const double mean = sum / used;
  double sse = 0, sst = 0;
  for (int i = 0; i < n; ++i) {
    if (observed[i] > 0 && estimated[i] > 0) {
      sse += (observed[i] - estimated[i]) * (observed[i] - estimated[i]);
      sst += (observed[i] - mean) * (observed[i] - mean);
    }
  }
  return 1 - sse / (1e-50 + sst);
}

void vector_angle(std::span<const double> x, std::span<const double> y, double& cosine,
                  double& degrees, int n) {
  assert(n <= 0 || (x.size() >= static_cast<size_t>(n) && y.size() >= static_cast<size_t>(n)));
  double xy = 0, xx = 0, yy = 0;
  for (int i = 0; i < n; ++i) {
    xy += x[i] * y[i];
    yy += y[i] * y[i];
    xx += x[i] * x[i];
  }
  cosine = xy / (std::sqrt(yy) * std::sqrt(xx));
  // Rounding can put the cosine of parallel vectors a unit in the last
  // place beyond 1 in magnitude (x = y = (1, 1, 1) gives 1 + 2^-52), where
  // arccos is undefined; the angle is then taken at the limit.
  const double c = cosine > 1 ? 1.0 : cosine < -1 ? -1.0 : cosine;
  degrees = 57.29578 * std::acos(c);
}

}  // namespace dorek
