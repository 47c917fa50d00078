// The z-buffer's inner loops: cutting along a move, dropping a cutter, the disc and swept-disc queries,
// raising stock sections, creating and filling grids, saving and loading them. Cutting should grow as
// (move / cell) x (radius / cell)^2; every call should allocate nothing. Beside the table lookup runs a
// plain cut that takes a square root per cell, to show what the profile tables save.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>
#include <string>
#include <vector>

#include "calc/lib/zbuf1.h"

namespace {

// Counts the calls of the replaced operator new across the whole process, the benchmark library's
// included, so only a difference between two readings means something. It is atomic because
// allocations may come from more than one thread.
std::atomic<long> allocations{0};

}  // namespace

// Every allocation is counted. All three stay out of line, so that the compiler does not pair the
// malloc and free it would see inside them.
[[gnu::noinline]] void* operator new(std::size_t n) {
    // The default array new ends up here too, so vectors and new[] are both counted. Code that
    // calls malloc directly is not.
    ++allocations;
    // malloc(0) may return null, which would be mistaken for a failure here, so a request for
    // nothing asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both forms must stay paired with the malloc above. The sized one ignores the size because free
// does not need it.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace calc;

// The values travel as integer benchmark arguments and also index kShapeNames, so the two lists
// must keep the same order.
enum Shape { kFlat, kBall, kTorus };
const char* const kShapeNames[] = {"flat", "ball", "torus"};

// Returns what add_cutter gives, which the cut and drop calls take as their last argument. Any
// value other than kFlat or kBall gets the torus.
int add_shape(ZBuffer& zb, int shape, float radius) {
    switch (shape) {
    case kFlat: return zb.add_cutter(0.0f, radius);
    case kBall: return zb.add_cutter(radius, 0.0f);
    default: return zb.add_cutter(radius / 3.0f, radius);
    }
}

// A grid of 200 x 200 with a margin for the largest tool, at the height 50.
ZBuffer make_grid(float cell) {
    ZBuffer zb;
    // Without a grid the timings would mean nothing, so a failure ends the whole program.
    if (zb.create_grid(cell, 0.0f, 200.0f, 0.0f, 200.0f, 15.0f, 50.0f) != 0) std::abort();
    return zb;
}

// Allocations per iteration, measured over the timed loop.
struct AllocationCount {
    // Read when the object is constructed, so declare it after the grid and cutter are set up and
    // directly before the loop. Call report straight after the loop, before other counters or
    // labels can allocate.
    long start = allocations.load();
    void report(benchmark::State& state) const {
        state.counters["allocs/call"] =
            benchmark::Counter(static_cast<double>(allocations.load() - start) / static_cast<double>(state.iterations()));
    }
};

// Args: shape, radius, cell x 100, move length.
void BM_CutSegment(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const float radius = static_cast<float>(state.range(1));
    // Benchmark arguments are integers, so the cell comes in hundredths: 25 means 0.25.
    const float cell = static_cast<float>(state.range(2)) / 100.0f;
    const float len = static_cast<float>(state.range(3));
    ZBuffer zb = make_grid(cell);
    const int k = add_shape(zb, shape, radius);
    float z = 40.0f;
    const AllocationCount count;
    for (auto _ : state) {
        // (0.8, 0.6) is a unit vector, so the move is exactly len long. The longest, 100, runs
        // from (50, 100) to (130, 160), and even a radius of 12 stays within the 200 x 200 area.
        zb.cut_segment(50.0f, 100.0f, z, 50.0f + len * 0.8f, 100.0f + len * 0.6f, z, k);
        z -= 1e-4f;  // always a little deeper, so every cell is written
    }
    count.report(state);
    const double moves = static_cast<double>(state.iterations());
    // A nominal count: whole cells along the move, at least one, times the square around the tool.
    // Length 10, cell 0.5 and radius 3 give 20 x 13^2 = 3380. Corners outside the disc are
    // included, so cells/s compares runs and does not count cells written.
    const double cells = std::max(1.0, static_cast<double>(std::floor(len / cell))) * std::pow(2.0 * radius / cell + 1.0, 2.0);
    state.counters["mm/s"] = benchmark::Counter(moves * len, benchmark::Counter::kIsRate);
    state.counters["cells/s"] = benchmark::Counter(moves * cells, benchmark::Counter::kIsRate);
    state.SetLabel(kShapeNames[shape]);
}

// Gives 3 x 3 x 4 x 3 = 108 combinations, which is why the minimum time for each is set as low as
// 0.05 s.
void CutArgs(benchmark::internal::Benchmark* b) {
    for (int shape : {kFlat, kBall, kTorus})
        for (int radius : {3, 6, 12})
            for (int cell : {25, 50, 100, 200})
                for (int len : {1, 10, 100}) b->Args({shape, radius, cell, len});
}
BENCHMARK(BM_CutSegment)->Apply(CutArgs)->MinTime(0.05);

// The same cut of a ball, one point, with a square root per cell instead of the profile table.
void naive_ball_cut(std::vector<float>& grid, int nx, float x0, float y0, float cell, float x, float y, float z, float rb) {
    // Rounding to the nearest index can take in a node just outside the ball but never misses one
    // inside; the distance test below drops the extras. Nothing is clamped to the grid, so the
    // caller must keep the whole ball over it.
    const int i0 = static_cast<int>(std::lround((x - rb - x0) / cell)), i1 = static_cast<int>(std::lround((x + rb - x0) / cell));
    const int j0 = static_cast<int>(std::lround((y - rb - y0) / cell)), j1 = static_cast<int>(std::lround((y + rb - y0) / cell));
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const float dx = x0 + static_cast<float>(i) * cell - x, dy = y0 + static_cast<float>(j) * cell - y;
            const float d2 = dx * dx + dy * dy;
            // Also keeps the square root's argument from going negative.
            if (d2 > rb * rb) continue;
            // z is the height of the ball's centre. With rb 5 and z 40, a cell at distance 3 gets
            // 40 - 4 = 36, and the one under the centre gets 35.
            const float v = z - std::sqrt(rb * rb - d2);
            float& h = grid[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(nx)];
            if (v < h) h = v;
        }
}

// Args: radius / cell (cell 0.5).
void BM_CutPointTable(benchmark::State& state) {
    // The argument is the radius in cells: 10 gives a radius of 5 and a square of 21 x 21 = 441
    // cells per cut. The reference below counts the same way, so the two rates compare directly.
    const float cell = 0.5f, radius = static_cast<float>(state.range(0)) * cell;
    ZBuffer zb = make_grid(cell);
    const int k = add_shape(zb, kBall, radius);
    float z = 40.0f;
    for (auto _ : state) {
        zb.cut_point(100.0f, 100.0f, z, k);
        // The cut repeats at one spot, so without this step later cuts would find nothing left to
        // lower.
        z -= 1e-4f;
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * std::pow(2.0 * radius / cell + 1.0, 2.0),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutPointTable)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

void BM_CutPointSqrtReference(benchmark::State& state) {
    const float cell = 0.5f, radius = static_cast<float>(state.range(0)) * cell;
    ZBuffer zb = make_grid(cell);
    const ZbufView v = zb.view();
    // A copy of the heights, so the plain cut works on the same layout and origin without touching
    // the z-buffer's own memory.
    std::vector<float> grid(v.heights, v.heights + static_cast<std::size_t>(v.nx) * static_cast<std::size_t>(v.ny));
    float z = 40.0f;
    for (auto _ : state) {
        naive_ball_cut(grid, v.nx, v.x0, v.y0, cell, 100.0f, 100.0f, z, radius);
        z -= 1e-4f;
        // Makes the heights count as used, so the compiler cannot drop the cuts.
        benchmark::DoNotOptimize(grid.data());
    }
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * std::pow(2.0 * radius / cell + 1.0, 2.0),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CutPointSqrtReference)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

// Args: radius / cell (cell 0.5), shape.
void BM_DropCutter(benchmark::State& state) {
    const float cell = 0.5f, radius = static_cast<float>(state.range(0)) * cell;
    ZBuffer zb = make_grid(cell);
    const int k = add_shape(zb, static_cast<int>(state.range(1)), radius);
    float x = 60.0f;
    const AllocationCount count;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zb.drop_cutter(x, 100.0f, k));
        // Sweeps x from 60 to just past 140 and starts again. As 0.37 is not a multiple of the
        // cell, the centre keeps landing at different offsets within a cell.
        x = x > 140.0f ? 60.0f : x + 0.37f;
    }
    count.report(state);
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(kShapeNames[state.range(1)]);
}
BENCHMARK(BM_DropCutter)->ArgsProduct({{5, 10, 20, 40}, {kFlat, kBall}});

// Args: radius / cell (cell 0.5).
void BM_MaxInDisc(benchmark::State& state) {
    const float cell = 0.5f, radius = static_cast<float>(state.range(0)) * cell;
    ZBuffer zb = make_grid(cell);
    float x = 60.0f;
    const AllocationCount count;
    for (auto _ : state) {
        // Takes the radius directly, so no cutter is added to the grid here.
        benchmark::DoNotOptimize(zb.max_in_disc(x, 100.0f, radius));
        x = x > 140.0f ? 60.0f : x + 0.37f;
    }
    count.report(state);
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaxInDisc)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

// Args: length, radius, cell x 100.
void BM_MaxAlongSegment(benchmark::State& state) {
    const float len = static_cast<float>(state.range(0)), radius = static_cast<float>(state.range(1));
    const float cell = static_cast<float>(state.range(2)) / 100.0f;
    ZBuffer zb = make_grid(cell);
    const AllocationCount count;
    // The same unit direction as in the cutting benchmark: length 100 ends at (120, 110). The
    // query is identical each time, and its result is consumed so that the call is not removed.
    for (auto _ : state) benchmark::DoNotOptimize(zb.max_along_segment(40.0f, 50.0f, 40.0f + len * 0.8f, 50.0f + len * 0.6f, radius));
    count.report(state);
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MaxAlongSegment)->ArgsProduct({{1, 10, 100}, {3, 12}, {50, 200}});

// 1000 sections of 200 in x across the grid, raised one segment at a time; Args: cell x 100.
void BM_RaiseSections(benchmark::State& state) {
    const float cell = static_cast<float>(state.range(0)) / 100.0f;
    ZBuffer zb = make_grid(cell);
    for (auto _ : state)
        for (int s = 0; s < 1000; ++s) {
            // Sections lie 0.2 apart, from y 0 to 199.8, closer than either cell size, so several
            // fall within one cell's width. The grid is not reset between iterations, so from the
            // second on they pass over stock already raised.
            const float y = static_cast<float>(s) * 0.2f;
            for (int i = 0; i < 20; ++i)
                zb.raise_segment(static_cast<float>(i) * 10.0f, y, 55.0f, static_cast<float>(i + 1) * 10.0f, y, 56.0f);
        }
    // 20000 is 1000 sections of 20 segments each.
    state.counters["segments/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 20000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RaiseSections)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// Args: cells per side.
void BM_CreateAndFill(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZBuffer zb;
    for (auto _ : state) {
        // Starts from a fresh object, so each iteration times a creation and not the reuse of the
        // previous grid.
        zb = ZBuffer();
        if (zb.create_grid(1.0f, 0.0f, static_cast<float>(n - 3), 0.0f, static_cast<float>(n - 3), 0.0f, -10.0f) != 0) std::abort();
        zb.fill_rect(5.0f);
    }
    // Four bytes a height, with the dimensions read from the grid itself because the bounds above
    // span only n - 3. A 4000 x 4000 grid would be 64 MB.
    const double bytes = 4.0 * zb.view().nx * zb.view().ny;
    state.counters["MB"] = bytes / 1e6;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CreateAndFill)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// An unset or empty TMPDIR falls back to /tmp. The process id keeps simultaneous runs apart;
// within one run, saving and loading share the name, and each removes the file when done.
std::string grid_file() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zbuf_bench_" + std::to_string(::getpid()) + ".grid";
}

void BM_SaveGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZBuffer zb;
    zb.create_grid(1.0f, 0.0f, static_cast<float>(n - 3), 0.0f, static_cast<float>(n - 3), 0.0f, -10.0f);
    const std::string file = grid_file();
    for (auto _ : state)
        if (zb.save_grid(file) != 0) std::abort();
    const double bytes = 36.0 + 4.0 * zb.view().nx * zb.view().ny;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e6, benchmark::Counter::kIsRate);
    std::remove(file.c_str());
}
BENCHMARK(BM_SaveGrid)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_LoadGrid(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZBuffer zb;
    zb.create_grid(1.0f, 0.0f, static_cast<float>(n - 3), 0.0f, static_cast<float>(n - 3), 0.0f, -10.0f);
    const std::string file = grid_file();
    // Written once, outside the timed loop, so only loading is measured.
    zb.save_grid(file);
    for (auto _ : state)
        if (zb.load_grid(file) != 0) std::abort();
    const double bytes = 36.0 + 4.0 * zb.view().nx * zb.view().ny;
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * bytes / 1e6, benchmark::Counter::kIsRate);
    std::remove(file.c_str());
}
BENCHMARK(BM_LoadGrid)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
