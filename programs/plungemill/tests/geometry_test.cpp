// Point, line and section geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "programs/plungemill/distance.h"
#include "programs/plungemill/droite.h"
#include "programs/plungemill/section.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace plunge {
namespace {

TEST(Distances, FeetAndClamps) {
    const Point a{0, 0, 0}, b{10, 0, 0};
    float d = 0, t = 0;
    segment_distance_sq(a, b, {0, 0, 5}, d);
    EXPECT_EQ(d, 25.0f);
    segment_distance_sq(a, b, {12, 0, 0}, d);
    EXPECT_EQ(d, 4.0f);  // clamped to B
    line_distance_sq(a, b, {12, 0, 1}, d, t);
    EXPECT_EQ(d, 1.0f);
    EXPECT_FLOAT_EQ(t, 1.2f);  // not clamped
    foot_distance_xy_sq(a, b, {12, 1, 0}, d, t);
    EXPECT_EQ(d, 99999.0f);  // the foot lies beyond B
    foot_distance_xy_sq(a, b, {4, 3, 7}, d, t);
    EXPECT_EQ(d, 9.0f);
    segment_distance_xy_sq(a, b, {-3, 4, 0}, d, t);
    EXPECT_EQ(d, 25.0f);  // to A
    EXPECT_FLOAT_EQ(t, -0.3f);
    segment_nearest_xy(a, b, {13, 4, 0}, d, t);
    EXPECT_EQ(d, 25.0f);
    EXPECT_EQ(t, 1.0f);

    // Degenerate segments: to B (and t = 0); the foot rule also takes |AB|^2 = 1e-6 as degenerate.
    const Point c{3, 4, 0}, c2{3.0005f, 4, 0};
    segment_distance_sq(c, c, {0, 0, 0}, d);
    EXPECT_EQ(d, 25.0f);
    line_distance_xy_sq(c, c2, {0, 0, 0}, d, t);
    EXPECT_EQ(t, 0.0f);
    foot_distance_xy_sq(c, c2, c, d, t);
    EXPECT_EQ(d, 99999.0f);
}

TEST(Distances, NearestElements) {
    const std::vector<Point> line = {{0, 0, 0}, {10, 0, 0}, {10, 10, 2}, {0, 10, 2}};
    float d = 0;
    int i = -1;
    nearest_segment_xy(line, 1, 4, {11, 5, 0}, d, i);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(d, 1.0f);
    Point f;
    nearest_point_on_polyline_xy(line, 1, 4, {12, 12, 0}, d, i, f);
    EXPECT_EQ(i, 3);  // t = 1 on segment 2: its second point
    EXPECT_EQ(f, (Point{10, 10, 2}));
    nearest_foot_xy(line, 1, 4, {10.5f, 5, 0}, d, i, f);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(f, (Point{10, 5, 1}));
    nearest_vertex_xy(line, 1, 4, {1, 9, 0}, d, i);
    EXPECT_EQ(i, 4);
    // A tie: the first in order wins.
    nearest_vertex_xy(line, 1, 2, {5, 0, 0}, d, i);
    EXPECT_EQ(i, 1);
    int j = -7;
    i = -7;
    const std::vector<Point> far = {{500, 500, 0}};
    nearest_segment_vertex(line, 1, 4, far, 1, 1, i, j);
    EXPECT_EQ(i, -7);  // nothing below 99999: left as they were
    EXPECT_EQ(j, -7);
}

TEST(Lines, SegmentIntersectionAtEndsAndInside) {
    struct Case {
        float ax, ay, bx, by;  // the second segment, from (ax, ay) to (bx, by)
        int ok;
    } cases[] = {
        {5, -5, 5, 5, 1},   // crossing inside both
        {5, 0, 5, 5, 1},    // starts on the first segment, moved to (5, -0.01) it still reaches across
        {5, 0, 5, -5, 0},   // starts on it going away
        {5, 1, 5, 5, 0},    // short of it
        {0, 1, 10, 1, 0},   // parallel
    };
    for (const Case& c : cases) {
        int ok = -1;
        float t = -1;
        segment_intersection_xy(0, 0, 10, 0, c.bx, c.by, c.ax, c.ay, ok, t);
        EXPECT_EQ(ok, c.ok) << c.ax << " " << c.ay << " " << c.bx << " " << c.by;
        if (c.ok) {
            EXPECT_FLOAT_EQ(t, 0.5f);
        }
    }
    // A polyline through the first segment at a vertex is counted once; one that touches it there from
    // one side twice.
    auto crossings = [](std::vector<Point> poly) {
        int n = 0;
        for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
            int ok = 0;
            float t = 0;
            segment_intersection_xy(0, 0, 10, 0, poly[i + 1].x, poly[i + 1].y, poly[i].x, poly[i].y, ok, t);
            n += ok;
        }
        return n;
    };
    EXPECT_EQ(crossings({{5, -5, 0}, {5, 0, 0}, {6, 5, 0}}), 1);
    EXPECT_EQ(crossings({{4, 5, 0}, {5, 0, 0}, {6, 5, 0}}), 2);
    float nx = 1, ny = 1;
    line_normal_xy(0, 0, nx, ny);
    EXPECT_EQ(nx, 0.0f);
    EXPECT_EQ(ny, 0.0f);
}

TEST(Lines, TurningAngleAndCloseOnes) {
    testkit::ConsoleCapture console;
    std::vector<Point> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    float angle = 0;
    turning_angle(square, 1, 5, angle);
    EXPECT_NEAR(angle, 360.0f, 0.01f);
    std::vector<Point> back(square.rbegin(), square.rend());
    turning_angle(back, 1, 5, angle);
    EXPECT_NEAR(angle, -360.0f, 0.01f);
    // More than ten points: every fourth.
    std::vector<Point> circle;
    for (int i = 0; i <= 16; ++i)
        circle.push_back({std::cos(i * 3.14159265f / 8), std::sin(i * 3.14159265f / 8), 0});
    turning_angle(circle, 1, 17, angle);
    EXPECT_NEAR(angle, 360.0f, 0.01f);
    EXPECT_NE(console.text().find("angle: "), std::string::npos);

    std::vector<Point> close = {{0, 0, 0}, {0.004f, 0.004f, 0}, {0.02f, 0, 0}, {0.025f, 0.004f, 0.0005f}};
    int n = 4;
    remove_close_points(close, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(close[1], (Point{0.02f, 0, 0}));
    EXPECT_THROW(table_point(std::span<const Point>(close), 5), tvk::ProgramStop);
    EXPECT_THROW(table_point(std::span<const Point>(close), 0), tvk::ProgramStop);
}

struct SectionFiles : ::testing::Test {
    void SetUp() override { tvk::unit_close_all(); }
    void TearDown() override { tvk::unit_close_all(); }
    // A file: a header record, then the records given (end records as 99999).
    std::string write(const std::string& name, const std::vector<Point>& records, bool header = true) {
        std::string path = zone.tmp_file(name);
        int status = 1;
        open_unformatted(3, path, 2, status);
        EXPECT_EQ(status, 0);
        if (header) {
            const tvk::WriteItem h[] = {10.0f, std::int32_t{0}};
            tvk::unit_write_record(3, h);
        }
        for (const Point& p : records) {
            const tvk::WriteItem r[] = {p.x, p.y, p.z};
            tvk::unit_write_record(3, r);
        }
        tvk::unit_close(3);
        return path;
    }
    testkit::CalcZone zone;
};

TEST_F(SectionFiles, SectionsAndTheirStarts) {
    const Point e = calc::kNoPoint;
    std::string path = write("brx.res", {e, {0, 0, 1}, {1, 0, 1}, {1, 0.005f, 1}, e, e, {2, 2, 2}, {3, 3, 3}});
    std::vector<Point> table;
    std::vector<int> starts;
    int count = 0;
    read_sections_file(path, table, starts, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(starts, (std::vector<int>{1, 3, 5}));  // the close point of section 1 is not kept
    EXPECT_EQ(table[3], (Point{3, 3, 3}));

    int status = 1;
    open_unformatted(10, path, 1, status);
    ASSERT_EQ(status, 0);
    std::vector<Point> t;
    int n = 0, end = 0, tag = 0;
    float hr = 0;
    const tvk::ReadItem h[] = {&hr};
    tvk::unit_read_record(10, h);
    read_section(10, t, n, end);  // the leading end record is skipped
    EXPECT_EQ(n, 3);
    EXPECT_EQ(end, 0);
    read_section_tagged(10, t, n, end, tag);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(tag, 3);  // the last third value read
    tvk::unit_close(10);

    open_unformatted(10, zone.tmp_file("missing.res"), 1, status);
    EXPECT_EQ(status, -21);
}

TEST_F(SectionFiles, WrittenSectionsReadBack) {
    std::vector<Point> pts = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    int status = 1;
    open_unformatted(4, zone.tmp_file("w.res"), 2, status);
    write_section(4, pts, 3, 1);  // backwards
    write_section(4, pts, 2, 2);
    tvk::unit_close(4);
    std::vector<Point> table;
    std::vector<int> starts;
    int count = 0;
    read_sections_file_raw(zone.tmp_file("w.res"), table, starts, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[0], pts[2]);
    EXPECT_EQ(table[3], pts[1]);

    // A value that is not finite stops the run, naming the file.
    std::string bad = write("bad.res", {{1, 1, 1}, {NAN, 0, 0}});
    testkit::ConsoleCapture console;
    EXPECT_THROW(read_sections_file(bad, table, starts, count), tvk::ProgramStop);
    EXPECT_NE(console.text().find("bad.res"), std::string::npos);
}

TEST_F(SectionFiles, NamesAndMoves) {
    std::string name;
    section_file_name("/tmp/dir   ", "sec  ", 42, ".res ", name);
    EXPECT_EQ(name, "/tmp/dir/sec42.res");
    section_file_name("d", "b", 7, "    ", name);
    EXPECT_EQ(name, "d/b7");

    testkit::write_file(zone.tmp_file("to.res"), "old");
    int status = 1;
    rename_section_file("$TMP/from.res", "$TMP/to.res", status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(testkit::read_file(zone.tmp_file("to.res")), "old");  // a missing source loses nothing
    testkit::write_file(zone.tmp_file("from.res"), "new");
    rename_section_file("$TMP/from.res", "$TMP/to.res", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testkit::read_file(zone.tmp_file("to.res")), "new");
}

}  // namespace
}  // namespace plunge
