// Evaluation of the store's curves and surfaces and of the reader's curve buffer, with the estimates
// by which the sampler chooses its number of points, the axis frames, normals, offset surfaces and
// two polyline utilities.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "calc/lib/points.h"
#include "programs/curvemill/store.h"

namespace curvemill {

using calc::Point;

// Limits of the buffered curves.
inline constexpr int kMaxControlPoints = 21;   // control values of a Bezier or power-form curve
inline constexpr int kMaxNurbsPoints = 10000;  // NURBS control points, and knots
inline constexpr int kMaxNurbsDegree = 29;     // the basis table holds 30 values per order
inline constexpr int kMaxPolylinePoints = 15000;

// A NURBS curve: knots t0 to t(n+p), control points numbered from 0.
struct Nurbs {
    std::vector<float> x, y, z, w;  // control points and their weights
    std::vector<float> knots;       // at least n + p + 1
    int n = 0;                      // number of control points
    int degree = 0;                 // p
    int rational = 0;               // 1: the sums are divided by the sum of the weighted basis
    float u0 = 0.0f, u1 = 1.0f;     // parameter range
};

// The reader's curve buffer: one curve at a time.
struct CurveBuffer {
    std::vector<Point> polyline;                  // types 2 and 22
    std::vector<std::array<double, 3>> control;   // types 1, 4, 5 and 6
    double u0 = 0.0, u1 = 1.0;                    // the range of a type-5 curve
    Nurbs nurbs;                                  // type 9
};

// A 4x3 transform: the 3x3 part column by column, then the translation.
using Transform = std::array<float, 12>;

// Curves of the store.
Point eval_line(const Store& store, int a, float u);
Point eval_arc(const Store& store, int a, float angle);
Point evccmp(const Store& store, const CurveBuffer& buffer, int a, float u);
Point evcrb(const Store& store, const CurveBuffer& buffer, int a, float u);
// The curve a reference of the block at a names: a store curve, or the buffered one (ref <= 0).
Point eval_reference(const Store& store, const CurveBuffer& buffer, int a, float ref, float u);

// Curves of the buffer.
Point crbxyz(const CurveBuffer& buffer, int type, float u);
void bernstein(double t, int n, std::span<double> values);
Point bezier_point(std::span<const std::array<double, 3>> control, double u);
Point power_point(std::span<const std::array<double, 3>> control, double u);
// The span of u (nudged below the last knot) and the basis values N(first..span).
struct NurbsBasis {
    int first = 0;                 // span - degree
    int span = 0;                  // t(span) <= u < t(span + 1)
    std::array<double, 31> values{};  // values[j - first]
};
NurbsBasis nurbs_basis(const Nurbs& curve, float& u);
// The span of u: the first k with t(k) <= u < t(k + 1), -1 when there is none. The plain walk over
// the knots, and the search that the evaluation uses, for knots that do not decrease.
int nurbs_span_plain(const Nurbs& curve, float u);
int nurbs_span(const Nurbs& curve, float u);
Point nurbs_point(const Nurbs& curve, const NurbsBasis& basis);
Point nurbs_eval(const Nurbs& curve, float u);

// Tensor products of m rows of n control values (row k holds the values of v index k): the v basis
// has one value per row. A curve is one row with the v basis {1}.
Point bezier_point(std::span<const std::array<double, 3>> control, int n, int m, double u, std::span<const double> v_basis);
// power_basis_v: v^(k-1) for row k (1 for k = 1 when |v| < 0.001), once for each of the n terms;
// power_terms multiplies u^(j-1) into term j of every row.
std::vector<double> power_basis_v(double v, int n, int m);
void power_terms(double u, int n, int m, std::vector<double>& basis);
Point power_point(std::span<const std::array<double, 3>> control, int n, int m, double u, double v);

// Frames and transforms.
Point apply_transform(const Transform& m, const Point& p);
Point apply_placement(const Store& store, int a, const Point& p);
Transform compose_transforms(const Transform& first, const Transform& second);
void print_transform(std::string_view title, const Transform& m);
// The axis frames of a surface of revolution: inverse (world to axis) and direct (axis to world).
void revolution_frames(const Point& origin, const Point& direction, const Point& reference, Transform& inverse,
                       Transform& direct);
Transform crtmax(const Point& p, const Point& d, float angle);
float axis_distance(const Point& p, const Point& d, const Point& q);
Point vector_cross(const Point& a, const Point& b);
inline Point plane_cross(const Point& a, const Point& b) { return vector_cross(a, b); }
void buffer_curve_range(const CurveBuffer& buffer, int type, float& start, float& end);
void curve_range(const Store& store, int a, float& start, float& end);
std::array<float, 4> surface_ranges(const Store& store, int a);
float surface_tag(const Store& store, int a);

// Surfaces.
Point evsurf(const Store& store, const CurveBuffer& buffer, int a, float u, float v, bool profile_changed,
             bool angle_changed);
Point eval_ruled_surface(const Store& store, const CurveBuffer& buffer, int a, float u, float v);
Point eval_revolution_surface(const Store& store, const CurveBuffer& buffer, int a, float u, float v,
                              bool profile_changed, bool angle_changed);
void reset_revolution_cache();

// Estimates.
float distance3(const Point& a, const Point& b);
float distance3_sq(const Point& a, const Point& b);
inline float distance3_pts(const Point& a, const Point& b) { return distance3(a, b); }
float chord_deviation(const Point& b, const Point& a, const Point& c);
float radius3(const Point& a, const Point& b, const Point& c);
// The chord whose sagitta is the tolerance on a circle of the radius.
double step_for_radius(double radius, double tolerance);
struct StepEstimate {
    int count = 0;        // points needed
    float length = 0.0f;  // the span's polyline length
};
// Over the span points P0 to Pn (n + 1 points, n >= 2).
StepEstimate step_estimate(std::span<const Point> points, float tolerance);
// Over P0 to Pn: scales x and y in place; length in, the scale factor out.
int count_estimate(std::span<Point> points, float& length, float tolerance);
float circle_radius_xy(const Point& p0, const Point& p1, const Point& p2);
int triangle_normal(const Point& p0, const Point& p1, const Point& p2, Point& normal, bool up_only = false);
inline int triangle_normal_up(const Point& p0, const Point& p1, const Point& p2, Point& normal) {
    return triangle_normal(p0, p1, p2, normal, true);
}
int normal3(const Point& p0, const Point& p1, const Point& p2, Point& normal);
inline int normal3_rec(const std::array<Point, 3>& p, Point& normal) { return normal3(p[0], p[1], p[2], normal); }
// The plane through A normal to the direction A to B: the unit normal and the constant -(n . A);
// the checked form gives flag 0 (and no plane) when A and B lie closer than 0.01.
struct Plane {
    Point normal;
    float constant = 0.0f;
};
Plane plane_through(const Point& a, const Point& b);
Plane plane_through_checked(const Point& a, const Point& b, int& flag);
bool interpolate_at(float x1, float y1, float x2, float y2, float x, float& y, float tolerance);

// Offset surfaces over a base surface's points.
struct CurrentSurface {
    int address = 0;                    // the current surface
    float offset = 0.0f;                // distance of the offset surface
    float u0 = 0.0f, v0 = 0.0f;         // reference pair of the fallback normal
    float umin = 0.0f, umax = 1.0f;     // u range
    float vmin = 0.0f, vmax = 1.0f;     // v range
    int usteps = 1, vsteps = 1;         // numbers of steps
};
using BasePoint = std::function<Point(float u, float v)>;
Point evsoff(const CurrentSurface& surface, const BasePoint& base);
Point eval_offset_surface(const CurrentSurface& surface, const BasePoint& base, float u, float v);
// The current surface of the record, checked to be of the expected type.
Point evsadr(const Store& store, const CurveBuffer& buffer, const CurrentSurface& surface, int type, float u, float v,
             bool profile_changed, bool angle_changed);

// Polylines of sampled points (x above 90000 separates).
// Keeps point 1; for each candidate c (numbered from 1) from the anchor + 2 on, when breaks(anchor, c)
// the point before c is kept and becomes the anchor; keeps the last point.
std::vector<Point> keep_anchored(std::span<const Point> points, const std::function<bool(int, int)>& breaks);
float turn_cosine(const Point& a, const Point& b, const Point& c);
void simplify_polyline(std::vector<Point>& points, float tolerance);
void chain_pieces(std::vector<Point>& points, float tolerance);

}  // namespace curvemill
