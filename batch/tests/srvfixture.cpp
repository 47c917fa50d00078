/*
 * Sets up the queue server's process-wide tables for a test and talks to it without a network. A
 * test fills a header, encodes it, passes the bytes through exchange and decodes the answer; the
 * server runs in the calling thread throughout. The Server fixture resets the shared state before
 * and after each test, so nothing carries over from one to the next.
 */
#include "srvfixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "batch/batchatt.h"
#include "batch/batchsock.h"
#include "batch/batchsrvint.h"
#include "batch/batchwire.h"
#include "batch/waitlist.h"

namespace srvtest {

namespace {
template <std::size_t N>
void put(char (&field)[N], const std::string& text) {
    // The strict comparison leaves room for the terminating zero. On failure ASSERT_LT leaves only
    // this function, so the caller goes on with the field not written.
    ASSERT_LT(text.size(), N);
    std::memcpy(field, text.c_str(), text.size() + 1);
}
}  // namespace

batch_task_request request(const std::string& command, const std::string& zone, int priority, int start,
                           const std::string& identity, int flags, const std::string& host) {
    batch_task_request r;
    r.priority = priority;
    r.start = start;
    r.flags = flags;
    r.display = -2;
    // This is 1000 below the 1000000000 the fixture's clock starts with, so the task was submitted
    // in the past.
    r.submitted = 999999000;
    put(r.command, command);
    put(r.zone, zone);
    put(r.zone_id, identity);
    put(r.host, host);
    put(r.output, "qbatch.log");
    return r;
}

batch_task_ref ref(int code, const std::string& task, const std::string& zone, const std::string& identity) {
    batch_task_ref r;
    r.code = code;
    put(r.task, task);
    put(r.zone, zone);
    put(r.zone_id, identity);
    return r;
}

std::string queue_order() {
    std::string out;
    for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n))
        out += (out.empty() ? "" : " ") + n->command;
    return out;
}

int add_demon(const std::string& host, int allowed) {
    int d = Keep_Stand_By_Socket(host.c_str(), -1);
    // A negative slot means the daemon was not registered; it must not be used as an index and is
    // returned as it is.
    if (d >= 0) batchsrv::state().demons[static_cast<std::size_t>(d)].allowed = allowed;
    return d;
}

batchtest::Bytes encode(const batch_header& h) {
    // Sized to the header beforehand, because encode_header writes through a bare pointer.
    batchtest::Bytes out(batchwire::kHeaderSize);
    batchwire::encode_header(h, out.data());
    EXPECT_EQ(batchwire::encode_payload(h, out), 0);
    return out;
}

batch_header header(int type, int count, const std::string& host) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = type;
    h.count = count;
    std::strcpy(h.host, host.c_str());
    return h;
}

batch_header decode(const batchtest::Bytes& bytes) {
    batch_header h;
    bool swapped = false;
    if (bytes.size() < batchwire::kHeaderSize) {
        ADD_FAILURE() << "no reply";
        // Type -1 marks the missing reply for the caller, since ADD_FAILURE does not end the test.
        h.type = -1;
        return h;
    }
    EXPECT_EQ(batchwire::decode_header(bytes.data(), h, swapped), 0);
    EXPECT_EQ(bytes.size(), batchwire::kHeaderSize + static_cast<std::size_t>(batchwire::payload_bytes(h.type, h.count)));
    // The length is tested again because EXPECT_EQ lets the code go on, and decoding a short
    // buffer would read past its end. The swapped flag found in the header applies to the records
    // too.
    if (bytes.size() >= batchwire::kHeaderSize + static_cast<std::size_t>(batchwire::payload_bytes(h.type, h.count)))
        batchwire::decode_payload(bytes.data() + batchwire::kHeaderSize, swapped, h);
    return h;
}

batchtest::Bytes exchange(const batchtest::Bytes& request, int* result) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    ::send(fds[1], request.data(), request.size(), MSG_NOSIGNAL);
    batch_header reply;
    int rc = batchsrv::read_request(fds[0]);
    if (rc != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        if (result) *result = rc;
        return {};
    }
    rc = Server_Make_Message(fds[0], &reply);
    if (result) *result = rc;
    batchtest::Bytes out;
    // On TVK_SERVER_STANDBY nothing is sent or read, and the returned bytes are empty.
    if (rc != TVK_SERVER_STANDBY) {
        Server_Send_Message(fds[0], &reply);
        std::uint8_t buffer[65536];
        for (;;) {
            // The reply is already buffered when the send returns. MSG_DONTWAIT ends the loop once
            // the buffer is drained, where a blocking read could hang if the server's end is still
            // open.
            ssize_t n = ::recv(fds[1], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
    }
    ::close(fds[1]);
    return out;
}

void Server::SetUp() {
    batch_server_state_reset();
    batch_header_reset();
    sock_state_reset();
}

void Server::TearDown() {
    batch_server_state_reset();
    batch_header_reset();
    batch_trace_set(0);
    sock_state_reset();
}

}  // namespace srvtest
