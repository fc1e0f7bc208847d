// The logistic (Schaefer) projection step: one bootstrap trial through all
// projected years.
//
// Within a year F is constant and the stock follows
//   dB/dt = r_y B (1 - B/K) - F B,
// solved in closed form: with a = r_y/K and the net growth rate
// x = r_y - F,
//   B' = x e^x B / (x + a B (e^x - 1)),  I = ln((x + a B (e^x - 1))/x) / a
// for |x| > 1e-15, and B' = B/(a B + 1), I = ln(a B + 1)/a (zero growth)
// otherwise; B' is the biomass at the start of the next year, I the
// integral of the biomass over the year, and the year's catch is F I.
#ifndef DOREK_PROJECTION_PRODUCL_H_
#define DOREK_PROJECTION_PRODUCL_H_

#include "base/console.h"
#include "numerics/random.h"
#include "projection/projection_state.h"
#include "projection/projection_step.h"

namespace dorek {

// Projects one logistic trial (r, K) through projection years
// i = 1..NPROJ of the settings s, with the years' columns DATA_IN, BIO, EFF
// and YIELD of `years` as TrialYears describes them.
// MSY = r K/4. With USECV each year first draws its own MSY (vary_msy),
// giving r_y = 4 MSY_y/K; K and the cap Fcap = 4 r stay the trial's.
//
// An F year projects at F = DATA_IN(i); its yield is F I (0 for |F| below
// 2^-52). A yield year stores the scheduled yield Y = DATA_IN(i) in
// YIELD(i) as it stands, also where the stock cannot give it, and finds
// the F that takes it by the fixed-point search F' = a Y / ln(1 + (a/x) B
// (e^x - 1)) (Y over I at the current F, x capped at 50) from
// F0 = Y/(2B + 1e-30) (r when above Fcap), ending when F and F' agree
// within 0.1 % or F' exceeds Fcap (then F = Fcap). Pass 985 writes
// "  NOTE: 985 iterations in PRODUCL", every later pass a trace line, and a
// search that is still going after pass 1000 writes
// "  ERROR: Could not find F in 1000 iterations." and keeps F' of that pass;
// the run goes on. A start within 1e-15 of r_y solves F = a Y / ln(1 + a B)
// directly (at most Fcap). Where F reaches r_y inside the search the zero-
// growth integral ln(1 + a B)/a is used, as in the closed form. at_cap(i)
// is set for a yield year whose F ended at Fcap (the catch not taken),
// cleared for every other year.
//
// Stops: K <= 0 with " ERROR: K is nonpositive.", then r <= 0 with
// " ERROR: r is nonpositive." (checked once per call, also when NPROJ is
// 0); a year of a type other than the five writes
// " FATAL: Bad value of PTYPE in PRODUCL." and " Value is" with the type,
// then stops with a blank message.
void PRODUCL(const ProjectionState& s, RandomState& random, Console& console,
             const LogisticTrial& trial, TrialYears& years);

}  // namespace dorek

#endif  // DOREK_PROJECTION_PRODUCL_H_
