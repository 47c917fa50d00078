/*
 * Measures points against segments, lines and polylines, in space or in x/y, and returns results
 * through reference parameters. foot_parameter projects P onto AB and at turns the parameter into
 * a point; the distance routines differ in how they treat a foot outside the segment. The nearest
 * searches run such a measure over a table range and keep the first smallest value. Distances are
 * squared, apart from distance_3d and distance_xy, so the two kinds must not be compared with each
 * other.
 */
#include "programs/plungemill/distance.h"

#include <cmath>
#include <string_view>

#include "foundation/unitio.h"
#include "programs/plungemill/droite.h"

namespace plunge {
namespace {

constexpr float kDegenerate = 1e-6f;  // |AB|^2 below it: a point, not a segment
// Set against squared distances, so a search that starts from it finds nothing further off than
// about 316 units, the root of 99999.
constexpr float kFar = 99999.0f;

float sq(float v) { return v * v; }
float dist_sq(const Point& a, const Point& b) { return sq(b.x - a.x) + sq(b.y - a.y) + sq(b.z - a.z); }
float dist_xy_sq(const Point& a, const Point& b) { return sq(b.x - a.x) + sq(b.y - a.y); }

// The foot parameter of P on AB, in 3-D or in x/y; false for a degenerate AB.
bool foot_parameter(const Point& a, const Point& b, const Point& p, bool plane, float threshold, bool or_equal,
                    float& t) {
    // With plane set, z drops out of both the length and the projection. For A (0, 0), B (4, 0)
    // and P (1, 3), t is 4 * 1 / 16 = 0.25. t is not limited to 0..1, and it keeps its old value
    // when false is returned.
    float dx = b.x - a.x, dy = b.y - a.y, dz = plane ? 0.0f : b.z - a.z;
    float len = dx * dx + dy * dy + dz * dz;
    if (or_equal ? len <= threshold : len < threshold) return false;
    t = (dx * (p.x - a.x) + dy * (p.y - a.y) + dz * (plane ? 0.0f : p.z - a.z)) / len;
    return true;
}

Point at(const Point& a, const Point& b, float t) {
    Point f;
    line_point_at(a, b, f, t);
    return f;
}

}  // namespace

void dot_product(const Point& a, const Point& b, float& d) { d = a.x * b.x + a.y * b.y + a.z * b.z; }

// The right side is complete before w is written, so w may be the same object as a or b.
void cross_product(const Point& a, const Point& b, Point& w) {
    w = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void segment_distance_sq(const Point& a, const Point& b, const Point& p, float& d) {
    float t = 0.0f;
    if (!foot_parameter(a, b, p, false, kDegenerate, false, t)) {
        d = dist_sq(p, b);
        return;
    }
    d = dist_sq(p, at(a, b, std::fmin(std::fmax(t, 0.0f), 1.0f)));
}

// AB counts as an endless line: with A (0, 0, 0), B (4, 0, 0) and P (6, 3, 0), d is 9 at t 1.5,
// where segment_distance_sq gives 13, measured to B.
void line_distance_sq(const Point& a, const Point& b, const Point& p, float& d, float& t) {
    if (!foot_parameter(a, b, p, false, kDegenerate, false, t)) {
        d = dist_sq(p, b), t = 0.0f;
        return;
    }
    d = dist_sq(p, at(a, b, t));
}

void line_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t) {
    if (!foot_parameter(a, b, p, true, kDegenerate, false, t)) {
        d = dist_xy_sq(p, b), t = 0.0f;
        return;
    }
    d = dist_xy_sq(p, at(a, b, t));
}

// d stops at the segment's ends but t does not: a t of 1.5 tells the caller that P lies past B.
void segment_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t) {
    if (!foot_parameter(a, b, p, true, kDegenerate, false, t)) {
        d = dist_xy_sq(p, b), t = 0.0f;
        return;
    }
    d = t <= 0.0f ? dist_xy_sq(p, a) : t >= 1.0f ? dist_xy_sq(p, b) : dist_xy_sq(p, at(a, b, t));
}

void foot_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t) {
    // Stays so when the foot falls outside AB, which is how a caller sees a miss; for a degenerate
    // AB t is not set either.
    d = kFar;
    if (!foot_parameter(a, b, p, true, kDegenerate, true, t)) return;
    if (t >= 0.0f && t <= 1.0f) d = dist_xy_sq(p, at(a, b, t));
}

void segment_nearest_xy(const Point& a, const Point& b, const Point& p, float& d, float& t) {
    if (!foot_parameter(a, b, p, true, kDegenerate, false, t)) {
        d = dist_xy_sq(p, b), t = 0.0f;
        return;
    }
    // The limited t is handed back, exactly 1 past B, and nearest_point_on_polyline_xy relies on
    // that value.
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    d = dist_xy_sq(p, at(a, b, t));
}

void distance_3d(const Point& a, const Point& b, float& d) { d = std::sqrt(dist_sq(a, b)); }
void distance_xy(const Point& a, const Point& b, float& d) { d = std::sqrt(dist_xy_sq(a, b)); }
void distance_3d_sq(const Point& a, const Point& b, float& d) { d = dist_sq(a, b); }
// Squared, unlike distance_xy.
void xy_distance(const Point& a, const Point& b, float& d) { d = dist_xy_sq(a, b); }
void xy_distance_to(const Point& a, const float& x, const float& y, const float&, float& d) {
    d = sq(x - a.x) + sq(y - a.y);
}
void norm_sq(const Point& v, float& d) { d = v.x * v.x + v.y * v.y + v.z * v.z; }
void vector_between(Point& v, const Point& a, const Point& b) { v = {b.x - a.x, b.y - a.y, b.z - a.z}; }

namespace {

// The segments i to i + 1 of points i1 to i2, by a squared distance; the first smallest below d wins.
template <typename Measure>
void nearest_by(std::span<const Point> table, int i1, int i2, float& d, int& i, Measure measure) {
    // A range with i2 not above i1 has no segment and leaves d and i as the caller set them.
    for (int k = i1; k < i2; ++k) {
        float dk = 0.0f, tk = 0.0f;
        measure(table_point(table, k), table_point(table, k + 1), dk, tk);
        if (dk < d) d = dk, i = k;
    }
}

}  // namespace

void nearest_segment(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i) {
    d = kFar, i = 0;
    nearest_by(table, i1, i2, d, i, [&](const Point& a, const Point& b, float& dk, float&) {
        segment_distance_sq(a, b, p, dk);
    });
}

void nearest_segment_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d,
                        int& i) {
    d = kFar, i = 0;
    nearest_by(table, i1, i2, d, i, [&](const Point& a, const Point& b, float& dk, float& tk) {
        segment_distance_xy_sq(a, b, p, dk, tk);
    });
}

void nearest_foot_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i,
                     Point& f) {
    d = kFar, i = 0;
    nearest_by(table, i1, i2, d, i, [&](const Point& a, const Point& b, float& dk, float& tk) {
        foot_distance_xy_sq(a, b, p, dk, tk);
        // d still holds the best so far, since nearest_by updates it after the measure returns, so
        // f and i change together. When no segment has a foot, f keeps its old value.
        if (dk < d) f = at(a, b, tk);
    });
}

void nearest_point_on_polyline_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p,
                                  float& d, int& i, Point& f) {
    d = 1e37f, i = 0;
    for (int k = i1; k < i2; ++k) {
        const Point &a = table_point(table, k), &b = table_point(table, k + 1);
        float dk = 0.0f, tk = 0.0f;
        segment_nearest_xy(a, b, p, dk, tk);
        // i names the vertex nearest when the end is reached: on the segment from 3 to 4, a tk of
        // 1 gives 4 and a smaller one 3.
        if (dk < d) d = dk, i = tk == 1.0f ? k + 1 : k, f = at(a, b, tk);
    }
}

void nearest_vertex_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i) {
    d = kFar, i = 0;
    for (int k = i1; k <= i2; ++k) {
        float dk = dist_xy_sq(table_point(table, k), p);
        if (dk < d) d = dk, i = k;
    }
}

void nearest_segment_vertex(std::span<const Point> table, const int& i1, const int& i2, std::span<const Point> q,
                            const int& j1, const int& j2, int& i, int& j) {
    // i and j are written only when a pair beats this bound; otherwise the caller's values stay.
    float best = kFar;
    for (int k = i1; k < i2; ++k)
        for (int m = j1; m <= j2; ++m) {
            float dk = 0.0f, tk = 0.0f;
            segment_distance_xy_sq(table_point(table, k), table_point(table, k + 1), table_point(q, m), dk, tk);
            if (dk < best) best = dk, i = k, j = m;
        }
}

void turning_angle(std::span<const Point> table, const int& i1, const int& i2, float& angle) {
    // Over more than nine segments the turns are taken between points four apart, which evens out
    // small jitter.
    const int k = i2 - i1 > 9 ? 4 : 1;
    auto turn = [&](int before, int at_, int after) {
        const Point &p0 = table_point(table, before), &p1 = table_point(table, at_), &p2 = table_point(table, after);
        float ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p1.x, vy = p2.y - p1.y;
        float cross = ux * vy - vx * uy, dot = vx * ux + vy * uy;
        return std::fabs(cross) < 1e-6f ? 0.0f : std::atan2(cross, dot);
    };
    float sum = 0.0f;
    for (int i = i1 + k; i <= i2 - k; i += k) sum += turn(i - k, i, i + k);
    // Closes the loop at i1, taking the last point as a repeat of the first: a counterclockwise
    // square of five points has 3 * 90 degrees from the loop and 90 here, about 360; a clockwise
    // one gives about -360.
    sum += turn(i2 - k, i1, i1 + k);
    angle = sum * 180.0f / 3.1416f;
    const tvk::WriteItem items[] = {std::string_view("angle: "), angle};
    tvk::console_free(items);
}

}  // namespace plunge
