// Plane and space geometry of the computation programs: distances, projections, crossings, point in
// contour, orientation, thinning and simplification, the deepest point, offsets and arcs.
// Single-precision values throughout; plane routines ignore z and give z = 0.0 in their results.
#pragma once

#include <optional>
#include <span>

#include "calc/lib/points.h"

namespace calc {

// A segment from a to b.
struct Segment {
    Point a;  // start
    Point b;  // end
};

// The point of largest clearance inside a contour.
struct DeepestPoint {
    Point point;                // the probe; (0, 0) when no probe lay inside
    float clearance = -10000.0f;  // its distance from the contour; -10000.0 when no probe lay inside
};

// Vector helpers of points taken as vectors, in single precision.
// The point in the plane (z = 0).
inline Point flat(const Point& p) { return {p.x, p.y, 0.0f}; }
inline Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point cross(const Point& u, const Point& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}
inline float dot(const Point& u, const Point& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// Euclidean distance in space.
float point_distance(const Point& a, const Point& b);
// Distance of p from the line through a and b (space); 99999.0 when a = b.
float point_line_distance(const Point& p, const Point& a, const Point& b);
// Sign of the turn from o->a to o->b: 1 when o lies to the left of a->b, -1 to the right, 0 in line.
int turn_sign(const Point& a, const Point& b, const Point& o);
// 1 when segment ab passes above p at p's abscissa, -1 below, 0 on it, outside it or for a vertical ab.
int crossing_side(const Point& a, const Point& b, const Point& p);
// Signed area, positive when p1, p2, p3 turn counter-clockwise.
float triangle_area(const Point& p1, const Point& p2, const Point& p3);
// The point dividing ab in the ratio k:1 (k = 1 gives the midpoint); no value when k is -1.
Point divide_segment(const Point& a, const Point& b, float k);
// The point at distance d beyond a (end 1) or beyond b (any other end), on the line ab.
Point extend_segment(const Point& a, const Point& b, float d, int end);
// Foot of the perpendicular from p on ab (space), when it lies on the segment.
std::optional<Point> segment_projection(const Point& p, const Point& a, const Point& b);
// Equally spaced points of ab, a and b included (at most 1001); only a and b when fewer than 3 parts fit.
Contour segment_subdivide(const Point& a, const Point& b, float step);
// Crossing point of the plane segments ab and cd (tolerances 1e-7 and 0.002).
std::optional<Point> segment_intersection(const Point& a, const Point& b, const Point& c, const Point& d);
// Whether the plane segments ab and cd come closer than d.
bool segments_near(const Point& a, const Point& b, const Point& c, const Point& d, float dist);
// Angle between the lines ab and cd (space), 0 to pi/2; 99999.0 when one of them has no length.
float line_angle(const Point& a, const Point& b, const Point& c, const Point& d);
// ab moved sideways by d: to the left of a->b for side > 0, to the right for side < 0; no value when
// ab is shorter than 0.00001.
Segment offset_segment(int side, const Point& a, const Point& b, float d);
// Points of the arc from a to b round o, to the chordal tolerance (a and b included, at most 1001).
// A radius below the tolerance reduces the caller's tolerance to the radius.
Contour arc_points(float& tolerance, const Point& o, float radius, const Point& a, const Point& b);
// Mode 0: whether p lies inside the contours of the list (islands count as outside); any other mode: the
// opposite answer. Fewer than 3 points: false in either mode.
bool point_in_contour(int mode, const Point& p, std::span<const Point> list);
// 1 when the interior lies to the left of the direction of travel (counter-clockwise), else -1.
// A test distance d <= 0 becomes 0.2, written back to the caller.
int contour_orientation(std::span<const Point> list, float& d);
// The list without nearly collinear and repeated points (space angles below the threshold).
Contour thin_contour(float threshold, std::span<const Point> list);
// The list simplified so that no dropped point lies farther than the tolerance from its chord.
Contour simplify_contour(float tolerance, std::span<const Point> list);
// The probe of largest clearance inside a closed contour; more than 5000 points stop the program.
DeepestPoint deepest_point(std::span<const Point> list);

}  // namespace calc
