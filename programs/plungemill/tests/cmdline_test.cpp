// Command line, file move and view rectangle.
#include <gtest/gtest.h>

#include <string>

#include "programs/plungemill/argv.h"
#include "programs/plungemill/mrmove.h"
#include "programs/plungemill/multvu.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

namespace plunge {
namespace {

// Arguments are numbered from 1, with 0 for the program's name. get_argument returns the full
// length even when it copies less, fills the rest of the buffer with blanks, and gives -1 without
// touching the buffer when there is no such argument.
TEST(Arguments, CountAndCopy) {
    const char* none[] = {"plungemill"};
    set_arguments(1, none);
    EXPECT_EQ(argument_count(), 0);
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(get_argument(1, buffer, 8), -1);
    EXPECT_EQ(std::string(buffer, 8), "xxxxxxxx");  // left as it was

    const char* two[] = {"plungemill", "12.5", "a-long-argument"};
    set_arguments(3, two);
    EXPECT_EQ(argument_count(), 2);
    EXPECT_EQ(get_argument(1, buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 8), "12.5    ");
    EXPECT_EQ(get_argument(2, buffer, 8), 15);  // longer than the buffer: cut, and the caller can tell
    EXPECT_EQ(std::string(buffer, 8), "a-long-a");
    EXPECT_EQ(get_argument(0, buffer, 8), 10);
    EXPECT_EQ(std::string(buffer, 8), "plungemi");
    // The arguments outlive the call that set them, so they are cleared to leave none for a later
    // test.
    reset_arguments();
    EXPECT_EQ(argument_count(), 0);
}

TEST(RenameFile, ReplacesTheTargetOnlyFromASourceThatIsThere) {
    testkit::TempDir dir;
    std::string from = dir.write("from.res", "new"), to = dir.write("to.res", "old");
    // Names are passed with a length and may carry trailing blanks, which must not become part of
    // the path.
    std::string padded_from = from + "     ", padded_to = to + "   ";
    EXPECT_EQ(rename_file(padded_from.data(), static_cast<int>(padded_from.size()), padded_to.data(),
                          static_cast<int>(padded_to.size())),
              0);
    EXPECT_EQ(testkit::read_file(to), "new");
    // The source is gone now: the target stays.
    EXPECT_EQ(rename_file(from.data(), static_cast<int>(from.size()), to.data(), static_cast<int>(to.size())), -1);
    EXPECT_EQ(testkit::read_file(to), "new");
}

// Units and zone are global, so both are reset after each test; otherwise an open unit or a scale
// could leak into the next one.
struct ViewRect : ::testing::Test {
    void SetUp() override { tvk::reset_units(); }
    void TearDown() override {
        tvk::reset_units();
        tvk::zone_reset();
    }
    void set_scale(float scale) {
        int rec = 0;
        zone_ec_set(rec, scale);
        ASSERT_GT(rec, 0);
    }
    // The nine leading lines start with numbers too, so a reader that skips too few picks up wrong
    // values instead of failing. The last line has no line end, to check that it is still read.
    std::string view_file(int lines_after_nine) {
        std::string text;
        for (int i = 1; i <= 9; ++i) text += "1 0 0 line " + std::to_string(i) + "\r\n";
        if (lines_after_nine > 0) text += "0, 10 x\r\n";
        if (lines_after_nine > 1) text += "-2.5 4 y";  // no line end on the last line
        return text;
    }
    testkit::CalcZone zone;
};

TEST_F(ViewRect, ReadsAndScales) {
    set_scale(2.0f);
    testkit::write_file(zone.zone_file("outil7.mul"), view_file(2));
    // The 9s differ from every expected result, so a value left unread would show. With scale 2,
    // "0, 10" becomes 0 and 20, and "-2.5 4" becomes -5 and 8.
    float r[4] = {9, 9, 9, 9};
    read_view_rect(7, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(r[0], 0.0f);
    EXPECT_EQ(r[1], 20.0f);
    EXPECT_EQ(r[2], -5.0f);
    EXPECT_EQ(r[3], 8.0f);
}

TEST_F(ViewRect, ShortOrMissingFilesLeaveWhatWasNotRead) {
    set_scale(2.0f);
    struct Case {
        int lines;                 // lines after the nine skipped; -1: no file
        float xmin, xmax, ymin;    // expected
    } cases[] = {{-1, 9, 9, 9}, {0, 9, 9, 9}, {1, 0, 10, 9}};
    for (const Case& c : cases) {
        // Removes the previous case's file, so that a case of -1 really runs without one.
        std::remove(zone.zone_file("outil7.mul").c_str());
        if (c.lines >= 0) testkit::write_file(zone.zone_file("outil7.mul"), view_file(c.lines));
        float r[4] = {9, 9, 9, 9};
        read_view_rect(7, r[0], r[1], r[2], r[3]);
        EXPECT_EQ(r[0], c.xmin) << c.lines;
        EXPECT_EQ(r[1], c.xmax) << c.lines;  // unscaled
        EXPECT_EQ(r[2], c.ymin) << c.lines;
        EXPECT_EQ(r[3], 9.0f) << c.lines;
    }
}

}  // namespace
}  // namespace plunge
