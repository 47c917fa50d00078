// The computation chain on the example part of the most triangles (spider) and on the largest part
// (wheel_in_box), with the tools examples/parts/zones gives them:
// the preparation step in process (the height field, then the levels, sections and rings), the height
// field beside the plain loop over every triangle for each sample, and the roughing run as a process
// on the prepared files. Counters: the part's triangles and the levels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/partfield.h"
#include "testkit/runprog.h"
#include "testkit/stlfile.h"
#include "testkit/testkit.h"
#include "tools/stlpart.h"
#include "tools/zprepare.h"

namespace {

namespace fs = std::filesystem;

struct Part {
    std::vector<testkit::PartFacet> facets;
    tvk::ParArray par;
    bool ok = false;
};

// The parts with the tools of their example zones (examples/parts/zones): 0 spider, the example with the
// most triangles (diameter 2, corner 0.5, Z step 0.4, ring step 0.7, tolerance 0.05, allowance 0.1, in
// the open); 1 wheel_in_box, the largest (diameter 16, corner 2, Z step 12, ring step 6, tolerance 0.4,
// pocket).
const Part& example_part(int which) {
    static Part parts[2];
    static bool made[2] = {false, false};
    Part& p = parts[which];
    if (made[which]) return p;
    made[which] = true;
    const std::string dir = testkit::example_parts_dir();
    const std::string stl = dir + (which == 0 ? "/spider.stl" : "/wheel_in_box.stl");
    if (!fs::exists(stl)) return p;
    tvk::StlRead read = tvk::read_stl_bytes(testkit::read_file(stl), stl);
    tvk::drop_degenerate_facets(read.facets);
    p.facets.assign(read.facets.begin(), read.facets.end());
    const std::vector<std::pair<int, float>> values =
        which == 0 ? std::vector<std::pair<int, float>>{{1, 1}, {2, 1}, {3, 0.5f}, {4, 1}, {7, 0.7f}, {9, 0.05f},
                                                        {10, 0.1f}, {19, 0.4f}, {20, 2}, {27, 0}, {42, 5}, {18, 10.1f}}
                   : std::vector<std::pair<int, float>>{{1, 1}, {2, 1}, {3, 2}, {4, 8}, {7, 6}, {9, 0.4f},
                                                        {10, 0.5f}, {19, 12}, {20, 2}, {27, 3}, {42, 5}, {18, 60}};
    for (const auto& [i, v] : values) p.par.values[static_cast<std::size_t>(i - 1)] = v;
    p.ok = read.error.empty() && !p.facets.empty();
    return p;
}

void prepare(benchmark::State& state) {
    const Part& p = example_part(static_cast<int>(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("no shared parts (set TVK_PARTS_DIR)");
        return;
    }
    std::size_t levels = 0;
    for (auto _ : state) {
        const tvk::PrepScene s = tvk::prep_scene(p.facets, p.par);
        const tvk::PrepLevels l = tvk::prep_levels(s.scene);
        if (!l.error.empty()) {
            state.SkipWithError(l.error.c_str());
            break;
        }
        levels = l.levels.size();
        benchmark::DoNotOptimize(levels);
    }
    state.counters["triangles"] = static_cast<double>(p.facets.size());
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(prepare)->ArgName("part")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The height field at the second range's cell (hundredths of a millimetre): the facets raster against the plain
// loop that asks every triangle at every sample.
void height_field(benchmark::State& state) {
    const Part& p = example_part(static_cast<int>(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("no shared parts (set TVK_PARTS_DIR)");
        return;
    }
    const float cell = static_cast<float>(state.range(1)) / 100.0f;
    const auto box = testkit::facet_box(p.facets);
    for (auto _ : state) {
        testkit::PartHeights h(p.facets, box[0], box[1], box[2], box[3], cell);
        benchmark::DoNotOptimize(h.at(0, 0));
    }
    state.counters["triangles"] = static_cast<double>(p.facets.size());
}
BENCHMARK(height_field)->ArgNames({"part", "cell"})->Args({0, 5})->Args({0, 20})->Args({1, 40})->Args({1, 200})->Unit(benchmark::kMillisecond);

void height_field_plain_loop(benchmark::State& state) {
    const Part& p = example_part(static_cast<int>(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("no shared parts (set TVK_PARTS_DIR)");
        return;
    }
    const double cell = static_cast<double>(state.range(1)) / 100.0;
    const auto box = testkit::facet_box(p.facets);
    const int nx = static_cast<int>(std::ceil((box[1] - box[0]) / cell)), ny = static_cast<int>(std::ceil((box[3] - box[2]) / cell));
    for (auto _ : state) {
        double sum = 0;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double x = box[0] + (i + 0.5) * cell, y = box[2] + (j + 0.5) * cell;
                double h = box[4];
                for (const auto& f : p.facets) {
                    const double area = (f[3] - f[0]) * (f[7] - f[1]) - (f[6] - f[0]) * (f[4] - f[1]);
                    if (std::fabs(area) < 1e-12) continue;
                    const double w0 = ((f[3] - x) * (f[7] - y) - (f[6] - x) * (f[4] - y)) / area;
                    const double w1 = ((f[6] - x) * (f[1] - y) - (f[0] - x) * (f[7] - y)) / area;
                    const double w2 = 1 - w0 - w1;
                    if (w0 >= 0 && w1 >= 0 && w2 >= 0) h = std::max(h, w0 * f[2] + w1 * f[5] + w2 * f[8]);
                }
                sum += h;
            }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["triangles"] = static_cast<double>(p.facets.size());
}
BENCHMARK(height_field_plain_loop)->ArgNames({"part", "cell"})->Args({0, 20})->Args({1, 200})->Unit(benchmark::kMillisecond);

// The roughing run on the prepared files of the wheel, as a process; the piece files are laid again
// before each run (it deletes them).
void rough(benchmark::State& state) {
    const Part& p = example_part(static_cast<int>(state.range(0)));
    if (!p.ok) {
        state.SkipWithError("no shared parts (set TVK_PARTS_DIR)");
        return;
    }
    const tvk::PrepScene s = tvk::prep_scene(p.facets, p.par);
    tvk::PrepLevels l = tvk::prep_levels(s.scene);
    const std::size_t levels = l.levels.size();
    testkit::RoughFixture chain = testkit::field_chain(s.scene, std::move(l.levels));
    const std::string program = testkit::built_program("calc/zrough/zrough");
    for (auto _ : state) {
        state.PauseTiming();
        testkit::TempDir dir;
        fs::copy(testkit::source_dir() + "/install", dir.file("install"), fs::copy_options::recursive);
        chain.tmp = dir.file("tmp"), chain.zone = dir.file("zone"), chain.expected.clear();
        testkit::write_chain_files(chain, testkit::field_scene_head(s.scene));
        testkit::write_file(dir.file("zone/outil1.zma"), " 0.0\n");
        state.ResumeTiming();
        auto r = testkit::run_program(program, {}, dir.file("zone"),
                                      testkit::computation_env(dir.file("install"), dir.file("zone"), dir.file("tmp")));
        state.SetIterationTime(r.wall_ms / 1000.0);
        if (r.exit_code != 0 || fs::exists(dir.file("tmp/erreur.tmp"))) {
            state.SkipWithError(("zrough failed: " + r.output).c_str());
            break;
        }
    }
    state.counters["triangles"] = static_cast<double>(p.facets.size());
    state.counters["levels"] = static_cast<double>(levels);
}
BENCHMARK(rough)->ArgName("part")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
