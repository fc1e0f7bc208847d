// Library fitting_model (folder fitting/model/): dorek7's production models,
// objective functions, fit drivers and bootstrap. It uses fitting/control/,
// shared_output/ (the .bio layout), numerics/ and base/.
//
// The restart-driven fit: the downhill simplex run again and again from
// freshly built simplices, with Monte Carlo searches in between, until
// NRNEED0 runs in a row reach the same objective within EPS2; then the
// result is classified by the result code.
//
// Result codes (ierr): 0 converged, no estimated parameter at a bound;
// 1 no convergence within MAXRESTART restarts, or every vector tried was
// rejected by a penalty; 2 a simplex run ended on an objective or
// estimate that is not a finite number (the fit stops there: such a run
// can agree with none); 10/11 MSY at its lower/upper bound; 20/21 a q;
// 30/31 Fmsy; 35 MSY within 0.1 % of K; 40/41 Bmsy/K at the lower/upper
// end of its range ("GENFIT"); 50/51 B1/K. "At a bound" means a relative
// distance |x - bound| / x below 0.001 (0.008 for Bmsy/K, twice the
// distance at its upper end). The tests run in the order 50, 51, 10, 11,
// 30, 31, 35, 20/21 by series, 40, 41, and the last match decides.
//
// One fit, here the run's own (a driver builds the choice of each of its
// fits from the run's settings):
//   const FitChoice choice = run_choice(s);
//   Objective objective(s, choice, console, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
//   FitContext ctx{s, choice, run.random, console, run.simplex, ObjectiveRef(objective)};
//   FIT(ctx, outcome);
#ifndef DOREK_FITTING_MODEL_FIT_H_
#define DOREK_FITTING_MODEL_FIT_H_

#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_context.h"

namespace dorek {

// One fit, of the settings ctx.choice. fit.est holds the start point on
// entry (its exponent is read by a "GENFIT" fit only; the others fit at
// ctx.choice.exponent) and the estimates on return: the best vertex of
// the last simplex run, with the exponent of the fit. fit.objfn: on
// entry, for shapes "G" and "F", the objective of the logistic fit of the
// same data (the first Monte Carlo search runs only while the fit is
// worse); on return the objective of the last simplex run. fit.restarts:
// the number of the last run (0 is the first); fit.evaluations: those of
// the last run; fit.result_code.
//
// After the call the fit state's trajectories are those of the last point
// the minimiser evaluated; BMSY, K and EMSY are those of the returned
// point (as soon as one restart has run).
void FIT(FitContext& ctx, FitOutcome& fit);

// Thrown by the watch of a fit (FitWatch, fit_context.h) that ends it: the
// fit gave up at the start of a restart. What it leaves in the fit state,
// the simplex store and the stream is no fit's result.
struct FitCancelled {};

// The draws that FIT makes from ctx.rng when it ends after `restarts`
// restarts with no Monte Carlo search among them: the simplex of restart 0
// built from est, then those of restarts 1 to `restarts` around PBEST, in
// FIT's order. Writes the simplex store and nothing else. For shapes "L"
// and "F" the draws of a simplex depend on the stream alone (its vertices
// come from the bounds and second guesses, and every redraw inside a
// bound on the draws only); the "GENFIT" exponent is drawn around
// est.exponent in every simplex here, around the last run's in the fit.
void replay_fit_draws(FitContext& ctx, const FitEstimates& est, int restarts);

// The objective at every vertex of PSIMP, into YSIMP.
void INIT_Y(FitContext& ctx);

// A Monte Carlo search from PBEST (the fit's NSEARCH trials in restarts up
// to 4 of a fit that is not "GENGRID", two thirds of that otherwise); its
// best point becomes PBEST and est (its exponent too, for "GENFIT"), and
// fbest its value.
void mc_restart(FitContext& ctx, int nrest, double& fbest, FitEstimates& est);

// The result-code tests after convergence of the fit `choice`, on the
// returned point and K.
int fit_result_code(const FitState& s, const FitChoice& choice, const FitEstimates& est);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_FIT_H_
