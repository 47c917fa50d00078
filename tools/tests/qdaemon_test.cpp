// The daemon program over loopback with a real queue server: tasks submitted by a client run in their
// zones, what the daemon may not run is refused and ends the task, and a daemon killed mid-task takes
// its child with it and, started again, runs the task again.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "qprocs.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

using qprocs::Program;
using qprocs::QServer;

namespace {

class DaemonLoopback : public qprocs::Site {
protected:
    DaemonLoopback() {
        std::filesystem::create_directories(install_.file("bin"));
        std::filesystem::create_symlink("/bin/sleep", install_.file("bin/sleeper"));
        std::filesystem::create_symlink(testkit::binary_dir() + "/tools/ttyshow", install_.file("bin/ttyshow"));
        script("mark", "#!/bin/sh\necho \"$1\" >> marks\n");
    }
    void script(const std::string& name, const std::string& text) {
        testkit::write_file(install_.file("bin/" + name), text);
        chmod(install_.file("bin/" + name).c_str(), 0755);
    }
    std::string zone(const std::string& name) {
        const std::string z = install_.dir().file(name);
        std::filesystem::create_directories(z);
        testkit::write_file(z + "/workzone.num", "ID000001\n");
        return z;
    }
    std::unique_ptr<QServer> server() { return start_server(); }
    std::unique_ptr<Program> daemon(const char* host = "localhost") {
        auto d = std::make_unique<Program>("qdaemon", std::vector<std::string>{"-v", "-n", host, "-z", "2"});
        EXPECT_TRUE(d->wait_for("serving")) << d->output();
        return d;
    }
    void execute(const std::string& command, const std::string& zone, int flags = 0, const char* output = "") {
        EXPECT_EQ(qprocs::execute(port_, command, zone, "ID000001", flags, output).type, TVK_REPLY_EXECUTE);
    }
    // The task "grand" given to the daemon in the zone: its leader, from the daemon's output, and
    // the grandchild it starts, from the pid file it writes (bounded short waits); 0 when not seen.
    struct GrandTask {
        pid_t leader = 0, grandchild = 0;
    };
    GrandTask start_grand(Program& d, const std::string& zone) {
        execute("grand", zone, TVK_FLAG_LOGFILE, "run.log");
        GrandTask task;
        if (!d.wait_for("(pid ")) return task;
        task.leader = std::atoi(d.output().c_str() + d.output().find("(pid ") + 5);
        const std::string pid_file = zone + "/grand.pid";
        for (int i = 0; i < 3000 && !std::filesystem::exists(pid_file); ++i) ::poll(nullptr, 0, 10);
        if (std::filesystem::exists(pid_file)) task.grandchild = std::stoi(testkit::read_file(pid_file));
        return task;
    }
};

TEST_F(DaemonLoopback, TasksRunInTheirZonesInQueueOrder) {
    auto s = server();
    const std::string z1 = zone("z1"), z2 = zone("z2");
    auto d = daemon();
    execute("mark one", z1);
    execute("mark two", z1);
    execute("mark three", z2, TVK_FLAG_LOGFILE, "run.log");
    ASSERT_TRUE(d->wait_for("'mark two' in zone " + z1 + " ended")) << d->output();
    ASSERT_TRUE(d->wait_for("'mark three' in zone " + z2 + " ended")) << d->output();
    EXPECT_EQ(testkit::read_file(z1 + "/marks"), "one\ntwo\n");
    EXPECT_EQ(testkit::read_file(z2 + "/marks"), "three\n");
    EXPECT_TRUE(std::filesystem::exists(z2 + "/run.log"));
}

TEST_F(DaemonLoopback, RefusedCommandsEndTheTaskAndRunNothing) {
    auto s = server();
    const std::string z = zone("z");
    const std::string pwned = install_.dir().file("pwned");
    auto d = daemon();
    struct Case {
        std::string command;
        int flags;
        const char* output;
    } cases[] = {
        {"x & touch " + pwned, 0, ""},
        {"foo; touch " + pwned, 0, ""},
        {"nowhere", 0, ""},
        {"/usr/bin/touch " + pwned, 0, ""},
        {"mark a", TVK_FLAG_LOGFILE, "../../x"},
        {"mark b", TVK_FLAG_LOGFILE, "a b"},
    };
    std::size_t from = 0;
    for (const auto& c : cases) {
        execute(c.command, z, c.flags, c.output);
        ASSERT_TRUE(d->wait_for("refused or not started", from)) << c.command << "\n" << d->output();
        from = d->output().rfind("refused or not started") + 1;
    }
    // A directory that is not a work zone is never used.
    const std::string plain = install_.dir().file("plain");
    std::filesystem::create_directories(plain);
    execute("mark c", plain);
    execute("mark d", z);
    ASSERT_TRUE(d->wait_for("'mark d' in zone " + z + " ended")) << d->output();
    EXPECT_FALSE(std::filesystem::exists(pwned));
    EXPECT_FALSE(std::filesystem::exists(plain + "/marks"));
    EXPECT_EQ(testkit::read_file(z + "/marks"), "d\n");
}

// A task's leader killed by itself: the daemon, seeing it end, ends the rest of the task's group,
// which would otherwise run on unwatched.
TEST_F(DaemonLoopback, ATaskWhoseLeaderIsKilledEndsWhole) {
    script("grand",
           "#!/bin/sh\n"
           "/bin/sleep 600 &\n"
           "echo $! > grand.tmp\n"
           "mv grand.tmp grand.pid\n"
           "wait\n");
    auto s = server();
    const std::string z = zone("z");
    auto d = daemon();
    const auto [leader, grandchild] = start_grand(*d, z);
    ASSERT_GT(leader, 0) << d->output();
    ASSERT_GT(grandchild, 0);
    ::kill(leader, SIGKILL);
    for (int i = 0; i < 3000 && !qprocs::process_gone(grandchild); ++i) ::poll(nullptr, 0, 10);
    EXPECT_TRUE(qprocs::process_gone(grandchild)) << d->output();
}

// A daemon killed with kill -9 while its task's grandchild runs (alone, or with the task's leader):
// started again, it runs the task a second time only once the first run's whole tree has gone, and
// never beside it. The task notes each run, and a run that finds the grandchild of an earlier one
// still running (an ended one nobody reaped yet does not count).
TEST_F(DaemonLoopback, AKilledDaemonsTaskTreeEndsBeforeTheTaskRunsAgain) {
    script("grand",
           "#!/bin/sh\n"
           "if [ -f grand.pid ]; then\n"
           "  state=$(sed 's/.*) \\(.\\).*/\\1/' /proc/$(cat grand.pid)/stat 2>/dev/null)\n"
           "  if [ -n \"$state\" ] && [ \"$state\" != Z ]; then echo overlap >> runs; fi\n"
           "fi\n"
           "echo run >> runs\n"
           "/bin/sleep 600 &\n"
           "echo $! > grand.tmp\n"
           "mv grand.tmp grand.pid\n"
           "wait\n");
    auto s = server();
    struct Case {
        const char* name;
        const char* host;
        bool leader_too;
    } cases[] = {
        {"the daemon killed", "localhost", false},
        {"the daemon and the task's leader killed", "127.0.0.1", true},
    };
    std::vector<std::unique_ptr<Program>> running;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string z = zone(std::string("zone-") + c.host);
        auto d = std::make_unique<Program>("qdaemon", std::vector<std::string>{"-v", "-n", c.host, "-z", "2"}, true);
        ASSERT_TRUE(d->wait_for("serving")) << d->output();
        // The first run's grandchild is there.
        const auto [leader, grandchild] = start_grand(*d, z);
        ASSERT_GT(leader, 0) << d->output();
        ASSERT_GT(grandchild, 0);
        // The daemon is held first, so that it cannot see its leader end before it is killed itself.
        ::kill(d->pid(), SIGSTOP);
        if (c.leader_too) ::kill(leader, SIGKILL);
        d->kill9();
        auto again = std::make_unique<Program>("qdaemon", std::vector<std::string>{"-v", "-n", c.host, "-z", "2"}, true);
        ASSERT_TRUE(again->wait_for("'grand' in zone " + z + " started")) << again->output();
        const std::string runs = z + "/runs";
        for (int i = 0; i < 3000 && testkit::read_file(runs) != "run\nrun\n"; ++i) ::poll(nullptr, 0, 10);
        EXPECT_EQ(testkit::read_file(runs), "run\nrun\n");  // no overlap: the first tree had gone
        EXPECT_TRUE(qprocs::process_gone(grandchild));
        const std::string& out = again->output();
        if (c.leader_too) {
            // Nothing else could end it: the daemon did, before it asked for work.
            const auto ended = out.find("ended 1 process group left by an earlier run");
            ASSERT_NE(ended, std::string::npos) << out;
            EXPECT_LT(ended, out.find("serving"));
        }
        running.push_back(std::move(again));
    }
}

}  // namespace
