// The queue server and the client of the work-zone manager, over loopback: the server cycle runs in a
// child process, bounded in messages and time, and every client request is answered by it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "batch/batchatt.h"
#include "batch/batchcli.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "peer.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Longest quiet the child puts up with while waiting for one connection. If a test stops early and
// sends nothing more, the child still ends after ten seconds, and the blocking waitpid in the
// parent returns.
constexpr int kIdleMs = 10000;

class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // The probe exists to obtain a port number. It is gone at the end of the block, so
            // start_server can listen on the same port later.
            batchtest::Listener probe;
            port_ = probe.port;
        }
        server_env_ = std::make_unique<testkit::ScopedEnv>("TVK_BATCH_SERVER",
                                                           ("127.0.0.1:" + std::to_string(port_)).c_str());
        sock_state_reset();
        batch_header_reset();
        // The requests below pass just the zone's path, and the replies carry abcdef01 as zone_id:
        // the identity is the text of this file without its newline.
        dir_.write("Zone/workzone.num", "abcdef01\n");
        // The replies are compared with this text character by character, so links in the
        // temporary path are resolved beforehand.
        zone_ = std::filesystem::canonical(dir_.path() / "Zone").string();
    }
    void TearDown() override {
        // Reaps the child when the test did not get as far as server_status, which sets pid_ to
        // -1. The wait lasts until the child has used up its messages or its idle time.
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        batch_request_clear();
        sock_state_reset();
        batch_header_reset();
    }

    // Runs the server cycle in a child on its own listening socket for at most `messages` connections.
    // The child's exit status is 1 when the server was told to end, else 0; its output goes to a file.
    void start_server(int messages, const std::function<void()>& setup = {}) {
        // Listening starts before the fork, so a client of the parent can connect even if the
        // child has not reached poll yet; the connection waits in the backlog.
        int listening = sock_listen(port_);
        ASSERT_GE(listening, 0);
        // Text still buffered here would be copied into the child and written a second time when
        // freopen closes the child's stdout.
        std::fflush(stdout);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            if (!std::freopen(log_.c_str(), "w", stdout)) _exit(3);
            // The fork copied the parent's server state too; the reset makes the child start empty
            // before setup adds what the test wants.
            batch_server_state_reset();
            if (setup) setup();
            bool ended = false;
            for (int i = 0; i < messages && !ended; ++i) {
                pollfd p{listening, POLLIN, 0};
                if (::poll(&p, 1, kIdleMs) <= 0) break;
                int s = Server_Accept(listening);
                // A failed accept uses up one of the messages, which keeps the loop bounded.
                if (s < 0) continue;
                batch_header reply;
                int rc = Server_Make_Message(s, &reply);
                // With TVK_SERVER_STANDBY there is no reply to send now: the peer is left waiting
                // on its connection.
                if (rc != TVK_SERVER_STANDBY) Server_Send_Message(s, &reply);
                ended = rc == TVK_SERVER_END;
            }
            std::fflush(stdout);
            // _exit leaves out the exit handlers and destructors copied from the test process, and
            // with them the flush of stdout, hence the fflush before it.
            _exit(batchsrv::state().ending ? 1 : 0);
        }
        ::close(listening);
    }
    // Blocks until the child is gone and gives its exit status, or -1 if a signal ended it. Call
    // it once for each start_server.
    int server_status() {
        int status = -1;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const batch_header& reply() const { return *batch_header_get(); }
    std::string server_output() const { return testkit::read_file(log_); }

    testkit::InstallTree install_;
    testkit::ScopedEnv allow_{"TVK_BATCH_ALLOW", nullptr};
    testkit::ScopedEnv limit_{"TVK_BATCH_CLIENT", nullptr};
    std::unique_ptr<testkit::ScopedEnv> server_env_;
    testkit::TempDir dir_;
    std::string log_ = dir_.file("server.out");
    std::string zone_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace

TEST_F(Loopback, EveryClientRequestIsAnswered) {
    // Registers vm1 with no connection (-1), so there is a daemon to give tasks to. The 40
    // messages leave room to spare; the kill request at the end stops the loop sooner.
    start_server(40, [] { Keep_Stand_By_Socket("vm1", -1); });
    const char* z = zone_.c_str();
    struct Step {
        const char* name;
        std::function<int()> send;
        int type;
        // Number of records in the reply, or the negative code of an error reply; 0 for a plain
        // OK.
        int count;
        std::function<void(const batch_header&)> more;
    } steps[] = {
        {"listhosts", [] { return batch_send_listhosts(5); }, TVK_REPLY_LISTHOSTS, 1,
         [](const batch_header& r) {
             EXPECT_STREQ(r.host_zones.at(0).host, "vm1");
             EXPECT_EQ(r.host_zones.at(0).b, 20);
         }},
        {"execute table",
         [&] {
             // The table is opened for two entries, filled and sent as one message, so one reply
             // answers both.
             EXPECT_EQ(batch_request_begin(2), 0);
             EXPECT_EQ(batch_request_add("DAEMONCMD 1", z, "", "", 0, 0, 0, TVK_FLAG_LOGFILE, -2), 0);
             EXPECT_EQ(batch_request_add("DAEMONCMD 2", z, "", "", 0, 0, 0, TVK_FLAG_LOGFILE, -2), 0);
             return batch_request_send(5);
         },
         TVK_REPLY_EXECUTE, 2,
         [&](const batch_header& r) {
             for (const batch_host_zone& h : r.host_zones) {
                 EXPECT_STREQ(h.host, "vm1");
                 EXPECT_STREQ(h.zone, z);
                 EXPECT_STREQ(h.zone_id, "abcdef01");
                 EXPECT_EQ(h.a, TVK_TASK_READY);
             }
             EXPECT_GT(r.time, 0);
         }},
        {"execute again: dropped", [&] { return batch_send_execute("DAEMONCMD 1", z, "", "", 0, 0, 0, 0, 5, -2); },
         TVK_REPLY_EXECUTE, 1, [](const batch_header& r) { EXPECT_EQ(r.host_zones.at(0).a, 0); }},
        {"listzones", [] { return batch_send_listzones(5); }, TVK_REPLY_LISTZONES, 1,
         [&](const batch_header& r) {
             EXPECT_STREQ(r.host_zones.at(0).zone, z);
             // Two tasks but one zone, hence one record; state 1 is a zone that has a daemon and
             // nothing running.
             EXPECT_EQ(r.host_zones.at(0).a, 1);
         }},
        {"listbyhost", [] { return batch_send_listbyhost("vm1", 5); }, TVK_REPLY_LISTBYHOST, 2,
         [](const batch_header& r) { EXPECT_STREQ(r.lines.at(1).task, "DAEMONCMD 2"); }},
        {"listbyzone", [&] { return batch_send_listbyzone(z, 5); }, TVK_REPLY_LISTBYZONE, 2,
         [](const batch_header& r) { EXPECT_STREQ(r.host_zones.at(0).host, "vm1"); }},
        {"suspend", [&] { return batch_send_suspend("DAEMONCMD 2", z, 5); }, TVK_REPLY_OK, 0, {}},
        {"resume", [&] { return batch_send_resume("DAEMONCMD 2", z, 5); }, TVK_REPLY_OK, 0, {}},
        {"resume a Ready task", [&] { return batch_send_resume("DAEMONCMD 2", z, 5); }, TVK_REPLY_ERROR, -31, {}},
        {"zoneontop", [&] { return batch_send_zoneontop(z, 5); }, TVK_REPLY_OK, 0, {}},
        {"debug host", [] { return batch_send_debug_host("vm1", 16, 5); }, TVK_REPLY_OK, 0, {}},
        {"debug zone", [&] { return batch_send_debug_zone(z, 0, 5); }, TVK_REPLY_OK, 0, {}},
        {"killdemon of an unknown host", [] { return batch_send_killdemon("vm9", 5); }, TVK_REPLY_ERROR, -21, {}},
        {"killdemon", [] { return batch_send_killdemon("vm1", 5); }, TVK_REPLY_OK, 0, {}},
        {"killzone", [&] { return batch_send_killzone(z, 1, 5); }, TVK_REPLY_KILLZONE, 2, {}},
        {"listzones once the zone is gone", [] { return batch_send_listzones(5); }, TVK_REPLY_LISTZONES, 0, {}},
    };
    // The steps are one script: each works on the queue the earlier ones left, so their order
    // matters.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A send gives 0 as soon as an answer arrives, even an error reply; the verdict is in the
        // reply's type and count.
        ASSERT_EQ(s.send(), 0);
        EXPECT_EQ(reply().type, s.type);
        EXPECT_EQ(reply().count, s.count);
        if (s.more) s.more(reply());
    }
    // vm1 still counts as running after killdemon was answered with OK. An empty host asks about
    // the server alone.
    EXPECT_EQ(batch_server_running("vm1", 5), 1);
    EXPECT_EQ(batch_server_running("vm9", 5), 0);
    EXPECT_EQ(batch_server_running("", 5), 1);
    ASSERT_EQ(batch_send_killserver(1, 5), 0);
    EXPECT_EQ(reply().type, TVK_REPLY_OK);
    EXPECT_EQ(server_status(), 1);
    // The output can be read now because server_status has waited for the child, which flushes its
    // file last.
    EXPECT_NE(server_output().find("DEBUG zone " + zone_), std::string::npos);
}

TEST_F(Loopback, APeerOffTheAllowListIsRefusedAndLogged) {
    // Set before the fork, since the child gets its environment from there. Both addresses come
    // from ranges reserved for documentation, so a loopback peer matches neither.
    testkit::ScopedEnv allow{"TVK_BATCH_ALLOW", "192.0.2.7, 198.51.100.1"};
    // Exactly the four requests below. The refused kill does not end the server, so the message
    // count has to; a larger number would add the idle wait.
    start_server(4);
    ASSERT_EQ(batch_send_listhosts(5), 0);
    EXPECT_EQ(reply().type, TVK_REPLY_ERROR);
    EXPECT_EQ(reply().count, -31);
    ASSERT_EQ(batch_send_killserver(1, 5), 0);
    EXPECT_EQ(reply().count, -31);
    ASSERT_EQ(batch_send_execute("rm -rf", zone_.c_str(), "", "", 0, 0, 0, 0, 5, -2), 0);
    EXPECT_EQ(reply().type, TVK_REPLY_ERROR);
    ASSERT_EQ(batch_send_killdemon("vm1", 5), 0);
    EXPECT_EQ(reply().count, -31);
    EXPECT_EQ(server_status(), 0);  // it did not end
    const std::string out = server_output();
    EXPECT_NE(out.find("(S) Refused type 13 from "), std::string::npos) << out;
    EXPECT_NE(out.find("peer not allowed"), std::string::npos);
}

