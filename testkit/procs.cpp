/*
 * Forks children that run a function and hand its result back as their exit code, and adds what
 * tests across processes need besides: a check for ended processes, a timed wait, a port number
 * and a clock. The three ways to run a body all go through start_child and wait_child, so they
 * share the same exit codes.
 */
#include "testkit/procs.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace testkit {
namespace {

pid_t start_child(const std::function<int()>& body) {
    std::fflush(nullptr);  // nothing buffered may be written twice
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 2;
        }
        // _exit does not flush stdio, so the child's own output would be lost without this.
        std::fflush(nullptr);
        ::_exit(code);
    }
    return pid;
}

int wait_child(pid_t pid) {
    if (pid < 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // An exit code carries eight bits: a body that returns 256 reads as 0. A child ended by a
    // signal gives -1, a body that threw gives 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int run_in_child(const std::function<int()>& body) { return wait_child(start_child(body)); }

std::vector<int> run_children(int count, const std::function<int(int index)>& body) {
    std::vector<pid_t> pids;
    // All children are started before the first wait, so they run side by side.
    for (int i = 0; i < count; ++i) pids.push_back(start_child([&body, i] { return body(i); }));
    std::vector<int> codes;
    for (pid_t pid : pids) codes.push_back(wait_child(pid));
    return codes;
}

int run_unprivileged(const std::function<int()>& body) {
    return run_in_child([&body] {
        if (::geteuid() == 0) {
            const uid_t nobody = 65534;
            // The groups must go while the process is still root; after setuid it may no longer
            // change them. Code 99 marks a failure here.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 99;
        }
        return body();
    });
}

bool process_ended(int pid) {
    if (::kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name may itself hold blanks or parentheses, so the search is for the last one.
    // In "1234 (sh) Z" it is at 8 and the state letter at 10.
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

bool wait_for_process_work(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

int free_port() {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind lets the system choose one, and getsockname writes its number into
    // this struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

// The old clock is remembered before this one is set, so nested objects must end in reverse order.
YieldingClock::YieldingClock() : replaced_(&tvk::clock()) { tvk::set_clock(this); }
YieldingClock::~YieldingClock() { tvk::set_clock(replaced_); }

std::time_t YieldingClock::now() { return std::time(nullptr); }

std::int64_t YieldingClock::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void YieldingClock::sleep_ms(int) { ::sched_yield(); }

}  // namespace testkit
