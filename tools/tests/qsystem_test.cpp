// The batch road end to end on loopback: a queue server, two daemons and a client submit the batch of
// the example work zone (two copies of it); the daemons compute the toolpaths through daemoncmd, the
// states come back in the batch information file, and the toolpaths are the bytes of a local run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "foundation/wsystem.h"
#include "qprocs.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/batchinfo.h"

namespace fs = std::filesystem;
using qprocs::Program;

namespace {

class BatchRoad : public qprocs::Site {
protected:
    BatchRoad() {
        fs::create_directories(install_.file("bin"));
        for (const char* tool : {"daemoncmd", "ttyshow"})
            fs::create_symlink(testkit::binary_dir() + "/tools/" + tool, install_.file("bin/") + tool);
        fs::create_symlink(zrough(), install_.file("bin/zrough"));
        // The example's temporary files are prepared already: the roughing program runs without the
        // procedure that would prepare them again.
        fs::remove_all(install_.file("procedures"));
    }
    static std::string zrough() { return testkit::binary_dir() + "/calc/zrough/zrough"; }
    // A copy of the example zone with its identity and its temporary directory.
    std::string example(const std::string& id) {
        const std::string zone = install_.dir().file("zone" + id);
        fs::copy(testkit::source_dir() + "/examples/zrough/zone", zone, fs::copy_options::recursive);
        testkit::write_file(zone + "/workzone.num", id + "\n");
        fs::create_directories(install_.file("tmp"));
        fs::copy(testkit::source_dir() + "/examples/zrough/tmp", install_.file("tmp/" + id),
                 fs::copy_options::recursive);
        return zone;
    }
    // The batch information file of the zone with one command, as the work-zone manager writes it.
    void add_batch_command(const std::string& zone, const char* command = "zrough", int number = 1) {
        testkit::ScopedEnv in_zone("TVKZONE", (zone + "/").c_str());
        COMMAND_ENTRY entry{};
        std::strcpy(entry.commande, command);
        std::strcpy(entry.zone, zone.c_str());
        entry.status = WS_TOCALCULATE;
        ASSERT_EQ(add_command(entry), number);
    }
    int batch_state(const std::string& zone, int number = 1) {
        testkit::ScopedEnv in_zone("TVKZONE", (zone + "/").c_str());
        COMMAND_ENTRY entry{};
        return get_command(entry, number) == 0 ? entry.status : -1;
    }
    void execute(const std::string& zone, const std::string& id) {
        EXPECT_EQ(qprocs::execute(port_, "daemoncmd 1", zone, id.c_str(), TVK_FLAG_LOGFILE, "batch.log").type,
                  TVK_REPLY_EXECUTE);
    }
};

TEST_F(BatchRoad, TwoDaemonsComputeTheExampleAsALocalRunDoes) {
    if (!fs::exists(zrough())) GTEST_SKIP() << "zrough is not built";
    const std::string local = example("ID00000L");
    ASSERT_EQ(tvk::run_and_wait({"/usr/bin/env", "-C", local, "TVKZONE=" + local + "/", zrough()}), 0);
    const std::string expected = testkit::read_file(local + "/outil7.res");

    auto server = start_server();
    const std::string a = example("ID00000A"), b = example("ID00000B");
    add_batch_command(a);
    add_batch_command(b);
    Program first("qdaemon", {"-v", "-n", "localhost"});
    Program second("qdaemon", {"-v"});  // under the host's own name
    ASSERT_TRUE(first.wait_for("serving")) << first.output();
    ASSERT_TRUE(second.wait_for("serving")) << second.output();
    execute(a, "ID00000A");
    execute(b, "ID00000B");
    ASSERT_TRUE(Program::wait_all({&first, &second}, "' in zone ", 4)) << first.output() << second.output();
    ASSERT_TRUE(Program::wait_all({&first, &second}, " ended\n", 2)) << first.output() << second.output();
    // One zone each: a daemon takes one zone at a time.
    EXPECT_NE(first.output().find(" ended\n"), std::string::npos);
    EXPECT_NE(second.output().find(" ended\n"), std::string::npos);
    for (const std::string& zone : {a, b}) {
        EXPECT_EQ(testkit::read_file(zone + "/outil7.res"), expected) << zone;
        EXPECT_EQ(batch_state(zone), WS_CALCULATED) << zone;
    }
}

TEST_F(BatchRoad, DaemonCommandStatesFollowTheCommand) {
    fs::create_symlink("/bin/false", install_.file("bin/fails"));
    fs::create_symlink("/bin/true", install_.file("bin/works"));
    const std::string zone = example("ID00000C");
    struct Case {
        const char* command;
        int exit_status;
        int state;
    } cases[] = {{"works", 0, WS_CALCULATED}, {"fails", 1, WS_CALCERROR}, {"nowhere", 1, WS_CALCERROR},
                 {"x;touch", 1, WS_CALCERROR}};
    int n = 0;
    for (const auto& c : cases) add_batch_command(zone, c.command, ++n);
    const std::string daemoncmd = testkit::binary_dir() + "/tools/daemoncmd";
    n = 0;
    for (const auto& c : cases) {
        ++n;
        EXPECT_EQ(tvk::run_and_wait({"/usr/bin/env", "-C", zone, "TVKZONE=" + zone + "/", daemoncmd, std::to_string(n)}),
                  c.exit_status)
            << c.command;
        EXPECT_EQ(batch_state(zone, n), c.state) << c.command;
    }
    // An entry that does not exist, and no number at all.
    EXPECT_EQ(tvk::run_and_wait({"/usr/bin/env", "-C", zone, "TVKZONE=" + zone + "/", daemoncmd, "9"}), 1);
    EXPECT_EQ(tvk::run_and_wait({daemoncmd, "x"}), 2);
}

}  // namespace
