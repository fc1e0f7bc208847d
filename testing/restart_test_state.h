// The fit state and objectives of the tests of the restart-driven fit
// (fit_test.cc) and of its simplices (restart_simplex_test.cc).
#ifndef DOREK_TESTING_RESTART_TEST_STATE_H_
#define DOREK_TESTING_RESTART_TEST_STATE_H_

#include <memory>
#include <span>

#include "fitting/control/fit_state.h"

namespace dorek::restart_testing {

// A fit state for the restart tests: one "CE" series of 10 years, every
// parameter estimated with wide bounds, guesses inside them, the logistic
// model under effort conditioning, "SSE".
inline std::unique_ptr<FitState> restart_state() {
  auto s = std::make_unique<FitState>();
  s->RUNTYPE = RunType::kFit;
  s->VERBOSE = 1;
  s->MODELTYPE = ModelType::kLogistic;
  s->MODELSHAPE = ModelShape::kLogistic;
  s->MODCONTYPE = ModConType::kLogEft;
  s->CONDTYPE = CondType::kEffort;
  s->OBJFNTYPE = ObjFnType::kSSE;
  s->NQ = 1;
  s->NPARM = 4;
  s->NYR = 10;
  s->EPS1 = 1e-8;
  s->EPS2 = 1e-8;
  s->MAXF = 5;
  s->NRNEED0 = 5;
  s->MAXFEVAL = 6;
  s->NSEARCH = 30;
  s->QTYPE(1) = SeriesType::kCE;
  s->B1KGUES = s->B1KGUES2 = 0.8;
  s->B1KMIN = 0.1, s->B1KMAX = 1.5;
  s->MSYGUES = s->MSYGUES2 = 100;
  s->MSYMIN = 10, s->MSYMAX = 1000;
  s->FMSYGUES = s->FMSYGUES2 = 0.3;
  s->FMSYMIN = 0.01, s->FMSYMAX = 1.5;
  s->QGUES(1) = s->QGUES2(1) = 0.01;
  s->QMIN(1) = 1e-4, s->QMAX(1) = 1;
  for (int j = 1; j <= 4; ++j) s->EFLAG(j) = 1;
  return s;
}

// An objective of the same value everywhere.
struct ConstantObjective {
  double operator()(std::span<const double>) { return 3.0; }
};

}  // namespace dorek::restart_testing

#endif  // DOREK_TESTING_RESTART_TEST_STATE_H_
