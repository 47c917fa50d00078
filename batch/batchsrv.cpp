/*
 * Answers the messages that clients and daemons send to the batch queue server. Server_Serve waits
 * on the listening socket, and Server_Serve_Ready takes a group of connections, builds a reply for
 * each message, has the tasks saved once and then sends the replies. A message is read into the
 * one buffer behind batch_header_get, so it has to be handled before the next is read. Command
 * handlers fill a reply and return 0, or return a negative code that Server_Client_Command turns
 * into an error reply. The handlers share one State object with the daemon slots, the zone slots,
 * the kind of peer and the ending flag. Server_Init comes before serving and Server_End after it.
 */
#include "batch/batchsrv.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchsrvint.h"
#include "batch/batchwire.h"
#include "batch/queueidx.h"
#include "batch/waitlist.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"

using batchsrv::DemonSlot;
using batchsrv::ZoneSlot;
using batchsrv::state;

namespace {

// Time allowed for one whole request to arrive; read_request makes it a deadline 8 * 1000 = 8000
// milliseconds ahead.
constexpr int kAcceptSeconds = 8;
// A stopped task gets a restart time this far ahead of the clock: stopped at second 1000, its
// restart is 1060.
constexpr int kStopSeconds = 60;
constexpr int kTraceCommands = 16;
constexpr int kTraceReplies = 64;
// Governs the journal file: Server_Debug opens or closes the file by this bit, and journal()
// writes only while it is set.
constexpr int kTraceJournal = 8192;
// What a client may set; TVK_FLAG_ONTOP is the server's own.
constexpr int kClientFlags = TVK_FLAG_MINIMIZED | TVK_FLAG_LOGFILE | TVK_FLAG_PAUSED | TVK_FLAG_STOPPED;
constexpr char kJournalName[] = "batch.dbg";

// The one state object of the process; batchsrv::state() gives out a reference to it, so a change
// made through either is seen by both.
batchsrv::State server;

// The peers the server answers, worked out once from TVK_BATCH_ALLOW.
struct AllowList {
    // While this is false, Server_Peer_Allowed reads the list before it judges a peer.
    bool known = false;
    bool local = true;                 // the loopback addresses and this host's own
    std::vector<std::uint32_t> addresses;  // network order
} allow;

// Set when the message read may not be taken: the code of the error reply.
int refusal = 0;

int now() { return static_cast<int>(tvk::clock_now()); }

// The result is a static buffer, so it stays valid after the call. When the name cannot be found,
// sock_host_name leaves "none" there, and that goes out as the host of the replies.
const char* local_host() {
    static char name[128];
    sock_host_name(name, sizeof name);
    return name;
}

using batchsrv::reply_header;
using batchsrv::set_text;

// The code travels in the count field, so the count of an error reply is not a number of records.
void reply_error(batch_header& reply, int code) { reply_header(reply, TVK_REPLY_ERROR, code); }

// Returns a reference that may be the argument itself, so a temporary given here must outlive the
// use of the result.
const std::string& id_or_any(const std::string& id) {
    static const std::string any = TVK_ANY_ZONE_ID;
    return id.empty() ? any : id;
}

// Zones met so far: by directory, their identities.
class ZonesMet {
public:
    // Identities are kept in a list under the directory key because they are compared by
    // workzone_number_match, not by plain equality. Two identities that do not match count as two
    // zones even in the same directory.
    bool met(const std::string& zone, const std::string& identity) const {
        auto it = ids_.find(tvk::directory_key(zone));
        if (it == ids_.end()) return false;
        return std::any_of(it->second.begin(), it->second.end(), [&](const std::string& id) {
            return workzone_number_match(identity.c_str(), id.c_str()) == 1;
        });
    }
    // Does not look for duplicates; a repeated pair only makes the scan in met() longer.
    void add(const std::string& zone, const std::string& identity) { ids_[tvk::directory_key(zone)].push_back(identity); }

private:
    std::unordered_map<std::string, std::vector<std::string>> ids_;
};

// The records of a message that are really there.
template <typename T>
std::size_t records(const batch_header& h, const std::vector<T>& array) {
    // The smaller of the count claimed and the records present: a count of 5 with 3 records gives
    // 3. Zero and negative counts give 0, which also keeps a negative count from becoming a huge
    // size_t.
    return h.count > 0 ? std::min(array.size(), static_cast<std::size_t>(h.count)) : 0;
}

// Null for an index outside the table, so the daemon index of a zone that has none (negative) can
// be passed straight in. A slot that is returned may still be unregistered.
DemonSlot* demon(int d) { return d >= 0 && d < batchsrv::kDemons ? &server.demons[static_cast<std::size_t>(d)] : nullptr; }

// A null task matches nothing, so empty pending and running slots can be passed unchecked.
bool same_task(const task_node* n, const char* command, const char* zone, const char* identity) {
    return n && n->command == command && task_zone_is(n->zone, n->zone_id, zone, identity);
}

// A task given to a daemon and not yet acknowledged; -1 when none.
int pending_holder(const char* command, const char* zone, const char* identity) {
    for (int d = 0; d < batchsrv::kDemons; ++d)
        if (same_task(demon(d)->pending.get(), command, zone, identity)) return d;
    return -1;
}

// A task may be in the waiting list, in a daemon's pending slot or in a zone's running slot. With
// a search of the list alone, a task already handed out could be queued a second time.
bool is_known_task(const char* command, const char* zone, const char* identity) {
    if (task_list_find(command, zone, identity, nullptr)) return true;
    if (pending_holder(command, zone, identity) >= 0) return true;
    for (const ZoneSlot& s : server.zones)
        if (same_task(s.running.get(), command, zone, identity)) return true;
    return false;
}

// Only a start time of 0 makes the task ready. Any other value makes it delayed, even a time
// already past, since the clock is not looked at here.
void make_ready_or_delayed(task_node& n) { task_set_status(n, n.start ? TVK_TASK_DELAYED : TVK_TASK_READY); }

// ---- allow-list

// Appends the IPv4 addresses of a numeric address or a host name; false when it names none.
bool add_addresses(const std::string& name) { return batchsrv::resolve_host(name, allow.addresses); }

void read_allow_list() {
    allow = AllowList{};
    // Set whether or not the names below can be resolved, so that host lookups are not repeated
    // for each connection.
    allow.known = true;
    const char* value = Wgetenv("TVK_BATCH_ALLOW");
    if (value) {
        for (const std::string& entry : tvk::path_list_entries(value))
            if (!add_addresses(entry)) batchint::print("(S) TVK_BATCH_ALLOW : host %s not found\n", entry.c_str());
        // One address found is enough to switch the local rule off: loopback peers are then
        // answered only if the list names them too.
        allow.local = allow.addresses.empty();
        // A list that names nobody would shut every peer out, the server's own programs too.
        if (allow.local)
            batchint::print("(S) TVK_BATCH_ALLOW names no address : only this host is answered\n");
    }
    // This host's own programs may reach it through its name, which need not be a loopback address.
    if (allow.local) add_addresses(local_host());
}

// Text for messages only: "?" when the peer cannot be asked, "local" for a family other than IPv4,
// else the numeric address.
std::string peer_text(int socket) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return "?";
    if (peer.ss_family != AF_INET) return "local";
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    return text;
}

// ---- task lists

// Status lines and task lines open with the same seven integers and task text.
template <typename Line>
void status_fields(Line& s, const task_node& n) {
    s.status = n.status;
    s.priority = n.priority;
    s.flags = n.flags;
    s.value = n.value;
    s.display = n.display;
    s.submitted = n.submitted;
    s.start = n.start;
    set_text(s.task, n.command);
}

void line_fields(batch_task_line& l, const task_node& n) {
    status_fields(l, n);
    set_text(l.zone, n.zone);
    set_text(l.zone_id, id_or_any(n.zone_id));
}

// The zone's task list of a list-by-zone or kill-zone reply.
int Make_TaskList(const char* zone, const char* identity, int kill, batch_header& reply, int type) {
    // The count starts at 0 and is set at the end, when the status lines are known. If memory runs
    // out, -41 is returned and the half-filled reply is not meant to be sent.
    reply_header(reply, type, 0);
    try {
        reply.host_zones.resize(1);
        batch_host_zone& head = reply.host_zones[0];
        const int z = Find_Zone(zone, identity);
        const ZoneSlot* slot = z >= 0 ? &server.zones[static_cast<std::size_t>(z)] : nullptr;
        const DemonSlot* d = slot ? demon(slot->daemon) : nullptr;
        set_text(head.host, d ? d->host : std::string());
        set_text(head.zone, zone);
        set_text(head.zone_id, identity ? identity : TVK_ANY_ZONE_ID);
        head.a = waitlist_mode_get();
        head.b = 0;
        const task_node* first = nullptr;
        if (slot && slot->running) {
            // With kill set, a running task whose zone is already marked to be killed is left out.
            // The pending slot is not looked at in that case either, since the zone does have a
            // running task.
            if (!kill || !slot->kill) first = slot->running.get();
        } else if (d && d->pending && task_zone_is(d->pending->zone, d->pending->zone_id, zone, identity)) {
            // A daemon has one pending slot for all its zones, so its task is taken only when it
            // belongs to the zone asked for.
            first = d->pending.get();
        }
        if (first) {
            batch_task_status s;
            status_fields(s, *first);
            // Priority -1 and start 0 tell the reader of the reply that this line is the running
            // task. A task from the pending slot keeps its own values: slot->running is null then
            // and the test fails.
            if (first == (slot ? slot->running.get() : nullptr)) {
                s.priority = -1;
                s.start = 0;
            }
            reply.statuses.push_back(s);
        }
        // The waiting tasks follow in the order of the list, after the running or pending one.
        for (const task_node* n = task_list_next_for_zone(zone, identity, nullptr); n;
             n = task_list_next_for_zone(zone, identity, n)) {
            batch_task_status s;
            status_fields(s, *n);
            reply.statuses.push_back(s);
        }
    } catch (const std::bad_alloc&) {
        return -41;
    }
    // Counts the status lines only; the head record in host_zones is not included.
    reply.count = static_cast<int>(reply.statuses.size());
    return 0;
}

// ---- handlers

int Server_Execute(batch_header& msg, batch_header& reply) {
    UnhandledZones();
    const std::size_t n = records(msg, msg.requests);
    reply_header(reply, TVK_REPLY_EXECUTE, static_cast<int>(n));
    try {
        // One answer for each request, at the same index. A request dropped as a duplicate leaves
        // its answer as resize made it, so the positions still agree.
        reply.host_zones.resize(n);
    } catch (const std::bad_alloc&) {
        return -41;
    }
    if (batch_trace(kTraceJournal) && n > 0) {
        batchsrv::journal("Server received %d commands for zone %s\n", static_cast<int>(n), msg.requests[0].zone);
        for (std::size_t i = 0; i < n; ++i) {
            const int f = msg.requests[i].flags;
            batchsrv::journal("\t%s - %c\n", msg.requests[i].command,
                              f & TVK_FLAG_PAUSED ? 'P' : (f & TVK_FLAG_STOPPED ? 'S' : 'W'));
        }
        batchsrv::journal("\n");
    }
    bool failed = false;
    for (std::size_t i = 0; i < n; ++i) {
        batch_task_request& r = msg.requests[i];
        batch_host_zone& out = reply.host_zones[i];
        // r refers to the message itself, so queue_task and the second loop below both see the
        // masked flags.
        r.flags &= kClientFlags;
        // Negative priorities are raised to 0; Make_TaskList uses -1 to mark the running task.
        r.priority = std::max(r.priority, 0);
        if (is_known_task(r.command, r.zone, r.zone_id)) {
            batchint::trace(kTraceCommands, "Invalid command DISCARDED : cmd '%s' in zone '%s' [%s]\n\n", r.command,
                            r.zone, r.zone_id);
            // Without this the second loop would find the task queued earlier and pause or stop it
            // on behalf of a discarded duplicate. A duplicate does not count as a failure.
            r.flags = 0;
            continue;
        }
        set_text(out.zone, r.zone);
        set_text(out.zone_id, r.zone_id);
        bool give_now;
        // A paused or stopped task gets a host now only if its zone already has a daemon, as it
        // cannot run yet. Any other task gets one if it has no start time; a delayed task is
        // queued with no host.
        if (r.flags & (TVK_FLAG_PAUSED | TVK_FLAG_STOPPED)) {
            int z = Find_Zone(r.zone, r.zone_id);
            give_now = z >= 0 && server.zones[static_cast<std::size_t>(z)].daemon >= 0;
        } else {
            give_now = r.start == 0;
        }
        int d = give_now ? Attribute_For_Host(r.host, r.zone, r.zone_id) : -1;
        const DemonSlot* slot = demon(d);
        std::string host = slot ? slot->host : std::string();
        if (slot) {
            set_text(out.host, host);
            out.a = r.start ? TVK_TASK_DELAYED : TVK_TASK_READY;
        }
        // Every failure is reported: a client told all went well would not submit again, and
        // submitting again is safe, a task already queued being dropped as a duplicate. A queue that
        // holds as many tasks as the save file keeps takes no more.
        if (task_count() >= TVK_MOST_QUEUED || queue_task(r, msg.host, slot ? host.c_str() : nullptr) != 0) {
            failed = true;
            // Takes back the host and state written above, so that the answer names no daemon for
            // a task that was not queued. The loop goes on with the remaining requests.
            set_text(out.host, std::string());
            out.a = 0;
        }
    }
    // Statuses are set in a second pass, once the whole message is queued, because the spreading
    // rules look at the tasks of a zone together and in their order.
    bool paused = false, stopped = false;
    for (std::size_t i = 0; i < n; ++i) {
        const batch_task_request& r = msg.requests[i];
        if (!(r.flags & (TVK_FLAG_PAUSED | TVK_FLAG_STOPPED))) continue;
        task_node* t = task_list_find(r.command, r.zone, r.zone_id, nullptr);
        if (!t) continue;
        // Paused wins when a request carries both flags. The flag is taken off the task once the
        // status says the same.
        if (r.flags & TVK_FLAG_PAUSED) {
            task_set_status(*t, TVK_TASK_PAUSED);
            task_set_flags(*t, t->flags & ~TVK_FLAG_PAUSED);
            paused = true;
        } else {
            task_set_status(*t, TVK_TASK_STOPPED);
            t->restart = now() + kStopSeconds;
            task_set_flags(*t, t->flags & ~TVK_FLAG_STOPPED);
            stopped = true;
        }
    }
    // Pausing is spread first because zone_stop_spread leaves paused tasks alone. Take ready,
    // paused, stopped: pausing first gives ready, paused, paused, and nothing is left to stop. The
    // other order would also have stopped the first task.
    if (paused) zone_pause_spread(nullptr, nullptr, nullptr);
    if (stopped) zone_stop_spread(nullptr, nullptr);
    // One failure makes the whole answer an error, yet the tasks that were queued stay queued.
    return failed ? -41 : 0;
}

// Searches the waiting list only; a task in a daemon's pending slot is found by pending_holder.
task_node* find_ref_task(const batch_task_ref& r) { return task_list_find(r.task, r.zone, r.zone_id, nullptr); }

}  // namespace

// Pauses a waiting task and those behind it in its zone. Returns -23 when the task is neither
// waiting nor pending, -31 when its status is not ready, delayed or stopped, and -24 when a daemon
// has been given it but has not yet acknowledged it.
int Suspend_Task(const batch_task_ref& r) {
    task_node* t = find_ref_task(r);
    const int holder = pending_holder(r.task, r.zone, r.zone_id);
    if (!t && holder < 0) {
        batchint::trace(kTraceCommands, "(S) Suspend : task '%s' in zone '%s' [%s] not found !\n", r.task, r.zone,
                        r.zone_id);
        return -23;
    }
    if (t && t->status != TVK_TASK_READY && t->status != TVK_TASK_DELAYED && t->status != TVK_TASK_STOPPED) {
        batchint::trace(kTraceCommands, "(S) Suspend : task '%s' in zone '%s' [%s] has an invalid status (%s) !\n",
                        r.task, r.zone, r.zone_id, batch_status_name(t->status));
        return -31;
    }
    if (holder >= 0) {
        batchint::trace(kTraceCommands, "(S) Suspend : task '%s' in zone '%s' [%s] is about to be run ! (%s)\n", r.task,
                        r.zone, r.zone_id, demon(holder)->host.c_str());
        return -24;
    }
    // t cannot be null here: no task and no holder ended at the first test, and any holder ended
    // at the one just above.
    batchint::trace(kTraceCommands, "(S) Suspending task '%s' in zone '%s' [%s]\n", r.task, r.zone, r.zone_id);
    task_set_status(*t, TVK_TASK_PAUSED);
    zone_pause_spread(r.zone, r.zone_id, t);
    return 0;
}

// Makes a paused task ready or delayed again and does the same for the paused tasks ahead of it in
// the zone; those behind it stay paused. Returns -23 when the task is not waiting and -31 when it
// is not paused.
int Resume_Task(const batch_task_ref& r) {
    task_node* t = find_ref_task(r);
    if (!t) {
        batchint::trace(kTraceCommands, "(S) Resume : task '%s' in zone '%s' [%s] not found !\n", r.task, r.zone,
                        r.zone_id);
        return -23;
    }
    if (t->status != TVK_TASK_PAUSED) {
        batchint::trace(kTraceCommands, "(S) Resume : task '%s' in zone '%s' [%s] has an invalid status (%s) !\n",
                        r.task, r.zone, r.zone_id, batch_status_name(t->status));
        return -31;
    }
    make_ready_or_delayed(*t);
    // A restart time still set means that the task was stopped before it was paused, since
    // Suspend_Task leaves that field alone.
    if (t->restart) {
        // If the task names a daemon that Is_Demon does not know, it goes back to stopped with a
        // fresh 60 seconds instead of becoming ready. Otherwise the restart time is dropped and
        // the status chosen above stands.
        if (!t->daemon.empty() && !Is_Demon(t->daemon.c_str())) {
            task_set_status(*t, TVK_TASK_STOPPED);
            t->restart = now() + kStopSeconds;
        } else {
            t->restart = 0;
        }
    }
    batchint::trace(kTraceCommands, "(S) Resuming task '%s' in zone '%s' [%s] : new status = %s\n", r.task, r.zone,
                    r.zone_id, batch_status_name(t->status));
    zone_resume_spread(r.zone, r.zone_id, t);
    return 0;
}

namespace {

// On failure the reply is left as it was; the caller builds the error reply from the code
// returned.
int Server_Suspend(const batch_task_ref& r, batch_header& reply) {
    const int rc = Suspend_Task(r);
    if (rc == 0) reply_header(reply, TVK_REPLY_OK, 0);
    return rc;
}

int Server_Resume(const batch_task_ref& r, batch_header& reply) {
    const int rc = Resume_Task(r);
    if (rc == 0) reply_header(reply, TVK_REPLY_OK, 0);
    return rc;
}

// Prints on the server's own output; the client that asked gets only an OK reply.
void Debug_Zone(const batch_host_zone& r) {
    const int z = Find_Zone(r.zone, r.zone_id);
    batchint::print("\nDEBUG zone %s :\n", r.zone);
    const char* listed = waitlist_contains(r.zone, r.zone_id) ? " " : " not ";
    if (z < 0) {
        batchint::print("\tzone %s [%s] is not attributed !\n", r.zone, r.zone_id);
        batchint::print("\t%s%sfound in the waiting zones's list\n", r.zone, listed);
    } else {
        const ZoneSlot& s = server.zones[static_cast<std::size_t>(z)];
        const DemonSlot* d = demon(s.daemon);
        if (!d)
            batchint::print("\tzone %s [%s] registered, but not attributed\n", r.zone, r.zone_id);
        else
            batchint::print("\tzone %s [%s] attributed to %s\n", r.zone, r.zone_id, d->host.c_str());
        batchint::print("\t%s%sfound in the waiting zones's list\n", r.zone, listed);
        if (d) {
            if (s.running)
                batchint::print("\ttask running : %s - %s (sent = %d, kill = %d)\n", s.running->command.c_str(),
                                batch_status_name(s.running->status), s.sent, s.kill);
            else if (s.command)
                batchint::print("\ttask active : %s (sent = %d, kill = %d)\n", s.command->c_str(), s.sent, s.kill);
            else
                batchint::print("\tno task info (sent = %d, kill = %d)\n", s.sent, s.kill);
        }
        // The check table is indexed by daemon first and zone slot second. An entry may stand for
        // a daemon slot with no registration, hence the substitute name.
        for (int i = 0; i < batchsrv::kDemons; ++i) {
            std::uint8_t c = server.check[static_cast<std::size_t>(i)][static_cast<std::size_t>(z)];
            if (c == batchsrv::kCheckUnknown) continue;
            const DemonSlot* o = demon(i);
            batchint::print("%s %s access this workzone\n", o->registered() ? o->host.c_str() : "unknown demon",
                            c == batchsrv::kCheckUsable ? "can" : "cannot");
        }
    }
    for (const task_node* n = task_list_next_for_zone(r.zone, r.zone_id, nullptr); n;
         n = task_list_next_for_zone(r.zone, r.zone_id, n))
        batchint::print("\t\t%s - %s [%s]\n", n->command.c_str(), batch_status_name(n->status), n->daemon.c_str());
}

void Debug_Host(const batch_host_zone& r) {
    // An empty host in the record means the machine the server runs on.
    const char* host = r.host[0] ? r.host : local_host();
    batchint::print("\nDEBUG host %s :\n", host);
    const int d = Find_Demon(host);
    if (d < 0) {
        batchint::print("\tdemon %s is not registered !\n", host);
        return;
    }
    const DemonSlot& slot = *demon(d);
    batchint::print("\t%s (demon %d) : %d / %d zones used, killdemon = %d\n", host, d, slot.used, slot.allowed,
                    slot.kill);
    batchint::print("\t%sonnected since %d seconds\n", slot.socket >= 0 ? "c" : "not c", now() - slot.contact);
    if (const task_node* p = slot.pending.get())
        batchint::print("\twaiting for demon to acknowledge cmd %s on zone %s [%s] : status %s\n", p->command.c_str(),
                        p->zone.c_str(), p->zone_id.c_str(), batch_status_name(p->status));
    // The state of a zone is printed only if this daemon has it, but the access check is printed
    // for every zone in use, so zones of other daemons can appear here too.
    for (int z = 0; z < batchsrv::kZones; ++z) {
        const ZoneSlot& s = server.zones[static_cast<std::size_t>(z)];
        if (!s.in_use()) continue;
        if (s.daemon == d) {
            if (s.running)
                batchint::print("\tzone %s [%s] : run_wtask = %s (cmd = %s), sent = %d, kill = %d, status %s\n",
                                s.zone.c_str(), s.zone_id.c_str(), s.running->command.c_str(),
                                s.command ? s.command->c_str() : "???", s.sent, s.kill,
                                batch_status_name(s.running->status));
            else if (s.command)
                batchint::print("\tzone %s [%s] : cmd = %s, sent = %d, kill = %d [%c]\n", s.zone.c_str(),
                                s.zone_id.c_str(), s.command->c_str(), s.sent, s.kill, s.sent ? 'S' : 'W');
            else
                batchint::print("\tzone %s [%s] : no task info (sent = %d, kill = %d)\n", s.zone.c_str(),
                                s.zone_id.c_str(), s.sent, s.kill);
        }
        std::uint8_t c = server.check[static_cast<std::size_t>(d)][static_cast<std::size_t>(z)];
        if (c != batchsrv::kCheckUnknown)
            batchint::print("Checked zone %s [%s] : %s access it\n", s.zone.c_str(), s.zone_id.c_str(),
                            c == batchsrv::kCheckUsable ? "can" : (c == batchsrv::kCheckInvalid ? "cannot" : "???"));
    }
}

// Takes the new trace mask from the record's a field and brings the journal file into line with it
// before the mask is set. Then it prints the state of the zone named, or of the host when the zone
// is empty.
int Server_Debug(const batch_host_zone& r, batch_header& reply) {
    reply_header(reply, TVK_REPLY_OK, 0);
    int mask = r.a;
    if (server.journal && !(mask & kTraceJournal)) tvk::close_file(server.journal);
    if (!server.journal && (mask & kTraceJournal)) {
        server.journal = tvk::open_file(kJournalName, "a");
        if (!server.journal) {
            batchint::print("\n\tFAILED to create debug file %s !\n\n", kJournalName);
            // The bit is removed so that the mask in force does not claim a journal that could not
            // be opened: 8208 (8192 + 16) becomes 16.
            mask &= ~kTraceJournal;
        }
    }
    batchint::print("Debug Level : %lu -> %lu\n", static_cast<unsigned long>(static_cast<unsigned>(batch_trace_get())),
                    static_cast<unsigned long>(static_cast<unsigned>(mask)));
    batch_trace_set(mask);
    if (r.zone[0])
        Debug_Zone(r);
    else
        Debug_Host(r);
    batchint::print("\n");
    if (int n = waitlist_count()) {
        batchint::print("Unregistered Zones (%d) :\n", n);
        char id[9];
        // The zone and the identity of one entry together lead to the next, so id must not be
        // changed inside the loop.
        for (const char* z = waitlist_next(nullptr, id); z; z = waitlist_next(z, id))
            batchint::print("\t%s [%s]\n", z, id);
        batchint::print("\n");
    }
    return 0;
}

}  // namespace

// Lists the running tasks of the daemon's zones, then its unacknowledged task, then the waiting
// tasks meant for the host. For a host that is not registered, only the last group can have
// entries.
int ListTaskByHost(const char* host_name, batch_header& reply) {
    reply_header(reply, TVK_REPLY_LISTBYHOST, 0);
    const std::string host = host_name ? host_name : "";
    const int d = Find_Demon(host.c_str());
    try {
        // Holds pointers into the task tables, so nothing may add, move or free a task until the
        // lines are filled in.
        std::vector<const task_node*> listed;
        for (const ZoneSlot& s : server.zones)
            if (d >= 0 && s.in_use() && s.daemon == d && s.running) listed.push_back(s.running.get());
        if (const DemonSlot* slot = demon(d); slot && slot->pending) {
            const task_node& p = *slot->pending;
            const int z = Find_Zone(p.zone.c_str(), p.zone_id.c_str());
            // Keeps the pending task from being listed twice when the same task already stands as
            // the running one of a zone.
            bool shown = std::any_of(listed.begin(), listed.end(), [&](const task_node* n) {
                return same_task(n, p.command.c_str(), p.zone.c_str(), p.zone_id.c_str());
            });
            // The pending task is listed only while its zone is still attributed to this daemon.
            if (z >= 0 && server.zones[static_cast<std::size_t>(z)].daemon == d && !shown) listed.push_back(&p);
        }
        for (const task_node* n = task_list_next_for_host(host.c_str(), nullptr); n;
             n = task_list_next_for_host(host.c_str(), n))
            listed.push_back(n);
        reply.lines.resize(listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i) line_fields(reply.lines[i], *listed[i]);
    } catch (const std::bad_alloc&) {
        return -41;
    }
    reply.count = static_cast<int>(reply.lines.size());
    return 0;
}

// Kill is passed as 1, so a running task whose zone is marked to be killed no longer shows in the
// list.
int Server_ListByZone(const batch_host_zone& r, batch_header& reply) {
    return Make_TaskList(r.zone, r.zone_id, 1, reply, TVK_REPLY_LISTBYZONE);
}

// Removes the waiting tasks of a zone and takes it off the waiting list of zones. With kill set,
// the active task is dealt with as well; without it, the zone slot and what runs there are left
// alone.
int Server_Delete_Zone(const char* zone_name, const char* identity, int kill, batch_header& reply) {
    // Copies, because the caller's text may belong to a task or slot that is freed further down.
    const std::string zone = zone_name ? zone_name : "";
    const std::string id = identity ? identity : TVK_ANY_ZONE_ID;
    batchsrv::journal("Server deleting workzone %s (kill_active = %d)\n\n", zone.c_str(), kill);
    // Built before the deletion, so that the reply can still list the tasks about to go.
    if (int rc = Make_TaskList(zone.c_str(), id.c_str(), 1, reply, TVK_REPLY_KILLZONE)) return rc;
    task_list_delete_zone(zone.c_str(), id.c_str());
    const int z = Find_Zone(zone.c_str(), id.c_str());
    if (kill && z >= 0) {
        ZoneSlot& s = server.zones[static_cast<std::size_t>(z)];
        // Something was sent to the daemon for this zone, so the daemon has to be told. If its
        // stand-by connection is open the order goes out at once, otherwise the zone is marked. If
        // nothing was sent, releasing the slot is enough.
        if (s.sent) {
            DemonSlot* d = demon(s.daemon);
            if (d && d->socket >= 0)
                Demon_Stand_By_KillTask(s.daemon, s.zone.c_str(), s.zone_id.c_str(), s.command ? s.command->c_str() : "");
            else
                s.kill = 1;
        } else {
            ReleaseZone(zone.c_str(), id.c_str());
        }
    }
    waitlist_remove(zone.c_str(), id.c_str());
    return 0;
}

int Make_DemonList(batch_header& reply) {
    reply_header(reply, TVK_REPLY_LISTHOSTS, 0);
    try {
        for (const DemonSlot& d : server.demons) {
            if (!d.registered()) continue;
            batch_host_zone r;
            set_text(r.host, d.host);
            set_text(r.zone_id, std::string(TVK_ANY_ZONE_ID));
            // a and b carry the zones in use and the zones allowed.
            r.a = d.used;
            r.b = d.allowed;
            reply.host_zones.push_back(r);
        }
    } catch (const std::bad_alloc&) {
        return -41;
    }
    reply.count = static_cast<int>(reply.host_zones.size());
    return 0;
}

// Lists the zones that have a slot, then those known only through their waiting tasks. The second
// group has an empty host.
int Make_ZoneList(batch_header& reply) {
    reply_header(reply, TVK_REPLY_LISTZONES, 0);
    try {
        auto add = [&](const std::string& host, const std::string& zone, const std::string& id) {
            batch_host_zone r;
            set_text(r.host, host);
            set_text(r.zone, zone);
            set_text(r.zone_id, id_or_any(id));
            // a carries the code worked out by Zone_State, 0 to 6.
            r.a = Zone_State(zone.c_str(), id.c_str());
            reply.host_zones.push_back(r);
        };
        ZonesMet listed;
        for (const ZoneSlot& s : server.zones) {
            if (!s.in_use()) continue;
            const DemonSlot* d = demon(s.daemon);
            add(d ? d->host : std::string(), s.zone, s.zone_id);
            listed.add(s.zone, id_or_any(s.zone_id));
        }
        for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) {
            // A zone with several waiting tasks gets one line: its first task adds it to the zones
            // met and the later ones are passed over here.
            if (Find_Zone(n->zone.c_str(), n->zone_id.c_str()) >= 0 || listed.met(n->zone, n->zone_id)) continue;
            add(std::string(), n->zone, n->zone_id);
            listed.add(n->zone, id_or_any(n->zone_id));
        }
    } catch (const std::bad_alloc&) {
        return -41;
    }
    reply.count = static_cast<int>(reply.host_zones.size());
    return 0;
}

// Only raises the flag, so the reply still goes out; Server_Serve leaves its loop later, when
// Server_End_Timeout allows it. The daemons are not marked, unlike in Server_KillAll.
int Server_KillServer(batch_header& reply) {
    batchint::trace(kTraceCommands, "(S) recv TVK_CMD_KILLSERVER : the server is ending\n");
    server.ending = true;
    reply_header(reply, TVK_REPLY_OK, 0);
    return 0;
}

int Server_KillAll(batch_header& reply) {
    // A daemon whose kill value is already -1 keeps it; the other registered ones are marked with
    // 1.
    for (DemonSlot& d : server.demons)
        if (d.registered() && d.kill != -1) d.kill = 1;
    batchint::trace(kTraceCommands, "(S) recv TVK_CMD_KILLALL : the server is ending\n");
    server.ending = true;
    reply_header(reply, TVK_REPLY_OK, 0);
    return 0;
}

// Reached through the type TVK_VERSION_ERROR, which read_request puts in the message when reading
// gave -13.
int Server_Version_Error(batch_header& /*reply*/) {
    server.peer = batchsrv::kPeerUnregistered;
    return -13;
}

int Server_Unknown_Message(const batch_header& msg, batch_header& /*reply*/) {
    batchint::trace(3072, "(Server_Make_Message) unknown type %d sent by %s\n", msg.type, msg.host);
    server.peer = batchsrv::kPeerUnregistered;
    return -31;
}

namespace {

int Server_KillZone(const batch_host_zone& r, batch_header& reply) {
    return Server_Delete_Zone(r.zone, r.zone_id, r.a, reply);
}

int Server_ListByHost(const batch_host_zone& r, batch_header& reply) { return ListTaskByHost(r.host, reply); }

// Sets the mark in the daemon's slot and sends it nothing here. Returns -21 for a host with no
// registered daemon.
int Server_KillDemon(const batch_host_zone& r, batch_header& reply) {
    const int d = Find_Demon(r.host);
    if (d < 0) return -21;
    demon(d)->kill = 1;
    reply_header(reply, TVK_REPLY_OK, 0);
    return 0;
}

int Server_ZoneOnTop(const batch_host_zone& r, batch_header& reply) {
    task_list_zone_on_top(r.zone, r.zone_id);
    UnhandledZones();
    reply_header(reply, TVK_REPLY_OK, 0);
    return 0;
}

// Types that carry one record the handler reads.
bool needs_record(int type) {
    // dispatch reads element 0 of the message's records for these types without a check, so a new
    // type whose handler does the same must be added here.
    switch (type) {
        case TVK_CMD_SUSPEND: case TVK_CMD_RESUME: case TVK_CMD_DEBUG: case TVK_CMD_LISTBYHOST:
        case TVK_CMD_LISTBYZONE: case TVK_CMD_KILLZONE: case TVK_CMD_KILLDEMON: case TVK_CMD_ZONEONTOP:
            return true;
        default:
            return false;
    }
}

// Not the same set as in changes_tasks: killing a daemon or the server moves the change time
// without a save, and putting a zone on top is saved without moving the time.
bool sets_change_time(int type) {
    switch (type) {
        case TVK_CMD_EXECUTE: case TVK_CMD_SUSPEND: case TVK_CMD_RESUME: case TVK_CMD_KILLZONE:
        case TVK_CMD_KILLDEMON: case TVK_CMD_KILLSERVER: case TVK_CMD_KILLALL:
            return true;
        default:
            return false;
    }
}

// Commands after which the task save file is written again.
bool changes_tasks(int type) {
    switch (type) {
        case TVK_CMD_EXECUTE: case TVK_CMD_SUSPEND: case TVK_CMD_RESUME: case TVK_CMD_KILLZONE: case TVK_CMD_ZONEONTOP:
            return true;
        default:
            return false;
    }
}

// Handlers read the record they need only when it came.
bool record_missing(const batch_header& msg) {
    if (!needs_record(msg.type)) return false;
    // Suspend and resume carry their record in refs, the other types of needs_record in
    // host_zones; a record in the wrong array counts as missing.
    const bool with_ref = msg.type == TVK_CMD_SUSPEND || msg.type == TVK_CMD_RESUME;
    if ((with_ref ? records(msg, msg.refs) : records(msg, msg.host_zones)) > 0) return false;
    batchint::trace(3072, "(Server_Make_Message) type %d from %s without its record\n", msg.type, msg.host);
    return true;
}

// Returns 0 with the reply filled in, or a negative code. The message is not const because
// Server_Execute masks flags and raises priorities in it.
int dispatch(batch_header& msg, batch_header& reply) {
    switch (msg.type) {
        case TVK_CMD_EXECUTE: return Server_Execute(msg, reply);
        case TVK_CMD_SUSPEND: return Server_Suspend(msg.refs[0], reply);
        case TVK_CMD_RESUME: return Server_Resume(msg.refs[0], reply);
        case TVK_CMD_DEBUG: return Server_Debug(msg.host_zones[0], reply);
        case TVK_CMD_LISTBYHOST: return Server_ListByHost(msg.host_zones[0], reply);
        case TVK_CMD_LISTBYZONE: return Server_ListByZone(msg.host_zones[0], reply);
        case TVK_CMD_KILLZONE: return Server_KillZone(msg.host_zones[0], reply);
        case TVK_CMD_KILLDEMON: return Server_KillDemon(msg.host_zones[0], reply);
        case TVK_CMD_KILLALL: return Server_KillAll(reply);
        case TVK_CMD_KILLSERVER: return Server_KillServer(reply);
        case TVK_CMD_LISTHOSTS: return Make_DemonList(reply);
        case TVK_CMD_LISTZONES: return Make_ZoneList(reply);
        case TVK_CMD_ZONEONTOP: return Server_ZoneOnTop(msg.host_zones[0], reply);
        case TVK_VERSION_ERROR: return Server_Version_Error(reply);
        default: return Server_Unknown_Message(msg, reply);
    }
}

// Trace bits of a reply with records: list replies 4, execute and kill-zone replies 64, the answers
// to daemons 128 (kill task 8).
int send_bits(int type) {
    switch (type) {
        case TVK_REPLY_LISTBYHOST: case TVK_REPLY_LISTBYZONE: case TVK_REPLY_LISTHOSTS: case TVK_REPLY_LISTZONES:
            return 4;
        case TVK_REPLY_EXECUTE: case TVK_REPLY_KILLZONE: return kTraceReplies;
        case TVK_REPLY_KILLTASK: return 8;
        default: return 128;
    }
}

// server.peer must describe the receiver at this moment; Server_Serve_Ready sets it again before
// each reply for that reason.
int send_bytes(int socket, const std::vector<std::uint8_t>& bytes) {
    return batch_send_all(socket, bytes.data(), static_cast<int>(bytes.size()), server.peer);
}

}  // namespace

namespace batchsrv {

State& state() { return server; }

// Clears the message before filling it, so records and the time have to be set after this call.
void reply_header(batch_header& reply, int type, int count) {
    batch_header_clear(&reply, 1);
    reply.type = type;
    reply.count = count;
    batch_strcpy(reply.host, local_host());
}

// Appends to out and leaves what is there. A numeric address is taken as it stands, without asking
// the name service.
bool resolve_host(const std::string& name, std::vector<std::uint32_t>& out) {
    in_addr a{};
    if (inet_pton(AF_INET, name.c_str(), &a) == 1) {
        out.push_back(a.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may return the same address once for each type, which
    // would put duplicates in the list.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return false;
    for (addrinfo* i = found; i; i = i->ai_next)
        out.push_back(reinterpret_cast<sockaddr_in*>(i->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}

// total receives the number of bytes the message takes; the message went out whole only if the
// result equals it.
int write_message(int socket, const batch_header& message, int& total) {
    std::vector<std::uint8_t> bytes(batchwire::kHeaderSize);
    batchwire::encode_header(message, bytes.data());
    // When the records cannot be encoded, whatever was added is cut off and the header goes alone,
    // with total set to match.
    if (batchwire::encode_payload(message, bytes) != 0) bytes.resize(batchwire::kHeaderSize);
    total = static_cast<int>(bytes.size());
    return send_bytes(socket, bytes);
}

// Leaves -1 behind, so a second call does nothing and cannot close a descriptor number that has
// since been given to something else.
void close_socket(int& socket) {
    if (socket >= 0) sock_close(socket);
    socket = -1;
}

void journal(const char* format, ...) {
    if (!server.journal || !batch_trace(kTraceJournal)) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(server.journal.get(), format, args);
    va_end(args);
    // Flushed at each entry, so the journal keeps its last lines even if the process dies right
    // after.
    std::fflush(server.journal.get());
}

// Reads one message into the shared buffer. Returns 0 also for a message that will be refused: the
// code then waits in refusal, and Server_Make_Message answers with it. Any other result means
// there is nothing to answer, and Server_Accept closes the connection.
int read_request(int socket) {
    refusal = 0;
    const std::int64_t deadline = batchint::now_ms() + kAcceptSeconds * 1000;
    // The whole message must come within the time, so that a slow or silent peer costs the server
    // no more than that.
    int ready = batchint::wait_until(socket, POLLIN, deadline);
    // -24 when nothing came in time, -25 when the wait itself failed. The same deadline goes on to
    // read_message, so waiting and reading share the 8 seconds.
    int rc = ready > 0 ? batchint::read_message(socket, deadline) : (ready == 0 ? -24 : -25);
    batch_header& msg = *batch_header_get();
    if (rc == -13) {
        // Turned into a message type of its own, so that the sender gets a -13 reply through the
        // normal path instead of a closed connection.
        msg.type = TVK_VERSION_ERROR;
        rc = 0;
    } else if (rc == -42) {
        refusal = -42;
        rc = 0;
    }
    if (rc != 0) return rc;
    // Asked after the reading, so that the messages below can give the type and the host name
    // sent.
    if (!Server_Peer_Allowed(socket)) {
        batchint::print("(S) Refused type %d from %s [%s] : peer not allowed\n", msg.type, msg.host,
                        peer_text(socket).c_str());
        journal("Refused type %d from %s [%s] : peer not allowed\n\n", msg.type, msg.host, peer_text(socket).c_str());
        // Replaces a -42 set above: a peer that is not allowed gets -31 whatever was wrong with
        // its message.
        refusal = -31;
    }
    return 0;
}

}  // namespace batchsrv

bool Server_Peer_Allowed(int socket) {
    if (!allow.known) read_allow_list();
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
    // A socket pair of this process.
    if (peer.ss_family == AF_UNIX) return true;
    if (peer.ss_family != AF_INET) return false;
    const in_addr_t a = reinterpret_cast<sockaddr_in*>(&peer)->sin_addr.s_addr;
    // The top byte in host order tells a loopback address: 0x7F000001 >> 24 is 0x7F, which is 127.
    // Without ntohl, a little-endian machine would test the last byte of the address instead.
    if (allow.local && (ntohl(a) >> 24) == 127) return true;
    // Both sides are in network order, so they are compared without conversion.
    return std::find(allow.addresses.begin(), allow.addresses.end(), a) != allow.addresses.end();
}

void batch_server_state_reset() {
    for (DemonSlot& d : server.demons) {
        // Must come before the slot is overwritten, or the descriptor would be lost while still
        // open.
        batchsrv::close_socket(d.socket);
        d = DemonSlot{};
    }
    for (int z = 0; z < batchsrv::kZones; ++z) batchsrv::free_zone_slot(z);
    server.zones_by_key.clear();
    server.zones_used = 0;
    batchsrv::attribution_reset();
    server.change_time = 0;
    server.ending = false;
    server.end_wait_start = -1;
    server.peer = batchsrv::kPeerClient;
    server.journal.reset();
    // Also clears known, so the next peer check reads TVK_BATCH_ALLOW again.
    allow = AllowList{};
    refusal = 0;
    batchsrv::task_saves_reset();
    waitlist_state_reset();
}

// Returns the listening socket, which the caller passes to Server_Serve and then to Server_End, or
// a negative code. Without a place for the task file it stops before opening a socket.
int Server_Init() {
    batch_server_address();
    if (!taskfile_name()) {
        batchint::print("(S) TVKCONF is not set : the server has nowhere to keep its tasks\n");
        return -12;
    }
    // The port is taken before the state is reset and the tasks are loaded, so a server that
    // cannot listen leaves both untouched.
    int s = sock_listen(batch_server_port());
    if (s < 0) return s;
    batch_server_state_reset();
    // Has to follow the reset, which empties the list.
    read_allow_list();
    int loaded = Server_Load_Tasks();
    if (loaded < 0) {
        sock_close(s);
        return loaded;
    }
    if (loaded > 0)
        batchint::print("\n\nServer loaded %d tas%s from %s !\n\n", loaded, loaded == 1 ? "k" : "ks", taskfile_name());
    return s;
}

int Server_Accept(int listening) {
    // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts; an
    // inherited copy would hold it open after the server closed its own.
    int s = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) return -12;
    int rc = batchsrv::read_request(s);
    if (rc != 0) {
        sock_close(s);
        return rc;
    }
    // The message of this connection is now in the shared buffer, and the caller has to close the
    // socket.
    return s;
}

int Server_Make_Message(int socket, batch_header* reply) {
    if (!reply) return -31;
    reply_header(*reply, TVK_REPLY_ERROR, 0);
    server.peer = batchsrv::kPeerClient;
    batch_header& msg = *batch_header_get();
    // Looked at before the message type, so the content of a refused message is not acted on. It
    // is cleared once used, so that it cannot fall on a later message.
    if (refusal) {
        server.peer = batchsrv::kPeerUnregistered;
        reply_error(*reply, refusal);
        reply->time = server.change_time;
        refusal = 0;
        return TVK_SERVER_SEND;
    }
    // The daemon messages are told apart by number alone, so a new type of theirs must lie between
    // these two values.
    if (msg.type >= ASKSOMETHING && msg.type <= TVK_DMN_REGISTER)
        return Server_Demon_Message(socket, reply, msg.host);
    return Server_Client_Command(socket, reply);
}

int Server_Client_Command(int /*socket*/, batch_header* reply) {
    batch_header& msg = *batch_header_get();
    // Stays the answer when the message came without the record its type needs.
    int rc = -31;
    if (!record_missing(msg)) {
        if (sets_change_time(msg.type)) server.change_time = now();
        rc = dispatch(msg, *reply);
    }
    // Discards whatever the handler had already put in the reply.
    if (rc != 0) reply_error(*reply, rc);
    // A crash must not bring back a zone the user killed, nor run a task the user paused, nor lose a
    // task acknowledged. An execute that queued only some of its tasks is saved too.
    if ((rc == 0 || msg.type == TVK_CMD_EXECUTE) && changes_tasks(msg.type) && Server_Save_Tasks() < 0 && rc == 0)
        reply_error(*reply, -26);
    // Comes after the last reply_error, since building an error reply clears the time.
    reply->time = server.change_time;
    if (rc == 0 && (msg.type == TVK_CMD_KILLSERVER || msg.type == TVK_CMD_KILLALL)) return TVK_SERVER_END;
    return TVK_SERVER_SEND;
}

// Takes over the socket: it is closed on every path, with a null reply too. Returns 0 when the
// whole reply was sent, -31 when there is no reply or it cannot be encoded, and -26 when the
// sending fell short.
int Server_Send_Message(int socket, batch_header* reply) {
    if (!reply) {
        sock_close(socket);
        return -31;
    }
    std::vector<std::uint8_t> bytes(batchwire::kHeaderSize);
    const batchint::TypeTrace* t = batchint::type_trace(reply->type);
    const batchwire::Record kind = batchwire::payload_of(reply->type);
    bool known = false;
    switch (reply->type) {
        case TVK_CMD_EXECUTE: case TVK_REPLY_ERROR: case TVK_REPLY_EXECUTE: case TVK_REPLY_OK:
        case TVK_REPLY_LISTBYHOST: case TVK_REPLY_LISTBYZONE: case TVK_REPLY_KILLZONE: case TVK_REPLY_KILLTASK:
        case TVK_REPLY_LISTHOSTS: case TVK_REPLY_LISTZONES: case TVK_REPLY_CHECKZONE: case TVK_REPLY_REGISTER:
        case TVK_REPLY_KILLDEMON:
            known = true;
            break;
        default: break;
    }
    int rc = 0;
    batchwire::encode_header(*reply, bytes.data());
    // A reply of unknown type is still sent, as its header alone.
    if (!known)
        batchint::trace(3072, "(Server_Send_Message) unknown type %d\n", reply->type);
    else if (kind != batchwire::Record::none && batchwire::encode_payload(*reply, bytes) != 0)
        rc = -31;
    if (rc == 0) {
        int sent = send_bytes(socket, bytes);
        if (sent != static_cast<int>(bytes.size())) {
            rc = -26;
            // The cast keeps the comparison signed, so a negative code from the sending counts as
            // less than a header. A reply cut off after its header gives -26 without this trace.
            if (sent < static_cast<int>(batchwire::kHeaderSize)) {
                if (server.peer == batchsrv::kPeerClient)
                    batchint::trace(2048, "(S) Lost connection with client %s : %d / %d sent\n",
                                    batch_header_get()->host, sent, static_cast<int>(batchwire::kHeaderSize));
                else
                    batchint::trace(2048, "(S) Lost connection with demon %s [%sregistered]\n", batch_header_get()->host,
                                    server.peer == batchsrv::kPeerUnregistered ? "not " : "");
            }
        } else if (t && kind == batchwire::Record::none) {
            batchint::trace(3, "(S) send %s to %s\n", t->name, batch_header_get()->host);
        } else if (t) {
            batchint::trace(send_bits(reply->type), "(S) send %s to %s [%d]\n", t->name, batch_header_get()->host,
                            reply->count);
        }
    }
    sock_close(socket);
    return rc;
}

int Server_Serve_Ready(int listening, int most) {
    // A reply kept back until the tasks are saved. The next message overwrites the shared buffer
    // and server.peer, so the sender's name and kind are kept with it.
    struct Answer {
        int socket;
        batch_header reply;
        char host[sizeof batch_header::host];  // the sender, for the traces of the send
        int peer;
        bool saved;  // the reply tells of a change the save holds
    };
    std::vector<Answer> answers;
    int result = 0;
    Server_Hold_Saves();
    // Drops a request left over from earlier work, so that the first answer is not taken for one
    // that depends on the save.
    batchsrv::take_save_asked();
    for (int i = 0; i < most && result == 0; ++i) {
        // The caller already knows that the first connection is there. For the others the deadline
        // is the present moment, so this only asks whether one is waiting and ends the round if
        // not.
        if (i > 0 && batchint::wait_until(listening, POLLIN, batchint::now_ms()) <= 0) break;
        const int s = Server_Accept(listening);
        if (s < 0) continue;
        Answer a{s, {}, {}, 0, false};
        const int rc = Server_Make_Message(s, &a.reply);
        a.saved = batchsrv::take_save_asked();
        if (rc == TVK_SERVER_STANDBY) continue;  // the daemon table holds the connection
        std::memcpy(a.host, batch_header_get()->host, sizeof a.host);
        a.peer = server.peer;
        answers.push_back(std::move(a));
        // Ends the loop, yet the answers gathered so far, this one included, are still sent below.
        if (rc == TVK_SERVER_END) result = TVK_SERVER_END;
    }
    // One write and sync of the save file for all of them, before any reply tells of what it holds.
    const bool unsaved = Server_Release_Saves() < 0;
    for (Answer& a : answers) {
        std::memcpy(batch_header_get()->host, a.host, sizeof a.host);
        server.peer = a.peer;
        // A client must not be told of success for a change that did not reach the save file.
        // Daemon replies, error replies and replies that asked for no save go out as they are.
        if (unsaved && a.saved && a.peer == batchsrv::kPeerClient && a.reply.type != TVK_REPLY_ERROR) {
            // Kept aside because reply_error clears the whole message.
            const int time = a.reply.time;
            reply_error(a.reply, -26);
            a.reply.time = time;
        }
        Server_Send_Message(a.socket, &a.reply);
    }
    return result;
}

// Runs until *stop becomes nonzero, or until an end command has come and Server_End_Timeout
// agrees. With a null stop only the second way remains.
void Server_Serve(int listening, const volatile std::sig_atomic_t* stop) {
    // Between messages the daemons in stand-by are served at least this often.
    constexpr int kServiceMs = 1000;
    // Connections handled together, with one save of the tasks before their replies.
    constexpr int kTogether = 64;
    bool ending = false;
    while (!stop || !*stop) {
        const int ready = batchint::wait_until(listening, POLLIN, batchint::now_ms() + kServiceMs);
        if (ready > 0 && Server_Serve_Ready(listening, kTogether) == TVK_SERVER_END) ending = true;
        // Runs after every round, whether or not a message came, so a steady flow of clients does
        // not keep the stand-by daemons waiting.
        Server_Stand_By_Service();
        if (ending && Server_End_Timeout()) break;
    }
}

// The result is that of sock_cleanup. The number of tasks saved is only printed, and only when
// there are some.
int Server_End(int listening) {
    batch_header_reset();
    sock_close(listening);
    int rc = sock_cleanup(-1);
    // Must precede the reset, which frees the zone and daemon slots together with the running and
    // pending tasks they hold.
    int saved = Server_Save_Tasks();
    if (saved > 0)
        batchint::print("\nSaving %d tas%s in %s before ending\n", saved, saved == 1 ? "k" : "ks", taskfile_name());
    batch_server_state_reset();
    return rc;
}

// Sends a daemon the order to kill a zone's task over its stand-by connection. Returns 1 when
// sent, -26 when the writing failed and -31 when the daemon has no open connection.
int Demon_Stand_By_KillTask(int d, const char* zone, const char* identity, const char* command) {
    DemonSlot* slot = demon(d);
    if (!slot || slot->socket < 0) return -31;
    batch_header msg;
    reply_header(msg, TVK_REPLY_KILLTASK, 1);
    msg.refs.resize(1);
    batch_task_ref& r = msg.refs[0];
    r.code = TVK_REPLY_KILLTASK;
    set_text(r.task, command ? command : "");
    set_text(r.zone, zone ? zone : "");
    set_text(r.zone_id, std::string(identity && *identity ? identity : TVK_ANY_ZONE_ID));
    // Read back from the record, so the search below uses the identity as it was sent, with an
    // empty one already replaced.
    const std::string zone_text = r.zone;
    const std::string id_text = r.zone_id;
    int rc = 1;
    int total = 0;
    if (batchsrv::write_message(slot->socket, msg, total) == total) {
        batchint::trace(8, "(S) send TVK_REPLY_KILLTASK [zone %s, cmd %s] to %s (stand-by)\n", r.zone, r.task,
                        slot->host.c_str());
    } else {
        batchint::trace(2048, "(S) Detection du crash du demon %s [Write error in REPLY_KILLTASK]\n", slot->host.c_str());
        rc = -26;
    }
    // The connection serves for one answer only, so it is closed whether or not the writing
    // worked; the contact time then tells since when the daemon has been away.
    batchsrv::close_socket(slot->socket);
    slot->contact = now();
    int z = Find_Zone(zone_text.c_str(), id_text.c_str());
    if (z >= 0) server.zones[static_cast<std::size_t>(z)].kill = 0;
    return rc;
}

// ---- spreading rules

namespace {

template <typename Fn>
void for_each_zone_of(int status_a, int status_b, Fn fn) {
    // The zones are gathered first and fn is called afterwards, because fn changes task statuses
    // and so may change the index being walked. Each zone is kept once, however many of its tasks
    // qualify.
    std::vector<std::pair<std::string, std::string>> zones;
    ZonesMet met;
    for (const task_node* n : queueidx::not_ready()) {
        if (n->status != status_a && n->status != status_b) continue;
        if (met.met(n->zone, n->zone_id)) continue;
        zones.emplace_back(n->zone, n->zone_id);
        met.add(n->zone, n->zone_id);
    }
    for (const auto& z : zones) fn(z.first.c_str(), z.second.c_str());
}

}  // namespace

// Pauses the given task and those behind it in the zone, or, without a task, those from the first
// paused one on. Ready, paused, delayed, ready becomes ready, paused, paused, paused. With a null
// zone, each zone that has a paused task is treated this way.
void zone_pause_spread(const char* zone, const char* identity, const task_node* task) {
    if (!zone) {
        for_each_zone_of(TVK_TASK_PAUSED, TVK_TASK_PAUSED,
                         [](const char* z, const char* i) { zone_pause_spread(z, i, nullptr); });
        return;
    }
    const std::string z = zone;
    const std::string id = identity ? identity : TVK_ANY_ZONE_ID;
    bool from = false;
    for (task_node* n = task_list_next_for_zone(z.c_str(), id.c_str(), nullptr); n;
         n = task_list_next_for_zone(z.c_str(), id.c_str(), n)) {
        // Once true it stays true, which is what carries the pause to the end of the zone's list.
        if (!from) from = task ? n == task : n->status == TVK_TASK_PAUSED;
        if (from) task_set_status(*n, TVK_TASK_PAUSED);
    }
    zone_release_held(z.c_str(), id.c_str());
}

// Frees the paused tasks ahead of the given one: with paused, paused, ready (the task), paused,
// the first two become ready or delayed and the last stays paused. Stopped tasks are not touched.
// Without a task it applies the pause rule instead.
void zone_resume_spread(const char* zone, const char* identity, const task_node* task) {
    // For the whole queue, each ready or delayed task in turn frees the paused ones ahead of it in
    // its own zone.
    if (!zone) {
        for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n))
            if (n->status == TVK_TASK_READY || n->status == TVK_TASK_DELAYED)
                zone_resume_spread(n->zone.c_str(), n->zone_id.c_str(), n);
        return;
    }
    if (!task) {
        zone_pause_spread(zone, identity, nullptr);
        return;
    }
    for (task_node* n = task_list_next_for_zone(zone, identity, nullptr); n && n != task;
         n = task_list_next_for_zone(zone, identity, n))
        if (n->status == TVK_TASK_PAUSED) make_ready_or_delayed(*n);
}

// One stopped task stops its whole zone, including the tasks ahead of it, except those that are
// paused: ready, stopped, paused becomes stopped, stopped, paused.
void zone_stop_spread(const char* zone, const char* identity) {
    if (!zone) {
        for_each_zone_of(TVK_TASK_STOPPED, TVK_TASK_STOPPED,
                         [](const char* z, const char* i) { zone_stop_spread(z, i); });
        return;
    }
    const std::string z = zone;
    const std::string id = identity ? identity : TVK_ANY_ZONE_ID;
    bool any = false;
    for (const task_node* n = task_list_next_for_zone(z.c_str(), id.c_str(), nullptr); n && !any;
         n = task_list_next_for_zone(z.c_str(), id.c_str(), n))
        any = n->status == TVK_TASK_STOPPED;
    if (!any) return;
    for (task_node* n = task_list_next_for_zone(z.c_str(), id.c_str(), nullptr); n;
         n = task_list_next_for_zone(z.c_str(), id.c_str(), n))
        if (n->status != TVK_TASK_PAUSED) task_set_status(*n, TVK_TASK_STOPPED);
    zone_release_held(z.c_str(), id.c_str());
}

// Gives up the daemon of a zone whose first task cannot run yet, so that the daemon does not keep
// the zone for nothing. If the first task has another status, or no task waits, nothing changes.
void zone_release_held(const char* zone, const char* identity) {
    const std::string z = zone ? zone : "";
    const std::string id = identity ? identity : TVK_ANY_ZONE_ID;
    const task_node* first = task_list_next_for_zone(z.c_str(), id.c_str(), nullptr);
    if (!first || (first->status != TVK_TASK_PAUSED && first->status != TVK_TASK_STOPPED &&
                   first->status != TVK_TASK_DELAYED))
        return;
    Zone_Tasks_Set_Host(nullptr, z.c_str(), id.c_str());
    const int slot = Find_Zone(z.c_str(), id.c_str());
    // A zone with a running task keeps its slot, which still holds that task.
    if (slot >= 0 && !server.zones[static_cast<std::size_t>(slot)].running) ReleaseZone(z.c_str(), id.c_str());
}

// Codes: 0 tasks waiting but no slot, 1 slot in use with nothing running, 2 running, 3 all
// delayed, 4 all stopped, 5 all paused, 6 neither slot nor task. Running is tested before the
// waiting tasks and wins over 3 to 5.
int Zone_State(const char* zone, const char* identity) {
    const int z = Find_Zone(zone, identity);
    const task_node* first = task_list_next_for_zone(zone, identity, nullptr);
    if (z < 0 && !first) return 6;
    if (z >= 0 && server.zones[static_cast<std::size_t>(z)].running) return 2;
    if (first && (first->status == TVK_TASK_DELAYED || first->status == TVK_TASK_STOPPED ||
                  first->status == TVK_TASK_PAUSED)) {
        // Codes 3 to 5 need the same status throughout: delayed, delayed gives 3, while delayed,
        // ready falls through to 1 or 0.
        bool same = true;
        for (const task_node* n = first; n && same; n = task_list_next_for_zone(zone, identity, n))
            same = n->status == first->status;
        if (same) return first->status == TVK_TASK_DELAYED ? 3 : (first->status == TVK_TASK_STOPPED ? 4 : 5);
    }
    return z >= 0 ? 1 : 0;
}

namespace {
// The constant exists for its initializer, which registers the reset function while the program's
// static objects are being set up.
const bool state_registered =
    tvk::register_module_state("batch/batchsrv", batch_server_state_reset, tvk::ResetOrder::program);
}  // namespace
