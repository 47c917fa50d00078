// Indexed forms of the ring tests of the pocket passes, beside their plain loops.
#pragma once

#include <span>

#include "calc/lib/points.h"

namespace zrough {

// contour_revisits_point by a sweep over the points sorted by x: whether two points of first + 2 to
// last - 2 (from 0), more than two apart, lie within 0.00001 of each other in x and in y.
bool contour_revisits_point_by_sweep(std::span<const calc::Point> points, int first, int last);

}  // namespace zrough
