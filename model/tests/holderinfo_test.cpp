/*
 * Checks how a tool holder is saved for a toolpath number in a zone and loaded again. Save writes
 * outilN.hld in the zone: a radius becomes one text line, while a named holder file is copied
 * there and its name goes into a zone record. Load takes the values back from these.
 */
#include "model/holderinfo.h"

#include <gtest/gtest.h>

#include "model/tests/zonefixture.h"

#include <filesystem>
#include <string>

#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace fs = std::filesystem;

namespace {

using HolderRecords = ZoneFixture;

TEST_F(HolderRecords, ARadiusHolderIsOneLineAndReadsBack) {
    HOLDER_INFO holder;
    holder.SetMode(2);
    holder.SetUseHolderRadius(1);
    holder.SetHolderRadius(12.34f);
    // The radius is written with one decimal, so 12.34 is stored as 12.3 and Load can return no
    // more than that.
    ASSERT_EQ(holder.Save(4, zone.str().c_str()), 0);
    EXPECT_EQ(testkit::read_file(zone.file("outil4.hld")), "#2 12.3 100.0\n");

    HOLDER_INFO back;
    ASSERT_EQ(back.Load(4), 0);
    EXPECT_EQ(back.UseHolderRadius(), 1);
    EXPECT_FLOAT_EQ(back.HolderRadius(), 12.3f);
    EXPECT_EQ(back.Mode(), 0) << "the other values are not touched";

    // Saving in mode 0 succeeds by removing the file of the former save. Load then fails with -1
    // and also clears the radius flag set by the earlier Load.
    holder.SetMode(0);
    ASSERT_EQ(holder.Save(4, zone.str().c_str()), 0);
    EXPECT_FALSE(fs::exists(zone.file("outil4.hld")));
    EXPECT_EQ(back.Load(4), -1);
    EXPECT_EQ(back.UseHolderRadius(), 0);
}

TEST_F(HolderRecords, ANamedHolderFileIsCopiedAndNamedInTheJournal) {
    const std::string library = zone.write("lib/bt40.hld", "#1\n0 0\n10 20\n");
    HOLDER_INFO holder;
    holder.SetMode(4);
    ASSERT_EQ(holder.SetHolderFile(library.c_str()), 0);
    ASSERT_EQ(holder.Save(7, zone.str().c_str()), 0);
    EXPECT_EQ(testkit::read_file(zone.file("outil7.hld")), "#1\n0 0\n10 20\n");

    HOLDER_INFO back;
    // Set beforehand so that the 0 below proves that Load clears the flag for a named holder.
    back.SetUseHolderRadius(1);
    ASSERT_EQ(back.Load(7), 0);
    EXPECT_STREQ(back.HolderFile(), library.c_str());
    EXPECT_EQ(back.UseHolderRadius(), 0);

    HOLDER_INFO neither;
    neither.SetMode(1);
    EXPECT_EQ(neither.Save(7, zone.str().c_str()), -1);
    char text[300] = "";
    EXPECT_LE(zone_toolpath_record_read(7, 0, 9, text, sizeof text), 0) << "the old name is gone";
}

TEST_F(HolderRecords, ANameLongerThanItsFieldIsRefused) {
    testkit::CaptureReports reports;
    HOLDER_INFO holder;
    ASSERT_EQ(holder.SetHolderFile("a.hld"), 0);
    // 256 characters are one over the limit, so the call is refused as a whole and does not cut
    // the name.
    EXPECT_EQ(holder.SetHolderFile(std::string(256, 'n').c_str()), -42);
    EXPECT_STREQ(holder.HolderFile(), "a.hld");
    EXPECT_TRUE(reports.error_contains("longer than 255"));
    HOLDER_INFO copy = holder;
    EXPECT_TRUE(copy == holder);
    copy.Clear();
    EXPECT_FALSE(copy == holder);
}

}  // namespace
