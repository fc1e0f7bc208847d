// The exponent grid of MODELTYPE "GENGRID": the generalized model fitted
// once for each Bmsy/K position POSMIN, POSMIN + POSSTEP, ... up to POSMAX
// (percent of K), each fit in the report's grid table and in the .gen
// file, the best position compared with the logistic fit and fitted again
// so that the rest of the run describes it.
#ifndef DOREK_FITTING_MODEL_GENGRID_H_
#define DOREK_FITTING_MODEL_GENGRID_H_

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/genfit.h"

namespace dorek {

// How the positions lie around 50 (the logistic model, n = 2) and the
// indices that the evaluation order starts from; 0 stands for none.
struct GridLayout {
  int layout = 0;   // 1 all <= 50, 2 all >= 50 (some above), 3 on both sides
  int IFIRST0 = 0;  // layout 3: the highest position below 50
  int IFIRST1 = 0;  // layout 3: the lowest position above 50
  int I50 = 0;      // layout 3: the position equal to 50, if any
};

// Fills NPWR, IPOSVEC, POSVEC, PWRVEC, ORDER and NGENFITS from POSMIN,
// POSSTEP and POSMAX, and writes the layout note (VERBOSE > 2) and the
// check lines (VERBOSE > 3). The order goes outwards from 50: layout 1
// from the highest position down, layout 2 from the lowest up, layout 3
// down from IFIRST0 and then up from IFIRST1, leaving out 50 itself, which
// the logistic fit stands for.
GridLayout make_grid(GenDriverState& g, const FitState& s, Console& console);

// One row of the .gen file for the fit just made (position IPOS, or 0.50
// when its exponent is 2: the logistic fit). The first call opens the file (ctx.gen_file on
// ctx.genfile, or g.gen_out when set) and writes the header; the call with
// IGEN equal to NGENFITS finishes it (complete and closed; the run puts it
// in place with its other outputs).
void write_gen_record(GenDriverContext& ctx, const FitOutcome& fit);

// The grid driver, for the run's model `choice` (run_choice): the logistic
// start fit with its searches, the grid's fits with a search mode lower
// (ISEARCH - 1, at least 0). On entry fit.est holds the starting guesses;
// on return fit is the outcome of the best grid fit (refitted unless it
// was the last fit made), its result code 40 when the best position is an
// end of the grid and the refit ends with code 0, else the refit's code.
// fit.est.exponent is the best position's exponent. Leaves the MSY and
// Fmsy bounds as on entry, and fills the generalized summary record.
void GENGRID(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GENGRID_H_
