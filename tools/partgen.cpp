#include "tools/partgen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tvk {
namespace {

struct P {
    double x, y, z;
};
// A closed loop, counter-clockwise seen from above; its first point is not repeated.
using Loop = std::vector<P>;

class Solid {
public:
    void triangle(const P& a, const P& b, const P& c) {
        facets_.push_back({static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z),
                           static_cast<float>(b.x), static_cast<float>(b.y), static_cast<float>(b.z),
                           static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z)});
    }
    // a, b, c, d counter-clockwise seen from outside.
    void quad(const P& a, const P& b, const P& c, const P& d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // The band between two loops of as many points, `outer` round `inner`, facing up.
    void band(const Loop& outer, const Loop& inner) {
        for (std::size_t i = 0; i < outer.size(); ++i) {
            const std::size_t j = (i + 1) % outer.size();
            quad(outer[i], outer[j], inner[j], inner[i]);
        }
    }
    // The wall from each point of `low` up to the point of `high` above it: outward is to the right of
    // the loop's way round (a solid inside it) unless `inward` (a solid round it, as a pocket's wall).
    void wall(const Loop& low, const Loop& high, bool inward) {
        for (std::size_t i = 0; i < low.size(); ++i) {
            const std::size_t j = (i + 1) % low.size();
            if (inward) quad(low[j], low[i], high[i], high[j]);
            else quad(low[i], low[j], high[j], high[i]);
        }
    }
    // The fan from a centre to a loop, facing up, or down.
    void fan(const P& centre, const Loop& loop, bool up) {
        for (std::size_t i = 0; i < loop.size(); ++i) {
            const std::size_t j = (i + 1) % loop.size();
            if (up) triangle(centre, loop[i], loop[j]);
            else triangle(centre, loop[j], loop[i]);
        }
    }
    std::vector<StlFacet> facets() && { return std::move(facets_); }

private:
    std::vector<StlFacet> facets_;
};

Loop at_height(Loop loop, double z) {
    for (P& p : loop) p.z = z;
    return loop;
}

// Angles round a centre: n even steps, with the corners of the rectangles of half sizes hx, hy, so
// that the loops of one part share their directions and every band between them is whole.
std::vector<double> angles(int n, const std::vector<std::array<double, 2>>& corners) {
    std::vector<double> a;
    for (int i = 0; i < n; ++i) a.push_back(2.0 * std::numbers::pi * i / n);
    for (const auto& [hx, hy] : corners)
        for (double sx : {1.0, -1.0})
            for (double sy : {1.0, -1.0}) {
                double t = std::atan2(sy * hy, sx * hx);
                a.push_back(t < 0 ? t + 2.0 * std::numbers::pi : t);
            }
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end(), [](double u, double v) { return v - u < 1e-9; }), a.end());
    return a;
}

// The rectangle of half sizes hx, hy round (cx, cy), met by the ray of each angle.
Loop rectangle(double cx, double cy, double hx, double hy, const std::vector<double>& a) {
    Loop loop;
    for (double t : a) {
        const double c = std::cos(t), s = std::sin(t);
        const double r = std::min(std::abs(c) > 1e-12 ? hx / std::abs(c) : 1e300, std::abs(s) > 1e-12 ? hy / std::abs(s) : 1e300);
        loop.push_back({cx + r * c, cy + r * s, 0.0});
    }
    return loop;
}

Loop circle(double cx, double cy, double r, const std::vector<double>& a) {
    Loop loop;
    for (double t : a) loop.push_back({cx + r * std::cos(t), cy + r * std::sin(t), 0.0});
    return loop;
}

// A block 100 x 80 x 30 with a pocket 70 x 50 whose floor is at 12, round an island of radius 12 up to 24.
std::vector<StlFacet> pocket_island() {
    const double cx = 50, cy = 40, top = 30, floor = 12, island = 24;
    const auto a = angles(96, {{50, 40}, {35, 25}});
    const Loop outer = rectangle(cx, cy, 50, 40, a), pocket = rectangle(cx, cy, 35, 25, a), round = circle(cx, cy, 12, a);
    Solid s;
    s.band(at_height(outer, top), at_height(pocket, top));
    s.wall(at_height(pocket, floor), at_height(pocket, top), true);
    s.band(at_height(pocket, floor), at_height(round, floor));
    s.wall(at_height(round, floor), at_height(round, island), false);
    s.fan({cx, cy, island}, at_height(round, island), true);
    s.wall(at_height(outer, 0), at_height(outer, top), false);
    s.fan({cx, cy, 0}, at_height(outer, 0), false);
    return std::move(s).facets();
}

// A block 100 x 100 x 40 with a spherical cut-out: a sphere of radius 40 round (50, 50, 55), so that
// the cut-out's floor is at 15 and its rim a circle of radius sqrt(40² - 15²) on the top.
std::vector<StlFacet> bowl() {
    const double cx = 50, cy = 50, cz = 55, r = 40, top = 40;
    const auto a = angles(96, {{50, 50}});
    const Loop outer = rectangle(cx, cy, 50, 50, a);
    // Polar angles from the rim down to the bottom.
    const double rim = std::acos((top - cz) / r);
    constexpr int kBands = 24;
    std::vector<Loop> rings;
    for (int k = 0; k < kBands; ++k) {
        const double phi = rim + (std::numbers::pi - rim) * k / kBands;
        Loop ring = circle(cx, cy, r * std::sin(phi), a);
        rings.push_back(at_height(ring, cz + r * std::cos(phi)));
    }
    rings.front() = at_height(rings.front(), top);  // the rim lies on the top exactly
    Solid s;
    s.band(at_height(outer, top), rings.front());
    for (std::size_t k = 0; k + 1 < rings.size(); ++k) s.band(rings[k], rings[k + 1]);
    s.fan({cx, cy, cz - r}, rings.back(), true);
    s.wall(at_height(outer, 0), at_height(outer, top), false);
    s.fan({cx, cy, 0}, at_height(outer, 0), false);
    return std::move(s).facets();
}

// A block 120 x 90 whose top is a free-form relief: two hills, a hollow and a ripple over a plain.
std::vector<StlFacet> relief() {
    const double x1 = 120, y1 = 90, cell = 1.5;
    auto bump = [](double x, double y, double px, double py, double w) {
        return std::exp(-((x - px) * (x - px) + (y - py) * (y - py)) / w);
    };
    auto h = [&](double x, double y) {
        return 14.0 + 12.0 * bump(x, y, 38, 52, 350) + 8.0 * bump(x, y, 88, 30, 180) - 6.0 * bump(x, y, 86, 70, 120) +
               2.5 * std::sin(x / 8.0) * std::cos(y / 10.0);
    };
    const int nx = static_cast<int>(std::lround(x1 / cell)), ny = static_cast<int>(std::lround(y1 / cell));
    auto at = [&](int i, int j) {
        const double x = x1 * i / nx, y = y1 * j / ny;
        return P{x, y, h(x, y)};
    };
    Solid s;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) s.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
    // The edge of the top, counter-clockwise, and the walls and bottom under it.
    Loop edge;
    for (int i = 0; i < nx; ++i) edge.push_back(at(i, 0));
    for (int j = 0; j < ny; ++j) edge.push_back(at(nx, j));
    for (int i = nx; i > 0; --i) edge.push_back(at(i, ny));
    for (int j = ny; j > 0; --j) edge.push_back(at(0, j));
    s.wall(at_height(edge, 0), edge, false);
    s.fan({x1 / 2, y1 / 2, 0}, at_height(edge, 0), false);
    return std::move(s).facets();
}

struct Example {
    const char* name;
    std::vector<StlFacet> (*make)();
};
const Example kExamples[] = {{"pocket_island", pocket_island}, {"bowl", bowl}, {"relief", relief}};

}  // namespace

std::vector<std::string> example_part_names() {
    std::vector<std::string> names;
    for (const Example& e : kExamples) names.emplace_back(e.name);
    return names;
}

std::vector<StlFacet> example_part(const std::string& name) {
    for (const Example& e : kExamples)
        if (name == e.name) return e.make();
    return {};
}

}  // namespace tvk
