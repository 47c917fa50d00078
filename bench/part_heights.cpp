// The tool-height queries over the part base, in points per second, against threads (1, 2, 4, all)
// and triangles (10^3 to 10^6): the point query and the segment query (its profile points), indexed,
// with the plain reference loop beside them on one thread, and the exact drop of the cutter (the plain
// loop over every triangle) for scale. A D10 ball over a wavy part of 100 by 100 that is cut finer as
// the triangles grow. Each thread queries through its own copy of the queries, sharing the part base
// and its index; built_mb is the process's resident memory once the part base and its index are
// built, rss_mb the same after the run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

#include "calc/zrough/libbase.h"
#include "calc/zrough/loops.h"
#include "calc/zrough/outbase.h"
#include "testkit/basegen.h"
#include "testkit/calcrun.h"
#include "testkit/dropcutter.h"
#include "zonefiles/basepart.h"

namespace {

constexpr float kSide = 100.0f;  // the part is 0..100 by 0..100
constexpr float kRadius = 5.0f;  // D10 ball
constexpr int kPoints = 4096;    // query points, taken in turn

float wave(float x, float y) { return 10.0f + 4.0f * std::sin(0.3f * x) * std::cos(0.25f * y) + 0.02f * x; }

double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// One generated part base read into memory, its index built. Only one lives at a time.
struct Part {
    int triangles = 0;
    std::vector<testkit::Triangle> faces;
    calc::PartBase base;
    std::unique_ptr<calc::PartHeights> heights;
    std::vector<calc::Point> points;
    double built_mb = 0.0;  // resident memory once built
};

testkit::CalcZone& zone() {
    static testkit::CalcZone z;
    return z;
}

// The part of that many triangles, with the loops chosen; built by the first thread that asks.
const Part& part(int triangles, bool reference) {
    static std::mutex m;
    // Never destroyed: its record files stay open until the process ends, past the record-file table.
    static std::unique_ptr<Part>& current = *new std::unique_ptr<Part>;
    const std::lock_guard<std::mutex> hold(m);
    zrough::use_reference_loops(reference);
    if (current && current->triangles == triangles) return *current;
    current.reset();
    malloc_trim(0);
    auto p = std::make_unique<Part>();
    p->triangles = triangles;
    const int n = static_cast<int>(std::lround(std::sqrt(triangles / 2.0)));  // n by n cells of two triangles
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            auto at = [&](int a, int b) {
                const float x = kSide * static_cast<float>(a) / static_cast<float>(n);
                const float y = kSide * static_cast<float>(b) / static_cast<float>(n);
                return testkit::PartPoint{x, y, wave(x, y)};
            };
            p->faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            p->faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    testkit::triangle_base(p->faces, 50).write(zone().zone());
    tvk::base_reset();  // the base-part file of the last part is still open
    if (p->base.read(0, 0, 1.0f) != 0) return *p;
    p->heights = std::make_unique<calc::PartHeights>(p->base);
    p->heights->init(kRadius, 0.0f, 1);
    p->heights->prepare();
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, kSide);
    for (int i = 0; i < kPoints; ++i) p->points.push_back({u(rng), u(rng), 0.0f});
    malloc_trim(0);
    p->built_mb = resident_mb();
    current = std::move(p);
    return *current;
}

void report(benchmark::State& state, const Part& p, std::int64_t items) {
    state.SetItemsProcessed(items);
    state.counters["triangles"] = benchmark::Counter(static_cast<double>(p.faces.size()), benchmark::Counter::kAvgThreads);
    state.counters["built_mb"] = benchmark::Counter(p.built_mb, benchmark::Counter::kAvgThreads);
    state.counters["rss_mb"] = benchmark::Counter(resident_mb(), benchmark::Counter::kAvgThreads);
}

// The part of range(0) triangles, with the reference loop when range(1) is 1, and this thread's own
// copy of its queries; none, the run skipped, when the part base could not be read.
std::optional<calc::PartHeights> queries(benchmark::State& state, const Part*& p) {
    p = &part(static_cast<int>(state.range(0)), state.range(1) == 1);
    if (p->heights) return *p->heights;
    state.SkipWithError("the part base could not be read");
    return std::nullopt;
}

benchmark::Counter share(std::int64_t n, const benchmark::State& state) {
    return {static_cast<double>(n) / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads};
}

void point_query(benchmark::State& state) {
    const Part* p = nullptr;
    auto heights = queries(state, p);
    if (!heights) return;
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997;
    std::int64_t over = 0, unknown = 0;  // answers with the part under the tool; overflows
    for (auto _ : state) {
        const calc::Point& q = p->points[i++ % p->points.size()];
        const auto h = heights->height_at_point(q.x, q.y, 0.0f);
        over += h && *h > -90000.0f;
        unknown += !h;
    }
    report(state, *p, state.iterations());
    state.counters["over_part"] = share(over, state);
    state.counters["unknown"] = share(unknown, state);
}

// Segments of 10 sampled every 0.5; the items are their profile points.
void segment_query(benchmark::State& state) {
    const Part* p = nullptr;
    auto heights = queries(state, p);
    if (!heights) return;
    std::size_t i = static_cast<std::size_t>(state.thread_index()) * 997;
    std::int64_t samples = 0;
    for (auto _ : state) {
        const calc::Point& a = p->points[i++ % p->points.size()];
        const float turn = static_cast<float>(i % 16) * 0.3927f;
        float step = 0.5f;
        const auto profile = heights->height_profile_along_segment(
            a, {a.x + 10.0f * std::cos(turn), a.y + 10.0f * std::sin(turn), 0.0f}, 0.0f, step);
        samples += profile ? static_cast<std::int64_t>(profile->size()) : 0;
    }
    report(state, *p, samples);
}

// The exact drop of the same ball: the plain loop over every triangle.
void exact_drop(benchmark::State& state) {
    const Part& p = part(static_cast<int>(state.range(0)), false);
    const testkit::Cutter ball = testkit::Cutter::ball(kRadius);
    std::size_t i = 0;
    for (auto _ : state) {
        const calc::Point& q = p.points[i++ % p.points.size()];
        benchmark::DoNotOptimize(testkit::drop_cutter(ball, p.faces, q.x, q.y));
    }
    report(state, p, state.iterations());
}

// Size by size, so that each part is built once for all its runs.
const bool registered = [] {
    const int all = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<int> threads{1, 2, 4};
    if (all > 4) threads.push_back(all);
    for (const int t : {1000, 10000, 100000, 1000000}) {
        using Query = std::pair<const char*, void (*)(benchmark::State&)>;
        for (const auto& [name, query] : {Query{"point_query", point_query}, Query{"segment_query", segment_query}}) {
            for (const int n : threads)
                benchmark::RegisterBenchmark(name, query)->ArgNames({"triangles", "reference"})->Args({t, 0})->Threads(n)->UseRealTime();
            benchmark::RegisterBenchmark(name, query)->ArgNames({"triangles", "reference"})->Args({t, 1})->UseRealTime();
        }
        benchmark::RegisterBenchmark("exact_drop", exact_drop)->ArgNames({"triangles"})->Arg(t)->UseRealTime();
    }
    return true;
}();

}  // namespace
