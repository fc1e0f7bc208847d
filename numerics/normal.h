// The standard normal distribution function and its inverse, the
// coefficient of determination of a fitted series and the angle between
// two vectors.
#ifndef DOREK_NUMERICS_NORMAL_H_
#define DOREK_NUMERICS_NORMAL_H_

#include <span>

namespace dorek {

// Area of the standard normal density below x (tail-area approximation
// AS 66, absolute error below about 2e-8). Exactly 0 below -12.7 and 1
// above 12.7.
double normal_cdf(double x);

// Standard normal quantile of p (AS 111). ifault is 0 on success; for p
// outside (0, 1), or p not a number, ifault is 1 and the result 0.
double inverse_normal(double p, int& ifault);

// Coefficient of determination 1 - SSE / (1e-50 + SST) between the first n
// observed and estimated values. Only the pairs in which both values are
// positive are used (zero or negative marks a missing value), and the mean
// of SST is taken over those pairs. n below 1, or no usable pair, gives 1.
double r_squared(std::span<const double> observed, std::span<const double> estimated, int n);

// cosine = x.y / (|y| |x|) over the first n elements and
// degrees = 57.29578 arccos(cosine). A zero vector gives not-a-number.
void vector_angle(std::span<const double> x, std::span<const double> y, double& cosine,
                  double& degrees, int n);

}  // namespace dorek

#endif  // DOREK_NUMERICS_NORMAL_H_
