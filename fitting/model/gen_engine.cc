#include "fitting/model/gen_engine.h"

#include "fitting/model/derived.h"
#include "fitting/model/fit.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/objective_batch.h"

namespace dorek {

void ModelFitEngine::fit(int& nrest, int& nfunk, int& ierr, double& b1k, double& msy, double& fmsy,
                         SeriesArray<double>& q, double& fval) {
  Objective objective(s_, console_, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  BatchObjective batch(s_, console_, objective, &evaluations_);
  FitContext ctx{s_, rng_, console_, simplex_, ObjectiveRef(batch), &batch};
  FIT(ctx, nrest, nfunk, ierr, b1k, msy, fmsy, q, fval);
}

void ModelFitEngine::monte(std::span<double> x, double& fbest, int ntrials) {
  Objective objective(s_, console_, "Fatal: Bad value of MODCONTYPE in routine MONTE.");
  BatchObjective batch(s_, console_, objective, &evaluations_);
  FitContext ctx{s_, rng_, console_, simplex_, ObjectiveRef(batch), &batch};
  MONTE(ctx, x, fbest, ntrials);
}

void ModelFitEngine::store_results(ModelShape shape, double b1r, double fmsy, double msy,
                                   const SeriesArray<double>& q, double objfn, double fprob,
                                   double aic, int err) {
  dorek::store_results(s_, shape, b1r, fmsy, msy, q, objfn, fprob, aic, err);
}

}  // namespace dorek
