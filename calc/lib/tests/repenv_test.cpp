/*
 * Checks how a frame name is turned into a loaded frame slot: fixed names select built-in frames,
 * other names are read as view files, and a scaled variant enlarges the result. The slots are
 * state shared by the whole process, so the tests reset them and then inspect them through the tvk
 * frame functions.
 */
#include "calc/lib/repenv.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/reperes.h"
#include "foundation/tvkerr.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace {

using Vec = std::array<float, 3>;

// A heading line followed by two 4 x 4 identity matrices, with CR LF line ends as in a DOS text
// file.
const char* kIdentityFile =
    "view\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n1 0 0 0\r\n0 1 0 0\r\n0 0 1 0\r\n0 0 0 1\r\n";

class FramesByName : public ::testing::Test {
protected:
    void SetUp() override { tvk::reset_frames(); }
    void TearDown() override { tvk::reset_frames(); }
    testkit::CalcZone zone;
};

TEST_F(FramesByName, TheNameRule) {
    testkit::write_file(zone.zone_file("outil3.mul"), kIdentityFile);
    struct Case {
        const char* name;
        int status;
        const char* slot_name;  // null: the slot stays unloaded
    } cases[] = {
        {"CAO", 0, "CAD"},
        {"CAD", 0, "CAD"},
        {"MACHINE", 0, "MACHINE"},
        {"$TVKZONE/outil3.mul", 0, nullptr},  // loaded from the file
        {"cad", tvk::kInvalidFilename, nullptr},  // not a fixed name: a file, searched in the current directory
        {"$TVKZONE/outil9.mul", tvk::kInvalidFilename, nullptr},
        {"   ", tvk::kInvalidFilename, nullptr},
    };
    for (const Case& c : cases) {
        // Without the reset a slot filled by an earlier case would pass for one loaded by this
        // case.
        tvk::reset_frames();
        EXPECT_EQ(calc::load_frame_by_name(4, c.name), c.status) << c.name;
        if (c.slot_name) {
            EXPECT_STREQ(tvk::frame_slot_name(4), c.slot_name) << c.name;
        } else {
            EXPECT_EQ(tvk::frame_slot_defined(4), c.status == 0) << c.name;
        }
    }
    EXPECT_EQ(calc::load_frame_by_name(4, std::string(129, 'a')), tvk::kTooLong);
}

TEST_F(FramesByName, ScaledViewFile) {
    testkit::write_file(zone.zone_file("outil3.mul"), kIdentityFile);
    int slot = 3;
    int status = 99;
    // The name is padded with blanks and passed with its full length, so the callee has to trim
    // it.
    const std::string name = "$TVKZONE/outil3.mul      ";
    calc::load_frame_by_name_scaled_f(slot, 2.0f, name.data(), static_cast<int>(name.size()), status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(tvk::frame_get(5, "CAD"), 0);
    Vec p{1, 2, 3};
    // A point of the CAD frame into the calculation frame, now scaled by 2.
    ASSERT_EQ(tvk::frame_point_direct(5, p.data()), 0);
    EXPECT_EQ(p, (Vec{2, 4, 6}));
}

TEST_F(FramesByName, ByReferenceSlots) {
    int slot = 0, status = 99;
    const std::string cao = "CAO ";
    ASSERT_EQ(calc::load_frame_by_name(4, "CAD"), 0);
    ASSERT_EQ(calc::load_frame_by_name(5, "CAD"), 0);
    // Slot 0 asks for a free slot: 4 and 5 are taken, so 6 comes back in the same variable.
    calc::load_frame_by_name_f(slot, cao.data(), static_cast<int>(cao.size()), status);
    EXPECT_EQ(slot, 6);
    EXPECT_EQ(status, 0);
    for (int n = 7; n <= 8; ++n) ASSERT_EQ(calc::load_frame_by_name(n, "CAD"), 0);
    slot = 0;
    // Slots 4 to 8 are now full, so the request fails with -1 and slot stays 0; slots 1 to 3 are
    // not given out.
    calc::load_frame_by_name_f(slot, cao.data(), static_cast<int>(cao.size()), status);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(status, -1);

    slot = 1;
    status = 77;
    const std::string machine = "MACHINE";
    // Slot 1 is not touched and status is not written either: 77 survives the call.
    calc::load_frame_by_name_f(slot, machine.data(), static_cast<int>(machine.size()), status);
    EXPECT_EQ(status, 77);
    EXPECT_STREQ(tvk::frame_slot_name(1), "CAD");

    slot = 4;
    const std::string missing = "$TVKZONE/none.mul\t\r";
    calc::load_frame_by_name_scaled_f(slot, 2.0f, missing.data(), static_cast<int>(missing.size()), status);
    EXPECT_EQ(status, tvk::kInvalidFilename);
    EXPECT_STREQ(tvk::frame_slot_name(4), "CAD");  // left as it was
}

}  // namespace
