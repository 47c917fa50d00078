#include "calc/zrough/facedrop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "calc/zrough/libbase.h"
#include "foundation/reperef.h"

namespace calc {
namespace {

constexpr double kNone = -std::numeric_limits<double>::infinity();
constexpr float kNothing = -99999.0f;

bool separator(const Point& p) { return p.x > 90000.0f; }

// Calls loop(s, e) for every run s .. e - 1 of the points between separators.
template <class F>
void each_loop(const Point* pts, std::size_t n, F&& loop) {
    for (std::size_t s = 0; s < n;) {
        std::size_t e = s;
        while (e < n && !separator(pts[e])) ++e;
        loop(s, e);
        s = e + 1;
    }
}

// How far above a point at horizontal distance d from the axis the circle rests when the tube touches
// it: c inside the circle, less along the tube beyond it; below 0 past the tool's reach.
double rise(double d, double c, double a) {
    if (d <= a) return c;
    const double e = d - a;
    return e <= c ? std::sqrt(c * c - e * e) : -1.0;
}

double vertex_drop(const Point& p, double x, double y, double c, double a) {
    const double dx = p.x - x, dy = p.y - y, reach = a + c;
    if (dx * dx + dy * dy > reach * reach) return kNone;
    const double r = rise(std::sqrt(dx * dx + dy * dy), c, a);
    return r < 0.0 ? kNone : p.z + r;
}

// Along the edge p + t (q - p), within the reach, the circle's height z(t) + rise(d(t)) is concave: z
// is linear, d convex and rise concave and falling. The flat end has its highest at an end of the
// stretch, the ball in closed form; the bull nose is bracketed by the sign of the slope, and the
// bracket's tangent gives a height that is not below the highest.
double edge_drop(const Point& p, const Point& q, double x, double y, double c, double a) {
    const double ux = p.x - x, uy = p.y - y;
    const double vx = static_cast<double>(q.x) - p.x, vy = static_cast<double>(q.y) - p.y;
    const double dz = static_cast<double>(q.z) - p.z;
    const double vv = vx * vx + vy * vy, uv = ux * vx + uy * vy, uu = ux * ux + uy * uy;
    if (vv <= 1e-24) return kNone;  // a vertical edge: its ends are its contacts
    const double reach = a + c;
    const double disc = uv * uv - vv * (uu - reach * reach);
    if (disc < 0.0) return kNone;
    const double root = std::sqrt(disc);
    const double t0 = std::max(0.0, (-uv - root) / vv), t1 = std::min(1.0, (-uv + root) / vv);
    if (t0 > t1) return kNone;
    auto distance = [&](double t) { return std::sqrt(std::max(0.0, uu + t * (2.0 * uv + vv * t))); };
    auto height = [&](double t) { return p.z + t * dz + std::max(0.0, rise(distance(t), c, a)); };
    double best = std::max(height(t0), height(t1));
    if (c == 0.0) return best;
    if (a == 0.0) {
        // With s = t + uv / vv and m the distance of the axis from the edge's line, d^2 = vv s^2 + m^2 and
        // the slope dz - vv s / sqrt(c^2 - d^2) vanishes at s = dz sqrt(c^2 - m^2) / sqrt(vv (vv + dz^2)).
        const double m2 = std::max(0.0, uu - uv * uv / vv);
        const double s = dz * std::sqrt(std::max(0.0, c * c - m2)) / std::sqrt(vv * (vv + dz * dz));
        return std::max(best, height(std::clamp(s - uv / vv, t0, t1)));
    }
    auto slope = [&](double t) {
        const double d = distance(t);
        if (d <= a) return dz;
        const double e = d - a, g = c * c - e * e;
        return g <= 0.0 ? -std::numeric_limits<double>::infinity() * (uv + vv * t) : dz - e / std::sqrt(g) * (uv + vv * t) / d;
    };
    double lo = t0, hi = t1;
    double slo = slope(lo), shi = slope(hi);
    if (!(slo > 0.0) || !(shi < 0.0)) return best;  // highest at an end
    for (int i = 0; i < 48; ++i) {
        const double mid = 0.5 * (lo + hi);
        const double s = slope(mid);
        if (s > 0.0)
            lo = mid, slo = s;
        else
            hi = mid, shi = s;
    }
    // The tangents at the bracket's ends lie above the concave height over the bracket.
    const double above = std::min(std::isfinite(slo) ? height(lo) + slo * (hi - lo) : std::numeric_limits<double>::infinity(),
                                  std::isfinite(shi) ? height(hi) - shi * (hi - lo) : std::numeric_limits<double>::infinity());
    return std::max(best, std::isfinite(above) ? above : std::max(height(lo), height(hi)));
}

// Whether (px, py) lies inside the loops of the face (each closed, even-odd).
bool inside(const Point* pts, std::size_t n, double px, double py) {
    bool in = false;
    each_loop(pts, n, [&](std::size_t s, std::size_t e) {
        for (std::size_t i = s; i < e; ++i) {
            const Point& u = pts[i];
            const Point& v = pts[i + 1 < e ? i + 1 : s];
            if ((u.y > py) != (v.y > py) && px < (static_cast<double>(v.x) - u.x) * (py - u.y) / (static_cast<double>(v.y) - u.y) + u.x)
                in = !in;
        }
    });
    return in;
}

// The tube resting on the face's plane, where its contact lies inside the face: on a plane of slope g
// the circle rests at its uphill point, and the tube touches c sqrt(1 + |g|^2) above the plane there.
double facet_drop(const DropFaces::Face& f, const Point* pts, double x, double y, double c, double a) {
    if (!f.level) return kNone;
    const double g = std::sqrt(f.gx * f.gx + f.gy * f.gy), lift = std::sqrt(1.0 + g * g);
    double px = x + c * f.gx / lift, py = y + c * f.gy / lift;
    if (g > 0.0) px += a * f.gx / g, py += a * f.gy / g;
    if (!inside(pts, f.count, px, py)) return kNone;
    return f.cz + f.gx * (x - f.cx) + f.gy * (y - f.cy) + a * g + c * lift;
}

// A double rounded up to single precision.
float up(double v) {
    float f = static_cast<float>(v);
    if (static_cast<double>(f) < v) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

}  // namespace

DropFaces::Face drop_face(const Point* pts, std::size_t n) {
    DropFaces::Face f;
    f.count = n;
    f.top = -std::numeric_limits<float>::infinity();
    // The plane of the points by Newell's normal, every loop closed.
    double nx = 0.0, ny = 0.0, nz = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
    std::size_t used = 0;
    each_loop(pts, n, [&](std::size_t s, std::size_t e) {
        for (std::size_t i = s; i < e; ++i) {
            const Point& u = pts[i];
            const Point& v = pts[i + 1 < e ? i + 1 : s];
            f.box.add(u);
            f.top = std::max(f.top, u.z);
            nx += (static_cast<double>(u.y) - v.y) * (static_cast<double>(u.z) + v.z);
            ny += (static_cast<double>(u.z) - v.z) * (static_cast<double>(u.x) + v.x);
            nz += (static_cast<double>(u.x) - v.x) * (static_cast<double>(u.y) + v.y);
            sx += u.x, sy += u.y, sz += u.z, ++used;
        }
    });
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    f.level = used >= 3 && len > 0.0 && std::fabs(nz) > 1e-12 * len;
    if (f.level) {
        f.gx = -nx / nz, f.gy = -ny / nz;
        f.cx = sx / static_cast<double>(used), f.cy = sy / static_cast<double>(used), f.cz = sz / static_cast<double>(used);
    }
    return f;
}

double face_drop(const DropFaces::Face& f, const Point* pts, double x, double y, double c, double a) {
    const std::size_t n = f.count;
    double best = kNone;
    each_loop(pts, n, [&](std::size_t s, std::size_t e) {
        // A loop whose last point repeats its first has its closing edge already.
        const bool closed = e - s >= 2 && pts[s].x == pts[e - 1].x && pts[s].y == pts[e - 1].y && pts[s].z == pts[e - 1].z;
        for (std::size_t i = s; i < e; ++i) {
            best = std::max(best, vertex_drop(pts[i], x, y, c, a));
            if (i + 1 < e)
                best = std::max(best, edge_drop(pts[i], pts[i + 1], x, y, c, a));
            else if (!closed && e - s >= 2)
                best = std::max(best, edge_drop(pts[i], pts[s], x, y, c, a));
        }
    });
    return std::max(best, facet_drop(f, pts, x, y, c, a));
}

DropFaces::DropFaces(const PartBase& base) {
    bool any = false;
    base.each_face([&](int, const BaseEntry& b, int, const BaseFace& f) {
        const std::size_t first = points_.size();
        for (const Point& p : f.points) {
            if (separator(p)) {
                points_.push_back(p);
                continue;
            }
            const float in[3] = {p.x, p.y, p.z};
            float out[3];
            int result = 0;
            tvk::frame_point_direct_f(1, in, out, result);
            points_.push_back({out[0], out[1], out[2]});
        }
        Face face = drop_face(points_.data() + first, points_.size() - first);
        face.first = first;
        face.thickness = b.thickness;
        if (face.box.empty()) {
            points_.resize(first);
            return true;
        }
        thickest_ = any ? std::max(thickest_, b.thickness) : b.thickness;
        thinnest_ = any ? std::min(thinnest_, b.thickness) : b.thickness;
        any = true;
        faces_.push_back(face);
        return true;
    });
}

DropGrid::DropGrid(std::shared_ptr<const DropFaces> faces, float reach) : faces_(std::move(faces)), reach_(reach) {
    const auto& list = faces_->faces();
    Box extent;
    for (const auto& f : list) extent.add(f.box);
    if (list.empty()) return;
    // Cells of a few faces each, between a third of the reach (the cells a query looks at then follow
    // its disc closely, where the faces are dense) and the whole reach (few cells to look at, where
    // they are sparse).
    const double area = (static_cast<double>(extent.xmax) - extent.xmin + reach) * (static_cast<double>(extent.ymax) - extent.ymin + reach);
    const double few = std::sqrt(4.0 * area / static_cast<double>(list.size()));
    cell_ = std::max(static_cast<float>(std::clamp(few, reach / 3.0, static_cast<double>(reach))), 0.25f);
    // A part far larger than the tool keeps to about four million cells.
    if (area / (static_cast<double>(cell_) * cell_) > 4.0e6) cell_ = static_cast<float>(std::sqrt(area / 4.0e6));
    x0_ = extent.xmin, y0_ = extent.ymin;
    nx_ = static_cast<int>((extent.xmax - extent.xmin) / cell_) + 1;
    ny_ = static_cast<int>((extent.ymax - extent.ymin) / cell_) + 1;
    auto col = [&](float x) { return std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), 0, nx_ - 1); };
    auto row = [&](float y) { return std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), 0, ny_ - 1); };
    std::vector<int> count(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
    for (const auto& f : list)
        for (int j = row(f.box.ymin); j <= row(f.box.ymax); ++j)
            for (int i = col(f.box.xmin); i <= col(f.box.xmax); ++i) ++count[static_cast<std::size_t>(j * nx_ + i)];
    start_.assign(count.size(), 0);
    for (std::size_t k = 1; k < count.size(); ++k) start_[k] = start_[k - 1] + count[k - 1];
    items_.assign(static_cast<std::size_t>(start_.back()), 0);
    std::vector<int> fill(start_.begin(), start_.end() - 1);
    for (std::size_t n = 0; n < list.size(); ++n) {
        const auto& f = list[n];
        for (int j = row(f.box.ymin); j <= row(f.box.ymax); ++j)
            for (int i = col(f.box.xmin); i <= col(f.box.xmax); ++i)
                items_[static_cast<std::size_t>(fill[static_cast<std::size_t>(j * nx_ + i)]++)] = static_cast<int>(n);
    }
    for (std::size_t k = 0; k + 1 < start_.size(); ++k)
        std::stable_sort(items_.begin() + start_[k], items_.begin() + start_[k + 1],
                         [&](int p, int q) { return list[static_cast<std::size_t>(p)].top > list[static_cast<std::size_t>(q)].top; });
}

float DropGrid::height(double x, double y, double c, double a, std::vector<unsigned>& seen, unsigned& stamp) const {
    const auto& list = faces_->faces();
    const auto& pts = faces_->points();
    if (list.empty()) return kNothing;
    if (seen.size() != list.size()) seen.assign(list.size(), 0u);
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0u);
        stamp = 1;
    }
    const double reach = a + c + faces_->thickest();
    const int i0 = std::clamp(static_cast<int>(std::floor((x - reach - x0_) / cell_)), 0, nx_ - 1);
    const int i1 = std::clamp(static_cast<int>(std::floor((x + reach - x0_) / cell_)), 0, nx_ - 1);
    const int j0 = std::clamp(static_cast<int>(std::floor((y - reach - y0_) / cell_)), 0, ny_ - 1);
    const int j1 = std::clamp(static_cast<int>(std::floor((y + reach - y0_) / cell_)), 0, ny_ - 1);
    const int ci = std::clamp(static_cast<int>(std::floor((x - x0_) / cell_)), i0, i1);
    const int cj = std::clamp(static_cast<int>(std::floor((y - y0_) / cell_)), j0, j1);
    const double highest_rise = c + faces_->thickest();
    double best = kNone;
    auto cell = [&](int i, int j) {
        const std::size_t k = static_cast<std::size_t>(j * nx_ + i);
        for (int at = start_[k]; at < start_[k + 1]; ++at) {
            const auto n = static_cast<std::size_t>(items_[static_cast<std::size_t>(at)]);
            const DropFaces::Face& f = list[n];
            // Highest first: no face further down the list rests the circle above the best.
            if (f.top + highest_rise <= best) break;
            if (seen[n] == stamp) continue;
            seen[n] = stamp;
            const double cf = c + f.thickness;
            const double dx = std::max({0.0, f.box.xmin - x, x - f.box.xmax}), dy = std::max({0.0, f.box.ymin - y, y - f.box.ymax});
            const double reach_f = a + cf, d2 = dx * dx + dy * dy;
            if (d2 > reach_f * reach_f) continue;
            const double r = rise(std::sqrt(d2), cf, a);
            if (r < 0.0 || f.top + r <= best) continue;
            best = std::max(best, face_drop(f, pts.data() + f.first, x, y, cf, a));
        }
    };
    cell(ci, cj);
    const double reach2 = reach * reach;
    for (int j = j0; j <= j1; ++j) {
        // The cell's nearest point to the axis.
        const double py = std::clamp(y, y0_ + static_cast<double>(j) * cell_, y0_ + static_cast<double>(j + 1) * cell_);
        for (int i = i0; i <= i1; ++i) {
            if (i == ci && j == cj) continue;
            const double px = std::clamp(x, x0_ + static_cast<double>(i) * cell_, x0_ + static_cast<double>(i + 1) * cell_);
            // A cell wholly beyond the reach holds nothing the tool touches; the grid's edge cells hold
            // what lies past the grid too.
            const bool edge = i == 0 || j == 0 || i == nx_ - 1 || j == ny_ - 1;
            if (!edge && (px - x) * (px - x) + (py - y) * (py - y) > reach2) continue;
            cell(i, j);
        }
    }
    return best == kNone ? kNothing : up(best);
}

}  // namespace calc
