#include "testkit/dropcutter.h"

#include <algorithm>
#include <cmath>

namespace testkit {
namespace {

struct V3 {
    double x, y, z;
};
V3 v3(const PartPoint& p) { return {p.x, p.y, p.z}; }

// The tip height of the drop onto the point at horizontal distance d, or none beyond the radius.
Drop point_drop(const Cutter& c, double d, double z, Contact kind) {
    if (!(d <= c.radius)) return {};
    return {z - c.profile(d), kind};
}

// Largest of a concave function on [a, b] by golden-section search: to the last bits of t, which is
// far below any tolerance the checks use.
template <class F>
double concave_max_at(F f, double a, double b) {
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 200 && b - a > 1e-16; ++i) {
        if (f1 < f2) {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = f(x2);
        } else {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = f(x1);
        }
    }
    return f1 < f2 ? x2 : x1;
}

}  // namespace

double Cutter::profile(double d) const {
    const double flat = radius - corner;
    if (d <= flat) return 0.0;
    const double u = std::min(d - flat, corner);
    return corner - std::sqrt(corner * corner - u * u);
}

void Drop::take(const Drop& other) {
    if (other.contact != Contact::none && (contact == Contact::none || other.z > z)) *this = other;
}

Drop drop_on_vertex(const Cutter& c, double x, double y, const PartPoint& p) {
    return point_drop(c, std::hypot(p.x - x, p.y - y), p.z, Contact::vertex);
}

// Along the edge p + t (q - p) the tip height over a point is z(t) - profile(d(t)): z is linear, d is
// convex and the profile convex and rising, so the height is concave in t on the stretch within the
// radius. Its largest value is found in closed form for the flat and the ball cutter, and by a
// search of the concave function for the bull-nose; at an end of the stretch it is a vertex contact
// or the rim crossing the edge.
Drop drop_on_edge(const Cutter& c, double x, double y, const PartPoint& pp, const PartPoint& qq) {
    const V3 p = v3(pp), q = v3(qq);
    const double ux = p.x - x, uy = p.y - y;
    const double vx = q.x - p.x, vy = q.y - p.y, dz = q.z - p.z;
    const double vv = vx * vx + vy * vy, uv = ux * vx + uy * vy, uu = ux * ux + uy * uy;
    const double r2 = c.radius * c.radius;
    auto height = [&](double t) {
        const double d = std::sqrt(std::max(0.0, uu + 2.0 * uv * t + vv * t * t));
        return p.z + t * dz - c.profile(std::min(d, c.radius));
    };
    if (vv <= 1e-24) {  // vertical: the higher end touches first
        return point_drop(c, std::sqrt(uu), std::max(p.z, q.z), Contact::vertex);
    }
    // The stretch of the edge's line within the radius: d(t)^2 <= R^2.
    const double disc = uv * uv - vv * (uu - r2);
    if (disc < 0.0) return {};
    const double root = std::sqrt(disc);
    const double t0 = std::max(0.0, (-uv - root) / vv), t1 = std::min(1.0, (-uv + root) / vv);
    if (t0 > t1) return {};
    double t = 0.0;
    if (c.corner == 0.0) {
        t = dz >= 0.0 ? t1 : t0;
    } else if (c.corner == c.radius) {
        // With s = t + uv / vv and m^2 the squared distance of the axis from the edge's line in x and y,
        // d^2 = vv s^2 + m^2; the height's slope dz - vv s / sqrt(R^2 - d^2) vanishes at
        // s = dz sqrt(R^2 - m^2) / sqrt(vv (vv + dz^2)).
        const double m2 = std::max(0.0, uu - uv * uv / vv);
        const double s = dz * std::sqrt(std::max(0.0, r2 - m2)) / std::sqrt(vv * (vv + dz * dz));
        t = std::clamp(s - uv / vv, t0, t1);
    } else {
        t = concave_max_at(height, t0, t1);
    }
    // An end of the stretch that is as high (to rounding) is the contact: a corner, or the rim.
    double z = height(t);
    for (const double end : {t0, t1})
        if (height(end) >= z - 1e-12) {
            t = end;
            z = height(end);
            break;
        }
    const bool inner = t > 0.0 && t < 1.0;
    return {z, inner ? Contact::edge : Contact::vertex};
}

// On the plane z = z0 + g . (X - X0) (slope g, gradient length |g|) the torus of the cutter touches
// where its tube, offset by the corner radius along the normal, meets the plane: the tube's centre
// circle rests on the plane raised by r sqrt(1 + |g|^2), at its point uphill by R - r. The contact
// counts when its point lies inside the triangle; on the rim of the triangle the edges take it.
Drop drop_on_facet(const Cutter& c, double x, double y, const Triangle& tri) {
    const V3 a = v3(tri.a), b = v3(tri.b), d = v3(tri.c);
    const double ex = b.x - a.x, ey = b.y - a.y, ez = b.z - a.z;
    const double fx = d.x - a.x, fy = d.y - a.y, fz = d.z - a.z;
    const double nx = ey * fz - ez * fy, ny = ez * fx - ex * fz, nz = ex * fy - ey * fx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0.0) || std::fabs(nz) <= 1e-12 * len) return {};  // degenerate or vertical
    const double gx = -nx / nz, gy = -ny / nz, g = std::hypot(gx, gy);
    const double lift = std::sqrt(1.0 + g * g);
    const double flat = c.radius - c.corner;
    double cx = x + c.corner * gx / lift, cy = y + c.corner * gy / lift;
    if (g > 0.0) {
        cx += flat * gx / g;
        cy += flat * gy / g;
    }
    // Barycentric coordinates of the contact in x and y.
    const double det = ex * fy - ey * fx;
    const double px = cx - a.x, py = cy - a.y;
    const double s = (px * fy - py * fx) / det, t = (ex * py - ey * px) / det;
    if (!(s >= 0.0 && t >= 0.0 && s + t <= 1.0)) return {};
    const double plane = a.z + gx * (x - a.x) + gy * (y - a.y);
    return {plane + c.corner * lift + flat * g - c.corner, Contact::facet};
}

Drop drop_on_triangle(const Cutter& c, double x, double y, const Triangle& t) {
    // Corners first, so that a tie names the simplest contact.
    Drop best;
    best.take(drop_on_vertex(c, x, y, t.a));
    best.take(drop_on_vertex(c, x, y, t.b));
    best.take(drop_on_vertex(c, x, y, t.c));
    best.take(drop_on_edge(c, x, y, t.a, t.b));
    best.take(drop_on_edge(c, x, y, t.b, t.c));
    best.take(drop_on_edge(c, x, y, t.c, t.a));
    best.take(drop_on_facet(c, x, y, t));
    return best;
}

Drop drop_cutter(const Cutter& c, std::span<const Triangle> triangles, double x, double y) {
    Drop best;
    for (const Triangle& t : triangles) {
        // A triangle whose box misses the cutter's square cannot be touched.
        const double r = c.radius;
        if (std::max({t.a.x, t.b.x, t.c.x}) < x - r || std::min({t.a.x, t.b.x, t.c.x}) > x + r ||
            std::max({t.a.y, t.b.y, t.c.y}) < y - r || std::min({t.a.y, t.b.y, t.c.y}) > y + r)
            continue;
        best.take(drop_on_triangle(c, x, y, t));
    }
    return best;
}

}  // namespace testkit
