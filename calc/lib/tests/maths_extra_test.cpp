#include "calc/lib/maths_extra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "testkit/calcrun.h"

namespace {

using calc::Contour;
using calc::Point;

TEST(Sorts, InsertionSortIsStable) {
    std::vector<float> a{2, 1, 2, 1, 0.5f};
    std::vector<int> b{0, 1, 2, 3, 4};
    calc::sort_reals_with_indices(a, b);
    EXPECT_EQ(a, (std::vector<float>{0.5f, 1, 1, 2, 2}));
    EXPECT_EQ(b, (std::vector<int>{4, 1, 3, 0, 2}));
    std::vector<float> c{3, -1, 2, 2, 0};
    calc::sort_reals(c);
    EXPECT_EQ(c, (std::vector<float>{-1, 0, 2, 2, 3}));
}

TEST(Sorts, ShellSortPassesAndEqualKeys) {
    // Two elements: one pass with gap 1, which swaps equal keys.
    std::vector<float> a{1, 1};
    std::vector<float> b{10, 20};
    calc::shell_sort_reals_with_values(a, b);
    EXPECT_EQ(b, (std::vector<float>{20, 10}));
    std::vector<float> two{2, 1};
    calc::shell_sort_reals(two);
    EXPECT_EQ(two, (std::vector<float>{1, 2}));
    // One element: no pass.
    std::vector<float> one{5};
    std::vector<float> one_b{7};
    calc::shell_sort_reals_with_values(one, one_b);
    EXPECT_EQ(one, (std::vector<float>{5}));
    for (int n : {3, 7, 8, 16, 33}) {
        std::vector<float> v, w;
        for (int i = 0; i < n; ++i) {
            v.push_back(static_cast<float>((i * 37) % 11));
            w.push_back(static_cast<float>(i));
        }
        calc::shell_sort_reals_with_values(v, w);
        for (int i = 1; i < n; ++i)
            ASSERT_LE(v[i - 1], v[i]) << n;
        for (int i = 0; i < n; ++i)  // the companions moved with their keys
            EXPECT_EQ(v[i], static_cast<float>((static_cast<int>(w[i]) * 37) % 11)) << n;
    }
    std::vector<float> empty;
    calc::shell_sort_reals(empty);
    std::vector<int> short_b{1};
    std::vector<float> keys{2, 1};
    EXPECT_THROW(calc::sort_reals_with_indices(keys, short_b), std::invalid_argument);
}

TEST(SpaceRoutines, HandWorkedValues) {
    EXPECT_EQ(calc::line_line_distance({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 1, 0}), 99999.0f);  // parallel
    EXPECT_EQ(calc::line_line_distance({0, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}), 0.0f);      // crossing
    EXPECT_FLOAT_EQ(calc::line_line_distance({0, 0, 0}, {1, 0, 0}, {0, 0, 3}, {0, 1, 3}), 3.0f);  // skew
    EXPECT_EQ(calc::cross_product({1, 1, 1}, {2, 1, 1}, {5, 5, 5}, {5, 6, 5}), (Point{0, 0, 1}));
    EXPECT_EQ(calc::triple_product_abs({2, 0, 0}, {0, 3, 0}, {0, 0, -1}), 6.0f);
    EXPECT_EQ(calc::matrix_vector_product({1, 2, 3}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}), (Point{2, 3, 1}));
}

TEST(PlaneRoutines, HandWorkedValues) {
    EXPECT_EQ(calc::direction_turn_sign({0, 0}, {1, 0}, {0, 0}, {0, 1}), 1);
    EXPECT_EQ(calc::direction_turn_sign({0, 0}, {1, 0}, {0, 0}, {0, -1}), -1);
    EXPECT_EQ(calc::direction_turn_sign({0, 0}, {1, 0}, {0, 0}, {1, 0.00005f}), 0);  // dead zone
    EXPECT_FLOAT_EQ(calc::chord_length(1.0f, 1.0f), 2.0f);
    EXPECT_FLOAT_EQ(calc::chord_length(5.0f, 1.0f), 6.0f);
    EXPECT_EQ(calc::chord_length(0.0f, 1.0f), 0.0f);
    for (float h : {-0.5f, 2.0f, 3.0f})  // at the bottom of the circle, and outside it
        EXPECT_EQ(calc::chord_length(1.0f, h), 0.0f) << h;
    EXPECT_EQ(calc::circle_axis_line_intersection(1, 5.0f, {0, 0}, 3.0f), std::make_pair(4.0f, -4.0f));
    EXPECT_EQ(calc::circle_axis_line_intersection(2, 5.0f, {1, 2}, -1.0f), std::make_pair(5.0f, -3.0f));
    EXPECT_EQ(calc::circle_axis_line_intersection(1, 1.0f, {0, 0}, 3.0f), std::make_pair(99999.0f, 99999.0f));
}

TEST(CircleCentre, SidesAndMidpoint) {
    struct Case {
        float r;
        Point centre;
    } cases[] = {
        {1.0f, {1, 0}},                 // |AB| = 2R: the midpoint
        {0.0f, {1, 0}},                 // R = 0 as well
        {0.5f, {1, 0}},                 // too short a radius: the midpoint
        {std::sqrt(2.0f), {1, 1}},      // left of A->B
        {-std::sqrt(2.0f), {1, -1}},    // right of A->B
    };
    for (const auto& c : cases) {
        const Point p = calc::circle_centre({0, 0}, {2, 0}, c.r);
        EXPECT_NEAR(p.x, c.centre.x, 1e-5f) << c.r;
        EXPECT_NEAR(p.y, c.centre.y, 1e-3f) << c.r;
    }
    // A and B the same point: |AB| = 2R with R = 0, so the midpoint, which is the point; no radius changes it.
    for (float r : {0.0f, 2.0f, -2.0f})
        EXPECT_EQ(calc::circle_centre({1, 3}, {1, 3}, r), (Point{1, 3})) << r;
}

TEST(CircleIntersection, TangentCrossingAndDisjoint) {
    const auto [t1, t2] = calc::circle_intersection({0, 0}, 1.0f, {2, 0}, 1.0f);
    EXPECT_NEAR(t1.x, 1.0f, 1e-5f);
    EXPECT_NEAR(t1.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t2.x, 1.0f, 1e-5f);
    EXPECT_NEAR(t2.y, 0.0f, 1e-5f);
    // With r1 >= 0 the first lies to the right of centre 1 -> centre 2; a negative r1 swaps them.
    const auto [p1, p2] = calc::circle_intersection({0, 0}, 1.0f, {1, 0}, 1.0f);
    EXPECT_NEAR(p1.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p1.y, -std::sqrt(0.75f), 1e-5f);
    EXPECT_NEAR(p2.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p2.y, std::sqrt(0.75f), 1e-5f);
    const auto [q1, q2] = calc::circle_intersection({0, 0}, -1.0f, {1, 0}, 1.0f);
    EXPECT_NEAR(q1.y, std::sqrt(0.75f), 1e-5f);
    EXPECT_NEAR(q2.y, -std::sqrt(0.75f), 1e-5f);
    // A first circle shrunk to a point on the second: the point, twice.
    const auto [z1, z2] = calc::circle_intersection({2, 1}, 0.0f, {2, 3}, 2.0f);
    EXPECT_EQ(z1, (Point{2, 1}));
    EXPECT_EQ(z2, (Point{2, 1}));
    // Disjoint, one inside the other, and the same circle twice: no value.
    for (const auto& [c2, r2] : {std::pair{Point{3, 0}, 1.0f}, std::pair{Point{0.2f, 0}, 0.5f},
                                 std::pair{Point{0, 0}, 1.0f}}) {
        const auto [d1, d2] = calc::circle_intersection({0, 0}, 1.0f, c2, r2);
        EXPECT_EQ(d1.x, 99999.0f);
        EXPECT_EQ(d1.y, 99999.0f);
        EXPECT_EQ(d2.x, 99999.0f);
        EXPECT_EQ(d2.y, 99999.0f);
    }
}

TEST(TangentArcPoints, EnlargedRadiusAndFailures) {
    // Tangent (1, 0, 0) at the origin through (1, 1, 0): the circle of radius 1 is enlarged to a + 0.5.
    const calc::TangentArc arc = calc::tangent_arc_points({0, 0, 0}, {1, 0, 0}, {1, 1, 0});
    EXPECT_FALSE(arc.failed);
    EXPECT_FLOAT_EQ(arc.radius, 1.5f);
    ASSERT_EQ(arc.points.size(), 11u);
    EXPECT_NEAR(arc.points.front().x, 1.0f, 1e-6f);
    EXPECT_NEAR(arc.points.front().y, 1.5f - std::sqrt(1.25f), 1e-6f);
    EXPECT_NEAR(arc.points.back().x, 0.0f, 1e-5f);
    EXPECT_NEAR(arc.points.back().y, 0.0f, 1e-5f);
    for (const Point& p : arc.points)
        EXPECT_NEAR(std::hypot(p.x, p.y - 1.5f), 1.5f, 1e-5f);

    // p3 behind p1 at 45 degrees: the circle's radius is |a| = b, and the arc runs from p3 itself back
    // to p1 with no value that is not a number on the way.
    const calc::TangentArc back = calc::tangent_arc_points({0, 0, 0}, {1, 0, 0}, {-0.3562f, 0.3562f, 0});
    EXPECT_FALSE(back.failed);
    EXPECT_NEAR(back.radius, 0.3562f, 1e-6f);
    ASSERT_EQ(back.points.size(), 11u);
    EXPECT_NEAR(back.points.front().x, -0.3562f, 1e-6f);
    EXPECT_NEAR(back.points.front().y, 0.3562f, 1e-6f);
    for (const Point& p : back.points)
        EXPECT_NEAR(std::hypot(p.x, p.y - back.radius), back.radius, 1e-5f);
    EXPECT_NEAR(back.points.back().x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.points.back().y, 0.0f, 1e-5f);

    struct Case {
        const char* what;
        Point p1, p2, p3;
    } failures[] = {
        {"p1 = p2", {1, 1, 1}, {1, 1, 1}, {2, 2, 2}},
        {"in line", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}},
    };
    for (const auto& c : failures) {
        const calc::TangentArc f = calc::tangent_arc_points(c.p1, c.p2, c.p3);
        EXPECT_TRUE(f.failed) << c.what;
        EXPECT_EQ(f.points, (Contour{Point{}})) << c.what;
    }
}

TEST(BandIntersections, Table) {
    const calc::Segment e{{0, 0}, {10, 0}};
    struct Case {
        const char* what;
        calc::Segment s;
        Contour points;
    } cases[] = {
        {"vertical through the middle", {{5, -5}, {5, 5}}, {{5, 1}, {5, -1}}},
        {"vertical near an end", {{0.5f, -5}, {0.5f, 5}}, {{0.5f, 1}, {0.5f, -1}, {0.5f, std::sqrt(0.75f)},
                                                           {0.5f, -std::sqrt(0.75f)}}},
        {"horizontal along", {{-5, 0.5f}, {15, 0.5f}}, {{10, 0.5f}, {0, 0.5f}, {std::sqrt(0.75f), 0.5f},
                                                         {-std::sqrt(0.75f), 0.5f}, {10 + std::sqrt(0.75f), 0.5f},
                                                         {10 - std::sqrt(0.75f), 0.5f}}},
        {"diagonal", {{0, -5}, {5, 5}}, {}},
    };
    for (const auto& c : cases) {
        const Contour got = calc::band_intersections(1.0f, c.s, e);
        ASSERT_EQ(got.size(), c.points.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, c.points[i].x, 1e-5f) << c.what << " " << i;
            EXPECT_NEAR(got[i].y, c.points[i].y, 1e-5f) << c.what << " " << i;
        }
    }
}

TEST(DeepestPointInRegion, IslandAndSingleContour) {
    Contour region{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};
    const int ends[] = {5, 10};
    const calc::DeepestPoint d = calc::deepest_point_in_region(region, ends);
    // Best between the island's corner and the outer corner: at most 4 sqrt 2 / (1 + sqrt 2) = 2.343.
    EXPECT_GT(d.clearance, 2.0f);
    EXPECT_LE(d.clearance, 2.3432f);
    EXPECT_FALSE(d.point.x > 4 && d.point.x < 6 && d.point.y > 4 && d.point.y < 6);
    // One contour: the same as the deepest point of the contour.
    const Contour sq(region.begin(), region.begin() + 5);
    const int one[] = {5};
    const calc::DeepestPoint r = calc::deepest_point_in_region(sq, one);
    const calc::DeepestPoint c = calc::deepest_point(sq);
    EXPECT_EQ(r.point, c.point);
    EXPECT_EQ(r.clearance, c.clearance);
}

TEST(ShortestPath, HopsAndLimits) {
    const calc::HopPath line = calc::shortest_path(1.0f, 2.0f, Contour{{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(line.path, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FLOAT_EQ(line.length, 3.0f);
    // Two equal ways: the first point found at the smallest distance is taken, and an equal way later
    // does not replace its predecessor.
    const calc::HopPath tie =
        calc::shortest_path(1.5f, 1.5f, Contour{{0, 0}, {1, 1}, {1, -1}, {2, 0}});
    EXPECT_EQ(tie.path, (std::vector<int>{0, 1, 3}));
    EXPECT_FLOAT_EQ(tie.length, 2.0f * std::sqrt(2.0f));
    // The limit grows from 1 by 0.25 a round: the third round reaches 1.5.
    const calc::HopPath grown = calc::shortest_path(1.0f, 2.0f, Contour{{0, 0}, {1.5f, 0}});
    EXPECT_EQ(grown.path, (std::vector<int>{0, 1}));
    EXPECT_FLOAT_EQ(grown.length, 1.5f);
    // Every point farther apart than b: length 0.
    const calc::HopPath far = calc::shortest_path(1.0f, 2.0f, Contour{{0, 0}, {10, 0}, {20, 0}});
    EXPECT_TRUE(far.path.empty());
    EXPECT_EQ(far.length, 0.0f);
    EXPECT_EQ(calc::shortest_path(1.0f, 2.0f, Contour{}).length, 0.0f);
}

TEST(ShortestPath, MoreThan300PointsStopTheProgram) {
    testkit::ConsoleCapture console;
    try {
        calc::shortest_path(1.0f, 2.0f, Contour(301));
        ADD_FAILURE() << "no stop";
    } catch (const tvk::ProgramStop& stop) {
        EXPECT_EQ(stop.text, " n > 300");
    }
    EXPECT_EQ(console.text(), " n > 300\r\n");
    EXPECT_NO_THROW(calc::shortest_path(1.0f, 2.0f, Contour(300)));
}

TEST(ConsoleCursorUp, WritesTheEscapeLine) {
    testing::internal::CaptureStdout();
    calc::console_cursor_up();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " \x1b[2A\n");
}

}  // namespace
