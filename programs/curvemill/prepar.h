// The preparation of a curvemill run `prepar`: curves (curve file or part base), drill points, the
// approach rule, the limit polygon, contours, duplicates, clipping, the curve box and the clearance.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "programs/curvemill/curvemill.h"

namespace curvemill {

inline constexpr int kMaxCurvePoints = 50000;      // the curve point list
inline constexpr float kCurveSeparatorZ = 99988.0f;  // "a point whose z is 99988 or more separates two curves"

// A contour of the point arrays: 0-based indices of its first and last point.
struct ContourSpan {
    int first = -1;
    int last = -1;
    bool duplicate = false;
    int count() const { return last - first + 1; }
};

// The curve list split at its separators into contours, their points (z raised by the offset)
// appended to points; an empty last contour, then a single-point last one, are dropped.
std::vector<ContourSpan> split_contours(std::span<const Point> list, float z_offset, std::vector<Point>& points);
// The duplicate tolerance: min(0.2, smallest opening of the contours of at most five points) - 0.01,
// and 0.01 when that is negative.
float duplicate_tolerance(std::span<const Point> points, std::span<const ContourSpan> contours);
// Flags every earlier contour that a later one of the same count repeats, either way round.
void mark_duplicates(std::span<const Point> points, std::span<ContourSpan> contours, float tolerance);

// Whether the point lies inside the closed polygon (its last point joined to its first); fewer than
// 3 points, or a point outside the polygon's box, is outside.
bool point_in_polygon(const Point& p, std::span<const Point> polygon);
// The first polygon edge, in order, that the segment a-b crosses gives the crossing, z interpolated
// along the segment; none for a segment shorter than 0.1 in the plane.
std::optional<Point> intseg(std::span<const Point> polygon, const Point& a, const Point& b);
// The records of the clipped contours, each contour between separators: every point inside the
// polygon (every point when there is no polygon); leaving it adds the crossing and a separator.
std::vector<Point> clip_contours(std::span<const Point> points, std::span<const ContourSpan> contours,
                                 const std::vector<Point>* polygon);

// The curve file read and sampled, points moved from the CAD frame into the calculation frame.
void lecrbs(std::string_view file_name, std::vector<Point>& points);
// The display points of the part base's active curve entities, each entity ended by a separator.
void crbbas(std::vector<Point>& points);

// The phase.
void prepar();

}  // namespace curvemill
