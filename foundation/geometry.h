// 4x4 single-precision matrices for row vectors, rotations by angles, boxes and tolerance compares.
// A matrix is 16 reals stored row after row (element [r][c] at 4r + c); a point p becomes p.M, so the
// fourth row is the translation.
#pragma once

namespace tvk {

void mat4_identity(float* m);
// out = m.
void mat4_copy(const float* m, float* out);
// 1 when every pair of elements is equal within the tolerance of approx_equal; 0 otherwise or for null.
int mat4_equal(const float* a, const float* b);
// out = a.b, each element summed in double precision; out may be a or b.
int mat4_product(const float* a, const float* b, float* out);
// out = the inverse of m; out may be m. A singular matrix gives -1, an error report and out = identity.
int mat4_inverse(const float* m, float* out);
// m = m.Rx(alpha).Ry(beta).Rz(gamma), angles in radians.
int mat4_from_angles(float* m, double alpha, double beta, double gamma);
// The angles of m: order non-zero for m = Rx.Ry.Rz, order zero for m = Rz.Ry.Rx.
int mat4_to_angles(const float* m, double& alpha, double& beta, double& gamma, int order);
// out = p.m with translation; out may be p.
int mat4_transform_point(const float* p, const float* m, float* out);
// out = v.m without translation; out may be v.
int mat4_transform_vector(const float* v, const float* m, float* out);
// a = a + b, a = a - b (three reals).
int vec3_add(float* a, const float* b);
int vec3_sub(float* a, const float* b);
// The axis-aligned box (xmin, xmax, ymin, ymax, zmin, zmax) that holds the transformed box.
int box_transform(const float* box, const float* m, float* out);
// 1 when |a - b| < 1e-6 |a| (|a| at least 1e-6), or |b| < 1e-6 (|a| below 1e-6).
int approx_equal(double a, double b);
// 1 when every value of two 2D (four reals) or 3D (six reals) boxes differs by less than 1e-6.
int box2_equal(const float* a, const float* b);
int box3_equal(const float* a, const float* b);

}  // namespace tvk
