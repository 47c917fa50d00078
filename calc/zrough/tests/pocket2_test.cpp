/*
 * Checks the zigzag clearing of a pocket and the plane geometry it is built on. The scan tests
 * pass data through files in a temporary directory: the fixture writes contours to pk.tmp, the
 * scan turns them into runs in pm.tmp, and the fixture parses those back into lists of points. A
 * successful scan removes pk.tmp, so the pocket is written again before the next scan. One test
 * starts halfway, with a hand-made intsec.tmp given straight to the ordering step. The geometry
 * tests need no pocket files and compare results with values that can be worked out by hand; the
 * last one loads a small part base first.
 */
#include "calc/zrough/pocket2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "partbase_fixture.h"
#include "testkit/install.h"
#include "testkit/recstream.h"
#include "testkit/testkit.h"

namespace {

using calc::Contour;
using calc::Point;

// One record of the ordered-run file.
struct RunPoint {
    float x, y, z;
    // Sits at byte 12 of the 16-byte record; a closing record carries 999 here.
    std::int32_t contour;
};

class ZigzagScan : public ::testing::Test {
protected:
    // Makes a program stop arrive as a tvk::ProgramStop exception, which the overflow tests catch
    // to read its text.
    void SetUp() override { tvk::set_stop_throws(true); }
    void TearDown() override {
        // Runs before the members are destroyed, so units are closed while the temporary directory
        // still exists.
        tvk::unit_close_all();
        tvk::set_stop_throws(false);
    }
    // Writes the pocket file: contours at height z.
    void write_pocket(const std::vector<Contour>& contours, float z = -3.0f) {
        std::vector<testkit::XYZ> recs;
        for (const Contour& c : contours) {
            for (const Point& p : c)
                recs.push_back({p.x, p.y, z});
            // The separator follows each contour, the last one included, so two contours give two
            // separators.
            recs.push_back({calc::kNoValue, calc::kNoValue, calc::kNoValue});
        }
        testkit::write_point_stream(tmp.file("pk.tmp"), recs);
    }
    // The runs of the ordered-run file, without their closing records.
    std::vector<std::vector<RunPoint>> ordered_runs() {
        // Starts with one open run; each separator opens another. The one opened by the last
        // separator is empty and is dropped at the end, so n closing records give n runs and an
        // empty file gives none.
        std::vector<std::vector<RunPoint>> runs(1);
        const auto recs = testkit::parse_record_stream(testkit::read_file(tmp.file("pm.tmp")));
        EXPECT_TRUE(recs);
        // A fatal ASSERT cannot be used in a function that returns a value, so an unreadable file
        // is reported and yields no runs; the callers' size checks then fail.
        if (!recs)
            return {};
        for (const std::string& r : *recs) {
            EXPECT_EQ(r.size(), 16u);
            RunPoint p{};
            // Copied byte by byte because the record is a string buffer with no promise of float
            // alignment.
            std::memcpy(&p.x, r.data(), 4);
            std::memcpy(&p.y, r.data() + 4, 4);
            std::memcpy(&p.z, r.data() + 8, 4);
            std::memcpy(&p.contour, r.data() + 12, 4);
            if (calc::is_separator(p.x)) {
                EXPECT_EQ(p.contour, 999);
                runs.emplace_back();
            } else {
                runs.back().push_back(p);
            }
        }
        runs.pop_back();
        return runs;
    }
    testkit::InstallTree install;
    testkit::TempDir tmp;
    // Must be declared after tmp, whose path it reads while being constructed; it is also
    // destroyed first.
    testkit::ScopedEnv tmpdir{"TVKTMPDIR", tmp.str().c_str()};
};

// Closed and counter-clockwise for x0 < x1 and y0 < y1: the first corner is repeated as the fifth
// point.
Contour square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }
// The same corners in the opposite turn, used for an island.
Contour clockwise(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// Drops height and contour number so that a whole run can be compared in one expectation.
std::vector<std::pair<float, float>> points_of(const std::vector<RunPoint>& run) {
    std::vector<std::pair<float, float>> out;
    for (const RunPoint& p : run)
        out.emplace_back(p.x, p.y);
    return out;
}

using XY = std::vector<std::pair<float, float>>;

TEST_F(ZigzagScan, SquareZigzagJoinsAlongTheWall) {
    write_pocket({square(0, 0, 10, 10)});
    // First offset 1 and spacing 2 put the lines at x = 1, 3, 5, 7 and 9, hence five runs. From
    // the second on, a run begins with the end of the one before, followed by the join along the
    // wall.
    ASSERT_TRUE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 100.0f, 1, 1.0f));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("pk.tmp")));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("intsec.tmp")));
    const auto runs = ordered_runs();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(points_of(runs[0]), (XY{{1, 0}, {1, 10}}));
    EXPECT_EQ(points_of(runs[1]), (XY{{1, 10}, {3, 10}, {3, 0}}));
    EXPECT_EQ(points_of(runs[2]), (XY{{3, 0}, {5, 0}, {5, 10}}));
    EXPECT_EQ(points_of(runs[4]), (XY{{7, 0}, {9, 0}, {9, 10}}));
    EXPECT_EQ(runs[0][0].z, -3.0f);
    EXPECT_EQ(runs[0][0].contour, 1);

    // A join longer than the run length limit is left out.
    write_pocket({square(0, 0, 10, 10)});
    // The join from (1, 10) to (3, 10) is 2 long, over the limit of 1.5, so the second run starts
    // directly at (3, 10).
    ASSERT_TRUE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 1.5f, 1, 1.0f));
    EXPECT_EQ(points_of(ordered_runs()[1]), (XY{{3, 10}, {3, 0}}));
}

TEST_F(ZigzagScan, OneWayModesAndTheOtherAxis) {
    // Mode 3: every line the same way, no joins across the pocket, file order.
    write_pocket({square(0, 0, 10, 10)});
    ASSERT_TRUE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 3, 2.0f, 100.0f, -1, 1.0f));
    auto runs = ordered_runs();
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(points_of(runs[0]), (XY{{1, 10}, {1, 0}}));
    EXPECT_EQ(points_of(runs[1]), (XY{{3, 10}, {3, 0}}));
    // Axis 2: lines of constant y from the top down, the box widened by the margin.
    write_pocket({square(0, 0, 10, 6)});
    // The margin of 1 raises the top from 6 to 7; less the first offset of 2 this gives y = 5,
    // then 2.5 and 0. The next line, -2.5, lies below the widened bottom at -1.
    ASSERT_TRUE(zrough::zigzag_pocket_scan(true, 1.0f, 2, 4, 2.5f, 100.0f, 1, 2.0f));
    runs = ordered_runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(points_of(runs[0]), (XY{{0, 5}, {10, 5}}));
    EXPECT_EQ(points_of(runs[1]), (XY{{10, 5}, {10, 2.5f}, {0, 2.5f}}));
    EXPECT_EQ(points_of(runs[2]), (XY{{0, 2.5f}, {0, 0}, {10, 0}}));
}

TEST_F(ZigzagScan, IslandRunsWaitForTheRunsBeside) {
    // Contours are numbered from 1 in the order written, so the island is contour 2. It splits the
    // lines x = 5 and x = 7 in two, which makes 5 + 2 = 7 runs.
    write_pocket({square(0, 0, 10, 10), clockwise(4, 4, 8, 6)});
    ASSERT_TRUE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 100.0f, 1, 1.0f));
    const auto runs = ordered_runs();
    ASSERT_EQ(runs.size(), 7u);
    // Scan order: x = 1, 3, 5 below and above the island, 7 above and below, 9; the run above the
    // island at x = 5 is taken before the last line is reached past it.
    const std::vector<std::pair<float, float>> firsts{{1, 0}, {1, 10}, {3, 0}, {5, 4}, {5, 6}, {5, 10}, {7, 0}};
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(points_of(runs[i]).front(), firsts[i]) << i;
    EXPECT_EQ(runs[3][1].contour, 2);  // the join along the island
}

TEST_F(ZigzagScan, NothingMadeOrTooMuch) {
    // No pocket file, or a first offset beyond the longest run (except in mode 2).
    EXPECT_FALSE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 100.0f, 1, 1.0f));
    write_pocket({square(0, 0, 10, 5)});
    EXPECT_FALSE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 1, 2.0f, 100.0f, 1, 9.5f));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("intsec.tmp")));
    EXPECT_FALSE(std::filesystem::exists(tmp.file("pm.tmp")));
    write_pocket({square(0, 0, 10, 5)});
    // The first line lies at x = 9.5 and the next would be at 11.5, past the side at 10, so a
    // single run remains.
    EXPECT_TRUE(zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 100.0f, 1, 9.5f));
    EXPECT_EQ(ordered_runs().size(), 1u);

    Contour big;
    for (int i = 0; i < 10001; ++i)
        big.push_back({static_cast<float>(i), 0.0f});
    write_pocket({big});
    try {
        zrough::zigzag_pocket_scan(false, 0.0f, 1, 2, 2.0f, 100.0f, 1, 1.0f);
        // Reached only when the scan returns without stopping on the 10001 points.
        ADD_FAILURE() << "no stop";
    } catch (const tvk::ProgramStop& stop) {
        EXPECT_NE(stop.text.find("depassement !"), std::string::npos);
    }
}

TEST_F(ZigzagScan, TooManyRunsStopTheOrdering) {
    // 5000 runs of one point, each with its closing record. These records hold x, y and contour
    // but no height, unlike the 16-byte ones of pm.tmp.
    std::vector<testkit::StreamRecord> recs;
    for (int i = 0; i < 5000; ++i) {
        recs.push_back(testkit::StreamRecord().f32(static_cast<float>(i)).f32(0).i32(1));
        recs.push_back(testkit::StreamRecord().f32(99999.0f).f32(99999.0f).i32(1));
    }
    testkit::write_file(tmp.file("intsec.tmp"), testkit::record_stream_bytes(recs));
    std::string console;
    tvk::set_console_sink([&](std::string_view s) { console += s; });
    try {
        zrough::order_zigzag_runs(1.0f, 0.0f, 2, 1, 10.0f);
        ADD_FAILURE() << "no stop";
    } catch (const tvk::ProgramStop& stop) {
        EXPECT_NE(stop.text.find("depassement optim0 !"), std::string::npos);
    }
    // The sink refers to the local string, so it has to be detached before the test returns.
    tvk::set_console_sink({});
    EXPECT_NE(console.find("nb,nbb"), std::string::npos);
}

TEST(PocketGeometry, ScanLinesAndClipping) {
    const Contour sq = square(0, 0, 10, 10);
    // The line x = 5 meets the sides y = 0 and y = 10; the two sides parallel to it add no
    // crossing.
    const Contour xs = zrough::scan_line_crossings(sq, 1, 5.0f, -1.0f, 11.0f);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0], (Point{5, 0, 0}));
    EXPECT_EQ(xs[1], (Point{5, 10, 0}));
    // Through a corner: moved off it by 0.001.
    const Contour diamond{{5, 0}, {10, 5}, {5, 10}, {0, 5}, {5, 0}};
    // At x = 5.001 the lower right side gives y = x - 5 = 0.001 and the upper right one y = 15 - x
    // = 9.999, so each corner counts once.
    const Contour corner = zrough::scan_line_crossings(diamond, 1, 5.0f, -1.0f, 11.0f);
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_FLOAT_EQ(corner[0].x, 5.001f);
    EXPECT_NEAR(corner[0].y, 0.001f, 1e-5f);
    EXPECT_NEAR(corner[1].y, 9.999f, 1e-5f);

    // The stretch of x = 5 farther than 2 from every wall.
    const Contour kept = zrough::clip_segment_by_contour(sq, {{5, 0}, {5, 10}}, 2.0f, 1.0f);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NEAR(kept[0].y, 2.0f, 1e-4f);
    EXPECT_NEAR(kept[1].y, 8.0f, 1e-4f);
    // Round the end of a wall: an island's corner at (5, 5).
    const Contour stub{{0, 5}, {5, 5}};
    // The line x = 7 passes 2 from the wall's end, so the part within 3 of it reaches sqrt(9 - 4)
    // = 2.236 either way. That cuts out y = 2.764 to 7.236 and leaves two stretches, given as four
    // points.
    const Contour round = zrough::clip_segment_by_contour(stub, {{7, 0}, {7, 10}}, 3.0f, 0.0f);
    ASSERT_EQ(round.size(), 4u);
    EXPECT_NEAR(round[1].y, 5.0f - std::sqrt(5.0f), 1e-4f);
    EXPECT_NEAR(round[2].y, 5.0f + std::sqrt(5.0f), 1e-4f);
    EXPECT_TRUE(zrough::clip_segment_by_contour(sq, {{1, 1}, {3, 4}}, 1.0f, 0.0f).empty());  // not axis-parallel
}

TEST(PocketGeometry, CentrePathOfASlot) {
    const Contour slot = square(0, 0, 40, 4);
    const zrough::CentrePath path = zrough::pocket_centre_path(slot, slot.size(), 1.5f);
    // A quarter of the 1.5 passed in.
    EXPECT_FLOAT_EQ(path.step, 0.375f);
    ASSERT_FALSE(path.points.empty());
    // The first chain runs along the middle of the slot.
    std::size_t n = 0;
    while (n < path.points.size() && !calc::is_separator(path.points[n])) {
        EXPECT_NEAR(path.points[n].y, 2.0f, 1e-4f);
        ++n;
    }
    // Points 0.375 apart need 96 steps from x = 2 to x = 38, so 90 leaves some slack.
    EXPECT_GT(n, 90u);
    EXPECT_LT(path.points[0].x, 2.0f);
    EXPECT_GT(path.points[n - 1].x, 38.0f);
}

TEST(PocketGeometry, MidpointChains) {
    const std::vector<calc::Segment> straight{{{1, 0}, {1, 10}}, {{2, 0}, {2, 10}}, {{3, 0}, {3, 10}}, {{3, 20}, {3, 30}}};
    // The midpoints (1, 5), (2, 5) and (3, 5) lie 1 apart and form one chain; (3, 25) is 20
    // farther on and starts another. Each chain ends with a separator.
    const Contour out = zrough::chain_piece_midpoints(straight, {}, 1.0f, 3.0f);
    const Contour expected{{1, 5}, {2, 5}, {3, 5}, {99999, 99999}, {3, 25}, {99999, 99999}};
    EXPECT_EQ(out, expected);
    // A sharp turn ends the chain.
    const std::vector<calc::Segment> turn{{{1, 0}, {1, 2}}, {{2, 0}, {2, 2}}, {{3, 2}, {3, 4}}};
    // The midpoints are (1, 1), (2, 1) and (3, 3): the direction swings from 0 to about 63
    // degrees, so three points and two separators come out.
    EXPECT_EQ(zrough::chain_piece_midpoints(turn, {}, 1.0f, 5.0f).size(), 5u);
}

TEST(PocketGeometry, RectangleIntervalsFacesProfiles) {
    // A square turned by 30 degrees: the smallest rectangle is the square itself.
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    Contour turned;
    for (const Point& p : {Point{0, 0}, Point{4, 0}, Point{4, 4}, Point{0, 4}})
        turned.push_back({p.x * c - p.y * s, p.x * s + p.y * c});
    turned.push_back({99999, 99999});
    const Contour r = zrough::enclosing_rectangle(turned);
    ASSERT_EQ(r.size(), 4u);
    // An axis-parallel box round the turned square would be 4 * (cos 30 + sin 30) = 5.46 wide, so
    // sides of 4 show that the rectangle turns with the points.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(calc::point_distance(r[i], r[(i + 1) % 4]), 4.0f, 1e-3f);
    EXPECT_TRUE(zrough::enclosing_rectangle(Contour{{99999, 99999}}).empty());

    const std::vector<std::pair<float, float>> spans{{0, 1}, {5, 6}};
    // 1.5 and 4.5 lie 0.5 from the nearest span end and still count as near, although the last
    // argument is 0.1; 1.6 lies 0.6 away and does not.
    EXPECT_TRUE(zrough::near_interval(spans, 1.5f, 0.1f));
    EXPECT_FALSE(zrough::near_interval(spans, 1.6f, 0.1f));
    EXPECT_TRUE(zrough::near_interval(spans, 4.5f, 0.1f));

    const Contour face{{0, 0, 0}, {10, 0, 0}, {10, 10, 5}};
    float d = 1e6f;
    Point nearest;
    zrough::nearest_point_on_face(face, {-20, 20, -20, 20}, {5, -3, 0}, d, nearest);
    EXPECT_FLOAT_EQ(d, 3.0f);
    EXPECT_EQ(nearest, (Point{5, 0, 0}));
    // The distance is read back from the caller's variable, so it is reset here; a face whose box
    // misses the point leaves it as it was.
    d = 1e6f;
    zrough::nearest_point_on_face(face, {50, 60, 50, 60}, {5, -3, 0}, d, nearest);  // box misses
    EXPECT_EQ(d, 1e6f);

    const std::vector<zrough::ProfileSegment> profiles{{0, 1, 10, 3}, {5, 7, 5.0005f, 2}, {20, 9, 30, 9}};
    // Interpolated on the first segment: 1 + 2.5 / 10 * (3 - 1) = 1.5.
    EXPECT_FLOAT_EQ(zrough::highest_profile_height(profiles, 2.5f, 0.0f), 1.5f);
    EXPECT_FLOAT_EQ(zrough::highest_profile_height(profiles, 5.0f, 0.0f), 7.0f);  // too steep: the higher end
    // No segment covers 15, so the height passed in comes back.
    EXPECT_FLOAT_EQ(zrough::highest_profile_height(profiles, 15.0f, 4.0f), 4.0f);
}

using NearestBasePoint = PartBaseZone;

TEST_F(NearestBasePoint, NearestEdgeOfTheEntriesWithinTheRadius) {
    testkit::FacetBase base;
    base.add().faces = {testkit::horizontal_rectangle(0, 10, 0, 10, 5)};
    base.add().faces = {testkit::horizontal_rectangle(20, 30, 0, 10, 5)};
    base.add().faces = {testkit::horizontal_rectangle(19, 19.5f, 4, 6, 5)};
    base.entries.back().active = false;
    ASSERT_EQ(load(base), 0);
    zrough::BasePoint b = zrough::nearest_base_point({5, -2, 5}, 3.0f);
    EXPECT_FLOAT_EQ(b.distance, 2.0f);
    // The first entry added here has number 2, the second number 3.
    EXPECT_EQ(b.entry, 2);
    EXPECT_EQ(b.point, (Point{5, 0, 5}));
    // Only the entries whose box comes within the radius; inactive entries never.
    b = zrough::nearest_base_point({19, 5, 5}, 2.0f);
    // The inactive rectangle has an edge through this very point and would give 0; the 1 is
    // measured to the side x = 20 of the second entry.
    EXPECT_FLOAT_EQ(b.distance, 1.0f);
    EXPECT_EQ(b.entry, 3);
    b = zrough::nearest_base_point({15, 5, 5}, 0.5f);
    // Both active rectangles are 5 away, beyond the radius of 0.5: this distance with entry 0
    // means that nothing was found.
    EXPECT_EQ(b.distance, 999999.0f);
    EXPECT_EQ(b.entry, 0);
}

}  // namespace
