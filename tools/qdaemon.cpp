// qdaemon: the daemon program of the batch queue. It announces itself to the queue server named by
// TVK_BATCH_SERVER, asks for work, checks the work zones it is offered, runs each task it is given as
// a child (wcomms), pings while tasks run, reports their ends, and leaves on a kill-demon answer or on
// SIGTERM/SIGINT, ending its children first.
//
//   qdaemon [-n HOST] [-z ZONES] [-v]
//     -n  the host name to announce (a name of this host; default: the host's own name)
//     -z  the number of zones run at once, 1 to 20 (default 1)
//     -v  trace the children's starts and ends
//
// A task whose flags ask for a log runs as a console child appending to that log in its zone;
// otherwise as a pipe child whose output the echo program shows. Each task runs in a process group of
// its own that ends with the daemon; the groups are recorded in "$TVKCONF/<host>.<server>.<port>.groups",
// and a daemon that starts ends those an earlier run of it left before it asks for work.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batchcli.h"
#include "batch/batchfct.h"
#include "batch/batchmsg.h"
#include "batch/batchsock.h"
#include "batch/wcomms.h"
#include "foundation/clock.h"

namespace {

constexpr int kWait = 10;          // seconds for an exchange with the server
constexpr int kAskWait = 30;       // an ask may wait in stand-by
constexpr int kPingSeconds = 10;   // while tasks run
constexpr int kIdleMs = 200;       // between services when every place is busy
constexpr int kRefusedWaitMs = 1000;

volatile std::sig_atomic_t stop_asked = 0;
void on_stop(int) { stop_asked = 1; }

// A place the daemon offers: free, or running one task.
struct Place {
    std::string task, zone, id;
    int slot = -1;
    bool busy() const { return slot >= 0; }
};

std::vector<Place> places;
bool verbose = false;
bool leave = false;  // told to end by the server

const batch_header& reply() { return *batch_header_get(); }

// "A task's directory must be a work zone": an existing workzone.num of that identity.
bool zone_usable(const char* zone, const char* id) {
    struct stat st{};
    const std::string num = std::string(zone) + "/workzone.num";
    return stat(num.c_str(), &st) == 0 && S_ISREG(st.st_mode) && workzone_number_check(zone, id) == 1;
}

void send_register() {
    std::vector<const char*> tasks, zones, ids;
    for (const Place& p : places) {
        tasks.push_back(p.busy() ? p.task.c_str() : "");
        zones.push_back(p.busy() ? p.zone.c_str() : "");
        ids.push_back(p.busy() ? p.id.c_str() : "");
    }
    batch_send_register(tasks.data(), zones.data(), ids.data(), static_cast<int>(places.size()), kWait);
    if (reply().type == TVK_REPLY_KILLDEMON) leave = true;
}

// Answers that any exchange may get.
void common_answer() {
    if (reply().type == TVK_REPLY_REGISTER) send_register();
    else if (reply().type == TVK_REPLY_KILLDEMON) leave = true;
}

void end_task(Place& p) {
    const std::string task = p.task, zone = p.zone, id = p.id;
    p = Place{};
    if (batch_send_endtask(task.c_str(), zone.c_str(), id.c_str(), kWait) == 0) common_answer();
}

void start_task(const batch_task_request& r) {
    Place* free_place = nullptr;
    for (Place& p : places)
        if (!p.busy()) {
            free_place = &p;
            break;
        }
    if (!free_place) return;
    Place& p = *free_place;
    p.task = r.command;
    p.zone = r.zone;
    p.id = r.zone_id;
    const bool log = r.flags & TVK_FLAG_LOGFILE;
    const int slot = RunClient(r.command, r.zone, r.output, r.flags & 3, 0, log ? 1 : 0);
    // The server holds the zone for this task until it ends: acknowledge, then end a refused one at once.
    if (batch_send_acknowledge(r.command, r.zone, r.zone_id, kWait) == 0) common_answer();
    if (slot < 0) {
        std::printf("(D) task '%s' in zone %s refused or not started\n", r.command, r.zone);
        end_task(p);
        return;
    }
    p.slot = slot;
    if (verbose)
        std::printf("(D) task '%s' in zone %s started in slot %d (pid %d, group %d)\n", r.command, r.zone, slot,
                    child_pid(slot), child_group(slot));
}

// Follows the server's answers to an ask: zones to check, then a task, an OK or a kill.
void ask() {
    int rc = batch_send_asksomething(kAskWait);
    for (int rounds = 0; rc == 0 && rounds < 64 && !leave; ++rounds) {
        const batch_header& h = reply();
        if (h.type == TVK_REPLY_CHECKZONE && !h.refs.empty()) {
            const std::string zone = h.refs[0].zone, id = h.refs[0].zone_id;
            rc = batch_send_checkzone(zone.c_str(), id.c_str(), zone_usable(zone.c_str(), id.c_str()), kWait);
        } else if (h.type == TVK_CMD_EXECUTE && !h.requests.empty()) {
            start_task(h.requests[0]);
            return;
        } else {
            common_answer();
            return;
        }
    }
    if (rc != 0) tvk::clock_sleep_ms(kRefusedWaitMs);
}

void kill_place(const batch_task_ref& r) {
    for (Place& p : places)
        if (p.busy() && p.zone == r.zone && (!r.task[0] || p.task == r.task)) {
            child_wait_or_kill(p.slot, 0);
            EndClient(p.slot);
            end_task(p);
        }
}

void ping() {
    if (batch_send_ping(kWait) != 0) return;
    const batch_header& h = reply();
    if (h.type == TVK_REPLY_KILLTASK && !h.refs.empty()) {
        const batch_task_ref r = h.refs[0];
        kill_place(r);
    } else {
        common_answer();
    }
}

// Shows what the children wrote and reports the ends.
void serve_children() {
    char buffer[4096];
    for (Place& p : places) {
        if (!p.busy()) continue;
        while (child_read_output(p.slot, buffer, sizeof buffer) > 0) {
        }
        if (child_alive(p.slot) == 1) continue;
        while (child_read_output(p.slot, buffer, sizeof buffer) > 0) {
        }
        if (verbose) std::printf("(D) task '%s' in zone %s ended\n", p.task.c_str(), p.zone.c_str());
        WaitTermOut(p.slot, 5);
        EndClient(p.slot);
        end_task(p);
    }
    Dying_Process();
}

bool any_busy() {
    for (const Place& p : places)
        if (p.busy()) return true;
    return false;
}

bool any_free() {
    for (const Place& p : places)
        if (!p.busy()) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    int zones = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-n" && i + 1 < argc) {
            if (sock_host_name_set(argv[++i]) != 0) {
                std::fprintf(stderr, "qdaemon: host name refused\n");
                return 2;
            }
        } else if (a == "-z" && i + 1 < argc) {
            zones = std::atoi(argv[++i]);
        } else if (a == "-v") {
            verbose = true;
        } else {
            std::fprintf(stderr, "usage: qdaemon [-n HOST] [-z ZONES] [-v]\n");
            return 2;
        }
    }
    if (zones < 1 || zones > TVK_CHILD_SLOTS) {
        std::fprintf(stderr, "qdaemon: zones must be 1 to %d\n", TVK_CHILD_SLOTS);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    wcomms_init(nullptr);
    wcomms_verbose(verbose);
    places.assign(static_cast<std::size_t>(zones), Place{});

    // The process groups of its tasks, kept where the server keeps its tasks. What an earlier run of
    // this daemon left running there ends before this one asks for work: it would otherwise run beside
    // the task the server gives again, in the same zone.
    const char* conf = std::getenv("TVKCONF");
    if (!conf || !*conf) {
        std::fprintf(stderr, "qdaemon: TVKCONF is not set : there is nowhere to keep its tasks' process groups\n");
        return 1;
    }
    std::string self = std::string(sock_host_name(nullptr, 0)) + "." + batch_server_host();
    std::replace(self.begin(), self.end(), '/', '_');
    const std::string groups = std::string(conf) + "/" + self + "." + std::to_string(batch_server_port()) + ".groups";
    if (const int left = end_left_groups(groups.c_str()))
        std::printf("(D) ended %d process group%s left by an earlier run\n", left, left == 1 ? "" : "s");
    if (wcomms_group_file(groups.c_str()) != 0) {
        std::fprintf(stderr, "qdaemon: cannot write %s\n", groups.c_str());
        return 1;
    }

    // A daemon that restarts before the server noticed it had gone ends its old places first, so that
    // their zones are free again, then announces itself.
    batch_send_ending(kWait);
    if (batch_send_starting(zones, kWait) != 0) {
        std::fprintf(stderr, "qdaemon: no queue server answers at %s:%d\n", batch_server_host(), batch_server_port());
        return 1;
    }
    if (reply().type == TVK_REPLY_KILLDEMON) {
        std::fprintf(stderr, "qdaemon: refused by the queue server (%d daemons)\n",
                     reply().host_zones.empty() ? 0 : reply().host_zones[0].b);
        return 1;
    }
    std::printf("(D) Daemon %s serving %d zone(s)\n", sock_host_name(nullptr, 0), zones);

    std::int64_t last_ping = tvk::clock_now_ms();
    while (!stop_asked && !leave) {
        serve_children();
        if (any_busy() && tvk::clock_now_ms() - last_ping >= kPingSeconds * 1000) {
            ping();
            last_ping = tvk::clock_now_ms();
        }
        if (leave || stop_asked) break;
        if (any_free()) ask();
        else tvk::clock_sleep_ms(kIdleMs);
    }
    // Children never outlive the daemon: a second run could start in their zones.
    wcomms_reset();
    if (!leave) batch_send_ending(kWait);
    std::printf("(D) Daemon %s ended\n", sock_host_name(nullptr, 0));
    return 0;
}
