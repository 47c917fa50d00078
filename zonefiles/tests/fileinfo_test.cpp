/*
 * Tests small information files named prefix, number and ".inf", whose records each carry a code
 * and a text. The record argument works both ways: it says where to start and comes back as the
 * record used, or as a negative error. The module also remembers the last prefix, the last code
 * searched and, after a load, one file's image in memory, so the order of calls within a test
 * matters.
 */
#include "zonefiles/fileinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

class FileInfo : public ::testing::Test {
protected:
    // The separator added at the end checks that file names do not get two of them.
    void SetUp() override { ::setenv("TVKZONE", (dir.str() + "/").c_str(), 1); }
    void TearDown() override { ::unsetenv("TVKZONE"); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
    static int set(const char* prefix, int n, int code, const char* text, int rec = 0) {
        fileinfo_set_c(prefix, n, rec, code, text);
        return rec;
    }
    // The buffer is turned into a string just when a record was found, as it may hold nothing
    // otherwise. rec is passed on, so a caller must set it to 0 to search from the start.
    static std::string get(const char* prefix, int n, int code, int& rec) {
        char buffer[256];
        fileinfo_get(prefix, n, rec, code, buffer, sizeof buffer);
        return rec > 0 ? std::string(buffer) : std::string();
    }

    testkit::TempDir dir;
    testkit::FreshState fresh;  // after the zone: its files are closed before it goes
};

TEST_F(FileInfo, PrefixesAndNames) {
    int rec = 0;
    // A null prefix means the last one accepted, and there is none yet. The refused "postpro"
    // below does not replace "batch", which is why batch14.inf appears next.
    EXPECT_EQ(set(nullptr, 12, 3, "none yet"), -13);
    EXPECT_EQ(set("batch", 12, 3, "x"), 1);
    EXPECT_TRUE(exists("batch12.inf"));
    EXPECT_EQ(set(nullptr, 13, 3, "x"), 1);
    EXPECT_TRUE(exists("batch13.inf"));
    EXPECT_EQ(set("postpro", 14, 3, "x"), -42);  // refused, not cut
    EXPECT_EQ(set(nullptr, 14, 3, "x"), 1);
    EXPECT_TRUE(exists("batch14.inf"));
    // This form takes blank-padded texts with their lengths and drops the trailing blanks. Its
    // "pp" becomes the remembered prefix, used for pp12.inf further down.
    fileinfo_set_f("pp   ", 5, 15, rec = 0, 3, "padded    ", 10);
    EXPECT_EQ(rec, 1);
    EXPECT_TRUE(exists("pp15.inf"));
    char buffer[12];
    rec = 0;
    // Returns the length without blanks, 6, and fills the other six characters with blanks; there
    // is no closing zero.
    EXPECT_EQ(fileinfo_get_f("pp   ", 5, 15, rec, 3, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 12), "padded      ");
    // TVKZONE ends in a separator: one separator in the names.
    EXPECT_EQ(std::string(fileinfo_get_dir()), dir.str());
    testkit::TempDir other;
    fileinfo_set_dir(other.str().c_str());
    EXPECT_EQ(set(nullptr, 12, 3, "elsewhere"), 1);
    EXPECT_TRUE(fs::exists(other.file("pp12.inf")));
    fileinfo_reset_dir();
    EXPECT_EQ(std::string(fileinfo_get_dir()), dir.str());
}

TEST_F(FileInfo, CodeOneHundredAndOne) {
    // A line set with code 101 is found under code 1 as well.
    EXPECT_EQ(set("batch", 1, 101, "line one"), 1);
    EXPECT_EQ(set("batch", 1, 37, "a"), 2);
    EXPECT_EQ(set("batch", 1, 38, "b"), 3);
    EXPECT_EQ(set("batch", 1, 37, "c"), 4);
    int rec = 0;
    EXPECT_EQ(get("batch", 1, 1, rec), "line one");
    rec = 0;
    EXPECT_EQ(get("batch", 1, 101, rec), "line one");
    rec = 0;
    get("batch", 1, 37, rec);
    // In a find, 101 repeats the code of the last search, 37. Starting after the record passed in,
    // it gives 2, then 4, then -23 for no more.
    int expected[] = {2, 4, -23};
    rec = 0;
    for (int e : expected) {
        fileinfo_find("batch", 1, rec, 101);
        EXPECT_EQ(rec, e);
    }
}

TEST_F(FileInfo, LinesAppendedAndReused) {
    int recs[4];
    int lines[] = {3, 4, 6, 7};
    for (int i = 0; i < 4; ++i) recs[i] = set("batch", 2, lines[i], "value", -1);
    EXPECT_EQ(std::vector<int>(recs, recs + 4), std::vector<int>({1, 2, 3, 4}));
    int rec = 0;
    fileinfo_delete("batch", 2, rec, 4);
    EXPECT_EQ(rec, 0);
    // The deleted line's record 2 is used again; a new one would have been 5.
    EXPECT_EQ(set("batch", 2, 4, "new value", -1), 2);
    rec = 0;
    EXPECT_EQ(get("batch", 2, 4, rec), "new value");
    EXPECT_EQ(rec, 2);
    int size = 0;
    rec = 2;
    fileinfo_record_size("batch", 2, rec, size);
    EXPECT_EQ(size, 81);
}

TEST_F(FileInfo, TwoPrefixesWithOneNumberDoNotShareAnImage) {
    int err = 0;
    fileinfo_load("batch", 3, err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(set(nullptr, 3, 6, "batch data"), 1);
    testing::internal::CaptureStdout();
    fileinfo_dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nbatch3.inf : 1 records\n\n[  1] '06' : batch data\n");
    // Another prefix: the batch image is written back, and the other file read.
    int rec = 0;
    get("other", 3, 6, rec);
    EXPECT_EQ(rec, -23);
    // Ends the work in memory. Asking for the other file must not have created it, and the batch
    // line must now be readable from its own file.
    fileinfo_end_memory(err);
    EXPECT_EQ(err, 0);
    EXPECT_FALSE(exists("other3.inf"));
    rec = 0;
    EXPECT_EQ(get("batch", 3, 6, rec), "batch data");
    char buffer[4];
    rec = 0;
    EXPECT_EQ(fileinfo_mem_get(rec, 6, buffer, sizeof buffer), 0);
    EXPECT_EQ(rec, -23);  // no image in hand
}

}  // namespace
