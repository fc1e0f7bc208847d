// The generalized (Pella-Tomlinson) production model in Fletcher's
// parametrisation as objective routines; with the exponent n = 1.001
// (kFoxExponent) it is the Fox model.
//
// Production of biomass b per unit time:
//   gamma MSY (b/K - (b/K)^n),  gamma = n^(n/(n-1)) / (n - 1),
// with K = MSY/(Fmsy phi), phi = Bmsy/K (shape "G"), or K = e MSY/Fmsy
// (shape "F"). Each year is integrated in NSTEP sub-steps; one sub-step
// from b with the sub-step's fishing mortality E = F/NSTEP:
//   p = b + gamma MSY (x - x^n)/NSTEP - E b,  x = b/K   (predictor)
//   J = (b + p)/2, the sub-step's average biomass; its catch is E J
//   c = p + E b - E J                                  (corrector)
// p and c are kept at or above the floor K/1000000 and, from a b at or
// below K, at or below K.
#ifndef DOREK_FITTING_MODEL_GENERALIZED_MODEL_H_
#define DOREK_FITTING_MODEL_GENERALIZED_MODEL_H_

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/model_lanes.h"
#include "fitting/model/parameters.h"

namespace dorek {

// "GENEFT" and "FOXEFT": F of a year from the observed effort as in PRODL1,
// the model predicts the catch. An exponent within 0.001 of 1 is
// integrated as 0.999 (below 1) or 1.001 (nudged_exponent).
double PRODG1(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector);

// "GENYLD" and "FOXYLD": F of a year is searched (up to 750 integrations
// of the year) until the model catch matches OBS(0, y) within EPS3. A year
// whose F reaches MAXF, or whose search does not converge, ends with a
// collapsed stock (BIOMASS(y+1) = 0), flagged in HITMAXF, and every later
// year of the evaluation is set to MAXF with zero biomass and catch.
double PRODG2(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector);

// The lane forms of PRODG1 and PRODG2 (a LaneRoutine of objective.h).
void generalized_effort_lanes(const FitState& s, Console& console, int m,
                              const Lanes<kBatchLanes>& in, double* f, int* end);
void generalized_yield_lanes(const FitState& s, Console& console, int m,
                             const Lanes<kBatchLanes>& in, double* f, int* end);

// The levels of the routines' console traces: PRODG1 writes none; PRODG2
// the end of a year's search at VERBOSE 4 and above, and its last
// iterations from 3 outside a bootstrap (never in one); and the lowest
// level at which each routine writes anything.
inline constexpr TraceLevel kGeneralizedSearchTrace{4, 4};
inline constexpr TraceLevel kGeneralizedIterationTrace{3, kNoTrace};
inline constexpr TraceLevel kGeneralizedEffortTraces{kNoTrace, kNoTrace};
inline constexpr TraceLevel kGeneralizedYieldTraces =
    lowest(kGeneralizedSearchTrace, kGeneralizedIterationTrace);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GENERALIZED_MODEL_H_
