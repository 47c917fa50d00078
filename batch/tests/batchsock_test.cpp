/*
 * Checks the socket layer under the batch messages: working out the server address, connecting
 * with retries, listening, waiting, and turning system errors into codes. The address and the
 * library state last for the whole process, so tests that depend on them call sock_state_reset
 * first. Connections run over the local machine, and the fake clock replaces the seconds that
 * retries and waits would take.
 */
#include "batch/batchsock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "batch/batchmsg.h"
#include "peer.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// A failed lookup becomes an empty string, which the address test rejects before it uses the name
// as an expected value.
std::string local_name() {
    char name[128];
    const char* n = sock_host_name(name, sizeof name);
    return n ? n : "";
}

// The reset on both sides keeps a remembered address from passing between tests. The variable
// starts out unset, and the tests then change it with setenv.
class ServerAddress : public ::testing::Test {
protected:
    void SetUp() override { sock_state_reset(); }
    void TearDown() override { sock_state_reset(); }
    // Unset variables are looked up in the installation's configuration too.
    testkit::InstallTree install_;
    testkit::ScopedEnv server_{"TVK_BATCH_SERVER", nullptr};
};

// A port where nothing listens (it was free a moment ago).
int free_port() {
    // The listener is closed on return, after its port has been copied, which leaves the number
    // unused.
    batchtest::Listener l;
    return l.port;
}

}  // namespace

// A port that is missing, not a number or 0 falls back to 3602. An empty host and localhost both
// become the name of this machine, and 31 letters are the longest host that fits.
TEST_F(ServerAddress, WorkedOutFromTheEnvironment) {
    const std::string local = local_name();
    ASSERT_FALSE(local.empty());
    const std::string long_host(31, 'h');
    struct Case {
        const char* value;  // nullptr: unset
        std::string host;
        int port;
    } cases[] = {
        {"srv:4000", "srv", 4000},
        {"srv:", "srv", 3602},
        {"srv:abc", "srv", 3602},
        {"srv:0", "srv", 3602},
        {"  \tsrv", "srv", 3602},
        {":4000", local, 4000},
        {"", local, 3602},
        {"localhost", local, 3602},
        {"localhost:17", local, 17},
        {long_host.c_str(), long_host, 3602},
        {nullptr, local, 3602},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // Without the reset, later cases would get the address worked out for the first one.
        sock_state_reset();
        if (c.value)
            setenv("TVK_BATCH_SERVER", c.value, 1);
        else
            unsetenv("TVK_BATCH_SERVER");
        ASSERT_EQ(batch_server_address(), 0);
        EXPECT_EQ(batch_server_host(), c.host);
        EXPECT_EQ(batch_server_port(), c.port);
    }
}

TEST_F(ServerAddress, IsWorkedOutOncePerProcess) {
    setenv("TVK_BATCH_SERVER", "first:4000", 1);
    ASSERT_EQ(batch_server_address(), 0);
    setenv("TVK_BATCH_SERVER", "second:5000", 1);
    EXPECT_STREQ(batch_server_host(), "first");
    EXPECT_EQ(batch_server_port(), 4000);
}

// A host of 32 letters leaves no room for the terminator and gives -42; a port outside the valid
// range gives -31. The port then reads -1, so a failed lookup cannot pass for a usable address.
TEST_F(ServerAddress, RefusesWhatDoesNotFit) {
    testkit::CaptureReports reports;
    struct Case {
        std::string value;
        int result;
    } cases[] = {
        {std::string(32, 'h') + ":4000", -42},
        {"srv:70000", -31},
        {"srv:-3", -31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sock_state_reset();
        reports.clear();
        setenv("TVK_BATCH_SERVER", c.value.c_str(), 1);
        EXPECT_EQ(batch_server_address(), c.result);
        EXPECT_EQ(batch_server_port(), -1);
        EXPECT_TRUE(reports.error_contains("TVK_BATCH_SERVER"));
    }
}

TEST(SockConnect, GivesUpAfterTheSecondsAndClosesEveryAttempt) {
    testkit::FakeClock clock;
    int port = free_port();
    int fds = batchtest::open_fd_count();
    EXPECT_EQ(sock_connect("127.0.0.1", port, 3, 3), -14);
    EXPECT_EQ(clock.sleeps(), 3);  // attempts at 0, 1, 2 and 3 seconds
    EXPECT_EQ(batchtest::open_fd_count(), fds);
}

TEST(SockConnect, RetriesUntilAServerListens) {
    testkit::FakeClock clock;
    int port = free_port();
    int listener = -1;
    clock.on_sleep([&] {
        // The listener opens during the fifth sleep, so the attempt that follows is the first that
        // can succeed. The limit of -1 lets the retries go on past any number of seconds.
        if (clock.sleeps() == 5) listener = sock_listen(port);
    });
    int s = sock_connect("127.0.0.1", port, 3, -1);
    ASSERT_GE(s, 0);
    EXPECT_EQ(clock.sleeps(), 5);
    EXPECT_GE(listener, 0);
    sock_close(s);
    sock_close(listener);
}

TEST(SockConnect, RefusesBadArguments) {
    EXPECT_EQ(sock_connect(nullptr, 3602, 3, 1), -31);
    EXPECT_EQ(sock_connect("", 3602, 3, 1), -31);
    EXPECT_EQ(sock_connect("127.0.0.1", 0, 3, 1), -31);
}

TEST(SockConnect, SocketsAreNotInheritedByChildren) {
    batchtest::Listener l;
    int s = sock_connect("127.0.0.1", l.port, 3, 1);
    ASSERT_GE(s, 0);
    // The flag closes the descriptor when a child process starts another program, so the
    // connection does not stay open there.
    EXPECT_NE(fcntl(s, F_GETFD) & FD_CLOEXEC, 0);
    sock_close(s);
}

TEST(SockListen, RefusesABusyPortAndListensAgainAtOnceAfterClose) {
    testkit::CaptureReports reports;
    int port = free_port();
    int first = sock_listen(port);
    ASSERT_GE(first, 0);
    EXPECT_EQ(sock_listen(port), -14);
    EXPECT_TRUE(reports.error_contains("(server) bind "));
    // A connection leaves the port in TIME_WAIT once closed; listening again must still work.
    int c = sock_connect("127.0.0.1", port, 3, 1);
    ASSERT_GE(c, 0);
    int accepted = accept(first, nullptr, nullptr);
    // The accepted end is closed first because the side that closes first is the one left in
    // TIME_WAIT, and here that has to be the listening port.
    sock_close(accepted);
    sock_close(c);
    sock_close(first);
    int again = sock_listen(port);
    EXPECT_GE(again, 0);
    sock_close(again);
}

TEST(SockWaitReadable, PollsOnceForZeroSecondsAndSeesWaitingData) {
    testkit::FakeClock clock;
    batchtest::LoopbackPair pair;
    EXPECT_EQ(sock_wait_readable(pair.mine, 0), 0);
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(sock_wait_readable(pair.mine, 2), 0);
    // The fake clock starts at 1000000000 seconds, so an empty wait of 2 seconds must have moved
    // it by at least 2000 milliseconds.
    EXPECT_GE(clock.now_ms(), 1000000000LL * 1000 + 2000);
    pair.write({'x'});
    EXPECT_EQ(sock_wait_readable(pair.mine, 0), 1);
    EXPECT_EQ(sock_wait_readable(pair.mine, -1), 1);
    EXPECT_EQ(sock_wait_readable(-1, 0), -1);
}

TEST(SockTransfer, ErrorsComeBackAsCodesWithTheirNames) {
    batchtest::LoopbackPair pair;
    pair.close_peer();
    char data[4096] = {};
    testing::internal::CaptureStdout();
    int r = 0;
    // The first sends can succeed before the closed connection is noticed. Stopping at the first
    // error keeps the captured output to one line.
    for (int i = 0; i < 100 && r >= 0; ++i) r = sock_send(pair.mine, data, sizeof data, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, -26);
    EXPECT_EQ(out, "WSAECONNRESET\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(sock_recv(-1, data, 1, 0), -25);
    // Error 9 is EBADF on Linux, caused by the descriptor -1; it has no name in the table, so the
    // number is printed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown WSA error 9\n");
}

// Starts are not counted: after two of them a single cleanup ends the library, and the next one
// gives -12.
TEST(SockLibrary, CleanupNeedsAStartedLibrary) {
    sock_state_reset();
    EXPECT_EQ(sock_cleanup(-1), -12);
    EXPECT_EQ(sock_startup(), 0);
    EXPECT_EQ(sock_startup(), 0);
    EXPECT_EQ(sock_cleanup(-1), 0);
    EXPECT_EQ(sock_cleanup(-1), -12);
}

TEST(SockHostName, IsCutAtTheFirstDotAndFitsTheBuffer) {
    char full[256] = {};
    ASSERT_EQ(gethostname(full, sizeof full - 1), 0);
    std::string want(full, std::string(full).find_first_of('.') == std::string::npos
                               ? std::string(full).size()
                               : std::string(full).find('.'));
    sock_state_reset();
    char name[128];
    ASSERT_NE(sock_host_name(name, sizeof name), nullptr);
    EXPECT_EQ(name, want);
    char small[3];
    // Three bytes hold two letters and the terminator, so the name is cut short and still ends
    // properly.
    sock_host_name(small, sizeof small);
    EXPECT_EQ(std::string(small), want.substr(0, 2));
}
