/*
 * Builds, multiplies, inverts and takes apart 4x4 matrices, moves points and boxes through them,
 * and compares values within a tolerance. Products, inverses and rotations work on double copies
 * (Mat4d) and are rounded to float once, at the end; since the input is copied first, the output
 * may be the same array. The functions share no state and can be called in any order.
 * mat4_to_angles reads back the matrices that mat4_from_angles builds from the identity, so both
 * depend on the signs set in rotation.
 */
#include "foundation/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/tvkerr.h"

namespace tvk {

namespace {

// Relative to the first value in approx_equal, but an absolute distance in the box compares.
constexpr double kTolerance = 1e-6;
// Below this ratio of the determinant to the product of the row lengths a matrix counts as singular:
// single precision cannot hold anything finer, and the inverse would only be rounding noise.
constexpr double kSingularRatio = 1e-6;

using Mat4d = std::array<double, 16>;

Mat4d to_double(const float* m) {
    Mat4d d{};
    for (int i = 0; i < 16; ++i) d[i] = m[i];
    return d;
}

// Determinant of the 3x3 minor that leaves out row r and column c.
double minor3(const Mat4d& m, int r, int c) {
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rows[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != c) cols[k++] = i;
    auto e = [&](int i, int j) { return m[4 * rows[i] + cols[j]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

double row_length(const Mat4d& m, int r, int columns) {
    double s = 0;
    for (int c = 0; c < columns; ++c) s += m[4 * r + c] * m[4 * r + c];
    return std::sqrt(s);
}

// Scale-free singularity test. For frame matrices (fourth column 0, 0, 0, 1) only the rotation part
// decides, so a large translation does not make a sound frame look singular.
bool is_singular(const Mat4d& m, double det) {
    // With this fourth column the 4x4 determinant equals that of the 3x3 part, so det can be
    // compared with three row lengths instead of four.
    bool affine = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
    int n = affine ? 3 : 4;
    double bound = 1;
    // The determinant never exceeds the product of the row lengths, so their ratio measures how
    // flat the matrix is, whatever its scale. A uniform scaling by 0.001 has det 1e-9 and bound
    // 1e-9: the ratio is 1 and it is accepted.
    for (int r = 0; r < n; ++r) bound *= row_length(m, r, n);
    return bound == 0 || !std::isfinite(det) || std::fabs(det) <= kSingularRatio * bound;
}

void rotation(Mat4d& r, int axis, double angle) {
    r = Mat4d{};
    r[0] = r[5] = r[10] = r[15] = 1;
    double c = std::cos(angle), s = std::sin(angle);
    int i = (axis + 1) % 3, j = (axis + 2) % 3;  // x: 1, 2; y: 2, 0; z: 0, 1
    // These signs suit row vectors: a quarter turn about z takes (1, 0, 0) to (0, 1, 0). The
    // formulas of mat4_to_angles rely on them.
    r[4 * i + i] = c;
    r[4 * i + j] = s;
    r[4 * j + i] = -s;
    r[4 * j + j] = c;
}

// With row vectors the left factor acts first: p.(a.b) is (p.a).b.
Mat4d product(const Mat4d& a, const Mat4d& b) {
    Mat4d out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[4 * r + k] * b[4 * k + c];
            out[4 * r + c] = s;
        }
    return out;
}

// The denominator of the angle rule: cosine near the axes, sine near the diagonals.
double angle_radius(double alpha, double by_cos, double by_sin) {
    double a = std::fabs(alpha);
    if (a <= M_PI / 4 || a >= 2.356194490192345) return by_cos / std::cos(alpha);
    return by_sin / std::sin(alpha);
}

}  // namespace

void mat4_identity(float* m) {
    std::fill(m, m + 16, 0.0f);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void mat4_copy(const float* m, float* out) { std::copy(m, m + 16, out); }

int mat4_equal(const float* a, const float* b) {
    if (!a || !b) return 0;
    for (int i = 0; i < 16; ++i)
        if (!approx_equal(a[i], b[i])) return 0;
    return 1;
}

int mat4_product(const float* a, const float* b, float* out) {
    Mat4d p = product(to_double(a), to_double(b));
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(p[i]);
    return 0;
}

int mat4_inverse(const float* m, float* out) {
    Mat4d d = to_double(m);
    Mat4d adj{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double cof = minor3(d, r, c) * (((r + c) % 2) ? -1 : 1);
            adj[4 * c + r] = cof;  // transposed
        }
    double det = 0;
    // Expands along row 0: after the transposition adj[4 * c] is the cofactor of element [0][c].
    for (int c = 0; c < 4; ++c) det += d[c] * adj[4 * c];
    if (is_singular(d, det)) {
        report_error("mat4_inverse : singular matrix");
        mat4_identity(out);
        return -1;
    }
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(adj[i] / det);
    return 0;
}

int mat4_from_angles(float* m, double alpha, double beta, double gamma) {
    Mat4d rx, ry, rz;
    rotation(rx, 0, alpha);
    rotation(ry, 1, beta);
    rotation(rz, 2, gamma);
    // The rotations are multiplied on the right, so they act after whatever m already does.
    Mat4d p = product(product(product(to_double(m), rx), ry), rz);
    for (int i = 0; i < 16; ++i) m[i] = static_cast<float>(p[i]);
    return 0;
}

int mat4_to_angles(const float* m, double& alpha, double& beta, double& gamma, int order) {
    auto e = [m](int r, int c) { return static_cast<double>(m[4 * r + c]); };
    if (order != 0) {
        alpha = std::atan2(e(1, 2), e(2, 2));
        // t is the cosine of beta taken as non-negative, so beta falls between -90 and 90 degrees.
        // A matrix built with a larger beta comes back as other angles for the same rotation.
        double t = angle_radius(alpha, e(2, 2), e(1, 2));
        beta = std::atan2(-e(0, 2), t);
        gamma = std::atan2(e(0, 1), e(0, 0));
    } else {
        // In the reversed product the sines of alpha and gamma stand in the mirrored elements with
        // the opposite sign, hence the minus signs here.
        alpha = std::atan2(-e(2, 1), e(2, 2));
        double t = angle_radius(alpha, e(2, 2), -e(2, 1));
        beta = std::atan2(e(2, 0), t);
        gamma = std::atan2(-e(1, 0), e(0, 0));
    }
    return 0;
}

int mat4_transform_point(const float* p, const float* m, float* out) {
    // The coordinates are read before out is written, which is what lets out be p. The fourth
    // column of m is not used.
    double x = p[0], y = p[1], z = p[2];
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c]);
    return 0;
}

int mat4_transform_vector(const float* v, const float* m, float* out) {
    double x = v[0], y = v[1], z = v[2];
    for (int c = 0; c < 3; ++c) out[c] = static_cast<float>(x * m[c] + y * m[4 + c] + z * m[8 + c]);
    return 0;
}

int vec3_add(float* a, const float* b) {
    for (int i = 0; i < 3; ++i) a[i] += b[i];
    return 0;
}

int vec3_sub(float* a, const float* b) {
    for (int i = 0; i < 3; ++i) a[i] -= b[i];
    return 0;
}

int box_transform(const float* box, const float* m, float* out) {
    float corner[3] = {box[0], box[2], box[4]};
    mat4_transform_point(corner, m, corner);
    // The box is its lowest corner plus three edges. Each transformed edge lowers lo by its
    // negative components and raises hi by its positive ones, which gives the same limits as
    // transforming all eight corners. For x 0..2, y 0..1 turned a quarter about z, the edges
    // become (0, 2, 0) and (-1, 0, 0), so the result is x -1..0, y 0..2.
    float edges[3][3] = {{box[1] - box[0], 0, 0}, {0, box[3] - box[2], 0}, {0, 0, box[5] - box[4]}};
    double lo[3] = {corner[0], corner[1], corner[2]};
    double hi[3] = {corner[0], corner[1], corner[2]};
    for (auto& edge : edges) {
        mat4_transform_vector(edge, m, edge);
        for (int a = 0; a < 3; ++a) (edge[a] < 0 ? lo[a] : hi[a]) += edge[a];
    }
    for (int a = 0; a < 3; ++a) {
        out[2 * a] = static_cast<float>(lo[a]);
        out[2 * a + 1] = static_cast<float>(hi[a]);
    }
    return 0;
}

int approx_equal(double a, double b) {
    // The tolerance follows a, so 1000 and 1000.0005 are equal (0.0005 < 0.001). Near zero, where
    // a relative test would be too strict, only the size of b counts.
    if (std::fabs(a) >= kTolerance) return std::fabs(a - b) < kTolerance * std::fabs(a) ? 1 : 0;
    return std::fabs(b) < kTolerance ? 1 : 0;
}

namespace {
int boxes_equal(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(static_cast<double>(a[i]) - b[i]) < kTolerance)) return 0;
    return 1;
}
}  // namespace

int box2_equal(const float* a, const float* b) { return boxes_equal(a, b, 4); }
int box3_equal(const float* a, const float* b) { return boxes_equal(a, b, 6); }

}  // namespace tvk
