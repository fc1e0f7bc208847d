#include "fitting/model/parameters.h"

#include <string>

#include "fitting/control/position.h"

namespace dorek {

double unload_check_parms(FitState& s, ModelWork& w, Console& console, const double* vector) {
  const bool genfit = s.MODELTYPE == ModelType::kGenfit;
  w.B1K_MOD = vector[0];
  w.MSY_MOD = vector[1];
  w.FMSY_MOD = vector[2];
  for (int j = 1; j <= s.NQ; ++j) w.Q_MOD(j) = vector[2 + j];
  if (genfit) s.EXPONENT = vector[s.NPARM - 1];

  double penalty = 0.0;
  for (int i = 0; i < s.NPARM; ++i) {
    if (vector[i] <= 0.0) penalty += 1e30;
  }
  // A value equal to a bound counts as outside; a value that is not a
  // number passes every test.
  const auto outside = [](double x, double lo, double hi) { return x <= lo || x >= hi; };
  if (s.EFLAG(1) > 0 && outside(w.B1K_MOD, s.B1KMIN, s.B1KMAX)) penalty += 8e29;
  if (s.EFLAG(2) > 0 && outside(w.MSY_MOD, s.MSYMIN, s.MSYMAX)) penalty += 2e29;
  if (s.EFLAG(3) > 0 && outside(w.FMSY_MOD, s.FMSYMIN, s.FMSYMAX)) penalty += 1e29;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.EFLAG(3 + j) > 0 && outside(w.Q_MOD(j), s.QMIN(j), s.QMAX(j))) penalty += 1e27;
  }
  if (genfit && s.EFLAG(s.NPARM) > 0 && outside(s.EXPONENT, s.PWRMIN, s.PWRMAX)) {
    penalty += 4e29;
  }

  switch (s.MODELSHAPE) {
    case ModelShape::kLogistic:
      s.K = 2.0 * w.MSY_MOD / w.FMSY_MOD;
      break;
    case ModelShape::kFox:
      s.K = kE * w.MSY_MOD / w.FMSY_MOD;
      break;
    case ModelShape::kGeneralized:
      w.PHI_MOD = exp2pos(s.EXPONENT);
      s.K = w.MSY_MOD / (w.FMSY_MOD * w.PHI_MOD);
      break;
    case ModelShape::kNone:
      fatal_stop(console, std::string("Bad modelshape ") + std::string(keyword(s.MODELSHAPE)) +
                              " in unload_check_parms.");
  }
  // No stock can give MSY at a K of MSY or less (Fmsy >= 2 for "L", >= e
  // for "F").
  if (s.K <= w.MSY_MOD) penalty += 8e29;
  return penalty;
}

}  // namespace dorek
