// Lines of the plane and of space.
#pragma once

#include "programs/plungemill/point.h"

namespace plunge {

// P = A + t (B - A) in x, y and z.
void line_point_at(const Point& a, const Point& b, Point& p, const float& t);
// (nx, ny) = (dy, -dx) / |(dx, dy)|; (0, 0) for a zero direction.
void line_normal_xy(const float& dx, const float& dy, float& nx, float& ny);
// The crossing of the segment (x1, y1)-(x2, y2) with the segment from (ax, ay) to (bx, by), given end
// first. ok = 1 when they cross; t is the crossing's parameter on the first segment. A crossing at an
// end point counts only when it survives moving that end by 0.01 across the other segment.
void segment_intersection_xy(const float& x1, const float& y1, const float& x2, const float& y2, const float& bx,
                             const float& by, const float& ax, const float& ay, int& ok, float& t);

}  // namespace plunge
