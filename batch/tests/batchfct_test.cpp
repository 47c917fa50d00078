/*
 * Checks the batch helpers that turn text into times, make paths lower case or absolute, read and
 * compare the identity kept in workzone.num, and take the daemon limit from the environment. The
 * time tests share the InUtc fixture, because their expected values are counted from midnight UTC,
 * and batch_delay_from_time also needs the fake clock set to 10:00:00. The directory and identity
 * tests work on real files in temporary directories.
 */
#include "batch/batchfct.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Midnight UTC of the fake clock's first day, and 10:00:00 of that day.
constexpr std::time_t kDay = 999993600;
constexpr std::time_t kTen = kDay + 36000;

// The TZ override is a member, so it is in place before SetUp calls tzset, which makes the C
// library read the variable. TearDown has to drop it before the second tzset: left to the
// destructor, it would go after TearDown, and the library would keep UTC for later tests.
class InUtc : public ::testing::Test {
protected:
    void SetUp() override { tzset(); }
    void TearDown() override {
        tz_.reset();
        tzset();
    }
    std::optional<testkit::ScopedEnv> tz_{std::in_place, "TZ", "UTC"};
};

}  // namespace

TEST(BatchStatusName, NamesTheSevenStatuses) {
    const char* names[] = {"None", "Running", "Ready", "Finished", "Stopped", "Paused", "Delayed"};
    for (int i = 0; i < 7; ++i) EXPECT_STREQ(batch_status_name(i), names[i]);
    EXPECT_EQ(batch_status_name(7), nullptr);
    EXPECT_EQ(batch_status_name(-1), nullptr);
}

// A time already past today moves to tomorrow: at 10:00:00, 9:59:59 gives kDay + 86400 + 35999,
// while 10 equals now and stays today. Hours and minutes are not range checked, so 25:99 lies
// 90000 + 5940 seconds after midnight. Text without a digit gives 0 in place of a time.
TEST_F(InUtc, DelayFromTimeGivesTheNextOccurrence) {
    testkit::FakeClock clock(kTen);
    struct Case {
        const char* text;
        std::time_t result;
    } cases[] = {
        {"0", kDay + 86400 + 1},         // midnight means one second past it
        {"0:0:0", kDay + 86400 + 1},
        {"10", kTen},                    // exactly now
        {"10:30", kTen + 1800},
        {"9:59:59", kDay + 86400 + 35999},
        {"23:59:59", kDay + 86399},
        {"25:99", kDay + 25 * 3600 + 99 * 60},
        {"x7", kDay + 86400 + 1},        // digits somewhere, but no number where the hours are
        {"", 0},
        {"abc:def", 0},
        {nullptr, 0},
        {"10:00:00 and a long tail of text", kTen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(batch_delay_from_time(c.text), c.result);
    }
}

// Small values are seconds since midnight and large ones absolute times shown in local time, hence
// the UTC fixture: kTen + 61 gives 10:01:01. With am_pm set, 50400 seconds is hour 14 and prints
// as 02 PM, but the hour after midnight stays 00 and does not become 12.
TEST_F(InUtc, TimeTextOfTimesOfDayAndAbsoluteTimes) {
    struct Case {
        long seconds;
        int am_pm;
        const char* text;
    } cases[] = {
        {3661, 0, "01:01:01"},          {0, 0, "00:00:00"},
        {86399, 0, "23:59:59"},         {kTen + 61, 0, "10:01:01"},
        {50400, 1, "02:00:00 PM"},      {36000, 1, "10:00:00 AM"},
        {45000, 1, "12:30:00 PM"},      {1800, 1, "00:30:00 AM"},
    };
    for (const Case& c : cases) EXPECT_STREQ(batch_time_text(c.seconds, c.am_pm), c.text) << c.seconds;
}

TEST(BatchLowerCase, LowersInPlace) {
    char text[] = "Zone/ABC-1";
    batch_lower_case(text);
    EXPECT_STREQ(text, "zone/abc-1");
    batch_lower_case(nullptr);
}

TEST(BatchFullDir, GivesTheAbsoluteFormWithoutChangingCase) {
    testkit::InstallTree install;
    testkit::TempDir dir(true);
    std::filesystem::create_directories(dir.path() / "Zone" / "Sub");
    // canonical resolves symbolic links in the temporary path, so the expected values are built on
    // the real directory.
    const std::string real = std::filesystem::canonical(dir.path()).string();
    testkit::ScopedEnv var("BATCHTEST_ZONES", real.c_str());
    struct Case {
        const char* given;
        std::string result;
    } cases[] = {
        {"Zone", real + "/Zone"},
        {"Zone/", real + "/Zone"},
        {"./Zone//Sub/..", real + "/Zone"},
        {"Zone\\Sub", real + "/Zone/Sub"},
        {"$BATCHTEST_ZONES/Zone/Sub", real + "/Zone/Sub"},
        {"", real},
        {nullptr, real},
        {"/no/such/Dir/", "/no/such/Dir"},
        {"@queue", "@queue"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(null)");
        EXPECT_EQ(batch_full_dir(c.given), c.result);
    }
}

// The file must hold more than the eight identity bytes: nine give the identity, exactly eight
// give the wildcard, and whatever follows the eighth is left out of the result.
TEST(WorkzoneNumber, ReadsTheIdentityOrTheWildcard) {
    testkit::InstallTree install;
    testkit::TempDir dir;
    struct Case {
        const char* contents;  // nullptr: no file
        const char* identity;
    } cases[] = {
        {"abcdef01\n", "abcdef01"},
        {"abcdef01\r\n", "abcdef01"},
        {"abcdef0123456789", "abcdef01"},
        {"abcdef01", "@@@@@@@@"},  // exactly 8 bytes
        {"", "@@@@@@@@"},
        {nullptr, "@@@@@@@@"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contents ? c.contents : "(none)");
        std::filesystem::remove(dir.file("workzone.num"));
        if (c.contents) dir.write("workzone.num", c.contents);
        EXPECT_STREQ(workzone_number_read(dir.str().c_str()), c.identity);
    }
    EXPECT_STREQ(workzone_number_read((dir.str() + "/missing").c_str()), "@@@@@@@@");
}

// A missing workzone.num and one that is too short differ here: asked for abcdef01, the first is
// accepted and the second refused, although workzone_number_read answers both with the wildcard.
TEST(WorkzoneNumber, CheckTellsWhetherADirectoryHoldsTheZone) {
    testkit::TempDir dir;
    dir.write("zone/workzone.num", "abcdef01\n");
    dir.write("short/workzone.num", "abcdef01");
    std::filesystem::create_directories(dir.path() / "plain");
    const std::string zone = dir.file("zone"), shorter = dir.file("short");
    struct Case {
        std::string directory;
        const char* identity;
        int result;
    } cases[] = {
        {zone, "abcdef01", 1},
        {zone, "abcdef02", 0},
        {zone, "@@@@@@@@", 1},
        {zone, nullptr, 1},
        {dir.str() + "//zone/", "abcdef01", 1},
        {shorter, "abcdef01", 0},
        {shorter, "@@@@@@@@", 1},
        {dir.file("plain"), "abcdef01", 1},  // no identity file: the directory is enough
        {dir.file("none"), "abcdef01", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " " + (c.identity ? c.identity : "(null)"));
        EXPECT_EQ(workzone_number_check(c.directory.c_str(), c.identity), c.result);
    }
}

TEST(WorkzoneNumber, MatchHonoursTheWildcard) {
    EXPECT_EQ(workzone_number_match("abcdef01", "abcdef01"), 1);
    EXPECT_EQ(workzone_number_match("abcdef01", "abcdef02"), 0);
    EXPECT_EQ(workzone_number_match("@@@@@@@@", "abcdef02"), 1);
    EXPECT_EQ(workzone_number_match("abcdef01", "@@@@@@@@"), 1);
    EXPECT_EQ(workzone_number_match(nullptr, "abcdef02"), 1);
    EXPECT_EQ(workzone_number_match("abcdef01", nullptr), 1);
}

// The limit is held between 1 and 32, so -3 becomes 1 and 40 becomes 32. Leading digits are
// enough, as in "7 daemons", and text without a number counts as 1.
TEST(BatchMaxDemons, FollowsTheDaemonLimit) {
    testkit::InstallTree install;
    struct Case {
        const char* value;
        int result;
    } cases[] = {
        {nullptr, 1}, {"0", 1}, {"1", 1}, {"-3", 1}, {"x", 1}, {"", 1},
        {"5", 5},     {"32", 32}, {"40", 32}, {"7 daemons", 7},
    };
    for (const Case& c : cases) {
        testkit::ScopedEnv limit("TVK_BATCH_CLIENT", c.value);
        EXPECT_EQ(batch_max_demons(), c.result) << (c.value ? c.value : "(unset)");
    }
}
