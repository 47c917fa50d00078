#include "calc/zrough/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "testkit/testkit.h"

namespace {

using calc::Contour;
using calc::Point;

// The 100 x 50 rectangle, counter-clockwise and closed.
const Contour kRect{{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}};

class RampEntry : public ::testing::Test {
protected:
    void TearDown() override {
        tvk::set_console_sink({});
        tvk::unit_close_all();
    }
    Contour write(int direction, float angle, const Contour& c, Point entry, float top = 10.0f, float level = 0.0f) {
        const std::string file = dir.file("first.tmp");
        calc::write_ramp_entry(direction, angle, c, 0, static_cast<int>(c.size()) - 1, entry, top, level, file);
        Contour out;
        EXPECT_EQ(tvk::unit_open_binary(60, file, false), 0);
        for (;;) {
            float x, y, z;
            const tvk::ReadItem items[] = {&x, &y, &z};
            if (tvk::unit_read_record(60, items) != 0) break;
            out.push_back({x, y, z});
        }
        tvk::unit_close(60);
        return out;
    }
    // The ramp records (no level mark), from the top down.
    static Contour ramp_of(const Contour& f) {
        Contour r;
        for (const Point& p : f)
            if (!calc::is_level_mark(p.z)) r.push_back(p);
        return r;
    }
    static float plane_length(const Contour& r) {
        float sum = 0.0f;
        for (std::size_t i = 0; i + 1 < r.size(); ++i) sum += std::hypot(r[i + 1].x - r[i].x, r[i + 1].y - r[i].y);
        return sum;
    }
    testkit::TempDir dir;
};

TEST_F(RampEntry, AnglesAreHeldBetweenTheirBounds) {
    const Contour steep = write(1, 90.0f, kRect, {50, 0});
    const Contour r = ramp_of(steep);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], (Point{50, 0, 0}));
    EXPECT_EQ(r[0].z, 10.0f);
    EXPECT_NEAR(r[0].x, 50.0f - 10.0f / std::tan(89.0f * 0.01745f), 1e-3f);
    // 0 degrees climbs at 0.05: h / tan(a) of ramp, round the contour many times.
    const Contour flat = ramp_of(write(1, 0.0f, kRect, {50, 0}));
    EXPECT_NEAR(plane_length(flat), 10.0f / std::tan(0.05f * 0.01745f), 2.0f);
    EXPECT_GT(flat.size(), 100u);
    for (std::size_t i = 0; i + 1 < flat.size(); ++i) EXPECT_GE(flat[i].z, flat[i + 1].z);
}

TEST_F(RampEntry, ClimbLengthOnRectangles) {
    for (const float angle : {5.0f, 10.0f, 30.0f, 60.0f})
        for (const float height : {0.5f, 3.0f, 20.0f}) {
            const Contour r = ramp_of(write(-1, angle, kRect, {30, 50}, height, -height));
            EXPECT_NEAR(plane_length(r), 2.0f * height / std::tan(angle * 0.01745f), 1e-3f * (1 + height)) << angle;
            EXPECT_EQ(r.front().z, height);
            EXPECT_EQ(r.back(), (Point{30, 50, -height}));
        }
}

TEST_F(RampEntry, FileLayoutAndEntryIndex) {
    // Direction 1, entry inside the first segment: the ramp climbs back to (0,0) and round; the contour
    // follows from the segment's end, all the way round, and closes on the entry point.
    Contour f = write(1, 30.0f, kRect, {50, 0});
    Contour contour(f.begin() + static_cast<long>(ramp_of(f).size()), f.end());
    ASSERT_EQ(contour.size(), 6u);
    const Contour want{{100, 0}, {100, 50}, {0, 50}, {0, 0}, {0, 0}, {50, 0}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(contour[i].x, want[i].x);
        EXPECT_EQ(contour[i].y, want[i].y);
        EXPECT_EQ(contour[i].z, -99999.0f);
    }
    // An entry exactly on the first point stops the search there, before the closing segment that
    // ends on the same point.
    f = write(1, 30.0f, kRect, {0, 0});
    contour.assign(f.begin() + static_cast<long>(ramp_of(f).size()), f.end());
    EXPECT_EQ(contour.front(), (Point{100, 0, -99999.0f}));
    EXPECT_EQ(contour.back(), (Point{0, 0, -99999.0f}));
    // Direction -1 with the entry on the last segment: entry index last; the walk wraps to the first
    // point after one step, and the contour runs backwards.
    f = write(-1, 45.0f, kRect, {0, 25}, 30.0f);
    const Contour r = ramp_of(f);
    EXPECT_EQ(r.back(), (Point{0, 25, 0}));
    EXPECT_EQ(r[r.size() - 2], (Point{0, 0, 25.0f * std::tan(45.0f * 0.01745f)}));
    EXPECT_EQ(r[r.size() - 3].x, 0.0f);  // the first point again, no climb
    EXPECT_EQ(r[r.size() - 4].y, 0.0f);
    EXPECT_GT(r[r.size() - 4].x, 0.0f);  // then on along the first segment
    contour.assign(f.begin() + static_cast<long>(r.size()), f.end());
    const Contour back{{0, 50}, {100, 50}, {100, 0}, {0, 0}, {0, 0}, {0, 25}};
    ASSERT_EQ(contour.size(), back.size());
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(contour[i], (Point{back[i].x, back[i].y, -99999.0f}));
}

TEST_F(RampEntry, OverflowsGrowTheAngleAndEnd) {
    int shown = 0;
    tvk::set_console_sink([&](std::string_view text) {
        if (text.find("kb > 5000 !") != std::string_view::npos) ++shown;
    });
    // 100000 to climb at 0.05 degrees needs far more than 5000 points: the angle grows until it fits.
    const Contour r = ramp_of(write(1, 0.0f, kRect, {50, 0}, 100000.0f));
    EXPECT_GT(shown, 0);
    EXPECT_LT(r.size(), 5001u);
    EXPECT_EQ(r.front().z, 100000.0f);
    // Too high even at 89 degrees: after a bounded number of tries, a plain entry.
    shown = 0;
    const Contour plain = ramp_of(write(1, 0.0f, kRect, {50, 0}, 1e9f));
    EXPECT_LE(shown, 25);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], (Point{50, 0, 0}));
    // A contour of no length: a plain entry, then the contour and the entry point.
    const Contour dot{{5, 5}, {5, 5}, {5, 5}};
    const Contour f = write(1, 10.0f, dot, {5, 5});
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], (Point{5, 5, 0}));
    EXPECT_EQ(f[4], (Point{5, 5, -99999.0f}));
}

}  // namespace
