// The indexed gathering of the tool-height queries against the plain loop over every face: heights
// at points and along segments in every direction over a wavy part base of many entries, some with a
// thickness, with and without the extra radius, bit for bit.
#include <cmath>
#include <cstring>
#include <random>

#include "calc/zrough/loops.h"
#include "partbase_fixture.h"
#include "testkit/basegen.h"

namespace {

using calc::Point;

class IndexedGathering : public PartBaseZone {};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(IndexedGathering, GivesTheHeightsOfThePlainLoop) {
    auto base = testkit::height_field_base(
        [](float x, float y) { return 10.0f + 4.0f * std::sin(0.3f * x) * std::cos(0.25f * y) + (x > 20 ? 3.0f : 0.0f); },
        0, 40, 0, 30, 40, 30, 50);
    for (std::size_t k = 0; k < base.entries.size(); k += 3) base.entries[k].thickness = 0.5f;
    ASSERT_EQ(load(base), 0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-5.0f, 45.0f);
    int compared = 0, raised = 0;
    for (float q2 : {0.0f, 1.5f}) {
        calc::part_heights_init(2.0f, q2, 1);
        for (int n = 0; n < 60; ++n) {
            const Point a{u(rng), u(rng), 0.0f};
            // Long and short segments, along the axes and slanted.
            Point b{a.x + 0.1f * u(rng) * static_cast<float>(n % 5), a.y + 0.1f * u(rng) * static_cast<float>(n % 3), 0.0f};
            if (n % 7 == 0) b.y = a.y;
            if (n % 11 == 0) b.x = a.x;
            const float offset = n % 4 == 0 ? 0.5f : 0.0f;
            std::optional<float> h[2];
            std::optional<calc::Contour> profile[2];
            for (int reference = 0; reference < 2; ++reference) {
                zrough::use_reference_loops(reference == 1);
                float step = n % 2 ? 0.5f : 0.0f;
                h[reference] = calc::height_at_point(a.x, a.y, offset);
                profile[reference] = calc::height_profile_along_segment(a, b, offset, step);
            }
            ASSERT_EQ(h[0].has_value(), h[1].has_value());
            if (h[0]) {
                EXPECT_TRUE(same_bits(*h[0], *h[1])) << n;
                raised += *h[0] > -90000.0f;
            }
            ASSERT_EQ(profile[0].has_value(), profile[1].has_value());
            if (!profile[0]) continue;
            ASSERT_EQ(profile[0]->size(), profile[1]->size()) << n;
            for (std::size_t i = 0; i < profile[0]->size(); ++i) {
                const Point &p = (*profile[0])[i], &r = (*profile[1])[i];
                ASSERT_TRUE(same_bits(p.x, r.x) && same_bits(p.y, r.y) && same_bits(p.z, r.z)) << n << " " << i;
                ++compared;
            }
        }
    }
    zrough::reset_loop_choice();
    EXPECT_GT(compared, 1000);
    EXPECT_GT(raised, 40);  // most queries meet the part base
}

}  // namespace
