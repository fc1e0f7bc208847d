// What the model type and shape of a fit decide, written once for every
// layer that asks (the reader, the models and fit drivers, the reports):
// the shape of a model type, the model-and-conditioning code that selects
// the model routine, K from the parameters, and whether a logistic fit
// comes first. Which priors enter the objective: prior_terms.h.
#ifndef DOREK_FITTING_CONTROL_MODEL_FORM_H_
#define DOREK_FITTING_CONTROL_MODEL_FORM_H_

#include "fitting/control/fit_state.h"
#include "fitting/control/position.h"

namespace dorek {

// e, the ratio K / Bmsy of the Fox model.
inline constexpr double kE = 2.7182818284590455;

// The exponent n of the logistic model (Bmsy/K 1/2).
inline constexpr double kLogisticExponent = 2.0;
// The exponent of the Fox model as the fits use it. The Fox model is the
// limit n -> 1 of the generalized one, whose production is not defined at
// n = 1: the generalized routines take every n within 0.001 of 1 as 0.999
// (below 1) or 1.001, so the Fox fits run at 1.001 (its Bmsy/K is still
// 1/e, exp2pos(1.001)).
inline constexpr double kFoxExponent = 1.001;
// The Fox exponent as the fit summary records it (FitSummary::pwr, which
// the summary line shows): 1.0001, not the fits' 1.001. The two differ on
// purpose: the summary record has always carried this value, and only its
// exponent field takes it (the record's equilibrium yield is that of the
// fit's 1.001).
inline constexpr double kFoxRecordedExponent = 1.0001;

// "L" for "LOGISTIC", "F" for "FOX", "G" for "GENFIT" and "GENGRID".
ModelShape shape_of(ModelType type);

// The model-and-conditioning code: "LOGYLD", "LOGEFT" (shape "L"),
// "FOXYLD", "FOXEFT" ("F"), "GENYLD", "GENEFT" ("G"); none when the shape
// or the conditioning is none.
ModConType model_and_conditioning(ModelShape shape, CondType cond);

// The exponent of a fit of the shape whose parameter vector does not
// carry it: 2 for "L", kFoxExponent for "F". A generalized fit ("G") has
// its own: the grid's position chooses it ("GENGRID"), or the fit
// estimates it from its start point ("GENFIT"); until then it is the
// logistic one, where both drivers begin.
inline double shape_exponent(ModelShape shape) {
  return shape == ModelShape::kFox ? kFoxExponent : kLogisticExponent;
}

// Whether a fit of the shape follows a logistic fit of the same data and
// is judged against it (its first Monte Carlo search, its summary
// record): shapes "G" and "F".
inline bool follows_logistic_fit(ModelShape shape) {
  return shape == ModelShape::kGeneralized || shape == ModelShape::kFox;
}

// K from MSY, Fmsy and phi = Bmsy/K: 2 MSY/Fmsy ("L") and e MSY/Fmsy
// ("F"), whose phi is fixed, MSY/(Fmsy phi) ("G", and a shape that is none
// of the three, which the model routines refuse).
inline double carrying_capacity_at(ModelShape shape, double msy, double fmsy, double phi) {
  switch (shape) {
    case ModelShape::kLogistic:
      return 2.0 * msy / fmsy;
    case ModelShape::kFox:
      return kE * msy / fmsy;
    case ModelShape::kGeneralized:
    case ModelShape::kNone:
      break;
  }
  return msy / (fmsy * phi);
}

// K from MSY, Fmsy and the exponent n: carrying_capacity_at with phi =
// exp2pos(n), which only the shapes whose phi is not fixed take.
inline double carrying_capacity(ModelShape shape, double msy, double fmsy, double n) {
  const bool phi_fixed = shape == ModelShape::kLogistic || shape == ModelShape::kFox;
  return carrying_capacity_at(shape, msy, fmsy, phi_fixed ? 0.0 : exp2pos(n));
}

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_MODEL_FORM_H_
