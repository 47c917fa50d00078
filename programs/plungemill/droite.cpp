/*
 * Works out points on lines, unit normals and segment crossings from plain coordinates, keeping no
 * state between calls. The segment test solves both lines for their parameters, rejects crossings
 * outside either segment, then solves again with a touched end nudged along the other segment's
 * normal.
 */
#include "programs/plungemill/droite.h"

#include <cmath>

namespace plunge {
namespace {

constexpr float kEps = 1e-6f;
constexpr float kNudge = 0.01f;  // how far an end point is moved to see on which side it lies

struct Crossing {
    bool parallel = true;
    float t = 0.0f, u = 0.0f;  // P1 + t d1 = Q2 - u d2
};

Crossing solve(float p1x, float p1y, float p2x, float p2y, float q1x, float q1y, float q2x, float q2y) {
    float d1x = p2x - p1x, d1y = p2y - p1y, d2x = q2x - q1x, d2y = q2y - q1y;
    float det = d2y * d1x - d2x * d1y;
    Crossing c;
    // det is |d1| |d2| times the sine of the angle between them, so a zero-length segment also
    // counts as parallel.
    if (std::fabs(det) < kEps) return c;
    float wx = q2x - p1x, wy = q2y - p1y;
    c.parallel = false;
    c.t = (wx * d2y - wy * d2x) / det;
    c.u = (wy * d1x - wx * d1y) / det;
    return c;
}

}  // namespace

void line_point_at(const Point& a, const Point& b, Point& p, const float& t) {
    p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

void line_normal_xy(const float& dx, const float& dy, float& nx, float& ny) {
    float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f) {
        nx = ny = 0.0f;
        return;
    }
    nx = dy / len, ny = -dx / len;
}

void segment_intersection_xy(const float& x1, const float& y1, const float& x2, const float& y2, const float& bx,
                             const float& by, const float& ax, const float& ay, int& ok, float& t) {
    ok = 0;
    Crossing c = solve(x1, y1, x2, y2, ax, ay, bx, by);
    if (c.parallel) return;
    // Written before the range test, so t is also set when ok stays 0; parallel segments leave it
    // untouched.
    t = c.t;
    if (c.t < -kEps || c.t > 1 + kEps || c.u < -kEps || c.u > 1 + kEps) return;
    float n1x, n1y, n2x, n2y;
    line_normal_xy(x2 - x1, y2 - y1, n1x, n1y);
    line_normal_xy(bx - ax, by - ay, n2x, n2y);
    bool stays = true;
    // With (0, 0)-(10, 0) first, n1 is (0, -1) and Q2 = (5, 0) moves to (5, -0.01): from Q1 = (5,
    // 5) u becomes about 0.002 and counts, from (5, -5) about -0.002 and does not.
    if (std::fabs(c.u) < kEps) {  // at Q2
        Crossing m = solve(x1, y1, x2, y2, ax, ay, bx + kNudge * n1x, by + kNudge * n1y);
        stays = !m.parallel && m.u >= 0;
    } else if (std::fabs(1 - c.u) < kEps) {  // at Q1
        Crossing m = solve(x1, y1, x2, y2, ax + kNudge * n1x, ay + kNudge * n1y, bx, by);
        stays = !m.parallel && m.u <= 1;
    } else if (std::fabs(c.t) < kEps) {  // at P1
        // Reached only when the crossing is at neither end of the second segment, whose ends take
        // precedence.
        Crossing m = solve(x1 + kNudge * n2x, y1 + kNudge * n2y, x2, y2, ax, ay, bx, by);
        stays = !m.parallel && m.t >= 0;
    } else if (std::fabs(1 - c.t) < kEps) {  // at P2
        Crossing m = solve(x1, y1, x2 + kNudge * n2x, y2 + kNudge * n2y, ax, ay, bx, by);
        stays = !m.parallel && m.t <= 1;
    }
    ok = stays ? 1 : 0;
}

}  // namespace plunge
