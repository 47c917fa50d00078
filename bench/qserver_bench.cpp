// The queue server: tasks submitted per second over loopback by 64 clients at once (the qserver
// program, each EXECUTE saved before its reply), and the time the server takes to notice a daemon that
// has gone, under the fake clock.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchcli.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "testkit/install.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

extern char** environ;

namespace {

constexpr int kClients = 64;
constexpr int kExecutesPerClient = 2;
constexpr int kRecordsPerExecute = 3;

// A qserver on a port of its own, until the end of the run.
class Server {
public:
    Server() {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string path = testkit::binary_dir() + "/tools/qserver";
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string text;
        char buffer[256];
        pollfd p{out[0], POLLIN, 0};
        while (text.find("listening") == std::string::npos && ::poll(&p, 1, 20000) == 1) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        out_ = out[0];
    }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

void BM_SubmitOverLoopback(benchmark::State& state) {
    testkit::InstallTree install;
    testkit::TempDir conf;
    const int port = 41000 + static_cast<int>(::getpid() % 20000);
    testkit::ScopedEnv address("TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str());
    testkit::ScopedEnv conf_env("TVKCONF", conf.str().c_str());
    Server server;
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::vector<int> codes = testkit::run_children(kClients, [round](int client) {
            for (int e = 0; e < kExecutesPerClient; ++e) {
                const std::string zone = "/w/r" + std::to_string(round) + "c" + std::to_string(client) + "e" +
                                         std::to_string(e);
                if (batch_request_begin(kRecordsPerExecute) != 0) return 1;
                for (int k = 0; k < kRecordsPerExecute; ++k)
                    if (batch_request_add(("DAEMONCMD " + std::to_string(k + 1)).c_str(), zone.c_str(), "", "", 0, 0,
                                          0, 0, 0) != 0)
                        return 2;
                if (int rc = batch_request_send(120); rc != 0) return 100 - rc;
            }
            return 0;
        });
        for (int c : codes)
            if (c != 0) {
                state.SkipWithError(("a request was not answered: " + std::to_string(c)).c_str());
                break;
            }
    }
    state.SetItemsProcessed(state.iterations() * kClients * kExecutesPerClient * kRecordsPerExecute);
}
BENCHMARK(BM_SubmitOverLoopback)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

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
