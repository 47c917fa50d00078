/*
 * Runs zone assembly on files in a scratch work zone and checks the toolpath it leaves on disk.
 * The fixture writes a parameter file and two one-pass zone files, and the tests that need them
 * add stock sections and a part base before calling assemble_zones. Results are read back from
 * outil7.res, from which zone files still exist, and from the console text. Assembly acts only
 * while links.stock_mode is set and clears it on success, so a test that runs it again must set
 * the flag again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "calc/lib/chtexg.h"
#include "calc/lib/gcompt.h"
#include "calc/lib/zbuf1.h"
#include "calc/zrough/assemble.h"
#include "foundation/reperes.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/parfile.h"
#include "testkit/partbase.h"
#include "testkit/recstream.h"
#include "zonefiles/basepart.h"

namespace {

namespace fs = std::filesystem;

// Two zones lie side by side along x, 0..10 and 30..40, both at height 20. Their passes run from 2
// to 8 and from 32 to 38, so joining them takes a link across the gap, whose height the stock
// tests measure.
struct AssembleFiles : ::testing::Test {
    testkit::CalcZone zone;
    std::vector<float> levels{20, 18};
    std::vector<zrough::ZoneBox> boxes{{0, 10, 0, 10, 20}, {30, 40, 0, 10, 20}};
    calc::LinkState links;

    void SetUp() override {
        testkit::ParFile().value(2, 7).value(4, 2).write_scratch(zone.tmp());
        zone_file(1, 2);
        zone_file(2, 32);
        links.stock_mode = true;
        links.safe_base = 10;
    }
    // A zone work file of one pass along x from x0 at level 20.
    void zone_file(int k, float x0) {
        std::string text = "     1.500         0         0     0\n";
        char line[80];
        auto add = [&](float x, float y, float z, int code) {
            std::snprintf(line, sizeof line, "%10.3f%10.3f%10.3f%6d\n", x, y, z, code);
            text += line;
        };
        // A rapid above the start, the approach down to the level, one cut of 6 along x, then a
        // rapid retract. The pass has a single -1003 record, at its far end, so a search for the
        // first cut finds x0 + 6 and not x0.
        add(x0, 5, 30, -1001);
        add(x0, 5, 20, -1002);
        add(x0 + 6, 5, 20, -1003);
        add(x0 + 6, 5, 30, -1001);
        // The closing separator record; the merged result must not contain it.
        text += "  99999.00  99999.00  99999.00 -1004\n";
        testkit::write_file(zone.tmp_file("zone" + std::to_string(k) + ".tmp"), text);
    }
    // The highest rapid of the link into zone 1, after zone 2.
    float crossing() {
        // Relies on zone 2 being cut first: rapids count only once a cut has been seen. Of those,
        // x < 10 keeps the ones over zone 1, and z < 49 drops moves at the safe height of 50,
        // which would hide the link's own height. Returns 0 when no rapid qualifies.
        auto res = testkit::read_result_file(zone.zone_file("outil7.res"));
        float h = 0;
        bool after_first = false;
        for (const auto& p : res.positions) {
            if (p.code == -1003) after_first = true;
            if (after_first && p.code == -1001 && p.x < 10 && p.z < 49) h = std::max(h, p.z);
        }
        return h;
    }
    zrough::ZoneAssembly args() {
        zrough::ZoneAssembly a;
        a.level_z = levels;
        a.tool_number = 7;
        a.tool_size = 1.5f;
        a.default_height = 0;
        a.approach_height = 2;
        // The filter in crossing() and the check on the last position both depend on this value.
        a.safe_z = 50;
        a.pass_step = 3;
        a.reach = 0.75f * 2.5f;
        a.ramp_angle = 5;
        a.zones = boxes;
        return a;
    }
};

TEST_F(AssembleFiles, ZoneFilesBecomeOneResultWithoutSeparators) {
    zrough::assemble_zones(args(), links);
    EXPECT_FALSE(links.stock_mode);
    EXPECT_FALSE(fs::exists(zone.tmp_file("zone1.tmp")));
    EXPECT_FALSE(fs::exists(zone.tmp_file("zone2.tmp")));
    auto res = testkit::read_result_file(zone.zone_file("outil7.res"));
    EXPECT_FLOAT_EQ(res.header_real, 1.5f);
    ASSERT_FALSE(res.positions.empty());
    for (const auto& p : res.positions) EXPECT_NE(p.code, -1004);
    const auto& last = res.positions.back();
    EXPECT_EQ(last.code, -1001);
    EXPECT_FLOAT_EQ(last.z, 50.0f);
    // Zone 2 lies nearer the unknown start: its pass comes first.
    auto first_cut = std::find_if(res.positions.begin(), res.positions.end(), [](auto& p) { return p.code == -1003; });
    // Zone 2 starts at 32 and its only cut record is at 32 + 6.
    EXPECT_FLOAT_EQ(first_cut->x, 38.0f);
}

TEST_F(AssembleFiles, NothingOutsideStockMode) {
    links.stock_mode = false;
    zrough::assemble_zones(args(), links);
    EXPECT_FALSE(fs::exists(zone.zone_file("outil7.res")));
    // The zone files are consumed only by an assembly that really runs.
    EXPECT_TRUE(fs::exists(zone.tmp_file("zone1.tmp")));
}

// Stock sections at height h over x 0..40 (brutx.bin), and none across (bruty.bin).
void stock_files(const testkit::CalcZone& zone, float h) {
    std::vector<testkit::StreamRecord> x = {testkit::StreamRecord().f32(0).i32(0)};
    // Each section is four records: its x, two points at -2 and 12 with height h, and an end mark.
    // The points reach past the zones' 0..10 in y, so the stock covers both passes.
    for (float sx = 0; sx <= 40; sx += 1) {
        x.push_back(testkit::StreamRecord().f32(sx));
        x.push_back(testkit::StreamRecord().f32(-2).f32(h));
        x.push_back(testkit::StreamRecord().f32(12).f32(h));
        x.push_back(testkit::StreamRecord().f32(99999).f32(0));
    }
    testkit::write_file(zone.zone_file("brutx.bin"), testkit::record_stream_bytes(x));
    // The opening record alone, with no section after it.
    testkit::write_file(zone.zone_file("bruty.bin"), testkit::record_stream_bytes({testkit::StreamRecord().f32(0).i32(0)}));
}

TEST_F(AssembleFiles, LinksRiseOverTheStockModel) {
    testkit::PartBase part;
    // Two opposite corners that enclose both zones, then an end mark. Without a part box the stock
    // model is not built, and the sections would have no effect on the links.
    part.add().visu = {{-5, -5, 10}, {45, 15, 10}, {99999, 99999, 99999}};
    part.write(zone.zone());
    stock_files(zone, 25);
    zrough::assemble_zones(args(), links);
    // The link from zone 2 to zone 1 crosses at approach + R + stock: 2 + 2 + 25.
    EXPECT_FLOAT_EQ(crossing(), 29.0f);
}

// A stock section left out would let a link cut through the stock: a damaged file stops the run.
TEST_F(AssembleFiles, ADamagedStockSectionFileStopsTheRun) {
    testkit::PartBase part;
    part.add().visu = {{-5, -5, 10}, {45, 15, 10}, {99999, 99999, 99999}};
    part.write(zone.zone());
    stock_files(zone, 25);
    // The first case keeps 27 bytes of this: one leading byte, the opening record (10), a
    // section's x (6) and its first point (10). Each record takes two bytes more than its values.
    // The cut therefore falls exactly between records, and record 4 is the one reported.
    const std::string whole = testkit::read_file(zone.zone_file("brutx.bin"));
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cut inside a section", whole.substr(0, 1 + 10 + 6 + 10), "brutx.bin, record 4: the file ends without its end mark"},
        {"a height of infinity",
         testkit::record_stream_bytes({testkit::StreamRecord().f32(0).i32(0), testkit::StreamRecord().f32(1),
                                       testkit::StreamRecord().f32(2).f32(std::numeric_limits<float>::infinity())}),
         "brutx.bin, record 3: a section height is not a finite number"},
    };
    for (const Case& c : cases) {
        testkit::write_file(zone.zone_file("brutx.bin"), c.bytes);
        // Otherwise a message from the previous case could satisfy this one's search.
        zone.console.clear();
        EXPECT_THROW(zrough::assemble_zones(args(), links), tvk::ProgramStop) << c.what;
        EXPECT_NE(zone.console.text().find(c.message), std::string::npos) << c.what << "\n" << zone.console.text();
        // A stopped run may have changed the flag or left units open; both are reset so that the
        // next case starts afresh and can replace brutx.bin.
        links.stock_mode = true;
        tvk::unit_close_all();
    }
}

TEST_F(AssembleFiles, WithoutAPartBoxTheZonesAreAssembledWithoutTheModel) {
    // The stock is on disk but no part base is written. The run reports the failed grid and
    // carries on, and the link stays at 22.2 instead of the 29 reached with the model.
    stock_files(zone, 25);
    zrough::assemble_zones(args(), links);
    EXPECT_NE(zone.console.text().find("memory pb: wf_create_grid"), std::string::npos);
    EXPECT_FLOAT_EQ(crossing(), 22.2f);  // just over the start height
}

}  // namespace
