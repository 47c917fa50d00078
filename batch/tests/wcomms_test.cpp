// A daemon's child processes with real children from a private installation: the helpers are a
// cat-like echo, a sleeper that never reads, a chatty writer and a script that shows its setting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "batch/wcomms.h"
#include "testkit/install.h"
#include "testkit/procs.h"

namespace {

bool gone(int pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

class Children : public testing::Test {
protected:
    void SetUp() override {
        link("echo", "/bin/cat");
        link("sleeper", "/bin/sleep");
        link("chatty", "/usr/bin/yes");
        link("ttyshow", testkit::binary_dir() + "/tools/ttyshow");
        script("setting", "#!/bin/sh\npwd\necho \"Z=$TVKZONE T=${TMPAUTO-unset}.\"\n");
        std::filesystem::create_directories(zone);
        wcomms_init(nullptr);
    }
    void TearDown() override { wcomms_reset(); }
    void link(const std::string& name, const std::string& target) {
        std::filesystem::create_directories(tree.file("bin"));
        std::filesystem::create_symlink(target, tree.file("bin/" + name));
    }
    void script(const std::string& name, const std::string& text) {
        testkit::write_file(tree.file("bin/" + name), text);
        chmod(tree.file("bin/" + name).c_str(), 0755);
    }
    // What the slot's child writes, once it has written at least `bytes` (spins, no sleeps).
    std::string read_some(int slot, std::size_t bytes) {
        std::string got;
        char buffer[256];
        for (long spins = 0; got.size() < bytes && spins < 20000000; ++spins) {
            int n = child_read_output(slot, buffer, sizeof buffer);
            if (n > 0) got += buffer;
            else sched_yield();
        }
        return got;
    }
    static void wait_gone(int pid) {
        for (long spins = 0; !gone(pid) && spins < 20000000; ++spins) sched_yield();
    }
    testkit::InstallTree tree;
    testkit::FreshState fresh;
    std::string zone = tree.dir().file("zone");
    testkit::FakeClock clock;
};

TEST_F(Children, TwentySlotsThenBusy) {
    for (int i = 0; i < TVK_CHILD_SLOTS; ++i) ASSERT_EQ(RunClient("echo", zone.c_str(), "", 0, 0, 0), i);
    EXPECT_EQ(RunClient("echo", zone.c_str(), "", 0, 0, 0), -24);
    EXPECT_EQ(RunClient("sleeper 60", zone.c_str(), "", 0, 0, 1), -24);
    EXPECT_EQ(EndClient(7), 0);
    EXPECT_EQ(RunClient("echo", zone.c_str(), "", 0, 0, 0), 7);
}

TEST_F(Children, ConsoleChildHoldsItsSlot) {
    const int first = RunClient("sleeper 60", zone.c_str(), "", 0, 0, 1);
    ASSERT_EQ(first, 0);
    const int pid = child_pid(first);
    EXPECT_EQ(RunClient("sleeper 60", zone.c_str(), "", 0, 0, 1), 1);
    EXPECT_EQ(child_pid(first), pid);
    EXPECT_EQ(child_alive(first), 1);
    EXPECT_EQ(child_has_pipes(first), 0);
    EXPECT_EQ(SendMessage(first, "x"), -13);
    kill_console_child(first);
    for (long spins = 0; process_handle_state(pid) == 1 && spins < 20000000; ++spins) sched_yield();
    EXPECT_EQ(process_handle_state(pid), 0);
}

TEST_F(Children, PipeChildEchoAndEnd) {
    const int slot = RunClient("echo", zone.c_str(), "task.log", TVK_RUN_LOGFILE, 0, 0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(child_active(slot), 1);
    EXPECT_EQ(SendMessage(slot, "first"), 6);
    EXPECT_EQ(SendMessage(slot, "second\n"), 7);
    EXPECT_EQ(read_some(slot, 13), "first\nsecond\n");
    EXPECT_EQ(EndClient(slot), 0);
    EXPECT_EQ(child_state(slot), 0);
    // The echo program ends at the kill line, having shown and logged everything before it.
    const std::string log = zone + "/task.log";
    std::error_code e;
    auto size = [&] { return std::filesystem::exists(log, e) ? std::filesystem::file_size(log, e) : 0; };
    for (long spins = 0; size() < 13 && spins < 20000000; ++spins) sched_yield();
    EXPECT_EQ(testkit::read_file(log), "first\nsecond\n");
}

TEST_F(Children, ChildSeesItsZoneAndTheDaemonKeepsItsOwn) {
    const auto cwd = std::filesystem::current_path();
    const char* own = std::getenv("TVKZONE");
    const std::string canonical = std::filesystem::canonical(zone).string();
    for (int run = 0; run < 2; ++run) {
        const int slot = RunClient("setting", zone.c_str(), "run.log", TVK_RUN_LOGFILE, 0, 1);
        ASSERT_GE(slot, 0);
        child_wait(slot);
        EndClient(slot);
    }
    const std::string once = canonical + "\nZ=" + canonical + "/ T=.\n";
    EXPECT_EQ(testkit::read_file(zone + "/run.log"), once + once);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    EXPECT_EQ(std::getenv("TVKZONE"), own);
}

TEST_F(Children, RefusedTasksStartNothing) {
    struct Case {
        const char* command;
        const char* log;
        int flags;
        std::string zone;
    } cases[] = {
        {"nowhere", "", 0, zone},
        {"x & touch /tmp/pwned", "", 0, zone},
        {"/bin/sh -c id", "", 0, zone},
        {"echo", "../../x", TVK_RUN_LOGFILE, zone},
        {"echo", "a b", TVK_RUN_LOGFILE, zone},
        {"echo", "x>y/z", TVK_RUN_LOGFILE, zone},
        {"echo", "", 0, zone + "/missing"},
    };
    for (const auto& c : cases) {
        for (int kind : {0, 1}) EXPECT_EQ(RunClient(c.command, c.zone.c_str(), c.log, c.flags, 0, kind), -1) << c.command;
    }
    EXPECT_EQ(RunClient("echo", zone.c_str(), "", 0, 0, 0), 0);  // no slot was taken
}

TEST_F(Children, DyingChildrenUnderTheFakeClock) {
    const int silent = RunClient("sleeper 600", zone.c_str(), "", 0, 0, 0);
    const int chatty = RunClient("chatty", zone.c_str(), "", 0, 0, 0);
    ASSERT_GE(silent, 0);
    ASSERT_GE(chatty, 0);
    const int silent_pid = child_pid(silent), chatty_pid = child_pid(chatty);
    EXPECT_EQ(child_to_dying(silent, 3), 1);
    EXPECT_EQ(child_to_dying(chatty, 3), 1);
    EXPECT_EQ(child_state(silent), 0);
    EXPECT_EQ(dying_count(), 2);
    // Turns for the chatty one to write between services.
    auto let_run = [] { for (int i = 0; i < 20000; ++i) sched_yield(); };
    let_run();
    EXPECT_EQ(Dying_Process(), 1);  // first call starts the clock; the chatty one drains
    for (int s = 0; s < 3; ++s) {
        let_run();
        clock.advance_ms(1000);
        Dying_Process();
    }
    // The silent one got "@KILL@" at 0 and has 5 more seconds; the chatty one is never counted down.
    EXPECT_EQ(dying_count(), 2);
    EXPECT_EQ(kill(silent_pid, 0), 0);
    let_run();
    clock.advance_ms(5000);
    Dying_Process();
    EXPECT_EQ(dying_count(), 1);
    EXPECT_TRUE(gone(silent_pid));
    EXPECT_EQ(kill(chatty_pid, 0), 0);
    dying_kill_all();
    EXPECT_EQ(dying_count(), 0);
    EXPECT_TRUE(gone(chatty_pid));
}

TEST_F(Children, ADyingChildsOutputNeverGoesBackIntoItsInput) {
    // cat echoes what it reads: output written back into its input would keep it busy for ever.
    const int slot = RunClient("echo", zone.c_str(), "", 0, 0, 0);
    ASSERT_GE(slot, 0);
    const int pid = child_pid(slot);
    ASSERT_EQ(SendMessage(slot, "loop"), 5);
    ASSERT_EQ(child_to_dying(slot, 2), 1);
    Dying_Process();
    for (int s = 0; s < 2; ++s) {
        clock.advance_ms(1000);
        Dying_Process();
    }
    // At 0 its input got the kill line and was closed: cat ends by itself.
    for (long spins = 0; kill(pid, 0) == 0 && dying_count() > 0 && spins < 200000; ++spins) {
        sched_yield();
        clock.advance_ms(1000);
        Dying_Process();
    }
    EXPECT_EQ(dying_count(), 0);
    EXPECT_TRUE(gone(pid));
}

TEST_F(Children, WritesThatMakeNoProgressEnd) {
    EXPECT_EQ(handle_write_all(-1, "x", 1), -11);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    std::string big(1 << 20, 'x');
    EXPECT_EQ(handle_write_all(fds[1], big.data(), static_cast<int>(big.size())), -26);
    close(fds[0]);
    EXPECT_EQ(handle_write_all(fds[1], "x", 1), -24);  // reader gone: an error, not SIGPIPE
    close(fds[1]);
}

TEST_F(Children, ChildrenEndWithAKilledDaemon) {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int code = testkit::run_in_child([&] {
        const int slot = RunClient("sleeper 600", zone.c_str(), "", 0, 0, 1);
        const int pid = child_pid(slot);
        if (write(report[1], &pid, sizeof pid) != sizeof pid) return 1;
        kill(getpid(), SIGKILL);
        return 0;
    });
    EXPECT_EQ(code, -1);
    int pid = -1;
    ASSERT_EQ(read(report[0], &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
    close(report[0]);
    close(report[1]);
    ASSERT_GT(pid, 0);
    wait_gone(pid);
    EXPECT_TRUE(gone(pid));
}

// A task that leaves a process in its group has ended once that one has too.
TEST_F(Children, WhatATaskLeavesInItsGroupEndsWithIt) {
    script("leaver", "#!/bin/sh\n/bin/sleep 600 &\necho $! > left.pid\n");
    const std::string groups = tree.dir().file("groups");
    ASSERT_EQ(wcomms_group_file(groups.c_str()), 0);
    const int slot = RunClient("leaver", zone.c_str(), "", 0, 0, 1);
    ASSERT_GE(slot, 0);
    const int group = child_group(slot);
    EXPECT_NE(group, child_pid(slot));
    EXPECT_NE(testkit::read_file(groups).find(" " + std::to_string(group) + " "), std::string::npos);
    child_wait(slot);
    EXPECT_TRUE(gone(std::stoi(testkit::read_file(zone + "/left.pid"))));
    EXPECT_NE(kill(-group, 0), 0);
    EndClient(slot);
    EXPECT_EQ(testkit::read_file(groups), "");
}

// A daemon killed while its task's grandchild runs: the task's leader ends the whole group. When the
// leader is killed with it, the next run of the daemon ends the group its file names.
TEST_F(Children, GrandchildrenEndWithAKilledDaemon) {
    script("grand", "#!/bin/sh\n/bin/sleep 600 &\necho $! > grand.tmp\nmv grand.tmp grand.pid\nwait\n");
    const std::string groups = tree.dir().file("groups");
    for (bool leader_too : {false, true}) {
        SCOPED_TRACE(leader_too ? "the daemon and the task's leader killed" : "the daemon killed");
        std::filesystem::remove(zone + "/grand.pid");
        const int code = testkit::run_in_child([&] {
            wcomms_group_file(groups.c_str());
            const int slot = RunClient("grand", zone.c_str(), "", 0, 0, 1);
            if (slot < 0) return 1;
            for (long spins = 0; !std::filesystem::exists(zone + "/grand.pid") && spins < 200000000; ++spins)
                sched_yield();
            if (leader_too) kill(child_pid(slot), SIGKILL);
            kill(getpid(), SIGKILL);
            return 0;
        });
        EXPECT_EQ(code, -1);
        const int grandchild = std::stoi(testkit::read_file(zone + "/grand.pid"));
        ASSERT_GT(grandchild, 0);
        if (leader_too) {
            EXPECT_FALSE(gone(grandchild));  // nothing ends it but the next run
            EXPECT_EQ(end_left_groups(groups.c_str()), 1);
        } else {
            wait_gone(grandchild);
            EXPECT_EQ(end_left_groups(groups.c_str()), 0);  // already ended: nothing to end
        }
        wait_gone(grandchild);
        EXPECT_TRUE(gone(grandchild));
        EXPECT_EQ(testkit::read_file(groups), "");
    }
}

}  // namespace
