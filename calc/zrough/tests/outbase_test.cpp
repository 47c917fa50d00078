#include "calc/zrough/outbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "partbase_fixture.h"
#include "testkit/basegen.h"
#include "testkit/dropcutter.h"
#include "testkit/calcrun.h"
#include "testkit/partbase.h"

namespace {

using calc::Point;

class ToolHeights : public PartBaseZone {};

TEST_F(ToolHeights, OverAHorizontalFace) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 10));
    ASSERT_EQ(load(base), 0);
    calc::PartHeights& heights = calc::default_part_heights();
    calc::part_heights_init(2.0f, 0.0f, 1);
    for (auto query : {&calc::PartHeights::height_at_point, &calc::PartHeights::height_at_point_sampled}) {
        EXPECT_FLOAT_EQ(*(heights.*query)(50, 50, 0.0f), 12.0f);
        EXPECT_FLOAT_EQ(*(heights.*query)(50, 50, 0.5f), 12.5f);  // the offset widens the tube
        EXPECT_LT(*(heights.*query)(102.5f, 50, 0.0f), -90000.0f);
    }
    // The exact point query: the ball on the face up to its edge, then rolling over the edge.
    EXPECT_FLOAT_EQ(*calc::height_at_point(99.9f, 50, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ(*calc::height_at_point(101, 50, 0.0f), 10.0f + std::sqrt(3.0f));
    // Sampled, the spheres along the edge stand up to 0.06 above the offset face near it; past the
    // edge the ball rolls over it, between the exact edge and that allowance.
    EXPECT_FLOAT_EQ(*heights.height_at_point_sampled(99.9f, 50, 0.0f), 10.0f + std::sqrt(2.06f * 2.06f - 0.01f));
    const float h = *heights.height_at_point_sampled(101, 50, 0.0f);
    EXPECT_GE(h, 10.0f + std::sqrt(3.0f) - 1e-4f);
    EXPECT_LE(h, 10.0f + std::sqrt(2.06f * 2.06f - 1.0f) + 1e-3f);
    // With an extra radius the flat part of the tool stays on the face over the edge.
    calc::part_heights_init(2.0f, 3.0f, 1);
    EXPECT_FLOAT_EQ(*calc::height_at_point(50, 50, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ(*calc::height_at_point(102, 50, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ(*calc::height_at_point(104, 50, 0.0f), 10.0f + std::sqrt(3.0f));
    EXPECT_FLOAT_EQ(*heights.height_at_point_sampled(102, 50, 0.0f), 12.06f);
    const float torus = *heights.height_at_point_sampled(104, 50, 0.0f);
    EXPECT_GE(torus, 10.0f + std::sqrt(3.0f) - 1e-3f);
    EXPECT_LE(torus, 10.0f + std::sqrt(2.06f * 2.06f - 1.0f) + 1e-3f);
}

// A face with a hole (its loops apart by a separator): the ball rests on the face round the hole, on
// the hole's rim near it, and finds nothing over the hole's middle; a thickness below the tube answers
// as the sampled query does.
TEST_F(ToolHeights, AFaceWithAHoleAndATubeBelowZero) {
    testkit::FacetBase base;
    testkit::FacetFace f = testkit::horizontal_rectangle(0, 100, 0, 100, 10);
    f.points.push_back({99999, 99999, 99999});
    for (const testkit::PartPoint& p : testkit::horizontal_rectangle(30, 70, 30, 70, 10).points) f.points.push_back(p);
    base.add().faces.push_back(f);
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(*calc::height_at_point(20, 50, 0.0f), 12.0f);
    EXPECT_FLOAT_EQ(*calc::height_at_point(31, 50, 0.0f), 10.0f + std::sqrt(3.0f));
    EXPECT_LT(*calc::height_at_point(50, 50, 0.0f), -90000.0f);
    calc::part_heights_init(0.1f, 0.0f, 1);
    EXPECT_EQ(calc::height_at_point(20, 50, -0.5f), calc::default_part_heights().height_at_point_sampled(20, 50, -0.5f));
}

// An index whose codes run far past base.res, or that holds no numbers, costs no more than the
// values the file holds.
TEST_F(ToolHeights, DamagedCodesStayWithinTheValues) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 10));
    base.write(czone.zone());
    std::vector<float> r1(15, 0.0f), r2(15, 0.0f), r3(15, 0.0f);
    r1[0] = 3;
    r2 = {1, 1.9e9f, 0, 100, 0, 100, 10, 10, 0, 0, 10, 0, 0, 0, 0};
    r3 = {std::nanf(""), 1.9e9f, 0, 100, 0, 100, 10, 10, 0, std::nanf(""), 10, 0, 0, 0, 0};
    testkit::write_file(zone_file("base.dim"),
                        testkit::direct_file_bytes("015R ", {testkit::real_record(r1), testkit::real_record(r2),
                                                             testkit::real_record(r3)}));
    ASSERT_EQ(calc::read_part_base(0, 0, 1.0f), 0);
    EXPECT_EQ(calc::part_base_value_count(), 19);
    EXPECT_EQ(calc::part_base_entry(3).start, 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(*calc::height_at_point(50, 50, 0.0f), 12.0f);
}

TEST_F(ToolHeights, ThicknessWidensTheTube) {
    testkit::FacetBase base;
    auto& e = base.add();
    e.faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 10));
    e.thickness = 0.5f;
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    EXPECT_FLOAT_EQ(*calc::height_at_point(50, 50, 0.0f), 12.5f);
}

TEST_F(ToolHeights, OverASphere) {
    testkit::FacetBase base;
    base.add().faces = testkit::upper_half_sphere({50, 50, 0}, 20.0f, 30, 120);
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    for (const float r : {0.0f, 5.0f, 11.0f, 17.0f, 21.0f}) {
        for (const float a : {0.0f, 1.0f, 2.5f}) {
            const float x = 50.0f + r * std::cos(a), y = 50.0f + r * std::sin(a);
            const float exact = std::sqrt(22.0f * 22.0f - r * r);
            const float nz = exact / 22.0f;  // heights err by the normal's errors over its z
            const auto h = calc::height_at_point(x, y, 0.0f);
            ASSERT_TRUE(h.has_value());
            EXPECT_GE(*h, exact - 0.02f / nz) << r << " " << a;
            EXPECT_LE(*h, exact + 0.061f / nz) << r << " " << a;
        }
    }
}

TEST_F(ToolHeights, ProfilesOverACylinder) {
    testkit::FacetBase base;
    base.add().faces = testkit::upper_half_cylinder(-10, 300, 50, 0, 10.0f, 90);
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    auto exact = [](float y) { return std::sqrt(144.0f - (y - 50.0f) * (y - 50.0f)); };
    // Across the axis, slanted: the height depends on y alone.
    float step = 0.5f;
    const auto across = calc::height_profile_along_segment({40, 30, 0}, {60, 70, 0}, 0.0f, step);
    ASSERT_TRUE(across.has_value());
    ASSERT_GT(across->size(), 80u);
    EXPECT_NEAR(across->front().x, 40.0f, 1e-3f);
    EXPECT_NEAR(across->front().y, 30.0f, 1e-3f);
    EXPECT_NEAR(across->back().x, 60.0f, 1e-3f);
    EXPECT_NEAR(across->back().y, 70.0f, 1e-3f);
    for (const Point& p : *across) {
        EXPECT_NEAR(p.x, 40.0f + (p.y - 30.0f) / 2.0f, 1e-3f);
        const float dy = std::fabs(p.y - 50.0f);
        if (dy < 11.8f) {
            const float nz = exact(p.y) / 12.0f;
            EXPECT_GE(p.z, exact(p.y) - 0.02f / nz) << p.y;
            EXPECT_LE(p.z, exact(p.y) + 0.061f / nz) << p.y;
        } else if (dy > 12.1f) {
            EXPECT_LT(p.z, -90000.0f) << p.y;
        }
    }
    // Along the axis, 250 long: three pieces of 83.33, 85 samples each, sharing their ends.
    step = 1.0f;
    const auto along = calc::height_profile_along_segment({10, 50, 0}, {260, 50, 0}, 0.0f, step);
    ASSERT_TRUE(along.has_value());
    ASSERT_EQ(along->size(), 3u * 85u - 2u);
    EXPECT_NEAR((*along)[84].x, 10.0f + 250.0f / 3.0f, 1e-3f);
    for (const Point& p : *along) EXPECT_NEAR(p.z, 12.0f, 0.07f);
    float zero = 0.0f;
    const auto top = calc::max_height_along_segment({20, 30, 0}, {20, 70, 0}, 500.0f, 0.0f, zero);
    EXPECT_EQ(zero, 1.0f);  // a step of 0 becomes 1 in the caller's variable
    EXPECT_TRUE(top.known);
    EXPECT_NEAR(top.height, 500.0f, 1e-3f);  // the ends find nothing: they count as the default
    const auto inside = calc::max_height_along_segment({20, 45, 0}, {20, 55, 0}, -5.0f, 0.0f, step);
    EXPECT_NEAR(inside.height, 12.0f, 0.07f);
    // Shorter than 0.01: two points of the same height.
    const auto dot = calc::height_profile_along_segment({30, 50, 0}, {30.005f, 50, 0}, 0.0f, step);
    ASSERT_EQ(dot->size(), 2u);
    EXPECT_EQ((*dot)[0].z, (*dot)[1].z);
    EXPECT_EQ((*dot)[1].x, 30.005f);
}

// Faces of a real part where the flat cutter was held too low: a steep edge that leaves the
// gathering window in y, and in x, close to the tool's rim (its next sample beyond the window was
// left out), and a sloped face whose corner, moved off the section plane, was moved level.
TEST_F(ToolHeights, NeverBelowTheExactHeightAtFacesOfARealPart) {
    struct Case {
        testkit::Triangle face;
        float x, y;
    };
    const Case cases[] = {
        {{{19.638f, -56.409f, 1.754f}, {19.788f, -56.570f, 19.641f}, {19.638f, -56.409f, 20.246f}}, 20.0f, -61.5f},
        {{{-56.570f, -19.788f, 2.359f}, {-56.570f, -19.788f, 19.641f}, {-56.409f, -19.638f, 20.246f}}, -61.5f, -19.5f},
        {{{-2.5f, -80.0f, 14.33f}, {-2.134f, -57.478f, 14.522f}, {-3.059f, -58.045f, 13.955f}}, -7.5f, -65.0f},
    };
    const testkit::Cutter flat = testkit::Cutter::flat(5);
    for (const Case& c : cases) {
        forget();
        const std::vector<testkit::Triangle> faces{c.face};
        ASSERT_EQ(load(testkit::triangle_base(faces, 0)), 0);
        calc::part_heights_init(0.0f, 5.0f, 1);
        const double exact = testkit::drop_on_triangle(flat, c.x, c.y, c.face).z;
        EXPECT_GE(*calc::height_at_point(c.x, c.y, 0.0f), exact - 1e-4) << c.x << " " << c.y;
        // Along a segment through the point, in x and in y.
        for (const Point& d : {Point{1, 0, 0}, Point{0, 1, 0}}) {
            float step = 0.5f;
            const auto profile =
                calc::height_profile_along_segment({c.x - d.x, c.y - d.y, 0}, {c.x + d.x, c.y + d.y, 0}, 0.0f, step);
            ASSERT_TRUE(profile.has_value());
            for (const Point& p : *profile)
                EXPECT_GE(p.z, testkit::drop_on_triangle(flat, p.x, p.y, c.face).z - 1e-4) << p.x << " " << p.y;
        }
    }
}

// Queries are objects: two part bases with their own queries at once, and one part base queried
// from several threads, each answer bit for bit the one of a single thread.
TEST_F(ToolHeights, SeveralQueriesAtOnce) {
    testkit::FacetBase low, high;
    low.add().faces = testkit::upper_half_sphere({50, 50, 0}, 20.0f, 30, 120);
    high.add().faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 20));
    ASSERT_EQ(load(low), 0);
    high.write(czone.zone());
    calc::PartBase other;
    ASSERT_EQ(other.read(0, 0, 1.0f), 0);
    calc::PartHeights on_low(calc::default_part_base()), on_high(other);
    on_low.init(2.0f, 0.0f, 1);
    on_high.set_tool(1.0f, 0.0f);
    EXPECT_NEAR(*on_low.height_at_point(50, 50, 0.0f), 22.0f, 0.07f);
    EXPECT_FLOAT_EQ(*on_high.height_at_point(50, 50, 0.0f), 21.0f);
    calc::part_heights_init(1.0f, 0.0f, 1);  // the run's own queries, over the same part base as on_low
    EXPECT_EQ(*calc::height_at_point(50, 50, 0.0f), *on_low.height_at_point(50, 50, -1.0f));

    std::vector<Point> points;
    for (int i = 0; i < 40; ++i) points.push_back({20.0f + 1.5f * static_cast<float>(i), 30.0f + static_cast<float>(i % 7) * 6.0f, 0});
    auto answers = [&](calc::PartHeights& h, std::vector<float>& out) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float step = 0.5f;
            out.push_back(*h.height_at_point(points[i].x, points[i].y, 0.0f));
            out.push_back(h.max_height_along_segment(points[i], points[(i + 1) % points.size()], -1.0f, 0.0f, step).height);
        }
    };
    on_low.prepare();
    std::vector<float> alone;
    answers(on_low, alone);
    std::vector<std::vector<float>> each(4);
    std::vector<std::thread> threads;
    for (auto& out : each)
        threads.emplace_back([&, copy = on_low]() mutable { answers(copy, out); });
    for (auto& t : threads) t.join();
    for (const auto& out : each) EXPECT_EQ(std::memcmp(out.data(), alone.data(), alone.size() * sizeof(float)), 0);
}

TEST_F(ToolHeights, NoPartBase) {
    EXPECT_EQ(calc::read_part_base(0, 0, 1.0f), 1);
    calc::part_heights_init(2.0f, 0.0f, 1);
    EXPECT_LT(*calc::height_at_point(0, 0, 0.0f), -90000.0f);
    float step = 1.0f;
    const auto m = calc::max_height_along_segment({0, 0, 0}, {30, 0, 0}, 25.0f, 0.0f, step);
    EXPECT_TRUE(m.known);
    EXPECT_EQ(m.height, 25.0f);
}

TEST_F(ToolHeights, AnOverflowIsUnknownNotEmpty) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(-30000, 30000, 0, 1, 10));
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(0.0f, 40000.0f, 1);
    // Sampled, too many spheres; the exact point query has none to count.
    EXPECT_FALSE(calc::default_part_heights().height_at_point_sampled(0, 0, 0.0f).has_value());
    EXPECT_EQ(calc::height_at_point(0, 0, 0.0f), 10.0f);
    float step = 1.0f;
    const auto m = calc::max_height_along_segment({0, 0, 0}, {5, 0, 0}, 77.0f, 0.0f, step);
    EXPECT_FALSE(m.known);
    EXPECT_EQ(m.height, 77.0f);
}

TEST_F(ToolHeights, AQueryThatIsNoNumberIsUnknown) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 100, 0, 100, 10));
    ASSERT_EQ(load(base), 0);
    calc::part_heights_init(2.0f, 0.0f, 1);
    const float nan = std::nanf("");
    EXPECT_FALSE(calc::height_at_point(nan, 50, 0.0f).has_value());
    EXPECT_FALSE(calc::height_at_point(50, 50, nan).has_value());
    float step = 1.0f;
    const auto m = calc::max_height_along_segment({50, 50, 0}, {nan, 60, 0}, 77.0f, 0.0f, step);
    EXPECT_FALSE(m.known);
    EXPECT_EQ(m.height, 77.0f);
    step = nan;
    EXPECT_FALSE(calc::max_height_along_segment({50, 50, 0}, {60, 60, 0}, 77.0f, 0.0f, step).known);
}

TEST_F(ToolHeights, DumpOfTheOffsetFaces) {
    testkit::FacetBase base;
    base.add().faces.push_back(testkit::horizontal_rectangle(0, 10, 0, 20, 5));
    base.add().active = false;
    base.entries[1].faces.push_back(testkit::horizontal_rectangle(0, 1, 0, 1, 1));
    ASSERT_EQ(load(base), 0);
    testkit::TempDir here(true);
    calc::dump_offset_faces(40, 2.0f, 0.0f);
    const std::string text = testkit::read_file("outil900.res");
    EXPECT_EQ(text.substr(0, 37), "     2.000         0         0     0\n");
    EXPECT_NE(text.find("     0.000     0.000     7.000    -2\n"), std::string::npos);
    EXPECT_NE(text.find("    10.000    20.000     7.000    -2\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 37), " 99999.000 99999.000 99999.000  9999\n");
    ASSERT_EQ(czone.console.lines().size(), 1u);  // the active entry only
}

TEST(ProfilePostProcessing, RaiseToTheEnds) {
    calc::Contour p{{0, 0, 1}, {1, 0, 0.5f}, {2, 0, -99999}, {3, 0, 2}};
    EXPECT_TRUE(calc::raise_profile_to_end(3.0f, p, 1));
    // Raised to the last height 2 (the gap taken as the default 3), then +0.1 at the ends, +0.2 inside.
    EXPECT_EQ(p[0], (Point{0, 0, 2.1f}));
    EXPECT_EQ(p[1], (Point{0, 1, 2.2f}));
    EXPECT_EQ(p[2], (Point{0, 2, 3.2f}));
    calc::Contour low{{0, 0, 1}, {1, 0, 5}};
    EXPECT_FALSE(calc::raise_profile_to_end(3.0f, low, 0));  // the default is not above every height
    calc::Contour steep{{0, 0, 1}, {1, 0, 4}, {2, 0, 1}};
    EXPECT_FALSE(calc::raise_profile_to_lower_end(9.0f, steep, 0));
    EXPECT_EQ(steep[1].z, 4.0f);
    calc::Contour dip{{0, 0, 2}, {1, 0, 0.5f}, {2, 0, 1.5f}, {3, 0, 3}};
    EXPECT_TRUE(calc::raise_profile_to_lower_end(9.0f, dip, 0));
    EXPECT_FLOAT_EQ(dip[1].z, 2.1f);
    EXPECT_FLOAT_EQ(dip[2].z, 2.1f);
    EXPECT_EQ(dip[3].z, 3.0f);
}

}  // namespace
