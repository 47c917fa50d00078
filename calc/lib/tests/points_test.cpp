#include "calc/lib/points.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The result files and the work files of the roughing chain hold 99999.0 for a separator; anything
// above 99990.0 is read as one, 99990.0 itself is still a coordinate.
TEST(Points, SeparatorsAreRecognisedAbove99990) {
    const struct {
        float x;
        bool separator;
    } cases[] = {
        {99999.0f, true},  {99990.01f, true}, {99990.0f, false},
        {89990.0f, false}, {-99999.0f, false}, {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(calc::is_separator(c.x), c.separator) << c.x;
        EXPECT_EQ(calc::is_separator(calc::Point{c.x, 0, 0}), c.separator) << c.x;
    }
    EXPECT_TRUE(calc::is_separator(calc::kNoPoint));
    EXPECT_TRUE(calc::is_separator(calc::kNoPlanePoint));
    EXPECT_EQ(calc::kNoPlanePoint, (calc::Point{99999.0f, 99999.0f, 0.0f}));
}

// "a record whose z is -99990 or less is a cutting point at the level height"
TEST(Points, LevelMarksAreMinus99990OrLess) {
    const struct {
        float z;
        bool mark;
    } cases[] = {{-99999.0f, true}, {-99990.0f, true}, {-99989.99f, false}, {0.0f, false}, {99999.0f, false}};
    for (const auto& c : cases) EXPECT_EQ(calc::is_level_mark(c.z), c.mark) << c.z;
    EXPECT_TRUE(calc::is_level_mark(calc::kLevelMark));
    EXPECT_EQ(calc::kLevelMark, -99999.0f);
}

}  // namespace
