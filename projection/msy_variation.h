// Year-to-year variation of MSY in the projection steps: with a CV of MSY
// above 0, every projected year of every trial is projected with its own
// MSY, drawn around the trial's MSY.
#ifndef DOREK_PROJECTION_MSY_VARIATION_H_
#define DOREK_PROJECTION_MSY_VARIATION_H_

#include "base/console.h"
#include "numerics/random.h"

namespace dorek {

// One year's MSY: MSY_y = msy exp(cv z - cv^2/2) with z = ran_normal(),
// drawn again until MSY_y lies strictly between 0.25 msy and 4 msy (a NaN
// counts as outside). The mean of the lognormal factor is 1. Every draw,
// accepted or not, consumes one normal deviate, so later trials see a
// sequence that depends on how many draws earlier years needed.
//
// The interval is empty unless msy is a positive finite number, and with
// a cv outside 0 to 1 (NaN included) a draw may never be accepted: rather
// than draw for ever, such values stop the run with
// " ERROR: MSY cannot vary: it must be a positive number and its CV 0 to 1."
double vary_msy(RandomState& random, Console& console, double msy, double cv);

}  // namespace dorek

#endif  // DOREK_PROJECTION_MSY_VARIATION_H_
