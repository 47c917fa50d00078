// The roughing program run as a process on generated parts of growing size: wall time of the run and
// peak memory of the process, against the levels, the ring points it machines and the facets of the
// part base its links clear.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "testkit/facetbase.h"
#include "testkit/roughgen.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace {

// A boss in a pocket: levels, the pocket `length` mm long with rings 2 mm apart.
testkit::RoughScene scene(int levels, int length) {
    testkit::RoughScene s;
    s.part = testkit::RoughPart::boss;
    s.x1 = static_cast<float>(length);
    s.y1 = 0.6f * static_cast<float>(length);
    s.cx = s.x1 / 2, s.cy = s.y1 / 2, s.radius = s.y1 / 6;
    s.floor = 10, s.top = 10 + 0.5f * static_cast<float>(levels);
    s.boss_top = s.top - 1;
    s.level_step = 0.5f;
    s.step = 2.0f;
    s.tool.radius = 2.0f;
    s.tool.allowance = 0.2f;
    return s;
}

void run_zrough(benchmark::State& state) {
    const std::string program = testkit::built_program("calc/zrough/zrough");
    std::string home = testkit::source_dir() + "/install";
    long peak = 0;
    std::size_t ring_points = 0, level_count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        testkit::TempDir dir;
        std::filesystem::copy(home, dir.file("install"), std::filesystem::copy_options::recursive);
        auto fx = testkit::write_rough_fixture(scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                                               dir.file("tmp"), dir.file("zone"), dir.file("expected"));
        testkit::write_file(dir.file("zone/outil7.zma"), " 5.0\n");
        // The part base: the pocket floor and the boss as a faceted dome of about range(2) facets.
        if (const int facets = static_cast<int>(state.range(2)); facets > 0) {
            const auto& s = fx.scene;
            testkit::FacetBase base;
            base.add().faces.push_back(testkit::horizontal_rectangle(s.x0, s.x1, s.y0, s.y1, s.floor));
            const int n = std::max(2, static_cast<int>(std::sqrt(facets / 2.0)));
            base.add().faces = testkit::upper_half_sphere({s.cx, s.cy, s.floor}, s.radius, n, 2 * n);
            base.write(dir.file("zone"));
        }
        ring_points = 0;
        for (const auto& l : fx.levels)
            for (const auto& p : l.pieces)
                for (const auto& c : p.contours) ring_points += c.points.size();
        level_count = fx.levels.size();
        state.ResumeTiming();
        auto r = testkit::run_program(program, {}, dir.file("zone"),
                                      testkit::computation_env(dir.file("install"), dir.file("zone"), dir.file("tmp")));
        state.SetIterationTime(r.wall_ms / 1000.0);
        peak = std::max(peak, r.peak_rss_kb);
        if (r.exit_code != 0 || std::filesystem::exists(dir.file("tmp/erreur.tmp"))) {
            state.SkipWithError(("zrough failed: " + r.output).c_str());
            break;
        }
    }
    state.counters["levels"] = static_cast<double>(level_count);
    state.counters["ring_points"] = static_cast<double>(ring_points);
    state.counters["peak_rss_kb"] = static_cast<double>(peak);
}

}  // namespace

BENCHMARK(run_zrough)
    ->ArgNames({"levels", "length", "facets"})
    ->Args({8, 50, 0})
    ->Args({16, 50, 0})
    ->Args({32, 50, 0})
    ->Args({64, 50, 0})
    ->Args({16, 100, 0})
    ->Args({16, 200, 0})
    ->Args({16, 400, 0})
    ->Args({16, 100, 128})
    ->Args({16, 100, 512})
    ->Args({16, 100, 2048})
    ->Args({16, 100, 8192})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
