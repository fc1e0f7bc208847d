// The parameter vector of every objective evaluation and its unpacking.
//
// A parameter vector holds the fit's NPARM doubles (fit_choice.h): (B1/K,
// MSY, Fmsy, q(1..NQ)) and, for a "GENFIT" fit only, the exponent n as
// element NQ+4. In C++ it is a plain pointer to its first element, so
// element i of the vector is vector[i-1].
#ifndef DOREK_FITTING_MODEL_PARAMETERS_H_
#define DOREK_FITTING_MODEL_PARAMETERS_H_

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "numerics/fixed_array.h"

namespace dorek {

// A magnitude below this counts as zero in the model and objective
// routines: no catch, no effort, a collapsed stock (2^-51).
inline constexpr double kModelTiny = kZeroMagnitude;

// Working values of the production-model routines, kept outside the fit
// state. They describe the last vector unpacked by unload_check_parms,
// also one that drew a penalty. One record per objective, never per call.
struct ModelWork {
  double B1K_MOD = 0;  // B1/K
  double MSY_MOD = 0;
  double FMSY_MOD = 0;
  SeriesArray<double> Q_MOD;  // q(1..NQ)
  double PHI_MOD = 0;         // Bmsy/K, model shape "G" only
  // HITMAXF(y) = 1 when the yield-conditioned routines set the F of year y
  // to MAXF. HITMAXF(0) is never set: the year before the first reads 0.
  Array1<int, 0, kMaxYears> HITMAXF;
};

// The exponent a vector of the fit `choice` is evaluated with: element
// NPARM for a "GENFIT" fit, else the fit's own (choice.exponent).
inline double vector_exponent(const FitChoice& choice, const double* x) {
  return choice.MODELTYPE == ModelType::kGenfit ? x[choice.NPARM - 1] : choice.exponent;
}

// Copies the vector of the fit `choice` into the working values, sets K by
// the fit's model shape (with the vector's exponent, vector_exponent) and
// returns the summed penalty of the vector: 0 when it is
// admissible, else at least 1e27 (1e30 for each element <= 0; 8e29 B1/K,
// 2e29 MSY, 1e29 Fmsy, 1e27 each q and 4e29 the "GENFIT" exponent at or
// outside its bounds, estimated parameters only; 8e29 when K <= MSY).
// K by the model shape (carrying_capacity).
// A model shape that is none of the three is a fatal consistency error.
double unload_check_parms(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
                          const double* vector);

// The penalty of unload_check_parms at the vector x, with the K of x and
// the exponent it is evaluated with (vector_exponent) into K and exponent;
// writes nothing else.
double parameter_penalty(const FitState& s, const FitChoice& choice, const double* x, double& K,
                         double& exponent);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_PARAMETERS_H_
