// A save while a computation runs (a daemon run, or a second local run): the save copies a changed
// toolpath's journal into the staging directory and moves the copy back, and a record that the
// computation writes in between is in the journal after the save.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/lock.h"
#include "helpers/filefns.h"
#include "model/status.h"
#include "model/tests/zwzlist_fixture.h"
#include "model/tpdetails.h"
#include "model/zwzlist.h"

namespace {

namespace fs = std::filesystem;

// The computation: a child process that records toolpath 7 as calculated, as the procedures'
// state writer does. It says on `said` whether it had to wait for the journal's lock ('w') or wrote
// at once ('d'); once waiting, it goes on only after the test writes to `go`.
struct Computation {
    int said[2] = {-1, -1};
    int go[2] = {-1, -1};
    pid_t pid = -1;

    static inline Computation* running = nullptr;
    static inline bool told = false;

    static int on_wait(long, const char*, int seconds) {
        if (seconds <= 0 || told) return 0;
        told = true;
        const char w = 'w';
        char g = 0;
        if (::write(running->said[1], &w, 1) != 1 || ::read(running->go[0], &g, 1) != 1) _exit(3);
        return 0;
    }

    // Starts the child; the answer is what it said first.
    char Start() {
        EXPECT_EQ(::pipe(said), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid = ::fork();
        if (pid == 0) {
            running = this;
            lock_set_callbacks(on_wait, 0);
            ZM_TOOLPATH_DETAILS details;
            details.SetFileNumber(7);
            const int stored = details.StoreState(TP_STATE::CALC, WS_CALCULATED);
            const char d = 'd';
            _exit(stored == 0 && ::write(said[1], &d, 1) == 1 ? 0 : 1);
        }
        char first = 0;
        EXPECT_EQ(::read(said[0], &first, 1), 1);
        return first;
    }
    // Lets a waiting child go on, then its exit status.
    int Finish(bool waiting) {
        const char g = 'g';
        if (waiting) {
            EXPECT_EQ(::write(go[1], &g, 1), 1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        for (int fd : {said[0], said[1], go[0], go[1]}) ::close(fd);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

struct SaveWhileRunning : ItemZone {
    ~SaveWhileRunning() override { file_op_hook_set(nullptr); }

    static inline Computation* computation = nullptr;
    static inline char first_said = 0;
    // At the deletion of the zone's journal of toolpath 7, once its copy is staged: the
    // computation records its state.
    static int during_save(int code, const char* path, const char*) {
        if (code == FFDO_FILE_DELETE && path && std::string(path).ends_with("/outil7.inf") &&
            std::string(path).find("tvktemp") == std::string::npos && first_said == 0)
            first_said = computation->Start();
        return 0;
    }

    const std::string dir = zone.str() + "/";
    testkit::FakeClock clock;  // the lock waits of the save and of the child take no time
};

TEST_F(SaveWhileRunning, ARecordWrittenBetweenTheCopyAndTheMoveIsKept) {
    ZWZ_LIST list;
    list.SetPostProcessors(&installed);
    ZWZ_ITEM* item = list.Append(toolpath(7));
    item->ToolpathDetails()->SetFileNumber(0);
    item->SetOperationState(ZOT_TP_CALC, ZIS_SUBMITTED, 0);
    ASSERT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
    ASSERT_TRUE(fs::exists(dir + "outil7.inf"));
    zone.write("outil7.res", "result");

    // The poll saw the computation start: the item changed, and the save stages the toolpath.
    item->SetOperationState(ZOT_TP_CALC, ZIS_EXECUTING, 0);
    ASSERT_EQ(item->InSync(), 0);
    Computation child;
    computation = &child;
    first_said = 0;
    file_op_hook_set(during_save);
    EXPECT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
    file_op_hook_set(nullptr);
    ASSERT_NE(first_said, 0) << "the journal was staged";
    EXPECT_EQ(first_said, 'w') << "the computation waits for the journal the save holds";
    EXPECT_FALSE(fs::exists(dir + "outil7.lck")) << "the save lets it go";
    EXPECT_EQ(child.Finish(first_said == 'w'), 0);

    EXPECT_EQ(item->ToolpathDetails()->ReadState(TP_STATE::CALC), WS_CALCULATED) << "the computation's record is kept";
    EXPECT_EQ(testkit::read_file(dir + "outil7.res"), "result");
    EXPECT_FALSE(fs::exists(dir + "tvktemp"));
}

// The lock of a toolpath is never one of its files: a copy, a move or a deletion of the files
// passes over it.
TEST_F(SaveWhileRunning, TheLockOfAToolpathStaysWhereItIs) {
    ZWZ_LIST list;
    list.SetPostProcessors(&installed);
    ZWZ_ITEM* item = list.Append(toolpath(7));
    item->ToolpathDetails()->SetFileNumber(0);
    ASSERT_EQ(list.Save(dir.c_str(), 1), 0) << reports.last_error();
    // Another process's lock: the save waits for it, so it is stale on this clock.
    zone.write("outil8.lck", "999999");
    item->ToolpathDetails()->SetNumber(8);
    item->SetInSync(0);
    ASSERT_EQ(list.Save(dir.c_str(), 0), 0) << reports.last_error();
    EXPECT_TRUE(fs::exists(dir + "outil8.par"));
    EXPECT_FALSE(fs::exists(dir + "outil7.par"));
    EXPECT_FALSE(fs::exists(dir + "outil8.lck")) << "taken as stale, then let go";
    EXPECT_FALSE(fs::exists(dir + "outil7.lck"));

    zone.write("outil8.lck", "999999");
    delete list.Remove(item);
    ASSERT_EQ(list.Save(dir.c_str(), 0), 0) << reports.last_error();
    EXPECT_FALSE(fs::exists(dir + "outil8.par")) << "the files of the removed toolpath go";
    EXPECT_TRUE(fs::exists(dir + "outil8.lck")) << "its lock is another's";
}

}  // namespace
