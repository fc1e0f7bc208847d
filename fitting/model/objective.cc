/*
 * Works out the variance of each observation from the weights and CVs, refuses data that cannot be
 * fitted, scores one trajectory into the LOSS components, and maps each model-and-conditioning
 * code to a fixed table of routines and evaluation settings. PREPARE_OBJFN must run before
 * check_fit_data, which adds up the OBSFLAG values it writes. Objective looks up its table once
 * and keeps the pointer. model_routines returns addresses of file-scope constants, so those tables
 * outlive every caller.
 */
#include "fitting/model/objective.h"

#include <cmath>

#include "fitting/control/position.h"
#include "fitting/model/generalized_model.h"
#include "fitting/model/logistic_model.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

constexpr double kUnused = -1e100;  // variance of an unused observation

}  // namespace

void PREPARE_OBJFN(FitState& s, Console& console) {
  for (int y = 1; y <= s.NYR; ++y) {
    for (int j = 1; j <= s.NQ; ++j) {
      // Stored as 0 or 1 so that check_fit_data can count the used observations by adding the
      // flags.
      const int flag = observation_used(s, j, y) ? 1 : 0;
      s.OBSFLAG(j, y) = flag;
      if (flag == 0) {
        s.OBSVAR(j, y) = kUnused;
        s.OBSSD(j, y) = kUnused;
        s.OBSLOGSD(j, y) = kUnused;
        continue;
      }
      switch (s.OBJFNTYPE) {
        case ObjFnType::kSSE:
        case ObjFnType::kLAV:
          // Example: EMPH 2 gives OBSVAR 0.5, OBSSD about 0.707 and OBSLOGSD about -0.347; a
          // larger emphasis gives a smaller variance.
          s.OBSVAR(j, y) = 1.0 / s.EMPH(j);
          break;
        case ObjFnType::kMLE:
        case ObjFnType::kMAP: {
          // Example: CV 0.2 with EMPH 1 gives ratio 0.2, OBSVAR ln(1.04), about 0.0392, and OBSSD
          // about 0.198; doubling EMPH halves the ratio.
          const double ratio = s.CV(j, y) / s.EMPH(j);
          s.OBSVAR(j, y) = std::log(1.0 + ratio * ratio);
          break;
        }
        case ObjFnType::kNone:
          fatal_stop(console, "Unknown objective function in PREPARE_OBJFN");
      }
      s.OBSSD(j, y) = std::sqrt(s.OBSVAR(j, y));
      s.OBSLOGSD(j, y) = std::log(s.OBSSD(j, y));
    }
  }
}

void check_fit_data(const FitState& s, Console& console) {
  bool catches = false;
  int used = 0;
  for (int y = 1; y <= s.NYR; ++y) {
    if (s.OBS(0, y) > kModelTiny) catches = true;
    for (int j = 1; j <= s.NQ; ++j) used += s.OBSFLAG(j, y);
  }
  if (!catches)
    fatal_stop(
        console,
        "FATAL: No year has a total catch above 0 (a catch of 4.4E-16 or less counts as 0).\n"
        "       A surplus-production model cannot be fitted without catches.");
  // Example: NPARME 3 under GENGRID gives 4, so the fit needs at least 5 used observations.
  const int estimated = s.NPARME + (s.MODELTYPE == ModelType::kGengrid ? 1 : 0);
  if (used <= estimated)
    fatal_stop(console,
               fortran_format("(\"FATAL: The fit has\",1x,i0,1x,\"observation(s) for\",1x,i0,1x,"
                              "\"estimated parameters.\"/7x,\"A fit needs more observations than "
                              "estimated parameters.\")",
                              used, estimated));
}

double GETLOSS(FitState& s, const FitChoice& choice, const ModelWork& w, Console& console,
               const double* vector) {
  // Clears every loss component from index -1 through 2*NQ+4 before scoring; with NQ 2 that is -1
  // to 8, ten entries.
  for (int k = -1; k <= 2 * s.NQ + 4; ++k) s.LOSS(k) = 0.0;
  Score<1> sc;
  // One vector in a one-element pointer array, scored into sc's single lane year by year; that
  // lane's summed objective and unmatched count then go to finish_score.
  const double* const x[1] = {vector};
  for (int y = 1; y <= s.NYR; ++y) {
    score_year(s, console, y, x, RecordedYear{s, w, y}, sc, ScoreRecord<true>{s});
  }
  return finish_score(s, choice, console, vector, sc.objective[0], sc.unmatched[0],
                      ScoreRecord<true>{s});
}

namespace {

// The effort-conditioned logistic evaluation is too short to gain from extra lanes, threads or
// work ahead. The yield table allows threads for runs ahead but not for lanes, and the two
// generalized tables allow all of them.
constexpr ModelRoutines kLogisticEffort{
    .sequential = PRODL1,
    .lanes = logistic_effort_lanes,
    .traces = kLogisticEffortTraces,
    .step_lanes = 1,
    .threads_for_runs_ahead = false,
    .threads_for_lanes = false,
    .work_ahead_pays = false,
};
constexpr ModelRoutines kLogisticYield{
    .sequential = PRODL2,
    .lanes = logistic_yield_lanes,
    .traces = kLogisticYieldTraces,
    .step_lanes = 2,
    .threads_for_runs_ahead = true,
    .threads_for_lanes = false,
    .work_ahead_pays = true,
};
// The generalized routines serve the Fox model too (its exponent 1.001).
constexpr ModelRoutines kGeneralizedEffort{
    .sequential = PRODG1,
    .lanes = generalized_effort_lanes,
    .traces = kGeneralizedEffortTraces,
    .step_lanes = 2,
    .threads_for_runs_ahead = true,
    .threads_for_lanes = true,
    .work_ahead_pays = true,
};
constexpr ModelRoutines kGeneralizedYield{
    .sequential = PRODG2,
    .lanes = generalized_yield_lanes,
    .traces = kGeneralizedYieldTraces,
    .step_lanes = 2,
    .threads_for_runs_ahead = true,
    .threads_for_lanes = true,
    .work_ahead_pays = true,
};

}  // namespace

// Each Fox code shares the generalized table of its conditioning; kNone falls through to the
// nullptr return.
const ModelRoutines* model_routines(ModConType code) {
  switch (code) {
    case ModConType::kLogEft:
      return &kLogisticEffort;
    case ModConType::kLogYld:
      return &kLogisticYield;
    case ModConType::kGenEft:
    case ModConType::kFoxEft:
      return &kGeneralizedEffort;
    case ModConType::kGenYld:
    case ModConType::kFoxYld:
      return &kGeneralizedYield;
    case ModConType::kNone:
      break;
  }
  return nullptr;
}

ModelRoutine select_model_routine(ModConType code) {
  const ModelRoutines* model = model_routines(code);
  return model != nullptr ? model->sequential : nullptr;
}

Objective::Objective(FitState& s, const FitChoice& choice, Console& console,
                     std::string_view bad_code_message)
    : state_(s), choice_(choice), console_(console), model_(model_routines(choice.MODCONTYPE)) {
  // Checked once here, so operator() and model() can dereference model_ without a test.
  if (model_ == nullptr) fatal_stop(console, bad_code_message);
}

}  // namespace dorek
