/*
 * Checks the height at which a tool's tip comes to rest on a triangle, and which feature it
 * touches. Contacts worked by hand fix the exact formulas; random triangles then compare the exact
 * drop with the highest of many single-point drops, which needs no facet or edge formula. The last
 * tests cover the loop over several triangles and the STL reader that supplies real parts.
 */
#include "testkit/dropcutter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "testkit/stlfile.h"
#include "testkit/testkit.h"

namespace {

using testkit::Contact;
using testkit::Cutter;
using testkit::PartPoint;
using testkit::Triangle;

const Cutter kFlat = Cutter::flat(5), kBall = Cutter::ball(5), kBull = Cutter::bull(5, 2);

struct Case {
    const char* what;
    Cutter cutter;
    Triangle triangle;
    double z;
    Contact contact;
};

// Worked by hand at the axis (0, 0); R = 5, the bull-nose's corner 2.
TEST(DropCutter, HandWorkedContacts) {
    const Triangle level{{-20, -20, 2}, {20, -20, 2}, {0, 30, 2}};
    // On this slope the ball's centre stands 5 sqrt(5/4) = 5.590 above the plane at the axis, so
    // its tip is at 0.590. The bull nose has its corner circle 3 from the axis, which adds 3 / 2:
    // 2.236 + 1.5 - 2 = 1.736.
    const Triangle slope{{-20, -20, -10}, {20, -20, 10}, {20, 30, 10}};    // z = x / 2
    // At 4 from the axis the ball's surface is 5 - sqrt(25 - 16) = 2 above its tip, hence 10 - 2 =
    // 8. The bull nose is flat out to 3, so the corner lies 1 into its rounding and the rise is 2
    // - sqrt(4 - 1) = 0.268.
    const Triangle spike{{4, 0, 10}, {20, -1, 0}, {20, 1, 0}};             // a corner 4 from the axis
    const Triangle ledge{{-10, 4, 4}, {10, 4, 4}, {0, 30, -10}};           // a level edge 4 from the axis
    // The rim of radius 5 meets the line y = 3 at x = 4, where the edge is 7 high. The upright
    // plane through the edge cuts the ball in a circle of radius 4, which gives the 4 sqrt(5/4) in
    // the ball's case.
    const Triangle ramp{{-10, 3, 0}, {10, 3, 10}, {0, 30, -20}};           // an edge z = 5 + x / 2, 3 away
    // Seen from above this triangle is only a line, so a facet formula that divides by the
    // normal's z would fail here. The top corner, 2 from the axis, stops the ball at 8 - (5 -
    // sqrt(21)) = 7.583.
    const Triangle wall{{-5, 2, 0}, {5, 2, 0}, {0, 2, 8}};                 // vertical, 2 away
    const double root5 = std::sqrt(5.0), root3 = std::sqrt(3.0), root21 = std::sqrt(21.0);
    const Case cases[] = {
        {"flat on a level facet", kFlat, level, 2, Contact::facet},
        {"ball on a level facet", kBall, level, 2, Contact::facet},
        {"flat on a slope: its rim uphill", kFlat, slope, 2.5, Contact::facet},
        {"ball on a slope: R (sqrt(1 + 1/4) - 1)", kBall, slope, 5 * (root5 / 2 - 1), Contact::facet},
        {"bull on a slope: r sqrt(5/4) + (R - r) / 2 - r", kBull, slope, root5 + 1.5 - 2, Contact::facet},
        {"flat on a corner", kFlat, spike, 10, Contact::vertex},
        {"ball on a corner: 10 - (5 - 3)", kBall, spike, 8, Contact::vertex},
        {"bull on a corner: 10 - (2 - sqrt(3))", kBull, spike, 8 + root3, Contact::vertex},
        {"flat on a level edge", kFlat, ledge, 4, Contact::edge},
        {"ball on a level edge", kBall, ledge, 2, Contact::edge},
        {"bull on a level edge", kBull, ledge, 2 + root3, Contact::edge},
        {"flat on a rising edge: where the rim crosses it, x = 4", kFlat, ramp, 7, Contact::edge},
        {"ball on a rising edge: 5 + 4 sqrt(5/4) - 5", kBall, ramp, 2 * root5, Contact::edge},
        {"flat on a wall: its top corner", kFlat, wall, 8, Contact::vertex},
        {"ball on a wall", kBall, wall, 3 + root21, Contact::vertex},
    };
    for (const Case& c : cases) {
        const testkit::Drop d = testkit::drop_on_triangle(c.cutter, 0, 0, c.triangle);
        EXPECT_NEAR(d.z, c.z, 1e-9) << c.what;
        EXPECT_EQ(d.contact, c.contact) << c.what;
    }
    // Beyond the radius nothing is touched.
    EXPECT_EQ(testkit::drop_on_triangle(kBall, -5.01, 0, spike).contact, Contact::none);
    // The edge at y = 4 is 5.01 away, just past the radius; -1e300 is the height of a drop that
    // touches nothing.
    EXPECT_EQ(testkit::drop_on_triangle(kFlat, 0, -1.01, ledge).z, -1e300);
}

// The drop onto a triangle is the highest drop onto any of its points: sampled densely, no point
// stands above it, and the best sample comes within the sampling's reach of it. The bull-nose with
// a corner next to 0 or to R meets the flat and the ball.
TEST(DropCutter, IsTheHighestDropOntoAnyPointOfTheTriangle) {
    // The fixed seed repeats the same triangles on each run with the same standard library, so a
    // failure can be found again by its n.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-6.0f, 6.0f);
    const Cutter cutters[] = {kFlat, kBall, kBull, Cutter::bull(5, 0.5)};
    int touched = 0;
    for (int n = 0; n < 60; ++n) {
        // Each fifth triangle has its third corner lifted to 9, above the range of the others,
        // which brings in steeper shapes.
        const Triangle t{{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), n % 5 ? u(rng) : 9.0f}};
        const double x = u(rng) / 2, y = u(rng) / 2;
        for (const Cutter& c : cutters) {
            const testkit::Drop exact = testkit::drop_on_triangle(c, x, y, t);
            testkit::Drop sampled;
            constexpr int k = 240;
            for (int i = 0; i <= k; ++i)
                for (int j = 0; i + j <= k; ++j) {
                    // s and w are the shares of the two sides leaving corner a; keeping i + j
                    // within k keeps the point inside the triangle.
                    const double s = double(i) / k, w = double(j) / k;
                    const PartPoint p{float(t.a.x + s * (t.b.x - t.a.x) + w * (t.c.x - t.a.x)),
                                      float(t.a.y + s * (t.b.y - t.a.y) + w * (t.c.y - t.a.y)),
                                      float(t.a.z + s * (t.b.z - t.a.z) + w * (t.c.z - t.a.z))};
                    sampled.take(testkit::drop_on_vertex(c, x, y, p));
                }
            // The test goes one way only: the exact drop may graze a spot between samples, but a
            // touched sample must mean an exact contact.
            if (sampled.contact == Contact::none) continue;
            ++touched;
            ASSERT_NE(exact.contact, Contact::none) << n;
            EXPECT_LE(sampled.z, exact.z + 1e-5) << n << " R " << c.radius << " r " << c.corner;
            // The lower bound is loose because samples lie apart: a side 12 long in x has steps of
            // 0.05. The upper bound leaves room only for rounding, as the points are stored as
            // floats.
            EXPECT_GE(sampled.z, exact.z - 0.15) << n << " R " << c.radius << " r " << c.corner;
        }
        for (const auto& [near, limit] : {std::pair{Cutter::bull(5, 1e-9), kFlat}, std::pair{Cutter::bull(5, 5 - 1e-9), kBall}})
            EXPECT_NEAR(testkit::drop_on_triangle(near, x, y, t).z, testkit::drop_on_triangle(limit, x, y, t).z, 1e-4) << n;
    }
    // Of 240 pairs of triangle and cutter, more than 150 must have touched, so the test cannot
    // pass by skipping.
    EXPECT_GT(touched, 150);
}

TEST(DropCutter, ThePlainLoopTakesTheHighest) {
    const std::vector<Triangle> ts{{{-20, -20, 2}, {20, -20, 2}, {0, 30, 2}},
                                   {{4, 0, 10}, {20, -1, 0}, {20, 1, 0}},
                                   {{40, 40, 50}, {41, 40, 50}, {40, 41, 50}}};  // out of reach
    EXPECT_NEAR(testkit::drop_cutter(kBall, ts, 0, 0).z, 8, 1e-9);
    // From x = -4.5 the raised corner at x = 4 is 8.5 away, so only the level facet at 2 is left.
    EXPECT_NEAR(testkit::drop_cutter(kBall, ts, -4.5, 0).z, 2, 1e-9);
    EXPECT_EQ(testkit::drop_cutter(kBall, ts, 100, 100).contact, Contact::none);
}

TEST(StlFile, ReadsBothForms) {
    testkit::TempDir dir;
    const std::string ascii = dir.file("a.stl"), binary = dir.file("b.stl"), bad = dir.file("c.stl");
    // Mixes both kinds of line end and leaves the last line without one, so the reader has to
    // accept all of that.
    testkit::write_file(ascii,
                        "solid x\r\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 1\n   vertex 1 0 1\n"
                        "   vertex 0 1 1.5\n  endloop\n endfacet\nendsolid x");
    std::string b(84, '\0');
    b.replace(0, 5, "solid");  // a binary file may begin with the word too
    // Byte 80 is the low byte of the little-endian triangle count that follows the 80-byte header,
    // so the file announces one triangle.
    b[80] = 1;
    // The normal comes first, then the three corners. The floats are copied in the machine's own
    // order, which matches the format only on a little-endian machine.
    const float rec[12] = {0, 0, 1, 0, 0, 1, 2, 0, 1, 0, 3, 1};
    b.append(reinterpret_cast<const char*>(rec), sizeof rec).append(2, '\0');
    testkit::write_file(binary, b);
    testkit::write_file(bad, "nothing here");
    const auto a = testkit::read_stl(ascii);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].c.z, 1.5f);
    const auto t = testkit::read_stl(binary);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].b.x, 2.0f);
    EXPECT_EQ(t[0].c.y, 3.0f);
    EXPECT_THROW(testkit::read_stl(bad), std::runtime_error);
}

}  // namespace
