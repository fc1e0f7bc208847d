// Starting guesses and the Monte Carlo search of the parameter space.
#ifndef DOREK_FITTING_MODEL_GUESS_H_
#define DOREK_FITTING_MODEL_GUESS_H_

#include <span>
#include <string_view>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"
#include "numerics/random.h"

namespace dorek {

// Once per run, after the yearly total catch (row 0 of OBS) and NOBS are
// filled and before any fit: computes the second guess of every parameter
// from the data (B1KGUES2, MSYGUES2, FMSYGUES2, QGUES2, and PHIGUES2 for
// "GENFIT"), replaces each starting guess given as 0 by an internal one,
// prints the cautions about implausible guesses (VERBOSE > 0, pausing at
// VERBOSE > 2), fills in MSY and Fmsy bounds given as 0, and moves second
// guesses that lie outside their bounds back inside. infile names the
// input file in the cautions.
//
// Stops the program (fatal_stop) when an estimated parameter's starting
// guess does not lie strictly inside its bounds.
//
// When no year has a positive total catch the average catch is taken as 0
// (the MSY and q second guesses then fall back on their bounds) and the
// MSY cautions, which compare with it, are not printed.
void GUESS(FitState& s, RandomState& rng, Console& console, std::string_view infile);

// Random search: ntrials trial points, odd trials uniform between the
// bounds, even trials (1 + z) times the best point so far, each evaluated
// with ctx.model. x (NPARM elements, element j at x[j - 1]) is the start
// point on entry and the best point on return; fbest is the objective at x
// on entry (not computed here) and the best value on return. Elements
// whose estimate flag is 0 keep their value.
//
// An even trial whose element can never fall strictly between its bounds
// (a best value that is not finite, a best of 0 with bounds that exclude
// 0, or bounds not in order) takes a uniform draw between the bounds
// instead of drawing without end.
//
// With a ready batch objective (work_ahead.h) the trials are drawn and
// evaluated several at a time, with the sequential search's results.
void MONTE(FitContext& ctx, std::span<double> x, double& fbest, int ntrials);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GUESS_H_
