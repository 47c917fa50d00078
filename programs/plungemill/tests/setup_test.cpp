// The offset rule, the grid margin and the level reader of the plunge roughing program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/plungemill/setup.h"
#include "testkit/calcrun.h"

namespace plunge {
namespace {

// Each row gives corner rc, radius r and offset d, then the corner, radius and height shift
// expected back. A torus of corner 3 and radius 8 grown by 1 becomes 4 and 9. The shift differs
// from 0 only where a negative offset uses up the corner of a tool that still has a radius left.
TEST(OffsetTool, FlatTorusAndBall) {
    struct Case {
        const char* what;
        float rc, r, d;
        float rc2, r2, shift;
        bool impossible;
    } cases[] = {
        {"torus grown", 3, 8, 1, 4, 9, 0, false},
        {"torus shrunk, corner left", 3, 8, -1, 2, 7, 0, false},
        // The corner goes: a flat end mill of R + rc + d, its heights corrected by rc + d.
        {"torus shrunk past its corner", 1, 8, -1.5f, 0, 7.5f, -0.5f, false},
        {"flat shrunk", 0, 5, -0.5f, 0, 4.5f, -0.5f, false},
        {"flat grown", 0, 5, 3, 3, 8, 0, false},
        {"flat with no allowance", 0, 5, 0, 0, 5, 0, false},
        {"flat shrunk to nothing", 0, 2, -2, 0, 0, 0, true},
        {"ball grown", 4, 0, 1, 5, 0, 0, false},
        // An allowance larger than the ball leaves corner 0, without a message.
        {"ball past its radius", 4, 0, -6, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so that the message of one case cannot be found in the
        // text of the next.
        testkit::ConsoleCapture console;
        // No case expects -1, so an output that offset_tool leaves unset fails the comparison.
        float rc2 = -1, r2 = -1, shift = -1;
        offset_tool(c.rc, c.r, c.d, rc2, r2, shift);
        EXPECT_FLOAT_EQ(rc2, c.rc2) << c.what;
        EXPECT_FLOAT_EQ(r2, c.r2) << c.what;
        EXPECT_FLOAT_EQ(shift, c.shift) << c.what;
        // Checked both ways: the message must appear in the impossible case and stay away in the
        // others.
        EXPECT_EQ(console.text().find("offset impossible") != std::string::npos, c.impossible) << c.what;
    }
}

// The positions' box runs x min, x max, y min, y max, as the part's does. In the last case the
// overhangs are 2, 4, 1 and 5; only the 5 counts, and with 4 * 5 for the radius the margin is 25.
TEST(GridMargin, TheLargestOverhangPlusFourRadii) {
    const float part[6] = {0, 100, 0, 50, -10, 0};
    struct Case {
        const char* what;
        ResultBox res;
        float margin;
    } cases[] = {
        {"inside", {10, 90, 10, 40}, 20},
        {"no positions", {}, 20},
        {"over x min", {-7, 90, 10, 40}, 27},
        {"over y max", {10, 90, 10, 53}, 23},
        {"over several sides: the largest", {-2, 104, -1, 55}, 25},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(grid_margin(c.res, part, 5.0f), c.margin) << c.what;
}

// The return value is the number of points in the level, 0 at the end of the file. Repeated
// separators give no empty level in between.
TEST(LectureNiveau, LevelsEndAtSeparatorsAfterAPoint) {
    testkit::CalcZone zone;
    testkit::write_file(zone.zone_file("in.res"),
                        "      5.00         0         0     0\n"
                        " 99999.000 99999.000 99999.000 -1004\n"  // leading: skipped
                        "     1.000     2.000     3.000 -1001\n"
                        "     4.000     5.000     6.000 -1003\n"
                        " 99999.000 99999.000 99999.000 -1004\n"
                        " 99999.000 99999.000 99999.000 -1004\n"
                        "     7.000     8.000     9.000 -1002");  // no line end: the end of the file ends it
    int status = 0;
    tvk::opensq2(10, "$TVKZONE/in.res", 1, status);
    ASSERT_EQ(status, 0);
    tvk::ScopedUnit open(10);
    float real = 0;
    std::int32_t integer = 0;
    const tvk::ReadItem header[] = {&real, &integer};
    ASSERT_EQ(tvk::unit_read_values(10, header), 0);
    std::vector<calc::Point> points;
    // The header must be read first, since lecture_niveau expects positions; line starts at 1 to
    // count it.
    std::vector<int> codes;
    int line = 1;
    ASSERT_EQ(lecture_niveau(10, "in.res", line, points, codes), 2);
    EXPECT_EQ(points[1].x, 4.0f);
    EXPECT_EQ(codes, (std::vector<int>{-1001, -1003}));
    ASSERT_EQ(lecture_niveau(10, "in.res", line, points, codes), 1);
    // Index 0 now holds the second level's point: each call replaces the points and codes of the
    // one before.
    EXPECT_EQ(points[0].z, 9.0f);
    EXPECT_EQ(codes[0], -1002);
    EXPECT_EQ(line, 7);  // the last line read
    EXPECT_EQ(lecture_niveau(10, "in.res", line, points, codes), 0);
}

}  // namespace
}  // namespace plunge
