// The nearest-neighbour order of the curve machining passes against the number of pieces (100,
// 1,000, 5,000): the plain search over every piece at each link, beside the search through the grid
// of piece ends that the program runs, with the check that both give the same records. The pieces
// are short strokes scattered over a square, as a lettering or a hatch leaves them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "programs/curvemill/passes.h"

namespace {

using curvemill::Record;

std::vector<Record> strokes(int n) {
    std::mt19937 gen(4106);
    const float side = 20.0f * std::sqrt(static_cast<float>(n));
    std::uniform_real_distribution<float> pos(0.0f, side), turn(-1.0f, 1.0f);
    std::vector<Record> in;
    for (int k = 0; k < n; ++k) {
        float x = pos(gen), y = pos(gen);
        const float dx = turn(gen), dy = turn(gen);
        for (int i = 0; i < 6; ++i) in.push_back({x + static_cast<float>(i) * dx, y + static_cast<float>(i) * dy, 0.0f, 0});
        in.push_back(curvemill::kSeparatorRecord);
    }
    return in;
}

template <bool kIndexed>
void BM_Unpass(benchmark::State& state) {
    const std::vector<Record> in = strokes(static_cast<int>(state.range(0)));
    if (curvemill::unpass_order(in, 2) != curvemill::unpass_order_plain(in, 2))
        state.SkipWithError("the indexed order differs from the plain order");
    for (auto _ : state) {
        auto out = kIndexed ? curvemill::unpass_order(in, 2) : curvemill::unpass_order_plain(in, 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnpassPlain(benchmark::State& state) { BM_Unpass<false>(state); }
void BM_UnpassIndexed(benchmark::State& state) { BM_Unpass<true>(state); }
BENCHMARK(BM_UnpassPlain)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpassIndexed)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A whole copy pass, for scale: linear in the records.
void BM_JoinPass(benchmark::State& state) {
    const std::vector<Record> in = strokes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto out = curvemill::join_pass(in, 0.1f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JoinPass)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
