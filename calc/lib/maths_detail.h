// Working helpers shared by the geometry routines; not for callers outside the module.
#pragma once

#include <cstddef>
#include <span>

#include "calc/lib/box.h"
#include "calc/lib/maths.h"

namespace calc {

// Square root through double precision, stored as single.
float fsqrt(float v);

// Truncation towards zero, held to +-limit (and to limit for a value that is not a number).
int truncate_to_int(float v, int limit);

// The positions [begin, end) of one contour of a list.
struct Range {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Q is inside when the crossings above it and below it are both odd; only segments within one range
// and without a separator end count.
bool inside_by_crossings(const Point& q, std::span<const Point> list, std::span<const Range> ranges);

// The ring probes of the deepest point over the segments of the ranges, inside the box.
DeepestPoint probe_rings(std::span<const Point> list, std::span<const Range> ranges, const Box& box);

}  // namespace calc
