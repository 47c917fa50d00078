#include <gtest/gtest.h>

#include "calc/zrough/plunge_detail.h"

namespace {

using zrough::detail::PlungePoint;
using zrough::detail::PlungeRecord;
using zrough::detail::plunge_report;

const zrough::detail::PlungeTexts kTexts{"OUTSIDE", "INSIDE", "STARRED"};

TEST(PlungeReport, NearbyPointsMakeOneGroupWithTheirHeightRange) {
    std::vector<PlungePoint> points = {{10.004f, 5.0f, 3.0f, 1}, {10.0f, 5.006f, 1.0f, 1}, {20, 5, 2, 1}};
    auto r = plunge_report(points, 2.0f, kTexts);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0].type, 2);
    EXPECT_FLOAT_EQ(r.records[0].zmax, 3.0f);
    EXPECT_FLOAT_EQ(r.records[0].zmin, 1.0f);
    EXPECT_FLOAT_EQ(r.records[0].x, 10.004f);  // records are not scaled
    std::vector<std::string> expected = {
        std::string(11, ' '), std::string(11, ' '), "INSIDE", std::string(8, ' '), std::string(8, ' '),
        "           X           Y         ( Zmax    Zmin )", std::string(11, ' '),
        "        20.01        10.00         6.00     2.00",  // lines are in the unit
        "        40.00        10.00         4.00     4.00", std::string(11, ' '), std::string(11, ' ')};
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.notes, std::vector<std::string>{"INSIDE"});
}

TEST(PlungeReport, KindsGiveTheirSectionsTypesAndStar) {
    std::vector<PlungePoint> points = {{1, 1, 5, 0}, {1, 1, 4, 1}, {7, 7, 5, 2}, {7, 7, 3, 2}};
    auto r = plunge_report(points, 1.0f, kTexts);
    ASSERT_EQ(r.records.size(), 2u);
    // Drill points outside first, then the rest; a zone plunge point leads its group: type 1 and "*".
    EXPECT_EQ(r.records[0].type, 3);
    EXPECT_FLOAT_EQ(r.records[0].zmin, 3.0f);
    EXPECT_EQ(r.records[1].type, 1);
    EXPECT_FLOAT_EQ(r.records[1].zmin, 4.0f);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"OUTSIDE", "INSIDE"}));
    EXPECT_EQ(r.lines[15], "         1.00         1.00         5.00     4.00    *");
    EXPECT_EQ(r.lines[r.lines.size() - 3], "STARRED");

    auto empty = plunge_report({}, 1.0f, kTexts);
    EXPECT_EQ(empty.lines, (std::vector<std::string>{std::string(11, ' '), std::string(11, ' ')}));
    EXPECT_TRUE(empty.records.empty());
}

}  // namespace
