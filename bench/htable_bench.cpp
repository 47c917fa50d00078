// The point hash set of the plunge roughing program: inserts (every sample offered once, some twice)
// and look-ups (every point offered again) from 10^4 to 10^6 points. The grid lookup should cost about
// the same per operation at every size; the plain bucket search grows with the points per key, which
// a level at one height over a part keeps to a few hundred keys, and a layout on x + y + z = const to
// one. Each benchmark checks that both lookups store the same number of points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "calc/lib/points.h"
#include "programs/plungemill/htable.h"

namespace {

using calc::Point;
using plunge::Htable;
using plunge::HtableLookup;

enum Layout { kToolpath, kOnePlane };

// Toolpath samples: offset rectangles of a 200 x 150 pocket sampled every 0.5, level after level 1.5
// apart; every fourth sample is one already offered (runs share end points, levels meet at walls).
std::vector<Point> toolpath_samples(int n) {
    std::vector<Point> pts;
    pts.reserve(static_cast<std::size_t>(n));
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> back(1, 2000);
    float z = 0.0f;
    while (static_cast<int>(pts.size()) < n) {
        for (float inset = 0.0f; inset < 70.0f && static_cast<int>(pts.size()) < n; inset += 4.0f) {
            const float x0 = inset, x1 = 200.0f - inset, y0 = inset, y1 = 150.0f - inset;
            const float per = 2.0f * (x1 - x0 + y1 - y0);
            for (float s = 0.0f; s < per && static_cast<int>(pts.size()) < n; s += 0.5f) {
                float x, y;
                if (s < x1 - x0) x = x0 + s, y = y0;
                else if (s < x1 - x0 + y1 - y0) x = x1, y = y0 + (s - (x1 - x0));
                else if (s < 2 * (x1 - x0) + y1 - y0) x = x1 - (s - (x1 - x0 + y1 - y0)), y = y1;
                else x = x0, y = y1 - (s - (2 * (x1 - x0) + y1 - y0));
                pts.push_back({x, y, z});
                if (pts.size() % 4 == 0 && static_cast<int>(pts.size()) < n) {
                    std::size_t k = pts.size() - 1 - std::min<std::size_t>(pts.size() - 1, static_cast<std::size_t>(back(rng)));
                    pts.push_back(pts[k]);
                }
            }
        }
        z -= 1.5f;
    }
    return pts;
}

// Every point on x + y + z = 12: one key, one bucket; a tenth offered twice.
std::vector<Point> one_plane(int n) {
    std::vector<Point> pts;
    pts.reserve(static_cast<std::size_t>(n));
    const int side = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
    for (int i = 0; static_cast<int>(pts.size()) < n; ++i) {
        float x = 0.01f * static_cast<float>(i % side), y = 0.01f * static_cast<float>(i / side);
        pts.push_back({x, y, 12.0f - x - y});
        if (i % 10 == 9 && static_cast<int>(pts.size()) < n) pts.push_back(pts[pts.size() / 2]);
    }
    return pts;
}

const std::vector<Point>& points(int layout, int n) {
    static std::map<std::pair<int, int>, std::vector<Point>> cache;
    auto& pts = cache[{layout, n}];
    if (pts.empty()) pts = layout == kToolpath ? toolpath_samples(n) : one_plane(n);
    return pts;
}

int stored_count(const std::vector<Point>& pts, HtableLookup lookup) {
    Htable t(10000, 1000, lookup);
    for (const Point& p : pts) t.insert(p.x, p.y, p.z);
    return t.count();
}

void run(benchmark::State& state, HtableLookup lookup) {
    const int layout = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
    const std::vector<Point>& pts = points(layout, n);
    int stored = 0;
    for (auto _ : state) {
        Htable t(10000, 1000, lookup);  // the program's sizes
        for (const Point& p : pts) benchmark::DoNotOptimize(t.insert(p.x, p.y, p.z));  // inserts
        for (const Point& p : pts) benchmark::DoNotOptimize(t.insert(p.x, p.y, p.z));  // look-ups: all found
        stored = t.count();
    }
    if (lookup == HtableLookup::buckets && stored != stored_count(pts, HtableLookup::grid))
        state.SkipWithError("the lookups store different points");
    const double ops = 2.0 * static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["ops_per_s"] = benchmark::Counter(ops, benchmark::Counter::kIsRate);
    state.counters["stored"] = stored;
    state.SetLabel(layout == kToolpath ? "toolpath" : "one plane");
}

void BM_HtableGrid(benchmark::State& state) { run(state, HtableLookup::grid); }
void BM_HtableBuckets(benchmark::State& state) { run(state, HtableLookup::buckets); }

BENCHMARK(BM_HtableGrid)
    ->ArgsProduct({{kToolpath, kOnePlane}, {10000, 100000, 1000000}})
    ->Unit(benchmark::kMillisecond);
// The reference: the plain search is quadratic on one plane, so it stops at 10^5 there.
BENCHMARK(BM_HtableBuckets)
    ->Args({kToolpath, 10000})
    ->Args({kToolpath, 100000})
    ->Args({kOnePlane, 10000})
    ->Args({kOnePlane, 30000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtableBuckets)->Args({kToolpath, 1000000})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtableBuckets)->Args({kOnePlane, 100000})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
