// Which priors a "MAP" objective holds, written once for every layer that
// asks: the reader checks those priors, the objective adds their terms,
// the bounds narrowing and the batching check look at them, and the report
// and the R file show them.
//
// A prior is named by the slot k of its parameter (parameter_slots.h),
// where its record, bounds and guess are: the position's prior is on
// Bmsy/K, not on the exponent that the slot estimates. The term of slot k
// stands in LOSS(NQ + k), after the series' components LOSS(1..NQ).
#ifndef DOREK_FITTING_CONTROL_PRIOR_TERMS_H_
#define DOREK_FITTING_CONTROL_PRIOR_TERMS_H_

#include <string>

#include "fitting/control/fit_state.h"
#include "fitting/control/parameter_slots.h"

namespace dorek {

// Whether an objective carries priors at all: "MAP".
inline bool objective_has_priors(ObjFnType t) { return t == ObjFnType::kMAP; }

// Whether the prior of slot k (1 to NQ + 3: a parameter of the vector)
// enters a "MAP" objective: when the parameter is estimated.
inline bool vector_prior_in_use(const FitState& s, int k) { return s.EFLAG(k) > 0; }

// Whether the prior on the Bmsy/K position enters a "MAP" objective of a
// fit of model type `type`: in a "GENFIT" fit that estimates the exponent,
// and in every fit of a "GENGRID" grid (at the grid's position).
inline bool position_prior_in_use(const FitState& s, ModelType type) {
  return (type == ModelType::kGenfit && s.EFLAG(position_slot(s.NQ)) > 0) ||
         type == ModelType::kGengrid;
}
// The same for the run's own model type (MODELTYPE), as the reports describe its fit.
inline bool position_prior_in_use(const FitState& s) {
  return position_prior_in_use(s, s.MODELTYPE);
}

// Whether the prior of slot k (1 to NQ + 4) enters a "MAP" objective of a
// fit of model type `type`.
inline bool prior_in_use(const FitState& s, ModelType type, int k) {
  return k == position_slot(s.NQ) ? position_prior_in_use(s, type) : vector_prior_in_use(s, k);
}

// Whether the run's objective holds the prior of slot k: a "MAP" run whose
// own fit (MODELTYPE) uses it. The reader checks these priors, and the
// report and the R file show them.
inline bool run_uses_prior(const FitState& s, int k) {
  return objective_has_priors(s.OBJFNTYPE) && prior_in_use(s, s.MODELTYPE, k);
}

// Whether the prior of slot k narrows its parameter's bounds before the
// fit: a prior the run uses on a parameter it estimates. A grid's position
// is not estimated: the grid runs over its range as given.
inline bool prior_narrows_bounds(const FitState& s, int k) {
  return run_uses_prior(s, k) && (k != position_slot(s.NQ) || s.MODELTYPE == ModelType::kGenfit);
}

// The LOSS element that holds minus the log prior density of slot k.
inline int prior_loss_index(int nq, int k) { return nq + k; }

// The ends lo and hi of a bounded prior's support: uniform par(1) and
// par(2), triangular par(1) and par(3), beta par(3) and par(4). False for
// a prior without bounds (normal, lognormal) or without a distribution.
bool bounded_support(const PriorSpec& prior, double& lo, double& hi);

// Where a bounded prior's support (lo, hi) lies against the bounds lower
// and upper: wholly below them (hi <= lower), wholly above them (lo >=
// upper), or meeting them. A prior without bounds always meets them.
enum class SupportPlace { kMeets, kBelow, kAbove };
SupportPlace support_place(const PriorSpec& prior, double lower, double upper);

// The message that refuses a prior whose support misses its parameter's
// bounds (name as parameter_name gives it).
std::string prior_outside_bounds_message(const std::string& name);

// The note after that message: where the support lies and what the bounds
// are. where: "Line 12 gives MSY", or "MSY has". Empty for a prior that
// meets the bounds.
std::string prior_outside_bounds_note(const std::string& where, const PriorSpec& prior,
                                      double lower, double upper);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_PRIOR_TERMS_H_
