// Bootstrap runs of the example inputs as dorek7 runs them after the
// report has been opened: the logistic albacore bootstrap with 1000 trials
// and the generalized hake fit bootstrapped with 200 trials, the fit to
// the data as read included. The .det and .bio files are written; the
// report sections are not. Counters: seconds per trial, objective
// evaluations per second and in all, replaced trials. Each runs in the
// variants of fit_variants.h, its trials one after another; the same
// bootstraps with their trials ahead: trials_ahead below.
// Compare medians of interleaved repetitions,
// e.g.
//   bench_bootstrap --benchmark_repetitions=5
//                   --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/worker_pool.h"
#include "bench/fit_variants.h"
#include "dorek7/fitting_run.h"
#include "fitting/control/command_line.h"
#include "fitting/model/bootstrap.h"
#include "fitting/model/derived.h"
#include "fitting/model/gen_engine.h"
#include "fitting/model/genfit.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/priors.h"
#include "fitting/model/trial_fit.h"
#include "numerics/random.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The run of an example input with its run line replaced, after the phases
// that precede the bootstrap (objective, total catch, correlations,
// guesses); the trial files go to the working directory.
std::unique_ptr<FittingRun> prepare_run(const std::string& name, const std::string& run_line,
                                        const std::string& bot_line) {
  auto run = std::make_unique<FittingRun>();
  FitState& s = run->fit;
  StringConsole console;
  const fs::path path = fs::path(DOREK_SOURCE_DIR) / "examples" / name;
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  std::string input = text.str();
  input.replace(input.find("\n" + run_line + "\n") + 1, run_line.size(), bot_line);
  std::istringstream in(input);
  make_output_names((fs::current_path() / ("bench-" + name)).string(), run->files);
  read_input_file(in, s, run->files, console);
  ran_seed(run->random, static_cast<std::uint32_t>(s.USRSEED), run->random.z2, run->random.z3,
           run->random.z4);
  PREPARE_OBJFN(s, console);
  sum_catch(s);
  int negcorr = 0;
  check_index_corr(s, console, negcorr);
  GUESS(s, run->random, console, run->files.INFILE);
  if (s.OBJFNTYPE == ObjFnType::kMAP) adjust_all_bounds(s, console);
  return run;
}

// The run of one bootstrap as prepare_run left it.
void reset_run(const FittingRun& prepared, FittingRun& run) {
  run.fit = prepared.fit;
  run.files = prepared.files;
  run.random = prepared.random;
  run.simplex = SimplexState{};
  run.gen = GenDriverState{};
}

// The routines of a bootstrap of run besides its fits, and the starting
// guesses into fit.
void bind_bootstrap(FittingRun& run, Console& console, BootstrapRoutines& routines,
                    FitOutcome& fit) {
  FitState& s = run.fit;
  routines.estimate_index_series = [&s, &console](const SeriesArray<double>& q) {
    GETCPUEHAT(s, console, q);
    comp_contrast(s, console);
  };
  routines.sum_catch = [](FitState& f) { sum_catch(f); };
  routines.yield_at_f = &yield_at_f;
  fit.est.b1k = s.B1KGUES, fit.est.msy = s.MSYGUES, fit.est.fmsy = s.FMSYGUES;
  for (int i = 1; i <= s.NQ; ++i) fit.est.q(i) = s.QGUES(i);
}

int replaced_trials(const BootCounters& c) {
  return c.N_NOCONV + c.N_B1K + c.N_FMSY + c.N_MSY + c.N_PHI + c.N_Q;
}

// range(0): 1 with the evaluations batched, 0 one after another;
// range(1): helper threads for the batched evaluations.
void bootstrap_run(benchmark::State& bench, const std::string& example, const std::string& run_line,
                   const std::string& bot_line) {
  const bool batched = bench.range(0) != 0;
  WorkerPool workers(static_cast<int>(bench.range(1)));
  const std::unique_ptr<FittingRun> prepared = prepare_run(example, run_line, bot_line);
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  long evaluations = 0;
  int replaced = 0;
  for (auto _ : bench) {
    reset_run(*prepared, *run);
    FitState& s = run->fit;
    ModelFitEngine engine(s, run->random, console, run->simplex);
    engine.set_batched(batched);
    engine.set_workers(&workers);
    std::ostringstream report;
    GenDriverContext gen{s, run->gen, engine, console, report, run->files.GENFILE};
    BootstrapRoutines routines;
    routines.fit = [&](const FitChoice& choice, FitOutcome& fit) {
      if (s.MODELSHAPE == ModelShape::kLogistic)
        engine.fit(choice, fit);
      else
        GENFIT(gen, choice, fit);
    };
    FitOutcome fit;
    bind_bootstrap(*run, console, routines, fit);
    BootstrapRun boot{s, run->files, run->botcounters, run->random, run->report, run->trial_files};
    run_bootstrap(boot, console, routines, fit, 0, run->bootres);
    benchmark::DoNotOptimize(run->bootres(1, 1));
    evaluations = engine.evaluations();
    replaced = replaced_trials(run->botcounters);
    console.clear();
  }
  const int nboot = prepared->fit.NBOOT;
  bench.counters["trials"] = nboot;
  bench.counters["replaced"] = replaced;
  bench.counters["evaluations"] = static_cast<double>(evaluations);
  bench.counters["evaluations_per_s"] =
      benchmark::Counter(static_cast<double>(evaluations), benchmark::Counter::kIsRate);
  bench.counters["s_per_trial"] =
      benchmark::Counter(nboot, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::remove(run->files.DETFILE);
  fs::remove(run->files.BIOFILE);
}

// The bootstrap as dorek7 binds it (BootstrapFit, model_lane_fits), with
// its trials one after another (trials:1: the fits' own three helper
// threads, as dorek7 takes them on an idle machine) or ahead of the commit
// on range(0) threads, the commit's among them (the fits without helpers);
// follow:1 follows the load as dorek7 does (TrialsAheadSettings::
// follow_load: the trials ahead at the lowest priority, as many as the
// processors to spare), follow:0 runs one ahead on every other thread.
// Counters besides those of bootstrap_run: the draws fitted on the lanes,
// those the commit took, those dropped and the processor time their fits
// took (dropped_cpu_s), the draws run ahead from a wrong start (missed),
// the draws the commit fitted itself (by_commit) and of them those that a
// worker had begun (taken_over), and gave_up 1 when running ahead stopped. Compare wall and CPU
// times of interleaved repetitions, e.g.
//   bench_bootstrap --benchmark_filter=trials_ahead
//                   --benchmark_repetitions=5
//                   --benchmark_enable_random_interleaving=true
void trials_ahead(benchmark::State& bench, const std::string& example, const std::string& run_line,
                  const std::string& bot_line) {
  const int trial_workers = static_cast<int>(bench.range(0));
  const bool follow_load = bench.range(1) != 0;
  WorkerPool helpers(3);
  const std::unique_ptr<FittingRun> prepared = prepare_run(example, run_line, bot_line);
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  TrialsAheadCounts counts;
  int replaced = 0;
  for (auto _ : bench) {
    reset_run(*prepared, *run);
    FitState& s = run->fit;
    std::ostringstream report;
    BootstrapFit fits({s, run->random, console, run->simplex, run->gen, report, run->files.GENFILE},
                      &helpers, false);
    BootstrapRoutines routines;
    routines.fit = [&](const FitChoice& choice, FitOutcome& fit) { fits.fit(choice, fit); };
    routines.lane_fit = model_lane_fits(run->simplex, run->gen, false, &helpers);
    FitOutcome fit;
    bind_bootstrap(*run, console, routines, fit);
    counts = TrialsAheadCounts{};
    BootstrapRun boot{s,
                      run->files,
                      run->botcounters,
                      run->random,
                      run->report,
                      run->trial_files,
                      {trial_workers, false, &counts, follow_load}};
    run_bootstrap(boot, console, routines, fit, 0, run->bootres);
    benchmark::DoNotOptimize(run->bootres(1, 1));
    replaced = replaced_trials(run->botcounters);
    console.clear();
  }
  const int nboot = prepared->fit.NBOOT;
  bench.counters["trials"] = nboot;
  bench.counters["replaced"] = replaced;
  bench.counters["workers"] = counts.workers;
  bench.counters["fitted"] = static_cast<double>(counts.fitted);
  bench.counters["taken"] = static_cast<double>(counts.taken);
  bench.counters["dropped"] = static_cast<double>(counts.dropped);
  bench.counters["missed"] = static_cast<double>(counts.missed);
  bench.counters["by_commit"] = static_cast<double>(counts.fitted_by_commit);
  bench.counters["taken_over"] = static_cast<double>(counts.taken_over);
  bench.counters["dropped_cpu_s"] = counts.dropped_cpu_seconds;
  bench.counters["gave_up"] = counts.gave_up ? 1 : 0;
  bench.counters["s_per_trial"] =
      benchmark::Counter(nboot, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  fs::remove(run->files.DETFILE);
  fs::remove(run->files.BIOFILE);
}

void trial_workers(benchmark::internal::Benchmark* b) {
  b->ArgNames({"trials", "follow"})
      ->Args({1, 0})
      ->Args({8, 0})
      ->Args({8, 1})
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

BENCHMARK_CAPTURE(trials_ahead, albacore_logistic_1000, std::string("albacore-logistic-bot.d7inp"),
                  std::string("BOT 111 500 50"), std::string("BOT 0 1000 80"))
    ->Apply(trial_workers)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(trials_ahead, albacore_fox_100, std::string("albacore-fox-bot.d7inp"),
                  std::string("BOT 111 500 50"), std::string("BOT 0 100 50"))
    ->Apply(trial_workers)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

BENCHMARK_CAPTURE(bootstrap_run, albacore_logistic_1000, std::string("albacore-logistic-bot.d7inp"),
                  std::string("BOT 111 500 50"), std::string("BOT 0 1000 80"))
    ->Apply(fit_variants)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(bootstrap_run, hake_genfit_200, std::string("hake-genfit.d7inp"),
                  std::string("FIT 1"), std::string("BOT 0 200 80"))
    ->Apply(fit_variants)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
