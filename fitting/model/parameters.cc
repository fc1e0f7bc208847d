#include "fitting/model/parameters.h"

#include <string>

#include "fitting/control/model_form.h"
#include "fitting/control/position.h"

namespace dorek {

double parameter_penalty(const FitState& s, const FitChoice& choice, const double* x, double& K,
                         double& exponent) {
  const bool genfit = choice.MODELTYPE == ModelType::kGenfit;
  exponent = vector_exponent(choice, x);
  double penalty = 0.0;
  for (int i = 0; i < choice.NPARM; ++i) {
    if (x[i] <= 0.0) penalty += 1e30;
  }
  // A value equal to a bound counts as outside; a value that is not a
  // number passes every test.
  const auto outside = [](double v, double lo, double hi) { return v <= lo || v >= hi; };
  if (s.EFLAG(1) > 0 && outside(x[0], s.B1KMIN, s.B1KMAX)) penalty += 8e29;
  if (s.EFLAG(2) > 0 && outside(x[1], s.MSYMIN, s.MSYMAX)) penalty += 2e29;
  if (s.EFLAG(3) > 0 && outside(x[2], s.FMSYMIN, s.FMSYMAX)) penalty += 1e29;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.EFLAG(3 + j) > 0 && outside(x[2 + j], s.QMIN(j), s.QMAX(j))) penalty += 1e27;
  }
  if (genfit && s.EFLAG(choice.NPARM) > 0 && outside(exponent, s.PWRMIN, s.PWRMAX)) penalty += 4e29;
  K = carrying_capacity(choice.MODELSHAPE, x[1], x[2], exponent);
  // No stock can give MSY at a K of MSY or less (Fmsy >= 2 for "L", >= e
  // for "F").
  if (K <= x[1]) penalty += 8e29;
  return penalty;
}

double unload_check_parms(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
                          const double* vector) {
  w.B1K_MOD = vector[0];
  w.MSY_MOD = vector[1];
  w.FMSY_MOD = vector[2];
  for (int j = 1; j <= s.NQ; ++j) w.Q_MOD(j) = vector[2 + j];
  if (choice.MODELSHAPE == ModelShape::kNone) {
    fatal_stop(console, std::string("Bad modelshape ") + std::string(keyword(choice.MODELSHAPE)) +
                            " in unload_check_parms.");
  }
  double exponent = 0.0;
  const double penalty = parameter_penalty(s, choice, vector, s.K, exponent);
  if (choice.MODELSHAPE == ModelShape::kGeneralized) w.PHI_MOD = exp2pos(exponent);
  return penalty;
}

}  // namespace dorek
