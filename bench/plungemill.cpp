// The plunge roughing program run as a process on synthetic roughing toolpaths: samples and plunges
// per second and peak memory of the process, against the z-buffer's grid (its cell size over a part
// of 200 x 200 mm) and the toolpath's length (levels of concentric rectangles 4 mm apart).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "testkit/plungerun.h"

namespace {

constexpr float kSide = 200.0f, kSampling = 2.0f;

std::vector<testkit::RoughLevel> levels_of(int count) {
    std::vector<testkit::RoughLevel> levels;
    for (int l = 1; l <= count; ++l) {
        testkit::RoughLevel level;
        level.z = -1.5f * static_cast<float>(l);
        for (float inset = 6.0f; inset < kSide / 2 - 4; inset += 4.0f)
            level.loops.push_back({inset, kSide - inset, inset, kSide - inset});
        levels.push_back(level);
    }
    return levels;
}

// Each loop is one run from its approach point: its start, about perimeter / step - 1 inner samples
// and its end.
double samples_of(const std::vector<testkit::RoughLevel>& levels) {
    double n = 0;
    for (const auto& l : levels)
        for (const auto& r : l.loops) n += std::floor(2 * ((r.x1 - r.x0) + (r.y1 - r.y0)) / kSampling) + 2;
    return n;
}

void run_plungemill(benchmark::State& state) {
    const float cell = static_cast<float>(state.range(0)) / 100.0f;
    const auto levels = levels_of(static_cast<int>(state.range(1)));
    testkit::PlungeZone z;
    z.write_parameters({{3, 0.0f}, {4, 5.0f}, {108, kSampling}, {20, 1.0f}, {18, 10.0f}});
    z.write_part_box(0, kSide, 0, kSide, -30, 0);
    z.write_rough_result(testkit::synthetic_rough_moves(levels, 20.0f, 1.0f));
    testkit::write_file(z.tmp("step.dat"), std::to_string(cell) + "\n");
    long peak = 0, plunges = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto r = z.run();
        state.SetIterationTime(r.wall_ms / 1000.0);
        seconds += r.wall_ms / 1000.0;
        peak = std::max(peak, r.peak_rss_kb);
        plunges = testkit::console_count(r.output, "NB UPDATE:").value_or(-1);
        if (r.exit_code != 0 || plunges < 0 || std::filesystem::exists(z.tmp("erreur.tmp"))) {
            state.SkipWithError(("plungemill failed: " + r.output.substr(0, 2000)).c_str());
            break;
        }
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["grid_cells"] = std::pow(std::floor(kSide / cell), 2);
    state.counters["samples"] = samples_of(levels);
    state.counters["plunges"] = static_cast<double>(plunges);
    state.counters["samples_per_s"] = seconds > 0 ? samples_of(levels) * runs / seconds : 0;
    state.counters["plunges_per_s"] = seconds > 0 ? static_cast<double>(plunges) * runs / seconds : 0;
    state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(run_plungemill)
    ->ArgNames({"cell_x100", "levels"})
    ->Args({100, 2})
    ->Args({50, 2})
    ->Args({25, 2})
    ->Args({50, 4})
    ->Args({50, 8})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
