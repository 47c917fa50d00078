/*
 * Runs the stlimport program on small STL texts built in memory and judges it by its exit code,
 * its message and the files it leaves in a temporary zone. Refused input must leave no part base
 * at all. Accepted input is read back in the test's own process by the calc readers, so the
 * importer is held to what its consumers see and not to a byte pattern. Each test has a fresh zone
 * from the fixture, but several runs inside one test share it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "calc/zrough/libbase.h"
#include "calc/zrough/mathf.h"
#include "foundation/recfile.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"

namespace {

// A binary STL of the facets (9 reals each), its header beginning with "solid".
std::string binary_stl(const std::vector<std::vector<float>>& facets, int count = -1) {
    // 80 bytes of header and 4 for the facet count, which goes in at offset 80.
    std::string b(84, '\0');
    b.replace(0, 10, "solid part");
    // A count of 0 or more is written as given, even when it is wrong: binary_stl({good}, 2)
    // claims two facets in 134 bytes, where two would take 84 + 2 * 50 = 184.
    const std::uint32_t n = count < 0 ? static_cast<std::uint32_t>(facets.size()) : static_cast<std::uint32_t>(count);
    std::memcpy(&b[80], &n, 4);
    for (const auto& f : facets) {
        // The normal is left at zero, so the directions checked after an import cannot come from
        // the file.
        const float normal[3] = {0, 0, 0};
        b.append(reinterpret_cast<const char*>(normal), 12).append(reinterpret_cast<const char*>(f.data()), 36);
        // The attribute field, which brings each facet to 12 + 36 + 2 = 50 bytes.
        b.append(2, '\0');
    }
    return b;
}

// One facet without the "solid" and "endsolid" lines, so that a case can repeat it, cut it short
// or leave the end off.
const char* kAsciiFacet =
    "facet normal 0 0 1\n outer loop\n  vertex 0 0 1\n  vertex 1 0 1\n  vertex 0 1 1\n endloop\nendfacet\n";

// The STL file lies in the same zone that TVKZONE names for the importer, and it is written anew
// by each run.
struct StlImport : testing::Test {
    testkit::ProgramResult run(const std::string& stl, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{zone.zone_file("part.stl")};
        args.insert(args.end(), more.begin(), more.end());
        testkit::write_file(args[0], stl);
        return testkit::run_program(testkit::built_program("tools/stlimport"), args, zone.zone(),
                                    {{"TVKZONE", zone.zone()}});
    }
    // The ".new" names count too: a refusal must not leave half-made files behind under their
    // temporary names.
    bool no_part_base() const {
        for (const char* name : {"base.dim", "base.res", "basepart.bas", "base.dim.new", "base.res.new"})
            if (std::filesystem::exists(zone.zone_file(name))) return false;
        return true;
    }
    testkit::CalcZone zone;
};

// All cases run in one zone, so a file left by one of them also fails those after it; the trace
// names the case.
TEST_F(StlImport, RefusesAFileItCannotTrustAndWritesNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> good{0, 0, 0, 10, 0, 0, 0, 10, 5};
    // The truncated binary keeps one whole facet and 10 bytes of the second. 1e40 is beyond the
    // largest float, about 3.4e38, so it reads as not finite. The degenerate facet has two equal
    // corners.
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"count larger than the size", binary_stl({good}, 2), "does not match"},
        {"truncated binary", binary_stl({good, good}).substr(0, 84 + 60), "does not match"},
        {"binary with no facet", binary_stl({}), "no facet"},
        {"binary NaN", binary_stl({good, {0, 0, 0, nan, 0, 0, 0, 1, 0}}), "not a finite number"},
        {"ASCII with no facet", "solid x\nendsolid x\n", "no facet"},
        {"truncated ASCII", std::string("solid x\n") + kAsciiFacet + "facet normal 0 0 1\n outer loop\n vertex 0 0",
         "a vertex without three coordinates"},
        {"ASCII without its end", std::string("solid x\n") + kAsciiFacet, "truncated"},
        {"ASCII infinite", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1e40\nvertex 1 0 1\nvertex 0 1 1\n"
                           "endloop\nendfacet\nendsolid x\n", "not a finite number"},
        {"ASCII two corners", "solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 1\nvertex 1 0 1\nendloop\n"
                              "endfacet\nendsolid x\n", "three corners"},
        {"not STL", "nothing here", "not an STL file"},
        {"only degenerate facets", binary_stl({{1, 1, 1, 1, 1, 1, 2, 2, 2}}), "every facet is degenerate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testkit::ProgramResult r = run(c.bytes);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(no_part_base());
    }
}

TEST_F(StlImport, WritesThePartBaseTheToolHeightsRead) {
    // An upward facet, a downward one (stored turned up), a vertical one, and a degenerate one dropped.
    const testkit::ProgramResult r = run(binary_stl({{0, 0, 2, 10, 0, 2, 0, 10, 2},
                                                     {0, 0, 5, 0, 4, 5, 4, 0, 5},
                                                     {0, 0, 0, 0, 0, 0, 1, 1, 1},
                                                     {20, 0, 0, 30, 0, 0, 20, 0, 8}}),
                                         {"2"});
    // The later checks read the files this run writes, so a failure here ends the test.
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("3 facets in the part base, 1 degenerate facets dropped"), std::string::npos) << r.output;
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    ASSERT_EQ(calc::part_base_count(), 3);  // two entries: two faces, then one
    // Entries are numbered from 2, hence a count of 3 for two of them.
    const calc::BaseEntry a = calc::part_base_entry(2), b = calc::part_base_entry(3);
    EXPECT_EQ(a.basepart_record, 10);
    EXPECT_EQ(b.basepart_record, 11);
    EXPECT_EQ(a.start, 1);
    // An entry's values run from start up to but not including end, numbered from 1 without a gap,
    // so the last end is one past the value count.
    EXPECT_EQ(b.start, a.end);
    EXPECT_EQ(calc::part_base_value_count() + 1, b.end);
    // The box spans both faces of the entry: the first lies at z 2, the second at z 5.
    EXPECT_EQ((std::vector<float>{a.xmin, a.xmax, a.ymin, a.ymax, a.zmin, a.zmax}),
              (std::vector<float>{0, 10, 0, 10, 2, 5}));
    EXPECT_EQ((std::vector<float>{b.xmin, b.xmax, b.ymin, b.ymax, b.zmin, b.zmax}),
              (std::vector<float>{20, 30, 0, 0, 0, 8}));
    // read_face moves pos on to the next face, so after the entry's two faces it must stand
    // exactly at a.end.
    int pos = a.start;
    const calc::BaseFace f1 = calc::read_face(pos);
    ASSERT_EQ(f1.points.size(), 4u);  // closed
    EXPECT_EQ(f1.points[3], f1.points[0]);
    EXPECT_EQ(f1.normal, (calc::Point{0, 0, 1}));
    // Its corners run clockwise seen from above: (0,4,0) x (4,0,0) has z = -16.
    const calc::BaseFace f2 = calc::read_face(pos);
    EXPECT_EQ(f2.normal, (calc::Point{0, 0, 1}));  // was downward
    EXPECT_EQ(f2.points[1], (calc::Point{0, 4, 5}));
    EXPECT_EQ(pos, a.end);
    const calc::BaseFace f3 = calc::read_face(pos);
    EXPECT_NEAR(f3.normal.z, 0.0f, 1e-6f);
    // This facet lies in the plane y = 0; either sign of its normal is accepted.
    EXPECT_NEAR(std::abs(f3.normal.y), 1.0f, 1e-6f);
    int state = 0, status = 0;
    // 11 is the basepart record that the second entry names above.
    tvk::base_entity_get_f3(11, state, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(state, 1);
}

// A part in inches with y up is stored in millimetres with z up, turned, never mirrored.
TEST_F(StlImport, ThePartsUnitAndUpAxis) {
    // The turn takes (x, y, z) to (x, -z, y): x 2 inches gives 50.8 mm, z -3 gives y 76.2, and y 1
    // gives z 25.4. A mirrored part would have its y from -76.2 to 0.
    const testkit::ProgramResult r = run(binary_stl({{0, 0, 0, 2, 0, 0, 0, 1, -3}}), {"-u", "inch", "-up", "y"});
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    const calc::BaseEntry e = calc::part_base_entry(2);
    EXPECT_EQ((std::vector<float>{e.xmin, e.xmax, e.ymin, e.ymax, e.zmin, e.zmax}),
              (std::vector<float>{0, 50.8f, 0, 76.2f, 0, 25.4f}));
}

// The text mixes line ends and has no newline after "endsolid x". Without a number argument both
// facets go into one entry, so the count is 2.
TEST_F(StlImport, AnAsciiPartInOneEntryAndAZoneWithAPartBaseLeftAsItIs) {
    ASSERT_EQ(run(std::string("solid x\r\n") + kAsciiFacet + kAsciiFacet + "endsolid x").exit_code, 0);
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    EXPECT_EQ(calc::part_base_count(), 2);
    // The reading above left its state in this process; it is dropped before the file is compared
    // and the importer runs on the zone again.
    calc::reset_part_base();
    tvk::base_reset();
    tvk::unit_close_all();
    const std::string before = testkit::read_file(zone.zone_file("base.res"));
    // The facet itself is valid, so the refusal comes from the zone's state alone.
    const testkit::ProgramResult again = run(binary_stl({{0, 0, 0, 1, 0, 0, 0, 1, 0}}));
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.output.find("already has a part base"), std::string::npos);
    EXPECT_EQ(testkit::read_file(zone.zone_file("base.res")), before);
}

}  // namespace
