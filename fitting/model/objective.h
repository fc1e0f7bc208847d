// Which observations the fit uses, the objective of one trajectory, and
// the objective as one callable of the parameter vector.
//
// Objective types: "SSE" sum over series of EMPH(j) r^2, "LAV" of
// EMPH(j) |r|, "MLE" the negative log lognormal likelihood
// 0.5 r^2/OBSVAR + ln(2 pi)/2 + ln(OBSSD), "MAP" that minus the log prior
// densities of the estimated parameters; r is the log residual
// ln((observed + 1e-50)/(estimated + 1e-50)).
#ifndef DOREK_FITTING_MODEL_OBJECTIVE_H_
#define DOREK_FITTING_MODEL_OBJECTIVE_H_

#include <string_view>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/model_lanes.h"
#include "fitting/model/parameters.h"

namespace dorek {

// Sets OBSFLAG (1 when observation (j, y) enters the objective) and the
// variance of each used log observation, OBSVAR = 1/EMPH(j) ("SSE",
// "LAV") or ln(1 + (CV/EMPH(j))^2) ("MLE", "MAP"), with OBSSD its square
// root and OBSLOGSD the log of that; -1e100 in all three for an unused
// observation. Runs once a run, with the weights as read.
void PREPARE_OBJFN(FitState& s, Console& console);

// Before the starting guesses: refuses data that cannot give a fit. No
// year with a total catch above 2^-51 leaves nothing for a production
// model to explain (and no average catch to guess MSY from); observations
// that enter the objective (OBSFLAG) must outnumber the estimated
// parameters (for "GENGRID" the grid exponent counts as one), or no
// residual variance, MSE or bootstrap residual exists. Needs OBSFLAG and
// row 0 of OBS.
void check_fit_data(const FitState& s, Console& console);

// A production-model routine: PRODL1, PRODL2, PRODG1 or PRODG2, at a
// vector of the fit `choice`.
using ModelRoutine = double (*)(FitState& s, const FitChoice& choice, ModelWork& w,
                                Console& console, const double* vector);
// Its lane form (model_lanes.h): the objective at the first m (1 to
// kBatchLanes) vectors of in (of the fit in.choice), into f, and how each
// evaluation ends, into end; writes nothing.
using LaneRoutine = void (*)(const FitState& s, Console& console, int m,
                             const Lanes<kBatchLanes>& in, double* f, int* end);

// The description of the model of a model-and-conditioning code: its
// routines, where they write to the console, and how the fits evaluate
// it. What the model's shape decides (K, a logistic fit first, the
// position prior) is in model_form.h, for the layers below this one too.
struct ModelRoutines {
  ModelRoutine sequential;
  LaneRoutine lanes;
  // The lowest levels of the sequential routine's console traces.
  TraceLevel traces;
  // Points a simplex step evaluates together: the reflection and the
  // contraction a rejected reflection asks for (more cost more than the
  // steps that use them save). The logistic model conditioned on effort is
  // so short an evaluation that a second lane costs about what the
  // contractions it saves gain: its steps go one point at a time
  // (measured: 8 % slower with two).
  int step_lanes;
  // Whether the simplex runs that go ahead of the sequential run pay for a
  // thread's hand-over (measured: the effort-conditioned logistic fits
  // were slower with them).
  bool threads_for_runs_ahead;
  // Whether one evaluation takes long enough for the lanes of one batch
  // to be split among threads (the generalized and Fox models).
  bool threads_for_lanes;
  // Whether a fit gains from any work ahead at all. The effort-conditioned
  // logistic evaluation is so short that the bookkeeping of the points
  // ahead costs more than evaluating them together saves (measured: one
  // fit 9.4 ms with its work ahead, 8.4 ms one evaluation after another).
  bool work_ahead_pays;

  // Whether the sequential routine writes nothing to the console for s.
  bool quiet(const FitState& s) const { return !traces.on(s); }
};

// The model of a model-and-conditioning code: "LOGEFT" PRODL1, "LOGYLD"
// PRODL2, "GENEFT" and "FOXEFT" PRODG1, "GENYLD" and "FOXYLD" PRODG2;
// nullptr for none of the six.
const ModelRoutines* model_routines(ModConType code);

// The routine of a model-and-conditioning code (model_routines); nullptr
// for none of the six.
ModelRoutine select_model_routine(ModConType code);

// The objective function of one fit: the model routine is chosen once, at
// construction, from the MODCONTYPE of the fit's settings `choice`, which
// it keeps; a call evaluates it at a parameter vector of the fit (NPARM
// elements) and allocates nothing. It owns the model's working values, so
// build one per fit (or per run of fits of one model) and pass it by
// reference.
class Objective {
 public:
  // A MODCONTYPE that is none of the six codes writes bad_code_message
  // (the caller's own text) and stops the program.
  Objective(FitState& s, const FitChoice& choice, Console& console,
            std::string_view bad_code_message);
  Objective(const Objective&) = delete;
  Objective& operator=(const Objective&) = delete;

  double operator()(const double* vector) {
    return model_->sequential(state_, choice_, work_, console_, vector);
  }

  const FitChoice& choice() const { return choice_; }
  ModelRoutine routine() const { return model_->sequential; }
  const ModelRoutines& model() const { return *model_; }
  const ModelWork& work() const { return work_; }

 private:
  FitState& state_;
  FitChoice choice_;
  Console& console_;
  const ModelRoutines* model_;
  ModelWork work_;
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_OBJECTIVE_H_
