// Prior densities of the posterior objective "MAP" and the bounds that
// bounded priors imply.
//
// Parameters by distribution: uniform (lower, upper); triangular (lower,
// mode, upper); normal (mean, CV: sd = CV mean); lognormal (mode, sd of
// ln x); beta (a, b, lower, upper). Densities are logs up to an additive
// constant, -702 outside the support.
#ifndef DOREK_FITTING_MODEL_PRIORS_H_
#define DOREK_FITTING_MODEL_PRIORS_H_

#include "base/console.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// The log density floor: e^-702 is still a normal double.
inline constexpr double kLogDensityFloor = -702.0;

// Triangular, relative to its peak: ln((x - lo)/(mode - lo)) below the
// mode, ln((hi - x)/(hi - mode)) from it on, 0 within (lo + hi)/1e6 of it.
double dens_triangular(double x, const double* par);
// 0 inside (lo, hi).
double dens_uniform(double x, const double* par);
// -(x - mean)^2 / (2 (CV mean)^2), unbounded.
double dens_normal(double x, const double* par);
// -((ln x - m)^2/(2 s^2) + ln x), s = par[1], m = ln(mode) + s^2.
double dens_lognormal(double x, const double* par);
// (a - 1) ln y + (b - 1) ln(1 - y), y = (x - lo)/(hi - lo).
double dens_beta(double x, const double* par);

// The log prior density of x, never below -702. A prior without a
// distribution stops the program.
double logdens(const PriorSpec& prior, double x, Console& console);

// Narrows lower and upper to the support of a uniform, triangular or beta
// prior when its end lies more than 0.01 % inside them (a ratio test);
// sets priorflag when it moves a bound. Normal and lognormal priors change
// nothing; a prior without a distribution stops the program.
void map_bounds(const PriorSpec& prior, double& lower, double& upper, bool& priorflag,
                Console& console);

// "MAP" runs, once before the fit: narrows the bounds of every estimated
// parameter to its prior's support (map_bounds; PRIORFLAG) and moves an
// estimated parameter's starting guess that then lies outside its bounds
// to their midpoint, with a note when VERBOSE > 0. For "GENFIT" with an
// estimated exponent the same for the Bmsy/K position (PHIMIN, PHIMAX,
// PHIGUES) and the positions and exponents derived from it. A prior whose
// support misses the parameter's bounds is a fatal input error. Outside
// "MAP" it writes a warning and changes nothing.
void adjust_all_bounds(FitState& s, Console& console);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_PRIORS_H_
