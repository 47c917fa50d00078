/*
 * Tests the record stream code against the run time's own reader and writer, then the analytic
 * level generator against the part it was given. Streams are checked in both directions, so
 * neither side can agree only with itself. For the generator, scene_of supplies a scene for each
 * kind of part, and every contour point is measured back against that part with centre_clearance.
 * The last test writes a whole fixture to a temporary directory and reads the files back to
 * compare them with the levels held in memory.
 */
#include "testkit/roughgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "foundation/unitio.h"
#include "testkit/recstream.h"
#include "testkit/testkit.h"

namespace {

using testkit::RoughPart;
using testkit::RoughScene;

TEST(RecordStream, MatchesTheRunTimeBothWays) {
    testkit::TempDir dir;
    // Ours written, the run time's reader: a short record, one of exactly 128 bytes, one of 140.
    std::vector<testkit::StreamRecord> recs(3);
    recs[0].f32(1.5f).f32(-2.0f).f32(99999.0f);
    for (int i = 0; i < 32; ++i) recs[1].i32(i);
    // Quarters are exact in binary, so the floats can be compared with EXPECT_EQ after the round
    // trip; the last one is 34 / 4 = 8.5.
    for (int i = 0; i < 35; ++i) recs[2].f32(static_cast<float>(i) / 4);
    testkit::write_file(dir.file("a.bin"), testkit::record_stream_bytes(recs));
    // The last argument chooses the direction: false opens the unit for reading, true, as for unit
    // 41 below, for writing.
    ASSERT_EQ(tvk::unit_open_binary(40, dir.file("a.bin"), false), 0);
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(tvk::unit_read_record(40, std::vector<tvk::ReadItem>{&x, &y, &z}), 0);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(y, -2.0f);
    EXPECT_EQ(z, 99999.0f);
    std::vector<std::int32_t> ints(32);
    std::vector<tvk::ReadItem> items;
    // The items point into the vector, which must not be resized until the record has been read.
    for (auto& v : ints) items.push_back(&v);
    ASSERT_EQ(tvk::unit_read_record(40, items), 0);
    EXPECT_EQ(ints[31], 31);
    std::vector<float> reals(35);
    // Without this the next read would still fill the integers of the record before.
    items.clear();
    for (auto& v : reals) items.push_back(&v);
    ASSERT_EQ(tvk::unit_read_record(40, items), 0);
    EXPECT_EQ(reals[34], 8.5f);
    // All three records are used up, so a fourth read has to report the end and not an error or
    // stale data.
    EXPECT_EQ(tvk::unit_read_record(40, std::vector<tvk::ReadItem>{&x}), tvk::kUnitEnd);
    tvk::unit_close(40);

    // The run time's writer, our reader.
    ASSERT_EQ(tvk::unit_open_binary(41, dir.file("b.bin"), true), 0);
    std::vector<tvk::WriteItem> long_record;
    for (int i = 0; i < 35; ++i) long_record.emplace_back(static_cast<float>(i) / 4);
    ASSERT_EQ(tvk::unit_write_record(41, std::vector<tvk::WriteItem>{3.0f, 4.0f, -99999.0f}), 0);
    ASSERT_EQ(tvk::unit_write_record(41, long_record), 0);
    // Closed before the file is read back, so that everything written has reached it.
    tvk::unit_close(41);
    const std::string bytes = testkit::read_file(dir.file("b.bin"));
    // recs[2] holds the same 35 quarters as long_record, so it serves as the expected second
    // record.
    EXPECT_EQ(bytes, testkit::record_stream_bytes({testkit::StreamRecord().f32(3).f32(4).f32(-99999.0f), recs[2]}));
    auto pts = testkit::read_point_stream(dir.file("b.bin"));
    ASSERT_TRUE(pts);
    EXPECT_EQ((*pts)[0].z, -99999.0f);
    // A stream without points is not an empty file: it still has these two bytes.
    EXPECT_EQ(testkit::point_stream_bytes({}), std::string("\x4B\x82"));
    // A start with no data behind it must give no result rather than a short record.
    EXPECT_FALSE(testkit::parse_record_stream(std::string("\x4B\x0C", 2)));
}

// Positive for a counter-clockwise loop, negative for a clockwise one: a 4 by 3 rectangle gives 12
// or -12. The first point must be repeated at the end, or the closing side is missing from the
// sum.
double signed_area(const testkit::GenLoop& loop) {
    double a = 0;
    for (std::size_t i = 0; i + 1 < loop.size(); ++i) a += loop[i].x * loop[i + 1].y - loop[i + 1].x * loop[i].y;
    return a / 2;
}

// A scene with the piece count that shows whether its island leaves the region whole or cuts it
// apart.
struct SceneCase {
    const char* name;
    RoughScene scene;
    std::size_t pieces_at_bottom;  // pieces of the lowest level
};

RoughScene scene_of(RoughPart part) {
    RoughScene s;
    s.part = part;
    // The bowl needs its own centre and radius, and spans 20 to 80 in x and 10 to 70 in y. Box and
    // boss keep the scene's defaults.
    if (part == RoughPart::bowl) s.cx = 50, s.cy = 40, s.radius = 30, s.top = 30;
    if (part == RoughPart::dome) s.radius = 15;
    return s;
}

// Every contour lies at its offset from the section, inside the region where the tool centre may be:
// exact for sides and arcs alike, since the clearance is measured from the analytic part.
TEST(RoughGenerator, RingsLieAtTheirOffsetInsideTheRegion) {
    RoughScene cut = scene_of(RoughPart::boss);
    cut.cy = 15;  // the island cuts the pocket's lower side at the lower levels
    RoughScene split = scene_of(RoughPart::boss);
    split.y0 = 20, split.y1 = 60, split.radius = 12;  // the island splits the pocket in two
    // The same y range and radius as the split scene, with x narrowed to 40 as well, so that the
    // gaps on the other two sides close too.
    RoughScene corners = scene_of(RoughPart::boss);
    corners.x0 = 30, corners.x1 = 70, corners.y0 = 20, corners.y1 = 60, corners.radius = 12;  // four corners
    const SceneCase cases[] = {{"box", scene_of(RoughPart::box), 1},
                               {"boss", scene_of(RoughPart::boss), 1},
                               {"boss cutting a side", cut, 1},
                               {"boss splitting", split, 2},
                               {"boss leaving four corners", corners, 4},
                               {"dome", scene_of(RoughPart::dome), 1},
                               {"bowl", scene_of(RoughPart::bowl), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto levels = testkit::generate_levels(c.scene);
        ASSERT_FALSE(levels.empty());
        EXPECT_EQ(levels.back().pieces.size(), c.pieces_at_bottom);
        // Strictly downwards: two levels at one height would cut the same stock twice.
        for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i].z, levels[i - 1].z);
        EXPECT_LE(levels.front().z, c.scene.top - 0.01f);
        for (const auto& level : levels) {
            for (const auto& piece : level.pieces) {
                ASSERT_FALSE(piece.contours.empty());
                EXPECT_EQ(piece.contours.front().ring, 0);
                EXPECT_FALSE(piece.contours.front().island);
                for (const auto& gc : piece.contours) {
                    // The smallest closed contour is a triangle with its first point repeated,
                    // which makes four points.
                    ASSERT_GE(gc.points.size(), 4u);
                    EXPECT_EQ(gc.points.front().x, gc.points.back().x);
                    EXPECT_EQ(gc.points.front().y, gc.points.back().y);
                    EXPECT_LT(gc.points.size(), 5000u);
                    EXPECT_EQ(signed_area(gc.points) < 0, gc.island);
                    for (const auto& p : gc.points) {
                        EXPECT_NEAR(testkit::centre_clearance(c.scene, level.z, p.x, p.y), gc.offset, 0.002)
                            << "level " << level.number << " ring " << gc.ring << " at " << p.x << " " << p.y;
                    }
                }
            }
        }
    }
}

TEST(RoughGenerator, RingsAtMultiplesOfTheStepAndASmallLastRing) {
    RoughScene s = scene_of(RoughPart::box);
    s.x0 = 0, s.x1 = 41, s.y0 = 0, s.y1 = 41, s.step = 4;  // region 30 x 30: rings at 0, 4, 8, 12
    const auto levels = testkit::generate_levels(s);
    const auto& contours = levels.front().pieces.front().contours;
    // Four rings at multiples of the step and the small one in the middle. The next multiple, 16,
    // would lie beyond the middle at 15.
    ASSERT_EQ(contours.size(), 5u);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(contours[static_cast<std::size_t>(k)].offset, 4.0f * k);
    const auto& last = contours.back();
    EXPECT_EQ(last.ring, -1);
    EXPECT_GT(last.offset, 12.0f);
    EXPECT_LT(last.offset, 15.0f);
    // A ring at offset d from one wall lies 30 - d from the opposite one, and neither may be a
    // multiple of the step. An offset of 13.5 leaves 1.5 and 0.5 and passes; 14 leaves 2, but 16
    // from the far side leaves 0 and fails.
    for (float d : {last.offset, 30.0f - last.offset}) {  // seen from the near and the far sides
        const float m = std::fmod(d, 4.0f);
        EXPECT_TRUE(m > 0.1f && m < 3.9f) << d;
    }
    // Nothing of the middle stays farther than half the tool's radius from the last ring.
    EXPECT_LE(15.0f - last.offset, s.tool.outer_radius() / 2);
}

TEST(RoughGenerator, WritesTheChainFilesAndKeepsCopies) {
    testkit::TempDir dir;
    RoughScene s = scene_of(RoughPart::boss);
    s.drill_points = {{12.0f, 12.0f}};
    const auto fx = testkit::write_rough_fixture(s, dir.file("tmp"), dir.file("zone"), dir.file("expected"));
    ASSERT_FALSE(fx.levels.empty());
    for (const char* name : {"optimiz.tmp", "level.tmp", "opt02", "outil.par", "percage.tmp", "niv1.tmp", "pm1.1"}) {
        EXPECT_TRUE(std::filesystem::exists(dir.file("tmp/") + name)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("zone/outil7.per")));
    EXPECT_EQ(testkit::read_file(dir.file("tmp/pm1.1")), testkit::read_file(dir.file("expected/pm1.1")));
    EXPECT_NE(testkit::read_file(dir.file("expected/scene.txt")).find("part = boss"), std::string::npos);

    // The ordering: every piece once, level by level, then the zone end.
    auto order = testkit::parse_record_stream(testkit::read_file(dir.file("tmp/optimiz.tmp")));
    ASSERT_TRUE(order);
    std::size_t pieces = 0;
    for (const auto& l : fx.levels) pieces += l.pieces.size();
    EXPECT_EQ(order->size(), pieces + 1);
    // The closing record is told from the piece records by its place at the end, and is 12 bytes
    // long.
    EXPECT_EQ(order->back().size(), 12u);

    // A piece file: the points of each contour, each contour ended by an end record.
    auto recs = testkit::read_point_stream(dir.file("tmp/pm1.1"));
    ASSERT_TRUE(recs);
    std::size_t ends = 0;
    // End records carry a value far beyond any coordinate of the part, so a threshold finds them
    // without an exact comparison. Each match adds 1.
    for (const auto& r : *recs) ends += r.x > 99990.0f;
    EXPECT_EQ(ends, fx.levels.front().pieces.front().contours.size());

    const std::string par = testkit::read_file(dir.file("tmp/outil.par"));
    // The first line is 24 bytes: 14 for the value, 8 for the colon and the number, 2 for the line
    // end.
    EXPECT_EQ(par.substr(0, 24), "       1.00000   :   1\r\n");
    EXPECT_NE(par.find("       5.00000   :   4\r\n"), std::string::npos);
    EXPECT_NE(par.find(" 61 : \r\n"), std::string::npos);

    // The plunge point lies well inside the first level's region.
    EXPECT_GT(testkit::centre_clearance(s, fx.levels.front().z, fx.plunge.x, fx.plunge.y), 5.0f);

    // With the file gone, only a true rewrite of level 1, piece 1 can make the two files equal
    // again.
    std::filesystem::remove(dir.file("tmp/pm1.1"));
    testkit::rewrite_piece(fx, 1, 1);
    EXPECT_EQ(testkit::read_file(dir.file("tmp/pm1.1")), testkit::read_file(dir.file("expected/pm1.1")));
}

}  // namespace
