// Conversions between the exponent n of the generalized production model
// and the relative biomass at MSY, phi = Bmsy/K.
//
// Local stand-ins, to be replaced by the shared
//   double exp2pos(double exponent);
//   double pos2exp(double phi);
// of fitting/control/position.h once that header is on this branch: every
// call of exponent_to_position / position_to_exponent in this folder then
// becomes a call of exp2pos / pos2exp, and this file goes.
#ifndef DOREK_FITTING_MODEL_POSITION_LOCAL_H_
#define DOREK_FITTING_MODEL_POSITION_LOCAL_H_

#include <cmath>

namespace dorek::model_detail {

inline constexpr double kFoxPosition = 0.36787944117144233;  // 1/e

// phi = (1/n)^(1/(n-1)); 1/e within 0.001 of n = 1; -1 for n <= 0.
inline double exponent_to_position(double n) {
  if (n <= 0.0) return -1.0;
  if (std::fabs(n - 1.0) < 0.001) return kFoxPosition;
  return std::pow(1.0 / n, 1.0 / (n - 1.0));
}

// The exponent whose position is phi, by bisection on 0.01 < n < 80; -1
// when phi has none.
inline double position_to_exponent(double phi) {
  if (phi <= 0.0 || phi >= 1.0) return -1.0;
  if (std::fabs(phi - kFoxPosition) < 0.001) return 1.0;
  double hi = 80.0;
  double lo = 0.01;
  if (phi > exponent_to_position(hi) || phi < exponent_to_position(lo)) return -1.0;
  double n = 10.0;
  for (;;) {
    const double f = exponent_to_position(n);
    if (std::fabs(2.0 * (f - phi) / (phi + f)) < 1e-5) return n;
    if (f > phi) {
      hi = n;
      n = (lo + n) / 2.0;
    } else {
      lo = n;
      n = (hi + n) / 2.0;
    }
  }
}

}  // namespace dorek::model_detail

#endif  // DOREK_FITTING_MODEL_POSITION_LOCAL_H_
