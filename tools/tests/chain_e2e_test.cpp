// The computation chain end to end: every example work zone made from its part, computed through its
// batch file (command processor, procedure interpreter, preparation, roughing, plunge roughing), and
// the toolpaths checked against the part itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chainzone.h"
#include "testkit/fieldgen.h"
#include "testkit/install.h"
#include "testkit/partdrop.h"
#include "testkit/roughcheck.h"
#include "testkit/runprog.h"
#include "testkit/stlfile.h"
#include "testkit/testkit.h"
#include "tools/stlpart.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

using chainzone::Example;
using chainzone::chain_env;

// The shared parts beside the source tree, or where TVK_PARTS_DIR says.
std::string parts_dir() { return testkit::example_parts_dir(); }

// Share of the stock the tool reaches that the z-level roughing must clear. Where a round tool's
// corner meets the edge of its region, the cell of the height field blurs the height it leaves: on
// the sphere's slope and at the corners the wheel's spokes and scallops make, a few per cent of those
// cells stay just above it.
double min_cleared(const std::string& name) {
    if (name == "sphere_cutout" || name == "wheel_in_box") return 0.95;
    return 0.99;
}

class ExampleZones : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleZones, BatchFileComputesBothToolpathsClearOfThePart) {
    const Example& ex = GetParam();
    const std::string parts = parts_dir();
    if (parts.empty()) GTEST_SKIP() << "no shared parts";
    testkit::TempDir dir;
    const std::string zone = dir.file(ex.name);
    auto made = testkit::run_program(testkit::source_dir() + "/examples/parts/make",
                                     {testkit::binary_dir(), dir.str(), ex.name}, dir.str(), {{"TVK_PARTS_DIR", parts}});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    auto run = testkit::run_program(dir.file("bin/cmd"), {"/C", "tvktrav.bat"}, zone, chain_env(dir.str(), zone));
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_FALSE(fs::exists(dir.file("tmp/erreur.tmp"))) << run.output << testkit::read_file(dir.file("tmp/tvkerror.prg"));

    // The chain's levels for toolpath 1, made again from the part and the parameter file.
    const std::string stl = parts + "/" + ex.part;
    tvk::StlRead read = tvk::read_stl_bytes(testkit::read_file(stl), stl);
    ASSERT_TRUE(read.error.empty()) << read.error;
    tvk::drop_degenerate_facets(read.facets);
    const std::vector<testkit::PartFacet> facets(read.facets.begin(), read.facets.end());
    testkit::ScopedEnv home("TVKHOME", dir.file("install").c_str());
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_file(zone + "/outil1.par", par), 0);
    const tvk::PrepScene scene = tvk::prep_scene(facets, par);
    ASSERT_TRUE(scene.error.empty()) << scene.error;
    tvk::PrepLevels levels = tvk::prep_levels(scene.scene);
    ASSERT_TRUE(levels.error.empty()) << levels.error;
    testkit::RoughFixture fx = testkit::field_chain(scene.scene, std::move(levels.levels));
    fx.tmp = dir.file("tmp");

    const testkit::RoughTool& tool = scene.scene.tool;
    std::vector<testkit::Triangle> triangles;
    for (const auto& f : facets) triangles.push_back({{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}});
    // The height field is the part to within half its cell: the tool may come that much nearer, so that
    // a centre on the edge of its region does not count as touching a wall with its rim.
    const float slack = 0.5f * scene.scene.cell;
    const testkit::PartDrop drop(triangles, tool.corner, tool.outer_radius(), tool.allowance - slack);
    testkit::FieldClearance clearance(scene.scene);

    testkit::RoughRun rough;
    rough.res = zone + "/outil1.res";
    rough.safe_z = std::max(par.values[17], 2.0f * tool.corner);
    rough.chord = slack;
    // Heights to a tenth of the tolerance the toolpath was asked for (value 9).
    rough.tolerance = 0.1f * scene.scene.cell;
    rough.min_cleared = min_cleared(ex.name);
    rough.stock_in_box = scene.scene.open;
    rough.clearance = [&](float tip, float x, float y) { return clearance(tip, x, y); };
    rough.lowest_tip = [&](double x, double y) { return drop.lowest_tip(x, y); };
    const testkit::RoughCheck check = testkit::check_rough_result(fx, rough);
    for (const auto& f : check.faults) ADD_FAILURE() << ex.name << " z-level roughing: " << f;
    EXPECT_GT(check.summary.levels, 0);

    // The plunge roughing: every move clear of the part with the allowance.
    const testkit::ResFile plunge = testkit::read_res_file(zone + "/outil2.res");
    for (const auto& f : plunge.faults) ADD_FAILURE() << ex.name << " plunge roughing: " << f;
    int plunges = 0, gouges = 0;
    for (std::size_t i = 1; i < plunge.records.size(); ++i) {
        const auto& a = plunge.records[i - 1];
        const auto& b = plunge.records[i];
        if (a.x > 90000 || b.x > 90000) continue;
        if (b.code == -1003 && b.z < a.z) ++plunges;
        const int n = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.2f));
        for (int k = 0; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y), tip = a.z + t * (b.z - a.z) - tool.corner;
            if (tip < drop.lowest_tip(x, y) - 0.01 && ++gouges <= 5)
                ADD_FAILURE() << ex.name << " plunge roughing: record " << i + 1 << " gouges at (" << x << ", " << y << ", " << tip << ")";
        }
    }
    EXPECT_GT(plunges, 0) << ex.name;
}

INSTANTIATE_TEST_SUITE_P(Chain, ExampleZones, ::testing::ValuesIn(chainzone::examples()),
                         [](const ::testing::TestParamInfo<Example>& i) { return i.param.name; });

}  // namespace
