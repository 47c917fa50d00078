/*
 * Checks the zone file, a set of numbered lines filed under codes, both when each call works on
 * the file and when the file is loaded as an image in memory. In memory mode, changes reach other
 * processes through the file written when the mode ends, which a child process confirms. The rec
 * argument runs through nearly all calls: it goes in as a request and comes back as a line number
 * or a negative error, so the tests set it again before each use. The environment variable TVKZONE
 * points the code at a temporary directory.
 */
#include "zonefiles/zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"
#include "zonefiles/journal.h"

namespace {

namespace fs = std::filesystem;

class Zone : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("TVKZONE", dir.str().c_str(), 1); }
    void TearDown() override { ::unsetenv("TVKZONE"); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
    // rec is a copy here, so the line number or error is handed back as the result.
    static int set(int code, const char* text, int rec = 0) {
        zone_set_c(rec, code, text);
        return rec;
    }
    static std::string get(int code, int& rec) {
        char buffer[256];
        zone_get(rec, code, buffer, sizeof buffer);
        // After an error the buffer may hold nothing usable, so only a positive rec lets it be
        // read as text.
        return rec > 0 ? std::string(buffer) : std::string();
    }

    testkit::TempDir dir;
    testkit::FreshState fresh;  // after the zone: its files are closed before it goes
};

TEST_F(Zone, AMissingZoneLeavesNothingBehind) {
    for (int code : {0, 31, 101, 105, 106, 109, 113}) {
        int rec = 0;
        char buffer[64];
        zone_get(rec, code, buffer, sizeof buffer);
        EXPECT_EQ(rec, -23) << code;
    }
    int rec = 0;
    float ec = 1.0f;
    zone_ec_get(rec, ec);
    EXPECT_EQ(rec, -23);
    EXPECT_EQ(ec, 1.0f);
    // Asking for a line of a zone that does not exist must create neither zone.inf nor a lock.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Zone, TypedValuesAndTheirBuffers) {
    int rec = 0;
    zone_ec_set(rec, 2.0f);
    EXPECT_EQ(rec, 1);
    char buffer[8];
    rec = 0;
    // Code 106 gives the raw 4 bytes of the float, not a text. A buffer of 3 bytes gets nothing
    // and -32, as a number cannot be cut short like a text.
    EXPECT_EQ(zone_get(rec, 106, buffer, 4), 4);
    float f;
    std::memcpy(&f, buffer, 4);
    EXPECT_EQ(f, 2.0f);
    rec = 0;
    EXPECT_EQ(zone_get(rec, 106, buffer, 3), 0);
    EXPECT_EQ(rec, -32);

    rec = 0;
    zone_cb_set(rec, 4, 0);
    rec = 0;
    zone_ch_set(rec, 12);
    rec = 0;
    EXPECT_EQ(zone_get(rec, 109, buffer, 8), 8);
    // b starts at 9 so that the stored 0 can be told from a value left untouched.
    int a = 0, b = 9, c = 0;
    rec = 0;
    zone_cb_get(rec, a, b);
    EXPECT_EQ(rec, 2);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 0);
    rec = 0;
    zone_ch_get(rec, c);
    EXPECT_EQ(c, 12);
    a = 999;
    rec = 0;
    zone_re_get(rec, a, b);
    EXPECT_EQ(rec, -23);
    EXPECT_EQ(a, 999);
    std::string file = testkit::read_file(dir.file("zone.inf"));
    // The first record follows the 160 bytes of the file head. Its descriptor starts after 4 bytes
    // of record head; with the 16 bytes of descriptor and zero byte and one status character, the
    // key is at 160 + 21.
    EXPECT_EQ(file.substr(160 + 4, 15), "001C 002C 001R ");
    EXPECT_EQ(file.substr(160 + 21, 2), "EC");
}

TEST_F(Zone, GapLineAndTheTextSlot) {
    const char* gap = "     1.500                 gap";
    ASSERT_EQ(std::strlen(gap), 30u);
    EXPECT_EQ(set(31, gap), 1);
    set(7, "other");
    char buffer[60];
    int rec = 0;
    // This form returns the 30 characters of the text and fills the rest of the 60 with blanks,
    // without a closing zero.
    EXPECT_EQ(zone_get_f(rec, 31, buffer, sizeof buffer), 30);
    EXPECT_EQ(std::string(buffer, 60), std::string(gap) + std::string(30, ' '));
    // 113 is the line last named.
    rec = 0;
    EXPECT_EQ(get(113, rec), gap);
    EXPECT_EQ(rec, 1);
}

TEST_F(Zone, WholeFileDeleteAndRecreate) {
    set(1, "status");
    int err = 0;
    zone_open(err);
    EXPECT_TRUE(exists("zone.lck"));
    int rec = 0;
    zone_delete(rec, -1);
    EXPECT_EQ(rec, 0);
    EXPECT_FALSE(exists("zone.inf"));
    EXPECT_FALSE(exists("zone.lck"));
    EXPECT_EQ(set(1, "again"), 1);
    rec = 0;
    EXPECT_EQ(get(1, rec), "again");
}

TEST_F(Zone, UserDataReusesTheRoomsOfDeletedLines) {
    EXPECT_EQ(set(52, "a=1"), 1);
    EXPECT_EQ(set(52, std::string(100, 'b').c_str()), 2);
    EXPECT_EQ(set(53, "list"), 3);
    int rec = 0;
    zone_delete(rec, 52);
    EXPECT_EQ(set(52, std::string(90, 'c').c_str(), -1), 2);  // the room of 160
    EXPECT_EQ(set(52, "d=4", -1), 1);
    EXPECT_EQ(set(52, "e=5", -1), 4);
    char big[2049];
    rec = 0;
    EXPECT_EQ(zone_get(rec, 52, big, sizeof big), 3);
    EXPECT_STREQ(big, "d=4");
}

TEST_F(Zone, ATooLongTextInMemoryIsRefusedWhereFileModeCutsIt) {
    std::string text(100, 'm');
    set(1, text.c_str());
    char buffer[80];
    int rec = 0;
    // From the file, a buffer of 80 takes 79 characters and the closing zero.
    EXPECT_EQ(zone_get(rec, 1, buffer, sizeof buffer), 79);
    EXPECT_EQ(std::string(buffer), text.substr(0, 79));

    int err = 0;
    zone_load(err);
    ASSERT_EQ(err, 0);
    testing::internal::CaptureStdout();
    rec = 0;
    EXPECT_EQ(zone_get(rec, 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(rec, -42);
    rec = -3;
    EXPECT_EQ(MemZone(rec, 1, buffer, sizeof buffer), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(MemZone : WF_TOOLONG) nbcar = 100, chaine_len = 80\n"
              "(MemZone : WF_TOOLONG) nbcar = 100, chaine_len = 80\n");
    // 100 characters and the closing zero fit exactly.
    char room[101];
    rec = 0;
    EXPECT_EQ(MemZone(rec, 1, room, sizeof room), 100);
    rec = 0;
    zone_find(rec, 113);
    EXPECT_EQ(rec, -23);  // no entry of an image is the slot itself
    zone_end_memory(err);
    EXPECT_EQ(err, 0);
}

TEST_F(Zone, DumpOfTheImage) {
    int rec = 0;
    zone_pj_set(rec, "project");
    // In C++ the assignment rec = 0 is itself the variable, so it can be passed by reference and
    // is reset in the same expression.
    zone_cn_set(rec = 0, 3);
    zone_ec_set(rec = 0, 2.5f);
    zone_re_set(rec = 0, 1, 0);
    set(31, "gap");
    // The deleted line keeps its number and its 4 bytes, so the dump still counts 5 records and
    // shows it as "--".
    zone_cn_delete(rec = 0);
    int err = 0;
    zone_load(err);
    testing::internal::CaptureStdout();
    zone_dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nzone.inf : 5 records\n\n"
              "[  1] 'PJ' : project\n"
              "[  2]  --  : (4 bytes)\n"
              "[  3] 'EC' : 2.5000\n"
              "[  4] 'RE' : 1 0\n"
              "[  5] '31' : gap\n");
    zone_end_memory(err);
}

TEST_F(Zone, RoundTripThroughMemoryAndFileModeByTwoProcesses) {
    // The child has its own process state, so whatever the parent reads afterwards must have come
    // through the file.
    int code = testkit::run_in_child([] {
        int err = 0, rec = 0;
        zone_load(err);
        zone_ec_set(rec = 0, 2.0f);
        zone_pj_set(rec = 0, "job");
        zone_set_c(rec = 0, 52, "user=me");
        zone_end_memory(err);
        return err;
    });
    ASSERT_EQ(code, 0);
    int rec = 0;
    float ec = 0;
    zone_ec_get(rec, ec);
    EXPECT_EQ(ec, 2.0f);
    rec = 0;
    EXPECT_EQ(get(52, rec), "user=me");
    EXPECT_EQ(rec, 3);

    int err = 0;
    zone_load(err);
    zone_pj_delete(rec = 0);
    zone_pj_set(rec = -1, "renamed");
    EXPECT_EQ(rec, 2);
    zone_end_memory(err);
    EXPECT_EQ(err, 0);
    code = testkit::run_in_child([] {
        char buffer[32];
        int rec = 0;
        zone_pj_get(rec, buffer, sizeof buffer);
        // The child reports through its exit code, since a failed expectation there would not
        // reach the parent's test result.
        return rec == 2 && std::strcmp(buffer, "renamed") == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(exists("zone.lck"));
}

TEST_F(Zone, FollowsTheJournalDirectoryAndKeepsBlanksInIt) {
    fs::create_directory(dir.file("my zone"));
    // The two trailing blanks are dropped, while the one inside the name belongs to it.
    journal_set_dir((dir.file("my zone") + "  ").c_str());
    EXPECT_EQ(set(90, "0"), 1);
    EXPECT_TRUE(exists("my zone/zone.inf"));
    EXPECT_FALSE(exists("zone.inf"));
    // After the reset the directory from TVKZONE counts again, and no zone.inf was written there.
    journal_reset_dir();
    int rec = 0;
    get(90, rec);
    EXPECT_EQ(rec, -23);
}

}  // namespace
