// The daemon dialogue on the server. A daemon announces itself (203) or registers its places again
// (210), asks for work (201), checks the zones it is offered (209), acknowledges the command it was
// given (206), pings while the task runs (208), reports its end (205) and leaves (204).
//
// States of a daemon: unregistered; registered; in stand-by (its connection kept, answered later by
// the stand-by service with a zone to check, a kill or the end of the stand-by); told to end (kill
// flag -1); removed by its end message or when it has been silent for longer than its contact
// interval + 110 seconds. A task is queued, pending at a daemon (given by a check-zone answer), running
// in its zone (acknowledged), and ends with the end-task message; the tasks of a daemon that ends or
// is gone are Stopped for 60 seconds.
//
// Identity: a daemon names itself in the header; its messages are taken only when the connection
// comes from an address of that host (resolved once per registration), so that no peer can end,
// take or deregister another daemon's tasks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <new>
#include <string>

#include "batch/batchatt.h"
#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/waitlist.h"
#include "foundation/clock.h"

using batchsrv::DemonSlot;
using batchsrv::ZoneSlot;
using batchsrv::reply_header;
using batchsrv::set_text;
using batchsrv::state;

namespace {

constexpr int kStopSeconds = 60;
constexpr int kGoneMargin = 110;
// A daemon in stand-by with nothing to do is answered after more than this many seconds, and must
// then ask again.
constexpr int kStandByEnd = 4;
constexpr int kEndWaitMin = 10;
constexpr int kEndWaitMax = 115;

int now() { return static_cast<int>(tvk::clock_now()); }

// Null for an index outside the table, which covers the negative number of an unknown daemon. Code
// that dereferences the result directly relies on d having been checked before.
DemonSlot* demon(int d) {
    return d >= 0 && d < batchsrv::kDemons ? &state().demons[static_cast<std::size_t>(d)] : nullptr;
}
ZoneSlot& zone_slot(int z) { return state().zones[static_cast<std::size_t>(z)]; }
std::uint8_t& check(int d, int z) { return state().check[static_cast<std::size_t>(d)][static_cast<std::size_t>(z)]; }

bool same_task(const task_node* n, const char* command, const char* zone, const char* identity) {
    return n && n->command == command && task_zone_is(n->zone, n->zone_id, zone, identity);
}

void make_ready_or_delayed(task_node& n) {
    // The hold set by stop_for_a_while is lifted. A task with a start time goes back to Delayed
    // and not straight to Ready, so reactivating it does not run it early.
    n.restart = 0;
    task_set_status(n, n.start ? TVK_TASK_DELAYED : TVK_TASK_READY);
}

void stop_for_a_while(task_node& n) {
    // restart holds the moment the stop ends: stopped at 1000, a task has restart 1060.
    // Restart_Task may lift the stop earlier when the daemon returns.
    task_set_status(n, TVK_TASK_STOPPED);
    n.restart = now() + kStopSeconds;
}

void make_running(task_node& n) {
    task_set_status(n, TVK_TASK_RUNNING);
    // submitted is reused: from here on it holds the time at which the server learned that the
    // task runs, not the time of the request.
    n.submitted = now();
}

// A reply with one host record: the daemon's host, no zone, any identity.
int reply_kill_demon(batch_header& reply, const std::string& host, int a, int b) {
    // a and b are 0 when the daemon is to end; a refused registration passes -24 and the result of
    // Demon_Count. Without memory the reply keeps its type, carries -41 as count and has no
    // record, and the result lets Demon_Ping know that the order was not given.
    reply_header(reply, TVK_REPLY_KILLDEMON, 1);
    try {
        reply.host_zones.resize(1);
    } catch (const std::bad_alloc&) {
        reply.count = -41;
        return -41;
    }
    batch_host_zone& r = reply.host_zones[0];
    set_text(r.host, host);
    set_text(r.zone_id, std::string(TVK_ANY_ZONE_ID));
    r.a = a;
    r.b = b;
    return 0;
}

// A reply with one reference.
int reply_ref(batch_header& reply, int type, int code, const std::string& task, const std::string& zone,
              const std::string& identity) {
    reply_header(reply, type, 1);
    try {
        reply.refs.resize(1);
    } catch (const std::bad_alloc&) {
        reply.count = -41;
        return -41;
    }
    batch_task_ref& r = reply.refs[0];
    r.code = code;
    set_text(r.task, task);
    set_text(r.zone, zone);
    set_text(r.zone_id, identity.empty() ? std::string(TVK_ANY_ZONE_ID) : identity);
    return 0;
}

void reply_check_zone(batch_header& reply, const task_node& task) {
    reply_ref(reply, TVK_REPLY_CHECKZONE, TVK_REPLY_CHECKZONE, "", task.zone, task.zone_id);
}

// Contact estimate: it follows the daemon's calling rate, so that a daemon that calls often is found
// gone sooner.
void update_contact(DemonSlot& d) {
    const int t = now();
    // A gap of at least half the interval is averaged in: 60 and a gap of 100 give 80. A shorter
    // gap only takes off half of itself: 60 and a gap of 10 give 55, where the average would give
    // 35. Several messages within one second therefore leave the interval as it is instead of
    // halving it each time.
    const int dt = t - d.contact;
    const int old = d.interval;
    d.interval = 2 * dt < d.interval ? d.interval - (dt + 1) / 2 : (d.interval + dt + 1) / 2;
    d.contact = t;
    batchint::trace(4096, "Demon %s : dT = %d, [%d -> %d]\n", d.host.c_str(), dt, old, d.interval);
}

// ---- identity of the sender

bool is_loopback(std::uint32_t a) { return (ntohl(a) >> 24) == 127; }

std::string short_name(const std::string& s) { return s.substr(0, s.find('.')); }

// The claimed host is this host: its own name, or a name of loopback addresses.
bool names_this_host(const std::string& host, const std::vector<std::uint32_t>& addresses) {
    char local[128];
    if (sock_host_name(local, sizeof local) && short_name(local) == short_name(host)) return true;
    // The empty test is needed because all_of is true for an empty range, and a name that resolves
    // to nothing must not count as one of loopback addresses.
    return !addresses.empty() && std::all_of(addresses.begin(), addresses.end(), is_loopback);
}

// True when the connection comes from the host the daemon claims to be. A registered daemon's
// addresses are kept from its registration.
bool sender_is_host(int socket, const char* host, int d) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
    if (peer.ss_family == AF_UNIX) return true;  // a socket pair of this process
    if (peer.ss_family != AF_INET) return false;
    const std::uint32_t a = reinterpret_cast<sockaddr_in*>(&peer)->sin_addr.s_addr;
    std::vector<std::uint32_t> resolved;
    std::vector<std::uint32_t>* addresses = &resolved;
    DemonSlot* slot = demon(d);
    // For a registered daemon the slot's own list is used, so a lookup made here because the list
    // was empty is kept for later messages; for an unknown host the result is dropped on return.
    if (slot) addresses = &slot->addresses;
    if (addresses->empty()) batchsrv::resolve_host(host, *addresses);
    if (std::find(addresses->begin(), addresses->end(), a) != addresses->end()) return true;
    // A daemon on the server's machine may connect over loopback while its name resolves to a
    // network address, so a loopback peer is also accepted when the name stands for this host.
    return is_loopback(a) && names_this_host(host, *addresses);
}

// Resolves the addresses of a daemon that has just registered.
void note_addresses(int d) {
    DemonSlot* slot = demon(d);
    if (!slot) return;
    slot->addresses.clear();
    batchsrv::resolve_host(slot->host, slot->addresses);
}

// ---- stopping a daemon's tasks

// The places of a daemon that it does not report (none: all of them) lose their running task, which
// goes back to the head of the queue Stopped for a while, and their command is no longer out at the
// daemon. Without a report its pending task goes back the same way.
void stop_places(int d, const batch_header* places) {
    DemonSlot& slot = *demon(d);
    const char* host = slot.host.c_str();
    auto reported = [&](const ZoneSlot& s) {
        if (!places) return false;
        // count comes from the message, so it is limited to the references that were really
        // received, and a negative one counts as 0.
        const std::size_t n = std::min(places->refs.size(), static_cast<std::size_t>(std::max(places->count, 0)));
        for (std::size_t i = 0; i < n; ++i)
            if (places->refs[i].zone[0] && task_zone_is(s.zone, s.zone_id, places->refs[i].zone, places->refs[i].zone_id))
                return true;
        return false;
    };
    // With a report the pending task is left in its slot, since register_place may still match it
    // to one of the reported places.
    if (!places && slot.pending) {
        task_node& p = *slot.pending;
        batchint::trace(240, "STOPPING active task '%s' in zone %s [%s] (demon %s)\n", p.command.c_str(),
                        p.zone.c_str(), p.zone_id.c_str(), host);
        stop_for_a_while(p);
        task_list_push_front(std::move(slot.pending));
    }
    for (int z = 0; z < batchsrv::kZones; ++z) {
        ZoneSlot& s = zone_slot(z);
        if (!s.in_use() || s.daemon != d || reported(s)) continue;
        if (s.running) {
            task_node& r = *s.running;
            batchint::trace(240, "STOPPING running task '%s' in zone %s [%s] (demon %s)\n", r.command.c_str(),
                            s.zone.c_str(), s.zone_id.c_str(), host);
            stop_for_a_while(r);
            // Restart_Task picks tasks by this name, so the task needs the daemon's host before it
            // goes into the queue.
            task_set_daemon(r, slot.host);
            task_list_push_front(std::move(s.running));
        }
        s.sent = 0;
        s.kill = 0;
        s.command.reset();
    }
}

// Every task of the daemon that is not Paused becomes Stopped for a while, and so do its pending task
// and its zones' running tasks.
void stop_host_tasks(int d) {
    // d must still be registered, since stop_places reads its slot; callers remove the host only
    // afterwards. Paused tasks keep their state, because a Stopped one would be set going again by
    // Restart_Task.
    const std::string host = demon(d)->host;
    for (task_node* n = task_list_next_for_host(host.c_str(), nullptr); n;
         n = task_list_next_for_host(host.c_str(), n)) {
        if (n->status == TVK_TASK_PAUSED) continue;
        batchint::trace(240, "STOPPING task '%s' in zone %s [%s] (demon %s)\n", n->command.c_str(), n->zone.c_str(),
                        n->zone_id.c_str(), host.c_str());
        stop_for_a_while(*n);
    }
    stop_places(d, nullptr);
}

// Registers a host that is not registered yet; its slot, or the refusal written in the reply.
int register_host(const char* host, int allowed, batch_header& reply) {
    if (!Demon_Accepted(host)) {
        reply_kill_demon(reply, host, -24, Demon_Count());
        return -24;
    }
    const int d = Keep_Stand_By_Socket(host, -1);
    if (d < 0) {
        reply_header(reply, TVK_REPLY_ERROR, d);
        return d;
    }
    demon(d)->allowed = allowed;
    note_addresses(d);
    reply_header(reply, TVK_REPLY_OK, 0);
    return d;
}

// ---- handlers

int Demon_Asking_Something(int socket, const char* host, int d, batch_header& reply) {
    // After this call the answer is the first that applies: register, end, check a zone, or wait
    // in stand-by. A task is not given at once; the daemon first has to check the zone through
    // Demon_CheckZone.
    UnhandledZones();
    if (d < 0) {
        reply_header(reply, TVK_REPLY_REGISTER, 1);
        return TVK_SERVER_SEND;
    }
    state().peer = d;
    DemonSlot& slot = *demon(d);
    if (slot.kill) {
        if (slot.kill == -1)
            batchint::trace(2048, "\n\nDemon_Asking_Something : demon %s has killdemon == -1 !\n", host);
        reply_kill_demon(reply, slot.host, 0, 0);
        return TVK_SERVER_SEND;
    }
    // A pending task was given before and has not been acknowledged yet, so it is offered again
    // ahead of anything in the queue.
    const task_node* task = slot.pending ? slot.pending.get() : GetTaskForHost(host);
    if (task) {
        reply_check_zone(reply, *task);
        return TVK_SERVER_SEND;
    }
    // The connection is kept and answered later by Server_Stand_By_Service. If that is refused,
    // the daemon gets an OK with the negative code as count and has no work.
    const int rc = Keep_Stand_By_Socket(host, socket);
    if (rc >= 0) {
        batchint::trace(2048, "(S) No task for demon %s : stand-by mode\n", host);
        return TVK_SERVER_STANDBY;
    }
    batchint::trace(2048, "(S) Demon %s asked something, but failed to enter stand-by (error %d)\n", host, rc);
    reply_header(reply, TVK_REPLY_OK, rc);
    return TVK_SERVER_SEND;
}

// Works in two steps: first the verdicts in the message are stored, then a task is chosen for the
// daemon and answered according to the stored verdict on its zone. The task's zone need not be
// among those just checked.
int Demon_CheckZone(int socket, const char* host, int d, const batch_header& msg, batch_header& reply) {
    if (d < 0) {
        batchint::trace(2048, "(DMNCHECKZONE) Asking demon %s to register\n", host);
        reply_header(reply, TVK_REPLY_REGISTER, 1);
        return TVK_SERVER_SEND;
    }
    reply_header(reply, TVK_REPLY_OK, 0);
    const std::size_t n = std::min(msg.refs.size(), static_cast<std::size_t>(std::max(msg.count, 0)));
    for (std::size_t i = 0; i < n; ++i) {
        const batch_task_ref& r = msg.refs[i];
        const std::uint8_t value = r.value == 1 ? batchsrv::kCheckUsable : batchsrv::kCheckInvalid;
        int z = Find_Zone(r.zone, r.zone_id);
        if (z >= 0) {
            check(d, z) = value;
            batchint::trace(2048, "Demon %s checked zone %s [%s] : %s\n", host, r.zone, r.zone_id,
                            r.value == 1 ? "OK" : "INVALID");
            continue;
        }
        // A zone without a number is attributed now, with this daemon as the preferred host only
        // when it can use the zone. The second Find_Zone is needed because the attribution may
        // have given the zone its number. The verdict is stored only when the zone went to this
        // daemon.
        const int given = Attribute_For_Host(r.value == 1 ? host : nullptr, r.zone, r.zone_id);
        z = Find_Zone(r.zone, r.zone_id);
        if (given == d && z >= 0)
            check(d, z) = value;
        else if (z < 0)
            batchint::trace(2048, "(S) Zone %s attributed to host %s has no number (%d)\n", r.zone, host, given);
    }
    DemonSlot& slot = *demon(d);
    task_node* task = slot.pending ? slot.pending.get() : GetTaskForHost(host);
    if (!task) {
        const int rc = Keep_Stand_By_Socket(host, socket);
        if (rc < 0) return rc;
        batchint::trace(15, "(S) No task for checking demon %s ?! Stand-by mode\n", host);
        return TVK_SERVER_STANDBY;
    }
    const std::string zone = task->zone;
    const std::string id = task->zone_id;
    int z = Find_Zone(zone.c_str(), id.c_str());
    if (z < 0) {
        // The preferred host is this daemon: the attribution only tells whether it got the zone.
        const int given = Attribute_For_Host(host, zone.c_str(), id.c_str());
        // A zone just attributed to this daemon needs its verdict before the command is given. In
        // the other two cases the OK set above goes out and the daemon gets no task.
        if (given == d) {
            batchint::trace(15, "Zone %s [%s] attributed to %s : asking for a check\n", zone.c_str(), id.c_str(), host);
            reply_check_zone(reply, *task);
        } else if (given < 0) {
            batchint::trace(15, "Demon %s is checking zone %s [%s], which cannot be attributed\n", host, zone.c_str(),
                            id.c_str());
        } else {
            batchint::trace(15, "Demon %s is checking zone %s [%s], which has been attributed to %s\n", host,
                            zone.c_str(), id.c_str(), demon(given)->host.c_str());
        }
        return TVK_SERVER_SEND;
    }
    std::uint8_t& entry = check(d, z);
    switch (entry) {
        case batchsrv::kCheckUsable: {
            batchint::trace(15, "Zone %s [%s] is OK for %s : giving command %s\n", zone.c_str(), id.c_str(), host,
                            task->command.c_str());
            // The reply is built before the queue is changed, so if memory runs out the task stays
            // where it is and can be given later.
            if (Demon_Give_Command(&reply, task) != 0) return TVK_SERVER_SEND;
            SetZoneUsage(zone.c_str(), id.c_str(), task->command.c_str(), 1);
            // The task leaves the queue but does not count as running yet: it waits in the pending
            // slot until Demon_Acknowledge moves it to its zone. A pending task given a second
            // time is already there.
            if (!slot.pending) slot.pending = task_list_unlink(task);
            break;
        }
        case batchsrv::kCheckInvalid:
            batchint::trace(15, "Zone %s [%s] is INVALID for %s : modify command %s\n", zone.c_str(), id.c_str(), host,
                            task->command.c_str());
            if (slot.pending) {
                // The pointer is taken before the move, which empties slot.pending. The task
                // returns to the head of the queue, so being turned down here does not cost it its
                // turn.
                task = slot.pending.get();
                task_list_push_front(std::move(slot.pending));
            }
            Move_Zone_Attribution(task, zone.c_str(), id.c_str(), host);
            if (Zone_Checked_Daemon(zone.c_str(), id.c_str()) < 0) task_list_rotate_zone(zone.c_str(), id.c_str());
            break;
        case batchsrv::kCheckUnknown:
            batchint::trace(15, "Zone %s [%s] is UNKNOWN for %s : asking for a check (cmd %s)\n", zone.c_str(),
                            id.c_str(), host, task->command.c_str());
            reply_check_zone(reply, *task);
            break;
        default:
            batchint::trace(3072, "Invalid ZoneCheck value (%d) in zone %s [%s] for %s : auto-correction\n", entry,
                            zone.c_str(), id.c_str(), host);
            entry = batchsrv::kCheckUnknown;
            break;
    }
    return TVK_SERVER_SEND;
}

// Settles an acknowledged command by looking for it in the pending slot, then in the zone's
// running task, then in the queue, and finally re-creates it from the reference. A mismatch is
// answered with a register request, which asks the daemon to report its places through
// Demon_Register.
int Demon_Acknowledge(const char* host, int d, const batch_task_ref& r, batch_header& reply) {
    batchsrv::journal("Task '%s' in zone '%s' running on %s\n\n", r.task, r.zone, host);
    state().peer = d >= 0 ? d : batchsrv::kPeerUnregistered;
    if (d < 0) {
        batchint::trace(1536, "Unknown demon %s acknowledging command %s (%s, %s)\n", host, r.task, r.zone, r.zone_id);
        reply_header(reply, TVK_REPLY_REGISTER, 1);
        return TVK_SERVER_SEND;
    }
    DemonSlot& slot = *demon(d);
    const int z = Find_Zone(r.zone, r.zone_id);
    if (slot.pending) {
        if (!same_task(slot.pending.get(), r.task, r.zone, r.zone_id)) {
            batchint::trace(1536, "Demon %s acknowledging a different command (%s in %s, %s)\n", host, r.task, r.zone,
                            r.zone_id);
            reply_header(reply, TVK_REPLY_REGISTER, 1);
            return TVK_SERVER_SEND;
        }
        batchint::trace(1536, "Demon %s has received command %s (%s, %s)\n", host, r.task, r.zone, r.zone_id);
        reply_header(reply, TVK_REPLY_OK, 0);
        if (z < 0) {
            batchint::trace(1536, "UNREGISTERED zone %s [%s] (task %s) on demon %s !\n", r.zone, r.zone_id, r.task, host);
            slot.pending.reset();
        } else {
            make_running(*slot.pending);
            zone_slot(z).running = std::move(slot.pending);
        }
        return TVK_SERVER_SEND;
    }
    if (z < 0) {
        batchint::trace(1536, "Demon %s acknowledging command %s (unregistered zone %s, %s)\n", host, r.task, r.zone,
                        r.zone_id);
        reply_header(reply, TVK_REPLY_REGISTER, 1);
        return TVK_SERVER_SEND;
    }
    ZoneSlot& s = zone_slot(z);
    if (s.running) {
        if (!same_task(s.running.get(), r.task, r.zone, r.zone_id)) {
            batchint::trace(1536,
                            "Demon %s acknowledging command %s (%s, %s)\n\tbut run_wtask is different : cmd %s in zone "
                            "%s [%s]\n",
                            host, r.task, r.zone, r.zone_id, s.running->command.c_str(), s.zone.c_str(),
                            s.zone_id.c_str());
            reply_header(reply, TVK_REPLY_REGISTER, 1);
            return TVK_SERVER_SEND;
        }
        batchint::trace(1536, "Demon %s acknowledging running command %s (%s, %s)\n", host, r.task, r.zone, r.zone_id);
        // A repeated acknowledgement must not reset submitted, so only a task not yet marked
        // Running is changed.
        if (s.running->status != TVK_TASK_RUNNING) make_running(*s.running);
        return TVK_SERVER_SEND;  // TVK_REPLY_ERROR with 0: the daemon takes it as success
    }
    task_ptr task;
    // The task can be back in the queue when the daemon was taken for gone and its work stopped;
    // taking it out here keeps it from being started twice.
    if (const task_node* queued = task_list_find(r.task, r.zone, r.zone_id, nullptr)) {
        batchint::trace(1536, "Demon %s acknowledged command %s (%s, %s) found in the WaitList\n", host, r.task, r.zone,
                        r.zone_id);
        task = task_list_unlink(queued);
    } else {
        task = task_node_from_ref(r, host, host);
        if (!task) {
            batchint::trace(1536, "Demon %s acknowledged unknown command %s (%s, %s) : failed to re-create it\n", host,
                            r.task, r.zone, r.zone_id);
            reply_header(reply, TVK_REPLY_REGISTER, 1);
            return TVK_SERVER_SEND;
        }
        batchint::trace(1536, "Demon %s acknowledged unknown command %s (%s, %s) : re-created by the server\n", host,
                        r.task, r.zone, r.zone_id);
    }
    make_running(*task);
    s.running = std::move(task);
    return TVK_SERVER_SEND;
}

int Demon_EndTask(const char* host, int d, const batch_task_ref& r, batch_header& reply) {
    batchsrv::journal("Task '%s' in zone '%s' terminated\n\n", r.task, r.zone);
    // A Stopped entry in the queue stands for this task, put back when the daemon seemed gone; it
    // has finished, so it must not run again. Entries in other states are left alone. One is
    // removed at most, and the break keeps the loop from going on from an unlinked task.
    for (const task_node* n = task_list_find(r.task, r.zone, r.zone_id, nullptr); n;
         n = task_list_find(r.task, r.zone, r.zone_id, n)) {
        if (n->status != TVK_TASK_STOPPED) continue;
        batchint::trace(3072, "Demon %s has finished STOPPED task '%s' in zone %s [%s]\n", host, r.task, r.zone,
                        r.zone_id);
        task_list_unlink(n);
        break;
    }
    ReleaseZone(r.zone, r.zone_id);
    if (d < 0) {
        batchint::trace(3072, "Restarting STOPPED tasks attributed to unregistered demon %s :\n", host);
        for (task_node* n = task_list_next_for_host(host, nullptr); n; n = task_list_next_for_host(host, n)) {
            if (n->status != TVK_TASK_STOPPED) continue;
            make_ready_or_delayed(*n);
            batchint::trace(3072, "\ttask '%s' in zone %s [%s] reactivated\n", n->command.c_str(), n->zone.c_str(),
                            n->zone_id.c_str());
        }
        reply_header(reply, TVK_REPLY_REGISTER, 1);
    } else {
        state().peer = d;
        zone_release_held(r.zone, r.zone_id);
        reply_header(reply, TVK_REPLY_OK, TVK_DMN_ENDTASK);
    }
    return TVK_SERVER_SEND;
}

// count is the number of places announced, kept as allowed for a new daemon; a daemon that is
// still registered keeps the number it had.
int Demon_Starting(const char* host, int d, int count, batch_header& reply) {
    if (d < 0) {
        d = register_host(host, count, reply);
        state().peer = d >= 0 ? d : batchsrv::kPeerUnregistered;
    } else {
        state().peer = d;
        batchint::trace(2560, "\nDemon %s is coming back !\n\n", host);
        // Restarted while still registered: the children it had are gone, and tasks thought running
        // there would hold their zones for ever.
        stop_places(d, nullptr);
        reply_header(reply, TVK_REPLY_OK, 0);
    }
    // This has to follow stop_places: the tasks just put back as Stopped are reactivated here at
    // once. It also runs when the registration was refused, so that the host's stopped tasks are
    // attributed again.
    Restart_Task(host);
    return TVK_SERVER_SEND;
}

// The order matters: the tasks are stopped while the slot still exists, the host is then removed,
// and last its tasks lose their attribution. An unregistered host skips the first step only.
int Demon_Ending(const char* host, int d, batch_header& reply) {
    state().peer = batchsrv::kPeerUnregistered;
    if (d >= 0) stop_host_tasks(d);
    const int rc = Remove_Host(host);
    if (rc != 0)
        reply_header(reply, TVK_REPLY_ERROR, rc);
    else
        reply_header(reply, TVK_REPLY_OK, 0);
    Unattribute_Host_Tasks(host);
    return TVK_SERVER_SEND;
}

// The end of the daemon comes before the kill of a single task, and a plain OK is last. Ping is
// how a daemon busy with a task learns of a kill, since it has no stand-by connection then.
int Demon_Ping(int d, batch_header& reply) {
    state().peer = d >= 0 ? d : batchsrv::kPeerUnregistered;
    if (d < 0) {
        reply_header(reply, TVK_REPLY_REGISTER, 1);
        return TVK_SERVER_SEND;
    }
    DemonSlot& slot = *demon(d);
    if (slot.kill) {
        // kill becomes -1, the mark for told, only if the order could be built; otherwise the next
        // ping tries again.
        if (reply_kill_demon(reply, slot.host, 0, 0) == 0) slot.kill = -1;
        return TVK_SERVER_SEND;
    }
    const int z = Zone_Kill_Pending(d);
    if (z >= 0) {
        const ZoneSlot& s = zone_slot(z);
        // The command is present because Zone_Kill_Pending returns only zones that have one. The
        // kill mark is not cleared here, so further pings give the same order until it is cleared
        // elsewhere.
        reply_ref(reply, TVK_REPLY_KILLTASK, TVK_REPLY_KILLTASK, *s.command, s.zone, s.zone_id);
        return TVK_SERVER_SEND;
    }
    reply_header(reply, TVK_REPLY_OK, 0);
    return TVK_SERVER_SEND;
}

// One place a registering daemon reports (3b to 3f).
void register_place(const char* host, int d, const batch_task_ref& p) {
    // Brings the server's tables in line with what the daemon reports, since the daemon knows what
    // it is running. First the zone is set to this daemon, then the task is looked for in the
    // queue, in the zone and in the pending slot.
    int z = Find_Zone(p.zone, p.zone_id);
    if (z < 0) {
        const int given = Attribute_For_Host(host, p.zone, p.zone_id);
        z = Find_Zone(p.zone, p.zone_id);
        batchint::trace(4095, "REGISTER : unattributed zone [%d : %s] -> demon %s\n", given, p.zone, host);
    } else {
        batchint::trace(4095, "REGISTER : attributed zone [%s] used by demon %s\n", p.zone, host);
    }
    SetZoneUsage(p.zone, p.zone_id, p.task, 1);
    const int owner = z >= 0 ? zone_slot(z).daemon : -1;
    if (owner != d) {
        if (const DemonSlot* other = demon(owner))
            batchint::trace(4095, "Registering demon %s is working on zone %s, but demon %s has taken it !\n", host,
                            p.zone, other->host.c_str());
        else
            batchint::trace(4095, "Registering demon %s is working on zone %s, but this zone cannot be attributed\n",
                            host, p.zone);
        if (z >= 0) {
            // The former owner loses a used place. The new owner's count needs no change here,
            // because Demon_Register sets it from the whole report at the end.
            if (DemonSlot* other = demon(owner)) --other->used;
            zone_slot(z).daemon = d;
        }
        Zone_Tasks_Set_Host(host, p.zone, p.zone_id);
        batchint::trace(4095, "\t-> Zone %s is now set to demon %s instead of %s\n", p.zone, host,
                        demon(owner) ? demon(owner)->host.c_str() : "none");
    } else {
        batchint::trace(4095, "\t -> Zone %s (%d) was already set to demon %s\n", p.zone, z, host);
    }
    DemonSlot& slot = *demon(d);
    // settled tells that the queue or the zone accounted for the command; only otherwise is the
    // pending slot looked at.
    bool settled = false;
    if (const task_node* queued = task_list_find(p.task, p.zone, p.zone_id, nullptr)) {
        task_ptr task = task_list_unlink(queued);
        if (z < 0) {
            batchint::trace(4095, "\twtask %s (unregistered zone %s) found in waitlist -> removed\n", p.task, p.zone);
        } else {
            batchint::trace(4095, "\twtask %s (zone %s) found in waitlist -> run_wtask\n", p.task, p.zone);
            make_running(*task);
            zone_slot(z).running = std::move(task);
            slot.pending.reset();
        }
        settled = true;
    } else {
        batchint::trace(4095, "\twtask %s (%s zone %s) not found in waitlist\n", p.task,
                        z >= 0 ? "registered" : "unregistered", p.zone);
        if (z >= 0) {
            ZoneSlot& s = zone_slot(z);
            if (s.running && s.running->command != p.task) {
                batchint::trace(4095, "\tthere is another wtask (%s) running in zone %s ! REMOVED !!!\n",
                                s.running->command.c_str(), p.zone);
                // The zone's record names another command, so it is replaced by one made from the
                // report, keeping the sender of the old one. If that fails, the old record stays
                // for now and the pending slot is tried.
                if (task_ptr task = task_node_from_ref(p, s.running->sender.c_str(), host)) {
                    s.running = std::move(task);
                    settled = true;
                }
            } else if (s.running) {
                batchint::trace(4095, "\twtask %s (zone %s) found in ZonesUsed\n", p.task, p.zone);
                make_running(*s.running);
                slot.pending.reset();
                settled = true;
            } else {
                batchint::trace(4095, "\twtask %s (zone %s) not found in ZonesUsed\n", p.task, p.zone);
            }
        }
    }
    if (!settled) {
        if (slot.pending && slot.pending->command == p.task) {
            if (z >= 0) {
                ZoneSlot& s = zone_slot(z);
                if (s.running)
                    batchint::trace(4095, "\tfreeing old run_wtask %s (zone %s)\n", s.running->command.c_str(), p.zone);
                batchint::trace(4095, "\twtask %s (zone %s) found in DemonList -> run_wtask\n", p.task, p.zone);
                make_running(*slot.pending);
                s.running = std::move(slot.pending);
            } else {
                batchint::trace(4095,
                                "\tCRITICAL ERROR : cmd %s in zone %s found in DemonList, but the workzone is not "
                                "registered !\n\n",
                                p.task, p.zone);
            }
        } else if (slot.pending) {
            batchint::trace(4095, "\tanother task (%s, zone %s) was found in DemonList : wtask ignored\n",
                            slot.pending->command.c_str(), slot.pending->zone.c_str());
        } else {
            batchint::trace(4095, "\twtask %s (zone %s) not found in DemonList : ignored\n", p.task, p.zone);
        }
    }
    waitlist_remove(p.zone, p.zone_id);
}

int Demon_Register(const char* host, int d, const batch_header& msg, batch_header& reply) {
    const int n = static_cast<int>(std::min(msg.refs.size(), static_cast<std::size_t>(std::max(msg.count, 0))));
    const bool known = d >= 0;
    if (known) {
        batchint::trace(4095, "\nRegistered Demon %s [%d] is registering again :\n", host, n);
        reply_header(reply, TVK_REPLY_OK, 0);
    } else {
        batchint::trace(4095, "\nUnregistered Demon %s is registering [%d] :\n", host, n);
        d = register_host(host, n, reply);
    }
    for (int i = 0; i < n; ++i) {
        const batch_task_ref& p = msg.refs[static_cast<std::size_t>(i)];
        if (p.zone[0])
            batchint::trace(4095, "\t(%d) %s [%s] : %s\n", i, p.zone, p.zone_id, p.task);
        else
            batchint::trace(4095, "\t(%d) no task\n", i);
    }
    state().peer = d >= 0 ? d : batchsrv::kPeerUnregistered;
    if (known) stop_places(d, &msg);  // places it no longer reports ended with its restart
    // Tasks stopped by the line above or by an earlier loss of the daemon are reactivated here,
    // and register_place can then find in the queue those the daemon is still running.
    Restart_Task(host);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        const batch_task_ref& p = msg.refs[static_cast<std::size_t>(i)];
        if (!p.zone[0]) continue;
        ++used;
        if (d >= 0) {
            register_place(host, d, p);
            continue;
        }
        batchint::trace(4095, "Demon %s failed to register, but is working on zone %s !\n", host, p.zone);
        // The daemon was refused but its task is running all the same, so the queued copy is
        // removed to keep it from being given to another daemon as well.
        if (const task_node* queued = task_list_find(p.task, p.zone, p.zone_id, nullptr)) {
            batchint::trace(4095, "\t-> removing wtask %s [%s] %s\n", p.zone, p.zone_id, p.task);
            task_list_unlink(queued);
        } else {
            batchint::trace(4095, "\t-> failed to remove wtask %s [%s] %s : not found !\n", p.zone, p.zone_id, p.task);
        }
        waitlist_remove(p.zone, p.zone_id);
    }
    if (DemonSlot* slot = demon(d)) {
        // A report of 4 places with 2 named zones gives used 2 and allowed 4. This replaces
        // whatever the count became while zones were being attributed.
        slot->used = used;
        slot->allowed = n;
    }
    int total = 0, allowed = 0;
    for (const DemonSlot& s : state().demons)
        if (s.registered()) {
            total += s.used;
            allowed += s.allowed;
        }
    batchint::trace(4095,
                    "\nEnd of REGISTER processing :\n\tdemon %s is%sregistered with %d free, %d used / %d total "
                    "workzone usage\n\n",
                    host, d >= 0 ? " " : " not ", allowed - total, total, allowed);
    return TVK_SERVER_SEND;
}

// A message whose sender is not the host it names.
int refuse_sender(int socket, const char* host, batch_header& reply) {
    // Only an IPv4 peer is printed; otherwise the text stays "?". The caller returns straight
    // after, so a refused message neither renews the contact of the named daemon nor changes its
    // tasks.
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    char text[INET_ADDRSTRLEN] = "?";
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET)
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    const int type = batch_header_get()->type;
    batchint::print("(S) Refused type %d from demon %s [%s] : not an address of that host\n", type, host, text);
    batchsrv::journal("Refused type %d from demon %s [%s] : not an address of that host\n\n", type, host, text);
    state().peer = batchsrv::kPeerUnregistered;
    reply_header(reply, TVK_REPLY_ERROR, -31);
    return TVK_SERVER_SEND;
}

bool sets_change_time(int type) { return type != PING && type != 202 && type != 207; }

// Handlers after which the task save file is written again.
bool changes_tasks(int type) {
    switch (type) {
        case TVK_DMN_STARTING: case TVK_DMN_ENDING: case TVK_DMN_ENDTASK: case TVK_DMN_ACKNOWLEDGE:
        case TVK_DMN_REGISTER:
            return true;
        default:
            return false;
    }
}

// Messages that carry the reference their handler reads.
bool needs_ref(int type) { return type == TVK_DMN_ACKNOWLEDGE || type == TVK_DMN_ENDTASK; }

}  // namespace

// Handles one daemon message: the sender is checked first, then type and references, and only then
// are the contact and the tables touched. The result tells the caller whether to send the reply or
// keep the connection in stand-by; a negative code can come from Demon_CheckZone.
int Server_Demon_Message(int socket, batch_header* reply, const char* sender) {
    if (!reply) return -31;
    const batch_header& msg = *batch_header_get();
    const std::string host = sender ? sender : "";
    int d = Find_Demon(host.c_str());
    if (host.empty() || !sender_is_host(socket, host.c_str(), d)) return refuse_sender(socket, host.c_str(), *reply);
    // Default for handlers that leave the reply as it is, such as Demon_Acknowledge when it takes
    // a task from the queue.
    reply_header(*reply, TVK_REPLY_ERROR, 0);
    // The handlers of acknowledge and end-task are given refs[0] without a further test, so a
    // message without a reference must be stopped here.
    if (msg.type == 202 || msg.type == 207 || (needs_ref(msg.type) && (msg.count < 1 || msg.refs.empty()))) {
        reply_header(*reply, TVK_REPLY_ERROR, Server_Unknown_Message(msg, *reply));
        reply->time = state().change_time;
        return TVK_SERVER_SEND;
    }
    // Done before the handler, because an ending message removes the slot.
    if (DemonSlot* slot = demon(d)) update_contact(*slot);
    if (sets_change_time(msg.type)) state().change_time = now();
    int rc = TVK_SERVER_SEND;
    const char* h = host.c_str();
    switch (msg.type) {
        case ASKSOMETHING: rc = Demon_Asking_Something(socket, h, d, *reply); break;
        case TVK_DMN_CHECKZONE: rc = Demon_CheckZone(socket, h, d, msg, *reply); break;
        case TVK_DMN_ACKNOWLEDGE: rc = Demon_Acknowledge(h, d, msg.refs[0], *reply); break;
        case TVK_DMN_ENDTASK: rc = Demon_EndTask(h, d, msg.refs[0], *reply); break;
        case TVK_DMN_STARTING: rc = Demon_Starting(h, d, msg.count, *reply); break;
        case TVK_DMN_ENDING: rc = Demon_Ending(h, d, *reply); break;
        case PING: rc = Demon_Ping(d, *reply); break;
        case TVK_DMN_REGISTER: rc = Demon_Register(h, d, msg, *reply); break;
        default: break;
    }
    if (changes_tasks(msg.type)) Server_Save_Tasks();
    // Set last, since handlers build the reply header anew.
    reply->time = state().change_time;
    return rc;
}

// Copies the task into an execute reply and leaves the task and the queue as they are; the caller
// moves it. The header names the sender of the request, while the record's host is the daemon. On
// -41 the reply is an OK with that code and not a command.
int Demon_Give_Command(batch_header* reply, const task_node* task) {
    if (!reply || !task) return -31;
    reply_header(*reply, TVK_CMD_EXECUTE, 1);
    set_text(reply->host, task->sender);
    try {
        reply->requests.resize(1);
    } catch (const std::bad_alloc&) {
        reply_header(*reply, TVK_REPLY_OK, -41);
        return -41;
    }
    batch_task_request& r = reply->requests[0];
    r.priority = task->priority;
    r.flags = task->flags;
    r.value = task->value;
    r.display = task->display;
    r.submitted = task->submitted;
    r.start = task->start;
    set_text(r.command, task->command);
    set_text(r.zone, task->zone);
    set_text(r.zone_id, task->zone_id.empty() ? std::string(TVK_ANY_ZONE_ID) : task->zone_id);
    set_text(r.host, task->daemon);
    set_text(r.output, task->output);
    return 0;
}

int Zone_Kill_Pending(int d) {
    for (int z = 0; z < batchsrv::kZones; ++z) {
        const ZoneSlot& s = zone_slot(z);
        if (s.in_use() && s.daemon == d && s.kill == 1 && s.command) return z;
    }
    return -1;
}

int Demon_Stand_By_KillDemon(int d) {
    DemonSlot* slot = demon(d);
    // Without a stand-by connection nothing is sent and the flag is not changed, so the daemon can
    // still be told at its next ping.
    if (!slot || slot->socket < 0) return 0;
    batch_header msg;
    reply_kill_demon(msg, slot->host, 0, 0);
    int total = 0;
    const int sent = batchsrv::write_message(slot->socket, msg, total);
    int rc = 0;
    if (sent == total) {
        batchint::trace(128, "(S) send TVK_REPLY_KILLDEMON to %s (stand-by)\n", slot->host.c_str());
        rc = 1;
    } else if (sent < 52) {
        batchint::trace(2048, "(S) Detection du crash d'un demon en stand by : %s [SockHeader -> %d / %d sent]\n",
                        slot->host.c_str(), sent, 52);
    } else {
        batchint::trace(2048, "(S) Detection du crash d'un demon en stand by : %s [SockHTask -> %d / %d sent]\n",
                        slot->host.c_str(), sent - 52, total - 52);
    }
    batchsrv::close_socket(slot->socket);
    // The daemon counts as told even if the write failed. Its contact is renewed, so it has a
    // whole interval plus the margin before it is taken for gone.
    slot->kill = -1;
    slot->contact = now();
    return rc;
}

// Lifts the stop of this host's tasks and of tasks without a daemon, and returns how many. With a
// null or empty host only the second group is handled.
int Restart_Task(const char* host) {
    int count = 0;
    const std::string me = host ? host : "";
    for (task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) {
        if (n->status != TVK_TASK_STOPPED || me.empty() || n->daemon != me) continue;
        make_ready_or_delayed(*n);
        ++count;
        // The zone may have gone elsewhere meanwhile, so it is attributed again with this host
        // preferred, and the task follows the result: no daemon, another one, or the same.
        const int d = Attribute_For_Host(me.c_str(), n->zone.c_str(), n->zone_id.c_str());
        if (d < 0) {
            batchint::trace(240, "\nFailed to attribute task %s (%s, %s) : error %d (was running on %s)\n\n",
                            n->command.c_str(), n->zone.c_str(), n->zone_id.c_str(), d, me.c_str());
            task_set_daemon(*n, "");
        } else if (demon(d)->host != me) {
            batchint::trace(240, "\nChange Attribution : task %s (%s, %s) was running on %s, now on %s\n\n",
                            n->command.c_str(), n->zone.c_str(), n->zone_id.c_str(), me.c_str(),
                            demon(d)->host.c_str());
            task_set_daemon(*n, demon(d)->host);
        } else {
            batchint::trace(240, "Restart task %s (%s, %s) for demon %s\n", n->command.c_str(), n->zone.c_str(),
                            n->zone_id.c_str(), me.c_str());
        }
    }
    // Tasks that lost their daemon in the first loop are no longer Stopped, so they are skipped
    // here and not counted twice.
    for (task_node* n = task_list_next_unattributed(nullptr); n; n = task_list_next_unattributed(n)) {
        if (n->status != TVK_TASK_STOPPED) continue;
        make_ready_or_delayed(*n);
        batchint::trace(240, "Restart unhandled task %s (%s, %s)\n", n->command.c_str(), n->zone.c_str(),
                        n->zone_id.c_str());
        ++count;
    }
    return count;
}

// One pass over the registered daemons. Those without a kept connection are only tested for
// silence; the others get at most one answer, in the order end, kill of a task, zone to check, end
// of stand-by. The result is the number of answers counted.
int Server_Stand_By_Service() {
    int answers = 0;
    const int t = now();
    for (int d = 0; d < batchsrv::kDemons; ++d) {
        DemonSlot& slot = *demon(d);
        if (!slot.registered()) continue;
        const int dt = t - slot.contact;
        if (slot.socket < 0) {
            // With an interval of 30, a silence of 140 seconds is still accepted and one of 141 is
            // not.
            if (dt > 0 && dt > slot.interval + kGoneMargin) {
                state().change_time = t;
                batchint::print("\n\nDemon %s is probably down : not connected since %d seconds\n\n", slot.host.c_str(),
                                dt);
                batchsrv::journal("Demon %s is probably down : not connected since %d seconds\n\n", slot.host.c_str(), dt);
                // A copy, because the name is needed while the slot is being given up. The tasks
                // are stopped first, as that needs the daemon still registered, and the save comes
                // last so that it records the result.
                const std::string host = slot.host;
                stop_host_tasks(d);
                Remove_Host(host.c_str());
                Server_Save_Tasks();
            }
            continue;
        }
        if (slot.kill) {
            answers += Demon_Stand_By_KillDemon(d);
            continue;
        }
        const int z = Zone_Kill_Pending(d);
        if (z >= 0) {
            const ZoneSlot& s = zone_slot(z);
            Demon_Stand_By_KillTask(d, s.zone.c_str(), s.zone_id.c_str(), s.command->c_str());
            ++answers;
            continue;
        }
        const task_node* task = slot.pending ? slot.pending.get() : GetTaskForHost(slot.host.c_str());
        batch_header msg;
        int total = 0;
        if (task) {
            reply_check_zone(msg, *task);
            // The task stays queued or pending whether or not the write succeeds; the daemon's
            // verdict comes over a new connection, so this one is closed.
            if (batchsrv::write_message(slot.socket, msg, total) == total)
                batchint::trace(128, "(S) send TVK_REPLY_CHECKZONE to %s (stand-by)\n", slot.host.c_str());
            batchsrv::close_socket(slot.socket);
            slot.contact = t;
            state().change_time = t;
            ++answers;
        } else if (dt > kStandByEnd) {
            reply_header(msg, TVK_REPLY_OK, 1);
            const int fd = slot.socket;
            if (batchsrv::write_message(slot.socket, msg, total) == total) {
                batchint::trace(2048, "sending OK to end standby [closing socket %d after %d seconds]\n", fd, dt);
                ++answers;
            } else {
                batchint::trace(2048, "failed to send OK ! [demon crashed ?] - socket %d closed after %d seconds\n", fd,
                                dt);
            }
            batchsrv::close_socket(slot.socket);
            slot.contact = t;
        }
    }
    return answers;
}

// Returns 1 when the server may end. The first call after ending is set starts the clock; a call
// with ending cleared resets it to -1, so a later end gets the full time.
int Server_End_Timeout() {
    if (!state().ending) {
        state().end_wait_start = -1;
        return 0;
    }
    const int t = now();
    if (state().end_wait_start < 0) state().end_wait_start = t;
    // The slowest daemon sets the wait: intervals of 20 and 70 give 70, one of 200 gives 115, and
    // no daemon at all gives 10.
    int wait = kEndWaitMin;
    for (const DemonSlot& d : state().demons)
        if (d.registered()) wait = std::max(wait, d.interval);
    wait = std::min(wait, kEndWaitMax);
    if (t - state().end_wait_start <= wait) {
        // A daemon already told to end has kill -1 and is still waited for until it leaves the
        // table. When no registered daemon has the flag, the server may end at once.
        for (const DemonSlot& d : state().demons)
            if (d.registered() && d.kill) return 0;
        return 1;
    }
    batchint::trace(2048, "(S) Server ending : timeout (%d secs) reached !\n", wait);
    for (const DemonSlot& d : state().demons)
        if (d.registered()) batchint::trace(2048, "\tdemon %s did not answer in time\n", d.host.c_str());
    return 1;
}
