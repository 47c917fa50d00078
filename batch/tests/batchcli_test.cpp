/*
 * Checks the batch client from its public calls down to the bytes on the socket and the result
 * codes it returns. In most tests a ScriptedPeer is loaded with one reply per expected connection,
 * made the server, and then driven by client calls whose requests it records. The tests compare
 * the call's result, the header the client keeps from the reply, and finally the recorded bytes.
 * The client keeps its header, request table, trace mask and socket state between calls, so the
 * fixture resets them around each test. Where no reply may arrive, a fake clock or a bare listener
 * takes the peer's place.
 */
#include "batch/batchcli.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "batch/batchsock.h"
#include "peer.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

using batchtest::Bytes;
using batchtest::Exchange;
using batchtest::Order;
using batchtest::ScriptedPeer;
using batchtest::Wire;

namespace {

// The smallest successful reply: a header with count 0 and no records. The time 77 is an arbitrary
// marker that a test can look for to see that the reply's own header reached the caller.
Bytes ok_reply() { return Wire().header(TVK_REPLY_OK, 0, "server", 77).take(); }

// Gives each test a zone directory with a known id, a cleared environment and the local host name
// that expected request headers must carry.
class ClientRequests : public ::testing::Test {
protected:
    void SetUp() override {
        sock_state_reset();
        char name[128];
        local_ = sock_host_name(name, sizeof name) ? name : "none";
        // The zone id comes from the first line of this file. Expected messages carry abcdef01
        // without the newline.
        dir_.write("Zone/workzone.num", "abcdef01\n");
        // Canonical, because the expected messages hold the resolved path; a temporary directory
        // reached through a symbolic link would otherwise not compare equal.
        zone_ = std::filesystem::canonical(dir_.path() / "Zone").string();
    }
    void TearDown() override {
        // A test may end with a table begun but not sent, or with tracing still on, so both are
        // dropped here rather than by each test.
        batch_request_clear();
        batch_trace_set(0);
        sock_state_reset();
    }
    // A request header as this client writes it.
    Wire request(int type, int count) const {
        Wire w;
        w.header(type, count, local_);
        return w;
    }
    // Fetches the client's current header on each call, so check it right after the send it
    // belongs to.
    const batch_header& reply() const { return *batch_header_get(); }

    testkit::InstallTree install_;
    // Both variables start unset, so the developer's own server or display cannot change a result.
    // Tests that need a value put another ScopedEnv on top.
    testkit::ScopedEnv server_{"TVK_BATCH_SERVER", nullptr};
    testkit::ScopedEnv display_{"DISPLAY", nullptr};
    testkit::TempDir dir_;
    std::string local_;
    std::string zone_;
};

}  // namespace

// Every case pairs a call with the full message expected from it. Text fields have a fixed width,
// so a header is followed by records of constant size: a host and zone record takes 32 + 1024 + 12
// + 4 + 4 = 1076 bytes. Calls that name no zone send an empty path and eight @ signs as its id. A
// trailing slash on a zone is dropped, a null task goes out as empty text, an empty debug host
// becomes the local one, and checkzone's 7 is sent as 1.
TEST_F(ClientRequests, EveryRequestGoesOutAsItsBytes) {
    const std::string z = zone_;
    const char* tasks[] = {"zrough 1", nullptr, "curvemill 4"};
    const char* zones[] = {"/w/a", "", "rel\\b"};
    struct Case {
        const char* name;
        std::function<int()> send;
        Bytes expected;
    } cases[] = {
        {"listhosts", [] { return batch_send_listhosts(5); }, request(14, 1).take()},
        {"listzones", [] { return batch_send_listzones(5); }, request(15, 1).take()},
        {"killserver", [] { return batch_send_killserver(0, 5); }, request(12, 1).take()},
        {"killall", [] { return batch_send_killserver(1, 5); }, request(13, 1).take()},
        {"listbyhost", [] { return batch_send_listbyhost("srv2", 5); },
         request(8, 1).text("srv2", 32).text("", 1024).text("@@@@@@@@", 12).i32(0).i32(0).take()},
        {"listbyzone", [&] { return batch_send_listbyzone(z.c_str(), 5); },
         request(9, 1).text("", 32).text(z, 1024).text("abcdef01", 12).i32(0).i32(0).take()},
        {"killzone", [&] { return batch_send_killzone((z + "/").c_str(), 1, 5); },
         request(10, 1).text("", 32).text(z, 1024).text("abcdef01", 12).i32(1).i32(0).take()},
        {"zoneontop", [&] { return batch_send_zoneontop(z.c_str(), 5); },
         request(16, 1).text("", 32).text(z, 1024).text("abcdef01", 12).i32(0).i32(0).take()},
        {"suspend", [&] { return batch_send_suspend("zrough 3", z.c_str(), 5); },
         request(4, 1).i32(4).i32(0).text("zrough 3", 128).text(z, 1024).text("abcdef01", 12).take()},
        {"resume", [&] { return batch_send_resume("zrough 3", z.c_str(), 5); },
         request(5, 1).i32(5).i32(0).text("zrough 3", 128).text(z, 1024).text("abcdef01", 12).take()},
        {"debug host", [] { return batch_send_debug_host("", 5, 5); },
         request(7, 1).text(local_, 32).text("", 1024).text("@@@@@@@@", 12).i32(5).i32(0).take()},
        {"debug zone", [&] { return batch_send_debug_zone(z.c_str(), 7, 5); },
         request(7, 1).text("", 32).text(z, 1024).text("abcdef01", 12).i32(7).i32(0).take()},
        {"killdemon", [] { return batch_send_killdemon("srv2", 5); },
         request(11, 1).text("srv2", 32).text("", 1024).text("@@@@@@@@", 12).i32(0).i32(0).take()},
        {"starting", [] { return batch_send_starting(3, 5); }, request(203, 3).take()},
        {"ending", [] { return batch_send_ending(5); }, request(204, 0).take()},
        {"asksomething", [] { return batch_send_asksomething(5); }, request(201, 0).take()},
        {"ping", [] { return batch_send_ping(5); }, request(208, 0).take()},
        {"endtask", [] { return batch_send_endtask("zrough 3", "rel\\zone", "abcdef01", 5); },
         request(205, 1).i32(205).i32(0).text("zrough 3", 128).text("rel\\zone", 1024).text("abcdef01", 12).take()},
        {"acknowledge", [] { return batch_send_acknowledge("zrough 3", "/w/z", "@@@@@@@@", 5); },
         request(206, 1).i32(206).i32(0).text("zrough 3", 128).text("/w/z", 1024).text("@@@@@@@@", 12).take()},
        {"checkzone", [] { return batch_send_checkzone("/w/z", "abcdef01", 7, 5); },
         request(209, 1).i32(209).i32(1).text("", 128).text("/w/z", 1024).text("abcdef01", 12).take()},
        {"register", [&] { return batch_send_register(tasks, zones, nullptr, 3, 5); },
         request(210, 3).i32(210).i32(0).text("zrough 1", 128).text("/w/a", 1024).text("", 12)
             .i32(210).i32(0).text("", 128).text("", 1024).text("", 12)
             .i32(210).i32(0).text("curvemill 4", 128).text("rel\\b", 1024).text("", 12).take()},
    };
    std::vector<Exchange> script;
    // One reply for each case, as each send opens its own exchange.
    for (std::size_t i = 0; i < std::size(cases); ++i) script.push_back({ok_reply()});
    ScriptedPeer peer(script);
    peer.use_as_server();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.send(), 0);
        EXPECT_EQ(reply().type, TVK_REPLY_OK);
        EXPECT_EQ(reply().time, 77);
    }
    const auto& got = peer.requests();
    // Must stop the test on a mismatch, since the loop below uses the same index for both arrays.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], cases[i].expected) << cases[i].name;
}

// Fills a table of three records in steps and checks that send refuses it until the last one is
// in, then checks the message, the decoded reply and that the table is used up.
TEST_F(ClientRequests, ExecuteTableIsSentOnlyWhenFull) {
    Wire answer(Order::big);  // the server may be of the other byte order
    answer.header(TVK_REPLY_EXECUTE, 3, "server");
    // The empty host gets 0 and the others 2, so rows 1 and 2 can be told apart below. Reading 2
    // there also shows that the integers were swapped from big endian.
    for (const char* host : {"vm", "", "srv2"})
        answer.text(host, 32).text(zone_, 1024).text("abcdef01", 12).i32(host[0] ? 2 : 0).i32(0);
    ScriptedPeer peer({{answer.take()}});
    peer.use_as_server();

    ASSERT_EQ(batch_request_begin(3), 0);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(batch_request_add("DAEMONCMD 1", zone_.c_str(), "vm", "run.log", 5, 0, 0, 2, -2), 0);
    EXPECT_EQ(batch_request_send(5), -43);  // nothing sent, the table stays
    // The client stamps the submission time itself while adding the record, so the exact value is
    // unknown and is bracketed by two clock readings.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(batch_request_add("DAEMONCMD 3", zone_.c_str(), "", "run.log", 5, 36000, 9, 6, -2), 0);
    EXPECT_EQ(batch_request_add("DAEMONCMD 4", zone_.c_str(), "", "", 0, 0, 0, 2, -2), -31);  // table full
    ASSERT_EQ(batch_request_send(5), 0);
    const std::time_t after = std::time(nullptr);

    ASSERT_EQ(reply().type, TVK_REPLY_EXECUTE);
    ASSERT_EQ(reply().host_zones.size(), 3u);
    EXPECT_STREQ(reply().host_zones[2].host, "srv2");
    EXPECT_EQ(reply().host_zones[2].a, 2);
    EXPECT_EQ(reply().host_zones[1].a, 0);

    const auto& got = peer.requests();
    ASSERT_EQ(got.size(), 1u);  // the first try sent nothing
    const Bytes& m = got[0];
    ASSERT_EQ(m.size(), 52u + 3 * 1256);
    // Records follow the 52 byte header without gaps, so the third starts at 52 + 2512 = 2564. Its
    // submission time is the fifth integer, 16 bytes further on.
    const std::size_t third = 52 + 2 * 1256;
    std::int32_t submitted = batchtest::le32(m, third + 16);
    EXPECT_GE(submitted, before);
    EXPECT_LE(submitted, after);
    Bytes want = request(1, 3).take();
    // The wire order differs from the argument order: flags 6 move up to second place and 36000
    // goes last among the integers. Six integers make 24 bytes, then 128 + 1024 + 9 + 32 + 36 and
    // three zero bytes give 1256. The zone id field is 9 wide here, not 12 as in the other
    // records.
    Bytes record = Wire().i32(5).i32(6).i32(9).i32(-2).i32(submitted).i32(36000).text("DAEMONCMD 3", 128)
                       .text(zone_, 1024).text("abcdef01", 9).text("", 32).text("run.log", 36).zeros(3).take();
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 52), want);
    EXPECT_EQ(Bytes(m.begin() + third, m.end()), record);
    // The host field starts at 24 + 128 + 1024 + 9 = 1185 within a record.
    EXPECT_EQ(batchtest::text_at(m, 52 + 1185, 32), "vm");

    // After a send the table is gone.
    EXPECT_EQ(batch_request_add("DAEMONCMD 5", zone_.c_str(), "", "", 0, 0, 0, 0, -2), -31);
    EXPECT_EQ(batch_request_send(5), -31);
    EXPECT_EQ(batch_request_begin(0), -31);
}

// With flags 2 or 3 the output is a log name: a $NAME is looked up in the environment, and an
// empty, null or undefined one falls back to qbatch.log. With flags 0 it is a display: ws1 gains
// :0.0, while ws1:1 stays. An empty output or one starting with a colon gives way to DISPLAY, and
// if that is unset, empty or starts with a dot or dollar sign, the local host's :0.0 is used.
TEST_F(ClientRequests, OutputFieldFollowsTheLogAndDisplayRules) {
    testkit::ScopedEnv log("BATCHTEST_LOG", "night.log");
    testkit::ScopedEnv undefined("BATCHTEST_UNDEFINED", nullptr);
    const std::string local_display = local_ + ":0.0";
    struct Case {
        const char* output;
        int flags;
        const char* display;  // DISPLAY, nullptr: unset
        std::string field;
    } cases[] = {
        {"", 2, nullptr, "qbatch.log"},
        {nullptr, 2, nullptr, "qbatch.log"},
        {"$BATCHTEST_LOG", 2, nullptr, "night.log"},
        {"$BATCHTEST_UNDEFINED", 2, nullptr, "qbatch.log"},
        {"my.log", 3, nullptr, "my.log"},
        {"ws1", 0, nullptr, "ws1:0.0"},
        {"ws1:1", 0, "other:0", "ws1:1"},
        {":x", 0, "disp:2", "disp:2"},
        {"", 0, ":0", ":0"},
        {"", 0, nullptr, local_display},
        {"", 0, "", local_display},
        {"", 0, ".hidden", local_display},
        {":x", 0, "$DISPLAYVAR", local_display},
    };
    std::vector<Exchange> script;
    for (std::size_t i = 0; i < std::size(cases); ++i) script.push_back({ok_reply()});
    ScriptedPeer peer(script);
    peer.use_as_server();
    for (const Case& c : cases) {
        // Hides the fixture's unset DISPLAY for one case and is undone at the end of each pass.
        testkit::ScopedEnv display("DISPLAY", c.display);
        ASSERT_EQ(batch_send_execute("DAEMONCMD 1", zone_.c_str(), "", c.output, 0, 0, 0, c.flags, 5, -2), 0);
    }
    const auto& got = peer.requests();
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The output field follows the 32 byte host, so it starts at 1185 + 32 = 1217.
        EXPECT_EQ(batchtest::text_at(got[i], 52 + 1217, 36), cases[i].field) << i;
        EXPECT_EQ(batchtest::le32(got[i], 52 + 4), cases[i].flags);
    }
}

TEST_F(ClientRequests, TextsThatDoNotFitAreRefusedBeforeConnecting) {
    testkit::FakeClock clock;  // a connection attempt would retry on it
    // Each text is exactly as long as its field, which leaves no room for the terminating zero: 35
    // characters are the most a 36 byte output can hold.
    const std::string name36(36, 'n'), host32(32, 'h'), command128(128, 'c');
    testkit::ScopedEnv display("DISPLAY", name36.c_str());
    EXPECT_EQ(batch_send_execute("c", zone_.c_str(), "", name36.c_str(), 0, 0, 0, 2, 5, -2), -42);
    EXPECT_EQ(batch_send_execute("c", zone_.c_str(), "", "", 0, 0, 0, 0, 5, -2), -42);  // DISPLAY too long
    EXPECT_EQ(batch_send_execute(command128.c_str(), zone_.c_str(), "", "a.log", 0, 0, 0, 2, 5, -2), -42);
    EXPECT_EQ(batch_send_execute("c", zone_.c_str(), host32.c_str(), "a.log", 0, 0, 0, 2, 5, -2), -42);
    EXPECT_EQ(batch_send_listbyhost(host32.c_str(), 5), -42);
    EXPECT_EQ(batch_send_killdemon(host32.c_str(), 5), -42);
    EXPECT_EQ(batch_send_endtask(command128.c_str(), "/z", "abcdef01", 5), -42);
    // The id has 13 characters for a field of 12.
    EXPECT_EQ(batch_send_checkzone("/z", "abcdef0123456", 1, 5), -42);
    // A record that cannot be filled stays free.
    ASSERT_EQ(batch_request_begin(1), 0);
    EXPECT_EQ(batch_request_add(command128.c_str(), zone_.c_str(), "", "a.log", 0, 0, 0, 2, -2), -42);
    EXPECT_EQ(batch_request_send(5), -43);
    EXPECT_EQ(clock.sleeps(), 0);
}

TEST_F(ClientRequests, FailedExchangesCloseTheirSocket) {
    testkit::FakeClock clock;
    testkit::CaptureReports reports;
    // The kernel completes the connection from the backlog, so the client can connect and write
    // its request but waits in vain for a reply, which ends in -24.
    batchtest::Listener silent;  // accepts nothing: the connection waits in its backlog
    testkit::ScopedEnv server("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(silent.port)).c_str());
    const int fds = batchtest::open_fd_count();
    EXPECT_EQ(batch_send_listhosts(3), -24);
    EXPECT_EQ(batchtest::open_fd_count(), fds);
    // The server side sees the whole request, then the end of the connection.
    int s = silent.accept_one();
    ASSERT_GE(s, 0);
    std::uint8_t buffer[64];
    // Asks for 64 bytes, yet gets 52: only the end of the stream can cut a MSG_WAITALL read short
    // here, so nothing followed the header. The next read returning 0 confirms the close.
    EXPECT_EQ(recv(s, buffer, sizeof buffer, MSG_WAITALL), 52);
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), 0);
    close(s);

    // Nobody listening: retried every second, then given up.
    int port = silent.port;
    {
        // Borrows a port that was just free; the listener is gone at the end of the block, so
        // connecting there is refused.
        batchtest::Listener other;
        port = other.port;
    }
    sock_state_reset();
    testkit::ScopedEnv nobody("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str());
    EXPECT_EQ(batch_send_ping(2), -14);
    EXPECT_GE(clock.sleeps(), 2);
    EXPECT_EQ(batchtest::open_fd_count(), fds);

    sock_state_reset();
    testkit::ScopedEnv bad("TVK_BATCH_SERVER", std::string(40, 'h').c_str());
    EXPECT_EQ(batch_send_listhosts(2), -42);
}

// A reply may fail the call or only be passed on. An error reply with -13 becomes the call's
// result, but one with -23 still counts as a completed exchange and returns 0, so callers must
// look at the reply header too.
TEST_F(ClientRequests, RepliesThatEndTheExchangeEarly) {
    struct Case {
        const char* name;
        Bytes reply;
        int result;
    } cases[] = {
        {"closed without reply", {}, -25},
        {"protocol version error", Wire().header(TVK_REPLY_ERROR, -13, "server").take(), -13},
        {"server error code", Wire().header(TVK_REPLY_ERROR, -23, "server").take(), 0},
        {"garbage", Bytes(52, 'g'), -31},
    };
    std::vector<Exchange> script;
    for (const Case& c : cases) script.push_back({c.reply});
    ScriptedPeer peer(script);
    peer.use_as_server();
    for (const Case& c : cases) EXPECT_EQ(batch_send_suspend("zrough 1", zone_.c_str(), 5), c.result) << c.name;
    EXPECT_EQ(peer.requests().size(), std::size(cases));
}

// An empty host asks whether any daemon is registered; a name must match one in the list. An error
// reply of -41 counts as not running and gives 0, while -13 fails the exchange and is returned as
// it is.
TEST_F(ClientRequests, ServerRunningLooksForTheHostAmongTheDaemons) {
    Wire two;
    two.header(TVK_REPLY_LISTHOSTS, 2, "server");
    for (const char* host : {"vm", "srv2"}) two.text(host, 32).text("", 1024).text("@@@@@@@@", 12).i32(1).i32(2);
    Bytes none = Wire().header(TVK_REPLY_LISTHOSTS, 0, "server").take();
    ScriptedPeer peer({{two.bytes()},
                       {two.bytes()},
                       {two.bytes()},
                       {none},
                       {Wire().header(TVK_REPLY_ERROR, -41).take()},
                       {Wire().header(TVK_REPLY_ERROR, -13).take()}});
    peer.use_as_server();
    EXPECT_EQ(batch_server_running("", 5), 1);
    EXPECT_EQ(batch_server_running("srv2", 5), 1);
    EXPECT_EQ(batch_server_running("other", 5), 0);
    EXPECT_EQ(batch_server_running("", 5), 0);
    EXPECT_EQ(batch_server_running("", 5), 0);
    EXPECT_EQ(batch_server_running("", 5), -13);  // a failed exchange gives its result
}

TEST_F(ClientRequests, MessagesTheClientCannotBuildAreRefusedOrSentBare) {
    ScriptedPeer peer({{ok_reply()}});
    peer.use_as_server();
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = TVK_CMD_SUSPEND;
    // The count promises two records but only one is there, so the message is refused before
    // anything is sent.
    h.count = 2;
    h.refs.resize(1);
    EXPECT_EQ(Client_Send_Message(&h, TVK_ROLE_CLIENT, 5), -31);
    EXPECT_EQ(Client_Send_Message(nullptr, TVK_ROLE_CLIENT, 5), -31);
    h.type = TVK_REPLY_LISTHOSTS;  // not a request: its header goes out alone
    h.count = 1;
    testing::internal::CaptureStdout();
    batch_trace_set(3072);
    EXPECT_EQ(Client_Send_Message(&h, TVK_ROLE_CLIENT, 5), 0);
    batch_trace_set(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(Client_Send_Message) unknown type 107\n");
    // Just one request arrived, so the two refused messages never reached the peer. It is 52 bytes
    // long although h still holds a record.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].size(), 52u);
}

// Client commands are traced with (C) and daemon messages with (D) and their count. The register
// call also shows that the zone and id arrays may be null.
TEST_F(ClientRequests, SendsAreTracedUnderTheirBits) {
    ScriptedPeer peer({{ok_reply()}, {ok_reply()}});
    peer.use_as_server();
    const char* tasks[] = {"a", "b"};
    batch_trace_set(4 | 128);
    testing::internal::CaptureStdout();
    EXPECT_EQ(batch_send_listhosts(5), 0);
    EXPECT_EQ(batch_send_register(tasks, nullptr, nullptr, 2, 5), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(C) send TVK_CMD_LISTHOSTS\n(D) send 2 TVK_DMN_REGISTER\n");
}
