/*
 * Checks number codes, axis words, rotation matrices, transformation files and box bounds against
 * values worked out by hand. Most tests give output variables a value that the expected result
 * differs from, so a call that writes nothing is caught. The loaded transformation and the frame
 * table outlive a single call, so tests that touch them set up the state they need instead of
 * relying on an earlier test. Frame tests share a fixture that resets the table before and after
 * each one. Files go into temporary directories, and matrices are compared exactly where the
 * result must carry no rounding residue.
 */
#include "zonefiles/axes.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>

#include "foundation/reperes.h"
#include "foundation/tvkerr.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Two digits cover 0 to 99, then two lower-case letters count in base 26 from 100: "ba" is 100 +
// 26 * 1 + 0 = 126, and "zz" is 100 + 26 * 25 + 25 = 775, the last number with a code.
TEST(Codes, NumbersAndCodesAtTheRangeEdges) {
    struct Case {
        int number;
        const char* code;
    } cases[] = {
        {0, "00"},   {5, "05"},   {9, "09"},   {10, "10"},  {42, "42"}, {99, "99"},
        {100, "aa"}, {125, "az"}, {126, "ba"}, {775, "zz"},
    };
    for (const auto& c : cases) {
        // There is no room for a terminating NUL, so the text must be built with an explicit
        // length of 2.
        char code[2];
        tvk::number_to_code(c.number, code);
        EXPECT_EQ(std::string(code, 2), c.code) << c.number;
        int back = -1;
        tvk::code_to_number(c.code, back);
        EXPECT_EQ(back, c.number) << c.code;
    }
    // 776 is the first number past "zz". The buffer starts as "xx", so "00" can only come from the
    // call itself.
    for (int out_of_range : {776, -1, 100000}) {
        char code[2] = {'x', 'x'};
        tvk::number_to_code(out_of_range, code);
        EXPECT_EQ(std::string(code, 2), "00") << out_of_range;
    }
}

// Pins how odd texts convert. Upper-case letters give 0, and in "a5" only the digit counts. Blanks
// are not symmetric: " a" equals "aa" (100), "a " gives 0, and "b " gives 125, one less than "ba".
TEST(Codes, TextsThatAreNoCodeOrMixed) {
    struct Case {
        const char* code;
        int number;
    } cases[] = {
        {"AA", 0}, {"07", 7}, {"  ", 0}, {"a5", 5}, {" a", 100}, {"a ", 0}, {"b ", 126 - 1},
    };
    for (const auto& c : cases) {
        int n = -1;
        tvk::code_to_number(c.code, n);
        EXPECT_EQ(n, c.number) << '"' << c.code << '"';
    }
}

// Angles come back in degrees. The word is also changed in place to upper case with its length and
// blanks kept, which is why a writable copy is passed. A sign may stand before or after the
// letter, and a bare "X" means the same as "+x".
TEST(Convrt, AxisWordsGiveTheirAngles) {
    struct Case {
        const char* word;
        float x, y, z;
        const char* after;
    } cases[] = {
        {"x-  ", 0, 90, 0, "X-  "},  {"Z   ", 0, 0, 0, "Z   "},  {"-z", 180, 0, 0, "-Z"},
        {"+Y", 90, 0, 0, "+Y"},      {"y-x", -90, 0, 0, "Y-X"},   {"X ", 0, -90, 0, "X "},
        {"+x", 0, -90, 0, "+X"},     {"Z", 0, 0, 0, "Z"},
    };
    for (const auto& c : cases) {
        std::string w = c.word;
        float x = 1, y = 1, z = 1;
        // A known word must print nothing; the message is reserved for unknown words.
        testing::internal::CaptureStdout();
        tvk::convrt(w.data(), static_cast<int>(w.size()), x, y, z);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.word;
        EXPECT_EQ(w, c.after);
        EXPECT_EQ(x, c.x) << c.word;
        EXPECT_EQ(y, c.y) << c.word;
        EXPECT_EQ(z, c.z) << c.word;
    }
}

// The message quotes the word in upper case without its trailing blanks. The angles start at 1, so
// the zeros show that the call clears them even on failure.
TEST(Convrt, UnknownWordIsReportedAndGivesZero) {
    std::string w = "q+  ";
    float x = 1, y = 1, z = 1;
    testing::internal::CaptureStdout();
    tvk::convrt(w.data(), 4, x, y, z);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "convrt: str pas connue \"Q+\"\n");
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
}

// Row i and column j count from 1 and the nine values lie column after column: element (2, 3) is
// m[3 * 2 + 1] = m[7].
float element(const tvk::Matrix3& m, int i, int j) { return m[3 * (j - 1) + (i - 1)]; }

// The comparison is exact on purpose. The float nearest to pi / 2 has a cosine of about -4.4e-8,
// not 0, so a matrix filled with plain cosines would fail here.
TEST(Rotation, QuarterTurnAboutXIsExact) {
    tvk::Matrix3 m;
    tvk::rotation_from_angles(static_cast<float>(M_PI / 2), 0.0f, 0.0f, m);
    const float rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(element(m, i, j), rows[i - 1][j - 1]) << i << j;
}

// Two turns about different axes do not commute, so this fixes the order. With Rz times Rx the
// first row would be 0 0 1 instead of 0 1 0.
TEST(Rotation, FactorsApplyInXYZOrder) {
    // A quarter turn about X then about Z: rows of Rx times Rz, worked out by hand.
    tvk::Matrix3 m;
    tvk::rotation_from_angles(static_cast<float>(M_PI / 2), 0.0f, static_cast<float>(M_PI / 2), m);
    const float rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(element(m, i, j), rows[i - 1][j - 1]) << i << j;
}

TEST(Rotation, InverseUndoesTheDirectMatrix) {
    // A fixed seed repeats the same angles from run to run, so a failure can be reproduced. The
    // range reaches slightly past half a turn both ways.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f);
    for (int round = 0; round < 50; ++round) {
        // Each fifth round sets the third angle to exactly 0, a value random draws would hardly
        // ever give.
        const float a = angle(gen), b = angle(gen), c = round % 5 == 0 ? 0.0f : angle(gen);
        tvk::Matrix3 m, inv;
        tvk::rotation_from_angles(a, b, c, m);
        tvk::rotation_inverse_from_angles(a, b, c, inv);
        // The product replaces m, so the loop below compares m itself with the identity.
        tvk::matrix3_product(m, inv);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(element(m, i, j), i == j ? 1.0f : 0.0f, 1e-5f) << a << ' ' << b << ' ' << c;
    }
}

// "Y+" stands for 90 degrees about X, so the direct matrix is the one of the quarter-turn test,
// and its inverse is the transpose.
TEST(RotationFile, WordGivesMatricesThatReadBack) {
    testkit::TempDir dir;
    const std::string name = dir.file("rot.dat");
    ASSERT_EQ(tvk::write_rotation_file("Y+", 2, 0.0f, 0.0f, 0.0f, name.c_str(),
                                       static_cast<int>(name.size())),
              0);
    // Read back as free-form values: a logical, then the rows of the direct and inverse matrices.
    std::string text = testkit::read_file(name);
    std::istringstream in(text);
    std::string logical;
    in >> logical;
    EXPECT_EQ(logical, "T");
    float v[18];
    for (float& x : v) ASSERT_TRUE(in >> x);
    // Values are listed row by row, as they stand in the text, unlike the column order that
    // element() reads from memory.
    const float direct[9] = {1, 0, 0, 0, 0, 1, 0, -1, 0};
    const float inverse[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(v[k], direct[k], 1e-6f) << k;
        EXPECT_NEAR(v[9 + k], inverse[k], 1e-6f) << k;
    }
}

// A blank word with three zero angles means no rotation: the logical stands alone and no matrices
// follow.
TEST(RotationFile, NoRotationWritesFalseOnly) {
    testkit::TempDir dir;
    const std::string name = dir.file("rot.dat");
    ASSERT_EQ(tvk::write_rotation_file("  ", 2, 0.0f, 0.0f, 0.0f, name.c_str(),
                                       static_cast<int>(name.size())),
              0);
    EXPECT_EQ(testkit::read_file(name), " F\n");
}

// After the flag come two sets of three lines, one for each transformation. Line k of a set is the
// image of axis k, so a point maps to the sum of its coordinates times those lines. The input
// mixes commas, blanks and CR LF line ends to show that all are accepted.
TEST(TransformFile, ActiveFlagAppliesLinesAsImagesOfTheAxes) {
    testkit::TempDir dir;
    const std::string path = dir.write("transfrm.dat",
                                       "1\r\n0 1 0\r\n-1,0,0\r\n0 0 1\r\n2 0 0\r\n0 2 0\r\n0 0 2\r\n");
    ASSERT_EQ(tvk::read_transform_file(path.c_str()), 0);
    float x, y, z;
    tvk::transform_first(1.0f, 2.0f, 3.0f, x, y, z);
    // 1 * (0,1,0) + 2 * (-1,0,0) + 3 * (0,0,1)
    EXPECT_EQ(x, -2.0f);
    EXPECT_EQ(y, 1.0f);
    EXPECT_EQ(z, 3.0f);
    tvk::transform_second(1.0f, 2.0f, 3.0f, x, y, z);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(z, 6.0f);
    tvk::transform_off();
    tvk::transform_first(1.0f, 2.0f, 3.0f, x, y, z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, 3.0f);
}

// Only flag 1 activates. Flags 0 and 2 are still a successful read, and after 2 the matrices may
// be absent. A missing file or a set cut short returns an error, and must also drop the
// transformation loaded before.
TEST(TransformFile, InactiveMissingOrBrokenFilesLeavePointsUnchanged) {
    testkit::TempDir dir;
    struct Case {
        const char* contents;  // null: no file
        int status;
    } cases[] = {
        {"0\n2 0 0\n0 2 0\n0 0 2\n2 0 0\n0 2 0\n0 0 2\n", 0},
        {"2\n", 0},
        {nullptr, tvk::kInvalidFilename},
        {"1\n2 0 0\n0 2\n", tvk::kReadError},
    };
    for (const auto& c : cases) {
        // Start from an active transformation so that every case must switch it off.
        const std::string on = dir.write("on.dat", "1\n3 0 0\n0 3 0\n0 0 3\n3 0 0\n0 3 0\n0 0 3\n");
        ASSERT_EQ(tvk::read_transform_file(on.c_str()), 0);
        std::string path = dir.file("case.dat");
        // The cases share one path, so the file of the case before must go, or the null case would
        // find it.
        std::filesystem::remove(path);
        if (c.contents) testkit::write_file(path, c.contents);
        EXPECT_EQ(tvk::read_transform_file(path.c_str()), c.status);
        float x, y, z;
        tvk::transform_first(1.0f, 2.0f, 3.0f, x, y, z);
        EXPECT_EQ(x, 1.0f);
        EXPECT_EQ(y, 2.0f);
        EXPECT_EQ(z, 3.0f);
    }
}

TEST(Box, ExtendWidensOnlyWhereNeeded) {
    // Bounds are stored as low, high for each axis. Starting with low above high makes the box
    // empty, so the first point sets both ends; z, given as 3 twice, ends as 3 to 3.
    tvk::Box6 box = {999999, -999999, 999999, -999999, 999999, -999999};
    tvk::box_extend(1.0f, -2.0f, 3.0f, box);
    tvk::box_extend(-1.0f, 5.0f, 3.0f, box);
    const float expected[6] = {-1, 1, -2, 5, 3, 3};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(box[k], expected[k]) << k;
}

}  // namespace

namespace {

// Frames for the box tests: "CALCUL" is the design frame, slot 4 is given by its matrix M.
class FrameBox : public testing::Test {
protected:
    // install_ is built before this body runs and destroyed after the destructor's body, so the
    // installation tree exists during both resets and the lookup of slot 3.
    FrameBox() {
        tvk::reset_frames();
        EXPECT_EQ(tvk::frame_get(3, "CAD"), 0);
    }
    ~FrameBox() override { tvk::reset_frames(); }
    // Frames look up the work zone's transformation file through the installation's file kinds.
    testkit::InstallTree install_;
    // M (row-major, row vectors on the left) and its inverse N into slot 4.
    void set_slot4(const float (&m)[16], const float (&n)[16]) {
        // The frame call takes one block of 32 values: the matrix first, then its inverse.
        float both[32];
        std::copy(m, m + 16, both);
        std::copy(n, n + 16, both + 16);
        ASSERT_EQ(tvk::frame_set_matrices(4, both), 0);
    }
};

TEST_F(FrameBox, IdentityFrameGivesTheBoxItself) {
    const tvk::Box6 box = {-1, 2, -3, 4, -5, 6};
    tvk::Box6 out;
    for (int slot : {1, 3}) {
        tvk::transformed_box(box, out, slot);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(out[k], box[k]) << slot << ' ' << k;
    }
}

// Once z' depends on y, the upper corners decide some bounds. Here y' is lowest at y = 0, z = 3,
// giving -3c, and z' is highest at y = 2, z = 3, giving 5c.
TEST_F(FrameBox, FrameTiltingZTakesTheWholeUpperFace) {
    // 45 degrees about X: y' = (y - z) / sqrt 2, z' = (y + z) / sqrt 2.
    const float c = std::sqrt(0.5f);
    const float m[16] = {1, 0, 0, 0, 0, c, c, 0, 0, -c, c, 0, 0, 0, 0, 1};
    const float n[16] = {1, 0, 0, 0, 0, c, -c, 0, 0, c, c, 0, 0, 0, 0, 1};
    set_slot4(m, n);
    const tvk::Box6 box = {0, 1, 0, 2, 0, 3};
    tvk::Box6 out;
    tvk::transformed_box(box, out, 4);
    const float expected[6] = {0, 1, -3 * c, 2 * c, 0, 5 * c};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], expected[k], 1e-5f) << k;
}

TEST_F(FrameBox, FrameKeepingZUsesTheLowerFaceAndOneUpperCorner) {
    // A quarter turn about Z and a shift: x' = -y + 10, y' = x.
    const float m[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    // The inverse shift is 0, 10 and not -10, 0, because it is expressed in the turned axes: x =
    // y', y = 10 - x'.
    const float n[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1};
    set_slot4(m, n);
    const tvk::Box6 box = {0, 1, 0, 2, 0, 3};
    tvk::Box6 out;
    tvk::transformed_box(box, out, 4);
    // With y from 0 to 2, x' = 10 - y runs from 8 to 10; y' takes the range of x, and z is
    // unchanged.
    const float expected[6] = {8, 10, 0, 1, 0, 3};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(out[k], expected[k], 1e-5f) << k;
    float x, y, z;
    tvk::transform_point_by_frame_direct_f(1.0f, 2.0f, 3.0f, x, y, z, 4);
    EXPECT_NEAR(x, 8.0f, 1e-5f);
    EXPECT_NEAR(y, 1.0f, 1e-5f);
    // The inverse takes the point back, with the same variables as input and output.
    tvk::transform_point_by_frame_f(x, y, z, x, y, z, 4);
    EXPECT_NEAR(x, 1.0f, 1e-5f);
    EXPECT_NEAR(y, 2.0f, 1e-5f);
    EXPECT_NEAR(z, 3.0f, 1e-5f);
}

TEST(TransformFile, ReadFromTheWorkZone) {
    testkit::TempDir zone;
    // TVKZONE names the directory in which read_transform looks for transfrm.dat.
    setenv("TVKZONE", zone.str().c_str(), 1);
    zone.write("transfrm.dat", "1\n0 1 0\n1 0 0\n0 0 1\n1 0 0\n0 1 0\n0 0 1\n");
    EXPECT_EQ(tvk::read_transform(), 0);
    float x, y, z;
    tvk::transform_first(1.0f, 2.0f, 3.0f, x, y, z);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 1.0f);
    // With the file gone, the second read must report it and also switch off the swap of x and y
    // loaded above.
    std::filesystem::remove(zone.file("transfrm.dat"));
    EXPECT_EQ(tvk::read_transform(), tvk::kInvalidFilename);
    tvk::transform_first(1.0f, 2.0f, 3.0f, x, y, z);
    EXPECT_EQ(x, 1.0f);
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests. The checks above are non-fatal, so a mismatch still reaches this line.
    unsetenv("TVKZONE");
}

}  // namespace
