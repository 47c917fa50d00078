// Distances, projections and nearest elements. t is the parameter of the foot F = A + t (B - A);
// distances named squared are given squared; a segment AB with |AB|^2 below 1e-6 is degenerate.
#pragma once

#include <span>

#include "programs/plungemill/point.h"

namespace plunge {

void dot_product(const Point& a, const Point& b, float& d);
void cross_product(const Point& a, const Point& b, Point& w);
// To the segment, t clamped; degenerate: to B.
void segment_distance_sq(const Point& a, const Point& b, const Point& p, float& d);
// To the line, t not clamped; degenerate: to B and t = 0.
void line_distance_sq(const Point& a, const Point& b, const Point& p, float& d, float& t);
void line_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t);
// To the segment in x/y (nearest point clamped to A or B), t not clamped; degenerate: to B and t = 0.
void segment_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t);
// To the foot when 0 <= t <= 1, else (and for |AB|^2 not above 1e-6) 99999.
void foot_distance_xy_sq(const Point& a, const Point& b, const Point& p, float& d, float& t);
// To the nearest point of AB in x/y, t clamped; degenerate: to B and t = 0.
void segment_nearest_xy(const Point& a, const Point& b, const Point& p, float& d, float& t);
void distance_3d(const Point& a, const Point& b, float& d);
void distance_xy(const Point& a, const Point& b, float& d);
void distance_3d_sq(const Point& a, const Point& b, float& d);
void xy_distance(const Point& a, const Point& b, float& d);  // squared
void xy_distance_to(const Point& a, const float& x, const float& y, const float& z, float& d);
void norm_sq(const Point& v, float& d);
void vector_between(Point& v, const Point& a, const Point& b);

// Nearest elements of the polyline of points i1 to i2: the smallest value wins, the first among equals.
void nearest_segment(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i);
void nearest_segment_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d,
                        int& i);
void nearest_foot_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i,
                     Point& f);
void nearest_point_on_polyline_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p,
                                  float& d, int& i, Point& f);
void nearest_vertex_xy(std::span<const Point> table, const int& i1, const int& i2, const Point& p, float& d, int& i);
void nearest_segment_vertex(std::span<const Point> table, const int& i1, const int& i2, std::span<const Point> q,
                            const int& j1, const int& j2, int& i, int& j);
// The turning angle of the closed polyline in degrees (about +360 counter-clockwise); printed.
void turning_angle(std::span<const Point> table, const int& i1, const int& i2, float& angle);

}  // namespace plunge
