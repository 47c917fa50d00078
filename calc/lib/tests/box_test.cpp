/*
 * Checks the rectangle type from its empty state through growth by points and boxes to its overlap
 * and containment tests. Sides are compared with exact equality, which works because adding only
 * picks among the given coordinates.
 */
#include "calc/lib/box.h"

#include <gtest/gtest.h>

namespace {

using calc::Box;
using calc::Point;

TEST(Box, EmptyMeetsAndHoldsNothingUntilAPointIsAdded) {
    Box b;
    EXPECT_TRUE(b.empty());
    EXPECT_FALSE(b.contains({0, 0}));
    const Box everywhere{-1e30f, 1e30f, -1e30f, 1e30f};
    EXPECT_FALSE(b.meets(everywhere));
    EXPECT_FALSE(everywhere.meets(b));
    // An empty box has no sides to move outwards, so a margin must not turn it into a real area.
    EXPECT_TRUE(b.grown(5.0f).empty());
    // Far from the origin the first point still sets every side.
    b.add(Point{-2.0e6f, 3.0e6f});
    EXPECT_FALSE(b.empty());
    EXPECT_EQ(b.xmin, -2.0e6f);
    EXPECT_EQ(b.xmax, -2.0e6f);
    EXPECT_EQ(b.ymin, 3.0e6f);
    EXPECT_EQ(b.ymax, 3.0e6f);
    EXPECT_TRUE(b.contains({-2.0e6f, 3.0e6f}));
}

TEST(Box, GrowsByPointsAndBoxes) {
    Box b;
    // The extremes come from different points: xmax 3 from the first, xmin -1 and ymax 4 from the
    // second, ymin -5 from the third.
    for (const Point& p : {Point{3, 1}, Point{-1, 4}, Point{2, -5}}) b.add(p);
    EXPECT_EQ(b.xmin, -1.0f);
    EXPECT_EQ(b.xmax, 3.0f);
    EXPECT_EQ(b.ymin, -5.0f);
    EXPECT_EQ(b.ymax, 4.0f);
    Box u = b;
    u.add(Box{});  // an empty box adds nothing
    EXPECT_EQ(u.xmin, b.xmin);
    EXPECT_EQ(u.ymax, b.ymax);
    // The sides are given as xmin, xmax, ymin, ymax. Only xmax moves here, from 3 to 10; ymin
    // stays -5 because 0 lies inside.
    u.add(Box{0, 10, 0, 1});
    EXPECT_EQ(u.xmax, 10.0f);
    EXPECT_EQ(u.ymin, -5.0f);
}

TEST(Box, MeetsAndContainsCountTheEdges) {
    const Box b{0, 10, 0, 5};
    const struct {
        Box other;
        bool meets;
    } cases[] = {
        {{10, 20, 5, 6}, true},       // corner on corner
        {{10.001f, 20, 0, 5}, false},  // just right of it
        {{-3, -0.001f, 0, 5}, false},  // just left of it
        {{2, 3, -4, -0.5f}, false},    // below it
        {{2, 3, 1, 2}, true},          // inside it
        {{-1, 11, -1, 6}, true},       // round it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(b.meets(c.other), c.meets) << c.other.xmin << " " << c.other.ymin;
        // Overlap must not depend on which box is asked.
        EXPECT_EQ(c.other.meets(b), c.meets);
    }
    EXPECT_TRUE(b.contains({10, 5}));
    EXPECT_FALSE(b.contains({10, 5.001f}));
    EXPECT_TRUE(b.grown(0.5f).contains({10.5f, -0.5f}));
    EXPECT_FALSE(b.grown(0.5f).contains({10.6f, 0}));
}

}  // namespace
