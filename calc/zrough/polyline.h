// Tests and measures on the point lists of the roughing passes. Lists are 0-based; a stretch is given
// by its first and last position, both included. Plane routines ignore z.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "calc/lib/points.h"

namespace calc {

// False when a pass point of first..last lies within 0.05 of a whole multiple (1 to 100) of the step
// from a segment of the reference list whose foot falls on the segment; true otherwise.
bool step_multiple_clear(std::span<const Point> reference, std::span<const Point> pass, int first, int last,
                         float step);
// True when two points of first..last, more than 2 apart and not within 2 of either end, coincide.
bool contour_revisits_point(std::span<const Point> points, int first, int last);
// The point of a thin ramp file (records x, y, z) farthest from its first point; (99999, 99999) when
// the file is missing, holds 100 points or more, revisits a point or is wide (clearance 0.2 or more).
Point farthest_contour_point(const std::string& file);
// The sum of the plane distances between consecutive points.
float polyline_length(std::span<const Point> points);
// rise x (length from position index to the end) / total.
float ramp_height_at(std::span<const Point> points, float rise, int index, float total);
// The last candidate within 0.01 of the running minimum: the foot on a segment when it falls on it,
// else the segment's first point. A single point is its own answer; an empty list has none.
std::optional<Point> nearest_point_on_polyline(std::span<const Point> points, const Point& p);

}  // namespace calc
