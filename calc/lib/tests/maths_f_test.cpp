/*
 * Checks functions that hand results back through reference arguments against hand-worked values,
 * and that counts too large for the vectors throw.
 */
#include "calc/lib/maths_f.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ByReferenceForms, MatchTheValueForms) {
    float d = 0;
    calc::point_distance_f(1, 2, 3, 4, 6, 15, d);
    // The differences are 3, 4 and 12, and sqrt(9 + 16 + 144) = 13.
    EXPECT_FLOAT_EQ(d, 13.0f);

    // A square with a separator point after it, which the test passes over.
    const std::vector<float> px{0, 10, 10, 0, 0, 99999};
    const std::vector<float> py{0, 0, 10, 10, 0, 99999};
    // Starting at -1, neither valid answer, exposes a call that writes nothing.
    int inside = -1;
    calc::point_in_contour_f(0, 5, 5, inside, 6, px, py);
    EXPECT_EQ(inside, 1);
    calc::point_in_contour_f(1, 5, 5, inside, 6, px, py);
    EXPECT_EQ(inside, 0);
    calc::point_in_contour_f(0, 15, 5, inside, 6, px, py);
    EXPECT_EQ(inside, 0);
    EXPECT_THROW(calc::point_in_contour_f(0, 5, 5, inside, 7, px, py), std::length_error);

    int found = -1;
    float x = -1, y = -1;
    calc::segment_intersection_f(found, 0, 0, 2, 2, 0, 2, 2, 0, x, y);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.0f);
    // Without a crossing, x and y are overwritten with 0, not left at the previous 1.
    calc::segment_intersection_f(found, 0, 0, 1, 0, 0, 1, 1, 1, x, y);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);

    std::vector<float> xs(1001), ys(1001), zs(1001);
    int count = 0;
    // The length is sqrt(125), about 11.18; over 3 that truncates to 3 parts, hence 4 points.
    calc::segment_subdivide_f(0, 0, 0, 10, 0, 5, 3, count, xs, ys, zs);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(xs[3], 10.0f);
    EXPECT_EQ(zs[3], 5.0f);
    EXPECT_FLOAT_EQ(xs[1], 10.0f / 3.0f);
    // Three slots cannot hold those 4 points.
    std::vector<float> small(3);
    EXPECT_THROW(calc::segment_subdivide_f(0, 0, 0, 10, 0, 5, 3, count, small, small, small), std::length_error);
}

}  // namespace
