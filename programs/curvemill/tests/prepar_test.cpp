// The preparation phase in the test's own process, on a laid-out zone: what it leaves for the passes.
#include <gtest/gtest.h>

#include <filesystem>

#include "programs/curvemill/prepar.h"
#include "testkit/calcrun.h"
#include "testkit/curvefile.h"
#include "testkit/curverun.h"
#include "testkit/parfile.h"

namespace curvemill {
namespace {

namespace fs = std::filesystem;
using testkit::Xyz;

TEST(Preparation, LeavesTheContoursBetweenSeparatorsAndAFinalOne) {
    testkit::CalcZone z;
    testkit::ParFile par;
    // Value 2 is the 7 in outil7.cur, and value 4 is the radius that the clearance below is built
    // on.
    par.value(2, 7).value(4, 5).value(28, 712).value(37, 0.5f).value(18, 10);
    par.write_scratch(z.tmp());
    testkit::write_file(z.zone_file("outil7.cur"),
                        testkit::points_record(22, {Xyz{0, 0, 0}, Xyz{10, 0, 0}, Xyz{10, 10, 0}}) +
                            testkit::points_record(22, {Xyz{30, 0, 1}, Xyz{40, 0, 1}}));
    // prepar takes no arguments: it finds its input in the zone, so the parameters and the curve
    // file must be written before the call.
    prepar();
    const auto rs = testkit::read_curve_records(z.tmp_file("iso2.dat"));
    std::vector<std::array<float, 3>> got;
    for (const auto& r : rs) {
        got.push_back({r.x, r.y, r.z});
        EXPECT_EQ(r.code, 0);
    }
    const float s = calc::kNoValue;
    // Each contour has a separator on both sides, so two stand together between contours, and one
    // more closes the list: 3 + 2 points, 2 x 2 separators and the final one make 10 records.
    const std::vector<std::array<float, 3>> expected{{s, s, s},  {0, 0, 0},   {10, 0, 0}, {10, 10, 0}, {s, s, s},
                                                     {s, s, s},  {30, 0, 1},  {40, 0, 1}, {s, s, s},   {s, s, s}};
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(fs::exists(z.tmp_file("iso4.tmp")));
    EXPECT_TRUE(run_state().clearance_set);
    // The first contour lies at z 0, so the top comes from the second: 5 + 1 = 6.
    EXPECT_FLOAT_EQ(run_state().clearance, 6.0f);  // radius 5, top 1
}

}  // namespace
}  // namespace curvemill
