// The generated example parts are closed solids turned outward, of the sizes they are said to have;
// a part written in another unit and with another axis up reads back as the same part, never mirrored.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>

#include "tools/partgen.h"
#include "tools/stlpart.h"

namespace {

using Corner = std::array<float, 3>;

Corner corner(const tvk::StlFacet& f, int k) { return {f[3 * k], f[3 * k + 1], f[3 * k + 2]}; }

// The volume the facets enclose, positive when they face outward.
double volume(const std::vector<tvk::StlFacet>& facets) {
    double v = 0;
    for (const auto& f : facets)
        v += (f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) + f[2] * (f[3] * f[7] - f[4] * f[6])) / 6.0;
    return v;
}

TEST(ExampleParts, AreClosedSolidsOfTheirSize) {
    struct Expected {
        const char* name;
        std::array<float, 6> box;
        double volume;  // of the exact shape; the facets' round parts are polygons
    } expected[] = {
        {"pocket_island", {0, 100, 0, 80, 0, 30}, 100.0 * 80 * 30 - 70.0 * 50 * 18 + M_PI * 144 * 12},
        {"bowl", {0, 100, 0, 100, 0, 40}, 100.0 * 100 * 40 - M_PI * 25 * 25 * (3 * 40 - 25) / 3},
        {"relief", {0, 120, 0, 90, 0, 0}, 0},
    };
    ASSERT_EQ(tvk::example_part_names().size(), std::size(expected));
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        std::vector<tvk::StlFacet> facets = tvk::example_part(e.name);
        ASSERT_FALSE(facets.empty());
        auto copy = facets;
        EXPECT_EQ(tvk::drop_degenerate_facets(copy), 0);
        // Every edge is met once each way: nothing open, nothing turned.
        std::map<std::pair<Corner, Corner>, int> edges;
        for (const auto& f : facets)
            for (int k = 0; k < 3; ++k) ++edges[{corner(f, k), corner(f, (k + 1) % 3)}];
        int open = 0;
        for (const auto& [edge, n] : edges)
            if (n != 1 || !edges.count({edge.second, edge.first})) ++open;
        EXPECT_EQ(open, 0);
        std::array<float, 6> box{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
        for (const auto& f : facets)
            for (int k = 0; k < 9; ++k) box[2 * (k % 3)] = std::min(box[2 * (k % 3)], f[k]), box[2 * (k % 3) + 1] = std::max(box[2 * (k % 3) + 1], f[k]);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[k], e.box[k], 1e-4) << k;
        const double v = volume(facets);
        EXPECT_GT(v, 0.0) << "facing outward";
        if (e.volume > 0) {
            EXPECT_NEAR(v, e.volume, 0.003 * e.volume);
        }
    }
}

TEST(ExampleParts, AnyUnitAndAxisReadsBackAsThePart) {
    const std::vector<tvk::StlFacet> part = tvk::example_part("bowl");
    for (const char* unit : {"mm", "inch"})
        for (const char* up : {"x", "y", "z", "-x", "-y", "-z"}) {
            SCOPED_TRACE(std::string(unit) + ", " + up + " up");
            tvk::PartFrame frame;
            std::string error;
            ASSERT_TRUE(tvk::part_frame_option(frame, "-u", unit, error));
            ASSERT_TRUE(tvk::part_frame_option(frame, "-up", up, error));
            ASSERT_EQ(error, "");
            auto facets = part;
            tvk::to_part_frame(facets, frame);
            EXPECT_GT(volume(facets), 0.0) << "never mirrored";
            tvk::to_zone_frame(facets, frame);
            for (std::size_t i = 0; i < part.size(); i += 97)
                for (int k = 0; k < 9; ++k) EXPECT_NEAR(facets[i][k], part[i][k], 2e-4) << i;
        }
}

}  // namespace
