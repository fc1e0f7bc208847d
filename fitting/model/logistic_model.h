// The logistic (Schaefer) production model as objective routines.
//
// With r = 2 Fmsy, K = 2 MSY/Fmsy and F constant within a year, a = r - F,
// B the biomass at the start of the year and E = e^a:
//   B(next year) = B a E / ((E - 1) B r/K + a)
//   average B    = (K/r) ln(((E - 1) B r/K + a) / a)
// and, for a = 0 (F = r), B/(1 + B r/K) and (K/r) ln(1 + B r/K).
#ifndef DOREK_FITTING_MODEL_LOGISTIC_MODEL_H_
#define DOREK_FITTING_MODEL_LOGISTIC_MODEL_H_

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/model_lanes.h"
#include "fitting/model/parameters.h"

namespace dorek {

// "LOGEFT": the F of a year is the sum of q(j) EFFORT(j, y) over the "CE"
// and "CC" series, the model predicts the catch. Writes BIOMASS(1..NYR+1),
// BAVG, FMORT, EST (row 0 and the catch series), SURPLUS and K, then
// returns the objective of GETLOSS. Returns the penalty of the vector when
// it exceeds 1 (nothing else is computed), and 1e28 when |r - F| > 500 in
// some year.
double PRODL1(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector);

// "LOGYLD": the F of a year is solved so that the model catch equals the
// observed total catch OBS(0, y), the model predicts the effort (EFFHAT).
// A catch the stock cannot give caps F at MAXF for that year and every
// later one (HITMAXF), where the model catch falls short of the observed.
// Otherwise as PRODL1.
double PRODL2(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector);

// The lane forms of PRODL1 and PRODL2 (a LaneRoutine of objective.h).
void logistic_effort_lanes(const FitState& s, Console& console, int m, const Lanes<kBatchLanes>& in,
                           double* f, int* end);
void logistic_yield_lanes(const FitState& s, Console& console, int m, const Lanes<kBatchLanes>& in,
                          double* f, int* end);

// The levels of the routines' console traces: the steps of a year at
// VERBOSE 4 and above, PRODL1's solution for F = r from 3; and the lowest
// level at which each routine writes anything.
inline constexpr TraceLevel kLogisticStepTrace{4, 4};
inline constexpr TraceLevel kLogisticFEqualsRTrace{3, 3};
inline constexpr TraceLevel kLogisticEffortTraces =
    lowest(kLogisticStepTrace, kLogisticFEqualsRTrace);
inline constexpr TraceLevel kLogisticYieldTraces = kLogisticStepTrace;

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_LOGISTIC_MODEL_H_
