// Projection of 3000 bootstrap trials through 100 years, as dorekp runs
// it for the largest .bio file it takes: logistic and generalized trials
// under a yield scenario (F searched every year) and an F scenario (one
// pass a year), and the statistics tables of such a run. The trials are
// spread around one fit (Bmsy, Fmsy and, for the generalized model, the
// exponent vary from trial to trial), 30 data years each.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/console.h"
#include "projection/projection_state.h"
#include "projection/statistics_tables.h"
#include "projection/trial_projection.h"

namespace dorek {
namespace {

constexpr int kTrials = 3000;
constexpr int kYears = 100;
constexpr int kDataYears = 30;

enum class Scenario { kYield, kF };

// Trial i's parameters vary smoothly and deterministically around the fit.
std::unique_ptr<ProjectionRun> bootstrap_run(ProjShape shape, Scenario scenario) {
  auto run = std::make_unique<ProjectionRun>();
  ProjectionState& s = run->settings;
  s.SHAPE = shape;
  for (int k = 1; k <= kYears; ++k) {
    if (scenario == Scenario::kYield)
      set_projection_year(s, k, 0.7 + 0.002 * k, "MSY ");  // 70 % to 90 % of MSY
    else
      set_projection_year(s, k, 0.8 + 0.004 * k, "FMSY");  // 80 % to 120 % of Fmsy
  }
  s.NPROJ = kYears;
  run->NTRIAL = kTrials;
  run->NY = kDataYears + 1;
  run->FIRSTYR = 1970;
  run->LASTYR = run->FIRSTYR + kDataYears;
  for (int j = 1; j <= run->NY + kYears; ++j) run->ID(j) = run->FIRSTYR + j - 1;
  for (int i = 1; i <= kTrials; ++i) {
    const double u = std::sin(0.7 * i), v = std::cos(1.3 * i);
    run->BBMSY(i) = 1000 * (1 + 0.2 * u);
    run->BFMSY(i) = 0.3 * (1 + 0.2 * v);
    run->BPWR(i) = shape == ProjShape::kGeneralized ? 2.5 + 0.8 * u * v : 1.001f;
    for (int j = 1; j <= run->NY; ++j) run->BIO(i, j) = run->BBMSY(i) * (1.8 - 0.03 * j);
    for (int j = 1; j < run->NY; ++j) run->EFF(i, j) = run->BFMSY(i) * (0.5 + 0.04 * j);
  }
  return run;
}

void projection(benchmark::State& bench, ProjShape shape, Scenario scenario) {
  auto run = bootstrap_run(shape, scenario);
  StringConsole console;
  for (auto _ : bench) {
    project_trials(*run, console);
    benchmark::DoNotOptimize(run->BIO(kTrials, run->NY + kYears));
    console.clear();
  }
}

BENCHMARK_CAPTURE(projection, logistic_yield, ProjShape::kLogistic, Scenario::kYield)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(projection, logistic_f, ProjShape::kLogistic, Scenario::kF)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(projection, generalized_yield, ProjShape::kGeneralized, Scenario::kYield)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(projection, generalized_f, ProjShape::kGeneralized, Scenario::kF)
    ->Unit(benchmark::kMillisecond);

// The five tables of a projected 3000 x 100 run (bc_limits sorts the 3000
// trials once for each of 100 + 4 x 130 columns).
void statistics_tables(benchmark::State& bench) {
  auto run = bootstrap_run(ProjShape::kLogistic, Scenario::kF);
  StringConsole console;
  project_trials(*run, console);
  for (auto _ : bench) {
    build_statistics_tables(*run, console);
    benchmark::DoNotOptimize(run->FOUT(1, 1));
    console.clear();
  }
}
BENCHMARK(statistics_tables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
