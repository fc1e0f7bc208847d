// What each restart of the restart-driven fit (fit.h) starts from: its
// simplex, built from the best point and the random stream, and whether a
// Monte Carlo search comes before it. The fit and the restarts run ahead
// of it (work_ahead.h) build their simplices and decide their searches
// here, so that both make the same ones.
#ifndef DOREK_FITTING_MODEL_RESTART_SIMPLEX_H_
#define DOREK_FITTING_MODEL_RESTART_SIMPLEX_H_

#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"

namespace dorek {

// Where a new simplex's first vertex stands (InitSimp's modes 1 and 2).
enum class SimplexStart {
  kFromEstimates = 1,  // the caller's point est
  kAroundBest = 2,     // the best point so far, PBEST
};

// Builds the simplex PSIMP of the fit ctx.choice: its first vertex at the
// caller's point est (with its exponent, for a "GENFIT" fit) or at PBEST.
// Vertices 2 to NPARM+1 are drawn from the guesses and bounds, a "GENFIT"
// exponent's vertex 2 around est.exponent. The first call of the run fixes
// the ranges, the exponent's only when that call's fit is a "GENFIT" fit
// (in a "GENFIT" run it is the logistic start fit: PHIRANGE stays 0).
// nrest only labels the trace line.
void InitSimp(FitContext& ctx, SimplexStart start, int nrest, const FitEstimates& est);

// The simplex traces: at VERBOSE above 2 in a "FIT" run, above 3 in any.
bool trace_simplex(const FitState& s);
// The value of element j of a new simplex that is not drawn: the fixed q
// of a biomass series, or the caller's value of a parameter that is not
// estimated (for the exponent, est.exponent).
double fixed_element(const FitState& s, const FitEstimates& est, int j);
// Whether element j of vertices 2 onward of a new simplex is drawn: an
// estimated parameter other than the fixed q of a biomass series.
bool drawn_element(const FitState& s, int j);

// The Monte Carlo searches that begin restart nrest of the fit `choice`:
// the first one at restart 3 (its ISEARCH above 0), which for shapes "G"
// and "F" runs only while the best value fbest is worse than the logistic
// fit's flog, and the periodic ones every NRNEED0/2 restarts (ISEARCH
// above 1). Both can fall on one restart, the first one first.
struct RestartSearches {
  bool first = false;
  bool skipped = false;  // the first one not run: the fit is no worse than the logistic one
  bool periodic = false;
  bool any() const { return first || periodic; }
};
RestartSearches searches_due(const FitState& s, const FitChoice& choice, int nrest, double fbest,
                             double flog);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_RESTART_SIMPLEX_H_
