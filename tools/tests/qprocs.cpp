/*
 * Runs the queue programs as child processes, gathers their standard output through a pipe, and
 * exchanges single protocol messages with a server on the loopback address. A Program appends what
 * it reads to output_, which is not cut back, so its waits can find text that arrived earlier.
 * Ending a child also reaps it and sets pid_ to -1, which the destructor relies on. Site puts the
 * port and configuration directory into the environment, which programs started later inherit.
 */
#include "qprocs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "batch/batchwire.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

extern char** environ;

namespace qprocs {

namespace {

// A stream may hand over a message in pieces, so this loops until n bytes are there. The time
// limit holds for each wait, not for the whole; n of 0 succeeds at once.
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

}  // namespace

int free_port() { return testkit::free_port(); }

Program::Program(const std::string& name, std::vector<std::string> args, bool own_group) {
    int out[2];
    // Close-on-exec keeps both original pipe ends out of the child; the copy made on descriptor 1
    // stays open there. The parent closes its write end too, or reading would not meet end of file
    // when the child ends.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (own_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Group 0 makes the child the leader of a new group numbered by its own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    const std::string path = testkit::binary_dir() + "/tools/" + name;
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    out_ = out[0];
}

Program::~Program() {
    // After reaping, pid_ is -1, and kill with -1 would signal every process the caller may
    // signal.
    if (pid_ > 0) kill9();
    if (out_ >= 0) ::close(out_);
}

bool Program::read_once() {
    char buffer[4096];
    ssize_t n = ::read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
}

// Searches before polling, so text already read counts, and searches the gathered output, so text
// split between two reads is found. The limit restarts with each piece of output.
bool Program::wait_for(const std::string& text, std::size_t from) {
    while (output_.find(text, from) == std::string::npos) {
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0 || !read_once()) return false;
    }
    return true;
}

// The count is a total: three matches in one program and one in another satisfy 4. A program whose
// output ends before that makes the wait fail.
bool Program::wait_all(const std::vector<Program*>& programs, const std::string& text, int count) {
    auto found = [&] {
        int n = 0;
        for (const Program* p : programs)
            for (auto at = p->output_.find(text); at != std::string::npos; at = p->output_.find(text, at + 1)) ++n;
        return n;
    };
    while (found() < count) {
        std::vector<pollfd> fds;
        for (const Program* p : programs) fds.push_back(pollfd{p->out_, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), kWaitMs) <= 0) return false;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents && !programs[i]->read_once()) return false;
    }
    return true;
}

void Program::drain() {
    pollfd p{out_, POLLIN, 0};
    // At end of file poll still reports the pipe ready; the failed read ends the loop.
    while (::poll(&p, 1, 0) == 1 && read_once()) {
    }
}

void Program::kill9() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void Program::terminate() {
    ::kill(pid_, SIGTERM);
    wait_end();
}

int Program::wait_end() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // An exit with status 3 gives 3; death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One message and its reply over a loopback connection.
batch_header exchange(int port, const batch_header& h) {
    batch_header reply;
    // The caller sees -1 when no connection is made or the payload does not arrive whole.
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
        // The payload's length follows from the header's type and count, so the header must be
        // decoded first; it also tells whether bytes are swapped.
        std::vector<std::uint8_t> payload(static_cast<std::size_t>(batchwire::payload_bytes(reply.type, reply.count)));
        if (recv_all(s, payload.data(), payload.size()))
            batchwire::decode_payload(payload.data(), swapped, reply);
        else
            reply.type = -1;
    }
    ::close(s);
    return reply;
}


batch_header execute(int port, const std::string& command, const std::string& zone, const char* zone_id,
                     int flags, const char* output) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = TVK_CMD_EXECUTE;
    h.count = 1;
    std::strcpy(h.host, "client1");
    batch_task_request r;
    // Text too long for its field is cut, but stays terminated.
    std::snprintf(r.command, sizeof r.command, "%s", command.c_str());
    std::snprintf(r.zone, sizeof r.zone, "%s", zone.c_str());
    std::snprintf(r.zone_id, sizeof r.zone_id, "%s", zone_id);
    std::snprintf(r.output, sizeof r.output, "%s", output);
    r.flags = flags;
    h.requests.push_back(r);
    return exchange(port, h);
}

Site::Site()
    : port_(free_port()),
      server_("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str()),
      conf_env_("TVKCONF", conf_.str().c_str()) {}

std::unique_ptr<QServer> Site::start_server() {
    auto s = std::make_unique<QServer>();
    // Waiting here lets callers connect as soon as they have the server.
    EXPECT_TRUE(s->wait_for("listening")) << s->output();
    return s;
}

bool process_gone(pid_t pid) { return testkit::process_ended(pid); }

}  // namespace qprocs
