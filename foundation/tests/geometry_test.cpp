/*
 * Checks the 4x4 matrix, box and comparison routines mostly by properties that must hold, such as
 * a matrix times its inverse giving the identity, or angles being read back from the matrix built
 * with them. Matrices are 16 floats for row vectors, with the translation in elements 12 to 14,
 * and angles are in radians. Results go into arrays owned by the caller, and several calls pass
 * the same array as input and output, so the routines must not overwrite an element they still
 * have to read.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "testkit/testkit.h"

namespace {

using tvk::mat4_identity;

// A rigid transform from three angles and a translation.
void rigid(float* m, double a, double b, double c, float tx, float ty, float tz) {
    // The identity comes first here and before the other calls of mat4_from_angles, so the tests
    // do not depend on which elements that call leaves untouched.
    mat4_identity(m);
    tvk::mat4_from_angles(m, a, b, c);
    m[12] = tx;
    m[13] = ty;
    m[14] = tz;
}

void expect_near_matrix(const float* a, const float* b, float tol) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

TEST(Matrices, InverseAndProductOfRigidTransformsGiveIdentity) {
    // The fixed seed repeats the same matrices on every run of a build, so a failing trial can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> angle(-3.1, 3.1);
    std::uniform_real_distribution<float> shift(-500, 500);
    float id[16];
    mat4_identity(id);
    for (int trial = 0; trial < 50; ++trial) {
        float m[16], inv[16], p[16];
        rigid(m, angle(rng), angle(rng), angle(rng), shift(rng), shift(rng), shift(rng));
        ASSERT_EQ(tvk::mat4_inverse(m, inv), 0);
        tvk::mat4_product(m, inv, p);
        // The tolerance is loose because floats near 500 are about 3e-5 apart, and the
        // translations have to cancel.
        expect_near_matrix(p, id, 2e-4f);
        // In place: out aliasing the input.
        float copy[16];
        tvk::mat4_copy(m, copy);
        tvk::mat4_inverse(copy, copy);
        expect_near_matrix(copy, inv, 1e-6f);
        // The output overwrites the first factor. This also checks the product in the other order,
        // inverse times matrix.
        tvk::mat4_product(copy, m, copy);
        expect_near_matrix(copy, id, 2e-4f);
    }
}

TEST(Matrices, InverseOfGeneralMatrixUsesTheDeterminant) {
    // Fourth column not 0, 0, 0, 1: the inverse must still be the inverse.
    float m[16] = {2, 0, 0, 1, 0, 3, 0, 0, 0, 0, 4, 0, 1, 0, 0, 1};
    float inv[16], p[16], id[16];
    mat4_identity(id);
    // The determinant is 3 * 4 * (2 * 1 - 1 * 1) = 12. Transposing the rotation and negating the
    // translation, which is enough for a rigid transform, would give a wrong answer here.
    ASSERT_EQ(tvk::mat4_inverse(m, inv), 0);
    tvk::mat4_product(m, inv, p);
    expect_near_matrix(p, id, 1e-6f);
}

TEST(Matrices, SingularInverseIsReportedAndGivesIdentity) {
    testkit::CaptureReports reports;
    float id[16];
    mat4_identity(id);
    float zero_scale[16];
    mat4_identity(zero_scale);
    zero_scale[10] = 0;
    // The second row is twice the first, so the determinant is 0 although no row is zero.
    float rows_alike[16] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    for (float* m : {zero_scale, rows_alike}) {
        float out[16];
        EXPECT_EQ(tvk::mat4_inverse(m, out), -1);
        EXPECT_TRUE(tvk::mat4_equal(out, id));
    }
    // One report for each failed inversion.
    EXPECT_EQ(reports.errors.size(), 2u);
    // A large translation does not make a sound frame singular.
    float far[16];
    rigid(far, 0.2, 0.1, 0.3, 1e6f, -1e6f, 1e6f);
    float out[16];
    EXPECT_EQ(tvk::mat4_inverse(far, out), 0);
}

TEST(Matrices, AnglesRoundTripInBothOrders) {
    // The middle angle stays well away from a quarter turn, where the outer two could no longer be
    // told apart.
    const double a = 0.3, b = -0.4, c = 1.1;
    float m[16];
    mat4_identity(m);
    tvk::mat4_from_angles(m, a, b, c);
    double x, y, z;
    // Order 1 undoes what a single mat4_from_angles call builds; order 0 undoes the product of
    // single rotations made below.
    tvk::mat4_to_angles(m, x, y, z, 1);
    EXPECT_NEAR(x, a, 1e-6);
    EXPECT_NEAR(y, b, 1e-6);
    EXPECT_NEAR(z, c, 1e-6);
    // Rz(c).Ry(b).Rx(a), built from single rotations, is read back by order 0.
    float rz[16], ry[16], rx[16], p[16];
    for (float* r : {rz, ry, rx}) mat4_identity(r);
    tvk::mat4_from_angles(rz, 0, 0, c);
    tvk::mat4_from_angles(ry, 0, b, 0);
    tvk::mat4_from_angles(rx, a, 0, 0);
    tvk::mat4_product(rz, ry, p);
    tvk::mat4_product(p, rx, p);
    tvk::mat4_to_angles(p, x, y, z, 0);
    EXPECT_NEAR(x, a, 1e-6);
    EXPECT_NEAR(y, b, 1e-6);
    EXPECT_NEAR(z, c, 1e-6);
    // Near the diagonal the sine branch is taken.
    mat4_identity(m);
    tvk::mat4_from_angles(m, 1.2, 0.5, -0.7);
    tvk::mat4_to_angles(m, x, y, z, 1);
    EXPECT_NEAR(x, 1.2, 1e-6);
    EXPECT_NEAR(y, 0.5, 1e-6);
    EXPECT_NEAR(z, -0.7, 1e-6);
}

TEST(Matrices, RotationsFollowTheRowVectorLayout) {
    float m[16], p[3] = {1, 0, 0};
    mat4_identity(m);
    tvk::mat4_from_angles(m, 0, 0, M_PI / 2);  // Rz(90): x axis goes to y
    tvk::mat4_transform_point(p, m, p);
    EXPECT_NEAR(p[0], 0, 1e-6);
    EXPECT_NEAR(p[1], 1, 1e-6);
    float t[16];
    mat4_identity(t);
    t[12] = 10;
    float q[3] = {1, 2, 3}, v[3] = {1, 2, 3};
    tvk::mat4_transform_point(q, t, q);
    tvk::mat4_transform_vector(v, t, v);
    // The translation moves the point, 1 + 10 = 11, but not the vector.
    EXPECT_EQ(q[0], 11);
    EXPECT_EQ(v[0], 1);
}

TEST(Matrices, BoxTransformHoldsEveryCorner) {
    float m[16];
    rigid(m, 0.4, -0.3, 0.9, 5, -7, 2);
    // Limits are stored as minimum and maximum for each axis in turn.
    const float box[6] = {-1, 3, 2, 5, 0, 4};
    float out[6];
    tvk::box_transform(box, m, out);
    bool touched[6] = {};
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the minimum or maximum on x, y and z. For i = 5 that is
        // maximum, minimum, maximum: (3, 2, 4).
        float p[3] = {box[i & 1], box[2 + ((i >> 1) & 1)], box[4 + ((i >> 2) & 1)]};
        tvk::mat4_transform_point(p, m, p);
        for (int a = 0; a < 3; ++a) {
            EXPECT_GE(p[a], out[2 * a] - 1e-5f);
            EXPECT_LE(p[a], out[2 * a + 1] + 1e-5f);
            // A box that is too large would also hold every corner, so each of the six sides must
            // be reached by at least one.
            if (std::fabs(p[a] - out[2 * a]) < 1e-5f) touched[2 * a] = true;
            if (std::fabs(p[a] - out[2 * a + 1]) < 1e-5f) touched[2 * a + 1] = true;
        }
    }
    for (bool t : touched) EXPECT_TRUE(t);  // the box is the tightest one
}

TEST(Matrices, TolerancesOfComparisons) {
    // Near 1000 a gap of 0.0005 passes and 0.002 fails, while near zero 5e-7 passes and 2e-6
    // fails, so the tolerance grows with the values. The last two pairs are both 1e-6 apart, yet
    // only the one on either side of zero is equal.
    struct Case {
        double a, b;
        int equal;
    } cases[] = {{1000, 1000.0005, 1}, {1000, 1000.002, 0}, {0, 5e-7, 1}, {0, 2e-6, 0},
                 {5e-7, -5e-7, 1},     {1e-6, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(tvk::approx_equal(c.a, c.b), c.equal) << c.a << " " << c.b;
    float a[16], b[16];
    mat4_identity(a);
    mat4_identity(b);
    EXPECT_EQ(tvk::mat4_equal(a, b), 1);
    EXPECT_EQ(tvk::mat4_equal(a, nullptr), 0);
    // Element 7 lies in the fourth column, so a comparison of rotation and translation alone would
    // miss it.
    b[7] = 1e-3f;
    EXPECT_EQ(tvk::mat4_equal(a, b), 0);
    // Only the sixth value differs: the 2D comparison stops after four values, the 3D one reads
    // all six.
    const float b1[6] = {0, 1, 0, 1, 0, 1}, b2[6] = {0, 1, 0, 1, 0, 1.1f};
    EXPECT_EQ(tvk::box2_equal(b1, b2), 1);
    EXPECT_EQ(tvk::box3_equal(b1, b2), 0);
}

}  // namespace
