// Working helpers shared by the geometry routines; not for callers outside the module.
#pragma once

#include <cstddef>
#include <span>

#include "calc/lib/maths.h"

namespace calc {

// The point in the plane (z = 0).
inline Point flat(const Point& p) { return {p.x, p.y, 0.0f}; }
inline Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point cross(const Point& u, const Point& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline float dot(const Point& u, const Point& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// Square root through double precision, stored as single.
float fsqrt(float v);

// Truncation towards zero, held to +-limit (and to limit for a value that is not a number).
int truncate_to_int(float v, int limit);

// The positions [begin, end) of one contour of a list.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A growing box of plane points.
struct Box {
    float xmin = 100000.0f;
    float ymin = 100000.0f;
    float xmax = -100000.0f;
    float ymax = -100000.0f;
    void add(const Point& p) {
        xmin = p.x < xmin ? p.x : xmin;
        xmax = p.x > xmax ? p.x : xmax;
        ymin = p.y < ymin ? p.y : ymin;
        ymax = p.y > ymax ? p.y : ymax;
    }
};

// Q is inside when the crossings above it and below it are both odd; only segments within one range
// and without a separator end count.
bool inside_by_crossings(const Point& q, std::span<const Point> list, std::span<const Range> ranges);

// The ring probes of the deepest point over the segments of the ranges, inside the box.
DeepestPoint probe_rings(std::span<const Point> list, std::span<const Range> ranges, const Box& box);

}  // namespace calc
