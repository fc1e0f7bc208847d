// The Bmsy/K position of the generalized production model: conversions
// between the exponent n and phi = Bmsy/K, and the check of the position
// settings read from the input.
#ifndef DOREK_FITTING_CONTROL_POSITION_H_
#define DOREK_FITTING_CONTROL_POSITION_H_

#include <cmath>

#include "base/console.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// Bmsy/K of the Fox model, 1/e: the limit of the generalized model's
// position as n goes to 1.
inline constexpr double kFoxPosition = 0.36787944117144233;

// Bmsy/K of the logistic model (n = 2), which the reports and the .gen
// table show for the logistic fit.
inline constexpr double kLogisticPosition = 0.5;

// The smallest Bmsy/K of a generalized model's positions: POSMIN is at
// least 10 %.
inline constexpr double kSmallestPosition = 0.1;

// phi = Bmsy/K of the exponent n: (1/n)^(1/(n-1)), which is
// n^(1/(1-n)); 1/e when |n - 1| < 0.001 (the Fox limit); -1 when n <= 0.
double exp2pos(double n);

// The exponent n of phi = Bmsy/K by bisection on exp2pos, starting at
// n = 10 between 0.01 and 80: the first midpoint whose position lies
// within a relative 1e-5 of phi (pos2exp(0.5) = 2.0000428771972656).
// 1 when phi lies within 0.001 of 1/e; -1 when phi has no exponent in
// [0.01, 80] (phi outside (0, 1), or not a number).
double pos2exp(double phi);

// The bounds factor MINMAXFACTOR of the generalized fits: of magnitude at
// most 2^-51 it is 0 and keeps the MSY and Fmsy bounds as given; above
// kSmallestBoundsFactor it narrows them around the logistic estimates.
// The reader refuses every other value.
inline constexpr double kZeroFactor = 4.440892098500626e-16;
inline constexpr double kSmallestBoundsFactor = 2.99999999;  // narrowing factors lie above it
inline bool bounds_factor_allowed(double f) {
  return std::fabs(f) <= kZeroFactor || f > kSmallestBoundsFactor;
}

// Checks POSMIN, POSMAX and, by model type, POSGUES ("GENFIT") or POSSTEP
// ("GENGRID"); moves a "GENFIT" starting position outside the range to its
// middle; sets PHIMIN, PHIMAX, PWRMIN, PWRMAX and for "GENFIT" PHIGUES and
// PWRGUES. Called for model shape "G" after the "DATA" line. A bad setting
// is a fatal stop.
void check_genboth(FitState& fit, Console& console);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_POSITION_H_
