// The tool-height queries are never below the exact height of the tool over the part base: at points
// and along segments, for the flat, ball and bull-nose cutters, over the example parts and random
// meshes. The exact height is the drop of the cutter onto the triangles plus the corner radius (the
// queries answer for the centre of the corner, the tip is that much lower). The point query is that
// exact height, found nothing where the drop finds nothing, and never above the sampled query it
// replaced.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calc/lib/box.h"
#include "partbase_fixture.h"
#include "testkit/basegen.h"
#include "testkit/dropcutter.h"
#include "testkit/stlfile.h"

namespace {

using calc::Point;

struct Shape {
    const char* name;
    float r;   // the tube radius
    float q2;  // the extra radius
    testkit::Cutter cutter;
};
// D10 cutters.
const Shape kShapes[] = {{"flat", 0.0f, 5.0f, testkit::Cutter::flat(5)},
                         {"ball", 5.0f, 0.0f, testkit::Cutter::ball(5)},
                         {"bull-nose", 1.0f, 4.0f, testkit::Cutter::bull(5, 1)}};

constexpr double kBelow = 1e-4;

class ExactHeights : public PartBaseZone {
protected:
    // Points where an answer lies below the exact height, one line each; the count in `checked`.
    std::string under_estimates(const std::vector<testkit::Triangle>& triangles, const std::vector<Point>& points,
                                int segments, unsigned seed) {
        std::ostringstream out;
        std::mt19937 rng(seed);
        auto check = [&](const Shape& s, const char* query, float x, float y, float h, bool exactly) {
            const testkit::Drop d = testkit::drop_cutter(s.cutter, triangles, x, y);
            ++checked;
            if (d.contact == testkit::Contact::none) {
                if (exactly && h > -90000.0f) out << s.name << " " << query << " at " << x << " " << y << ": " << h << " over nothing\n";
                return;
            }
            const double exact = d.z + s.cutter.corner;
            if (h < exact - kBelow)
                out << s.name << " " << query << " at " << x << " " << y << ": " << h << " below " << exact << "\n";
            if (exactly && h > exact + kBelow)
                out << s.name << " " << query << " at " << x << " " << y << ": " << h << " above " << exact << "\n";
        };
        for (const Shape& s : kShapes) {
            calc::part_heights_init(s.r, s.q2, 1);
            for (const Point& p : points) {
                const auto h = calc::height_at_point(p.x, p.y, 0.0f);
                if (!h) {
                    out << s.name << " point at " << p.x << " " << p.y << ": no answer\n";
                    continue;
                }
                check(s, "point", p.x, p.y, *h, true);
                const auto sampled = calc::default_part_heights().height_at_point_sampled(p.x, p.y, 0.0f);
                if (sampled && *h > *sampled + kBelow)
                    out << s.name << " point at " << p.x << " " << p.y << ": " << *h << " above the sampled " << *sampled << "\n";
            }
            for (int n = 0; n < segments && points.size() > 1; ++n) {
                const Point& a = points[rng() % points.size()];
                const Point& b = points[rng() % points.size()];
                float step = 0.5f;
                const auto profile = calc::height_profile_along_segment(a, b, 0.0f, step);
                if (!profile) continue;
                for (const Point& p : *profile) check(s, "segment", p.x, p.y, p.z, false);
            }
        }
        return out.str();
    }
    int checked = 0;
};

// Points over the triangles' box grown by the cutter's radius, and as many again where the cutter's
// rim passes close to a corner, where edges cross it.
std::vector<Point> sample_points(const std::vector<testkit::Triangle>& ts, int n, unsigned seed) {
    calc::Box box;
    for (const testkit::Triangle& t : ts)
        for (const testkit::PartPoint& p : {t.a, t.b, t.c}) box.add(Point{p.x, p.y, p.z});
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> ux(box.xmin - 5, box.xmax + 5), uy(box.ymin - 5, box.ymax + 5);
    std::uniform_real_distribution<float> turn(0.0f, 6.2831853f), rim(4.7f, 5.3f);
    std::vector<Point> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({ux(rng), uy(rng), 0.0f});
        const testkit::PartPoint& c = ts[rng() % ts.size()].a;
        const float a = turn(rng), r = rim(rng);
        out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0f});
    }
    return out;
}

TEST_F(ExactHeights, OverTheExampleParts) {
    const std::string dir = testkit::example_parts_dir();
    if (dir.empty()) GTEST_SKIP() << "no example parts beside the source tree (../shared/data/parts)";
    // The spider is small and dense: the tool covers much of it at once, so it gets fewer points.
    struct Part {
        const char* name;
        int points, segments;
    };
    for (const Part& part : {Part{"sphere_cutout.stl", 200, 4}, Part{"wheel_in_box.stl", 200, 4}, Part{"spider.stl", 25, 1}}) {
        SCOPED_TRACE(part.name);
        const std::vector<testkit::Triangle> ts = testkit::read_stl(dir + "/" + part.name);
        forget();
        ASSERT_EQ(load(testkit::triangle_base(ts, 50)), 0);
        checked = 0;
        EXPECT_EQ(under_estimates(ts, sample_points(ts, part.points, 3), part.segments, 11), "");
        EXPECT_GT(checked, 6 * part.points);
    }
}

// Triangles of every slope and size, walls and spikes among them, overlapping.
TEST_F(ExactHeights, OverRandomMeshes) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, 40.0f), z(0.0f, 20.0f), near(-4.0f, 4.0f);
        std::vector<testkit::Triangle> ts;
        for (int i = 0; i < 60; ++i) {
            const testkit::PartPoint a{u(rng), u(rng), z(rng)};
            testkit::PartPoint b{a.x + 2 * near(rng), a.y + 2 * near(rng), z(rng)};
            testkit::PartPoint c{a.x + near(rng), a.y + near(rng), z(rng)};
            if (i % 6 == 0) c = {b.x, b.y, a.z};  // a vertical triangle
            ts.push_back({a, b, c});
        }
        forget();
        ASSERT_EQ(load(testkit::triangle_base(ts, 7)), 0);
        EXPECT_EQ(under_estimates(ts, sample_points(ts, 200, seed), 6, seed), "");
    }
}

}  // namespace
