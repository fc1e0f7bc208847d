// The generalized-model fits of the example inputs, as dorek7 runs them
// from the starting guesses: "GENFIT" (hake-genfit: logistic start fit,
// then the generalized fit with its exponent) and "GENGRID" (hake-gengrid:
// logistic start fit, 12 grid fits and the refit at the best exponent),
// both conditioned on yield, the slow road of the model (each year's F is
// searched by repeated integration). Counters: objective evaluations of
// the whole driver call and restarts of its last fit. Each runs in the
// variants of fit_variants.h.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/worker_pool.h"
#include "bench/fit_variants.h"
#include "fitting/control/command_line.h"
#include "fitting/model/derived.h"
#include "fitting/model/gen_driver_state.h"
#include "fitting/model/gen_engine.h"
#include "fitting/model/genfit.h"
#include "fitting/model/gengrid.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/priors.h"
#include "fitting/model/simplex_state.h"
#include "numerics/random.h"

namespace dorek {
namespace {

// The fit state of an example input after the phases that precede the
// fit (objective, total catch, correlations, guesses), and the random
// stream as the fit finds it.
struct Prepared {
  std::unique_ptr<FitState> s = std::make_unique<FitState>();
  RandomState rng;
};

Prepared prepare_example(const std::string& name) {
  Prepared p;
  FitState& s = *p.s;
  RunFileNames files;
  StringConsole console;
  const std::filesystem::path path = std::filesystem::path(DOREK_SOURCE_DIR) / "examples" / name;
  std::ifstream in(path);
  make_output_names(path.string(), files);
  read_input_file(in, s, files, console);
  ran_seed(p.rng, static_cast<std::uint32_t>(s.USRSEED), p.rng.z2, p.rng.z3, p.rng.z4);
  PREPARE_OBJFN(s, console);
  sum_catch(s);
  int negcorr = 0;
  check_index_corr(s, console, negcorr);
  GUESS(s, p.rng, console, files.INFILE);
  if (s.OBJFNTYPE == ObjFnType::kMAP) adjust_all_bounds(s, console);
  s.trial_counter = 1;
  return p;
}

// range(0): 1 with the evaluations batched, 0 one after another;
// range(1): helper threads for the batched evaluations.
void generalized_fit(benchmark::State& bench, const std::string& example) {
  const bool batched = bench.range(0) != 0;
  WorkerPool workers(static_cast<int>(bench.range(1)));
  const Prepared prepared = prepare_example(example);
  auto s = std::make_unique<FitState>();
  StringConsole console;
  long evaluations = 0;
  int nrest = 0, ierr = 0;
  for (auto _ : bench) {
    *s = *prepared.s;
    RandomState rng = prepared.rng;
    auto simplex = std::make_unique<SimplexState>();
    auto gen = std::make_unique<GenDriverState>();
    std::ostringstream report, gen_table;
    gen->gen_out = &gen_table;
    ModelFitEngine engine(*s, rng, console, *simplex);
    engine.set_batched(batched);
    engine.set_workers(&workers);
    GenDriverContext ctx{*s, *gen, engine, console, report, "bench.gen"};
    FitOutcome fit;
    fit.est.b1k = s->B1KGUES, fit.est.msy = s->MSYGUES, fit.est.fmsy = s->FMSYGUES;
    for (int i = 1; i <= s->NQ; ++i) fit.est.q(i) = s->QGUES(i);
    if (s->MODELTYPE == ModelType::kGengrid)
      GENGRID(ctx, run_choice(*s), fit);
    else
      GENFIT(ctx, run_choice(*s), fit);
    benchmark::DoNotOptimize(fit.objfn);
    nrest = fit.restarts;
    ierr = fit.result_code;
    evaluations = engine.evaluations();
    console.clear();
  }
  bench.counters["evaluations"] = static_cast<double>(evaluations);
  bench.counters["restarts"] = nrest;
  bench.counters["result_code"] = ierr;
}

BENCHMARK_CAPTURE(generalized_fit, hake_genfit, std::string("hake-genfit.d7inp"))
    ->Apply(fit_variants)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(generalized_fit, hake_gengrid, std::string("hake-gengrid.d7inp"))
    ->Apply(fit_variants)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dorek

BENCHMARK_MAIN();
