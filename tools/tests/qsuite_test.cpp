// The queue server program under load and abuse, over loopback: many clients at once, a table of
// malformed and oversized messages each refused while the server goes on serving, and connect-and-close
// cycles that leave its descriptors and memory as they were.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "batch/batchwire.h"
#include "qprocs.h"
#include "testkit/procs.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

int connect_loopback(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

batch_header message(int type, int count) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = type;
    h.count = count;
    std::strcpy(h.host, "client1");
    return h;
}

batch_task_request record(const std::string& command, const std::string& zone) {
    batch_task_request r;
    std::snprintf(r.command, sizeof r.command, "%s", command.c_str());
    std::snprintf(r.zone, sizeof r.zone, "%s", zone.c_str());
    std::strcpy(r.zone_id, "ID000001");
    return r;
}

batch_header by_zone(const std::string& zone) {
    batch_header h = message(TVK_CMD_LISTBYZONE, 1);
    batch_host_zone r;
    std::snprintf(r.zone, sizeof r.zone, "%s", zone.c_str());
    std::strcpy(r.zone_id, "ID000001");
    h.host_zones = {r};
    return h;
}

Bytes encode(const batch_header& h) {
    Bytes b(batchwire::kHeaderSize);
    batchwire::encode_header(h, b.data());
    batchwire::encode_payload(h, b);
    return b;
}

// The header in the other byte order.
Bytes swapped_header(const batch_header& h) {
    Bytes b(batchwire::kHeaderSize);
    batchwire::encode_header(h, b.data());
    for (std::size_t at : {0u, 4u, 8u, 48u}) std::reverse(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    return b;
}

int open_fds(pid_t pid) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        (void)e;
        ++n;
    }
    return n;
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

class Suite : public qprocs::Site {
protected:
    batch_header send(const batch_header& h) { return qprocs::exchange(port_, h); }
    // The server still serves: a host list comes back.
    bool serves() { return send(message(TVK_CMD_LISTHOSTS, 1)).type == TVK_REPLY_LISTHOSTS; }
    int tasks_in(const std::string& zone) { return send(by_zone(zone)).count; }
};

TEST_F(Suite, SixtyFourClientsAtOnce) {
    auto server = start_server();
    const int port = port_;
    // Each client: one EXECUTE of three commands to its own zone, then listings, 20 requests in all.
    std::vector<int> codes = testkit::run_children(64, [port](int i) {
        const std::string zone = "/w/zone" + std::to_string(i);
        batch_header h = message(TVK_CMD_EXECUTE, 3);
        for (const char* c : {"DAEMONCMD 1", "DAEMONCMD 2", "DAEMONCMD 3"}) h.requests.push_back(record(c, zone));
        batch_header r = qprocs::exchange(port, h);
        if (r.type != TVK_REPLY_EXECUTE || r.host_zones.size() != 3) return 1;
        for (const batch_host_zone& z : r.host_zones)
            if (z.a != 0 || z.host[0]) return 2;  // no daemon: every record waits
        for (int k = 0; k < 19; ++k) {
            const int kind = k % 3;
            batch_header q = kind == 0 ? message(TVK_CMD_LISTHOSTS, 1)
                             : kind == 1 ? message(TVK_CMD_LISTZONES, 1) : by_zone(zone);
            const int want = kind == 0 ? TVK_REPLY_LISTHOSTS : kind == 1 ? TVK_REPLY_LISTZONES : TVK_REPLY_LISTBYZONE;
            if (qprocs::exchange(port, q).type != want) return 3;
        }
        return 0;
    });
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(tasks_in("/w/zone" + std::to_string(i)), 3) << i;
    EXPECT_EQ(send(message(TVK_CMD_LISTZONES, 1)).count, 64);

    // Ten clients submit the same command for the same zone at once: one task.
    codes = testkit::run_children(10, [port](int) {
        batch_header h = message(TVK_CMD_EXECUTE, 1);
        h.requests.push_back(record("DAEMONCMD 9", "/w/same"));
        return qprocs::exchange(port, h).type == TVK_REPLY_EXECUTE ? 0 : 1;
    });
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 10);
    EXPECT_EQ(tasks_in("/w/same"), 1);
}

TEST_F(Suite, MalformedMessagesAreRefusedWhileTheServerServes) {
    auto server = start_server();
    auto header_only = [](int type, int count) {
        Bytes b(batchwire::kHeaderSize);
        batchwire::encode_header(message(type, count), b.data());
        return b;
    };
    Bytes good = encode(by_zone("/w/z"));
    Bytes no_nul = good;
    std::fill(no_nul.begin() + 16, no_nul.begin() + 48, 'h');  // host without its terminator
    Bytes zone_no_nul = good;
    std::fill(zone_no_nul.begin() + 52 + 32, zone_no_nul.begin() + 52 + 32 + 1024, 'z');
    Bytes old_version = header_only(TVK_CMD_LISTHOSTS, 1);
    std::memcpy(old_version.data() + 12, "001", 4);
    Bytes garbage_magic = header_only(TVK_CMD_LISTHOSTS, 1);
    std::memcpy(garbage_magic.data(), "XXXX", 4);
    struct Case {
        std::string name;
        Bytes bytes;
        bool read_reply = true;
    };
    std::vector<Case> cases = {
        {"short header then close", Bytes(good.begin(), good.begin() + 20)},
        {"short payload then close", Bytes(good.begin(), good.begin() + 300)},
        {"version 001", old_version},
        {"garbage magic", garbage_magic},
        {"host with no terminator", Bytes(no_nul.begin(), no_nul.begin() + 52)},
        {"zone with no terminator", zone_no_nul},
        {"EXECUTE count 0x7fffffff", header_only(TVK_CMD_EXECUTE, 0x7fffffff)},
        {"EXECUTE count 1.8 M", header_only(TVK_CMD_EXECUTE, 1800000)},
        {"a peer that never reads its reply", encode(message(TVK_CMD_LISTZONES, 1)), false},
    };
    for (int type : {3, 202, 999}) cases.push_back({"unknown type " + std::to_string(type), header_only(type, 0)});
    for (int type = TVK_REPLY_ERROR; type <= TVK_REPLY_KILLDEMON; ++type)
        cases.push_back({"reply type " + std::to_string(type), header_only(type, 1)});
    for (int type : {4, 5, 7, 8, 9, 10, 11, 16, 205, 206})
        for (int count : {-1, 0}) cases.push_back({"type " + std::to_string(type) + " count " + std::to_string(count),
                                                   header_only(type, count)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int s = connect_loopback(port_);
        ASSERT_GE(s, 0);
        ::send(s, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL);
        // What is missing never comes: the server sees the end at once instead of its deadline.
        if (c.read_reply) ::shutdown(s, SHUT_WR);
        if (c.read_reply) {
            Bytes head(batchwire::kHeaderSize);
            std::size_t got = 0;
            while (got < head.size()) {
                pollfd p{s, POLLIN, 0};
                if (::poll(&p, 1, qprocs::kWaitMs) <= 0) break;
                const ssize_t n = ::recv(s, head.data() + got, head.size() - got, 0);
                if (n <= 0) break;
                got += static_cast<std::size_t>(n);
            }
            // Refused with an error reply, or the connection closed: never taken.
            if (got == head.size()) {
                batch_header r;
                bool swapped = false;
                ASSERT_EQ(batchwire::decode_header(head.data(), r, swapped), 0);
                EXPECT_EQ(r.type, TVK_REPLY_ERROR);
            }
        }
        ::close(s);
        EXPECT_TRUE(serves());
    }
    // The other byte order is a valid message.
    const int s = connect_loopback(port_);
    Bytes other = swapped_header(message(TVK_CMD_LISTHOSTS, 1));
    ::send(s, other.data(), other.size(), MSG_NOSIGNAL);
    Bytes head(batchwire::kHeaderSize);
    pollfd p{s, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, qprocs::kWaitMs), 1);
    ASSERT_EQ(::recv(s, head.data(), head.size(), MSG_WAITALL), static_cast<ssize_t>(head.size()));
    batch_header r;
    bool swapped = true;
    ASSERT_EQ(batchwire::decode_header(head.data(), r, swapped), 0);
    EXPECT_EQ(r.type, TVK_REPLY_LISTHOSTS);
    ::close(s);
    EXPECT_EQ(tasks_in("/w/z"), 0);
}

TEST_F(Suite, ConnectAndCloseCyclesLeaveNothingBehind) {
    // Under the address sanitizer freed memory waits in a quarantine, which would read as growth.
    const char* asan = std::getenv("ASAN_OPTIONS");
    testkit::ScopedEnv no_quarantine(
        "ASAN_OPTIONS", ((asan && *asan ? std::string(asan) + ":" : std::string()) + "quarantine_size_mb=0").c_str());
    auto server = start_server();
    // Each cycle waits for the server's close: the cycles measure the server, not the backlog.
    auto cycles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const int s = connect_loopback(port_);
            ASSERT_GE(s, 0);
            ::shutdown(s, SHUT_WR);
            char byte;
            pollfd p{s, POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, qprocs::kWaitMs), 1);
            EXPECT_EQ(::recv(s, &byte, 1, 0), 0);
            ::close(s);
        }
        ASSERT_TRUE(serves());
        server->drain();
    };
    cycles(100);
    const int fds = open_fds(server->pid());
    const long kb = resident_kb(server->pid());
    cycles(1000);
    // A connection the server is still closing holds a descriptor for a moment on a loaded machine:
    // a few more requests give it the time, and only a lasting one counts as growth.
    for (int tries = 0; tries < 100 && open_fds(server->pid()) > fds; ++tries) ASSERT_TRUE(serves());
    EXPECT_LE(open_fds(server->pid()), fds);
    EXPECT_LT(resident_kb(server->pid()) - kb, 4096);
}

}  // namespace
