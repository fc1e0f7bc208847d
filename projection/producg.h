// The generalized (Pella-Tomlinson) projection step, which also projects
// the Fox shape (exponent 1.001): one bootstrap trial through all
// projected years.
//
// Production per year, in Fletcher's form, with n' the exponent moved off
// 1 (within 1e-4 of 1 it becomes 0.9999 below 1, else 1.0001):
//   P(B) = gamma MSY_y (B/K - (B/K)^n'),  gamma = n'^(n'/(n'-1)) / (n'-1).
// A year at constant F is integrated in 90 sub-steps of 1/90 year; one
// sub-step from b:
//   b1 = b + P(b)/90 - b F/90                  (provisional end)
//   M  = (b + b1)/2;  catch += M F/90;  S += M
//   b2 = b1 + b F/90 - M F/90                  (corrected end)
// so the sub-step's catch is taken at the mean of its start and its
// provisional end. In an F year a negative end becomes 0 and all 90
// sub-steps run; in a yield year an end below 2^-52 becomes 0, and a
// corrected end below it collapses the stock: the rest of the year is 0
// and the integration ends with the catch so far.
#ifndef DOREK_PROJECTION_PRODUCG_H_
#define DOREK_PROJECTION_PRODUCG_H_

#include "base/console.h"
#include "numerics/random.h"
#include "projection/projection_state.h"
#include "projection/projection_step.h"

namespace dorek {

// Projects one trial of exponent n, maximum yield MSY (Bmsy Fmsy),
// carrying capacity K and Bmsy through projection years i = 1..NPROJ of
// the settings s, with the years' columns of `years` as in PRODUCL. With
// USECV each year first draws its own MSY (vary_msy), which only the
// production term uses; K, n', gamma and the cap Fmax = 8 MSY/Bmsy stay
// the trial's.
//
// An F year integrates once at F = DATA_IN(i); its yield is F S/90 (0 for
// |F| below 2^-52). A yield year stores the scheduled yield Y in YIELD(i)
// as it stands, also where the stock cannot give it, and searches F from
// Y/(2B + 1e-30) (0.95 Fmax when above Fmax; 0 for a zero yield) by
// repeated integration, F <- F Y/Yhat (damped to F (0.6 + 0.4 Y/Yhat) from
// pass 300 and F (0.98 + 0.02 Y/Yhat) from pass 600), until the catch is
// within 1e-4 of Y, F reaches Fmax, or pass 900 ends; a catch below 2^-52
// sets F = Fmax. BIO(i + 1) is the end of the last integration and EFF(i)
// the last F, which after a cap or pass 900 is already the next one.
// at_cap(i) is set for a yield year whose F ended at Fmax (the catch not
// taken), cleared for every other year.
// Passes 895 to 900 write the note " Note: 895 iterations in PRODG." and a
// trace line each; the run goes on.
//
// The step checks none of its parameters. A year of a type other than the
// five writes " FATAL: Bad value of PTYPE in PRODUCG." and
// " Value is 'type'", then stops with a blank message.
void PRODUCG(const ProjectionState& s, RandomState& random, Console& console,
             const GeneralizedTrial& trial, TrialYears& years);

}  // namespace dorek

#endif  // DOREK_PROJECTION_PRODUCG_H_
