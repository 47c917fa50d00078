#include "testkit/partdrop.h"

#include <algorithm>
#include <cmath>

namespace testkit {
namespace {

double top(const Triangle& t) { return std::max({t.a.z, t.b.z, t.c.z}); }

}  // namespace

PartDrop::PartDrop(std::vector<Triangle> triangles, double corner, double radius, double allowance)
    : triangles_(std::move(triangles)), cutter_{radius + allowance, corner + allowance}, allowance_(allowance) {
    if (triangles_.empty()) return;
    double x1 = -1e300, y1 = -1e300;
    x0_ = y0_ = 1e300;
    for (const Triangle& t : triangles_)
        for (const PartPoint& p : {t.a, t.b, t.c}) {
            x0_ = std::min(x0_, double(p.x)), x1 = std::max(x1, double(p.x));
            y0_ = std::min(y0_, double(p.y)), y1 = std::max(y1, double(p.y));
        }
    cell_ = std::max(cutter_.radius, 0.5);
    nx_ = std::max(1, static_cast<int>(std::ceil((x1 - x0_) / cell_)) + 1);
    ny_ = std::max(1, static_cast<int>(std::ceil((y1 - y0_) / cell_)) + 1);
    buckets_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_), {});
    for (std::size_t k = 0; k < triangles_.size(); ++k) {
        const Triangle& t = triangles_[k];
        const double lx = std::min({t.a.x, t.b.x, t.c.x}), hx = std::max({t.a.x, t.b.x, t.c.x});
        const double ly = std::min({t.a.y, t.b.y, t.c.y}), hy = std::max({t.a.y, t.b.y, t.c.y});
        const int i0 = static_cast<int>((lx - x0_) / cell_), i1 = static_cast<int>((hx - x0_) / cell_);
        const int j0 = static_cast<int>((ly - y0_) / cell_), j1 = static_cast<int>((hy - y0_) / cell_);
        for (int j = j0; j <= std::min(j1, ny_ - 1); ++j)
            for (int i = i0; i <= std::min(i1, nx_ - 1); ++i)
                buckets_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)].push_back(
                    static_cast<int>(k));
    }
    // Highest first: the tip never comes higher than a triangle's highest corner, so a search stops
    // at the first triangle below the best drop found.
    for (auto& b : buckets_)
        std::sort(b.begin(), b.end(), [&](int p, int q) { return top(triangles_[static_cast<std::size_t>(p)]) > top(triangles_[static_cast<std::size_t>(q)]); });
}

double PartDrop::lowest_tip(double x, double y) const {
    Drop best;
    if (triangles_.empty()) return best.z;
    // The buckets a disc of the cutter's radius meets: the one under the axis and its neighbours.
    const int ci = static_cast<int>(std::floor((x - x0_) / cell_)), cj = static_cast<int>(std::floor((y - y0_) / cell_));
    for (int j = std::max(0, cj - 1); j <= std::min(ny_ - 1, cj + 1); ++j)
        for (int i = std::max(0, ci - 1); i <= std::min(nx_ - 1, ci + 1); ++i)
            for (int k : buckets_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)]) {
                const Triangle& t = triangles_[static_cast<std::size_t>(k)];
                if (best.contact != Contact::none && top(t) <= best.z) break;
                // Beyond the cutter's reach in x or y: nothing to touch.
                const double r = cutter_.radius;
                if (std::min({t.a.x, t.b.x, t.c.x}) > x + r || std::max({t.a.x, t.b.x, t.c.x}) < x - r ||
                    std::min({t.a.y, t.b.y, t.c.y}) > y + r || std::max({t.a.y, t.b.y, t.c.y}) < y - r)
                    continue;
                best.take(drop_on_triangle(cutter_, x, y, t));
            }
    // The grown cutter's tip lies the allowance under the tool's.
    return best.contact == Contact::none ? best.z : best.z + allowance_;
}

}  // namespace testkit
