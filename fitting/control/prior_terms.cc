/*
 * Checks a prior against a parameter's bounds and words the fatal message and note for when they
 * cannot meet. bounded_support reads the finite support of triangular, uniform and beta priors
 * from their parameter arrays. support_place compares that support with the bounds and treats
 * priors without one as meeting them. prior_outside_bounds_note uses both to name the support's
 * ends and its side.
 */
#include "fitting/control/prior_terms.h"

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

// lo and hi are written only when true is returned; normal, lognormal and no prior leave them as
// the caller set them.
bool bounded_support(const PriorSpec& prior, double& lo, double& hi) {
  switch (prior.dist) {
    case PriorDist::kTriangular:
      lo = prior.parms[0];
      hi = prior.parms[2];
      return true;
    case PriorDist::kUniform:
      lo = prior.parms[0];
      hi = prior.parms[1];
      return true;
    case PriorDist::kBeta:
      lo = prior.parms[2];
      hi = prior.parms[3];
      return true;
    case PriorDist::kNormal:
    case PriorDist::kLognormal:
    case PriorDist::kNone:
      break;
  }
  return false;
}

// The support is open, so a support that ends at a bound leaves no value
// both within the bounds and inside it.
SupportPlace support_place(const PriorSpec& prior, double lower, double upper) {
  double lo = 0.0, hi = 0.0;
  if (!bounded_support(prior, lo, hi)) return SupportPlace::kMeets;
  // An end equal to a bound counts as outside: with bounds 1 to 5, a uniform prior on 0 to 1 gives
  // kBelow.
  if (hi <= lower) return SupportPlace::kBelow;
  if (lo >= upper) return SupportPlace::kAbove;
  return SupportPlace::kMeets;
}

std::string prior_outside_bounds_message(const std::string& name) {
  return "FATAL: The prior of " + name +
         " lies outside its bounds: no value is both within the bounds and inside the prior. "
         "Check input file!";
}

std::string prior_outside_bounds_note(const std::string& where, const PriorSpec& prior,
                                      double lower, double upper) {
  const SupportPlace place = support_place(prior, lower, upper);
  // Returns an empty note when the prior meets the bounds; otherwise the support is bounded, so
  // the call below always fills lo and hi.
  if (place == SupportPlace::kMeets) return {};
  double lo = 0.0, hi = 0.0;
  bounded_support(prior, lo, hi);
  return "NOTE:  " + where + " the bounds " + free_format_real(lower) + " and " +
         free_format_real(upper) + "; its " + std::string(trim_right(keyword(prior.dist))) +
         " prior's support, " + free_format_real(lo) + " to " + free_format_real(hi) +
         ", lies wholly " + (place == SupportPlace::kBelow ? "below" : "above") + " them.";
}

}  // namespace dorek
