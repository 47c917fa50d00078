// The queue server under load: 64 clients over loopback, each sending EXECUTE of one task into a zone of
// its own, while the queue grows to 10,000 tasks, with no daemon and with three daemons whose zones are
// all taken; tasks per second at queue lengths from 100 to 10,000. The qserver program beside a server
// of the same cycle whose attribution pass and task choice are the plain walks of the queue. And the
// time the server takes to notice a daemon that has gone, under the fake clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchcli.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/tests/plain/plainrule.h"
#include "testkit/install.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

extern char** environ;

namespace {

constexpr int kClients = 64;
constexpr int kQueue = 10000;
// A rate is measured over this many tasks around its queue length.
constexpr int kWindow = 256;
constexpr int kLengths[] = {100, 1000, 2500, 5000, 7500, 10000};
constexpr const char* kDaemons[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
constexpr int kDaemonZones = 20;

// When each task was acknowledged, by the queue length it made: shared with the client processes.
struct Acknowledged {
    std::atomic<int> count;
    std::int64_t ns[kQueue + kWindow + kClients];
};

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

enum class Rule { indexed, plain };

// A queue server on a port of its own until the end of the run: the qserver program, or this program's
// child serving the same cycle with the plain walks.
class Server {
public:
    explicit Server(Rule rule) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        std::fflush(stdout);
        if (rule == Rule::indexed) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            const std::string path = testkit::binary_dir() + "/tools/qserver";
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
            posix_spawn_file_actions_destroy(&actions);
        } else {
            pid_ = ::fork();
            if (pid_ == 0) {
                ::dup2(out[1], 1);
                batchsrv::set_choice_rule(&plainrule::rule());
                const int listening = Server_Init();
                if (listening < 0) _exit(1);
                std::printf("listening\n");
                std::fflush(stdout);
                Server_Serve(listening, nullptr);
                _exit(0);
            }
        }
        ::close(out[1]);
        std::string text;
        char buffer[256];
        pollfd p{out[0], POLLIN, 0};
        while (pid_ > 0 && text.find("listening") == std::string::npos && ::poll(&p, 1, 20000) == 1) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        ready_ = text.find("listening") != std::string::npos;
        out_ = out[0];
    }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    bool ready() const { return ready_; }
    // Reads what the server wrote, so that its output never fills the pipe.
    void drain() const {
        char buffer[4096];
        pollfd p{out_, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && ::read(out_, buffer, sizeof buffer) > 0) {
        }
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool ready_ = false;
};

// Daemons that announce themselves and ping now and then, and never ask for work: the zones given to
// them stay taken.
pid_t keep_daemons(const Acknowledged* acknowledged) {
    for (const char* host : kDaemons) {
        sock_host_name_set(host);
        batch_send_starting(kDaemonZones, 10);
    }
    sock_host_name_set("client");
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    while (acknowledged->count.load() < kQueue + kWindow) {
        for (const char* host : kDaemons) {
            sock_host_name_set(host);
            batch_send_ping(10);
        }
        ::poll(nullptr, 0, 2000);
    }
    _exit(0);
}

// One run from an empty queue to 10,000 tasks and a little more: the rate at each length, tasks per
// second over the window around it; empty when a request was not acknowledged.
std::vector<double> one_run(Rule rule, bool daemons, Acknowledged* acknowledged, std::string& fault) {
    acknowledged->count.store(0);
    Server server(rule);
    if (!server.ready()) {
        fault = "the server does not listen";
        return {};
    }
    const pid_t pinger = daemons ? keep_daemons(acknowledged) : -1;
    std::vector<int> codes = testkit::run_children(kClients, [acknowledged](int client) {
        for (int n = 0; acknowledged->count.load() < kQueue + kWindow; ++n) {
            const std::string zone = "/w/c" + std::to_string(client) + "/t" + std::to_string(n);
            if (batch_request_begin(1) != 0 || batch_request_add("DAEMONCMD 1", zone.c_str(), "", "", 0, 0, 0, 0, 0) != 0)
                return 1;
            if (batch_request_send(600) != 0 || batch_header_get()->type != TVK_REPLY_EXECUTE) return 2;
            const int i = acknowledged->count.fetch_add(1);
            if (i < kQueue + kWindow + kClients) acknowledged->ns[i] = now_ns();
        }
        return 0;
    });
    server.drain();
    if (pinger > 0) ::waitpid(pinger, nullptr, 0);
    for (int c : codes)
        if (c != 0) {
            fault = "a request was not acknowledged: " + std::to_string(c);
            return {};
        }
    std::vector<double> rates;
    for (int length : kLengths) {
        const int from = std::max(0, length - kWindow / 2), to = length + kWindow / 2;
        const double seconds = static_cast<double>(acknowledged->ns[to] - acknowledged->ns[from]) / 1e9;
        rates.push_back(seconds > 0 ? (to - from) / seconds : 0);
    }
    return rates;
}

// Tasks per second at each queue length, the median of the runs, and the rate at 10,000 over the
// rate at 100.
void BM_ExecuteAsTheQueueGrows(benchmark::State& state, Rule rule, bool daemons) {
    testkit::InstallTree install;
    testkit::TempDir conf;
    const int port = 41000 + static_cast<int>((::getpid() * 7 + state.range(0)) % 20000);
    testkit::ScopedEnv address("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str());
    testkit::ScopedEnv conf_env("TVKCONF", conf.str().c_str());
    testkit::ScopedEnv demons_env("TVK_BATCH_CLIENT", "4");
    sock_state_reset();
    sock_host_name_set("client");
    void* memory = ::mmap(nullptr, sizeof(Acknowledged), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* acknowledged = new (memory) Acknowledged{};
    std::vector<std::vector<double>> runs;
    for (auto _ : state) {
        for (int run = 0; run < state.range(1); ++run) {
            std::filesystem::remove_all(conf.path());
            std::filesystem::create_directories(conf.path());
            std::string fault;
            std::vector<double> rates = one_run(rule, daemons, acknowledged, fault);
            if (rates.empty()) {
                state.SkipWithError(fault.c_str());
                break;
            }
            runs.push_back(std::move(rates));
        }
    }
    if (!runs.empty()) {
        std::vector<double> median;
        for (std::size_t i = 0; i < std::size(kLengths); ++i) {
            std::vector<double> at;
            for (const auto& r : runs) at.push_back(r[i]);
            std::sort(at.begin(), at.end());
            median.push_back(at[at.size() / 2]);
            state.counters["tasks_per_s_at_" + std::to_string(kLengths[i])] = median.back();
        }
        state.counters["slowest"] = *std::min_element(median.begin(), median.end());
        state.counters["rate_10000_over_100"] = median.front() > 0 ? median.back() / median.front() : 0;
    }
    acknowledged->~Acknowledged();
    ::munmap(memory, sizeof(Acknowledged));
}

BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, qserver_no_daemon, Rule::indexed, false)
    ->Args({1, 5})->ArgNames({"port", "runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, qserver_three_daemons, Rule::indexed, true)
    ->Args({2, 5})->ArgNames({"port", "runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, plain_walks_no_daemon, Rule::plain, false)
    ->Args({3, 1})->ArgNames({"port", "runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, plain_walks_three_daemons, Rule::plain, true)
    ->Args({4, 1})->ArgNames({"port", "runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Seconds of the fake clock from a daemon's last message until the server has noticed it is gone and
// stopped its task, serving its daemons once a second as qserver does.
void BM_NoticeGoneDaemon(benchmark::State& state) {
    testkit::InstallTree install;
    testkit::TempDir conf;
    testkit::ScopedEnv conf_env("TVKCONF", conf.str().c_str());
    testkit::FakeClock clock;
    int seconds = 0;
    for (auto _ : state) {
        batch_server_state_reset();
        Keep_Stand_By_Socket("vm1", -1);
        batchsrv::state().demons[0].contact = static_cast<int>(tvk::clock_now());
        seconds = 0;
        while (Demon_Count() > 0 && seconds < 100000) {
            clock.advance_ms(1000);
            ++seconds;
            Server_Stand_By_Service();
        }
    }
    state.counters["fake_seconds_to_notice"] = seconds;
    batch_server_state_reset();
}
BENCHMARK(BM_NoticeGoneDaemon);

}  // namespace
