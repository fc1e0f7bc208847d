// The console progress record of the restart-driven fit.
#ifndef DOREK_FITTING_MODEL_PROGRESS_H_
#define DOREK_FITTING_MODEL_PROGRESS_H_

#include <string_view>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"

namespace dorek {

// The objective's three-letter label: OBJFNTYPE, but "NLL" for "MLE".
std::string_view objective_label(ObjFnType type);

// One progress record after a simplex run of the fit `choice`: nrest the
// run's number, nfunk its evaluations, est the point it returned (with
// its exponent), fval its objective and mark " " or "*" (worse
// than the best so far). Its form follows the fit's model and the
// verbosity level (VERBOSE, one lower in a bootstrap for a fit other than
// a "GENFIT" one): nothing up to 0, one line at 1 and 2, the point with
// every q at 3 and above.
void screen_progress(const FitState& s, const FitChoice& choice, Console& console, int nrest,
                     int nfunk, const FitEstimates& est, double fval, char mark);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_PROGRESS_H_
