#include "calc/zrough/polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "testkit/testkit.h"

namespace {

using calc::Contour;
using calc::Point;

void write_points(const std::string& path, const Contour& pts) {
    ASSERT_EQ(tvk::unit_open_binary(50, path, true), 0);
    for (const Point& p : pts) {
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        ASSERT_EQ(tvk::unit_write_record(50, items), 0);
    }
    tvk::unit_close(50);
}

TEST(StepMultipleClear, Cases) {
    const Contour ref{{0, 0}, {10, 0}, {calc::kNoValue, calc::kNoValue}, {0, 100}, {10, 100}};
    struct Case {
        const char* what;
        Contour pass;
        float step;
        bool clear;
    } cases[] = {
        {"at one step", {{5, 3}}, 3.0f, false},
        {"at three steps, within 0.05", {{5, 9.04f}}, 3.0f, false},
        {"0.06 off every multiple", {{5, 9.06f}}, 3.0f, true},
        {"beyond 100 steps", {{5, 303}}, 3.0f, true},
        {"foot outside every segment", {{-5, 3}, {15, 3}}, 3.0f, true},
        {"segments through a separator do not count", {{60, 40}}, 7.0710678f, true},
        {"the large step of the variant", {{5, 9999.04f}}, 9999.0f, false},
        {"the large step, 0.2 off", {{5, 9999.2f}}, 9999.0f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(calc::step_multiple_clear(ref, c.pass, 0, static_cast<int>(c.pass.size()) - 1, c.step), c.clear)
            << c.what;
    // Only the stretch first..last is examined.
    const Contour pass{{5, 3}, {5, 4.5f}};
    EXPECT_TRUE(calc::step_multiple_clear(ref, pass, 1, 1, 3.0f));
    EXPECT_FALSE(calc::step_multiple_clear(ref, pass, 0, 1, 3.0f));
}

TEST(ContourRevisitsPoint, Cases) {
    auto line = [](int n) {
        Contour c;
        for (int i = 0; i < n; ++i) c.push_back({static_cast<float>(i), 0.0f});
        return c;
    };
    // Eight points: positions 2 and 5 may be compared, nothing closer to either end.
    Contour c = line(8);
    c[5] = c[2];
    EXPECT_TRUE(calc::contour_revisits_point(c, 0, 7));
    // A stretch given past either end of the list is held to it.
    EXPECT_TRUE(calc::contour_revisits_point(c, -4, 20));
    EXPECT_FALSE(calc::contour_revisits_point(line(8), -4, 20));
    Contour seven = line(7);
    seven[4] = seven[2];  // only 2 apart
    EXPECT_FALSE(calc::contour_revisits_point(seven, 0, 6));
    Contour ends = line(8);
    ends[1] = ends[5];  // within 2 of the start
    EXPECT_FALSE(calc::contour_revisits_point(ends, 0, 7));
    // A closed contour repeating its first point as its last is no revisit.
    Contour closed{{0, 0}, {4, 0}, {4, 1}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}, {0, 0}};
    EXPECT_FALSE(calc::contour_revisits_point(closed, 0, 8));
    // Within 0.00001 counts as the same point.
    Contour near = line(9);
    near[6] = {near[2].x + 0.000005f, 0.0f};
    EXPECT_TRUE(calc::contour_revisits_point(near, 0, 8));
}

TEST(FarthestContourPoint, ThinRampsOnly) {
    testkit::TempDir dir;
    const Point none{99999.0f, 99999.0f, 0.0f};
    EXPECT_EQ(calc::farthest_contour_point(dir.file("missing.tmp")), none);
    // A thin loop out and back: the far end, the later of equal distances.
    write_points(dir.file("thin.tmp"),
                 {{0, 0, 1}, {5, 0.05f, 1}, {99999, 99999, 99999}, {10, 0.1f, 1}, {10, 0.1f, -99999}, {5, 0, 0}});
    EXPECT_EQ(calc::farthest_contour_point(dir.file("thin.tmp")), (Point{10, 0.1f, 0}));
    // A wide square has a clearance of 5.
    write_points(dir.file("wide.tmp"), {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    EXPECT_EQ(calc::farthest_contour_point(dir.file("wide.tmp")), none);
    // 100 points are too many.
    Contour many;
    for (int i = 0; i < 100; ++i) many.push_back({static_cast<float>(i) * 0.1f, 0, 0});
    write_points(dir.file("many.tmp"), many);
    EXPECT_EQ(calc::farthest_contour_point(dir.file("many.tmp")), none);
    many.pop_back();
    write_points(dir.file("99.tmp"), many);
    EXPECT_EQ(calc::farthest_contour_point(dir.file("99.tmp")), (Point{many.back().x, 0, 0}));
    // A revisit anywhere inside gives nothing.
    Contour loop{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 0}, {6, 0}, {7, 0}};
    write_points(dir.file("loop.tmp"), loop);
    EXPECT_EQ(calc::farthest_contour_point(dir.file("loop.tmp")), none);
}

TEST(PolylineMeasures, LengthAndRampHeight) {
    const Contour ramp{{0, 0, 7}, {3, 4, 0}, {3, 9, -5}, {6, 13, 2}};
    EXPECT_FLOAT_EQ(calc::polyline_length(ramp), 15.0f);
    EXPECT_EQ(calc::polyline_length(Contour{{1, 1}}), 0.0f);
    const float total = calc::polyline_length(ramp);
    EXPECT_FLOAT_EQ(calc::ramp_height_at(ramp, 3.0f, 0, total), 3.0f);
    EXPECT_FLOAT_EQ(calc::ramp_height_at(ramp, 3.0f, 1, total), 2.0f);
    EXPECT_FLOAT_EQ(calc::ramp_height_at(ramp, 3.0f, 2, total), 1.0f);
    EXPECT_EQ(calc::ramp_height_at(ramp, 3.0f, 3, total), 0.0f);
    EXPECT_EQ(calc::ramp_height_at(Contour{{1, 1}}, 3.0f, 0, 0.0f), 0.0f);
}

TEST(NearestPointOnPolyline, Cases) {
    const Contour l{{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(calc::nearest_point_on_polyline(l, {4, 3}), (Point{4, 0, 0}));
    EXPECT_EQ(calc::nearest_point_on_polyline(l, {13, 6}), (Point{10, 6, 0}));
    // Beyond the last segment's end no foot falls on it: the candidates are the segments' first points.
    EXPECT_EQ(calc::nearest_point_on_polyline(l, {10, 20}), (Point{10, 0, 0}));
    EXPECT_EQ(calc::nearest_point_on_polyline(l, {-3, -4}), (Point{0, 0, 0}));
    // The later candidate within 0.01 of the minimum wins, though it is a little farther.
    const Contour two{{0, 0}, {10, 0}, {10, 0.005f}, {20, 0.005f}};
    EXPECT_EQ(calc::nearest_point_on_polyline(two, {5, 0.001f})->y, 0.0f);
    const Contour tie{{0, 0}, {10, 0}, {0, 0.004f}, {10, 0.004f}};
    EXPECT_FLOAT_EQ(calc::nearest_point_on_polyline(tie, {5, 0.001f})->y, 0.004f);
    EXPECT_EQ(calc::nearest_point_on_polyline(Contour{{2, 3}}, {0, 0}), (Point{2, 3, 0}));
    EXPECT_FALSE(calc::nearest_point_on_polyline(Contour{}, {0, 0}).has_value());
}

}  // namespace
