// The roughing program run as a process on generated parts, its result checked by what it must be,
// not by how it was computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "testkit/partbase.h"
#include "testkit/recstream.h"
#include "testkit/roughcheck.h"
#include "testkit/roughgen.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "zonefiles/journal.h"

namespace {

namespace fs = std::filesystem;

// Runs the program on <dir>/zone with its temporary directory <dir>/tmp and the installation
// <dir>/install; nothing else of the test's environment reaches it.
testkit::ProgramResult run_zrough(const testkit::TempDir& dir) {
    return testkit::run_program(testkit::built_program("calc/zrough/zrough"), {}, dir.file("zone"),
                                {{"TVKHOME", dir.file("install")}, {"TVKZONE", dir.file("zone")},
                                 {"TVKTMPDIR", dir.file("tmp")}, {"TVKTMP", std::nullopt},
                                 {"TVKCONF", std::nullopt}, {"ENVPATH", std::nullopt},
                                 {"TVKLANG", std::nullopt}, {"TXTPATH", std::nullopt},
                                 {"TVKUNITS", std::nullopt}, {"TVKNULL", std::nullopt}});
}

// A work zone with its temporary directory and a copy of the installation, for one run.
struct ZroughZone {
    testkit::TempDir dir;
    testkit::RoughFixture fx;
    float safe_z = 0.0f;

    explicit ZroughZone(const testkit::RoughScene& scene) {
        fs::copy(fs::path(testkit::source_dir()) / "install", dir.path() / "install", fs::copy_options::recursive);
        fx = testkit::write_rough_fixture(scene, dir.file("tmp"), dir.file("zone"), dir.file("expected"));
        // The clearance height (value 18) lies above the stock; the tool adds no clearance of its own.
        safe_z = std::max(testkit::scene_parameters(scene).at(18), 2.0f * scene.tool.corner);
        testkit::write_file(dir.file("zone/outil7.zma"), " 0.0\n");
    }
    std::string tmp(const std::string& name) const { return dir.file("tmp/" + name); }
    std::string zone(const std::string& name) const { return dir.file("zone/" + name); }
    testkit::ProgramResult run() const { return run_zrough(dir); }
    testkit::RoughRun checked(bool stock_mode) const {
        testkit::RoughRun r;
        r.res = zone("outil7.res");
        r.stock_mode = stock_mode;
        r.safe_z = safe_z;
        return r;
    }
};

testkit::RoughScene scene_of(testkit::RoughPart part, bool stock_mode, float ramp) {
    testkit::RoughScene s;
    s.part = part;
    s.x1 = 60, s.y1 = 40, s.cx = 30, s.cy = 20, s.radius = 10;
    s.top = 20, s.floor = 12, s.boss_top = 16;
    s.tool.radius = 4, s.tool.allowance = 0.3f;
    s.step = 4, s.level_step = 2;
    s.ramp_angle = ramp;
    if (part == testkit::RoughPart::bowl) s.radius = 15, s.cx = 30, s.cy = 20;
    if (stock_mode) s.values[56] = 1.0f;
    return s;
}

struct Case {
    testkit::RoughPart part;
    bool stock_mode;
    float ramp;
};

std::string name_of(const Case& c) {
    const char* parts[] = {"box", "boss", "dome", "bowl"};
    return std::string(parts[static_cast<int>(c.part)]) + (c.stock_mode ? "_stock" : "_pocket") +
           (c.ramp == 90 ? "_plunge" : "_ramp");
}

class GeneratedParts : public ::testing::TestWithParam<Case> {};

TEST_P(GeneratedParts, TheToolpathPassesTheChecks) {
    const Case& c = GetParam();
    ZroughZone z(scene_of(c.part, c.stock_mode, c.ramp));
    if (c.part == testkit::RoughPart::boss) {
        // The generated plunge point suits the first level only; the pre-drilled hole of a boss pocket
        // lies clear of the boss at every level.
        testkit::write_file(z.tmp("percage.tmp"),
                            testkit::record_stream_bytes({testkit::StreamRecord().i32(1).f32(0).f32(0).f32(8).f32(20).f32(20)}));
    }
    auto r = z.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp"))) << r.output << testkit::read_file(z.tmp("tvkerror.prg"));
    auto check = testkit::check_rough_result(z.fx, z.checked(c.stock_mode));
    for (const auto& f : check.faults) ADD_FAILURE() << f;
    for (const auto& f : testkit::check_rough_side_files(z.fx, z.checked(c.stock_mode), ""))
        ADD_FAILURE() << f;
    EXPECT_GT(check.summary.levels, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Zrough, GeneratedParts,
    ::testing::Values(Case{testkit::RoughPart::box, false, 5}, Case{testkit::RoughPart::boss, false, 5},
                      Case{testkit::RoughPart::dome, false, 5}, Case{testkit::RoughPart::bowl, false, 5},
                      Case{testkit::RoughPart::box, true, 5}, Case{testkit::RoughPart::boss, true, 5},
                      Case{testkit::RoughPart::dome, true, 5}, Case{testkit::RoughPart::bowl, true, 5},
                      Case{testkit::RoughPart::box, false, 90}, Case{testkit::RoughPart::box, true, 90},
                      Case{testkit::RoughPart::boss, false, 90}, Case{testkit::RoughPart::bowl, true, 90}),
    [](const ::testing::TestParamInfo<Case>& i) { return name_of(i.param); });

// Levels further apart than the approach height: the ramp of each level starts where the level before
// left the material, so the tool never goes straight down into stock that no level has cut yet.
TEST(Zrough, RampsStartAtTheLevelBeforeWhenTheStepExceedsTheApproach) {
    struct Case {
        const char* what;
        testkit::RoughPart part;
        bool stock_mode;
        float pocket_value;  // value 27: 3 pocket mode, else the first contour is entered outside it
    } cases[] = {
        {"pocket", testkit::RoughPart::box, false, 3.0f},
        {"pocket boss", testkit::RoughPart::boss, false, 3.0f},
        {"stock", testkit::RoughPart::box, true, 3.0f},
        {"stock bowl", testkit::RoughPart::bowl, true, 3.0f},
        {"outside pocket mode", testkit::RoughPart::box, false, 1.0f},
    };
    for (const Case& c : cases) {
        auto scene = scene_of(c.part, c.stock_mode, 5);
        // The first level within the approach height of the top: its ramp starts above the stock.
        scene.level_step = 3.4f, scene.approach = 2, scene.first_depth = 1;
        scene.values[27] = c.pocket_value;
        ZroughZone z(scene);
        ASSERT_GT(z.fx.levels.size(), 2u) << c.what;
        ASSERT_GT(z.fx.levels[1].z - z.fx.levels[2].z, scene.approach + 0.5f) << c.what;
        auto r = z.run();
        ASSERT_EQ(r.exit_code, 0) << c.what << r.output;
        ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp"))) << c.what << r.output;
        auto check = testkit::check_rough_result(z.fx, z.checked(c.stock_mode));
        for (const auto& f : check.faults) ADD_FAILURE() << c.what << ": " << f;
    }
}

TEST(Zrough, ASecondRunGivesTheSameBytes) {
    std::string first;
    for (int i = 0; i < 2; ++i) {
        ZroughZone z(scene_of(testkit::RoughPart::boss, i == 0, 5));
        ASSERT_EQ(z.run().exit_code, 0);
        std::string res = testkit::read_file(z.zone("outil7.res"));
        ZroughZone again(scene_of(testkit::RoughPart::boss, i == 0, 5));
        ASSERT_EQ(again.run().exit_code, 0);
        EXPECT_EQ(testkit::read_file(again.zone("outil7.res")), res);
    }
}

TEST(Zrough, FatalInputsLeaveTheMarkerAndTheirMessage) {
    struct Fatal {
        const char* message;
        std::function<void(const ZroughZone&)> spoil;
    } cases[] = {
        {"rdata(1)=0", [](const ZroughZone& z) { testkit::write_file(z.tmp("outil.par"), testkit::parameter_file_text({{2, 7}})); }},
        {"iconf=1 lizsecu", [](const ZroughZone& z) { fs::remove(z.zone("outil7.zma")); }},
        {"opt02 ???", [](const ZroughZone& z) { fs::remove(z.tmp("opt02")); }},
        {"level.tmp ???", [](const ZroughZone& z) { fs::remove(z.tmp("level.tmp")); }},
        {"percage.tmp ???", [](const ZroughZone& z) { fs::remove(z.tmp("percage.tmp")); }},
        {"optimiz.tmp ???", [](const ZroughZone& z) { fs::remove(z.tmp("optimiz.tmp")); }},
    };
    for (const Fatal& f : cases) {
        ZroughZone z(scene_of(testkit::RoughPart::box, false, 5));
        f.spoil(z);
        auto r = z.run();
        EXPECT_EQ(r.exit_code, 0) << f.message;
        EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp"))) << f.message;
        EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find(f.message), std::string::npos) << f.message;
        EXPECT_NE(r.output.find(f.message), std::string::npos) << f.message;
    }
}

TEST(Zrough, AFailedPredecessorOrAConsumedDirectoryStopsTheRun) {
    ZroughZone z(scene_of(testkit::RoughPart::box, false, 5));
    testkit::write_file(z.tmp("erreur.tmp"), " curvemill\n");
    auto r = z.run();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(fs::exists(z.zone("outil7.res")));
    EXPECT_TRUE(fs::exists(z.tmp("pm1.1")));  // nothing consumed

    fs::remove(z.tmp("erreur.tmp"));
    ASSERT_EQ(z.run().exit_code, 0);
    ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp")));
    const std::string good = testkit::read_file(z.zone("outil7.res"));
    // A second run on the consumed directory finds no piece file: an error, not an empty toolpath,
    // and the good result stays as it was.
    z.run();
    EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp")));
    EXPECT_EQ(testkit::read_file(z.zone("outil7.res")), good);
    EXPECT_FALSE(fs::exists(z.zone("outil7.res.new")));

    // The same where the re-sequencing drops the pieces whose files are gone.
    auto scene = scene_of(testkit::RoughPart::box, false, 5);
    scene.values[28] = 206.0f;
    ZroughZone v(scene);
    auto first = v.run();
    ASSERT_FALSE(fs::exists(v.tmp("erreur.tmp"))) << first.output;
    ASSERT_FALSE(testkit::read_res_file(v.zone("outil7.res")).records.empty());
    v.run();
    EXPECT_TRUE(fs::exists(v.tmp("erreur.tmp")));
}

// A listed piece whose file is gone would leave its level uncut: the run stops naming it, with or
// without the re-sequencing of the plunge variant.
TEST(Zrough, AMissingPieceFileStopsTheRunNamingIt) {
    for (bool plunge_variant : {false, true}) {
        auto scene = scene_of(testkit::RoughPart::box, false, 5);
        if (plunge_variant) scene.values[28] = 206.0f;
        ZroughZone z(scene);
        ASSERT_TRUE(fs::exists(z.tmp("pm2.1")));
        fs::remove(z.tmp("pm2.1"));
        auto r = z.run();
        EXPECT_TRUE(fs::exists(z.tmp("erreur.tmp"))) << plunge_variant;
        EXPECT_NE(testkit::read_file(z.tmp("tvkerror.prg")).find("pm2.1"), std::string::npos) << plunge_variant << r.output;
        EXPECT_FALSE(fs::exists(z.zone("outil7.res"))) << plunge_variant;
    }
}

}  // namespace

namespace {

// The distinct cut heights of a result, highest first.
std::vector<float> cut_levels(const std::string& res) {
    std::vector<float> z;
    for (const auto& r : testkit::read_res_file(res).records)
        if (r.code == -1003 && std::find(z.begin(), z.end(), std::round(r.z * 1000.0f) / 1000.0f) == z.end())
            z.push_back(std::round(r.z * 1000.0f) / 1000.0f);
    std::sort(z.rbegin(), z.rend());
    return z;
}

void write_order(const ZroughZone& z, const std::vector<std::array<int, 3>>& records) {
    std::vector<testkit::StreamRecord> out;
    for (const auto& r : records) out.push_back(testkit::StreamRecord().i32(r[0]).i32(r[1]).i32(r[2]));
    testkit::write_file(z.tmp("optimiz.tmp"), testkit::record_stream_bytes(out));
}

TEST(ZroughStockMode, ZoneFilesKeepEveryPassWhateverTheOrderOfTheirZones) {
    struct Case {
        const char* what;
        std::vector<std::array<int, 3>> order;
        bool stock_opt;
    } cases[] = {
        {"a zone that comes back", {{1, 1, 1}, {9999, 0, 0}, {2, 1, 2}, {9999, 0, 0}, {3, 1, 1}, {9999, 0, 0}}, false},
        {"the highest zone first", {{1, 1, 2}, {9999, 0, 0}, {2, 1, 1}, {3, 1, 1}, {9999, 0, 0}}, false},
        {"no closing zone end", {{1, 1, 1}, {9999, 0, 0}, {2, 1, 1}, {3, 1, 1}}, false},
        {"stock.opt with another first zone", {{1, 1, 5}, {9999, 0, 0}, {2, 1, 7}, {3, 1, 5}}, true},
    };
    for (const Case& c : cases) {
        auto scene = scene_of(testkit::RoughPart::box, true, 5);
        scene.level_step = 3;
        ZroughZone z(scene);
        ASSERT_EQ(z.fx.levels.size(), 3u);
        write_order(z, c.order);
        if (c.stock_opt) testkit::write_file(z.zone("stock.opt"), "");
        auto r = z.run();
        ASSERT_EQ(r.exit_code, 0) << c.what;
        ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp"))) << c.what << r.output;
        std::vector<float> all;
        for (const auto& l : z.fx.levels) all.push_back(std::round(l.z * 1000.0f) / 1000.0f);
        EXPECT_EQ(cut_levels(z.zone("outil7.res")), all) << c.what;
        for (const auto& e : fs::directory_iterator(z.dir.file("tmp")))
            EXPECT_NE(e.path().filename().string().rfind("zone", 0), 0u) << c.what << ": " << e.path();
        auto res = testkit::read_res_file(z.zone("outil7.res"));
        ASSERT_FALSE(res.records.empty());
        EXPECT_EQ(res.records.back().code, -1001) << c.what;
    }
}

// The journal takes a run's plunge points only once its toolpath is whole: a stop in the zone
// assembly leaves the journal and the result of the run before.
TEST(ZroughStockMode, AStopInTheAssemblyLeavesTheJournalAndTheResultAsTheyWere) {
    // Plunges: list.tmp and plunge points; the run before was of another part.
    const auto scene = scene_of(testkit::RoughPart::box, true, 0);
    ZroughZone first(scene_of(testkit::RoughPart::boss, true, 0));
    ASSERT_EQ(first.run().exit_code, 0);
    ASSERT_FALSE(fs::exists(first.tmp("erreur.tmp")));
    ZroughZone second(scene);
    for (const char* name : {"outil7.inf", "outil7.res", "outil7.zma"})
        fs::copy_file(first.zone(name), second.zone(name), fs::copy_options::overwrite_existing);
    testkit::PartBase part;
    part.add().visu = {{-5, -5, 10}, {65, 45, 10}, {99999, 99999, 99999}};
    part.write(second.dir.file("zone"));
    const std::string sections = testkit::record_stream_bytes(
        {testkit::StreamRecord().f32(0).i32(0), testkit::StreamRecord().f32(10), testkit::StreamRecord().f32(-2).f32(25)});
    testkit::write_file(second.zone("brutx.bin"), sections.substr(0, sections.size() - 1));  // no end byte
    auto r = second.run();
    ASSERT_TRUE(fs::exists(second.tmp("erreur.tmp"))) << r.output;
    EXPECT_NE(testkit::read_file(second.tmp("tvkerror.prg")).find("brutx.bin"), std::string::npos);
    for (const char* name : {"outil7.inf", "outil7.res"})
        EXPECT_EQ(testkit::read_file(second.zone(name)), testkit::read_file(first.zone(name))) << name;
}

TEST(ZroughStockMode, AZoneFileLeftByAnEarlierRunIsNotAssembled) {
    ZroughZone z(scene_of(testkit::RoughPart::box, true, 5));
    // The first level in zone 1, the others in zone 3: no zone 2 this time.
    std::vector<std::array<int, 3>> order;
    for (const auto& l : z.fx.levels) {
        order.push_back({l.number, 1, l.number == 1 ? 1 : 3});
        if (l.number == 1) order.push_back({9999, 0, 0});
    }
    order.push_back({9999, 0, 0});
    write_order(z, order);
    // A pass of an earlier run, far off, at the height of level 2.
    char stale[200];
    const float zs = z.fx.levels[1].z;
    std::snprintf(stale, sizeof stale, "     0.300         0         0     0\n   500.000   500.000%10.3f -1002\n"
                  "   500.000   500.000%10.3f -1003\n   510.000   500.000%10.3f -1003\n", zs, zs, zs);
    testkit::write_file(z.tmp("zone2.tmp"), stale);
    auto r = z.run();
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp"))) << r.output;
    EXPECT_FALSE(fs::exists(z.tmp("zone2.tmp")));
    for (const auto& rec : testkit::read_res_file(z.zone("outil7.res")).records) EXPECT_LT(rec.x, 500.0f);
    auto check = testkit::check_rough_result(z.fx, z.checked(true));
    for (const auto& f : check.faults) ADD_FAILURE() << f;
}

TEST(ZroughRun, AnOrderingFileOfZoneEndsGivesTheRetractOnly) {
    ZroughZone z(scene_of(testkit::RoughPart::box, false, 5));
    write_order(z, {{9999, 0, 0}, {9999, 0, 0}});
    ASSERT_EQ(z.run().exit_code, 0);
    auto res = testkit::read_res_file(z.zone("outil7.res"));
    ASSERT_EQ(res.records.size(), 2u);
    EXPECT_EQ(res.records[0].code, -1001);
    EXPECT_FLOAT_EQ(res.records[0].x, 99999.0f);
    EXPECT_FLOAT_EQ(res.records[0].z, z.safe_z);
    EXPECT_EQ(res.records[1].code, -1004);

    // Zone ends are no pieces, also where the ordering file is re-sequenced first.
    auto scene = scene_of(testkit::RoughPart::box, false, 5);
    scene.values[28] = 206.0f;
    ZroughZone v(scene);
    write_order(v, {{1000, 0, 0}});
    ASSERT_EQ(v.run().exit_code, 0);
    EXPECT_FALSE(fs::exists(v.tmp("erreur.tmp")));
}

TEST(ZroughRun, JournalAndPlungePoints) {
    ZroughZone z(scene_of(testkit::RoughPart::box, false, 90));
    testkit::write_file(z.zone("outil7.niv"), "");
    ASSERT_EQ(z.run().exit_code, 0);
    std::string journal = testkit::read_file(z.tmp("journal.tmp"));
    EXPECT_EQ(journal.find("Level step"), std::string::npos);  // line 9 left out with a level file
    // One zone plunge point, used by every level: one starred group from the top to the bottom level.
    std::string list = testkit::read_file(z.tmp("list.tmp"));
    EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')), z.fx.levels.size());
    char top[16], bottom[16];
    std::snprintf(top, sizeof top, "%.2f", z.fx.levels.front().z);
    std::snprintf(bottom, sizeof bottom, "%.2f", z.fx.levels.back().z);
    EXPECT_NE(journal.find(std::string(top) + "    " + bottom + "    *"), std::string::npos) << journal;
    // The tool's information file holds the same group as one plunge-point record of type 1.
    journal_set_dir(z.dir.file("zone").c_str());
    int rec = 0, type = 0;
    float x = 0, y = 0, zmax = 0, zmin = 0;
    journal_get_pp(7, rec, x, y, zmax, zmin, type);
    EXPECT_GT(rec, 0);
    EXPECT_EQ(type, 1);
    EXPECT_NEAR(zmax, z.fx.levels.front().z, 0.006);  // list.tmp holds two decimals
    EXPECT_NEAR(zmin, z.fx.levels.back().z, 0.006);
    journal_get_pp(7, rec, x, y, zmax, zmin, type);
    EXPECT_LT(rec, 0);
    tvk::journal_reset();
}

// How many records of the tool's information file hold plunge points, text line 00 and text line 41.
std::array<int, 3> plunge_records(const ZroughZone& z) {
    journal_set_dir(z.dir.file("zone").c_str());
    std::array<int, 3> n{};
    for (int rec = 0;;) {
        float x = 0, y = 0, zmax = 0, zmin = 0;
        int type = 0;
        journal_get_pp(7, rec, x, y, zmax, zmin, type);
        if (rec <= 0) break;
        ++n[0];
    }
    for (int k : {1, 2}) {
        for (int rec = 0;;) {
            char text[100] = {};
            journal_get(7, rec, k == 1 ? 0 : 41, text, sizeof text);
            if (rec <= 0) break;
            ++n[static_cast<std::size_t>(k)];
        }
    }
    tvk::journal_reset();
    return n;
}

TEST(ZroughRun, ARunWithoutPlungePointsLeavesNoneOfTheRunBefore) {
    // Plunged: the zone plunge point is reported.
    ZroughZone z(scene_of(testkit::RoughPart::box, false, 90));
    ASSERT_EQ(z.run().exit_code, 0);
    ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp")));
    const auto plunged = plunge_records(z);
    EXPECT_GT(plunged[0], 0);
    EXPECT_GT(plunged[1], 0);
    EXPECT_EQ(plunged[2], 1);
    // Ramps and no drill points: the same operation computed anew has no plunge points to report. The
    // tool's other records (its clearance line) stay.
    testkit::write_rough_fixture(scene_of(testkit::RoughPart::box, false, 5), z.dir.file("tmp"), z.dir.file("zone"),
                                 z.dir.file("expected"));
    ASSERT_EQ(z.run().exit_code, 0);
    ASSERT_FALSE(fs::exists(z.tmp("erreur.tmp")));
    EXPECT_EQ(plunge_records(z), (std::array<int, 3>{0, 0, plunged[2]}));
}

}  // namespace

namespace {

// A rectangle pocket of two levels and two rings each, its toolpath reviewed by hand: the ramp along
// the inner ring at the ramp angle, the inner ring, across at the level to the outer ring, the retract,
// a level separator before the second level's link and none before the first.
TEST(ZroughGolden, RectanglePocket) {
    testkit::TempDir dir;
    const fs::path golden = fs::path(testkit::source_dir()) / "calc/zrough/tests/golden/pocket";
    fs::copy(fs::path(testkit::source_dir()) / "install", dir.path() / "install", fs::copy_options::recursive);
    fs::copy(golden / "tmp", dir.path() / "tmp", fs::copy_options::recursive);
    fs::copy(golden / "zone", dir.path() / "zone", fs::copy_options::recursive);
    auto r = run_zrough(dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(testkit::read_file(dir.file("zone/outil7.res")), testkit::read_file((golden / "expected.res").string()));
}

}  // namespace
