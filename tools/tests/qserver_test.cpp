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
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "batch/batchmsg.h"
#include "batch/batchwire.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

extern char** environ;

namespace {

constexpr int kWaitMs = 20000;  // bound on every wait for the server; never reached when it works

int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

// A running qserver; its standard output is read until it listens.
class QServer {
public:
    explicit QServer(std::vector<std::string> args = {}) {
        int out[2];
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string path = testkit::binary_dir() + "/tools/qserver";
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~QServer() {
        if (pid_ > 0) kill9();
        if (out_ >= 0) ::close(out_);
    }
    // Reads the output until a line holds the text; false at its end.
    bool wait_for(const std::string& text) {
        while (output_.find(text) == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0) return false;
            char buffer[4096];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    void kill9() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // The exit status once it ended by itself.
    int wait_end() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

bool recv_all(int s, std::uint8_t* p, std::size_t n) {
    while (n > 0) {
        pollfd f{s, POLLIN, 0};
        if (::poll(&f, 1, kWaitMs) <= 0) return false;
        ssize_t got = ::recv(s, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// One message and its reply over a loopback connection.
batch_header exchange(int port, const batch_header& h) {
    batch_header reply;
    reply.type = -1;
    std::vector<std::uint8_t> bytes(batchwire::kHeaderSize);
    batchwire::encode_header(h, bytes.data());
    EXPECT_EQ(batchwire::encode_payload(h, bytes), 0);
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        ::close(s);
        ADD_FAILURE() << "no server";
        return reply;
    }
    std::vector<std::uint8_t> head(batchwire::kHeaderSize);
    bool swapped = false;
    if (recv_all(s, head.data(), head.size()) && batchwire::decode_header(head.data(), reply, swapped) == 0) {
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(batchwire::payload_bytes(reply.type, reply.count)));
        if (recv_all(s, payload.data(), payload.size()))
            batchwire::decode_payload(payload.data(), swapped, reply);
        else
            reply.type = -1;
    }
    ::close(s);
    return reply;
}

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

class QServerLoopback : public ::testing::Test {
protected:
    QServerLoopback()
        : port_(free_port()),
          server_("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str()),
          conf_env_("TVKCONF", conf_.str().c_str()) {}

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
    std::unique_ptr<QServer> restart() {
        auto s = std::make_unique<QServer>();
        EXPECT_TRUE(s->wait_for("listening")) << s->output();
        return s;
    }

    testkit::InstallTree install_;
    testkit::TempDir conf_;
    int port_;
    testkit::ScopedEnv server_;
    testkit::ScopedEnv conf_env_;
    testkit::ScopedEnv demons_{"TVK_BATCH_CLIENT", "4"};
    testkit::ScopedEnv allow_{"TVK_BATCH_ALLOW", nullptr};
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

TEST_F(QServerLoopback, AutomaticStartWhenAServerAlreadyAnswers) {
    auto first = restart();
    QServer second({"-a"});
    EXPECT_EQ(second.wait_end(), 0);
    QServer third;
    EXPECT_EQ(third.wait_end(), 1);
}

}  // namespace
