// Cost of a trace report that nobody prints: every inner loop of the computation code may emit one.
#include <benchmark/benchmark.h>

#include "foundation/tvkerr.h"

static void BM_SilentTrace(benchmark::State& state) {
    for (auto _ : state) tvk::report_trace("level done");
}
BENCHMARK(BM_SilentTrace);
