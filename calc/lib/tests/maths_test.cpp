#include "calc/lib/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "foundation/unitio.h"
#include "testkit/calcrun.h"

namespace {

using calc::Contour;
using calc::Point;

constexpr Point kSep = calc::kNoPoint;

Contour square(float x0, float y0, float side, bool ccw = true) {
    Contour c{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}};
    if (!ccw)
        c = {{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}};
    return c;
}

TEST(Primitives, HandWorkedValues) {
    EXPECT_FLOAT_EQ(calc::point_distance({1, 2, 3}, {4, 6, 15}), 13.0f);
    EXPECT_FLOAT_EQ(calc::point_line_distance({0, 5, 0}, {-1, 0, 0}, {1, 0, 0}), 5.0f);
    EXPECT_EQ(calc::point_line_distance({0, 5, 0}, {1, 1, 1}, {1, 1, 1}), 99999.0f);
    // o to the left of a->b, to the right, in line.
    EXPECT_EQ(calc::turn_sign({0, 0}, {10, 0}, {5, 1}), 1);
    EXPECT_EQ(calc::turn_sign({0, 0}, {10, 0}, {5, -1}), -1);
    EXPECT_EQ(calc::turn_sign({0, 0}, {10, 0}, {20, 0}), 0);
    EXPECT_EQ(calc::crossing_side({0, 0}, {10, 10}, {5, 1}), 1);
    EXPECT_EQ(calc::crossing_side({0, 0}, {10, 10}, {5, 9}), -1);
    EXPECT_EQ(calc::crossing_side({0, 0}, {10, 10}, {5, 5}), 0);
    EXPECT_EQ(calc::crossing_side({0, 0}, {10, 10}, {11, 0}), 0);
    EXPECT_EQ(calc::crossing_side({3, 0}, {3, 10}, {3, -1}), 0);  // vertical: skipped
    EXPECT_FLOAT_EQ(calc::triangle_area({0, 0}, {4, 0}, {0, 3}), 6.0f);
    EXPECT_FLOAT_EQ(calc::triangle_area({0, 0}, {0, 3}, {4, 0}), -6.0f);
    EXPECT_EQ(calc::divide_segment({0, 0}, {10, 20}, 1.0f), (Point{5, 10}));
    EXPECT_EQ(calc::divide_segment({0, 0}, {12, 0}, 3.0f), (Point{9, 0}));
    EXPECT_EQ(calc::divide_segment({0, 0}, {12, 0}, -1.0f), (Point{99999, 99999}));
    EXPECT_FLOAT_EQ(calc::line_angle({0, 0}, {1, 0}, {5, 5}, {5, 6}), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(calc::line_angle({0, 0}, {1, 0}, {0, 0}, {-1, 0}), 0.0f);  // lines, not directions
    EXPECT_EQ(calc::line_angle({0, 0}, {0, 0}, {0, 0}, {1, 0}), 99999.0f);
}

TEST(Primitives, ExtendAndOffset) {
    EXPECT_EQ(calc::extend_segment({0, 0}, {3, 4}, 5.0f, 1), (Point{-3, -4}));
    EXPECT_EQ(calc::extend_segment({0, 0}, {3, 4}, 5.0f, 2), (Point{6, 8}));
    EXPECT_EQ(calc::extend_segment({1, 2}, {3, 4}, 0.0f, 1), (Point{1, 2}));
    EXPECT_EQ(calc::extend_segment({1, 2}, {3, 4}, 0.0f, 2), (Point{3, 4}));
    EXPECT_EQ(calc::extend_segment({1, 2}, {1, 2}, 1.0f, 2), (Point{99999, 99999}));

    struct Case {
        int side;
        float d;
        Point a2, b2;
    } cases[] = {
        {1, 1.0f, {0, 1}, {10, 1}},     // left of a->b
        {-1, 1.0f, {0, -1}, {10, -1}},  // right
        {0, 1.0f, {0, -1}, {10, -1}},   // the side of the right-hand normal
        {1, -1.0f, {0, 1}, {10, 1}},    // only |d| counts with a side
    };
    for (const auto& c : cases) {
        const calc::Segment s = calc::offset_segment(c.side, {0, 0}, {10, 0}, c.d);
        EXPECT_EQ(s.a, c.a2) << c.side << " " << c.d;
        EXPECT_EQ(s.b, c.b2) << c.side << " " << c.d;
    }
    const calc::Segment none = calc::offset_segment(1, {1, 1}, {1.000001f, 1}, 1.0f);
    EXPECT_EQ(none.a.x, 99999.0f);
    EXPECT_EQ(none.a.y, 99999.0f);
    EXPECT_EQ(none.b.x, 99999.0f);
    EXPECT_EQ(none.b.y, 99999.0f);
}

TEST(Primitives, SegmentProjection) {
    const std::optional<Point> foot = calc::segment_projection({5, 5, 1}, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(foot);
    EXPECT_EQ(*foot, (Point{5, 0, 0}));
    EXPECT_TRUE(calc::segment_projection({10, 3}, {0, 0}, {10, 0}));  // at the end: t = 1
    EXPECT_FALSE(calc::segment_projection({11, 3}, {0, 0}, {10, 0}));
    EXPECT_FALSE(calc::segment_projection({-1, 3}, {0, 0}, {10, 0}));
    EXPECT_FALSE(calc::segment_projection({0, 3}, {1, 1}, {1.0001f, 1}));  // squared length below 1e-7
}

TEST(SegmentSubdivide, CountsAndPoints) {
    struct Case {
        float length, step;
        std::size_t count;
    } cases[] = {
        {10, 3, 4},          // int(10 / 3) = 3 parts
        {10, 4, 2},          // 2 parts are not enough: the two ends
        {10, 5e-7f, 2},      // step below 1e-6
        {0.00005f, 1e-5f, 2},  // shorter than 0.0001
        {10, 0.001f, 1001},  // 10000 parts are held to 1000
        {10, 0.0100001f, 1000},
    };
    for (const auto& c : cases) {
        const Contour pts = calc::segment_subdivide({0, 0, 0}, {c.length, 0, 0}, c.step);
        ASSERT_EQ(pts.size(), c.count) << c.length << " / " << c.step;
        EXPECT_EQ(pts.front(), (Point{0, 0, 0}));
        EXPECT_EQ(pts.back(), (Point{c.length, 0, 0}));
    }
    const Contour pts = calc::segment_subdivide({1, 2, 3}, {1, 2, 13}, 3);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_FLOAT_EQ(pts[1].z, 3.0f + 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(pts[2].z, 3.0f + 20.0f / 3.0f);
}

TEST(SegmentIntersection, Table) {
    struct Case {
        const char* what;
        Point a, b, c, d;
        std::optional<Point> x;
    } cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, Point{1, 1}},
        {"end to end, collinear", {0, 0}, {1, 0}, {1, 0}, {2, 0}, Point{1, 0}},
        {"end to end, at an angle", {0, 0}, {1, 0}, {1, 0}, {1, 5}, Point{1, 0}},
        {"collinear overlap without a shared end", {0, 0}, {2, 0}, {1, 0}, {3, 0}, std::nullopt},
        {"end on the other's interior", {0, 0}, {2, 0}, {1, 0}, {1, 1}, Point{1, 0}},
        {"parallel", {0, 0}, {1, 0}, {0, 0.5f}, {1, 0.5f}, std::nullopt},
        {"disjoint boxes", {0, 0}, {1, 1}, {2, 0}, {3, 1}, std::nullopt},
        {"lines cross outside the segments", {0, 0}, {1, 0}, {2, -1}, {2.5f, 1}, std::nullopt},
        // The crossing of the lines lies 0.0016 beyond both boxes: still a crossing.
        {"within the 0.002 margin", {0, 0}, {1, 1}, {0, 0.5f}, {1, 1.0008f}, Point{1.0016f, 1.0016f}},
        {"beyond the 0.002 margin", {0, 0}, {1, 1}, {0, 0.5f}, {1, 1.0015f}, std::nullopt},
        // On a tie of the left ends cd is the first segment, and a shared end is taken from it.
        {"shared end taken from the first segment", {0, 0}, {1, 0}, {5e-8f, 0}, {0, 1}, Point{5e-8f, 0}},
        {"far from the origin", {10000.5f, 10000.5f}, {10002.5f, 10002.5f}, {10000.5f, 10002.5f},
         {10002.5f, 10000.5f}, Point{10001.5f, 10001.5f}},
    };
    for (const auto& c : cases) {
        const std::optional<Point> x = calc::segment_intersection(c.a, c.b, c.c, c.d);
        ASSERT_EQ(x.has_value(), c.x.has_value()) << c.what;
        if (x) {
            EXPECT_NEAR(x->x, c.x->x, 2e-4f) << c.what;
            EXPECT_NEAR(x->y, c.x->y, 2e-4f) << c.what;
        }
        // The order of the two segments does not change whether they cross.
        EXPECT_EQ(calc::segment_intersection(c.c, c.d, c.a, c.b).has_value(), c.x.has_value()) << c.what;
    }
    // Exact where the values allow it.
    EXPECT_EQ(*calc::segment_intersection({0, 0}, {2, 2}, {0, 2}, {2, 0}), (Point{1, 1}));
    EXPECT_EQ(*calc::segment_intersection({0, 0}, {1, 0}, {5e-8f, 0}, {0, 1}), (Point{5e-8f, 0}));
}

TEST(SegmentsNear, Table) {
    struct Case {
        const char* what;
        Point a, b, c, d;
        float dist;
        bool near;
    } cases[] = {
        {"parallel within reach", {0, 0}, {10, 0}, {2, 0.5f}, {8, 0.5f}, 1.0f, true},
        {"parallel out of reach", {0, 0}, {10, 0}, {2, 1.5f}, {8, 1.5f}, 1.0f, false},
        {"crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, 0.1f, true},
        {"ends close, no foot", {0, 0}, {1, 0}, {1.5f, 0.1f}, {3, 2}, 0.6f, true},
        {"ends far, no foot", {0, 0}, {1, 0}, {1.5f, 0.1f}, {3, 2}, 0.4f, false},
        {"boxes apart", {0, 0}, {1, 0}, {5, 5}, {6, 6}, 1.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calc::segments_near(c.a, c.b, c.c, c.d, c.dist), c.near) << c.what;
}

TEST(ArcPoints, QuarterCircleCounterClockwise) {
    float tol = 0.01f;
    const Contour arc = calc::arc_points(tol, {0, 0}, 1.0f, {1, 0}, {0, 1});
    EXPECT_EQ(tol, 0.01f);
    // Step 2 acos(0.99) = 0.2838: the positions 0 .. 5 x 0.2838 lie on the quarter, then the end B.
    ASSERT_EQ(arc.size(), 8u);
    EXPECT_EQ(arc.front(), (Point{1, 0}));
    EXPECT_EQ(arc.back(), (Point{0, 1}));
    float previous = -1.0f;
    for (std::size_t i = 1; i + 1 < arc.size(); ++i) {
        EXPECT_NEAR(std::hypot(arc[i].x, arc[i].y), 1.0f, 1e-5f);
        const float angle = std::atan2(arc[i].y, arc[i].x);
        EXPECT_GT(angle, previous);
        previous = angle;
    }
}

TEST(ArcPoints, ClockwiseStartsAtThePointNearestA) {
    float tol = 0.01f;
    const Contour arc = calc::arc_points(tol, {0, 0}, 1.0f, {0, 1}, {1, 0});
    ASSERT_GE(arc.size(), 7u);
    EXPECT_EQ(arc.front(), (Point{0, 1}));
    EXPECT_EQ(arc.back(), (Point{1, 0}));
    // From A round to B without jumping back: the angles fall.
    float previous = 2.0f;
    for (std::size_t i = 1; i < arc.size(); ++i) {
        const float angle = std::atan2(arc[i].y, arc[i].x);
        EXPECT_LT(angle, previous + 1e-6f) << i;
        previous = angle;
    }
}

TEST(ArcPoints, DegenerateArcsGiveTheEnds) {
    struct Case {
        const char* what;
        float radius, tol_in, tol_out;
        Point a, b;
    } cases[] = {
        {"a, o and b on a diameter", 1.0f, 0.01f, 0.01f, {1, 0}, {-1, 0}},
        {"zero radius", 0.0f, 0.01f, 0.01f, {0, 0}, {0, 0}},
        {"negative radius", -1.0f, 0.01f, 0.01f, {1, 0}, {0, 1}},
        {"no tolerance", 1.0f, 0.0f, 0.0f, {1, 0}, {0, 1}},
    };
    for (const auto& c : cases) {
        float tol = c.tol_in;
        const Contour arc = calc::arc_points(tol, {0, 0}, c.radius, c.a, c.b);
        EXPECT_EQ(arc, (Contour{c.a, c.b})) << c.what;
        EXPECT_EQ(tol, c.tol_out) << c.what;
    }
    // A radius below the tolerance becomes the caller's tolerance.
    float tol = 0.5f;
    const Contour arc = calc::arc_points(tol, {0, 0}, 0.1f, {0.1f, 0}, {0, 0.1f});
    EXPECT_EQ(tol, 0.1f);
    EXPECT_EQ(arc.front(), (Point{0.1f, 0}));
    EXPECT_EQ(arc.back(), (Point{0, 0.1f}));
}

TEST(PointInContour, Table) {
    const Contour sq = square(0, 0, 10);
    const Contour diamond{{-10, 0}, {0, 10}, {10, 0}, {0, -10}, {-10, 0}};
    Contour island = square(0, 0, 10);
    island.push_back(kSep);
    for (const Point& p : square(3, 3, 4))
        island.push_back(p);
    island.push_back(kSep);
    struct Case {
        const char* what;
        const Contour* list;
        Point p;
        bool inside, outside;
    } cases[] = {
        {"inside", &sq, {5, 5}, true, false},
        {"outside the box", &sq, {15, 5}, false, true},
        {"on the box edge", &sq, {10, 5}, false, true},
        // Without the move right the segments meeting at x = 0 would not count.
        {"above a vertex", &diamond, {0, 5}, true, false},
        {"below a vertex", &diamond, {0, -5}, true, false},
        {"in the island", &island, {5, 5}, false, true},
        {"between contour and island", &island, {1, 5}, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calc::point_in_contour(0, c.p, *c.list), c.inside) << c.what;
        EXPECT_EQ(calc::point_in_contour(1, c.p, *c.list), c.outside) << c.what;
    }
    const Contour two{{0, 0}, {10, 10}};
    EXPECT_FALSE(calc::point_in_contour(0, {5, 5}, two));
    EXPECT_FALSE(calc::point_in_contour(1, {5, 5}, two));
}

TEST(ContourOrientation, TurningSense) {
    float d = 0.2f;
    EXPECT_EQ(calc::contour_orientation(square(0, 0, 10, true), d), 1);
    EXPECT_EQ(calc::contour_orientation(square(0, 0, 10, false), d), -1);
    // A distance not above 0 becomes 0.2 for the caller.
    d = 0.0f;
    EXPECT_EQ(calc::contour_orientation(square(0, 0, 10, true), d), 1);
    EXPECT_EQ(d, 0.2f);
    EXPECT_EQ(calc::contour_orientation({}, d), 1);
    // Over 50 points only every tenth segment is tested.
    Contour circle;
    for (int i = 0; i <= 120; ++i) {
        const double t = 2 * M_PI * i / 120;
        circle.push_back({static_cast<float>(20 * std::cos(t)), static_cast<float>(20 * std::sin(t))});
    }
    EXPECT_EQ(calc::contour_orientation(circle, d), 1);
    Contour reversed(circle.rbegin(), circle.rend());
    EXPECT_EQ(calc::contour_orientation(reversed, d), -1);
}

TEST(ThinContour, DropsCollinearAndRepeatedPoints) {
    EXPECT_EQ(calc::thin_contour(0.01f, Contour{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), (Contour{{0, 0}, {3, 0}}));
    EXPECT_EQ(calc::thin_contour(0.01f, Contour{{0, 0}, {1, 0}, {1, 0}, {2, 1}}),
              (Contour{{0, 0}, {1, 0}, {2, 1}}));
    // Separators and their neighbours stay.
    EXPECT_EQ(calc::thin_contour(0.01f, Contour{{0, 0}, {1, 0}, {2, 0}, kSep, {5, 0}, {6, 0}, {7, 0}}),
              (Contour{{0, 0}, {2, 0}, kSep, {5, 0}, {7, 0}}));
    // A corner stays.
    EXPECT_EQ(calc::thin_contour(0.01f, Contour{{0, 0}, {1, 0}, {1, 1}}), (Contour{{0, 0}, {1, 0}, {1, 1}}));
}

TEST(ThinContour, KeepsAGentleCurveOnceTheBudgetIsSpent) {
    // Each turn of 0.001 is below the threshold, but the removed turning adds up to the budget.
    Contour arc;
    for (int i = 0; i < 200; ++i) {
        const double t = 0.001 * i;
        arc.push_back({static_cast<float>(100 * std::sin(t)), static_cast<float>(100 - 100 * std::cos(t))});
    }
    const Contour thin = calc::thin_contour(0.01f, arc);
    EXPECT_GT(thin.size(), 20u);
    EXPECT_LT(thin.size(), 60u);
    EXPECT_EQ(thin.front(), arc.front());
    EXPECT_EQ(thin.back(), arc.back());
}

Contour zigzag(int n, float amplitude) {
    Contour z;
    for (int i = 0; i < n; ++i)
        z.push_back({static_cast<float>(i) * 0.01f, (i % 2) ? amplitude : 0.0f});
    return z;
}

TEST(ThinContour, LongZigzagEnds) {
    // Every other point must stay, so more than 9999 remain whatever the threshold.
    const Contour z = zigzag(24000, 1.0f);
    const Contour thin = calc::thin_contour(0.01f, z);
    EXPECT_GE(thin.size(), 9999u);
    EXPECT_EQ(thin.front(), z.front());
    EXPECT_EQ(thin.back(), z.back());
}

TEST(SimplifyContour, ChordTolerance) {
    const Contour bump{{0, 0}, {5, 0.05f}, {10, 0}, {10, 10}};
    EXPECT_EQ(calc::simplify_contour(0.1f, bump), (Contour{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(calc::simplify_contour(0.02f, bump), bump);
    // Below 0.01 the thinned list itself.
    EXPECT_EQ(calc::simplify_contour(0.005f, bump), bump);
    EXPECT_EQ(calc::simplify_contour(0.1f, Contour{}), Contour{});
    // A separator never lies on a chord.
    const Contour split{{0, 0}, {5, 0.05f}, {10, 0}, kSep, {20, 0}, {25, 0.05f}, {30, 0}};
    EXPECT_EQ(calc::simplify_contour(1.0f, split), (Contour{{0, 0}, {10, 0}, kSep, {20, 0}, {30, 0}}));
}

TEST(SimplifyContour, LongSquareWaveEnds) {
    // Right-angle turns: at the widest threshold every other point still stays, so thinning never gets
    // below 5000 points.
    Contour z;
    for (int i = 0; i < 12000; ++i) {
        const auto x = static_cast<float>(i);
        const float low = (i % 2) ? 1.0f : 0.0f;
        z.push_back({x, low});
        z.push_back({x + 1, low});
    }
    const Contour simple = calc::simplify_contour(0.1f, z);
    EXPECT_EQ(simple.front(), z.front());
    EXPECT_EQ(simple.back(), z.back());
    EXPECT_GE(simple.size(), 5000u);
}

TEST(DeepestPoint, SquareFindsItsBestProbeOnTheFirstRing) {
    const calc::DeepestPoint d = calc::deepest_point(square(0, 0, 10));
    EXPECT_GE(d.clearance, 4.95f);
    EXPECT_LE(d.clearance, 5.0f);
    EXPECT_NEAR(std::hypot(d.point.x - 5.0f, d.point.y - 5.0f), 0.05f, 1e-5f);
}

TEST(DeepestPoint, LaterProbeWinsOnEqualClearance) {
    // A band 40 wide and 10 high: every probe on its middle line at least 5 from the ends has the
    // clearance 5 exactly (far from the origin the sines of 180 and 360 degrees vanish in y). The first is
    // on ring 1 at 0 degrees, the last on ring 15 (radius 0.2 + 14 x 1.03) at 360 degrees.
    const Contour band{{0, 4995}, {40, 4995}, {40, 5005}, {0, 5005}, {0, 4995}};
    const calc::DeepestPoint d = calc::deepest_point(band);
    EXPECT_EQ(d.clearance, 5.0f);
    EXPECT_EQ(d.point.y, 5000.0f);
    EXPECT_NEAR(d.point.x, 20.0f + 0.2f + 14 * 1.0307764f, 1e-3f);
}

TEST(DeepestPoint, DegenerateLists) {
    const calc::DeepestPoint few = calc::deepest_point(Contour{{0, 0}, {1, 1}});
    EXPECT_EQ(few.point, (Point{0, 0}));
    EXPECT_EQ(few.clearance, -10000.0f);
    // A line has no inside.
    const calc::DeepestPoint flat = calc::deepest_point(Contour{{0, 0}, {10, 0}, {0, 0}});
    EXPECT_EQ(flat.clearance, -10000.0f);
}

TEST(DeepestPoint, ManySeparatedContoursEnd) {
    // Separators never simplify away, so the list never gets below 499 points: the simplification stops
    // after its rounds and the probes run over the longer list. The triangles (legs 25) outlast it.
    Contour list;
    for (int i = 0; i < 600; ++i) {
        const float x = static_cast<float>(i % 30) * 50.0f;
        const float y = static_cast<float>(i / 30) * 50.0f;
        for (const Point& p : Contour{{x, y}, {x + 25, y}, {x, y + 25}, {x, y}})
            list.push_back(p);
        list.push_back(kSep);
    }
    const calc::DeepestPoint d = calc::deepest_point(list);
    EXPECT_GT(d.clearance, 0.0f);
    EXPECT_LE(d.clearance, 7.33f);  // the triangle's inradius 25 (2 - sqrt 2) / 2
}

TEST(DeepestPoint, MoreThan5000PointsStopTheProgram) {
    testkit::ConsoleCapture console;
    const Contour big(5001, Point{1, 1});
    try {
        calc::deepest_point(big);
        ADD_FAILURE() << "no stop";
    } catch (const tvk::ProgramStop& stop) {
        EXPECT_EQ(stop.text, "nn > 5000");
    }
    // 5000 points are taken: a circle of radius 10, simplified to 0.12 (0.02 x 5 + 0.02), probed from the
    // first ring at 0.1.
    Contour circle;
    for (int i = 0; i < 5000; ++i) {
        const double t = 2 * M_PI * i / 4999;
        circle.push_back({static_cast<float>(10 * std::cos(t)), static_cast<float>(10 * std::sin(t))});
    }
    const calc::DeepestPoint d = calc::deepest_point(circle);
    EXPECT_GE(d.clearance, 10.0f - 0.12f - 0.1f);
    EXPECT_LE(d.clearance, 10.0f);
}

}  // namespace
