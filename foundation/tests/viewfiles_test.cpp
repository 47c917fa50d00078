/*
 * Checks that view and axis-system records survive being written to text files and read back, that
 * damaged files give the right result codes, and that the machine frame is taken from the work
 * zone. The fixture points the zone and data variables at a temporary directory, so file names
 * given to the library land under its "data" directory. Loaded frames outlive a single call, so
 * they are dropped before and after each test.
 */
#include "foundation/viewfiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/geometry.h"
#include "foundation/reperes.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// A work zone with a relative data directory, entered, under a private installation.
class ZoneFiles : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(zone.file("data"));
        tvk::reset_frames();
    }
    void TearDown() override { tvk::reset_frames(); }
    testkit::InstallTree install;
    testkit::TempDir zone{true};
    // Members are built in the order of declaration, so zone must stay above this line, which
    // takes its path.
    testkit::ScopedEnv zone_env{"TVKZONE", zone.str().c_str()};
    testkit::ScopedEnv data_env{"TVKDATA", "data"};
};

tvk::ViewRecord sample_view() {
    tvk::ViewRecord v{};
    tvk::mat4_identity(v.a);
    tvk::mat4_from_angles(v.a, 0.5, 0, 0.25);
    v.a[12] = 10;
    v.a[14] = -2.5f;
    tvk::mat4_inverse(v.a, v.b);
    // Gives -2.5, -1.5 and so on up to 2.5. Halves are exact both in a float and in decimal text,
    // so the pairs are compared for equality while the matrices, holding sines and cosines, need a
    // tolerance.
    for (int i = 0; i < 6; ++i) v.pairs[i] = static_cast<float>(i) - 2.5f;
    return v;
}

TEST_F(ZoneFiles, ViewAndAxisSystemRoundTrip) {
    tvk::ViewRecord v = sample_view();
    ASSERT_EQ(tvk::view_write("top", v), 0);
    std::string text = testkit::read_file(zone.file("data/top.trn"));
    EXPECT_EQ(text.substr(0, 4), "  1\n");
    EXPECT_NE(text.find("  10.000000\n"), std::string::npos);  // the translation ends line 2
    tvk::ViewRecord back{};
    ASSERT_EQ(tvk::view_read("top", back), 0);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(back.a[i], v.a[i], 1e-6f);
        EXPECT_NEAR(back.b[i], v.b[i], 1e-6f);
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.pairs[i], v.pairs[i]);

    tvk::AxisSystemRecord axes{};
    tvk::mat4_identity(axes.a);
    tvk::mat4_identity(axes.b);
    ASSERT_EQ(tvk::axis_system_write("base", axes), 0);
    EXPECT_EQ(testkit::read_file(zone.file("data/base.ref")).substr(0, 4), "  0\n");
    tvk::AxisSystemRecord axes_back{};
    ASSERT_EQ(tvk::axis_system_read("base", axes_back), 0);
    EXPECT_TRUE(tvk::mat4_equal(axes_back.b, axes.b));
}

TEST_F(ZoneFiles, DamagedAndMissingViews) {
    tvk::ViewRecord v{};
    EXPECT_EQ(tvk::view_read("none", v), -21);
    // The second row of the second matrix has three numbers instead of four, and the lines end in
    // CR LF.
    zone.write("data/short.trn",
               "  1\r\n  1 0 0 0\r\n  0 1 0 0\r\n  0 0 1 0\r\n  0 0 0 1\r\n  1 0 0 0\r\n  0 1 0\r\n");
    EXPECT_EQ(tvk::view_read("short", v), -25);
    EXPECT_EQ(v.a[0], 1);  // filled as far as it was read
    EXPECT_EQ(v.b[0], 1);
    // Both matrices are complete here; the last line gives only two of the six pair values.
    zone.write("data/nopairs.trn", "  0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n1 0 0 0\n0 1 0 0\n0 0 1 0\n0 0 0 1\n1 2\n");
    EXPECT_EQ(tvk::view_read("nopairs", v), -25);
    EXPECT_EQ(v.pairs[0], 1);
    // A directory stands where the file would go, so the write cannot succeed.
    std::filesystem::create_directories(zone.file("data/locked.trn"));
    EXPECT_EQ(tvk::view_write("locked", sample_view()), -26);
    EXPECT_EQ(tvk::view_write(std::string(200, 'n').c_str(), sample_view()), -42);
}

TEST_F(ZoneFiles, MachineFrameComesFromTheWorkZone) {
    float p[3] = {1, 2, 3};
    ASSERT_EQ(tvk::frame_get(3, "CAD"), 0);
    tvk::frame_point_direct(2, p);
    EXPECT_EQ(p[0], 1);  // no transformation file: the identity

    // The frames loaded without a file would otherwise stay in use, and the file written next
    // would not be read.
    tvk::reset_frames();
    zone.write("transfo.dat", "machine\n1 0 0 10\n0 1 0 0\n0 0 1 0\n0 0 0 1\n"
                              "1 0 0 -10\n0 1 0 0\n0 0 1 0\n0 0 0 1\n");
    ASSERT_EQ(tvk::frame_get(3, "CAD"), 0);  // "MACHINE" is read on the way
    tvk::frame_point_direct(2, p);
    // The first matrix of the file adds 10 to x: 1 + 10 = 11.
    EXPECT_EQ(p[0], 11);
    EXPECT_STREQ(tvk::frame_slot_name(2), "MACHINE");
    ASSERT_EQ(tvk::frame_get(3, "MACHINE"), 0);
    p[0] = 1;
    tvk::frame_point_direct(1, p);
    // The second matrix applies here: 1 - 10 = -9.
    EXPECT_EQ(p[0], -9);
}

}  // namespace
