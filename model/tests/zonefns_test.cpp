/*
 * Checks the file helpers of a work zone: telling a zone directory from a series, writing its
 * two-line text file, copying and deleting toolpath files, reading lines, joining paths and
 * keeping the reactivation flag. The WorkzoneFiles tests pass paths in temporary directories of
 * their own and need no zone to be set. The reactivation test takes the shared fixture instead,
 * since its functions get no directory and work on the zone the fixture has set.
 */
#include "model/zonefns.h"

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

// A directory counts as a work zone (1) when workzone.dat starts with the number 1 and zone.inf is
// there. With workzone.dat but without one of these it is 2, and without workzone.dat it is 0,
// even if zone.inf exists. Leading blanks and a carriage return do not disturb the number.
TEST(WorkzoneFiles, TellsAWorkZoneFromASeries) {
    struct Case {
        const char* workzone_dat;  // null: no file
        bool zone_inf;
        int expected;
    } const cases[] = {
        {"1\n2 outil1 ...\n", true, 1},
        {"  1\r\n", true, 1},
        {"1\n", false, 2},
        {"2 outil5\n", true, 2},
        {"", true, 2},
        {nullptr, true, 0},
    };
    for (const Case& c : cases) {
        testkit::TempDir dir;
        if (c.workzone_dat) dir.write("workzone.dat", c.workzone_dat);
        if (c.zone_inf) dir.write("zone.inf", "x");
        EXPECT_EQ(workzone_is_valid(dir.str().c_str()), c.expected) << (c.workzone_dat ? c.workzone_dat : "none");
    }
    EXPECT_EQ(workzone_is_valid(""), 0);
}

TEST(WorkzoneFiles, WritesTheTwoLineFile) {
    testkit::TempDir dir;
    struct Case {
        int mode;
        const char* text;
        const char* expected;
    } const cases[] = {{1, "Front panel", "Workzone\nFront panel"}, {2, nullptr, "Series\n"}, {5, "x", "??\nx"}};
    for (const Case& c : cases) {
        ASSERT_EQ(write_two_line_file(dir.str().c_str(), c.mode, c.text, "workzone.txt", "Workzone", "Series"), 0);
        EXPECT_EQ(testkit::read_file(dir.file("workzone.txt")), c.expected);
    }
    // The directory is not created on the way: a missing one is an error.
    EXPECT_EQ(write_two_line_file(dir.file("missing").c_str(), 1, "t", "workzone.txt", "Workzone", "Series"), -1);
}

// A sub toolpath is numbered 10000 above its toolpath, so 10005 stands for the files outil5.1.*.
// The files around outil5 are near misses: a prefix match on "outil5" would also catch outil50 and
// outil5.1.
TEST(WorkzoneFiles, CopiesAndDeletesExactlyTheToolpathsFiles) {
    testkit::TempDir from, to;
    for (const char* name : {"outil5.par", "outil5.res", "outil5.1.par", "outil5.1.res", "outil50.par", "outil6.par"})
        from.write(name, name);
    to.write("outil8.res", "old");
    to.write("outil8.1.res", "sub of 8");

    EXPECT_EQ(copy_toolpath_files(from.str().c_str(), 5, to.str().c_str(), 8), 2);
    EXPECT_EQ(testkit::read_file(to.file("outil8.par")), "outil5.par");
    EXPECT_EQ(testkit::read_file(to.file("outil8.res")), "outil5.res") << "an existing file is replaced";
    EXPECT_EQ(testkit::read_file(to.file("outil8.1.res")), "sub of 8") << "10005 is not 5";

    EXPECT_EQ(copy_toolpath_files(from.str().c_str(), 10005, to.str().c_str(), 10008), 2);
    EXPECT_EQ(testkit::read_file(to.file("outil8.1.res")), "outil5.1.res");

    EXPECT_EQ(delete_toolpath_files(from.str().c_str(), 5), 2);
    EXPECT_FALSE(fs::exists(from.file("outil5.par")));
    for (const char* kept : {"outil5.1.par", "outil5.1.res", "outil50.par", "outil6.par"})
        EXPECT_TRUE(fs::exists(from.file(kept))) << kept;
    EXPECT_EQ(delete_toolpath_files("", 5), -1);
    // Nothing left to delete is a count of 0, unlike the empty directory name above, which is an
    // error.
    EXPECT_EQ(delete_toolpath_files(from.str().c_str(), 5), 0);

    // The extensions may be parted by semicolons, blanks or both, and one without a file adds
    // nothing to the count.
    EXPECT_EQ(delete_toolpath_extensions(from.str().c_str(), 10005, ".res;.xyz  .par"), 2);
    EXPECT_FALSE(fs::exists(from.file("outil5.1.par")));
    EXPECT_EQ(delete_toolpath_extensions(from.str().c_str(), 6, nullptr), -1);
    EXPECT_EQ(delete_toolpath_extensions(from.file("missing").c_str(), 6, ".par"), 0);
}

TEST(WorkzoneFiles, ReadsTheNonEmptyLines) {
    testkit::CaptureReports reports;
    testkit::TempDir dir;
    std::vector<std::string> lines;
    EXPECT_EQ(read_lines(nullptr, lines), -1);
    EXPECT_EQ(read_lines(dir.file("missing").c_str(), lines), -2);
    // Lines of blanks alone are dropped and blanks at a line's end are cut, but the inner tab
    // stays. The last line counts although no newline ends it.
    const std::string path = dir.write("list", "first  \r\n\n   \nsecond\tthird\r\n\nlast");
    ASSERT_EQ(read_lines(path.c_str(), lines), 3);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second\tthird", "last"}));

    // The x line has just the permitted length and passes; the y line is one character over. The
    // refusal also discards "ok" and the x line, so a caller never gets part of a file.
    dir.write("long", "ok\n" + std::string(kReadLineMax, 'x') + "\n" + std::string(kReadLineMax + 1, 'y') + "\n");
    EXPECT_EQ(read_lines(dir.file("long").c_str(), lines), -42) << "a longer line is refused, not cut";
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(reports.error_contains("longer than 1024"));
}

TEST(WorkzoneFiles, JoinsRelativePaths) {
    struct Case {
        const char* path;
        int absolute;
    } const cases[] = {{"/a/b", 1}, {"\\a", 1}, {"c:x", 1}, {"a/b", 0}, {"", 0}, {"x", 0}};
    // A drive letter makes a path absolute even without a separator after it, as in "c:x".
    for (const Case& c : cases) EXPECT_EQ(path_is_absolute(c.path), c.absolute) << c.path;
    EXPECT_STREQ(join_path_if_relative("/zone/", "/abs/f"), "/abs/f");
    EXPECT_STREQ(join_path_if_relative("/zone/", "f.dat"), "/zone/f.dat");
    EXPECT_STREQ(join_path_if_relative("/zone", "f.dat"), "/zone/f.dat");
}

using Reactivation = ZoneFixture;

TEST_F(Reactivation, FlagKeptInOneRecord) {
    EXPECT_EQ(read_complete_reactivation(), 0) << "no record";
    // Any value but zero is kept as 1, so 7 reads back as 1.
    ASSERT_EQ(write_complete_reactivation(7), 0);
    EXPECT_EQ(read_complete_reactivation(), 1);
    ASSERT_EQ(write_complete_reactivation(0), 0);
    EXPECT_EQ(read_complete_reactivation(), 0);
    char text[64] = "";
    // The read gives back the position of the record found. Searching on from there must find no
    // second record of key 33, which a write that appended would have left.
    int at = zone_record_read(0, 33, text, sizeof text);
    ASSERT_GT(at, 0);
    EXPECT_STREQ(text, "0 complete_reactivation:");
    EXPECT_LE(zone_record_read(at, 33, text, sizeof text), 0) << "rewritten, not added";
}

}  // namespace
