// Curve sampling of the curve machining program, in sampled points per second: a long cubic NURBS
// (a wave of 2000 control points, one span per knot interval) and a chain of 200 arcs, each read
// from a curve file by trtcrv at the preparation's tolerance of 0.001. The sampler is the plain loop
// of its rules: a trial sampling per span, then the points. Beside it, the span search of the NURBS
// evaluation against the plain walk over the knots that it replaces (linear in the knots).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "programs/curvemill/trtcrv.h"
#include "testkit/curvefile.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using testkit::Xyz;

std::string wave(int n) {
    std::vector<Xyz> pts;
    for (int i = 0; i < n; ++i) pts.push_back({static_cast<double>(i), 2.0 * std::sin(0.3 * i), 0.0});
    return testkit::nurbs_record(pts, {}, 3, 0, 0, 1, {});
}

std::string arcs(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += testkit::arc_record(0, 3.14159265, 20, {40.0 * i, 0, 0});
    return text;
}

void sample_file(benchmark::State& state, const std::string& contents) {
    testkit::TempDir dir;
    testkit::ScopedEnv cfg("CFGPATH", dir.str().c_str());
    const std::string path = dir.write("outil1.cur", contents);
    tvk::set_console_sink([](std::string_view) {});
    curvemill::Store store;
    curvemill::CurveSampler sampler(store);
    std::vector<calc::Point> points;
    long total = 0;
    for (auto _ : state) {
        const int status = curvemill::trtcrv(sampler, 1.0f, path, 1 << 22, points, 0.001f);
        if (status != curvemill::kCurvesRead) state.SkipWithError("the curve file was not read");
        total += static_cast<long>(points.size());
        benchmark::DoNotOptimize(points.data());
    }
    tvk::set_console_sink({});
    state.SetItemsProcessed(total);
    state.counters["points"] = static_cast<double>(points.size());
}

void BM_NurbsWave(benchmark::State& state) { sample_file(state, wave(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_NurbsWave)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ArcChain(benchmark::State& state) { sample_file(state, arcs(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_ArcChain)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// Span lookups on a clamped uniform knot vector of n control points, at parameters across it.
template <int (*Span)(const curvemill::Nurbs&, float)>
void BM_NurbsSpan(benchmark::State& state) {
    curvemill::Nurbs c;
    c.n = static_cast<int>(state.range(0));
    c.degree = 3;
    for (int i = 0; i < c.n + c.degree + 1; ++i) c.knots.push_back(static_cast<float>(std::clamp(i - 3, 0, c.n - 3)));
    const float end = c.knots.back();
    long lookups = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k) benchmark::DoNotOptimize(Span(c, end * static_cast<float>(k) / 1000.0f));
        lookups += 1000;
    }
    state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_NurbsSpan<curvemill::nurbs_span_plain>)->Name("BM_NurbsSpan/plain")->Arg(100)->Arg(10000);
BENCHMARK(BM_NurbsSpan<curvemill::nurbs_span>)->Name("BM_NurbsSpan/search")->Arg(100)->Arg(10000);

}  // namespace
