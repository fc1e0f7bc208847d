// One objective evaluation for each model-and-conditioning code on a
// 40-year data set with a CE, a CC and an I1 series ("SSE", NSTEP 48,
// EPS3 1e-4): the model routine on one vector (also under "MAP", with its
// prior terms), and the lanes of the batched evaluation on 1 to 4 nearby
// vectors at once (time per batch; the counter vectors_per_s is the rate of
// evaluated vectors).
#include <benchmark/benchmark.h>

#include <vector>

#include "fitting/model/objective.h"
#include "fitting/model/work_ahead.h"
#include "testing/model_test_data.h"

namespace dorek {
namespace {

// Under "MAP" a prior on every parameter (each of the five distributions),
// so that the prior terms are added to the objective.
std::unique_ptr<FitState> bench_state(ModelType model, CondType cond,
                                      ObjFnType objfn = ObjFnType::kSSE) {
  auto s = testing_data::make_state(model, cond, objfn, 40,
                                    {SeriesType::kCE, SeriesType::kCC, SeriesType::kI1});
  s->EPS3 = 1e-4;
  if (objfn == ObjFnType::kMAP) {
    s->PRIOR_B1K = {2, {0.8, 0.2, 0, 0}, PriorDist::kLognormal};
    s->PRIOR_MSY = {2, {130.0, 0.5, 0, 0}, PriorDist::kNormal};
    s->PRIOR_FMSY = {2, {0.01, 1.5, 0, 0}, PriorDist::kUniform};
    for (int j = 1; j <= s->NQ; ++j)
      s->PRIOR_Q(j) = {3, {1e-6, 0.001, 0.1, 0}, PriorDist::kTriangular};
    s->PRIOR_POS = {4, {2.0, 2.0, 0.1, 0.9}, PriorDist::kBeta};
  }
  testing_data::prepare(*s);
  return s;
}

void objective_evaluation(benchmark::State& bench, ModelType model, CondType cond,
                          ObjFnType objfn) {
  auto s = bench_state(model, cond, objfn);
  const auto v = testing_data::make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
  StringConsole console;
  Objective objective(*s, run_choice(*s), console, "bad MODCONTYPE");
  for (auto _ : bench) benchmark::DoNotOptimize(objective(v.data()));
}

void batched_evaluation(benchmark::State& bench, ModelType model, CondType cond) {
  auto s = bench_state(model, cond);
  const int lanes = static_cast<int>(bench.range(0));
  // Vectors a little apart, as the candidate points of a simplex step.
  std::vector<std::vector<double>> v;
  for (int l = 0; l < lanes; ++l)
    v.push_back(testing_data::make_vector(*s, 0.75, 130.0 * (1 + 0.01 * l), 0.26 * (1 - 0.005 * l),
                                          0.0011, 2.0 + 0.02 * l));
  const double* x[kBatchLanes];
  for (int l = 0; l < lanes; ++l) x[l] = v[l].data();
  double f[kBatchLanes];
  int end[kBatchLanes];
  StringConsole console;
  const FitChoice choice = run_choice(*s);
  for (auto _ : bench) {
    evaluate_lanes(*s, choice, console, lanes, x, f, end);
    benchmark::DoNotOptimize(f[0]);
  }
  bench.counters["vectors_per_s"] =
      benchmark::Counter(static_cast<double>(lanes), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(objective_evaluation, LOGEFT, ModelType::kLogistic, CondType::kEffort,
                  ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, LOGYLD, ModelType::kLogistic, CondType::kYield,
                  ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, GENEFT, ModelType::kGenfit, CondType::kEffort,
                  ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, GENYLD, ModelType::kGenfit, CondType::kYield,
                  ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, FOXEFT, ModelType::kFox, CondType::kEffort,
                  ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, FOXYLD, ModelType::kFox, CondType::kYield, ObjFnType::kSSE);
BENCHMARK_CAPTURE(objective_evaluation, LOGYLD_MAP, ModelType::kLogistic, CondType::kYield,
                  ObjFnType::kMAP);
BENCHMARK_CAPTURE(objective_evaluation, GENYLD_MAP, ModelType::kGenfit, CondType::kYield,
                  ObjFnType::kMAP);
BENCHMARK_CAPTURE(batched_evaluation, LOGEFT, ModelType::kLogistic, CondType::kEffort)
    ->DenseRange(1, kBatchLanes);
BENCHMARK_CAPTURE(batched_evaluation, LOGYLD, ModelType::kLogistic, CondType::kYield)
    ->DenseRange(1, kBatchLanes);
BENCHMARK_CAPTURE(batched_evaluation, GENEFT, ModelType::kGenfit, CondType::kEffort)
    ->DenseRange(1, kBatchLanes);
BENCHMARK_CAPTURE(batched_evaluation, GENYLD, ModelType::kGenfit, CondType::kYield)
    ->DenseRange(1, kBatchLanes);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
