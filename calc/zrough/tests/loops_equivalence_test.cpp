// The indexed hot loops of the roughing run against the plain loops they replace: on generated parts
// of several sizes and shapes, from both generators and in both modes, the two runs leave the same
// bytes in every file of the work zone and of the temporary directory.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "testkit/fieldgen.h"
#include "testkit/roughgen.h"
#include "testkit/testkit.h"
#include "testkit/zroughrun.h"

namespace {

using Writer = std::function<void(const std::string&, const std::string&, const std::string&)>;

struct Case {
    std::string name;
    Writer write;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The scene is captured by value, because the writer outlives this call and runs twice, once for
// each run that is compared.
Writer rough(testkit::RoughScene s) {
    return [s](const std::string& tmp, const std::string& zone, const std::string& expected) {
        testkit::write_rough_fixture(s, tmp, zone, expected);
    };
}

Writer field(testkit::FieldScene s) {
    return [s](const std::string& tmp, const std::string& zone, const std::string& expected) {
        testkit::write_field_fixture(s, tmp, zone, expected);
    };
}

testkit::RoughScene rough_scene(testkit::RoughPart part, bool stock_mode, float size, float spacing) {
    testkit::RoughScene s;
    s.part = part;
    // For a size of 60 the part is 60 by 42, centred at (30, 21), with a radius of 10.5; the bowl
    // below widens that to 42 / 2.5 = 16.8.
    s.x1 = size, s.y1 = 0.7f * size, s.cx = s.x1 / 2, s.cy = s.y1 / 2, s.radius = s.y1 / 4;
    s.top = 20, s.floor = 12, s.boss_top = 17;
    if (part == testkit::RoughPart::bowl) s.radius = s.y1 / 2.5f;
    s.tool.radius = 3, s.tool.allowance = 0.3f;
    s.step = 3, s.level_step = 1.5f;
    s.arc_spacing = spacing;
    // This slot is the only difference between the pocket and the stock scene of one shape, so a
    // failure in just one of them points to the mode.
    if (stock_mode) s.values[56] = 1.0f;
    return s;
}

// Ridges and a hollow: many pieces and open contours.
testkit::FieldScene field_scene(bool open, bool stock_mode) {
    testkit::FieldScene s;
    s.open = open;
    s.x0 = 0, s.x1 = 50, s.y0 = 0, s.y1 = 40;
    s.top = 20;
    // The ridges run between 13 and 19, below the top of 20. The hollow's 11 is under their lowest
    // point, so the minimum always picks it within 9 of (30, 18).
    s.height = [](float x, float y) {
        const float ridge = 16.0f + 3.0f * std::sin(x * 0.25f) * std::cos(y * 0.2f);
        const float hollow = std::hypot(x - 30.0f, y - 18.0f) < 9.0f ? 11.0f : ridge;
        return std::min(ridge, hollow);
    };
    s.tool.radius = 2.5f, s.tool.allowance = 0.2f;
    s.step = 2.5f, s.level_step = 1.5f;
    s.cell = 0.1f;
    if (stock_mode) s.values[56] = 1.0f;
    return s;
}

std::vector<Case> cases() {
    using testkit::RoughPart;
    std::vector<Case> c;
    // Indexed by the enumerator's value, so the names must stay in the order of RoughPart;
    // otherwise a case would run under another part's name.
    const char* parts[] = {"box", "boss", "dome", "bowl"};
    for (RoughPart p : {RoughPart::box, RoughPart::boss, RoughPart::dome, RoughPart::bowl})
        for (bool stock : {false, true})
            c.push_back({std::string(parts[static_cast<int>(p)]) + (stock ? "_stock" : "_pocket"),
                         rough(rough_scene(p, stock, 60, 0))});
    // Dense arcs: long rings and sections.
    c.push_back({"boss_dense_pocket", rough(rough_scene(RoughPart::boss, false, 80, 0.05f))});
    c.push_back({"bowl_dense_stock", rough(rough_scene(RoughPart::bowl, true, 80, 0.05f))});
    auto plunge = rough_scene(RoughPart::dome, true, 70, 0.1f);
    plunge.ramp_angle = 90;
    c.push_back({"dome_plunge_stock", rough(plunge)});
    c.push_back({"field_pocket", field(field_scene(false, false))});
    c.push_back({"field_stock", field(field_scene(false, true))});
    c.push_back({"field_open", field(field_scene(true, false))});
    return c;
}

class IndexedLoops : public ::testing::TestWithParam<Case> {};

TEST_P(IndexedLoops, GiveTheBytesOfTheReferenceLoops) {
    testkit::TempDir dir;
    std::map<std::string, std::string> files[2];
    for (int reference = 0; reference < 2; ++reference) {
        const std::string run = dir.file(reference ? "reference" : "indexed");
        testkit::lay_out_rough_run(run, GetParam().write);
        // Each run has a directory of its own with freshly written inputs, so neither can pick up
        // files the other left. Index 0 holds the indexed run, index 1 the reference.
        const auto r = testkit::run_zrough_in(run, reference == 1);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        files[reference] = testkit::rough_run_files(run);
        ASSERT_EQ(files[reference].count("tmp/erreur.tmp"), 0u) << r.output;
        // Two runs that both produced next to nothing would compare equal, so a result of real
        // size is required first. A missing file fails here too, since the map then yields an
        // empty string.
        ASSERT_GT(files[reference]["zone/outil7.res"].size(), 1000u);
    }
    // Equal counts, together with every reference name being found in the indexed run, make the
    // two sets of names the same, so an extra file on either side fails.
    ASSERT_EQ(files[0].size(), files[1].size());
    for (const auto& [name, bytes] : files[1]) {
        ASSERT_EQ(files[0].count(name), 1u) << name;
        // Compared as a bool so that a failure prints the file's name and not its whole contents;
        // the loop goes on and reports each file that differs.
        EXPECT_TRUE(files[0][name] == bytes) << name << " differs";
    }
}

// The case name becomes part of the test name, so it has to be unique within cases().
INSTANTIATE_TEST_SUITE_P(GeneratedParts, IndexedLoops, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

}  // namespace
