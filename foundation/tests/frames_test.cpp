/*
 * Exercises a table of numbered frames, each slot holding a matrix and its inverse, and the
 * conversion of points and vectors between a slot and the reference frame in slot 3. A conversion
 * combines the matrices of both slots, so nothing converts until slot 3 is defined, and defining
 * it also serves slots filled earlier. The tests load slots from memory, from files or by name,
 * convert (1, 2, 3) and compare with results worked out by hand. The table outlives a single test,
 * so the fixture clears it on both sides.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "foundation/geometry.h"
#include "foundation/reperef.h"
#include "foundation/reperes.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using Mat = std::array<float, 16>;
using Vec = std::array<float, 3>;

Mat identity() {
    Mat m;
    tvk::mat4_identity(m.data());
    return m;
}
// For row vectors the translation sits in the last row, elements 12 to 14.
Mat translation(float x, float y, float z) {
    Mat m = identity();
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}
Mat rz90(int sign) {  // rotation of sign * 90 degrees about z, for row vectors
    Mat m = identity();
    // With sign 1 the point (1, 2, 3) goes to (-2, 1, 3): x receives -y and y receives x.
    m[0] = m[5] = 0;
    m[1] = static_cast<float>(sign);
    m[4] = static_cast<float>(-sign);
    return m;
}
Mat scale(float s) {
    Mat m = identity();
    m[0] = m[5] = m[10] = s;
    return m;
}

// Passes the pair as 32 floats, the matrix first and its inverse second. Nothing here checks that
// n really inverts m, so the caller must supply a matching pair. A failed ASSERT leaves only this
// helper, and the calling test goes on.
void set(int slot, const Mat& m, const Mat& n) {
    float both[32];
    std::memcpy(both, m.data(), sizeof(float) * 16);
    std::memcpy(both + 16, n.data(), sizeof(float) * 16);
    ASSERT_EQ(tvk::frame_set_matrices(slot, both), 0);
}

// A title line, then the matrix and its inverse. The file is written for column vectors, with the
// 10 at the end of the first row, while in memory it belongs in element 12. The carriage returns
// check that such line ends are accepted.
const char* kTranslationFile =
    "frame x+10\r\n1 0 0 10\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n"
    "1 0 0 -10\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n";

class Frames : public testing::Test {
protected:
    void SetUp() override { tvk::reset_frames(); }
    void TearDown() override { tvk::reset_frames(); }
    testkit::InstallTree install;  // the work zone's transformation file is looked up on the way
    testkit::TempDir dir;
    // Must stay below dir, whose path it takes: members are built in order of declaration.
    testkit::ScopedEnv zone{"TVKZONE", dir.str().c_str()};
};

// Direct applies the slot's matrix and then the inverse of slot 3; inverse applies the matrix of
// slot 3 and then the slot's inverse. In the last case (1, 2, 3) doubles to (2, 4, 6) and turns
// back to (4, -2, 6); the other way it turns to (-2, 1, 3) and halves to (-1, 0.5, 1.5).
TEST_F(Frames, ConversionsMatchHandComputedResults) {
    struct Case {
        const char* what;
        Mat calcul_m, calcul_n;
        int slot;
        Mat slot_m, slot_n;
        Vec direct, inverse;  // images of (1, 2, 3)
    } cases[] = {
        {"calcul shifted", translation(10, 0, 0), translation(-10, 0, 0), 1, identity(), identity(),
         {-9, 2, 3}, {11, 2, 3}},
        {"calcul turned", rz90(1), rz90(-1), 1, identity(), identity(), {2, -1, 3}, {-2, 1, 3}},
        {"both shifted", translation(10, 0, 0), translation(-10, 0, 0), 4, translation(0, 0, 5),
         translation(0, 0, -5), {-9, 2, 8}, {11, 2, -2}},
        {"scaled frame, turned calcul", rz90(1), rz90(-1), 4, scale(2), scale(0.5f), {4, -2, 6},
         {-1, 0.5f, 1.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tvk::reset_frames();
        // Slot 1 already acts as the identity and needs no definition.
        if (c.slot != 1) set(c.slot, c.slot_m, c.slot_n);
        set(3, c.calcul_m, c.calcul_n);  // defining "CALCUL" recomputes the slots defined before
        Vec p{1, 2, 3}, q{1, 2, 3};
        EXPECT_EQ(tvk::frame_point_direct(c.slot, p.data()), 0);
        EXPECT_EQ(tvk::frame_point_inverse(c.slot, q.data()), 0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(p[i], c.direct[i], 1e-5f);
            EXPECT_NEAR(q[i], c.inverse[i], 1e-5f);
        }
        Vec v{1, 2, 3};
        tvk::frame_vector_direct(c.slot, v.data());
        Mat k;
        tvk::frame_matrix_direct(c.slot, k.data());
        // A vector ignores the translation, so it equals the converted point less the last row.
        // For "both shifted" that is (-9, 2, 8) less (-10, 0, 5), giving (1, 2, 3) again.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.direct[i] - k[12 + i], 1e-5f);
    }
}

TEST_F(Frames, NothingConvertsBeforeCalculIsValid) {
    Vec p{1, 2, 3};
    EXPECT_EQ(tvk::frame_point_direct(1, p.data()), -1);
    EXPECT_EQ(p, (Vec{1, 2, 3}));
    // Starts as something other than the identity, to show that the failing call still overwrites
    // it.
    Mat out = translation(1, 1, 1);
    EXPECT_EQ(tvk::frame_matrix_inverse(1, out.data()), -1);
    EXPECT_EQ(out, identity());
    // Slots run from 1 to 8, and these are the nearest numbers outside.
    for (int slot : {0, 9}) {
        EXPECT_EQ(tvk::frame_get(slot, "CAD"), -1);
        EXPECT_EQ(tvk::frame_point_direct(slot, p.data()), -1);
    }
    ASSERT_EQ(tvk::frame_get(3, "CAD"), 0);
    EXPECT_EQ(tvk::frame_point_direct(1, p.data()), 0);
    EXPECT_EQ(p, (Vec{1, 2, 3}));
    EXPECT_STREQ(tvk::frame_slot_name(2), "MACHINE");
}

TEST_F(Frames, FrameFileInBothFormsAndItsFailures) {
    testkit::CaptureReports reports;
    std::string shifted = dir.write("x10.frm", kTranslationFile);
    ASSERT_EQ(tvk::frame_get(3, shifted.c_str()), 0);
    EXPECT_STREQ(tvk::frame_slot_name(3), "CALCUL");  // a slot defined from a file keeps its name
    Vec p{1, 2, 3};
    tvk::frame_point_direct(1, p.data());
    EXPECT_EQ(p, (Vec{-9, 2, 3}));
    tvk::frame_point_inverse(1, p.data());
    EXPECT_EQ(p, (Vec{1, 2, 3}));

    // 3x3 form: a quarter turn, no translation.
    std::string turned = dir.write("turn.frm", "turn\n0 -1 0\n1 0 0\n0 0 1\n0 1 0\n-1 0 0\n0 0 1");
    // The first three rows are the turn and the last three its inverse. Transposed for row
    // vectors, the first block equals rz90(1), so the result is that of "calcul turned" above.
    ASSERT_EQ(tvk::frame_get(3, turned.c_str()), 0);
    p = {1, 2, 3};
    tvk::frame_point_direct(1, p.data());
    EXPECT_EQ(p, (Vec{2, -1, 3}));
    EXPECT_TRUE(reports.errors.empty());

    std::string bad = dir.write("bad.frm", "bad\n1 0 0\n0 1 x\n0 0 1\n");
    EXPECT_EQ(tvk::frame_get(4, bad.c_str()), -1);
    EXPECT_TRUE(reports.error_contains("read error " + bad));
    // An unreadable number is reported with the file's name, but a missing file only returns -1.
    // Clearing the list lets the next check tell the two apart.
    reports.clear();
    EXPECT_EQ(tvk::frame_get(4, dir.file("missing.frm").c_str()), -1);
    EXPECT_TRUE(reports.errors.empty());
    EXPECT_EQ(tvk::frame_point_direct(4, p.data()), -1);
}

TEST_F(Frames, MarkersAndIdentityLeaveDataUnchanged) {
    set(3, translation(10, 0, 0), translation(-10, 0, 0));
    // For a single point, a first coordinate of 99999 marks an entry to leave alone, while 90000
    // is still converted.
    Vec marker{99999, 1, 1}, edge{90000, 1, 1};
    EXPECT_EQ(tvk::frame_point_direct(1, marker.data()), 0);
    EXPECT_EQ(marker, (Vec{99999, 1, 1}));
    tvk::frame_point_direct(1, edge.data());
    EXPECT_EQ(edge, (Vec{89990, 1, 1}));

    // The array call already leaves 90000 unchanged, unlike the single-point call above, and a
    // skipped entry does not stop the others from being converted.
    float points[9] = {1, 2, 3, 90000, 0, 0, 99999, 0, 0};
    EXPECT_EQ(tvk::frame_points_direct(1, 3, points), 0);
    EXPECT_EQ(points[0], -9);
    EXPECT_EQ(points[3], 90000);
    EXPECT_EQ(points[6], 99999);
}

TEST_F(Frames, ArrayCountsBeyondSixteenBits) {
    set(3, translation(10, 0, 0), translation(-10, 0, 0));
    // Held in a signed 16-bit integer, 50000 would turn into -15536 and no point would be
    // converted. Checking the last point shows that the loop reached the end.
    const int count = 50000;
    std::vector<float> in(3 * count, 1.0f), out(3 * count);
    int result = 1;
    tvk::frame_points_direct_f(1, count, in.data(), out.data(), result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out[0], -9);
    EXPECT_EQ(out[3 * (count - 1)], -9);
    EXPECT_EQ(in[0], 1);
}

TEST_F(Frames, ScaledFrameFromFile) {
    std::string plain = dir.write("plain.frm", "id\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n"
                                               "1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    ASSERT_EQ(tvk::frame_get(3, "CAD"), 0);
    // The scale divides on the way out of the slot and multiplies on the way back, so 2 turns (1,
    // 2, 3) into (0.5, 1, 1.5). A scale of 0 could not be divided by and is refused below.
    ASSERT_EQ(tvk::frame_get_scaled(4, 2.0f, plain.c_str()), 0);
    Vec p{1, 2, 3};
    tvk::frame_point_direct(4, p.data());
    EXPECT_EQ(p, (Vec{0.5f, 1, 1.5f}));
    tvk::frame_point_inverse(4, p.data());
    EXPECT_EQ(p, (Vec{1, 2, 3}));
    EXPECT_EQ(tvk::frame_get_scaled(5, 0.0f, plain.c_str()), -1);
}

TEST_F(Frames, ByReferenceSlotChoice) {
    std::string shifted = dir.write("x10.frm", kTranslationFile);
    char name[40];
    // The name is padded with blanks and has no terminating zero. The length passed covers five of
    // those blanks, which the call has to drop before opening the file.
    std::memset(name, ' ', sizeof name);
    std::memcpy(name, shifted.data(), std::min(shifted.size(), sizeof name));
    int length = static_cast<int>(shifted.size()) + 5;
    ASSERT_LE(static_cast<std::size_t>(length), sizeof name);

    int slot = 1, result = 77;
    tvk::frame_get_f(slot, name, length, result);
    EXPECT_EQ(result, 77);  // "CAD" is left alone and the result not written

    set(4, identity(), identity());
    set(5, identity(), identity());
    // Slot 0 asks for a free one. The search starts after slot 3, which is still undefined here
    // yet is not handed out; 4 and 5 are taken, so 6 comes back.
    slot = 0;
    tvk::frame_get_f(slot, name, length, result);
    EXPECT_EQ(slot, 6);
    EXPECT_EQ(result, 0);
    for (int n = 7; n <= 8; ++n) set(n, identity(), identity());
    // Slots 4 to 8 are now full, so the request fails and the slot number stays 0.
    slot = 0;
    tvk::frame_get_f(slot, name, length, result);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(result, -1);

    // Slot 6 was loaded while slot 3 was undefined, and becomes usable now. Its inverse matrix
    // takes x from 1 to -9.
    ASSERT_EQ(tvk::frame_get(3, "CAD"), 0);
    float in[3] = {1, 2, 3}, out[3];
    tvk::frame_point_inverse_f(6, in, out, result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out[0], -9);
    EXPECT_EQ(in[0], 1);
}

}  // namespace
