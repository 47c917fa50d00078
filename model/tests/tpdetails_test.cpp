/*
 * Drives toolpath details against a work zone on disk: their states and lock flag, post-processing
 * data, copies, the batch file and the evaluation of text. SetFileNumber chooses whose records are
 * read and written, so it comes before the first store or read; SetNumber gives the number that
 * evaluated text carries. Unit, string table and configuration are shared by the whole process, so
 * the fixture puts them back after each test.
 */
#include "model/tpdetails.h"

#include <gtest/gtest.h>

#include "model/tests/zonefixture.h"

#include <cstdio>
#include <string>

#include "foundation/wsystem.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/tpparams.h"
#include "model/tpvars.h"
#include "helpers/units.h"
#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "foundation/lock.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

namespace {

struct Details : ZoneFixture {
    // This body runs before the base fixture is torn down, and also after a failed test, so lock
    // callbacks or an inch unit cannot leak into the next one.
    ~Details() override {
        reset_tpdetails_for_tests();
        string_table() = STRING_TABLE();
        reset_tp_command_config_for_tests();
        reset_units_for_tests();
        reset_zcfg_dbase_for_tests();
        tvk::lock_reset();
    }
};

TEST_F(Details, StatesLiveInTheJournalKeysAndLines) {
    ZM_TOOLPATH_DETAILS d;
    d.SetFileNumber(5);
    // Without a stored state the two groups answer differently: the first three read 999, the
    // model edit, collision check and post-processing states 998. Callers must expect both.
    for (TP_STATE which : {TP_STATE::CALC, TP_STATE::RST_UPDATE, TP_STATE::STK_UPDATE})
        EXPECT_EQ(d.ReadState(which), 999);
    for (TP_STATE which : {TP_STATE::MODEL_EDIT, TP_STATE::COL_CHECK, TP_STATE::POST_PROCESS})
        EXPECT_EQ(d.ReadState(which), 998);

    ASSERT_EQ(d.StoreState(TP_STATE::CALC, 2), 0);
    ASSERT_EQ(d.StoreState(TP_STATE::CALC, 1), 0);
    EXPECT_EQ(d.ReadState(TP_STATE::CALC), 1);
    // rec is the search position, handed back in for the second call; another CO record would make
    // it positive. b starts at 9 to prove that the read sets it.
    int rec = 0, a = 0, b = 9;
    journal_co_get(5, rec, a, b);
    EXPECT_EQ(b, 0);
    journal_co_get(5, rec, a, b);
    EXPECT_LE(rec, 0) << "one CO record";
    ASSERT_EQ(d.StoreState(TP_STATE::STK_UPDATE, 3), 0);
    EXPECT_EQ(d.ReadState(TP_STATE::STK_UPDATE), 3);

    ASSERT_EQ(d.StoreState(TP_STATE::POST_PROCESS, 2), 0);
    EXPECT_EQ(d.ReadState(TP_STATE::POST_PROCESS), 2);
    ASSERT_EQ(d.StoreState(TP_STATE::POST_PROCESS, 5), 0);
    EXPECT_EQ(d.ReadState(TP_STATE::POST_PROCESS), 998) << "above 4 leaves the line deleted";
    ASSERT_EQ(d.StoreState(TP_STATE::MODEL_EDIT, 7), 0);
    EXPECT_EQ(d.ReadState(TP_STATE::MODEL_EDIT), 7) << "line 5 is always written";

    EXPECT_EQ(d.ReadLockFlag(), 0);
    ASSERT_EQ(d.WriteLockFlag(1), 0);
    EXPECT_EQ(d.ReadLockFlag(), 1);
}

// The journal is another program's while the delete of the old state waits, the wait gives up and
// the other is done before the new state would be added: the store fails, rather than add the new
// record behind the old one, which every read would go on finding.
TEST_F(Details, AStoreWhoseOldStateCannotBeDeletedFails) {
    testkit::FakeClock clock;
    // The callback below captures nothing, so it can reach these two only because they are static.
    static std::string lock;
    static bool held;
    lock = zone.file("outil5.lck");
    ZM_TOOLPATH_DETAILS d;
    d.SetFileNumber(5);
    for (TP_STATE which : {TP_STATE::CALC, TP_STATE::STK_UPDATE, TP_STATE::MODEL_EDIT, TP_STATE::POST_PROCESS}) {
        ASSERT_EQ(d.StoreState(which, 2), 0);
        testkit::write_file(lock, std::string("1") + '\0');
        held = true;
        // The first call removes the lock file and returns 1 to give up the wait, so the delete
        // fails but an add right after it would find the journal free. Later calls return 0.
        lock_set_callbacks([](long, const char*, int) {
            if (!held) return 0;
            held = false;
            std::remove(lock.c_str());
            return 1;
        }, 0);
        // Post-processing gets 7 because a value above 4 only deletes the line: here the failed
        // delete is all there is to report.
        EXPECT_NE(d.StoreState(which, which == TP_STATE::POST_PROCESS ? 7 : 3), 0) << static_cast<int>(which);
        tvk::lock_reset();
        EXPECT_EQ(d.ReadState(which), 2) << static_cast<int>(which);
        ASSERT_EQ(d.StoreState(which, 1), 0) << "the next store replaces it";
        EXPECT_EQ(d.ReadState(which), 1) << static_cast<int>(which);
    }
}

TEST_F(Details, PostProcessingDataRoundTrips) {
    ZM_TOOLPATH_DETAILS d;
    d.SetFileNumber(3);
    d.options.x = 1.0f, d.options.y = 2.0f, d.options.z = 30.0f;
    d.options.options = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(d.options.SetText("home first"), 0);
    ASSERT_EQ(d.WritePpData(), 0);
    char text[128] = "";
    ASSERT_GT(zone_toolpath_record_read(3, 0, 37, text, sizeof text), 0);
    // The stored order is not the order in memory: options 1 to 8 give 1, then a 0, then 2 to 7.
    // The 8 is not in this line, yet ReadPpData brings back all eight.
    EXPECT_STREQ(text, "1 0 2 3 4 5 6 7");

    ZM_TOOLPATH_DETAILS back;
    back.SetFileNumber(3);
    back.ReadPpData();
    EXPECT_EQ(back.options.options, d.options.options);
    EXPECT_EQ(back.options.text, "home first");
    EXPECT_FLOAT_EQ(back.options.z, 30.0f);

    // The text was written once already, so this shows that an old line is removed and not just
    // left unwritten.
    d.options.text.clear();
    ASSERT_EQ(d.WritePpData(), 0);
    EXPECT_LE(zone_toolpath_record_read(3, 0, 39, text, sizeof text), 0) << "an empty text leaves no line";
}

TEST_F(Details, CopiesOwnTheirEntryAndHolder) {
    ZM_TOOLPATH_DETAILS d;
    const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
    d.CopyPpTriple(&entry);
    d.Holder().SetMode(2);
    d.SetNumber(4);
    ZM_TOOLPATH_DETAILS copy(&d);
    // Equal contents behind different pointers: a shared entry would let a change in one toolpath
    // reach the other, as the emptying of d's entry below tests.
    EXPECT_NE(copy.PpEntry(), d.PpEntry());
    EXPECT_EQ(copy.PpEntry()->Equals(d.PpEntry()), 1);
    EXPECT_EQ(copy.Holder().Mode(), 2);
    EXPECT_EQ(copy.Number(), 4);
    d.PpEntry()->CopyFrom(nullptr);
    EXPECT_STREQ(copy.PpEntry()->Name(), "isopost");
    // Copying from null clears the details, but the entry object stays, so PpEntry can still be
    // followed.
    copy.CopyFrom(nullptr);
    EXPECT_EQ(copy.PpEntry()->IsEmpty(), 1);
    EXPECT_EQ(copy.Number(), 0);
}

TEST_F(Details, TheBatchFileRunsTheToolpathsCommand) {
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ASSERT_EQ(string_table().Open("menu97-2.en"), 0);
    ASSERT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
    ZM_TOOLPATH_DETAILS d;
    d.SetType(204);
    // The number passed here names the file and ends the command; d has none of its own. The
    // command zrough comes from type 204.
    ASSERT_EQ(d.WriteBatch(5, zone.str().c_str()), 0);
    const std::string text = testkit::read_file(zone.file("outil5.bat"));
    EXPECT_EQ(text, "call \"shellrun01\" \"zrough\" \"5\"\n");
    EXPECT_EQ(tvk::split_command_line(text.substr(0, text.size() - 1)),
              (std::vector<std::string>{"call", "shellrun01", "zrough", "5"}));

    // For a sub-toolpath, 10005 names the file outil5.1.bat: toolpath 5, part 1. Its batch holds
    // just an empty line.
    d.SetSubToolpath(1);
    ASSERT_EQ(d.WriteBatch(10005, zone.str().c_str()), 0);
    EXPECT_EQ(testkit::read_file(zone.file("outil5.1.bat")), "\n");
}

// The fake generator notes what it was given and asks for toolpath 12 as a real one would, which
// is why the tests below use number 12.
struct Evaluation : Details {
    static int fake(const char* text, const char* directory, char* out, int size) {
        seen_text = text;
        seen_dir = directory ? directory : "";
        seen_record = get_toolpath_for_vars(directory, 12);
        std::snprintf(out, static_cast<std::size_t>(size), "evaluated");
        return 0;
    }
    static inline std::string seen_text, seen_dir;
    static inline TOOLPATH_RECORD* seen_record = nullptr;
};

TEST_F(Evaluation, TheTemplateSetsTheUnitAndNumberAndSplitsAtSemicolons) {
    ZM_TOOLPATH_DETAILS d;
    d.SetNumber(12);
    EXPECT_EQ(d.EvaluateText(nullptr), "");
    // Three SET lines come first, then the text with each semicolon turned into a line break.
    EXPECT_EQ(d.EvaluateText("#TP_CRAD#;#TP_TOL#"),
              "SET SILENT_MODE=1\nSET DISPLAY_UNIT=mm\nSET OUTIL_COURANT=12\n#TP_CRAD#\n#TP_TOL#");
    set_default_unit(2);
    // A comment of the details' own wins over the text passed in, and unit 2 is written as an inch
    // mark.
    d.comment = "own";
    EXPECT_EQ(d.EvaluateText("ignored"), "SET SILENT_MODE=1\nSET DISPLAY_UNIT=\"\nSET OUTIL_COURANT=12\nown");
}

TEST_F(Evaluation, TheGeneratorSeesTheseDetailsOnlyWhileItRuns) {
    ZM_TOOLPATH_DETAILS d;
    d.SetNumber(12);
    EXPECT_STREQ(d.Evaluate("#TP_CRAD#", zone.str().c_str()), "") << "no generator: nothing";
    set_toolpath_expression_evaluator(fake);
    EXPECT_STREQ(d.Evaluate("#TP_CRAD#", zone.str().c_str()), "evaluated");
    EXPECT_STREQ(d.Text(), "evaluated");
    EXPECT_EQ(seen_record, &d);
    EXPECT_EQ(seen_dir, zone.str());
    EXPECT_EQ(get_toolpath_for_vars(zone.str().c_str(), 12), nullptr) << "the provider is gone after the run";

    // With neither text nor comment the answer is empty, not the generator's "evaluated", though
    // the generator is still set.
    char out[4] = "x";
    d.comment.clear();
    EXPECT_STREQ(d.Evaluate(nullptr, zone.str().c_str(), out, sizeof out), "");
}

}  // namespace
