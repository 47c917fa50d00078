/*
 * Tests ZWZ_LIST first in memory, then against real files. The memory tests cover composite ids,
 * renumbering, list-wide state changes and copies. The disk tests save a zone, load it into a
 * fresh list, change it, save again and then compare the list file, the toolpath files and what a
 * further load finds. Failures are provoked by a hook on the file operations, by directories that
 * occupy the name of a file to be written, and by child processes that end in the middle of a
 * save. Hooks and counters are global, so the fixtures and tests have to put them back.
 */
#include "model/zwzlist.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "helpers/filefns.h"
#include "model/ppcomp.h"
#include "model/tests/zwzlist_fixture.h"
#include "model/zonefns.h"
#include "model/tpdetails.h"
#include "model/wzdata.h"
#include "model/zonerec.h"
#include "zonefiles/infofile.h"
#include "zonefiles/fileinfo.h"

namespace {

// Counts the questions put to the user; the list raises one when a composite id goes beyond 998.
int asked = 0;
int count_question(const char*) {
    ++asked;
    return 0;
}

struct ZwzListTest : ZoneFixture {
    ZwzListTest() {
        asked = 0;
        zwz_set_question(count_question);
        wz_data_reset();
    }
    ~ZwzListTest() override { zwzitem_reset(); }

    // An id of 0 means none yet, and the list then works one out on Append or Insert. Any other id
    // is kept as given.
    static ZWZ_ITEM* composite(int id) {
        auto* item = new ZWZ_ITEM(new PPCOMP_INFO(), ZWZ_PP_COMPOSITE, 1);
        item->SetCompositeId(id);
        return item;
    }
    // Number and file number start out equal, so a toolpath looks stored under its number until
    // something renumbers it.
    static ZWZ_ITEM* toolpath(int number, int type = ZWZ_TOOLPATH) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetNumber(number);
        details->SetFileNumber(number);
        return new ZWZ_ITEM(details, type, 1);
    }
    static int number(const ZWZ_ITEM* item) { return item->ToolpathDetails()->Number(); }
};

// A new id starts at one more than that of the composite before it and then moves past ids already
// used further on. Ids are therefore unique, but need not increase along the list.
TEST_F(ZwzListTest, CompositeIdsFollowTheItemsBefore) {
    ZWZ_LIST list;
    list.Append(composite(3));
    ZWZ_ITEM* four = list.Append(composite(4));
    list.Append(composite(5));
    // After 5: 6. Before 4: 4, then past the 4, 5 and 6 that follow it: 7.
    EXPECT_EQ(list.Append(composite(0))->CompositeId(), 6);
    EXPECT_EQ(list.Insert(four, composite(0))->CompositeId(), 6 + 1);
    EXPECT_EQ(list.Count(), 5);

    // Removed and put back: the id is worked out afresh from the items before it.
    ZWZ_ITEM* moved = list.Remove(list.Last());
    // Remove hands the item back to the caller and clears its id. With nothing before it on
    // reinsertion the search starts at 1, which is free.
    EXPECT_EQ(moved->CompositeId(), 0);
    EXPECT_EQ(list.Insert(list.First(), moved)->CompositeId(), 1);
    EXPECT_EQ(list.First(), moved);
    EXPECT_EQ(asked, 0);

    // Only composite items get ids; one beyond 998 is a critical error.
    EXPECT_EQ(list.Append(toolpath(1))->CompositeId(), 0);
    // The item after 998 still gets 999; the question only tells the user about it.
    list.Append(composite(998));
    EXPECT_EQ(list.Append(composite(0))->CompositeId(), 999);
    EXPECT_EQ(asked, 1);
}

TEST_F(ZwzListTest, InsertBetweenThreeAndFourGivesFive) {
    ZWZ_LIST list;
    list.Append(composite(3));
    ZWZ_ITEM* four = list.Append(composite(4));
    // One more than 3 would be 4, which the next item holds, so the new one gets 5 and the order
    // becomes 3, 5, 4.
    EXPECT_EQ(list.Insert(four, composite(0))->CompositeId(), 5);
    std::vector<int> ids;
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) ids.push_back(item->CompositeId());
    EXPECT_EQ(ids, (std::vector<int>{3, 5, 4}));
    // Positions count from 0, so with three items index 3 is past the end and gives null rather
    // than an error.
    EXPECT_EQ(list.Get(1)->CompositeId(), 5);
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.First(ZWZ_TOOLPATH), nullptr);
    EXPECT_EQ(list.Last(ZWZ_PP_COMPOSITE), four);
}

// A number that is not above the one before it becomes that number plus one: 3, 3, 2, 0 turn into
// 3, 4, 5, 6. The sub-toolpath moves along with the 4 before it, from 10003 to 10004, and does not
// count in the sequence, since the next toolpath gets 5 and not 10005.
TEST_F(ZwzListTest, RenumberingMakesNumbersIncrease) {
    ZWZ_LIST list;
    ZWZ_ITEM* a = list.Append(toolpath(3));
    ZWZ_ITEM* b = list.Append(toolpath(3));
    ZWZ_ITEM* sub = list.Append(toolpath(10003, ZWZ_SUB_TOOLPATH));
    ZWZ_ITEM* c = list.Append(toolpath(2));
    ZWZ_ITEM* d = list.Append(toolpath(0));
    // All items start in sync, so any that is out of sync afterwards was changed by the
    // renumbering.
    for (ZWZ_ITEM* item = list.First(); item; item = item->Next()) item->SetInSync(1);
    // Enabled but without any bits yet, so the bit checked below can only come from the
    // renumbering.
    c->SetOperationEnabled(ZOT_TP_PP, 1);
    list.RenumberToolpaths();
    EXPECT_EQ(number(a), 3);
    EXPECT_EQ(number(b), 4);
    EXPECT_EQ(number(sub), 10004);
    EXPECT_EQ(number(c), 5);
    EXPECT_EQ(number(d), 6);
    EXPECT_EQ(a->InSync(), 1);
    EXPECT_EQ(b->InSync(), 0);
    EXPECT_EQ(sub->InSync(), 0);
    // A renumbered toolpath is post-processed again.
    EXPECT_EQ(c->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    // This one was renumbered too, but its post-processing was never enabled, so it gains no bits.
    EXPECT_EQ(b->OperationFlags(ZOT_TP_PP), 0);
    EXPECT_EQ(b->ToolpathNumberChanged(), 1);
    EXPECT_EQ(a->ToolpathNumberChanged(), 0);
}

TEST_F(ZwzListTest, ListWideStates) {
    ZWZ_LIST list;
    ZWZ_ITEM* a = list.Append(toolpath(1));
    ZWZ_ITEM* b = list.Append(toolpath(2));
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_TODO), 0);
    // States are bit masks: both bits are set at once, and clearing one of them below must leave
    // the other.
    list.SetStateAll(ZOT_TP_CALC, ZIS_TODO | ZIS_DONE);
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_DONE), 1);
    list.ClearBitsAll(ZOT_TP_CALC, ZIS_DONE);
    EXPECT_EQ(a->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(b->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(list.AnyItemHas(ZOT_TP_CALC, ZIS_DONE), 0);

    // A copy holds copies of the items, in order, with their states.
    ZWZ_LIST copy(&list);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(copy.First(), a);
    EXPECT_EQ(number(copy.Last()), 2);
    EXPECT_EQ(copy.Last()->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    EXPECT_EQ(list.Clear(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 2);
}

}  // namespace

namespace {

// Saved work zones on disk: toolpaths written by a first save, then loaded back.
struct SaveTest : ItemZone {
    // The list's calls here take the directory with its final slash.
    const std::string dir = zone.str() + "/";

    // A first save of new toolpaths with these numbers, their computations done.
    void first_save(std::initializer_list<int> numbers) {
        // The list ends with this function, so a later Load in the test can rely only on what
        // reached the disk.
        ZWZ_LIST list;
        list.SetPostProcessors(&installed);
        for (int n : numbers) {
            ZWZ_ITEM* item = list.Append(toolpath(n));
            // A file number of 0 means the toolpath has no files yet, so the save creates them
            // instead of looking for stored ones to carry over.
            item->ToolpathDetails()->SetFileNumber(0);
            item->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        }
        ASSERT_EQ(list.Save(dir.c_str(), 1), 0);
    }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        read_lines(zone.file("workzone.dat").c_str(), out);
        return out;
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(zone.file(name)); }

    // End of the target name whose move is to fail. Static, because the hook is a plain function
    // without context.
    static inline std::string fail_suffix;
    // Moves and copies out of the staging directory onto that name fail.
    static int failing_moves(int code, const char* path, const char* path2) {
        // Only the way out of the staging directory is blocked; copies into it still work. Any
        // other operation returns 0 and goes ahead.
        if ((code == FFDO_FILE_MOVE || code == FFDO_FILE_COPY) && path && std::strstr(path, "tvktemp") && path2 &&
            std::string(path2).ends_with(fail_suffix))
            return 16;
        return 0;
    }
    // Runs even when an ASSERT leaves the test early, so a failing hook never reaches the next
    // test.
    ~SaveTest() override { file_op_hook_set(nullptr); }

    static constexpr int kStopped = 42;
    static inline int stop_at = 0;
    // Ends the process before the stop_at-th file operation, as a power cut would.
    static int stop_before(int, const char*, const char*) {
        if (--stop_at == 0) _exit(kStopped);
        return 0;
    }
    // The save runs in a child that ends before its stop-th step: 1 when it ended there, 0 when
    // the save ran to its end, -1 when the child failed otherwise.
    template <typename Save>
    static int stopped_save(int stop, Save save) {
        const pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            stop_at = stop;
            save();
            // Leaves without returning into the test runner, which would otherwise carry on with
            // the tests in the child as well.
            _exit(0);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status) == kStopped ? 1 : WEXITSTATUS(status) == 0 ? 0 : -1;
    }
};

// Exchanging two numbers cannot be done by direct renames, because the first would overwrite the
// other toolpath's files. Both sets go to tvktemp first and come back under their new names.
TEST_F(SaveTest, RenumberedToolpathsSwapTheirFilesThroughTheStaging) {
    first_save({7, 8});
    EXPECT_EQ(lines(), (std::vector<std::string>{"2 : 7 : -1 -1 -1 -1 -1 -1", "2 : 8 : -1 -1 -1 -1 -1 -1"}));
    zone.write("outil7.res", "seven");
    zone.write("outil8.res", "eight");

    ZWZ_LIST list;
    ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
    ASSERT_EQ(list.Count(), 2);
    ZWZ_ITEM* a = list.First();
    EXPECT_EQ(a->OperationFlags(ZOT_TP_CALC), ZIS_DONE) << "states read back at load";
    a->ToolpathDetails()->SetNumber(8);
    // The new number alone is not enough here: the save stores the items that are out of sync.
    a->SetInSync(0);
    list.Last()->ToolpathDetails()->SetNumber(7);
    list.Last()->SetInSync(0);
    ASSERT_EQ(list.Save(dir.c_str(), 0), 0) << reports.last_error();
    EXPECT_EQ(testkit::read_file(zone.file("outil8.res")), "seven");
    EXPECT_EQ(testkit::read_file(zone.file("outil7.res")), "eight");
    EXPECT_TRUE(exists("outil7.par") && exists("outil8.par"));
    EXPECT_FALSE(exists("tvktemp"));
    EXPECT_FALSE(exists("workzone.dat.tmp"));
    EXPECT_EQ(lines(), (std::vector<std::string>{"2 : 8 : -1 -1 -1 -1 -1 -1", "2 : 7 : -1 -1 -1 -1 -1 -1"}));
    // The backup holds the list from before this save, still with 7 in the first place.
    EXPECT_NE(testkit::read_file(zone.file("workzone.dat.bak")).find("2 : 7 :"), std::string::npos);
    // The file number catches up with the number only once the files are in place, and the item is
    // in sync again.
    EXPECT_EQ(a->ToolpathDetails()->FileNumber(), 8);
    EXPECT_EQ(a->InSync(), 1);

    ZWZ_LIST again;
    ASSERT_EQ(again.Load(dir.c_str(), nullptr), 0);
    EXPECT_EQ(again.First()->ToolpathDetails()->Number(), 8);
    EXPECT_EQ(again.First()->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
}

// The files of an item the user removed go; those of a number the list never loaded are not its own.
TEST_F(SaveTest, OrphanFilesGoAndTheFilesOfWhatIsStillOwnedStay) {
    first_save({7, 8, 9});
    {
        ZWZ_LIST list;
        list.SetPostProcessors(&installed);
        ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
        // The name batch5 is the beginning of batch51, so the deletion of item 5's files must
        // match the whole number and leave those of 51 alone.
        for (int id : {5, 51}) {
            auto* comp = new ZWZ_ITEM(new PPCOMP_INFO(), ZWZ_PP_COMPOSITE, 1);
            comp->SetCompositeId(id);
            comp->SetInSync(0);
            ASSERT_EQ(comp->PpCompInfo()->SetName("both"), 0);
            const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
            comp->PpCompInfo()->SetPpEntry(&entry);
            list.Append(comp);
        }
        ASSERT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
    }
    ASSERT_TRUE(exists("batch5.inf") && exists("batch5.bat") && exists("batch51.inf"));
    zone.write("outil7.res", "r");
    zone.write("outil8.res", "r");
    zone.write("outil9.res", "r");
    // These two have no line in the list file, so the list loaded below knows nothing of them.
    zone.write("outil12.par", "p");
    zone.write("batch6.inf", "i");
    ZWZ_LIST list;
    ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
    // The last argument 0 sets this one state without passing the change on to other items. A
    // toolpath still to be computed keeps its parameters but loses its results.
    list.First()->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    // The third toolpath is number 9. Remove passes ownership to the caller, hence the delete.
    delete list.Remove(list.First(ZWZ_TOOLPATH)->Next(ZWZ_TOOLPATH)->Next(ZWZ_TOOLPATH));
    delete list.Remove(list.First(ZWZ_PP_COMPOSITE));
    list.RemoveOrphanFiles(dir.c_str());
    EXPECT_FALSE(exists("outil7.res")) << "not done: its results go";
    EXPECT_TRUE(exists("outil7.par"));
    EXPECT_TRUE(exists("outil8.res"));
    EXPECT_FALSE(exists("outil9.par") || exists("outil9.res")) << "removed by the user";
    EXPECT_FALSE(exists("batch5.inf") || exists("batch5.bat"));
    EXPECT_TRUE(exists("batch51.inf"));
    EXPECT_TRUE(exists("outil12.par") && exists("batch6.inf")) << "never loaded: not the list's own";
}

TEST_F(SaveTest, ABadMiddleLineIsReportedAndItsFilesSurvive) {
    first_save({7, 12, 8});
    zone.write("outil12.res", "twelve");
    // The parameter file can no longer be read, so only this toolpath fails to load. The others
    // are still loaded, although Load returns an error.
    zone.write("outil12.par", "not a parameter file\n");
    ZWZ_LIST list;
    EXPECT_EQ(list.Load(dir.c_str(), nullptr), 23);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Last()->ToolpathDetails()->Number(), 8);
    EXPECT_EQ(list.FailedLines(), (std::vector<std::string>{"2 : 12 : -1 -1 -1 -1 -1 -1 "})) << "as it stood";
    EXPECT_TRUE(reports.error_contains("line 1"));
    ASSERT_EQ(list.Save(dir.c_str(), 0), 0);
    EXPECT_TRUE(exists("outil12.par"));
    EXPECT_EQ(testkit::read_file(zone.file("outil12.res")), "twelve");
    // The line stays where it was, so the next session tries it again and keeps its files too.
    EXPECT_EQ(lines(), (std::vector<std::string>{"2 : 7 : -1 -1 -1 -1 -1 -1", "2 : 12 : -1 -1 -1 -1 -1 -1",
                                                 "2 : 8 : -1 -1 -1 -1 -1 -1"}));
    {
        ZWZ_LIST next;
        EXPECT_EQ(next.Load(dir.c_str(), nullptr), 23);
        ASSERT_EQ(next.Save(dir.c_str(), 0), 0);
        EXPECT_EQ(testkit::read_file(zone.file("outil12.res")), "twelve");
    }

    // No toolpath may take the number of one that could not be loaded, renumbered or new.
    list.First()->ToolpathDetails()->SetNumber(12);
    list.First()->SetInSync(0);
    EXPECT_EQ(list.Save(dir.c_str(), 0), ZWZ_LIST::kNotSaved);
    EXPECT_TRUE(exists("outil7.par"));
    list.First()->ToolpathDetails()->SetNumber(7);
    ZWZ_ITEM* added = list.Append(toolpath(12));
    // A new toolpath without files of its own; storing it would write straight over those of the
    // one that failed to load.
    added->ToolpathDetails()->SetFileNumber(0);
    EXPECT_EQ(list.Save(dir.c_str(), 0), ZWZ_LIST::kNotSaved);
    EXPECT_EQ(testkit::read_file(zone.file("outil12.par")), "not a parameter file\n");
    EXPECT_EQ(testkit::read_file(zone.file("outil12.res")), "twelve");
}

TEST_F(SaveTest, AMoveThatFailsKeepsTheStagingAndIsReported) {
    first_save({7, 8});
    zone.write("outil7.res", "seven");
    zone.write("outil8.res", "eight");
    ZWZ_LIST list;
    ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
    list.First()->ToolpathDetails()->SetNumber(8);
    list.First()->SetInSync(0);
    list.Last()->ToolpathDetails()->SetNumber(7);
    list.Last()->SetInSync(0);
    // One file out of the two sets cannot be moved. The save carries on with the rest, which is
    // why outil7.res already has its new content below.
    fail_suffix = "outil8.res";
    file_op_hook_set(failing_moves);
    EXPECT_EQ(list.Save(dir.c_str(), 0), ZWZ_LIST::kStagingFailed);
    file_op_hook_set(nullptr);
    EXPECT_EQ(testkit::read_file(zone.file("tvktemp/outil8.res")), "seven") << "kept where it is";
    EXPECT_EQ(testkit::read_file(zone.file("outil7.res")), "eight");
    EXPECT_TRUE(reports.error_contains("it is kept in"));

    // The next save leaves the staged files alone.
    EXPECT_EQ(list.Save(dir.c_str(), 0), 0) << "nothing left to stage";
    // This change needs the staging, which still holds the only copy of "seven". The save refuses
    // rather than mix new files with the leftovers.
    list.First()->ToolpathDetails()->SetNumber(9);
    list.First()->SetInSync(0);
    EXPECT_EQ(list.Save(dir.c_str(), 0), ZWZ_LIST::kStagingFailed);
    EXPECT_EQ(testkit::read_file(zone.file("tvktemp/outil8.res")), "seven");

    // The next load puts them where they belong.
    ZWZ_LIST again;
    // Loading completes the interrupted moves before the items are read. It can do so now because
    // the failing hook has been taken out.
    EXPECT_EQ(again.Load(dir.c_str(), nullptr), 0);
    EXPECT_EQ(testkit::read_file(zone.file("outil8.res")), "seven");
    EXPECT_FALSE(exists("tvktemp"));
    EXPECT_TRUE(reports.error_contains("did not finish; it is finished now"));
}

// A save stopped dead before any one of its file operations leaves a zone that opens as it was
// or as it was saved.
TEST_F(SaveTest, ASaveStoppedAtAnyStepLeavesTheOldOrTheNewZone) {
    // A save stopped while it holds a journal's lock leaves the lock behind: the next load waits
    // until it is stale, which takes no time on this clock.
    testkit::FakeClock clock;
    first_save({7, 8});
    // The reference copy lies beside the zone and not inside it, since the zone is wiped before
    // each round.
    const std::string saved = zone.str() + ".saved";
    std::filesystem::copy(zone.path(), saved);
    // Each round restores the zone and stops one operation later than the round before. The loop
    // has no upper limit; it ends with the first save that runs through.
    for (int stop = 1;; ++stop) {
        std::filesystem::remove_all(zone.path());
        std::filesystem::copy(saved, zone.path());
        zone.write("outil7.res", "seven");
        zone.write("outil8.res", "eight");
        const int outcome = stopped_save(stop, [this] {
            ZWZ_LIST list;
            list.Load(dir.c_str(), nullptr);
            list.First()->ToolpathDetails()->SetNumber(8);
            list.First()->SetInSync(0);
            list.Last()->ToolpathDetails()->SetNumber(7);
            list.Last()->SetInSync(0);
            // Installed only after the load, so the stops count just the operations of the save.
            file_op_hook_set(stop_before);
            list.Save(dir.c_str(), 0);
        });
        ASSERT_NE(outcome, -1) << stop;
        const bool stopped = outcome == 1;

        ZWZ_LIST list;
        ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0) << "stopped at " << stop;
        ASSERT_EQ(list.Count(), 2);
        // The first item is the toolpath that was 7, under its old number or its new one.
        const int first = list.First()->ToolpathDetails()->Number();
        const int second = list.Last()->ToolpathDetails()->Number();
        EXPECT_TRUE((first == 7 && second == 8) || (first == 8 && second == 7)) << stop;
        EXPECT_EQ(testkit::read_file(zone.file(std::string("outil") + std::to_string(first) + ".res")), "seven") << stop;
        EXPECT_EQ(testkit::read_file(zone.file(std::string("outil") + std::to_string(second) + ".res")), "eight") << stop;
        EXPECT_TRUE(exists("outil7.par") && exists("outil8.par")) << stop;
        if (!stopped) {
            // Guards the test itself. If the hook were never called, the very first round would
            // run through and the checks would prove little.
            EXPECT_GT(stop, 20) << "every copy, deletion and move was a stop";
            break;
        }
    }
    std::filesystem::remove_all(saved);
}

// zone.inf holds the records of several items (here the rest-material init's state) and cannot be
// staged: those items store into its memory image after the list's commit, and the image goes
// back whole by one rename. A save stopped at any step finds the list as it was or as saved, and
// the zone's records as they were or as saved, each on its own.
TEST_F(SaveTest, ZoneRecordsOfAStoppedSaveAreOldOrNewWhole) {
    {
        ZWZ_LIST list;
        list.SetPostProcessors(&installed);
        // The order matters: the toolpath comes first and the init last, and the checks below find
        // them by First and Last.
        ZWZ_ITEM* tp = list.Append(toolpath(7));
        tp->ToolpathDetails()->SetFileNumber(0);
        list.Append(new ZWZ_ITEM(new RDMINI_INFO(), ZWZ_RST_INIT, 1))->SetOperationState(ZOT_RST_INIT, ZIS_TODO, 0);
        // The begin and end calls enclose the save, so records bound for zone.inf are gathered in
        // memory and written back together at the end.
        ASSERT_EQ(wz_zone_begin(), 0);
        ASSERT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
        ASSERT_EQ(wz_zone_end(), 0);
    }
    const std::string saved = zone.str() + ".saved";
    std::filesystem::copy(zone.path(), saved);
    auto state = [](const ZWZ_LIST& list) { return list.Last()->OperationFlags(ZOT_RST_INIT); };
    int before_state = 0;
    {
        ZWZ_LIST list;
        ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
        // Taken from a load rather than assumed, as the state read back need not equal the one
        // that was set.
        before_state = state(list);
    }
    std::set<std::pair<int, int>> seen;
    for (int stop = 1;; ++stop) {
        std::filesystem::remove_all(zone.path());
        std::filesystem::copy(saved, zone.path());
        const int outcome = stopped_save(stop, [this] {
            ZWZ_LIST list;
            list.Load(dir.c_str(), nullptr);
            list.First()->ToolpathDetails()->SetNumber(9);
            list.First()->SetInSync(0);
            list.Last()->SetOperationState(ZOT_RST_INIT, ZIS_DONE, 0);
            file_op_hook_set(stop_before);
            // The write-back of zone.inf has a hook of its own. Sending it to the same counter
            // makes it one more point at which the save can be stopped.
            tvk::info_set_write_back_hook([](const char*) { stop_before(0, nullptr, nullptr); });
            wz_zone_begin();
            list.Save(dir.c_str(), 0);
            wz_zone_end();
        });
        ASSERT_NE(outcome, -1) << stop;
        const bool stopped = outcome == 1;

        testkit::FakeClock clock;
        ZWZ_LIST list;
        ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0) << "stopped at " << stop;
        ASSERT_EQ(list.Count(), 2);
        const int number = list.First()->ToolpathDetails()->Number();
        EXPECT_TRUE(number == 7 || number == 9) << stop;
        EXPECT_TRUE(exists(std::string("outil") + std::to_string(number) + ".par")) << stop;
        const int found = state(list);
        EXPECT_TRUE(found == before_state || found == ZIS_DONE) << stop << " " << found;
        // Collects the combinations met over all rounds, so that the check after the loop can ask
        // whether a particular one ever occurred.
        seen.insert({number, found});
        if (!stopped) {
            EXPECT_EQ(number, 9);
            EXPECT_EQ(found, ZIS_DONE);
            break;
        }
    }
    // A new list with old records can only be seen by stopping between the two commits. Finding it
    // shows that the rounds really hit that gap.
    EXPECT_TRUE(seen.count({9, before_state})) << "the list is committed before zone.inf goes back";
    std::filesystem::remove_all(saved);
}

TEST_F(SaveTest, AListFileThatCannotBeWrittenChangesNothing) {
    first_save({7, 8});
    const std::string before = testkit::read_file(zone.file("workzone.dat"));
    // The new list is written beside the old one, or in the staging when items store files.
    struct Case {
        const char* blocked;
        int stored;  // 0: nothing to store; else the new number of the first toolpath, stored
    };
    // The three cases are a list without changes, a toolpath stored again under its own number 7,
    // and one renumbered to 9. The first writes its list beside the old one, the other two in the
    // staging.
    for (const Case c : {Case{"workzone.dat.tmp", 0}, Case{"tvktemp/workzone.dat.tmp", 7},
                         Case{"tvktemp/workzone.dat.tmp", 9}}) {
        SCOPED_TRACE(std::string(c.blocked) + " " + std::to_string(c.stored));
        // A directory under the very name the list file needs makes it impossible to create.
        std::filesystem::create_directories(zone.file(c.blocked));
        ZWZ_LIST list;
        ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
        if (c.stored) {
            list.First()->SetInSync(0);
            list.First()->ToolpathDetails()->SetNumber(c.stored);
        }
        // The 7 is the error code of the save, not the toolpath's number.
        EXPECT_EQ(list.Save(dir.c_str(), 0), 7);
        EXPECT_EQ(testkit::read_file(zone.file("workzone.dat")), before);
        EXPECT_TRUE(exists("outil7.par"));
        EXPECT_FALSE(exists("outil9.par"));
        if (c.stored) {
            EXPECT_EQ(list.First()->InSync(), 0) << "stored again at the next save";
            // The files still lie under 7 even when the item is already called 9, so the next save
            // has to look for them there.
            EXPECT_EQ(list.First()->ToolpathDetails()->FileNumber(), 7);
        }
        std::filesystem::remove_all(zone.file(c.blocked));
        // The staging goes as well, so that the next case starts without leftovers.
        std::filesystem::remove_all(zone.file("tvktemp"));
    }
}

// A toolpath stored into the staging takes none of the files its number had, and a store that
// fails there leaves the zone as it was.
TEST_F(SaveTest, ANewToolpathGetsOnlyItsOwnFiles) {
    first_save({7, 8});
    zone.write("outil8.niv", "the levels of the toolpath that was 8\n");
    zone.write("outil8.res", "eight");
    const std::string before = testkit::read_file(zone.file("workzone.dat"));
    ZWZ_LIST list;
    ASSERT_EQ(list.Load(dir.c_str(), nullptr), 0);
    // The old 8 goes and a new one takes the same number. Only the file number 0 tells them apart,
    // so the old levels and results must not pass to the new toolpath.
    delete list.Remove(list.Last());
    ZWZ_ITEM* added = list.Append(toolpath(8));
    added->ToolpathDetails()->SetFileNumber(0);
    added->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);

    // Its parameter file cannot be made in the staging.
    std::filesystem::create_directories(zone.file("tvktemp/outil8.par"));
    EXPECT_EQ(list.Save(dir.c_str(), 0), 23);
    EXPECT_TRUE(reports.error_contains("cannot be written to"));
    EXPECT_EQ(testkit::read_file(zone.file("workzone.dat")), before);
    EXPECT_EQ(testkit::read_file(zone.file("outil8.res")), "eight");
    EXPECT_EQ(added->InSync(), 0);
    EXPECT_EQ(added->ToolpathDetails()->FileNumber(), 0);
    // Clears away the obstacle, so that the same list can be saved again without being changed.
    std::filesystem::remove_all(zone.file("tvktemp"));

    ASSERT_EQ(list.Save(dir.c_str(), 0), 0) << reports.last_error();
    EXPECT_TRUE(exists("outil8.par"));
    // The new toolpath counts as computed, yet these files belonged to the old one and must go.
    EXPECT_FALSE(exists("outil8.niv") || exists("outil8.res")) << "the old toolpath 8's files";
    EXPECT_FALSE(exists("tvktemp"));
    EXPECT_EQ(added->ToolpathDetails()->FileNumber(), 8);
    ZWZ_LIST again;
    ASSERT_EQ(again.Load(dir.c_str(), nullptr), 0);
    EXPECT_EQ(again.Last()->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
}

// A composite item's record and batch files are made in the staging and moved in with the list.
TEST_F(SaveTest, ACompositeItemsFilesComeInWithTheList) {
    {
        ZWZ_LIST list;
        list.SetPostProcessors(&installed);
        ZWZ_ITEM* comp = list.Append(new ZWZ_ITEM(new PPCOMP_INFO(), ZWZ_PP_COMPOSITE, 1));
        // Marked as changed, so that the save writes its record and batch file.
        comp->SetInSync(0);
        ASSERT_EQ(comp->PpCompInfo()->SetName("both"), 0);
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        comp->PpCompInfo()->SetPpEntry(&entry);
        ASSERT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
        // It is the only composite in the list, so its id is 1, and the files are named after it.
        EXPECT_EQ(comp->CompositeId(), 1);
    }
    EXPECT_TRUE(exists("batch1.inf") && exists("batch1.bat"));
    EXPECT_FALSE(exists("tvktemp"));
    PPCOMP_INFO read;
    ASSERT_EQ(read.Read(1), 0);
    EXPECT_STREQ(read.Name(), "both");
    // The records are written through a global directory setting, which points at the staging
    // during the save. Left there, every later record would be looked for in a directory that no
    // longer exists.
    EXPECT_STREQ(fileinfo_get_dir(), zone.str().c_str()) << "the records' directory is given back";
}

// The line holds only the type, the number and the commands. The six operations enabled after the
// load, and their states, therefore have to come from the toolpath's stored files.
TEST_F(SaveTest, AToolpathLineLoadsItsOperationsFromTheZone) {
    {
        ZWZ_LIST list;
        list.SetPostProcessors(&installed);
        ZWZ_ITEM* item = list.Append(toolpath(5));
        ZM_TOOLPATH_DETAILS* d = item->ToolpathDetails();
        d->SetFileNumber(0);
        d->more_option1 = 1;
        d->more_option2 = 1;
        d->Holder().SetMode(2);
        d->Holder().SetUseHolderRadius(1);
        d->Holder().SetHolderRadius(4.0f);
        item->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
        item->SetOperationState(ZOT_TP_MODEDIT, ZIS_DONE, 0);
        // The lock is saved along with the done bit, but the load below ends with the lock alone.
        item->SetOperationState(ZOT_TP_CALC, ZIS_DONE | ZIS_LOCKED, 0);
        ASSERT_EQ(list.Save(dir.c_str(), 1), 0);
    }
    static const int mark = 0;
    ZWZ_ITEM item(nullptr, 0, 1);
    item.SetImportMark(&mark);
    // The command numbers 11 to 16 are in the line, but the import mark set just before makes the
    // item drop them.
    ASSERT_EQ(item.Read("2 : 5 : 11 12 13 14 15 16 ", dir.c_str()), 0);
    for (int op : {ZOT_TP_CALC, ZOT_TP_MODEDIT, ZOT_TP_COLCHK, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE, ZOT_TP_PP}) {
        EXPECT_EQ(item.OperationEnabled(op), 1) << op;
        EXPECT_EQ(item.OperationCommand(op), -1) << "an import takes no command numbers";
    }
    EXPECT_EQ(item.OperationFlags(ZOT_TP_CALC), ZIS_LOCKED) << "locked: the state read back does not change it";
    EXPECT_EQ(item.OperationFlags(ZOT_TP_PP), ZIS_DONE);
    EXPECT_EQ(item.OperationFlags(ZOT_TP_MODEDIT), ZIS_DONE);
    EXPECT_STREQ(item.ToolpathDetails()->PpEntry()->Name(), "isopost");
    EXPECT_EQ(item.InSync(), 1);
    // Each toolpath has its own block of 100 time slots, so toolpath 5 is found at an offset of
    // 500. A time above 0 shows that the load has filled it in.
    EXPECT_GT(wz_data_time(WDS_TP_COL_CHECK_PARAMS + 100 * 5, MT_BEFORE_MAKE), 0);
}

}  // namespace
