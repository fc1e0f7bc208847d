// The variants every fit benchmark runs, which give the same results: the
// evaluations one after another (batched:0), batched as dorek7 batches
// (batched:1; a model whose work ahead does not pay runs one evaluation
// after another here too), and batched with the helper threads dorek7
// takes (helpers:3). Times are
// wall-clock times, CPU times those of the whole process.
#ifndef DOREK_BENCH_FIT_VARIANTS_H_
#define DOREK_BENCH_FIT_VARIANTS_H_

#include <benchmark/benchmark.h>

namespace dorek {

inline void fit_variants(benchmark::internal::Benchmark* b) {
  b->ArgNames({"batched", "helpers"})
      ->Args({0, 0})
      ->Args({1, 0})
      ->Args({1, 3})
      ->UseRealTime()
      ->MeasureProcessCPUTime();
}

}  // namespace dorek

#endif  // DOREK_BENCH_FIT_VARIANTS_H_
