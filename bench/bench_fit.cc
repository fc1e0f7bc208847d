// One converged logistic fit (restarts, Monte Carlo search and all) of a
// 30-year data set with a "CE" series and an "I1" index, under each
// conditioning, with the settings of a typical input ("SSE", EPS1 1e-8,
// EPS2 3e-8, EPS3 1e-4, NRNEED0 5, one search of 5000 trials). The data
// follow a logistic stock with a fixed multiplicative disturbance of up to
// 10 %. Counters: objective evaluations and restarts of one fit. Each runs
// in the variants of fit_variants.h.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/worker_pool.h"
#include "bench/fit_variants.h"
#include "fitting/model/derived.h"
#include "fitting/model/fit.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/work_ahead.h"
#include "testing/fit_test_data.h"

namespace dorek {
namespace {

std::unique_ptr<FitState> prepared_state(CondType cond) {
  auto s = fit_testing::simulate(fit_testing::Truth{}, fit_testing::History::kUpAndDown, 30,
                                 {SeriesType::kCE, SeriesType::kI1}, cond, ObjFnType::kSSE);
  s->EPS1 = 1e-8;
  s->EPS2 = 3e-8;
  s->EPS3 = 1e-4;
  s->NRNEED0 = 5;
  s->ISEARCH = 1;
  s->NSEARCH = 5000;
  for (int j = 1; j <= s->NYR; ++j) {
    for (int i = 1; i <= s->NQ; ++i) {
      const double noise = std::exp(0.1 * std::sin(1.7 * j + 2.0 * i));
      if (i == 1 && cond == CondType::kYield) {
        s->EFFORT(1, j) *= noise;  // the fitted quantity under "YLD"
        s->CPUE(1, j) = s->OBS(1, j) / s->EFFORT(1, j);
      } else {
        s->OBS(i, j) *= noise;
        s->CPUE(i, j) = i == 1 ? s->OBS(1, j) / s->EFFORT(1, j) : s->OBS(i, j);
      }
    }
  }
  StringConsole console;
  RandomState rng;
  PREPARE_OBJFN(*s, console);
  sum_catch(*s);
  int negcorr = 0;
  check_index_corr(*s, console, negcorr);
  GUESS(*s, rng, console, "bench.d7inp");
  return s;
}

// range(0): 1 with the evaluations batched, 0 one after another;
// range(1): helper threads for the batched evaluations.
void logistic_fit(benchmark::State& bench, CondType cond) {
  const bool batched = bench.range(0) != 0;
  WorkerPool workers(static_cast<int>(bench.range(1)));
  const std::unique_ptr<FitState> prepared = prepared_state(cond);
  auto s = std::make_unique<FitState>();
  StringConsole console;
  long evaluations = 0;
  int nrest = 0, ierr = 0;
  for (auto _ : bench) {
    *s = *prepared;
    RandomState rng;
    ran_seed(rng, 6140893, rng.z2, rng.z3, rng.z4);
    auto simplex = std::make_unique<SimplexState>();
    const FitChoice choice = run_choice(*s);
    Objective objective(*s, choice, console, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
    evaluations = 0;
    BatchObjective batch(*s, console, objective, &evaluations);
    batch.set_workers(&workers);
    BatchObjective* ahead = batched ? batch_if_it_pays(batch) : nullptr;
    FitContext ctx{*s, choice, rng, console, *simplex, ObjectiveRef(batch), ahead, &workers};
    FitOutcome fit;
    fit.est.b1k = s->B1KGUES, fit.est.msy = s->MSYGUES, fit.est.fmsy = s->FMSYGUES;
    for (int i = 1; i <= s->NQ; ++i) fit.est.q(i) = s->QGUES(i);
    FIT(ctx, fit);
    benchmark::DoNotOptimize(fit.objfn);
    nrest = fit.restarts;
    ierr = fit.result_code;
  }
  if (ierr != 0) bench.SkipWithError("the fit did not converge cleanly");
  bench.counters["evaluations"] = static_cast<double>(evaluations);
  bench.counters["restarts"] = nrest;
}

BENCHMARK_CAPTURE(logistic_fit, LOGYLD, CondType::kYield)
    ->Apply(fit_variants)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(logistic_fit, LOGEFT, CondType::kEffort)
    ->Apply(fit_variants)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
