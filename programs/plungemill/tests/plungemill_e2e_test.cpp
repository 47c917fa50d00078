// The plunge roughing program run as a process: a case worked out by hand record by record, its
// variants, the invariants on the output of a real roughing run, and the failures of the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testkit/damage.h"
#include "testkit/plungerun.h"
#include "testkit/roughgen.h"
#include "testkit/zroughrun.h"

namespace {

namespace fs = std::filesystem;
using testkit::PlungeMove;

constexpr int R = -1001, A = -1002, C = -1003, S = -1004;

// A flat end mill of radius 5, sampling step 3, approach 1, clearance 10 above the stock top, no
// allowance; the part box -50..50 x -50..50, z -20..0.
void hand_worked_zone(const testkit::PlungeZone& z) {
    z.write_parameters({{3, 0.0f}, {4, 5.0f}, {56, 0.0f}, {108, 3.0f}, {20, 1.0f}, {18, 10.0f}});
    z.write_part_box(-50, 50, -50, 50, -20, 0);
}

// One cutting run from (0, 0) to (10, 0) at depth z, between a rapid down and a rapid up.
std::vector<PlungeMove> one_run(float z) {
    return {{0, 0, 20, R}, {0, 0, z, A}, {10, 0, z, C}, {10, 0, 20, R}, {99999, 99999, 99999, S}};
}

void expect_moves(const testkit::ResultFile& got, const std::vector<PlungeMove>& want) {
    ASSERT_EQ(got.positions.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const auto& g = got.positions[i];
        EXPECT_TRUE(g.x == want[i].x && g.y == want[i].y && g.z == want[i].z && g.code == want[i].code)
            << "record " << i + 1 << ": " << g.x << " " << g.y << " " << g.z << " " << g.code << ", want "
            << want[i].x << " " << want[i].y << " " << want[i].z << " " << want[i].code;
    }
}

// The stock top 0 gives the safe height 12; the clearance cutter (the tool grown by 3) stands 3 above
// the flat stock. The first plunge goes down from the safe height through the clearance; the stock cut
// by the working cutter (radius 4.5) leaves no free escape 3 away, so every later plunge goes up over
// the last one to the link height: the stock top 0 under the swept disc plus the approach.
std::vector<PlungeMove> level_plunges(float z, float from_x, bool first) {
    std::vector<PlungeMove> want;
    float last = from_x;
    for (float x : {0.0f, 2.5f, 5.0f, 7.5f, 10.0f}) {
        if (first && x == 0.0f) {
            want.insert(want.end(), {{0, 0, 12, R}, {0, 0, 3, R}, {0, 0, z, C}});
        } else {
            want.insert(want.end(), {{last, 0, 1, R}, {x, 0, 1, R}, {x, 0, z, C}});
        }
        last = x;
    }
    return want;
}

TEST(Plungemill, OneRunOfAFlatToolPlungesAtEverySample) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    z.write_rough_result(one_run(-5));
    auto r = z.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(fs::exists(z.tmp("erreur.tmp"))) << r.output;
    auto res = z.result();
    EXPECT_EQ(res.header_real, 5.0f);
    EXPECT_EQ(res.header_int, 0);
    auto want = level_plunges(-5, 0, true);
    want.push_back({10, 0, 12, R});
    expect_moves(res, want);
    EXPECT_EQ(testkit::console_count(r.output, "NB UPDATE:"), 5) << r.output;
    EXPECT_FALSE(fs::exists(z.zone("plungemill.tmp")));
}

TEST(Plungemill, ASecondLevelFollowsItsSeparator) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    auto moves = one_run(-5);
    auto second = one_run(-10);
    moves.insert(moves.end(), second.begin(), second.end());
    z.write_rough_result(moves);
    auto r = z.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto want = level_plunges(-5, 0, true);
    want.push_back({99999, 99999, 99999, S});
    // Back from (10, 0) to (0, 0) over the uncut stock beside the first level's cut.
    auto next = level_plunges(-10, 10, false);
    want.insert(want.end(), next.begin(), next.end());
    want.push_back({10, 0, 12, R});
    expect_moves(z.result(), want);
    EXPECT_EQ(testkit::console_count(r.output, "NB UPDATE:"), 10);
}

TEST(Plungemill, AStockTopBelowTheToolpathMakesNoPlunge) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    z.write_rough_result(one_run(-5));
    auto r = z.run({"-10"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The safe height: clearance 10 above the stock top -10 + 2.
    expect_moves(z.result(), {{0, 0, 2, R}});
    EXPECT_EQ(testkit::console_count(r.output, "NB UPDATE:"), 0);
    // Two arguments give no stock top: the top stays 0 and the plunges come back.
    ASSERT_EQ(z.run({"-10", "3"}).exit_code, 0);
    EXPECT_EQ(z.result().positions.size(), 16u);
}

TEST(Plungemill, StockSectionsRaiseTheStock) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    z.write_rough_result(one_run(-5));
    // Sections over the whole run at height -3: the stock top -3 + 2, the safe height 9.
    std::vector<std::vector<PlungeMove>> xs, ys;
    for (float y = -12; y <= 12; y += 0.5f) xs.push_back({{-12, y, -3, 0}, {22, y, -3, 0}});
    for (float x = -12; x <= 22; x += 0.5f) ys.push_back({{x, -12, -3, 0}, {x, 12, -3, 0}});
    z.write_stock_sections(xs, ys);
    auto r = z.run({"40"});  // the sections win over the argument
    ASSERT_EQ(r.exit_code, 0) << r.output;
    auto res = z.result();
    ASSERT_FALSE(res.positions.empty());
    EXPECT_EQ(res.positions.front().z, 9.0f);
    EXPECT_EQ(res.positions.back().z, 9.0f);
    EXPECT_EQ(testkit::console_count(r.output, "NB UPDATE:"), 5);
}

// Stops of the chain: the message on the console and in the error report, the marker left for the
// next program, and the last result left as it was.
TEST(Plungemill, BadInputStopsWithItsReportAndKeepsTheLastResult) {
    struct Case {
        const char* message;
        std::function<void(const testkit::PlungeZone&)> spoil;
    } cases[] = {
        {"outil7.res cannot be opened", [](const testkit::PlungeZone& z) { fs::remove(z.zone("outil7.res")); }},
        {"part base: no part box",
         [](const testkit::PlungeZone& z) {
             for (const char* f : {"basepart.bas", "basevisu.bas", "baseface.bas"}) fs::remove(z.zone(f));
         }},
        {"tool radius (values 3 and 4) not above 0",
         [](const testkit::PlungeZone& z) { z.write_parameters({{3, 0.0f}, {4, 0.0f}, {108, 3.0f}}); }},
        {"outil.par, line 108: sampling step (value 108)",
         [](const testkit::PlungeZone& z) { z.write_parameters({{4, 5.0f}, {108, -1.0f}}); }},
        {"step.dat, line 1: cell size not above 0",
         [](const testkit::PlungeZone& z) { testkit::write_file(z.tmp("step.dat"), "0\n"); }},
        {"step.dat, line 1: no cell size",
         [](const testkit::PlungeZone& z) { testkit::write_file(z.tmp("step.dat"), "nan\n"); }},
        {"outil7.res, line 4: not a position",
         [](const testkit::PlungeZone& z) {
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    20.000 -1001\n"
                                                       "     0.000     0.000    -5.000 -1002\n"
                                                       "    10.000     x.000    -5.000 -1003\n");
         }},
        {"outil7.res, line 3: not a position",
         [](const testkit::PlungeZone& z) {
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    20.000 -1001\n"
                                                       "     0.000     0.0");
         }},
        {"outil7.res, line 3: move code -10 is none of -1001 to -1004",
         [](const testkit::PlungeZone& z) {
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    20.000 -1001\n"
                                                       "     0.000     0.000    -5.000 -10");
         }},
        {"outil7.res, line 2: more than a position on the line",
         [](const testkit::PlungeZone& z) {
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    20.000 -1001 -1001\n");
         }},
        {"outil7.res, line 2: z 3e+38",
         [](const testkit::PlungeZone& z) {
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    3e+38 -1001\n");
         }},
        {"outil.par, line 108: the sampling step 0.001 gives more than 1000000 samples",
         [](const testkit::PlungeZone& z) {
             z.write_parameters({{4, 5.0f}, {108, 0.001f}});
             testkit::write_file(z.zone("outil7.res"), "      5.00         0         0     0\n"
                                                       "     0.000     0.000    -5.000 -1002\n"
                                                       "  2000.000     0.000    -5.000 -1003\n");
         }},
        {"outil.par, line 108: sampling step (value 108) 1e-30 not above 0.001",
         [](const testkit::PlungeZone& z) {
             z.write_parameters({{4, 5.0f}, {108, 3.0f}});
             ASSERT_TRUE(testkit::replace_file_word(z.tmp("outil.par"), {.line = 108}, "1.0E-30"));
         }},
        {"outil.par, line 4: the tool radius -1",
         [](const testkit::PlungeZone& z) { z.write_parameters({{3, 0.0f}, {4, -1.0f}, {108, 3.0f}}); }},
        {"brx.res cannot be opened",
         [](const testkit::PlungeZone& z) { testkit::write_file(z.zone("brutx.bin"), ""); }},
        {"outil.par, its 140 lines: cannot be read", [](const testkit::PlungeZone& z) { fs::remove(z.tmp("outil.par")); }},
        {"outil.par, line 2: value 2",
         [](const testkit::PlungeZone& z) { z.write_parameters({{2, 3.0e9f}, {4, 5.0f}, {108, 3.0f}}); }},
        {"argument 2x: not a stock top height", nullptr},
    };
    for (const Case& c : cases) {
        testkit::PlungeZone z;
        hand_worked_zone(z);
        z.write_rough_result(one_run(-5));
        testkit::write_file(z.zone("plungemill.res"), "the last result\n");
        if (c.spoil) c.spoil(z);
        auto r = c.spoil ? z.run() : z.run({"2x"});
        EXPECT_EQ(r.exit_code, 0) << c.message;
        EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp"))) << c.message;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.message << "\n" << r.output;
        EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(testkit::read_file(z.zone("plungemill.res")), "the last result\n") << c.message;
    }
}

TEST(Plungemill, AFailedPredecessorStopsTheRun) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    z.write_rough_result(one_run(-5));
    testkit::write_file(z.tmp("erreur.tmp"), " zrough\n");
    auto r = z.run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("A previous error has been detected"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(z.zone("plungemill.res")));
}

TEST(Plungemill, TooManyPointsInALevelStopsWithItsReport) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    std::string text = "      5.00         0         0     0\n";
    text.reserve(38u * 1000002u);
    for (int i = 0; i <= 1000000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\n", (i % 1000) * 0.01, (i / 1000) * 0.01, -5.0, C);
        text += line;
    }
    testkit::write_file(z.zone("outil7.res"), text);
    auto r = z.run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("too many points"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp")));
    EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find("too many points"), std::string::npos);
    EXPECT_FALSE(fs::exists(z.zone("plungemill.res")));
}

// The test mode answers on the console, writes its sections in the current directory, touches no
// output and leaves no marker that would stop the next program.
TEST(Plungemill, TheTestModeLeavesNoMarkerAndNoOutput) {
    testkit::PlungeZone z;
    hand_worked_zone(z);
    z.write_rough_result(one_run(-5));
    testkit::write_file(z.zone("plungemill.res"), "the last result\n");
    auto r = z.run({"dbug"}, "1 2 3\n6\n99999 0 0\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.output.find("entrer x  y z:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("zplus:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Stop - Program terminated."), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(z.tmp("erreur.tmp")));
    EXPECT_EQ(testkit::read_file(z.zone("plungemill.res")), "the last result\n");
    EXPECT_FALSE(testkit::read_section_lines(z.cwd("mat.res")).empty());
    EXPECT_FALSE(testkit::read_section_lines(z.cwd("ray.res")).empty());
    // The end of the console input ends it too.
    EXPECT_EQ(z.run({"dbug"}).exit_code, 0);
    EXPECT_FALSE(fs::exists(z.tmp("erreur.tmp")));
}

}  // namespace

namespace {

// A generated part roughed by the roughing program, then plunged from its stock top.
struct RoughedPart {
    testkit::TempDir rough;
    testkit::PlungeZone z;
    testkit::RoughScene scene;
    std::map<int, float> values;

    explicit RoughedPart(testkit::RoughPart part, bool stock_mode) {
        scene.part = part;
        scene.x1 = 60, scene.y1 = 40, scene.cx = 30, scene.cy = 20, scene.radius = 10;
        scene.top = 20, scene.floor = 12, scene.boss_top = 16;
        scene.tool.radius = 4, scene.tool.allowance = 0.3f;
        scene.step = 4, scene.level_step = 2;
        if (stock_mode) scene.values[56] = 1.0f;
        testkit::lay_out_rough_run(rough.file("run"), [&](const std::string& tmp, const std::string& zone,
                                                          const std::string& expected) {
            testkit::write_rough_fixture(scene, tmp, zone, expected);
        });
        values = testkit::scene_parameters(scene);
        values[108] = 3.0f;
        z.write_parameters(values);
        z.write_part_box(scene.x0, scene.x1, scene.y0, scene.y1, scene.floor, scene.top);
        testkit::write_file(z.tmp("dbug.dat"), "");
    }
    // Runs the roughing program and hands its toolpath over.
    testkit::ProgramResult rough_it() {
        auto r = testkit::run_zrough_in(rough.file("run"), false);
        if (r.exit_code == 0 && fs::exists(rough.file("run/zone/outil7.res")))
            fs::copy_file(rough.file("run/zone/outil7.res"), z.zone("outil7.res"));
        return r;
    }
};

struct Segment {
    testkit::ResultPosition a, b;
};

// Whether p lies on the segment in x/y and at the segment's height there.
bool on_segment(const Segment& s, float x, float y, float z) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = s.a.x + t * dx, py = s.a.y + t * dy, pz = s.a.z + t * (s.b.z - s.a.z);
    return std::hypot(px - x, py - y) <= 2e-3 && std::fabs(pz - z) <= 2e-3;
}

class RoughedParts : public ::testing::TestWithParam<std::pair<testkit::RoughPart, bool>> {};

TEST_P(RoughedParts, PlungesKeepTheInvariants) {
    RoughedPart p(GetParam().first, GetParam().second);
    auto rr = p.rough_it();
    ASSERT_EQ(rr.exit_code, 0) << rr.output;
    ASSERT_TRUE(fs::exists(p.z.zone("outil7.res"))) << rr.output;
    const auto input = testkit::read_result_file(p.z.zone("outil7.res"));
    auto r = p.z.run({"20"});  // the stock top
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_FALSE(fs::exists(p.z.tmp("erreur.tmp"))) << r.output;
    EXPECT_FALSE(fs::exists(p.z.tmp("tvkerror.prg")));
    const auto out = p.z.result();
    const std::string bytes = testkit::read_file(p.z.zone("plungemill.res"));

    // The header is the input's; the moves only rapids, plunges, escapes and separators.
    EXPECT_EQ(out.header_real, input.header_real);
    EXPECT_EQ(out.header_int, input.header_int);
    std::vector<Segment> cutting;
    for (std::size_t i = 1; i < input.positions.size(); ++i) {
        const auto &a = input.positions[i - 1], &b = input.positions[i];
        if (a.code != S && b.code != S && !(a.code == R && b.code == R)) cutting.push_back({a, b});
    }
    const float safe = p.values[18] + 22.0f, approach = p.values[20];
    ASSERT_FALSE(out.positions.empty());
    int plunges = 0;
    std::vector<testkit::ResultPosition> plunge_points;
    const testkit::ResultPosition* last = nullptr;
    for (std::size_t i = 0; i < out.positions.size(); ++i) {
        const auto& m = out.positions[i];
        ASSERT_TRUE(m.code == R || m.code == C || m.code == S) << "record " << i + 2 << ": code " << m.code;
        if (m.code != C) continue;
        if (i > 0 && (out.positions[i - 1].code == C || out.positions[i - 1].code == S)) {
            // A sideways escape (also right after a level's separator): 3 from the last plunge, at its
            // depth or 2 above it.
            ASSERT_NE(last, nullptr) << "record " << i + 2;
            const auto& from = *last;
            EXPECT_NEAR(std::hypot(m.x - from.x, m.y - from.y), 3.0, 2e-3) << "record " << i + 2;
            EXPECT_TRUE(std::fabs(m.z - from.z) <= 1e-3f || std::fabs(m.z - from.z - 2) <= 1e-3f) << "record " << i + 2;
            continue;
        }
        ++plunges;
        plunge_points.push_back(m);
        EXPECT_TRUE(std::any_of(cutting.begin(), cutting.end(), [&](const Segment& s) { return on_segment(s, m.x, m.y, m.z); }))
            << "plunge at record " << i + 2 << " (" << m.x << ", " << m.y << ", " << m.z << ") on no cutting run";
        std::size_t rapids = 0;
        while (rapids < i && out.positions[i - 1 - rapids].code == R) ++rapids;
        EXPECT_GE(rapids, last ? 2u : 1u) << "record " << i + 2;
        if (last) {
            // The link: the first rapid after the plunge or escape before it.
            const float h = out.positions[i - rapids].z;
            EXPECT_GE(h, approach + std::max(m.z, last->z) - 2e-3f) << "record " << i + 2;
        } else {
            EXPECT_EQ(out.positions[i - rapids].z, safe);
        }
        last = &m;
    }
    ASSERT_NE(last, nullptr) << "no plunge";
    EXPECT_EQ(testkit::console_count(r.output, "NB UPDATE:"), plunges);
    const auto& end = out.positions.back();
    EXPECT_TRUE(end.x == last->x && end.y == last->y && end.z == safe && end.code == R);

    // The stock after the run is nowhere above the stock before it.
    const auto before = testkit::read_section_lines(p.z.cwd("avant.res"));
    const auto after = testkit::read_section_lines(p.z.cwd("apres.res"));
    ASSERT_EQ(before.size(), after.size());
    std::size_t lowered = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_TRUE(before[i].x == after[i].x && before[i].y == after[i].y);
        EXPECT_LE(after[i].z, before[i].z) << "at (" << after[i].x << ", " << after[i].y << ")";
        lowered += after[i].z < before[i].z ? 1 : 0;
    }
    EXPECT_GT(lowered, 0u);
    // Under every plunge the working cutter (the tool less one cell) left the stock at most one cell
    // above the plunge's depth.
    std::size_t under = 0;
    for (const auto& m : plunge_points)
        for (const auto& c : after)
            if (std::hypot(c.x - m.x, c.y - m.y) <= 1.0f) {
                ++under;
                EXPECT_LE(c.z, m.z + 0.5f + 2e-3f) << "under (" << m.x << ", " << m.y << ")";
            }
    EXPECT_GE(under, plunge_points.size());
    // The hash set stores every point offered once: plunges closer than its tolerance only where two
    // keys fall on either side of a bucket boundary, which is rare.
    int close = 0;
    for (std::size_t i = 0; i < plunge_points.size(); ++i)
        for (std::size_t j = i + 1; j < plunge_points.size(); ++j) {
            const auto &a = plunge_points[i], &b = plunge_points[j];
            close += std::hypot(std::hypot(a.x - b.x, a.y - b.y), a.z - b.z) <= 1e-3 ? 1 : 0;
        }
    EXPECT_LE(close, plunges / 100) << close << " of " << plunges;

    // A second run gives the same bytes.
    ASSERT_EQ(p.z.run({"20"}).exit_code, 0);
    EXPECT_EQ(testkit::read_file(p.z.zone("plungemill.res")), bytes);
}

std::string roughed_name(const ::testing::TestParamInfo<std::pair<testkit::RoughPart, bool>>& i) {
    static const char* const parts[] = {"box", "boss", "dome", "bowl"};
    return std::string(parts[static_cast<int>(i.param.first)]) + (i.param.second ? "_stock" : "_pocket");
}

INSTANTIATE_TEST_SUITE_P(Plungemill, RoughedParts,
                         ::testing::Values(std::pair(testkit::RoughPart::box, false),
                                           std::pair(testkit::RoughPart::boss, false),
                                           std::pair(testkit::RoughPart::bowl, true)),
                         roughed_name);

}  // namespace
