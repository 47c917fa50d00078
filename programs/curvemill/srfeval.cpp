// Evaluation of curves and surfaces, and the sampler's estimates.

#include "programs/curvemill/srfeval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/errfuns.h"
#include "foundation/unitio.h"
#include "foundation/modstate.h"

namespace curvemill {
namespace {

// Computes points on curves and surfaces that are held as numbered cells of a store or in a curve
// buffer, and estimates from a few sampled points how finely a curve must be stepped. `evsurf` and
// `evcrb` look up the type at an address and hand over to the matching evaluator; a curve
// reference inside an entity is an offset from that entity's address when positive, and a negated
// buffer type otherwise. Unknown types and impossible references end in `fatal_error`. One cache
// outlives a call, the last profile point and rotation of a surface of revolution, and the
// caller's flags decide when it is refreshed. Offset surfaces are built from neighbouring points
// of a base surface, and the last functions thin and join polylines.
Point sub(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dotp(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point scaled(const Point& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Point added(const Point& a, const Point& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
float norm(const Point& a) { return std::sqrt(dotp(a, a)); }

Point cells_point(const Store& store, int k) { return {store.cell(k), store.cell(k + 1), store.cell(k + 2)}; }

// Twelve consecutive cells in the order `apply_transform` reads them: the images of the x, y and z
// axes, then the translation.
Transform cells_transform(const Store& store, int k) {
    Transform m{};
    for (int i = 0; i < 12; ++i) m[static_cast<std::size_t>(i)] = store.cell(k + i);
    return m;
}

// A reference held in a cell: a whole number.
int reference(float value, std::string_view routine) {
    // Checked before the cast, because converting NaN or a value beyond int is undefined. The cast
    // drops a fraction, so 12.7 becomes 12.
    if (!std::isfinite(value) || std::fabs(value) > kStoreCells) fatal_error(routine, "Invalid reference");
    return static_cast<int>(value);
}

}  // namespace

// ---- store curves -----------------------------------------------------------------------------

Point eval_line(const Store& store, int a, float u) {
    // The two end points lie in cells a + 3 to a + 8. u is not limited to 0 to 1: values outside
    // extend the line. From x = 0 to x = 8, u = 0.25 gives 2.
    const Point p = cells_point(store, a + 3);
    const Point q = cells_point(store, a + 6);
    return added(p, scaled(sub(q, p), u));
}

// The angle is in radians. The circle is built flat at the centre's z, and tilting comes from the
// placement whose offset is in cell a + 7; 0 means none.
Point eval_arc(const Store& store, int a, float angle) {
    const float r = store.cell(a + 3);
    const double t = angle;
    Point p{store.cell(a + 4) + static_cast<float>(r * std::cos(t)), store.cell(a + 5) + static_cast<float>(r * std::sin(t)),
            store.cell(a + 6)};
    const int ref = reference(store.cell(a + 7), "eval_arc");
    if (ref != 0) p = apply_placement(store, a + ref, p);
    return p;
}

// A reference of 12 in the entity at 100 means the curve at 112, while -5 means the buffer read as
// type 5. A reference of 0 also goes to the buffer and ends there as an unknown type.
Point eval_reference(const Store& store, const CurveBuffer& buffer, int a, float ref, float u) {
    const int r = reference(ref, "evcrb");
    if (r <= 0) return crbxyz(buffer, -r, u);
    return evcrb(store, buffer, a + r, u);
}

// The table has three cells per component from a + 4, the third being the running total at the
// component's end. With totals 10 and 25, u = 16 falls in the second component, whose own share is
// 15, so t = 6 / 15 = 0.4.
Point evccmp(const Store& store, const CurveBuffer& buffer, int a, float u) {
    const int n = reference(store.cell(a + 3), "evccmp");
    float previous = 0.0f;
    for (int k = 1; k <= n; ++k) {
        const int c = a + 4 + 3 * (k - 1);
        const float length = store.cell(c + 2);
        // The margin keeps a u that rounding has pushed just past the last total from finding no
        // component. At an inner joint the earlier component is taken, with t slightly above 1.
        if (length + 0.0002f >= u) {
            const float own = length - previous;
            // A component of no length has one point.
            const float t = own > 0.0f ? (u - previous) / own : 0.0f;
            const int ref = reference(store.cell(c), "evccmp");
            if (ref > 0 && store.type_at(a + ref) == kArc) {
                // An arc's parameter is an angle over its own range.
                const float start = store.cell(a + ref + 1);
                // The rest of u is added directly to the start angle, so an arc's share of the
                // running total is in radians. After a component ending at 10, u = 10.5 means half
                // a radian into the arc.
                return eval_arc(store, a + ref, start + (u - previous));
            }
            if (ref <= 0) {
                float start = 0.0f, end = 1.0f;
                buffer_curve_range(buffer, -ref, start, end);
                // t runs from 0 to 1 and is stretched over the curve's own range: with a range of
                // 2 to 6, t = 0.25 gives 3.
                return crbxyz(buffer, -ref, start + t * (end - start));
            }
            return evcrb(store, buffer, a + ref, t);
        }
        previous = length;
    }
    // Reached when u exceeds the last total or the table is empty. The clamp keeps the cast within
    // int; u = 3.5 is printed as 350.
    fatal_error("evccmp", "Component curve not found,u*100=%", {static_cast<int>(std::clamp(u * 100.0f, -1e9f, 1e9f))});
}

// The meaning of u depends on the type: an angle for an arc, a fraction for a line, and a position
// along the running totals for a composite.
Point evcrb(const Store& store, const CurveBuffer& buffer, int a, float u) {
    const int type = store.type_at(a);
    switch (type) {
    case kArc: return eval_arc(store, a, u);
    case kLine: return eval_line(store, a, u);
    case kComposite: return evccmp(store, buffer, a, u);
    default: fatal_error("evcrb", "Unknown curve type : %", {type});
    }
}

// ---- buffer curves ----------------------------------------------------------------------------

void bernstein(double t, int n, std::span<double> values) {
    // Needs n of at least 1 and room for n values. The row is raised one degree per pass in place:
    // for n = 3 and t = 0.5 it goes from 1 to 0.5, 0.5 and then to 0.25, 0.5, 0.25.
    std::fill(values.begin(), values.begin() + n, 0.0);
    values[0] = 1.0;
    const double s = 1.0 - t;
    for (int j = 1; j < n; ++j) {
        double saved = 0.0;
        for (int k = 0; k < j; ++k) {
            // The old value is read before it is overwritten. Its s part stays in this slot and
            // its t part is carried to the next through `saved`.
            const double temp = values[static_cast<std::size_t>(k)];
            values[static_cast<std::size_t>(k)] = saved + s * temp;
            saved = t * temp;
        }
        values[static_cast<std::size_t>(j)] = saved;
    }
}

// A curve is treated as a surface with one row of weight 1, so the size limits of the surface form
// below apply here too.
Point bezier_point(std::span<const std::array<double, 3>> control, double u) {
    const double row[] = {1.0};
    return bezier_point(control, static_cast<int>(control.size()), 1, u, row);
}

// Coefficients are in rising powers: 1, 2, 3 at u = 2 give 1 + 4 + 12 = 17. An empty list gives
// the origin.
Point power_point(std::span<const std::array<double, 3>> control, double u) {
    double x = 0, y = 0, z = 0;
    double term = 1.0;  // the first term is 1, also near u = 0
    for (const auto& c : control) {
        x += term * c[0];
        y += term * c[1];
        z += term * c[2];
        term *= u;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Spans include their lower knot and exclude the upper one, so empty spans between equal knots are
// passed over and u at the last knot finds none.
int nurbs_span_plain(const Nurbs& c, float u) {
    const int last = c.n + c.degree;
    for (int i = 0; i < last; ++i)
        if (c.knots[static_cast<std::size_t>(i)] <= u && u < c.knots[static_cast<std::size_t>(i) + 1]) return i;
    return -1;
}

int nurbs_span(const Nurbs& c, float u) {
    // Knots do not decrease: the span is the last knot at or below u, when one above follows.
    const auto begin = c.knots.begin(), end = begin + c.n + c.degree + 1;
    // For knots 0, 0, 0, 1, 2, 2, 2 and u = 0.5 the first knot above is number 3, so the span is
    // 2, as the plain search finds. If the knots were not in rising order the two could differ.
    const auto above = std::upper_bound(begin, end, u);
    if (above == begin || above == end) return -1;
    return static_cast<int>(above - begin) - 1;
}

Point bezier_point(std::span<const std::array<double, 3>> control, int n, int m, double u, std::span<const double> v_basis) {
    std::array<double, kMaxControlPoints> b{};
    // Rows are kMaxControlPoints apart whatever n is, so the last row needs just its first n
    // entries. Sizes that do not fit give the origin and raise no error.
    if (n < 1 || n > kMaxControlPoints || m < 1 || control.size() < static_cast<std::size_t>(kMaxControlPoints * (m - 1) + n))
        return {};
    bernstein(u, n, b);
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < n; ++j) {
            const double f = b[static_cast<std::size_t>(j)] * v_basis[static_cast<std::size_t>(k)];
            const auto& c = control[static_cast<std::size_t>(kMaxControlPoints * k + j)];
            x += f * c[0];
            y += f * c[1];
            z += f * c[2];
        }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Lays out m rows of n equal values, one power of v per row: v = 2, n = 2, m = 3 gives 1, 1, 2, 2,
// 4, 4.
std::vector<double> power_basis_v(double v, int n, int m) {
    std::vector<double> basis;
    double row = 1.0;
    for (int k = 0; k < m; ++k) {
        basis.insert(basis.end(), static_cast<std::size_t>(n), row);
        row *= v;
    }
    return basis;
}

// Multiplies into the existing table, so it must be filled by `power_basis_v` with the same n and
// m first. The table for v = 2 becomes 1, 3, 2, 6, 4, 12 with u = 3.
void power_terms(double u, int n, int m, std::vector<double>& basis) {
    for (int k = 0; k < m; ++k) {
        double term = 1.0;
        for (int j = 0; j < n; ++j) {
            basis[static_cast<std::size_t>(k * n + j)] *= term;
            term *= u;
        }
    }
}

Point power_point(std::span<const std::array<double, 3>> control, int n, int m, double u, double v) {
    if (n < 1 || n > kMaxControlPoints || m < 1 || control.size() < static_cast<std::size_t>(kMaxControlPoints * (m - 1) + n))
        return {};
    std::vector<double> basis = power_basis_v(v, n, m);
    power_terms(u, n, m, basis);
    double x = 0, y = 0, z = 0;
    for (int k = 0; k < m; ++k)
        for (int j = 0; j < n; ++j) {
            // The basis table is packed with n values per row, while the control points keep their
            // fixed row length, hence the two different indices.
            const double f = basis[static_cast<std::size_t>(k * n + j)];
            const auto& c = control[static_cast<std::size_t>(kMaxControlPoints * k + j)];
            x += f * c[0];
            y += f * c[1];
            z += f * c[2];
        }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// u is changed for the caller when it lies outside the knots. The result holds the span and the p
// + 1 values that can be non-zero there, the first of them belonging to control point `first`.
NurbsBasis nurbs_basis(const Nurbs& c, float& u) {
    const int p = c.degree;
    // The basis table holds 30 values per order; the knots and points must be there.
    const auto n_points = static_cast<std::size_t>(std::max(c.n, 0));
    if (p < 0 || p > kMaxNurbsDegree || c.n < 1 || c.knots.size() < n_points + static_cast<std::size_t>(p) + 1 ||
        c.x.size() < n_points || c.y.size() < n_points || c.z.size() < n_points || c.w.size() < n_points)
        fatal_error("nurbs_basis", "Invalid NURBS of % points, degree %", {c.n, p});
    const int last = c.n + p;
    // The recurrence asks for knots before the first and after the last when the span is near an
    // end; clamping the index repeats the end knots.
    auto t = [&](int i) -> double { return c.knots[static_cast<std::size_t>(std::clamp(i, 0, last))]; };
    const float t_last = c.knots[static_cast<std::size_t>(last)];
    float e = 1.0e-7f;
    // The last knot belongs to no half-open span, so u is moved just below it. The step doubles
    // because a tiny one can vanish in single precision: at 100 a step of 1e-7 leaves the value
    // unchanged, and about 6.4e-6 is the first that counts. A NaN u also ends up here, and the
    // finite test ends the loop if no step ever helps.
    while (!(u < t_last) && std::isfinite(e)) {
        u = t_last - e;
        e *= 2.0f;
    }
    if (u < c.knots[0]) u = c.knots[0];
    NurbsBasis b;
    int k = nurbs_span(c, u);
    if (k < 0) k = std::clamp(p, 0, c.n - 1);  // every knot the same: no span holds u
    b.span = k;
    // Can be negative for a span near the start, which is why `nurbs_point` begins at the larger
    // of this and 0.
    b.first = k - p;
    // Order 1, then Cox-de Boor; a term is 0 when its denominator is not positive or its basis is 0.
    std::array<double, 32> n{};
    for (int j = b.first; j <= k; ++j) n[static_cast<std::size_t>(j - b.first)] = (t(j) <= u && u < t(j + 1)) ? 1.0 : 0.0;
    for (int order = 2; order <= p + 1; ++order) {
        // Rising j lets one row serve for two orders, since n[i + 1] still holds the lower order
        // when n[i] is replaced. For degree 1, knots 0, 0, 1, 1 and u = 0.25, the row 0, 1 becomes
        // 0.75, 0.25.
        for (int j = b.first; j <= k; ++j) {
            const std::size_t i = static_cast<std::size_t>(j - b.first);
            double value = 0.0;
            if (t(j) <= u && u <= t(j + order)) {
                const double d1 = t(j + order - 1) - t(j);
                const double d2 = t(j + order) - t(j + 1);
                if (d1 > 0 && n[i] != 0) value += (u - t(j)) / d1 * n[i];
                if (d2 > 0 && n[i + 1] != 0) value += (t(j + order) - u) / d2 * n[i + 1];
            }
            n[i] = value;
        }
    }
    std::copy(n.begin(), n.begin() + 31, b.values.begin());
    return b;
}

// Weights multiply the points in both cases, but the division by their sum happens only when
// rational is 1. Two points at x = 0 and 4 with weights 1 and 3 and basis 0.5 each give 6 / 2 = 3.
Point nurbs_point(const Nurbs& c, const NurbsBasis& b) {
    double x = 0, y = 0, z = 0, sum = 0;
    for (int j = std::max(b.first, 0); j <= b.span && j < c.n; ++j) {
        const double nj = b.values[static_cast<std::size_t>(j - b.first)];
        if (nj == 0) continue;
        const std::size_t i = static_cast<std::size_t>(j);
        const double nw = nj * c.w[i];
        x += nw * c.x[i];
        y += nw * c.y[i];
        z += nw * c.z[i];
        sum += nw;
    }
    if (c.rational == 1) {
        if (!(sum != 0.0)) {
            // Coincident knots or zero weights: the span's control point, not a division by zero.
            const std::size_t i = static_cast<std::size_t>(std::clamp(b.span, 0, c.n - 1));
            return {c.x[i], c.y[i], c.z[i]};
        }
        x /= sum;
        y /= sum;
        z /= sum;
    }
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// u is a copy here, so the adjustment made by `nurbs_basis` does not reach the caller.
Point nurbs_eval(const Nurbs& c, float u) {
    const NurbsBasis b = nurbs_basis(c, u);
    return nurbs_point(c, b);
}

// The type does not pick among several curves: it says how the contents of the one buffer are
// read, as powers, as Bezier control points or as a NURBS.
Point crbxyz(const CurveBuffer& buffer, int type, float u) {
    switch (type) {
    case 4:
    case 5: return power_point(buffer.control, u);
    case 1:
    case 2:
    case 6: return bezier_point(buffer.control, u);
    case 9: return nurbs_eval(buffer.nurbs, u);
    default: fatal_error("srfeval crbxyz", "unknown type %", {type});
    }
}

// Type 5 alone carries its own range; the others run from 0 to 1.
void buffer_curve_range(const CurveBuffer& buffer, int type, float& start, float& end) {
    start = type == 5 ? static_cast<float>(buffer.u0) : 0.0f;
    end = type == 5 ? static_cast<float>(buffer.u1) : 1.0f;
}

void curve_range(const Store& store, int a, float& start, float& end) {
    start = store.cell(a + 1);
    end = store.cell(a + 2);
}

// For a ruled surface these same cells are read by `eval_ruled_surface` as the ranges of its first
// and second boundary curve.
std::array<float, 4> surface_ranges(const Store& store, int a) {
    return {store.cell(a + 2), store.cell(a + 3), store.cell(a + 4), store.cell(a + 5)};
}

float surface_tag(const Store& store, int a) { return store.cell(a + 1); }

// ---- transforms -------------------------------------------------------------------------------

Point apply_transform(const Transform& m, const Point& p) {
    return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
            p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

Point apply_placement(const Store& store, int a, const Point& p) {
    // Verified first, so that the cells of some other entity are not taken for a matrix.
    store.check_type(a, kPlacement);
    return apply_transform(cells_transform(store, a + 1), p);
}

// The result applies f first and s second. Swapping the arguments gives a different transform as
// soon as a rotation and a shift are mixed.
Transform compose_transforms(const Transform& f, const Transform& s) {
    Transform r{};
    // Columns of the 3x3 part: s applied to f's columns; translation: s applied to f's translation.
    for (int col = 0; col < 3; ++col) {
        const Point c{f[static_cast<std::size_t>(3 * col)], f[static_cast<std::size_t>(3 * col + 1)],
                      f[static_cast<std::size_t>(3 * col + 2)]};
        const Point v{c.x * s[0] + c.y * s[3] + c.z * s[6], c.x * s[1] + c.y * s[4] + c.z * s[7],
                      c.x * s[2] + c.y * s[5] + c.z * s[8]};
        r[static_cast<std::size_t>(3 * col)] = v.x;
        r[static_cast<std::size_t>(3 * col + 1)] = v.y;
        r[static_cast<std::size_t>(3 * col + 2)] = v.z;
    }
    const Point t = apply_transform(s, {f[9], f[10], f[11]});
    r[9] = t.x;
    r[10] = t.y;
    r[11] = t.z;
    return r;
}

void print_transform(std::string_view title, const Transform& m) {
    tvk::console_line(std::string(title) + ":");
    for (int row = 0; row < 4; ++row) {
        const std::size_t i = static_cast<std::size_t>(3 * row);
        const tvk::WriteItem items[] = {m[i], m[i + 1], m[i + 2]};
        tvk::console_formatted("(3f10.6)", items);
    }
}

Point vector_cross(const Point& a, const Point& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Builds the frame whose z is the axis and whose x points at r, the point of angle 0. For o at the
// origin, direction (0, 0, 2) and r = (3, 0, 5), the frame's origin is (0, 0, 5) and its x and y
// axes are those of the world.
void revolution_frames(const Point& o, const Point& direction, const Point& r, Transform& inverse, Transform& direct) {
    const float length = norm(direction);
    if (!(length > 0.0f)) fatal_error("revolution_frames", "Axis direction of length 0");
    const Point d = scaled(direction, 1.0f / length);
    // f is the foot of the perpendicular from r to the axis. Taking it as origin puts r at height
    // 0 in the axis frame.
    const Point f = sub(o, scaled(d, dotp(d, sub(o, r))));
    const Point radial = sub(r, f);
    const float rl = norm(radial);
    if (!(rl > 0.0f)) fatal_error("revolution_frames", "Point of angle 0 on the axis");
    const Point e1 = scaled(radial, 1.0f / rl);
    const Point e2 = vector_cross(d, e1);
    direct = {e1.x, e1.y, e1.z, e2.x, e2.y, e2.z, d.x, d.y, d.z, f.x, f.y, f.z};
    // The three axes are orthonormal, so the inverse is the transpose with the origin projected on
    // each axis. This holds only because both lengths were divided out above.
    inverse = {e1.x, e2.x, d.x, e1.y, e2.y, d.y, e1.z, e2.z, d.z, -dotp(e1, f), -dotp(e2, f), -dotp(d, f)};
}

Transform crtmax(const Point& p, const Point& d, float angle) {
    // In single precision a normalised vector is off by some 1e-7: the check is made in double.
    const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
    if (std::fabs(len - 1.0) > 1.0e-6) fatal_error("crtmax", "vector non-unitaire");
    // For a unit axis this is the squared sine of its angle to z. Near 0 the general frame would
    // divide by almost nothing, so the branch below uses plain shifts.
    const float n = d.x * d.x + d.y * d.y;
    // An axis along -z, left in place by the identity below, turns the other way.
    const float turn = n > 1.0e-8f || d.z > 0.0f ? angle : -angle;
    const float c = std::cos(turn), s = std::sin(turn);
    const Transform rz{c, s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0};
    // Only prints a line; the computation goes on and a zero angle gives a transform that leaves
    // points in place.
    if (angle == 0.0f) {
        const tvk::WriteItem items[] = {std::string_view("CRTMAX - n="), n};
        tvk::console_free(items);
    }
    Transform a{}, b{};
    if (n > 1.0e-8f) {
        // Into the frame whose z is the axis: rows (Dx Dz, Dy Dz, -n) / sqrt(n), (-Dy, Dx, 0) / sqrt(n)
        // and D, orthonormal, so that B, its transpose, takes the points back.
        const float r = std::sqrt(n);
        const Point r1{d.x * d.z / r, d.y * d.z / r, -r}, r2{-d.y / r, d.x / r, 0.0f};
        a = {r1.x, r2.x, d.x, r1.y, r2.y, d.y, r1.z, r2.z, d.z, -dotp(r1, p), -dotp(r2, p), -dotp(d, p)};
        b = {a[0], a[3], a[6], a[1], a[4], a[7], a[2], a[5], a[8], p.x, p.y, p.z};
    } else {
        a = {1, 0, 0, 0, 1, 0, 0, 0, 1, -p.x, -p.y, -p.z};
        b = {1, 0, 0, 0, 1, 0, 0, 0, 1, p.x, p.y, p.z};
    }
    // Into the axis frame, turn about z, and back, in that order. For an axis along z through (1,
    // 0, 0) and a quarter turn, (2, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
    return compose_transforms(compose_transforms(a, rz), b);
}

// The length of the cross product is the distance to the axis only when d has length 1; it is not
// normalised here.
float axis_distance(const Point& p, const Point& d, const Point& q) {
    const Point w = sub(p, q);
    return norm(vector_cross(w, d));
}

// ---- surfaces ---------------------------------------------------------------------------------

Point eval_ruled_surface(const Store& store, const CurveBuffer& buffer, int a, float u, float v) {
    const float u1 = store.cell(a + 2) + (store.cell(a + 3) - store.cell(a + 2)) * u;
    const float u2 = store.cell(a + 4) + (store.cell(a + 5) - store.cell(a + 4)) * u;
    const Point c1 = eval_reference(store, buffer, a, store.cell(a + 6), u1);
    const Point c2 = eval_reference(store, buffer, a, store.cell(a + 7), u2);
    return added(scaled(c1, 1.0f - v), scaled(c2, v));
}

namespace {
// Kept between evaluations of surfaces of revolution.
struct RevolutionCache {
    // Neither the surface address nor u is remembered with the point, so nothing here can tell
    // that the cached value belongs to another surface.
    Point profile;          // the last profile point in the axis frame
    float c = 1, s = 0;     // the last rotation
    bool first = true;      // set at program start, cleared by the first evaluation
} revolution;
}  // namespace

void reset_revolution_cache() { revolution = RevolutionCache(); }

// u runs along the profile and v is the angle in radians. Each flag lets one half of the work be
// skipped: along a row of constant u the profile is computed once. A flag left false after its
// parameter or the surface has changed returns a point built from the old value.
Point eval_revolution_surface(const Store& store, const CurveBuffer& buffer, int a, float u, float v,
                              bool profile_changed, bool angle_changed) {
    if (profile_changed || revolution.first) {
        const int ref = reference(store.cell(a + 40), "eval_revolution_surface");
        Point p;
        // A positive cell a + 40 refers to a store curve; otherwise cell a + 39 holds the negated
        // type under which the buffer is read.
        if (ref > 0) p = evcrb(store, buffer, a + ref, u);
        else p = crbxyz(buffer, -reference(store.cell(a + 39), "eval_revolution_surface"), u);
        revolution.profile = apply_transform(cells_transform(store, a + 15), p);
    }
    if (angle_changed || revolution.first) {
        revolution.c = std::cos(v);
        revolution.s = std::sin(v);
    }
    // Cleared after both blocks, so the first evaluation fills the profile and the rotation
    // whatever the flags say.
    revolution.first = false;
    const Point& q = revolution.profile;
    // The turn is about z because the cached profile is in the axis frame; the transform at a + 27
    // then takes it out again.
    const Point turned{q.x * revolution.c - q.y * revolution.s, q.x * revolution.s + q.y * revolution.c, q.z};
    return apply_transform(cells_transform(store, a + 27), turned);
}

// The two flags matter for surfaces of revolution alone; the ruled branch computes its point
// afresh.
Point evsurf(const Store& store, const CurveBuffer& buffer, int a, float u, float v, bool profile_changed,
             bool angle_changed) {
    const int type = store.type_at(a);
    if (type == kRevolution) return eval_revolution_surface(store, buffer, a, u, v, profile_changed, angle_changed);
    if (type == kRuled) return eval_ruled_surface(store, buffer, a, u, v);
    fatal_error("evsurf", "type % unknown", {type});
}

// ---- estimates --------------------------------------------------------------------------------

float distance3(const Point& a, const Point& b) { return norm(sub(a, b)); }
float distance3_sq(const Point& a, const Point& b) { return dotp(sub(a, b), sub(a, b)); }

Plane plane_through(const Point& a, const Point& b) {
    int flag = 0;
    return plane_through_checked(a, b, flag);
}

// The plane goes through a and stands perpendicular to the line from a to b. For a = (0, 0, 2) and
// b = (0, 0, 5) it is the normal (0, 0, 1) with constant -2. Points closer than 0.01 give no
// direction, so flag is 0 and the plane is the default one.
Plane plane_through_checked(const Point& a, const Point& b, int& flag) {
    const float l = distance3(b, a);
    flag = l < 0.01f ? 0 : 1;
    if (flag == 0) return {};
    const Point n = scaled(sub(b, a), 1.0f / l);
    return {n, -dotp(n, a)};
}

// Distance from b to the segment a-c. The bound 0.0001 is on the squared length, so chords up to
// 0.01 count as a point. When b projects beyond either end, 1000 is returned so that tolerance
// tests fail. For a chord from 0 to 10 on x and b = (4, 3, 0) the result is 3.
float chord_deviation(const Point& b, const Point& a, const Point& c) {
    const Point ac = sub(c, a);
    const float l2 = dotp(ac, ac);
    if (!(l2 > 0.0001f)) return distance3(b, a);
    const float t = dotp(sub(b, a), ac) / l2;
    if (t < 0.0f || t > 1.0f) return 1000.0f;
    return distance3(b, added(a, scaled(ac, t)));
}

// Uses half the chord, h, and the height e of b above it; h = 4 and e = 2 give 20 / 4 = 5. This is
// exact when b sits over the chord's middle. 999999 stands for a straight line, or a chord too
// short to judge.
float radius3(const Point& a, const Point& b, const Point& c) {
    const float h = distance3(c, a) / 2.0f;
    if (h < 0.002f) return 999999.0f;
    const float e = chord_deviation(b, a, c);
    if (!(e >= 0.0001f)) return 999999.0f;
    return (e * e + h * h) / (2.0f * e);
}

double step_for_radius(double radius, double s) {
    if (radius > 90000.0) return 20.0;
    const double r = std::clamp(radius, 0.3, 9000.0);
    // 2 sqrt(R^2 - (R - s)^2) as 2 sqrt(s (2R - s)): the difference of squares cancels in single
    // precision. A tolerance beyond the radius takes the diameter.
    if (s >= r) return 2.0 * r;
    return 2.0 * std::sqrt(s * (2.0 * r - s));
}

// Two counts compete and the larger wins: the whole length at the step of the smallest radius, and
// the worst interval's demand spread over all intervals. Fewer than three points return the
// default estimate.
StepEstimate step_estimate(std::span<const Point> pts, float tolerance) {
    const int n = static_cast<int>(pts.size()) - 1;
    StepEstimate est;
    if (n < 2) return est;
    auto at = [&](int i) -> const Point& { return pts[static_cast<std::size_t>(i)]; };
    float rmin = std::numeric_limits<float>::max();
    double length = 0.0, kmax = 0.0, d2 = 0.0;
    for (int i = 1; i <= n - 1; ++i) {
        const float ri = radius3(at(i - 1), at(i), at(i + 1));
        rmin = std::min(rmin, ri);
        const double clamped = ri > 90000.0f ? ri : std::clamp<double>(ri, 0.3, 9000.0);
        // Wide curves, with a radius above 50, get a quarter of the tolerance when the interval's
        // step is worked out.
        const double s = clamped > 50.0 ? tolerance / 4.0 : tolerance;
        const double step = std::max(step_for_radius(ri, s), 0.02);
        const double d1 = distance3(at(i), at(i - 1));
        length += d1;
        d2 = distance3(at(i + 1), at(i));
        // The steps needed by the mean of the two neighbouring chords, times the number of
        // intervals. Chords of 2 and 2 with a step of 0.5 and n = 4 ask for 4 / 0.5 / 2 * 4 = 16.
        kmax = std::max(kmax, (d1 + d2) / step / 2.0 * n);
    }
    // The loop adds the chord before each inner point, so the last chord, still in d2, is added
    // here.
    length += d2;
    const double step = std::max(step_for_radius(rmin, tolerance), 0.02);
    double count = std::max(std::floor(length / step) + 2.0, 2.0);
    count = std::max(count, std::floor(kmax));
    // Capped before the cast, since a very long curve with a tiny step could exceed int.
    est.count = static_cast<int>(std::min(count, 1.0e9));
    est.length = static_cast<float>(length);
    // "half the length exceeds the distance from P0 to P(n-1)": a loop closing on itself.
    if (est.length / 2.0f > distance3(at(0), at(n - 1)) && est.count == 2 && est.length > 0.01f) est.length = 0.01f;
    return est;
}

// length comes in as the wanted length and goes out as the scale factor, and the points' x and y
// are scaled in place. A return of 0 means too short, with points and length unchanged. For a
// wanted 50 and a drawn length of 10 the factor is 5; z is not scaled.
int count_estimate(std::span<Point> pts, float& length, float tolerance) {
    const int n = static_cast<int>(pts.size()) - 1;
    double l = 0.0;
    for (int i = 1; i <= n; ++i)
        l += std::hypot(double(pts[static_cast<std::size_t>(i)].x) - pts[static_cast<std::size_t>(i - 1)].x,
                        double(pts[static_cast<std::size_t>(i)].y) - pts[static_cast<std::size_t>(i - 1)].y);
    if (length < 2.0f || l < 0.001) return 0;
    const float factor = static_cast<float>(length / l);
    for (Point& p : pts) {
        p.x *= factor;
        p.y *= factor;
    }
    length = factor;
    float rmin = std::numeric_limits<float>::max();
    for (int i = 1; i <= n - 1; ++i)
        rmin = std::min(rmin, radius3(pts[static_cast<std::size_t>(i - 1)], pts[static_cast<std::size_t>(i)],
                                      pts[static_cast<std::size_t>(i + 1)]));
    // Radii are measured after scaling, so the step fits the final size. A straight line, or fewer
    // than three points, takes the step 20000, which for a length of 50 gives a count of 1.
    const double step = std::max(rmin > 90000.0f ? 20000.0 : step_for_radius(rmin, tolerance), 0.2);
    return static_cast<int>(std::floor(l * factor / step)) + 1;
}

// Solves for the centre from the condition that all three points are equally far from it. For (0,
// 0), (1, 1) and (2, 0) the centre is (1, 0) and the radius 1. Steep or very short pieces return
// 9999900, and cases the formula cannot solve return 9999999.
float circle_radius_xy(const Point& p0, const Point& p1, const Point& p2) {
    const float d3 = distance3(p1, p0);
    if (d3 < 0.02f || std::hypot(p1.x - p0.x, p1.y - p0.y) < 0.4f * d3 ||
        std::hypot(p2.x - p1.x, p2.y - p1.y) < 0.4f * d3)
        return 9999900.0f;
    // The elimination below divides by this x difference.
    if (std::fabs(p1.x - p0.x) < 0.01f) return 9999999.0f;
    const float a = p0.x * p0.x - p1.x * p1.x + p0.y * p0.y - p1.y * p1.y;
    const float b = p0.x * p0.x - p2.x * p2.x + p0.y * p0.y - p2.y * p2.y;
    const float m = -2.0f * (p1.y - p0.y) / (p1.x - p0.x);
    const float denominator = m * p2.x - m * p0.x + 2.0f * p2.y - 2.0f * p0.y;
    if (std::fabs(denominator) < 0.0001f) return 9999999.0f;
    const float yc = ((p2.x - p0.x) * a / (p1.x - p0.x) - b) / denominator;
    const float xc = (yc * m - a / (p1.x - p0.x)) / 2.0f;
    return std::hypot(xc - p0.x, yc - p0.y);
}

namespace {
// A unit normal turned upward: sign 1, -1 when turned, 0 for none.
int upward(Point n, Point& normal) {
    const float l = norm(n);
    if (!(l > 0.0f)) return 0;
    n = scaled(n, 1.0f / l);
    int sign = 1;
    if (n.z < 0.0f) {
        n = scaled(n, -1.0f);
        sign = -1;
    }
    normal = n;
    return sign;
}
}  // namespace

// With up_only a nearly vertical triangle also returns 0, but normal has already been written by
// then, so callers must go by the return value.
int triangle_normal(const Point& p0, const Point& p1, const Point& p2, Point& normal, bool up_only) {
    if (distance3(p1, p0) < 0.02f || distance3(p2, p1) < 0.02f || distance3(p0, p2) < 0.02f) return 0;
    const int sign = upward(vector_cross(sub(p1, p0), sub(p2, p0)), normal);
    if (up_only && sign != 0 && normal.z < 0.0001f) return 0;
    return sign;
}

int normal3(const Point& p0, const Point& p1, const Point& p2, Point& normal) {
    const float l1 = distance3(p1, p0), l2 = distance3(p2, p0);
    if (l1 < 0.01f || l2 < 0.01f || distance3(p1, p2) < 0.01f) return 0;
    // Both sides have length 1 here, so the length of n is the sine of the angle at p0. The limit
    // 0.02, a little over one degree, then rejects nearly collinear points whatever their size.
    const Point n = vector_cross(scaled(sub(p1, p0), 1.0f / l1), scaled(sub(p2, p0), 1.0f / l2));
    if (norm(n) < 0.02f) return 0;
    return upward(n, normal);
}

// False leaves y untouched. Between (0, 10) and (4, 18), x = 1 gives 12. The width test keeps the
// division from a near-zero divisor.
bool interpolate_at(float x1, float y1, float x2, float y2, float x, float& y, float tolerance) {
    if (x < std::min(x1, x2) || x > std::max(x1, x2) || std::fabs(x2 - x1) < tolerance) return false;
    y = y1 + (x - x1) / (x2 - x1) * (y2 - y1);
    return true;
}

// ---- offset surfaces --------------------------------------------------------------------------

Point evsoff(const CurrentSurface& s, const BasePoint& base) {
    const Point p0 = base(s.u0, s.v0);
    auto search = [&](float start, float range, auto at) {
        float d = range / 10.0f;
        float t = start + d;
        for (int guard = 0; guard < 200; ++guard) {
            const float l = distance3(at(t), p0);
            if (l > 0.1f) {
                // More than 0.1 away is too far: the step is halved and the search starts again
                // from the beginning.
                d /= 2.0f;
                t = start + d;
            } else if (l >= 0.01f || !(t + d < 2.0f * start)) {
                break;
            } else {
                t += d;
            }
        }
        return at(t);
    };
    const Point p1 = search(s.u0, s.umax - s.umin, [&](float u) { return base(u, s.v0); });
    const Point p2 = search(s.v0, s.vmax - s.vmin, [&](float v) { return base(s.u0, v); });
    Point n;
    const int sign = normal3(p0, p1, p2, n);
    if (sign == 0) {
        tvk::console_line("Software error offset surface tvkgen51");
        const tvk::WriteItem items[] = {std::string_view(" Software error  offset surface tvkgen51 "), p0.x, p0.y, p0.z,
                                        p1.x, p1.y, p1.z, p2.x, p2.y, p2.z};
        tvk::console_free(items);
        return {};
    }
    // Multiplying by the sign undoes the upward turn made by `normal3`, so the direction follows
    // the surface's u and v and not the world's z.
    return scaled(n, static_cast<float>(sign));
}

// The normal comes from neighbours one sampling step away in u and v, and the offset is applied
// along it. Offsets below 0.01 return the base point.
Point eval_offset_surface(const CurrentSurface& s, const BasePoint& base, float u, float v) {
    const Point p0 = base(u, v);
    if (std::fabs(s.offset) < 0.01f) return p0;
    const float du = (s.umax - s.umin) / static_cast<float>(std::max(s.usteps, 1));
    const float dv = (s.vmax - s.vmin) / static_cast<float>(std::max(s.vsteps, 1));
    float u1 = u + du, su = 1;
    // Beyond the edge the neighbour is taken on the other side. That reverses the cross product,
    // so su records it: with umax = 1 and a step of 0.1, u = 1 uses 0.9 and su = -1.
    if (u1 > s.umax) u1 = u - du, su = -1;
    float v1 = v + dv, sv = 1;
    if (v1 > s.vmax) v1 = v - dv, sv = -1;
    Point n;
    const int sign = normal3(p0, base(u1, v), base(u, v1), n);
    if (sign != 0) return added(p0, scaled(n, sv * s.offset * su * static_cast<float>(sign)));
    // Where the neighbours give no normal, the one found at the surface's start (u0, v0) is used
    // instead.
    return added(p0, scaled(evsoff(s, base), s.offset));
}

Point evsadr(const Store& store, const CurveBuffer& buffer, const CurrentSurface& surface, int type, float u, float v,
             bool profile_changed, bool angle_changed) {
    // Stops a surface whose stored type is not the one the caller expects before any of its cells
    // are evaluated.
    store.check_type(surface.address, type);
    return evsurf(store, buffer, surface.address, u, v, profile_changed, angle_changed);
}

// ---- polylines --------------------------------------------------------------------------------

float turn_cosine(const Point& a, const Point& b, const Point& c) {
    const float l1 = distance3(b, a), l2 = distance3(c, b);
    if (l1 < 0.01f || l2 < 0.01f) return 1.0f;
    return dotp(sub(c, b), sub(b, a)) / (l1 * l2);
}

namespace {
bool separates(const Point& p) { return p.x > 90000.0f; }
}  // namespace

// Point numbers passed to breaks start at 1. When the stretch from the anchor to c breaks, the
// point before c is kept and becomes the new anchor. Of five points where only the stretch 1 to 4
// breaks, 1, 3 and 5 remain. The first and last points are kept in any case.
std::vector<Point> keep_anchored(std::span<const Point> pts, const std::function<bool(int, int)>& breaks) {
    const int n = static_cast<int>(pts.size());
    if (n < 2) return {pts.begin(), pts.end()};
    std::vector<Point> kept{pts[0]};
    int anchor = 1;
    for (int c = anchor + 2; c <= n;) {
        if (breaks(anchor, c)) {
            anchor = c - 1;
            kept.push_back(pts[static_cast<std::size_t>(anchor - 1)]);
            c = anchor + 2;
        } else {
            ++c;
        }
    }
    kept.push_back(pts.back());
    return kept;
}

void simplify_polyline(std::vector<Point>& pts, float tolerance) {
    if (pts.size() < 3) return;
    auto at = [&](int i) -> const Point& { return pts[static_cast<std::size_t>(i - 1)]; };
    // The predicate reads pts while the result is built in a separate vector, so pts must not be
    // changed until the call has returned.
    pts = keep_anchored(pts, [&](int anchor, int i) {
        // A turn sharper than about 26 degrees keeps its corner.
        const int limit = turn_cosine(at(i - 2), at(i - 1), at(i)) < 0.9f ? 1000 : i - anchor;
        // A stretch may neither start nor end on a separator, so that pieces are not drawn into
        // one another.
        bool fail = separates(at(i)) || separates(at(anchor));
        for (int k = anchor + 1; k < i && !fail; ++k)
            fail = chord_deviation(at(k), at(anchor), at(i)) > tolerance || limit > 20;
        return fail;
    });
}

// Starts from the first unused piece and keeps adding the nearest unused one while the gap is
// below the tolerance. A chain grows at its end only, not at its beginning. The indices refer to
// pts, which is replaced once all chains are done.
void chain_pieces(std::vector<Point>& pts, float tolerance) {
    struct Piece {
        std::size_t first, last;  // indices of its first and last point
        bool used = false;
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < pts.size();) {
        if (separates(pts[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j + 1 < pts.size() && !separates(pts[j + 1])) ++j;
        pieces.push_back({i, j});
        i = j + 1;
    }
    // The gap is the sum of the three axis differences, so 0.1 in x and 0.1 in y count as 0.2.
    auto measure = [](const Point& a, const Point& b) {
        return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
    };
    std::vector<Point> out;
    for (Piece& start : pieces) {
        if (start.used) continue;
        start.used = true;
        const std::size_t chain_start = out.size();
        out.insert(out.end(), pts.begin() + static_cast<std::ptrdiff_t>(start.first),
                   pts.begin() + static_cast<std::ptrdiff_t>(start.last) + 1);
        Point e = pts[start.last];
        bool appended = false;
        for (;;) {
            Piece* best = nullptr;
            bool at_first = true;
            float nearest = std::numeric_limits<float>::max();
            for (Piece& p : pieces) {
                if (p.used) continue;
                // A later candidate wins at equal distance.
                const float df = measure(pts[p.first], e), dl = measure(pts[p.last], e);
                if (df <= nearest) nearest = df, best = &p, at_first = true;
                // Tested after the first point and with `<=`, so a closed piece, whose two ends
                // are equally near, is added backwards.
                if (dl <= nearest) nearest = dl, best = &p, at_first = false;
            }
            if (!best || !(nearest < tolerance)) break;
            best->used = true;
            appended = true;
            if (at_first) {
                // The joining point is left out because the chain's end already stands for it; the
                // small gap closes into the next segment.
                for (std::size_t k = best->first + 1; k <= best->last; ++k) out.push_back(pts[k]);
                e = pts[best->last];
            } else {
                // The decrement belongs to the test, so the loop runs from last - 1 down to first
                // and ends correctly when first is 0 although the index is unsigned.
                for (std::size_t k = best->last; k-- > best->first;) out.push_back(pts[k]);
                e = pts[best->first];
            }
        }
        // A chain that comes back to its start is closed exactly by copying the end over the first
        // point. A piece that nothing was joined to keeps its own ends.
        if (appended && measure(out[chain_start], e) < tolerance) out[chain_start] = e;
        out.push_back(calc::kNoPoint);
    }
    pts = std::move(out);
}

}  // namespace curvemill

namespace {
// Initialising this constant registers the cache reset when the program starts; the value itself
// is not read here.
const bool state_registered =
    tvk::register_module_state("programs/curvemill/srfeval", curvemill::reset_revolution_cache, tvk::ResetOrder::program);
}  // namespace
