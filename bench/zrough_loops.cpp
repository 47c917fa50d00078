// The roughing program's indexed loops against its plain reference loops, on the same generated parts
// in one run: a spherical bowl of growing levels and ring points, without and with a part base of
// growing faces, in pocket mode and in stock mode with a zone every ten levels. Wall time of the run
// and peak memory of the process; each process is one run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "testkit/basegen.h"
#include "testkit/roughgen.h"
#include "testkit/testkit.h"
#include "testkit/zroughrun.h"

namespace {

constexpr float kOuterRing = 42.8f;  // radius of the bowl's widest ring

// range(0) levels; range(1) points on the widest ring; range(2) part-base faces (0: none), in one
// entry, or, when negative, in entries of 100 faces; range(3) stock mode; range(4) 1 for the
// reference loops.
testkit::RoughScene bowl(const benchmark::State& state) {
    testkit::RoughScene s;
    s.part = testkit::RoughPart::bowl;
    s.cx = 60, s.cy = 60, s.radius = 45, s.top = 50;
    s.tool.radius = 2.0f, s.tool.allowance = 0.2f;
    s.step = 5.0f;
    s.level_step = (s.radius - s.tool.allowance) / static_cast<float>(state.range(0)) * 1.0001f;
    s.arc_spacing = 2.0f * 3.14159265f * kOuterRing / static_cast<float>(state.range(1));
    if (state.range(3)) {
        s.values[56] = 1.0f;
        s.levels_per_zone = 10;
    }
    return s;
}

void run_loops(benchmark::State& state) {
    const testkit::RoughScene scene = bowl(state);
    const int faces = static_cast<int>(std::abs(state.range(2)));
    const int per_entry = state.range(2) < 0 ? 100 : 0;
    long peak = 0;
    std::size_t levels = 0, points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testkit::TempDir dir;
        const std::string run = dir.file("run");
        testkit::lay_out_rough_run(run, [&](const std::string& tmp, const std::string& zone, const std::string& expected) {
            const auto fx = testkit::write_rough_fixture(scene, tmp, zone, expected);
            levels = fx.levels.size();
            points = 0;
            for (const auto& l : fx.levels)
                for (const auto& p : l.pieces)
                    for (const auto& c : p.contours) points += c.points.size();
            if (faces > 0) {
                const int n = static_cast<int>(std::sqrt(faces / 2.0));  // n by n cells of two triangles
                testkit::height_field_base(testkit::rough_part_height(scene), 10, 110, 10, 110, n, n, per_entry)
                    .write(zone);
            }
        });
        // The child starts as a copy of this process: give the generator's memory back first, so
        // that the child's peak is its own.
        malloc_trim(0);
        state.ResumeTiming();
        const auto r = testkit::run_zrough_in(run, state.range(4) == 1);
        state.SetIterationTime(r.wall_ms / 1000.0);
        peak = std::max(peak, r.peak_rss_kb);
        if (r.exit_code != 0 || std::filesystem::exists(run + "/tmp/erreur.tmp")) {
            state.SkipWithError(("zrough failed: " + r.output).c_str());
            break;
        }
    }
    state.counters["levels"] = static_cast<double>(levels);
    state.counters["all_points"] = static_cast<double>(points);
    state.counters["peak_rss_kb"] = static_cast<double>(peak);
    state.counters["faces"] = static_cast<double>(faces);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int reference : {0, 1}) {
        // Levels, then ring points, at a fixed part; then part-base faces; then stock mode.
        for (int levels : {50, 100, 200}) b->Args({levels, 4500, 0, 0, reference});
        for (int ring : {1125, 2250}) b->Args({200, ring, 0, 0, reference});
        for (int faces : {10000, 100000, -100000}) b->Args({50, 2250, faces, 0, reference});
        for (int levels : {50, 200}) b->Args({levels, 2250, 0, 1, reference});
    }
}

}  // namespace

BENCHMARK(run_loops)
    ->ArgNames({"levels", "ring_points", "faces", "stock", "reference"})
    ->Apply(sizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
