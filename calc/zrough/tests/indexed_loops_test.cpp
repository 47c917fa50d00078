// The indexed loops against their plain forms: the section-contact test on sections and contours made
// to come within the tolerance of several segments at once, with reference points near some feet only,
// and the revisit test of a ring on contours that come back to their points.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "calc/zrough/loops.h"
#include "calc/zrough/piece.h"
#include "calc/zrough/polyline.h"
#include "calc/zrough/ringindex.h"
#include "calc/zrough/sectionindex.h"

namespace {

using calc::Point;

TEST(SectionContactIndex, AnswersAsThePlainLoopDoes) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    int contacts = 0, runs = 0;
    for (int round = 0; round < 60; ++round) {
        // A section of zigzag polylines and circles, with separators between them.
        std::vector<Point> section;
        const int lines = 1 + round % 4;
        for (int l = 0; l < lines; ++l) {
            const float cx = 50.0f * u(rng), cy = 50.0f * u(rng), r = 2.0f + 20.0f * u(rng);
            const int n = 3 + static_cast<int>(200 * u(rng));
            for (int i = 0; i <= n; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
                const float wob = (i % 2 ? 0.3f : 0.0f) * u(rng);
                section.push_back({cx + (r + wob) * std::cos(a), cy + (r + wob) * std::sin(a), 0.0f});
            }
            section.push_back({99999.0f, 99999.0f, 0.0f});
        }
        // Contour points on, near and away from the section's points and segments.
        std::vector<Point> pts;
        for (int i = 0; i < 400; ++i) {
            const Point& a = section[static_cast<std::size_t>(rng() % section.size())];
            if (a.x > 99990.0f) {
                pts.push_back({99999.0f, 99999.0f, 0.0f});
                continue;
            }
            const float d = (round % 3 == 0 ? 0.02f : 1.0f) * (u(rng) - 0.5f);
            pts.push_back({a.x + d, a.y + (u(rng) - 0.5f) * 0.02f, 0.0f});
        }
        std::vector<Point> refs;
        const int nrefs = round % 5 == 0 ? 1 : static_cast<int>(pts.size() / 4);
        for (int k = 0; k < nrefs; ++k) {
            const Point& p = pts[static_cast<std::size_t>(rng() % pts.size())];
            refs.push_back(round % 5 == 0 ? Point{99999.0f, 99999.0f, 0.0f}
                                          : Point{p.x + 0.5f * (u(rng) - 0.5f), p.y + 0.5f * (u(rng) - 0.5f), 0.0f});
        }
        for (float t : {0.01f, 0.3f, 2.5f}) {
            for (float w : {0.0f, 0.1f, 0.4f}) {
                const zrough::SectionContactIndex index(refs, section, w, t);
                for (int s = 1; s + 10 <= static_cast<int>(pts.size()); s += 7) {
                    const int e = s + static_cast<int>(rng() % 10);
                    const int want = zrough::section_contact(refs, section, pts, s, e, w, t);
                    ASSERT_EQ(index.contact(pts, s, e), want) << round << " " << t << " " << w << " " << s;
                    contacts += want;
                    ++runs;
                }
            }
        }
    }
    // Both answers occur often.
    EXPECT_GT(contacts, runs / 10);
    EXPECT_LT(contacts, runs - runs / 10);
}

TEST(RingRevisits, SweepAnswersAsThePlainLoopDoes) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cell(0, 12);
    int yes = 0, runs = 0;
    zrough::use_reference_loops(true);
    for (int round = 0; round < 300; ++round) {
        // Points on a coarse lattice, so that repeats (exact or within 0.00001) happen.
        std::vector<Point> pts;
        const int n = 3 + round % 40;
        for (int i = 0; i < n; ++i) {
            const float jitter = round % 3 == 0 ? 0.000004f * static_cast<float>(cell(rng) % 3) : 0.0f;
            pts.push_back({static_cast<float>(cell(rng)) * 0.5f + jitter, static_cast<float>(cell(rng) % (1 + round % 12)) + jitter, 0.0f});
        }
        for (int first = 0; first < 3 && first < n; ++first) {
            for (int last : {n - 1, n + 2, n / 2}) {
                const bool want = calc::contour_revisits_point(pts, first, last);
                ASSERT_EQ(zrough::contour_revisits_point_by_sweep(pts, first, last), want) << round;
                yes += want;
                ++runs;
            }
        }
    }
    zrough::reset_loop_choice();
    EXPECT_GT(yes, runs / 10);
    EXPECT_LT(yes, runs - runs / 10);
}

}  // namespace
