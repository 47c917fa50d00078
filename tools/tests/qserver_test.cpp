// The queue server program over loopback: a client and a scripted daemon, the server killed and
// started again from its save file, with no task lost or run twice.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "batch/batchsrv.h"
#include "batch/batchwire.h"
#include "qprocs.h"
#include "testkit/install.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

extern char** environ;

using qprocs::QServer;
using qprocs::exchange;

namespace {

batch_header message(int type, int count, const char* host) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = type;
    h.count = count;
    std::strcpy(h.host, host);
    return h;
}

batch_task_ref ref(int code, const char* task, const char* zone, int value = 0) {
    batch_task_ref r;
    r.code = code;
    r.value = value;
    std::strcpy(r.task, task);
    std::strcpy(r.zone, zone);
    std::strcpy(r.zone_id, "ID000001");
    return r;
}

class QServerLoopback : public qprocs::Site {
protected:
    // The daemon names this host the way its connections come: loopback.
    static constexpr const char* kDaemon = "localhost";

    batch_header send(const batch_header& h) { return exchange(port_, h); }
    batch_header daemon(int type, int count = 0) { return send(message(type, count, kDaemon)); }
    batch_header daemon_ref(int type, const batch_task_ref& r) {
        batch_header h = message(type, 1, kDaemon);
        h.refs = {r};
        return send(h);
    }
    void execute(const std::vector<std::pair<const char*, const char*>>& tasks) {
        batch_header h = message(TVK_CMD_EXECUTE, static_cast<int>(tasks.size()), "client1");
        for (const auto& [command, zone] : tasks) {
            batch_task_request r;
            std::strcpy(r.command, command);
            std::strcpy(r.zone, zone);
            std::strcpy(r.zone_id, "ID000001");
            h.requests.push_back(r);
        }
        EXPECT_EQ(send(h).type, TVK_REPLY_EXECUTE);
    }
    // Asks, checks the zone offered and returns the command given.
    std::string take() {
        batch_header a = daemon(ASKSOMETHING);
        if (a.type != TVK_REPLY_CHECKZONE || a.refs.empty()) {
            ADD_FAILURE() << "reply " << a.type;
            return "";
        }
        batch_header c = daemon_ref(TVK_DMN_CHECKZONE, ref(TVK_DMN_CHECKZONE, "", a.refs[0].zone, 1));
        if (c.type != TVK_CMD_EXECUTE || c.requests.empty()) {
            ADD_FAILURE() << "reply " << c.type;
            return "";
        }
        return c.requests[0].command;
    }
    // The commands the server holds for the daemon, each once.
    std::multiset<std::string> listed() {
        batch_header h = message(TVK_CMD_LISTBYHOST, 1, "client1");
        batch_host_zone r;
        std::strcpy(r.host, kDaemon);
        h.host_zones = {r};
        batch_header l = send(h);
        std::multiset<std::string> out;
        for (const batch_task_line& t : l.lines) out.insert(t.task);
        return out;
    }
    std::unique_ptr<QServer> restart() { return start_server(); }
};

TEST_F(QServerLoopback, KilledAndStartedAgainLosesNoTaskAndRunsNoneTwice) {
    auto server = restart();
    execute({{"t1", "/w/z1"}, {"u1", "/w/z2"}});
    EXPECT_EQ(daemon(TVK_DMN_STARTING, 4).type, TVK_REPLY_OK);
    EXPECT_EQ(take(), "t1");
    EXPECT_EQ(daemon_ref(TVK_DMN_ACKNOWLEDGE, ref(TVK_DMN_ACKNOWLEDGE, "t1", "/w/z1")).type, TVK_REPLY_OK);

    // Killed while t1 runs on the daemon.
    server->kill9();
    server = restart();
    EXPECT_NE(server->output().find("loaded 2 tasks"), std::string::npos) << server->output();
    // The daemon registers again with what it runs.
    batch_header reg = message(TVK_DMN_REGISTER, 2, kDaemon);
    reg.refs = {ref(TVK_DMN_REGISTER, "t1", "/w/z1"), ref(TVK_DMN_REGISTER, "", "")};
    reg.refs[1].zone_id[0] = 0;
    EXPECT_EQ(send(reg).type, TVK_REPLY_OK);
    EXPECT_EQ(listed(), (std::multiset<std::string>{"t1", "u1"}));

    // Killed between the command given and its acknowledge: u1 is given again, once.
    EXPECT_EQ(take(), "u1");
    server->kill9();
    server = restart();
    send(reg);
    EXPECT_EQ(listed(), (std::multiset<std::string>{"t1", "u1"}));
    EXPECT_EQ(take(), "u1");
    EXPECT_EQ(daemon_ref(TVK_DMN_ACKNOWLEDGE, ref(TVK_DMN_ACKNOWLEDGE, "u1", "/w/z2")).type, TVK_REPLY_OK);
    batch_header end = daemon_ref(TVK_DMN_ENDTASK, ref(TVK_DMN_ENDTASK, "t1", "/w/z1"));
    EXPECT_EQ(end.type, TVK_REPLY_OK);
    EXPECT_EQ(end.count, TVK_DMN_ENDTASK);
    EXPECT_EQ(listed(), (std::multiset<std::string>{"u1"}));

    // Ended by a client: it saves what is left and ends by itself.
    EXPECT_EQ(send(message(TVK_CMD_KILLSERVER, 0, "client1")).type, TVK_REPLY_OK);
    EXPECT_EQ(server->wait_end(), 0);
    server = restart();
    EXPECT_NE(server->output().find("loaded 1 task "), std::string::npos) << server->output();
}

// A save file damaged while the server was down: a hole of zero bytes is passed over with a line, a
// file of more records than the server keeps is set aside unread; the server listens at once either
// way, and SIGTERM ends it, also while it reads a file as large as it keeps.
TEST_F(QServerLoopback, DamagedSaveFilesAndSigterm) {
    const std::string file = (conf_.path() / ("127.0.0.1." + std::to_string(port_))).string();
    auto record = [](const char* command) {
        std::string r(1292, '\0');
        std::memcpy(&r[0], command, std::strlen(command));
        std::memcpy(&r[128], "/w/z1", 5);
        std::memcpy(&r[1152], "ID000001", 8);
        r[1268] = 2;
        return r;
    };
    struct Case {
        const char* name;
        std::uintmax_t size;  // a sparse file of zero bytes; 0: two tasks around a hole
        const char* said;
        const char* after;  // the tasks listed once it listens
    } cases[] = {
        {"a hole between two tasks", 0, "record 2 has no command : ignored", "t1 t3"},
        {"2 GB of zero bytes", std::uintmax_t{1} << 31, "not loaded, set aside as", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (c.size) {
            { std::ofstream(file, std::ios::binary); }
            std::filesystem::resize_file(file, c.size);
        } else {
            std::ofstream(file, std::ios::binary) << record("t1") << std::string(1292, '\0') << record("t3");
        }
        auto server = restart();
        EXPECT_NE(server->output().find(c.said), std::string::npos) << server->output();
        batch_header h = message(TVK_CMD_LISTBYZONE, 1, "client1");
        batch_host_zone z;
        std::strcpy(z.zone, "/w/z1");
        std::strcpy(z.zone_id, "ID000001");
        h.host_zones = {z};
        std::string listed;
        for (const batch_task_status& t : send(h).statuses) listed += (listed.empty() ? "" : " ") + std::string(t.task);
        EXPECT_EQ(listed, c.after);
        server->terminate();
    }
    EXPECT_TRUE(std::filesystem::exists(file + ".refused"));
    // As many records as the server keeps, all holes: ended by SIGTERM whether it is still reading.
    std::filesystem::remove(file);
    { std::ofstream(file, std::ios::binary); }
    std::filesystem::resize_file(file, std::uintmax_t{1292} * TVK_MOST_SAVED);
    QServer reading;
    ::kill(reading.pid(), SIGTERM);
    const int status = reading.wait_end();
    EXPECT_TRUE(status == -1 || status == 0) << status;  // ended by the signal, or right after reading
}

TEST_F(QServerLoopback, AutomaticStartWhenAServerAlreadyAnswers) {
    auto first = restart();
    QServer second({"-a"});
    EXPECT_EQ(second.wait_end(), 0);
    QServer third;
    EXPECT_EQ(third.wait_end(), 1);
}

// Started as the work-zone manager starts it when no server answers: the command ends once the
// server listens (the manager waits for it), and the server goes on until a client ends it.
TEST_F(QServerLoopback, AnAutomaticStartGoesOnInTheBackground) {
    QServer starter({"-a"});
    EXPECT_TRUE(starter.wait_for("listening")) << starter.output();
    EXPECT_EQ(starter.wait_end(), 0);
    const batch_header hosts = message(TVK_CMD_LISTHOSTS, 0, "client1");
    EXPECT_EQ(send(hosts).type, TVK_REPLY_LISTHOSTS) << "the server went on";
    EXPECT_EQ(send(message(TVK_CMD_KILLSERVER, 0, "client1")).type, TVK_REPLY_OK);
    const auto refused = [this] {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool connected = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return !connected;
    };
    EXPECT_TRUE(testkit::wait_for_process_work(refused)) << "it ended";
}

}  // namespace
