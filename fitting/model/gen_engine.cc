#include "fitting/model/gen_engine.h"

#include "fitting/model/derived.h"
#include "fitting/model/fit.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"

namespace dorek {
namespace {

// The model routine of the current MODCONTYPE, counting its evaluations.
struct CountedObjective {
  Objective& objective;
  long& count;
  double operator()(const double* x) {
    ++count;
    return objective(x);
  }
};

}  // namespace

void ModelFitEngine::fit(FitOutcome& fit) {
  Objective objective(s_, console_, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  CountedObjective counted{objective, evaluations_};
  FitContext ctx{s_, rng_, console_, simplex_, ObjectiveRef(counted)};
  FIT(ctx, fit);
}

void ModelFitEngine::monte(std::span<double> x, double& fbest, int ntrials) {
  Objective objective(s_, console_, "Fatal: Bad value of MODCONTYPE in routine MONTE.");
  CountedObjective counted{objective, evaluations_};
  FitContext ctx{s_, rng_, console_, simplex_, ObjectiveRef(counted)};
  MONTE(ctx, x, fbest, ntrials);
}

void ModelFitEngine::store_results(ModelShape shape, const FitOutcome& fit, double fprob,
                                   double aic) {
  dorek::store_results(s_, shape, fit, fprob, aic);
}

}  // namespace dorek
