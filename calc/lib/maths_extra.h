// Geometry library, further routines: sorts of real arrays, space and circle routines, band crossings,
// the deepest point of a region, the shortest hop path over a point cloud, and a console cursor move.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "calc/lib/maths.h"
#include "calc/lib/points.h"

namespace calc {

// Points of an arc tangent to p1->p2 at p1 through p3.
struct TangentArc {
    Contour points;       // the arc from p3's abscissa back to p1; the single point (0, 0, 0) on failure
    float radius = 0.0f;  // the circle's radius, enlarged where needed
    bool failed = false;  // p1 = p2, the three points in line, or p3 on the tangent
};

// A hop path from the first point to the last.
struct HopPath {
    std::vector<int> path;  // positions in the list, from 0 to the last; empty when none was found
    float length = 0.0f;    // its length; 0 when none was found
};

// Ascending insertion sorts; equal keys keep their order. The companion array moves alongside and must
// hold at least as many values as a.
void sort_reals(std::span<float> a);
void sort_reals_with_indices(std::span<float> a, std::span<int> b);
// Ascending Shell sorts with int(log2 n) passes; equal keys are swapped.
void shell_sort_reals(std::span<float> a);
void shell_sort_reals_with_values(std::span<float> a, std::span<float> b);

// Distance between the lines p1p2 and p3p4; 99999.0 for parallel lines.
float line_line_distance(const Point& p1, const Point& p2, const Point& p3, const Point& p4);
// (b - a) x (d - c).
Point cross_product(const Point& a, const Point& b, const Point& c, const Point& d);
// |u . (v x w)|.
float triple_product_abs(const Point& u, const Point& v, const Point& w);
// (r1 . p, r2 . p, r3 . p).
Point matrix_vector_product(const Point& p, const Point& r1, const Point& r2, const Point& r3);

// Sign of the plane cross product (b - a) x (d - c), 0 when its magnitude is below 0.0001.
int direction_turn_sign(const Point& a, const Point& b, const Point& c, const Point& d);
// Chord of a circle of radius r at depth h (0 <= h <= 2r); 0 for r <= 0 and for a depth outside.
float chord_length(float r, float h);
// Crossings of the circle round centre with the line x = c (mode 1: ordinates y +- t) or y = c (any
// other mode: abscissae x +- t); 99999.0 twice when the line misses the circle.
std::pair<float, float> circle_axis_line_intersection(int mode, float r, const Point& centre, float c);
// Centre of a circle of radius |r| through a and b: to the left of a->b for r >= 0, to the right for
// r < 0; the midpoint when ab is longer than 2|r| (a itself when a = b).
Point circle_centre(const Point& a, const Point& b, float r);
// The crossings of two circles: with r1 >= 0 the first lies to the right of centre 1 -> centre 2;
// 99999.0 for all four coordinates when the circles do not meet or share their centre.
std::pair<Point, Point> circle_intersection(const Point& c1, float r1, const Point& c2, float r2);
TangentArc tangent_arc_points(const Point& p1, const Point& p2, const Point& p3);
// Crossings of the axis-parallel segment s with the band of half-width r round segment e (at most 8,
// unsorted, not clipped to s); none when s is neither vertical nor horizontal.
Contour band_intersections(float r, const Segment& s, const Segment& e);
// The deepest point of a region of several contours; ends[i] is one past the last point of contour i.
DeepestPoint deepest_point_in_region(std::span<const Point> list, std::span<const int> ends);
// Shortest hop path from the first point to the last, with the hop limit raised from a towards b;
// more than 300 points stop the program.
HopPath shortest_path(float a, float b, std::span<const Point> list);
// Moves the console cursor two lines up.
void console_cursor_up();

}  // namespace calc
