// The computation chain end to end: every example work zone made from its part (the generated ones
// always, the shared ones where they are), computed through its batch file (command processor,
// procedure interpreter, preparation, roughing, plunge roughing), the toolpaths checked against the
// part itself, and their pictures drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "testkit/chainzone.h"
#include "testkit/fieldgen.h"
#include "testkit/install.h"
#include "testkit/partdrop.h"
#include "testkit/roughcheck.h"
#include "testkit/runprog.h"
#include "testkit/stlfile.h"
#include "testkit/testkit.h"
#include "testkit/zonecheck.h"
#include "testkit/zonerun.h"
#include "tools/stlpart.h"
#include "zonefiles/outildat.h"
#include "tools/zprepare.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

using Example = testkit::ChainExample;

// The part of an example: generated into the folder's parts/, else a shared one.
std::string part_file(const std::string& dir, const std::string& part) {
    const std::string generated = dir + "/parts/" + part;
    if (fs::exists(generated)) return generated;
    const std::string shared = testkit::example_parts_dir();
    return shared.empty() ? std::string() : shared + "/" + part;
}

class ExampleZones : public ::testing::TestWithParam<Example> {};

TEST_P(ExampleZones, BatchFileComputesBothToolpathsClearOfThePart) {
    const Example& ex = GetParam();
    testkit::TempDir dir;
    const std::string zone = dir.file(ex.name);
    auto made = testkit::run_program(testkit::source_dir() + "/examples/parts/make",
                                     {testkit::binary_dir(), dir.str(), ex.name}, dir.str(), {});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    if (!fs::exists(zone)) GTEST_SKIP() << "no part " << ex.part << ": " << made.output;
    const auto env = testkit::zone_env(dir.str());
    auto run = testkit::run_program(dir.file("install/bin/cmd"), {"/C", "tvktrav.bat"}, zone, env);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const std::string tmp = testkit::zone_temp_dir(dir.str(), zone);
    ASSERT_FALSE(tmp.empty()) << run.output;
    ASSERT_FALSE(fs::exists(tmp + "/erreur.tmp")) << run.output << testkit::read_file(tmp + "/tvkerror.prg");
    EXPECT_EQ(run.output.find("attention"), std::string::npos) << "the clearance is in the journals\n" << run.output;

    // The pictures of both toolpaths stay small for the largest part and the longest toolpath.
    for (const char* n : {"1", "2"}) {
        auto env_zone = env;
        env_zone["TVKZONE"] = zone;
        const std::string svg = zone + "/outil" + n + ".svg";
        auto drawn = testkit::run_program(dir.file("install/bin/zsummary"), {n, svg}, zone, env_zone);
        ASSERT_EQ(drawn.exit_code, 0) << drawn.output;
        EXPECT_LT(fs::file_size(svg), 2u << 20) << svg;
    }

    // Both toolpaths against the part itself.
    testkit::ScopedEnv home("TVKHOME", dir.file("install").c_str());
    const testkit::ZoneRoughings check =
        testkit::check_zone_roughings(zone, part_file(dir.str(), ex.part), tmp, testkit::min_cleared(ex.name));
    for (const auto& f : check.faults) ADD_FAILURE() << ex.name << " " << f;
}

INSTANTIATE_TEST_SUITE_P(Chain, ExampleZones, ::testing::ValuesIn(testkit::chain_examples()),
                         [](const ::testing::TestParamInfo<Example>& i) { return i.param.name; });

}  // namespace

namespace {

// Every example part roughed by a bull nose, a ball and a flat tool through the zone's batch file: no
// rapid of either roughing meets the stock the moves before it left, replayed on a grid finer than the
// allowance.
struct ToolCase {
    const char* name;
    std::vector<std::string> options;  // zmkzone's tool options
};
void PrintTo(const ToolCase& t, std::ostream* os) { *os << t.name; }
const ToolCase kTools[] = {{"bull", {"-d", "10", "-r", "1"}}, {"ball", {"-d", "6", "-r", "3"}}, {"flat", {"-d", "10", "-r", "0"}}};

using RapidCase = std::tuple<testkit::ChainExample, ToolCase>;
class RapidsClearOfStock : public ::testing::TestWithParam<RapidCase> {};

// An option's value in the example's options, or the fallback.
float option(const std::vector<std::string>& options, const std::string& name, float fallback) {
    for (std::size_t i = 0; i + 1 < options.size(); ++i)
        if (options[i] == name) return std::stof(options[i + 1]);
    return fallback;
}

// The zone of the part with the options computed through its batch file; the rapids of its z-level
// roughing replayed through the stock round a pocket or a part standing free, those of its plunge
// roughing through the part's box, on a grid finer than the allowance. An approach distance above 0
// is given to both toolpaths in place of the zone maker's, as a user gives it in the manager.
void replay_rapids(const std::string& stl, const std::vector<std::string>& options, float approach = 0.0f) {
    const bool pocket = std::find(options.begin(), options.end(), "-p") != options.end();
    testkit::TempDir dir;
    const testkit::Chain chain(dir);
    const auto made = chain.make_zone(stl, "z", options);
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const testkit::ScopedEnv home{"TVKHOME", (dir.str() + "/install").c_str()};
    for (const char* name : {"/outil1.par", "/outil2.par"}) {
        if (approach <= 0.0f) break;
        tvk::ParArray par;
        const std::string path = chain.zone("z") + name;
        ASSERT_EQ(tvk::read_par_file(path, par), 0) << path;
        par.values[19] = approach;
        ASSERT_EQ(tvk::write_par_file(path, par), 0) << path;
    }
    const auto run = chain.run("z", "tvktrav.bat");
    ASSERT_EQ(run.exit_code, 0) << run.output;
    ASSERT_FALSE(fs::exists(chain.tmp() + "/erreur.tmp")) << run.output << testkit::read_file(chain.tmp() + "/tvkerror.prg");

    tvk::StlRead read = tvk::read_stl_bytes(testkit::read_file(stl), stl);
    tvk::drop_degenerate_facets(read.facets);
    const auto box = testkit::facet_box(std::vector<testkit::PartFacet>(read.facets.begin(), read.facets.end()));
    const float allowance = option(options, "-a", 0.5f), diameter = option(options, "-d", 10.0f);
    testkit::StockReplay stock;
    stock.x0 = box[0], stock.x1 = box[1], stock.y0 = box[2], stock.y1 = box[3];
    stock.top = box[5] + std::max(0.0f, option(options, "-k", 0.0f));
    stock.corner = option(options, "-r", 0.0f);
    stock.radius = diameter / 2;
    stock.margin = 4 * diameter;
    stock.cell = std::clamp(allowance / 2, 0.05f, 0.25f);
    stock.spare = 0.005f;
    stock.in_box = !pocket;
    for (const auto& f : testkit::rapids_through_stock(testkit::read_res_file(chain.zone("z") + "/outil1.res").records, stock))
        ADD_FAILURE() << "z-level roughing: " << f;
    stock.in_box = true;
    for (const auto& f : testkit::rapids_through_stock(testkit::read_res_file(chain.zone("z") + "/outil2.res").records, stock))
        ADD_FAILURE() << "plunge roughing: " << f;
}

TEST_P(RapidsClearOfStock, NoRapidOfEitherRoughingMeetsTheStock) {
    const auto& [ex, tool] = GetParam();
    testkit::TempDir parts;
    const std::string stl = testkit::example_part(ex, parts.str());
    if (stl.empty()) GTEST_SKIP() << "no part " << ex.part;
    // The example's tolerance, allowance and pocket option with the tool's own sizes and steps.
    std::vector<std::string> options = tool.options;
    for (const char* o : {"-t", "-a", "-k"}) {
        const float v = option(ex.options, o, -1.0f);
        if (v >= 0.0f) options.insert(options.end(), {o, std::to_string(v)});
    }
    if (std::find(ex.options.begin(), ex.options.end(), "-p") != ex.options.end()) options.push_back("-p");
    replay_rapids(stl, options);
}

// A mould core (a frustum on its plate, and a lower ridge beside it) as an STL file in dir.
std::string write_mould_core(const testkit::TempDir& dir) {
    std::string stl = "solid core\n";
    auto facet = [&](const std::array<float, 9>& f) {
        char text[400];
        std::snprintf(text, sizeof text, "facet normal 0 0 1\nouter loop\nvertex %g %g %g\nvertex %g %g %g\nvertex %g %g %g\nendloop\nendfacet\n",
                      f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
        stl += text;
    };
    auto frustum = [&](std::array<float, 4> base, std::array<float, 4> top, float h) {
        const float lo[4][2] = {{base[0], base[2]}, {base[1], base[2]}, {base[1], base[3]}, {base[0], base[3]}};
        const float hi[4][2] = {{top[0], top[2]}, {top[1], top[2]}, {top[1], top[3]}, {top[0], top[3]}};
        facet({hi[0][0], hi[0][1], h, hi[1][0], hi[1][1], h, hi[2][0], hi[2][1], h});
        facet({hi[0][0], hi[0][1], h, hi[2][0], hi[2][1], h, hi[3][0], hi[3][1], h});
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            facet({lo[k][0], lo[k][1], 0, lo[n][0], lo[n][1], 0, hi[n][0], hi[n][1], h});
            facet({lo[k][0], lo[k][1], 0, hi[n][0], hi[n][1], h, hi[k][0], hi[k][1], h});
        }
    };
    facet({0, 0, 0, 100, 0, 0, 100, 60, 0});
    facet({0, 0, 0, 100, 60, 0, 0, 60, 0});
    frustum({20, 80, 15, 45}, {35, 65, 25, 35}, 40);
    frustum({85, 95, 5, 55}, {88, 92, 10, 50}, 25);
    return dir.write("core.stl", stl + "endsolid core\n");
}

// The core roughed by a ball whose corner is deeper than the approach height: the stock its levels
// leave under the corner along the sloped walls stands above the crossings of the levels below,
// which rise to the clearance over it.
TEST(RapidsClearOfStockCore, AMouldCoreRoughedByABall) {
    testkit::TempDir dir;
    const std::string part = write_mould_core(dir);
    for (const bool pocket : {false, true}) {
        SCOPED_TRACE(pocket ? "pocket" : "standing free");
        std::vector<std::string> options{"-d", "6", "-r", "3", "-t", "0.2", "-z", "2"};
        if (pocket) options.push_back("-p");
        replay_rapids(part, options);
    }
}

// The least approach distance the manager takes is the ball's corner: the stock the levels leave
// along the walls is kept for the crossings all the same.
TEST(RapidsClearOfStockCore, AnApproachDistanceOfTheBallsCorner) {
    testkit::TempDir dir;
    replay_rapids(write_mould_core(dir), {"-d", "6", "-r", "3", "-t", "0.2", "-z", "2"}, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Chain, RapidsClearOfStock, ::testing::Combine(::testing::ValuesIn(testkit::chain_examples()), ::testing::ValuesIn(kTools)),
                         [](const ::testing::TestParamInfo<RapidCase>& i) {
                             return std::get<0>(i.param).name + "_" + std::get<1>(i.param).name;
                         });

}  // namespace
