/*
 * Checks that zone records and toolpath records can be written, read and deleted through the zone
 * library. Each record is addressed by a key, and the calls take the zone from the directory the
 * fixture has set. The single test runs direct writes first, then a write between begin and end,
 * then the records of one toolpath.
 */
#include "model/zonerec.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

// The destructor's body runs before the members are destroyed, so the libraries drop their state
// while the directory still exists.
struct ZoneRecords : testing::Test {
    ZoneRecords() { zone_set_dir(dir.str().c_str()); }
    ~ZoneRecords() override {
        tvk::zone_reset();
        tvk::journal_reset();
        zone_reset_dir();
    }
    testkit::InstallTree install;
    testkit::TempDir dir;
};

TEST_F(ZoneRecords, WritesReadAndDeletesThroughTheLibrary) {
    EXPECT_EQ(std::string(zone_dir()), dir.str());
    const int kComment = 103;
    int at = zone_record_write(-1, kComment, "first comment");
    ASSERT_GT(at, 0);
    char buffer[64] = "";
    // The read finds the record at the position the write returned.
    EXPECT_EQ(zone_record_read(0, kComment, buffer, sizeof buffer), at);
    EXPECT_STREQ(buffer, "first comment");
    EXPECT_GE(zone_record_delete(0, kComment), 0);
    EXPECT_LT(zone_record_read(0, kComment, buffer, sizeof buffer), 0) << "gone";

    ASSERT_EQ(wz_zone_begin(), 0);
    EXPECT_GT(zone_record_write(-1, kComment, "in memory"), 0);
    ASSERT_EQ(wz_zone_end(), 0);
    EXPECT_GT(zone_record_read(0, kComment, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "in memory") << "written back at the end";

    const int kLine = 5;
    EXPECT_GT(zone_toolpath_record_write(12, -1, kLine, "line five"), 0);
    EXPECT_GT(zone_toolpath_record_read(12, 0, kLine, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "line five");
    EXPECT_TRUE(testkit::read_file(dir.file("outil12.inf")).size() > 0);
    // Key -1 is given instead of a record key, and the line record is gone afterwards.
    EXPECT_GE(zone_toolpath_record_delete(12, 0, -1), 0);
    EXPECT_LT(zone_toolpath_record_read(12, 0, kLine, buffer, sizeof buffer), 0);
}

}  // namespace
