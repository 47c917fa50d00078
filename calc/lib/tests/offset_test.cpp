#include "calc/lib/offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calc/lib/maths.h"

namespace {

using calc::Contour;
using calc::Point;

constexpr Point kSep = calc::kNoPlanePoint;

// A closed polygon through the corners, in their order.
Contour polygon(std::initializer_list<Point> corners) {
    Contour c(corners);
    c.push_back(c.front());
    return c;
}

Contour ccw_square(float x0, float y0, float side) {
    return polygon({{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}});
}

Contour cw_square(float x0, float y0, float side) {
    return polygon({{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}});
}

Contour join(std::initializer_list<Contour> contours) {
    Contour out;
    for (const Contour& c : contours) {
        out.insert(out.end(), c.begin(), c.end());
        out.push_back(kSep);
    }
    return out;
}

std::vector<Contour> split(const Contour& list) {
    std::vector<Contour> out(1);
    for (const Point& p : list) {
        if (calc::is_separator(p))
            out.emplace_back();
        else
            out.back().push_back(p);
    }
    out.pop_back();
    return out;
}

// Distance from p to the nearest segment of the list.
float distance_to(const Contour& list, const Point& p) {
    float best = 1e9f;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (calc::is_separator(list[i]) || calc::is_separator(list[i + 1]))
            continue;
        const std::optional<Point> foot = calc::segment_projection(p, list[i], list[i + 1]);
        best = std::min({best, foot ? calc::point_distance(p, *foot) : 1e9f, calc::point_distance(p, list[i]),
                         calc::point_distance(p, list[i + 1])});
    }
    return best;
}

// Every result contour is closed, every point keeps the distance from the input (within the corner
// tolerance) and lies inside the region.
void expect_sound_offset(const Contour& input, const calc::OffsetResult& r, float d) {
    ASSERT_EQ(r.status, calc::kOffsetOk);
    ASSERT_FALSE(r.points.empty());
    EXPECT_TRUE(calc::is_separator(r.points.back()));
    for (const Contour& c : split(r.points)) {
        ASSERT_GE(c.size(), 4u);
        EXPECT_EQ(c.front(), c.back());
        for (const Point& p : c) {
            EXPECT_GE(distance_to(input, p), d - 0.015f) << p.x << " " << p.y;
            EXPECT_TRUE(calc::point_in_contour(0, p, input)) << p.x << " " << p.y;
        }
    }
}

bool has_point(const Contour& list, const Point& p, float tolerance = 0.001f) {
    return std::any_of(list.begin(), list.end(), [&](const Point& q) {
        return std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance;
    });
}

TEST(OffsetContours, CounterClockwiseSquareGivesTheSmallerSquare) {
    const Contour in = ccw_square(0, 0, 10);
    const calc::OffsetResult r = calc::offset_contours(1.0f, in);
    ASSERT_EQ(r.status, calc::kOffsetOk);
    const Contour expected{{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}, kSep};
    ASSERT_EQ(r.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(r.points[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(r.points[i].y, expected[i].y, 1e-4f) << i;
    }
}

TEST(OffsetContours, ClockwiseIslandGetsRoundCorners) {
    const Contour in = cw_square(0, 0, 10);
    const calc::OffsetResult r = calc::offset_contours(1.0f, in);
    ASSERT_EQ(r.status, calc::kOffsetOk);
    const std::vector<Contour> loops = split(r.points);
    ASSERT_EQ(loops.size(), 1u);
    const Contour& loop = loops[0];
    EXPECT_GT(loop.size(), 12u);  // arcs at the four corners
    for (const Point& p : loop) {
        EXPECT_NEAR(distance_to(in, p), 1.0f, 0.011f) << p.x << " " << p.y;
        EXPECT_FALSE(calc::point_in_contour(0, p, in));
    }
    // The straight sides are kept, and the corners go round at the distance.
    EXPECT_TRUE(has_point(loop, {-1, 0}));
    EXPECT_TRUE(has_point(loop, {-1, 10}));
    EXPECT_TRUE(has_point(loop, {0, 11}));
    EXPECT_TRUE(has_point(loop, {10, -1}));
    // Still clockwise.
    float test_distance = 0.2f;
    EXPECT_EQ(calc::contour_orientation(loop, test_distance), -1);
}

TEST(OffsetContours, LShapeRoundsTheInnerCorner) {
    // L: the reflex corner at (4, 4).
    const Contour in = polygon({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
    const calc::OffsetResult r = calc::offset_contours(1.0f, in);
    expect_sound_offset(in, r, 1.0f);
    const std::vector<Contour> loops = split(r.points);
    ASSERT_EQ(loops.size(), 1u);
    for (const Point& corner : {Point{1, 1}, Point{9, 1}, Point{9, 3}, Point{3, 9}, Point{1, 9}})
        EXPECT_TRUE(has_point(loops[0], corner, 1e-4f)) << corner.x << " " << corner.y;
    // Round the reflex corner: points at distance 1 from it, between (4, 3) and (3, 4).
    int on_arc = 0;
    for (const Point& p : loops[0]) {
        const float d = calc::point_distance(p, {4, 4});
        if (p.x > 3.0f && p.x < 4.0f && p.y > 3.0f && p.y < 4.0f) {
            EXPECT_NEAR(d, 1.0f, 0.011f);
            ++on_arc;
        }
    }
    EXPECT_GT(on_arc, 2);
}

TEST(OffsetContours, IslandsInsideAPocket) {
    const Contour outer = ccw_square(0, 0, 30);
    const Contour island = cw_square(10, 10, 5);
    const Contour in = join({outer, island});
    const calc::OffsetResult r = calc::offset_contours(2.0f, in);
    expect_sound_offset(in, r, 2.0f);
    const std::vector<Contour> loops = split(r.points);
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_TRUE(has_point(loops[0], {2, 2}, 1e-4f));
    EXPECT_TRUE(has_point(loops[1], {8, 10}, 1e-4f));
}

TEST(OffsetContours, OverlappingOffsetsMergeIntoOneLoop) {
    struct Case {
        std::string name;
        Contour in;
        float d;
    } cases[] = {
        // The island's offset reaches over the wall's offset.
        {"island near the wall", join({ccw_square(0, 0, 20), cw_square(3, 6, 6)}), 2.0f},
        // Two islands whose offsets overlap.
        {"two islands", join({ccw_square(0, 0, 40), cw_square(10, 10, 6), cw_square(18, 10, 6)}), 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const calc::OffsetResult r = calc::offset_contours(c.d, c.in);
        expect_sound_offset(c.in, r, c.d);
        const std::size_t expected = c.name == "two islands" ? 2u : 1u;
        EXPECT_EQ(split(r.points).size(), expected);
    }
}

TEST(OffsetContours, ContourThatVanishes) {
    for (const float d : {1.5f, 5.0f}) {
        const calc::OffsetResult r = calc::offset_contours(d, ccw_square(0, 0, 2));
        EXPECT_EQ(r.status, calc::kOffsetOk);
        EXPECT_TRUE(r.points.empty()) << d;
    }
    // The outer contour vanishing takes its islands with it.
    const calc::OffsetResult r = calc::offset_contours(1.5f, join({cw_square(20, 20, 1), ccw_square(0, 0, 2)}));
    EXPECT_EQ(r.status, calc::kOffsetOk);
    EXPECT_TRUE(r.points.empty());
}

TEST(OffsetContours, NarrowNeckSplitsIntoTwoLoops) {
    // Two 10 x 10 rooms joined by a corridor 2 wide: the corridor closes at 1.5.
    const Contour in = polygon({{0, 0}, {10, 0}, {10, 4}, {20, 4}, {20, 0}, {30, 0}, {30, 10}, {20, 10},
                                {20, 6}, {10, 6}, {10, 10}, {0, 10}});
    const calc::OffsetResult r = calc::offset_contours(1.5f, in);
    expect_sound_offset(in, r, 1.5f);
    const std::vector<Contour> loops = split(r.points);
    ASSERT_EQ(loops.size(), 2u);
    for (const Contour& loop : loops) {
        const bool left = loop[0].x < 15.0f;
        for (const Point& p : loop)
            EXPECT_EQ(p.x < 15.0f, left);
    }
    // At 0.5 the corridor stays open: one loop through it.
    const calc::OffsetResult open = calc::offset_contours(0.5f, in);
    expect_sound_offset(in, open, 0.5f);
    EXPECT_EQ(split(open.points).size(), 1u);
}

TEST(OffsetContours, NarrowSlotIsPassedOver) {
    // A slot 1 wide into the bottom wall: at 1 the tool cannot enter it, the loop it makes is removed.
    const Contour in = polygon({{0, 0}, {5, 0}, {5, -6}, {6, -6}, {6, 0}, {12, 0}, {12, 10}, {0, 10}});
    const calc::OffsetResult r = calc::offset_contours(1.0f, in);
    expect_sound_offset(in, r, 1.0f);
    const std::vector<Contour> loops = split(r.points);
    ASSERT_EQ(loops.size(), 1u);
    // Only the round corners of the slot's mouth dip towards it, to sqrt(1 - 0.5^2).
    float lowest = 10.0f;
    for (const Point& p : loops[0])
        lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, 0.866f, 0.011f);
}

TEST(OffsetContours, AChainThatCannotCloseIsRetriedALittleFarther) {
    // A four-armed star: at 2.2 a joint of the moved arms runs just inside the band of the contour, so
    // the chaining fails; the retry at 2.25 closes.
    const Contour star = polygon({{13, 0}, {3, 3}, {0, 10}, {-2, 2}, {-9, 0}, {-3, -3}, {0, -7}, {1, -1}});
    const calc::OffsetResult r = calc::offset_contours(2.2f, star);
    expect_sound_offset(star, r, 2.25f);
    for (const Point& p : r.points) {
        if (!calc::is_separator(p)) {
            EXPECT_LE(distance_to(star, p), 2.2501f);
        }
    }
}

TEST(OffsetContours, LeftOutLoopsLeaveNoShortcutByTheWall) {
    // A finger 2.01 or 2.02 wide standing on a wide base: at 1 its moved walls come within 0.05 of each
    // other, so the finger counts as a loop. The points left out lie on the round corner of the
    // finger's foot (17.99, 5) too: a segment over them would pass within 0.854 of that corner.
    for (const float x : {17.99f, 17.98f}) {
        SCOPED_TRACE(x);
        const Contour in = polygon({{0, 0}, {20, 0}, {20, 15}, {x, 15}, {x, 5}, {0, 5}});
        const calc::OffsetResult r = calc::offset_contours(1.0f, in);
        expect_sound_offset(in, r, 1.0f);
        float nearest = 1e9f;
        for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
            if (calc::is_separator(r.points[i]) || calc::is_separator(r.points[i + 1]))
                continue;
            for (int k = 0; k <= 100; ++k) {
                const float f = static_cast<float>(k) / 100.0f;
                const Point& a = r.points[i];
                const Point& b = r.points[i + 1];
                nearest = std::min(nearest, distance_to(in, {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)}));
            }
        }
        EXPECT_GE(nearest, 0.99f);
        // The base is still cleared, at most a retry's growth farther from the walls.
        EXPECT_LT(r.points.front().x, 1.3f);
        EXPECT_LT(r.points.front().y, 1.3f);
    }
}

TEST(OffsetContours, InputChecks) {
    // Open by 0.2 or more: status 2 and no points; open by less: closed and offset.
    Contour open = ccw_square(0, 0, 10);
    open.back() = {0, 0.2f};
    const calc::OffsetResult refused = calc::offset_contours(1.0f, open);
    EXPECT_EQ(refused.status, calc::kOffsetOpen);
    EXPECT_TRUE(refused.points.empty());
    open.back() = {0, 0.1f};
    const calc::OffsetResult closed = calc::offset_contours(1.0f, open);
    EXPECT_EQ(closed.status, calc::kOffsetOk);
    EXPECT_TRUE(has_point(closed.points, {9, 9}, 1e-4f));

    // 20000 points in one contour exceed the capacity; repeated points do not count.
    Contour big;
    for (int i = 0; i < 20000; ++i) {
        const double a = 2.0 * M_PI * i / 20000.0;
        big.push_back({static_cast<float>(100 * std::cos(a)), static_cast<float>(100 * std::sin(a))});
    }
    EXPECT_EQ(calc::offset_contours(1.0f, big).status, calc::kOffsetCapacity);
    Contour repeated = ccw_square(0, 0, 10);
    repeated.insert(repeated.begin() + 1, 30000, repeated[1]);
    EXPECT_EQ(calc::offset_contours(1.0f, repeated).status, calc::kOffsetOk);

    // Nothing for a distance of zero or less.
    EXPECT_TRUE(calc::offset_contour(1, 0.0f, ccw_square(0, 0, 10)).points.empty());
    EXPECT_TRUE(calc::offset_contours(-1.0f, ccw_square(0, 0, 10)).points.empty());
}

TEST(OffsetContours, ADistanceThatCannotGrowIsGivenUp) {
    // No chain closes at an infinite distance, and the retries cannot make it grow: the growth is
    // counted, so the search ends with status 3 after the last retry.
    const float far = std::numeric_limits<float>::infinity();
    EXPECT_EQ(calc::offset_contour(-1, far, cw_square(0, 0, 10)).status, calc::kOffsetNotFound);
    const calc::OffsetResult r = calc::offset_contours(far, cw_square(0, 0, 10));
    EXPECT_EQ(r.status, calc::kOffsetNotFound);
    EXPECT_TRUE(r.points.empty());
    // A distance that is no number offsets nothing.
    EXPECT_TRUE(calc::offset_contour(1, std::nanf(""), ccw_square(0, 0, 10)).points.empty());
}

TEST(OffsetHelpers, PointNearContour) {
    const Contour c = ccw_square(0, 0, 10);
    // Within d - 1.2 tolerances: the first hit and its foot.
    const std::optional<Point> hit = calc::point_near_contour(0.01f, c, {5, 0.9f}, 1.0f);
    ASSERT_TRUE(hit);
    EXPECT_EQ(*hit, (Point{5, 0, 0}));
    EXPECT_FALSE(calc::point_near_contour(0.01f, c, {5, 0.99f}, 1.0f));  // 0.99 > 0.988
    EXPECT_TRUE(calc::point_near_contour(0.01f, c, {5, 0.987f}, 1.0f));
    EXPECT_FALSE(calc::point_near_contour(0.01f, c, {5, 5}, 1.0f));
    // Beyond the end of a segment its first end is the candidate.
    const Contour bar{{0, 0}, {10, 0}, kSep, {20, 0}};
    const std::optional<Point> end = calc::point_near_contour(0.01f, bar, {-0.5f, 0.2f}, 1.0f);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, (Point{0, 0, 0}));
    EXPECT_FALSE(calc::point_near_contour(0.01f, bar, {15, 0}, 10.0f));  // segments to a separator skipped
}

TEST(OffsetHelpers, SegmentClearOfContour) {
    const Contour c = ccw_square(0, 0, 10);
    // At distance 1 from the wall: clear; the band reaches 0.98.
    const calc::SegmentClearance along = calc::segment_clear_of_contour(1.0f, c, {2, 1}, {8, 1});
    EXPECT_TRUE(along.clear);
    EXPECT_FLOAT_EQ(along.smallest_angle, 0.0f);
    // Only the band's sides and the contour's points count: a wall parallel to a side within it does not.
    EXPECT_TRUE(calc::segment_clear_of_contour(1.0f, c, {2, 0.97f}, {8, 0.97f}).clear);
    EXPECT_FALSE(calc::segment_clear_of_contour(1.0f, c, {2, 0.5f}, {8, 1.5f}).clear);
    // Across the pocket near a corner: the corner point lies in the band.
    EXPECT_FALSE(calc::segment_clear_of_contour(1.0f, c, {-0.5f, 0.5f}, {0.5f, -0.5f}).clear);
    // Shorter than min(0.1 d, 1): clear, whatever it touches.
    EXPECT_TRUE(calc::segment_clear_of_contour(1.0f, c, {0, 0}, {0.05f, 0}).clear);
}

TEST(OffsetHelpers, RecentLoopCheck) {
    // The path goes out and comes back onto its own segment at point 4.
    const Contour spike{{0, 0}, {4, 0}, {6, 0}, {6, 2}, {5, 0.03f}, {8, 0}, {9, 0}};
    EXPECT_TRUE(calc::recent_loop_check(3, spike, 4));
    EXPECT_FALSE(calc::recent_loop_check(1, spike, 4));  // window too short to reach back
    EXPECT_FALSE(calc::recent_loop_check(3, spike, 3));
    EXPECT_FALSE(calc::recent_loop_check(10, spike, 0));  // first and last points: nothing
    EXPECT_FALSE(calc::recent_loop_check(10, spike, 6));
    const Contour few{{0, 0}, {4, 0}, {6, 0}, {5, 0}};
    EXPECT_FALSE(calc::recent_loop_check(10, few, 3));
}

TEST(OffsetHelpers, SortAndMidpoint) {
    Contour pts{{5, 0}, {1, 0}, {3, 0}, {0, 1}, {-1, 0}};
    calc::sort_by_distance({0, 0}, pts);
    const Contour sorted{{1, 0}, {0, 1}, {-1, 0}, {3, 0}, {5, 0}};  // equal distances keep their order
    EXPECT_EQ(pts, sorted);

    const Contour path{{0, 0}, {4, 0}, {4, 1}, {7.995f, 1}, {8, 5}};
    // Lengths 4, 1, 3.995, 4.005: the last, and the earlier 4 loses to the later 3.995 within 0.01.
    EXPECT_EQ(calc::longest_segment_midpoint(4, 0, path), (Point{7.9975f, 3, 0}));
    EXPECT_EQ(calc::longest_segment_midpoint(3, 0, path), (Point{5.9975f, 1, 0}));
    EXPECT_EQ(calc::longest_segment_midpoint(2, 0, path), (Point{2, 0, 0}));
}

TEST(OffsetHelpers, MergeKeepsTheBoundaryOfTheRegion) {
    // Two overlapping clockwise squares inside a counter-clockwise one: the islands unite.
    const std::vector<Contour> pieces{ccw_square(0, 0, 20), cw_square(4, 4, 6), cw_square(8, 6, 6)};
    const calc::MergedContours m = calc::merge_offset_contours(pieces);
    ASSERT_FALSE(m.failed);
    const std::vector<Contour> loops = split(m.points);
    ASSERT_EQ(loops.size(), 2u);
    for (const Point& p : loops[1]) {
        // The union's boundary: no point inside either square.
        EXPECT_FALSE(p.x > 4.001f && p.x < 9.999f && p.y > 4.001f && p.y < 9.999f) << p.x << " " << p.y;
        EXPECT_FALSE(p.x > 8.001f && p.x < 13.999f && p.y > 6.001f && p.y < 11.999f) << p.x << " " << p.y;
    }
    EXPECT_TRUE(has_point(loops[1], {10, 6}));
    EXPECT_TRUE(has_point(loops[1], {8, 10}));
    // A single contour is copied through.
    const calc::MergedContours one = calc::merge_offset_contours(std::vector<Contour>{ccw_square(0, 0, 1)});
    EXPECT_EQ(one.points.size(), 6u);
}

}  // namespace
