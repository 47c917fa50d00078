#include "calc/zrough/pocket_entry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "pass_driver.h"

namespace {

using passdrive::add_polyline;
using zrough::Point;

// A generated box pocket (region 5.5..94.5 x 5.5..74.5, rings every 5) and list.tmp open.
class PocketEntry : public ::testing::Test {
protected:
    testkit::CalcZone zone;
    testkit::RoughFixture fx;
    passdrive::Drive drive;

    void SetUp() override {
        testkit::RoughScene scene;
        scene.max_levels = 2;
        fx = testkit::write_rough_fixture(scene, zone.tmp(), zone.zone(), zone.tmp_file("expected"));
        drive = passdrive::drive_for(fx);
        drive.list_unit = tvk::free_unit();
        int status = 0;
        tvk::opensq(drive.list_unit, "$TMP/list.tmp", 2, status);
        ASSERT_EQ(status, 0);
    }
    std::string list() {
        tvk::unit_close(drive.list_unit);
        drive.list_unit = 0;
        return testkit::read_file(zone.tmp_file("list.tmp"));
    }
    // The first move down to the level after the way in.
    static const testkit::ResultPosition& first_at_level(const passdrive::Driven& got, float z) {
        for (const auto& m : got.moves) {
            if (m.z == z) return m;
        }
        return got.moves.back();
    }
};

TEST_F(PocketEntry, DrillPointInsideAnotherRingIsRejectedAndTheNextTaken) {
    drive.drill_points = {{50, 40, 0}, {8, 40, 0}};  // the middle, then the outer band
    const auto got = passdrive::drive_piece(zone, fx, drive);
    const float z = fx.levels[0].z;
    const auto& m = first_at_level(got, z);
    EXPECT_EQ(m.x, 8.0f);
    EXPECT_EQ(m.y, 40.0f);
    EXPECT_EQ(list(), "         8.00        40.00        28.50 1\n");
}

TEST_F(PocketEntry, DrillPointOutsideWithAClearWayGivesNoEntry) {
    drive.drill_points = {{-20, 40, 0}, {8, 40, 0}};
    drive.settings.ramp_angle = 90.0f;  // the zone plunge point is not taken either
    const auto got = passdrive::drive_piece(zone, fx, drive);
    EXPECT_EQ(list(), "");
    EXPECT_NE(first_at_level(got, fx.levels[0].z).x, 8.0f);
}

TEST_F(PocketEntry, VerticalEntryAtTheZonePlungePoint) {
    drive.settings.ramp_angle = 90.0f;
    const auto got = passdrive::drive_piece(zone, fx, drive);
    const auto& m = first_at_level(got, fx.levels[0].z);
    EXPECT_EQ(m.x, fx.plunge.x);
    EXPECT_EQ(m.y, fx.plunge.y);
    char line[64];
    std::snprintf(line, sizeof line, "%13.2f%13.2f%13.2f 0\n", fx.plunge.x, fx.plunge.y, fx.levels[0].z);
    EXPECT_EQ(list(), line);
}

TEST_F(PocketEntry, NoPlungePointForASingleClockwiseContour) {
    std::vector<testkit::XYZ> section, piece;
    add_polyline(section, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}});
    add_polyline(piece, {{10, 10, 0}, {10, 90, 0}, {90, 90, 0}, {90, 10, 0}, {10, 10, 0}});
    drive.settings.ramp_angle = 90.0f;
    const auto got = passdrive::drive_records(zone, section, piece, 20.0f, drive, {50, 50, 0});
    ASSERT_EQ(got.status, zrough::PieceStatus::ready);
    EXPECT_EQ(list(), "");
    EXPECT_EQ(got.piece.c(1).done, 1);
}

TEST(EntryNearOpen, PulledBackToOneStepFromTheRing) {
    zrough::PieceData pc;
    for (auto p : {Point{0, 0, 0}, Point{0, 10, 0}}) pc.points.push_back(p);  // open, x 0
    for (auto p : {Point{15, 0, 0}, Point{15, 10, 0}, Point{25, 10, 0}, Point{25, 0, 0}, Point{15, 0, 0}}) {
        pc.points.push_back(p);
    }
    pc.contours = {{2, 0, 0, 1, 0}, {7, 1, 0, 0, 0}};
    // The ring lies 3 steps (15) from the open contour, walked from its end nearer the tool, (0, 10),
    // so that the last of the equal distances is (0, 0): the entry is one step short of the ring.
    Point e = zrough::entry_near_open(pc, 5.0f, {0, 20, 0});
    EXPECT_NEAR(e.x, 10.0f, 0.001f);
    EXPECT_NEAR(e.y, 0.0f, 0.001f);
    // Within 1.2 steps: the point of the open contour itself.
    e = zrough::entry_near_open(pc, 12.5f, {0, 20, 0});
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    // The tool already at the point: taken at once.
    e = zrough::entry_near_open(pc, 12.0f, {0, 10, 0});
    EXPECT_EQ(e.y, 10.0f);
    pc.c(2).done = 1;  // nothing left to enter
    EXPECT_EQ(zrough::entry_near_open(pc, 5.0f, {0, 20, 0}).x, 99999.0f);
}

TEST_F(PocketEntry, RampsStartAtTheStartHeightOfTheLevel) {
    // Level 1: z + approach; level 2: the level before, whether it lies within the approach height
    // (step 1.5) or farther up (step 3).
    for (float step : {1.5f, 3.0f}) {
        testkit::RoughScene scene;
        scene.max_levels = 2;
        scene.level_step = step;
        const auto f = testkit::write_rough_fixture(scene, zone.tmp(), zone.zone(), zone.tmp_file("expected"));
        for (int level : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "step " << step << " level " << level);
            auto d = passdrive::drive_for(f, level);
            const auto got = passdrive::drive_piece(zone, f, d);
            const float z = f.levels[static_cast<std::size_t>(level - 1)].z;
            const float zt = level == 1 ? z + 2.0f : f.levels[0].z;
            float top = -1e9f;
            for (const auto& m : got.moves) {
                if (m.code == -1002) top = std::max(top, m.z);
            }
            EXPECT_NEAR(top, zt, 0.002f);
        }
    }
    list();
}

}  // namespace
