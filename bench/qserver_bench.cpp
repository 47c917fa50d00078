// The queue server under load: 64 clients over loopback, each sending EXECUTE of one task into a zone of
// its own, while the queue grows to 10,000 tasks, with no daemon and with three daemons whose zones are
// all taken; tasks per second at queue lengths from 100 to 10,000. The qserver program beside a server
// of the same cycle whose attribution pass and task choice are the plain walks of the queue. Then the
// server's own time for such a batch at a queue length, in process, the same two ways; and the time the
// server takes to notice a daemon that has gone, under the fake clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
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
#include "batch/batchfct.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/batchwire.h"
#include "batch/waitlist.h"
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
    const int port = testkit::free_port();
    testkit::ScopedEnv address("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str());
    testkit::ScopedEnv conf_env("TVKCONF", conf.str().c_str());
    testkit::ScopedEnv demons_env("TVK_BATCH_CLIENT", "4");
    sock_state_reset();
    sock_host_name_set("client");
    void* memory = ::mmap(nullptr, sizeof(Acknowledged), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* acknowledged = new (memory) Acknowledged{};
    std::vector<std::vector<double>> runs;
    for (auto _ : state) {
        for (int run = 0; run < state.range(0); ++run) {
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
    ->Args({5})->ArgNames({"runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, qserver_three_daemons, Rule::indexed, true)
    ->Args({5})->ArgNames({"runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, plain_walks_no_daemon, Rule::plain, false)
    ->Args({1})->ArgNames({"runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_ExecuteAsTheQueueGrows, plain_walks_three_daemons, Rule::plain, true)
    ->Args({1})->ArgNames({"runs"})->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The server's own time for a batch of 64 executes that came together and their one save, in process
// over socket pairs, with the queue at a length: per task, by queue length, beside the plain walks.
batch_header execute_message(const std::string& zone) {
    batch_header h;
    batch_header_clear(&h, 1);
    h.type = TVK_CMD_EXECUTE;
    h.count = 1;
    std::snprintf(h.host, sizeof h.host, "client");
    batch_task_request r;
    std::snprintf(r.command, sizeof r.command, "DAEMONCMD 1");
    std::snprintf(r.zone, sizeof r.zone, "%s", zone.c_str());
    std::snprintf(r.zone_id, sizeof r.zone_id, "%s", TVK_ANY_ZONE_ID);
    h.requests = {r};
    return h;
}

void serve_one(const batch_header& message) {
    std::vector<std::uint8_t> bytes(batchwire::kHeaderSize);
    batchwire::encode_header(message, bytes.data());
    batchwire::encode_payload(message, bytes);
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    if (::send(fds[1], bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()) &&
        batchsrv::read_request(fds[0]) == 0) {
        batch_header reply;
        if (Server_Make_Message(fds[0], &reply) != TVK_SERVER_STANDBY) Server_Send_Message(fds[0], &reply);
    } else {
        ::close(fds[0]);
    }
    ::close(fds[1]);
}

void BM_ServerBatchAtQueueLength(benchmark::State& state, Rule rule, bool daemons) {
    testkit::InstallTree install;
    testkit::TempDir conf;
    testkit::ScopedEnv conf_env("TVKCONF", conf.str().c_str());
    testkit::ScopedEnv demons_env("TVK_BATCH_CLIENT", "4");
    testkit::ScopedEnv allow("TVK_BATCH_ALLOW", nullptr);
    sock_state_reset();
    batch_server_state_reset();
    batchsrv::set_choice_rule(rule == Rule::plain ? &plainrule::rule() : nullptr);
    if (daemons)
        for (const char* host : kDaemons) {
            const int d = Keep_Stand_By_Socket(host, -1);
            if (d >= 0) batchsrv::state().demons[static_cast<std::size_t>(d)].allowed = kDaemonZones;
        }
    const int length = static_cast<int>(state.range(0));
    for (int i = 0; i < length; i += kClients) {
        Server_Hold_Saves();
        for (int c = 0; c < kClients && i + c < length; ++c) serve_one(execute_message("/w/q/" + std::to_string(i + c)));
        Server_Release_Saves();
    }
    int batch = 0;
    for (auto _ : state) {
        Server_Hold_Saves();
        for (int c = 0; c < kClients; ++c)
            serve_one(execute_message("/w/b" + std::to_string(batch) + "/" + std::to_string(c)));
        Server_Release_Saves();
        state.PauseTiming();
        for (int c = 0; c < kClients; ++c) {
            const std::string zone = "/w/b" + std::to_string(batch) + "/" + std::to_string(c);
            task_list_delete_zone(zone.c_str(), TVK_ANY_ZONE_ID);
            waitlist_remove(zone.c_str(), TVK_ANY_ZONE_ID);
        }
        UnhandledZones();
        Server_Save_Tasks();
        ++batch;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClients);
    state.counters["queue"] = task_count();
    batchsrv::set_choice_rule(nullptr);
    batch_server_state_reset();
}

BENCHMARK_CAPTURE(BM_ServerBatchAtQueueLength, qserver_no_daemon, Rule::indexed, false)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ServerBatchAtQueueLength, qserver_three_daemons, Rule::indexed, true)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK_CAPTURE(BM_ServerBatchAtQueueLength, plain_walks_no_daemon, Rule::plain, false)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_ServerBatchAtQueueLength, plain_walks_three_daemons, Rule::plain, true)
    ->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(5);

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
