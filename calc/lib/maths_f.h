// By-reference forms of the geometry routines that other programs call, for code written in that
// style: results in output arguments, point lists as parallel coordinate arrays with a count.
#pragma once

#include <span>

namespace calc {

void point_distance_f(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                      const float& z2, float& distance);
// inside is 1 or 0; the first n values of px and py are the list.
void point_in_contour_f(const int& mode, const float& x, const float& y, int& inside, const int& n,
                        std::span<const float> px, std::span<const float> py);
// found is 1 with the crossing in (x, y), else 0 with (x, y) = (0, 0).
void segment_intersection_f(int& found, const float& x1, const float& y1, const float& x2, const float& y2,
                            const float& x3, const float& y3, const float& x4, const float& y4, float& x,
                            float& y);
// The arrays receive count points; they must hold 1001 (std::length_error otherwise).
void segment_subdivide_f(const float& xa, const float& ya, const float& za, const float& xb, const float& yb,
                         const float& zb, const float& step, int& count, std::span<float> xs,
                         std::span<float> ys, std::span<float> zs);

}  // namespace calc
