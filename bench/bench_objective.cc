// One objective evaluation for each model-and-conditioning code on a
// 40-year data set with a CE, a CC and an I1 series ("SSE", NSTEP 48,
// EPS3 1e-4).
#include <benchmark/benchmark.h>

#include "fitting/model/model_test_data.h"
#include "fitting/model/objective.h"

namespace dorek {
namespace {

void objective_evaluation(benchmark::State& bench, ModelType model, CondType cond) {
  auto s = testing_data::make_state(model, cond, ObjFnType::kSSE, 40,
                                    {SeriesType::kCE, SeriesType::kCC, SeriesType::kI1});
  s->EPS3 = 1e-4;
  testing_data::prepare(*s);
  const auto v = testing_data::make_vector(*s, 0.75, 130.0, 0.26, 0.0011, 2.0);
  StringConsole console;
  Objective objective(*s, console, "bad MODCONTYPE");
  for (auto _ : bench) benchmark::DoNotOptimize(objective(v.data()));
}

BENCHMARK_CAPTURE(objective_evaluation, LOGEFT, ModelType::kLogistic, CondType::kEffort);
BENCHMARK_CAPTURE(objective_evaluation, LOGYLD, ModelType::kLogistic, CondType::kYield);
BENCHMARK_CAPTURE(objective_evaluation, GENEFT, ModelType::kGenfit, CondType::kEffort);
BENCHMARK_CAPTURE(objective_evaluation, GENYLD, ModelType::kGenfit, CondType::kYield);
BENCHMARK_CAPTURE(objective_evaluation, FOXEFT, ModelType::kFox, CondType::kEffort);
BENCHMARK_CAPTURE(objective_evaluation, FOXYLD, ModelType::kFox, CondType::kYield);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
