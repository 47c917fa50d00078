/*
 * Gives work zones to daemons and picks the next task for a daemon, working on the slot tables
 * held in the shared server state. A zone slot records which daemon has a zone, its command and
 * whether that command was sent; a daemon slot counts the zones it uses against the number
 * allowed, so code that takes or gives up a slot must keep both sides in step. AttributeZone and
 * Attribute_For_Host fill slots, ReleaseZone, Move_Zone_Attribution and Remove_Host empty or
 * reassign them, and zones that get no daemon go to the wait list. UnhandledZones later retries
 * queued tasks without a daemon, comparing the tables with a remembered copy so that it looks only
 * where something changed. GetTaskForHost walks a host's tasks in queue order and may attribute or
 * release zones on the way.
 */
#include "batch/batchatt.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/queueidx.h"
#include "batch/waitlist.h"
#include "foundation/clock.h"
#include "foundation/expand.h"

using batchsrv::DemonSlot;
using batchsrv::ZoneSlot;
using batchsrv::Look;
using batchsrv::state;

namespace {

constexpr int kTraceAttrib = 15;
constexpr int kTraceZones = 1024;
// attribute_by_load tries the used counts 0 to 19, so a daemon already at 20 zones gets no more by
// load, even when its allowed count is higher.
constexpr int kLoadLevels = 20;

// The result points into the optional's own string, so it must be used before that command is
// reset or replaced.
const char* text_or(const std::optional<std::string>& s, const char* none) { return s ? s->c_str() : none; }

// Gives nullptr for an index outside the table, such as the -1 of a zone without daemon; callers
// holding an index from a lookup or a bounded loop dereference it directly. zone_slot and check do
// no such test.
DemonSlot* demon(int d) { return d >= 0 && d < batchsrv::kDemons ? &state().demons[static_cast<std::size_t>(d)] : nullptr; }
ZoneSlot& zone_slot(int z) { return state().zones[static_cast<std::size_t>(z)]; }
std::uint8_t& check(int d, int z) { return state().check[static_cast<std::size_t>(d)][static_cast<std::size_t>(z)]; }

// The slots in use are found by their directory key.
void unindex_slot(int z) {
    // The slot is looked up under the key it holds now, so this must run before that key is
    // cleared or overwritten.
    auto& index = state().zones_by_key;
    auto it = index.find(zone_slot(z).key);
    if (it == index.end()) return;
    auto at = std::find(it->second.begin(), it->second.end(), z);
    if (at == it->second.end()) return;
    it->second.erase(at);
    // Lowered only when an entry was really erased, so a call for a slot that is not indexed
    // leaves the count right.
    --state().zones_used;
    if (it->second.empty()) index.erase(it);
}

void index_slot(int z) {
    // Taking the slot out first makes a repeated call harmless: it is neither listed nor counted
    // twice under the same key.
    unindex_slot(z);
    const ZoneSlot& s = zone_slot(z);
    if (!s.in_use()) return;
    auto& slots = state().zones_by_key[s.key];
    // Keeps the slot numbers ascending, so Find_Zone meets the lowest matching slot first: 5 put
    // into 2, 7 gives 2, 5, 7.
    slots.insert(std::upper_bound(slots.begin(), slots.end(), z), z);
    ++state().zones_used;
}

int free_zone_index() {
    // With a full table the scan is skipped; the count is kept by index_slot and unindex_slot.
    if (state().zones_used >= batchsrv::kZones) return -1;
    for (int z = 0; z < batchsrv::kZones; ++z)
        if (!zone_slot(z).in_use()) return z;
    return -1;
}

// Takes the zone slot z for the zone, attributed to daemon d.
int take_zone_slot(int z, int d, const char* zone, const char* identity, const char* command) {
    ZoneSlot& s = zone_slot(z);
    // The steps that can run out of memory come first. On failure the slot is emptied again and
    // the daemon's count has not been touched yet, so there is nothing to take back there.
    try {
        s.zone = zone;
        // A missing or empty identity is stored as the any-zone identity, so a taken slot does not
        // hold a null or empty one.
        s.zone_id = identity && *identity ? identity : TVK_ANY_ZONE_ID;
        s.key = tvk::directory_key(zone);
        if (command)
            s.command = command;
        else
            s.command.reset();
        index_slot(z);
    } catch (const std::bad_alloc&) {
        batchsrv::free_zone_slot(z);
        return -41;
    }
    s.daemon = d;
    s.sent = 0;
    // Pairs with the decrement in ReleaseZone and Move_Zone_Attribution; d must be a valid daemon
    // index, as it is not tested here.
    ++demon(d)->used;
    return 0;
}

int free_zones() {
    int n = 0;
    // Sums the zones the registered daemons may still take, not the empty entries of the zone
    // table. Two daemons using 1 of 3 and 2 of 2 give 2.
    for (const DemonSlot& d : state().demons)
        if (d.registered()) n += d.allowed - d.used;
    return n;
}

// The daemon host is the server's own, in their short forms; a loopback server address stands for
// this host.
bool is_server_host(const char* host) {
    std::string server = batch_server_host();
    std::string daemon = host ? host : "";
    if (server == daemon) return true;
    in_addr a{};
    // A server given as an IPv4 address is compared by host name only when it is loopback, meaning
    // its first byte is 127, as in 127.0.0.1. Any other address that is not textually equal to the
    // host is refused.
    if (inet_pton(AF_INET, server.c_str(), &a) == 1) {
        if ((ntohl(a.s_addr) >> 24) != 127) return false;
        char local[128];
        server = sock_host_name(local, sizeof local) ? local : "localhost";
    }
    // Cuts at the first dot, so "node.site.org" and "node" compare equal; a name without a dot is
    // kept whole.
    auto short_name = [](const std::string& s) { return s.substr(0, s.find('.')); };
    return short_name(server) == short_name(daemon);
}

// Choose a daemon by load: the first with the fewest zones used, below its allowed count.
int attribute_by_load(const char* zone, const char* identity, const char* command, int existing, int& result) {
    result = -24;
    if (Demon_Count() == 0) return -1;
    // Going level by level spreads the zones evenly. With used counts 2, 1, 1 and room everywhere,
    // level 0 matches nothing and level 1 picks the second daemon, the lower index winning the
    // tie.
    for (int level = 0; level < kLoadLevels; ++level) {
        for (int d = 0; d < batchsrv::kDemons; ++d) {
            DemonSlot& slot = *demon(d);
            if (!slot.registered() || slot.used != level || slot.used >= slot.allowed) continue;
            int z = existing >= 0 ? existing : free_zone_index();
            if (z < 0) break;
            if (existing >= 0) {
                ZoneSlot& s = zone_slot(z);
                s.daemon = d;
                s.sent = 0;
                // A reused slot is already indexed, so only the daemon's count has to grow; for a
                // new slot take_zone_slot does it.
                ++slot.used;
            } else if (take_zone_slot(z, d, zone, identity, command) != 0) {
                result = -41;
                break;
            }
            batchint::trace(kTraceAttrib, "Nouvelle Attribution : zone = %s [%s], cmd = %s, use %d -> %d / %d\n",
                            zone, identity, command ? command : "none", slot.used - 1, slot.used, slot.allowed);
            return d;
        }
    }
    return -1;
}

// Only the first queued task of the zone decides: a held task further back does not block it, and
// a zone without queued tasks is not on hold. The task is handed out so the caller can read its
// status.
bool first_task_on_hold(const char* zone, const char* identity, const task_node*& first) {
    first = task_list_next_for_zone(zone, identity, nullptr);
    return first && (first->status == TVK_TASK_STOPPED || first->status == TVK_TASK_PAUSED ||
                     first->status == TVK_TASK_DELAYED);
}

}  // namespace

int Find_Zone(const char* zone, const char* identity) {
    if (!zone) return -1;
    auto it = state().zones_by_key.find(tvk::directory_key(zone));
    if (it == state().zones_by_key.end()) return -1;
    // Several slots may share one directory under different identities, so the key only narrows
    // the search and the identity match decides.
    for (int z : it->second)
        if (zone_slot(z).in_use() && workzone_number_match(zone_slot(z).zone_id.c_str(), identity)) return z;
    return -1;
}

int Find_Demon(const char* host) {
    // An empty name must be refused, because it would equal the cleared host of a slot that
    // Remove_Host has freed.
    if (!host || !*host) return -1;
    for (int d = 0; d < batchsrv::kDemons; ++d)
        if (demon(d)->host == host) return d;
    return -1;
}

int Is_Demon(const char* host) { return Find_Demon(host) >= 0 ? 1 : 0; }

int Demon_Count() {
    int n = 0;
    for (const DemonSlot& d : state().demons) n += d.registered() ? 1 : 0;
    return n;
}

int Demon_Accepted(const char* host) {
    int limit = batch_max_demons();
    if (Demon_Count() >= limit) return 0;
    // The conditional applies to the whole "or". A limit of 0 has already returned above, so the
    // host name is compared only when the limit is exactly 1.
    return limit > 1 || is_server_host(host) ? 1 : 0;
}

int GetZoneUsage(const char* zone, const char* identity) {
    int z = Find_Zone(zone, identity);
    // Any nonzero sent value is reported as 1, which keeps the answer to the three values -1, 0
    // and 1.
    return z < 0 ? -1 : (zone_slot(z).sent ? 1 : 0);
}

int SetZoneUsage(const char* zone, const char* identity, const char* command, int sent) {
    // A zone without slot is only traced; no slot is created for it here.
    int z = Find_Zone(zone, identity);
    if (z >= 0) {
        ZoneSlot& s = zone_slot(z);
        batchint::trace(kTraceAttrib, "OLD ZoneUsage(%s, %s) : cmd = %s, sent = %d\n", zone, identity,
                        text_or(s.command, "none"), s.sent);
        if (command) {
            if (!s.command || *s.command != command) s.command = command;
        } else {
            s.command.reset();
        }
        s.sent = sent;
    }
    batchint::trace(kTraceAttrib, "SetZoneUsage(%s, %s, %s, sent = %d)%sfound\n", zone, identity,
                    command ? command : "none", sent, z >= 0 ? " " : " not ");
    return z >= 0 ? 1 : 0;
}

int zone_set_command(const char* zone, const char* identity, const char* command) {
    int z = Find_Zone(zone, identity);
    if (z < 0) return 0;
    ZoneSlot& s = zone_slot(z);
    try {
        if (command)
            s.command = command;
        else
            s.command.reset();
    } catch (const std::bad_alloc&) {
        // Returns before sent is cleared, so a failed change leaves the flag as it was.
        return -41;
    }
    s.sent = 0;
    return 1;
}

int AttributeZone(const char* zone, const char* identity, const char* command) {
    const task_node* first = nullptr;
    // The hold is tested before anything else, so even a zone that already has a daemon is refused
    // while its first task is stopped, paused or delayed. It is released and put on the wait list.
    if (first_task_on_hold(zone, identity, first)) {
        // The status name is copied before the release, so the trace shows the status that caused
        // the refusal without going back to the task.
        const std::string status = batch_status_name(first->status);
        zone_release_held(zone, identity);
        batchint::trace(kTraceAttrib, "AttributeZone(%s, %s, %s) : first task has a %s status : not attributable !\n",
                        zone, identity, command ? command : "none", status.c_str());
        waitlist_add(zone, identity);
        return -24;
    }
    int z = Find_Zone(zone, identity);
    if (z >= 0) {
        ZoneSlot& s = zone_slot(z);
        DemonSlot* d = demon(s.daemon);
        batchint::trace(kTraceAttrib, "AttributeZone(%s, %s, %s) : oldcmd = %s, oldattrib = %s\n", zone, identity,
                        command ? command : "none", text_or(s.command, "none"), d ? d->host.c_str() : "none");
        // Without a command the stored one and its sent flag stay untouched, which lets
        // attribute_unhandled ask for a daemon without disturbing a running zone. With a command
        // sent is cleared, even when the text is the same, so it counts as still to be sent.
        if (command) {
            if (!s.command)
                batchint::trace(kTraceAttrib, "AttributeZone(%s, %s) : add cmd %s\n", zone, identity, command);
            else if (*s.command == command)
                batchint::trace(kTraceAttrib, "AttributeZone(%s, %s) : meme commande %s\n", zone, identity, command);
            else
                batchint::trace(kTraceAttrib, "AttributeZone(%s, %s) : cmd %s -> %s !!!\n", zone, identity,
                                s.command->c_str(), command);
            s.command = command;
            s.sent = 0;
        }
        // A zone keeps its registered daemon whatever the load. Only when the slot names no
        // registered daemon does the search below run, and it then reuses slot z.
        if (d && d->registered()) {
            waitlist_remove(zone, identity);
            return s.daemon;
        }
    }
    int result = -24;
    int given = attribute_by_load(zone, identity, command, z, result);
    if (given >= 0) {
        waitlist_remove(zone, identity);
        return given;
    }
    // The -24 or -41 of attribute_by_load stays only when some but not all daemon slots are
    // registered; otherwise -12 or -42 replaces it.
    const int demons = Demon_Count();
    if (demons == 0) {
        batchint::trace(kTraceAttrib, "AttributeZone : there is no demon !\n");
        result = -12;
    } else if (demons == batchsrv::kDemons) {
        batchint::trace(kTraceAttrib, "Attribute Zone : There are too many demons !\n");
        result = -42;
    } else if (command) {
        batchint::trace(kTraceAttrib, "Attribute Zone %s [%s] failed for cmd %s : nbdemons = %d [%d free zones]\n",
                        zone, identity, command, demons, free_zones());
    } else {
        batchint::trace(kTraceAttrib, "Attribute Zone %s [%s] failed : nbdemons = %d, [%d free zones]\n", zone,
                        identity, demons, free_zones());
    }
    waitlist_add(zone, identity);
    return result;
}

int Attribute_For_Host(const char* host, const char* zone, const char* identity) {
    int d = Find_Demon(host);
    if (d >= 0) {
        int z = Find_Zone(zone, identity);
        // A zone that already has a daemon stays there, even if it is not the preferred host. The
        // caller must therefore compare the returned slot with the one it wanted, as look_for_host
        // does.
        if (z >= 0 && zone_slot(z).daemon >= 0) {
            waitlist_remove(zone, identity);
            return zone_slot(z).daemon;
        }
        DemonSlot& slot = *demon(d);
        // The preference holds only for a zone without slot and a host with room. An unknown or
        // full host, or a slot that has lost its daemon, goes on to AttributeZone, which chooses
        // by load.
        if (z < 0 && slot.used < slot.allowed) {
            z = free_zone_index();
            int rc = z < 0 ? -24 : take_zone_slot(z, d, zone, identity, nullptr);
            if (rc != 0) {
                waitlist_add(zone, identity);
                return rc;
            }
            batchint::trace(kTraceZones, "Nouvelle attribution : zone = %s [%s], host = %s, use %d -> %d / %d\n", zone,
                            identity, host, slot.used - 1, slot.used, slot.allowed);
            waitlist_remove(zone, identity);
            return d;
        }
    }
    return AttributeZone(zone, identity, nullptr);
}

// Looks for a replacement in two rounds and, when there is none, gives the slot back and lets the
// zone wait. A zone without slot returns -1 with nothing changed.
int Move_Zone_Attribution(task_node* task, const char* zone, const char* identity, const char* previous) {
    int z = Find_Zone(zone, identity);
    if (z < 0) return -1;
    const int prev = Find_Demon(previous);
    // Takes the first fitting daemon in slot order, not the least loaded. The first round wants a
    // check known to be usable; the second also accepts one with no result yet, and neither takes
    // one marked invalid. The previous daemon is skipped in both.
    auto pick = [&](bool usable_only) {
        for (int d = 0; d < batchsrv::kDemons; ++d) {
            const DemonSlot& slot = *demon(d);
            if (d == prev || !slot.registered() || slot.used >= slot.allowed) continue;
            std::uint8_t c = check(d, z);
            if (usable_only ? c == batchsrv::kCheckUsable : c != batchsrv::kCheckInvalid) return d;
        }
        return -1;
    };
    int d = pick(true);
    const char* how = "OK";
    if (d < 0) {
        d = pick(false);
        how = "UNKNOWN";
    }
    // These copies stay valid after free_zone_slot has cleared the slot's strings and the tasks
    // have been changed, in case the arguments point into them.
    const std::string zone_text = zone;
    const std::string id_text = identity ? identity : TVK_ANY_ZONE_ID;
    if (d >= 0) {
        batchint::trace(kTraceAttrib, "(S) Modifying attribution for zone %s [%s] from %s to %s : ZoneCheck %s\n",
                        zone, identity, previous ? previous : "none", demon(d)->host.c_str(), how);
        ZoneSlot& s = zone_slot(z);
        s.daemon = d;
        // The command stays in the slot but counts as unsent, so the new daemon can receive it.
        s.sent = 0;
        Zone_Tasks_Set_Host(demon(d)->host.c_str(), zone, identity);
        // The count leaves the daemon named by previous, and only if that one is still registered;
        // a removed daemon has no count left to lower.
        if (prev >= 0) --demon(prev)->used;
        ++demon(d)->used;
        waitlist_remove(zone_text.c_str(), id_text.c_str());
        return d;
    }
    batchsrv::free_zone_slot(z);
    // The given task is handled apart from the queue walk, so it loses the old daemon even if it
    // is not queued. Only tasks naming the previous daemon are cleared; with an empty daemon they
    // are taken up again by UnhandledZones.
    if (task && previous && task->daemon == previous) task_set_daemon(*task, "");
    for (task_node* n = task_list_next_for_zone(zone_text.c_str(), id_text.c_str(), nullptr); n;
         n = task_list_next_for_zone(zone_text.c_str(), id_text.c_str(), n))
        if (previous && n->daemon == previous) task_set_daemon(*n, "");
    if (prev >= 0) --demon(prev)->used;
    waitlist_add(zone_text.c_str(), id_text.c_str());
    batchint::trace(kTraceZones, "There is no valid demon for workzone %s : not attributed (previous = %s)\n",
                    zone_text.c_str(), previous ? previous : "none");
    return -1;
}

int Zone_Checked_Daemon(const char* zone, const char* identity) {
    int z = Find_Zone(zone, identity);
    if (z < 0) return -1;
    // Relies on the check table being reset: Remove_Host clears a daemon's row and free_zone_slot
    // a zone's column, so results do not pass on to the next user of either slot.
    for (int d = 0; d < batchsrv::kDemons; ++d)
        if (check(d, z) == batchsrv::kCheckUsable) return d;
    return -1;
}

void Zone_Tasks_Set_Host(const char* host, const char* zone, const char* identity) {
    for (task_node* n = task_list_next_for_zone(zone, identity, nullptr); n;
         n = task_list_next_for_zone(zone, identity, n))
        task_set_daemon(*n, host);
}

int IsZoneUsed(int z) {
    if (z < 0 || z >= batchsrv::kZones || !zone_slot(z).in_use()) return 0;
    const ZoneSlot& s = zone_slot(z);
    const char* zone = s.zone.c_str();
    const char* identity = s.zone_id.c_str();
    // The task pending at the daemon counts as work unless it is stopped or paused; it is tested
    // first because it settles the answer without walking the queue.
    if (const DemonSlot* d = demon(s.daemon)) {
        const task_node* p = d->pending.get();
        if (p && task_zone_is(p->zone, p->zone_id, zone, identity) && p->status != TVK_TASK_STOPPED &&
            p->status != TVK_TASK_PAUSED) {
            batchint::trace(kTraceZones, "\n\tZone %s [%s] is still used\n", zone, identity);
            return 1;
        }
    }
    // The first ready, stopped or paused task in queue order decides, and others such as delayed
    // ones are stepped over. Delayed then ready gives 1; paused then ready gives 0.
    for (const task_node* n = task_list_next_for_zone(zone, identity, nullptr); n;
         n = task_list_next_for_zone(zone, identity, n)) {
        if (n->status == TVK_TASK_READY) return 1;
        if (n->status == TVK_TASK_STOPPED || n->status == TVK_TASK_PAUSED) {
            batchint::trace(kTraceZones, "\nIsZoneUsed(%s, %s) : %s wtask stops search\n", zone, identity,
                            n->status == TVK_TASK_STOPPED ? "STOPPED" : "PAUSED");
            return 0;
        }
    }
    return 0;
}

int ReleaseZone(const char* zone, const char* identity) {
    int z = Find_Zone(zone, identity);
    if (z < 0) return -21;
    ZoneSlot& s = zone_slot(z);
    s.sent = 0;
    // The zone's names are needed after free_zone_slot has cleared the slot, for the final wait
    // list test.
    const std::string zone_text = s.zone;
    const std::string id_text = s.zone_id;
    // Points into the slot's command, so each trace below has to come before the reset or the
    // freeing of the slot.
    const char* cmd = text_or(s.command, "none");
    // The slot is given up when the zone has no more work, or when any task was moved to the head,
    // so that such a task can get the daemon's room. Otherwise the zone keeps its slot.
    const bool complete = IsZoneUsed(z) == 0 || task_list_next_on_top(nullptr) != nullptr;
    if (s.running)
        batchint::trace(kTraceZones, "ReleaseZone is DELETING run_wtask '%s' in zone %s [%s] (status = %s, sent = %d)\n",
                        s.running->command.c_str(), zone_text.c_str(), id_text.c_str(),
                        batch_status_name(s.running->status), s.sent);
    s.running.reset();
    s.kill = 0;
    if (!complete) {
        batchint::trace(kTraceZones, "Release zone %s [%s] PARTIEL (cmd = %s, sent = %d)\n", zone_text.c_str(),
                        id_text.c_str(), cmd, s.sent);
        // In a partial release the slot, its daemon and the daemon's count stay. With the command
        // gone and sent at 0, the next task of the zone can go to the same daemon.
        s.command.reset();
        return 0;
    }
    if (DemonSlot* d = demon(s.daemon)) {
        batchint::trace(kTraceZones, "Demon %s : nb_used zones %d -> %d\n", d->host.c_str(), d->used, d->used - 1);
        --d->used;
    }
    batchint::trace(kTraceZones, "Release zone %s [%s] COMPLET (cmd = %s, sent = %d)\n", zone_text.c_str(),
                    id_text.c_str(), cmd, s.sent);
    batchsrv::free_zone_slot(z);
    // Tasks may remain, for instance delayed ones or those giving way to a head task, so their
    // zone has to wait for a daemon again.
    if (task_list_has_zone(zone_text.c_str(), id_text.c_str())) waitlist_add(zone_text.c_str(), id_text.c_str());
    return 0;
}

namespace {

// While set, it replaces both UnhandledZones and GetTaskForHost. Only the pointer is kept, so the
// rule must live until it is replaced or set back to null.
const batchsrv::ChoiceRule* choice_rule = nullptr;

// What the attribution pass last saw of the tables it does not follow itself: a change there may give
// a waiting task of that zone a daemon, so its tasks are looked at again.
struct SlotSeen {
    std::string key;
    int daemon = -1;
    // Kept for comparison only and not dereferenced, since the task may be gone by the next look.
    const task_node* running = nullptr;
    int sent = 0;
    int kill = 0;
    // Records whether there is a command, not its text, so replacing one command with another is
    // not a change by itself.
    bool command = false;
    bool operator==(const SlotSeen&) const = default;
};

struct PendingSeen {
    const task_node* task = nullptr;
    // Tells a new task from an earlier one that had the same address.
    std::uint64_t serial = 0;
    // The directory is copied because it must still be known when the remembered task no longer
    // exists.
    std::string key;
    int status = 0;
};

// In its initial state it matches empty tables, so the first pass reports the slots in use and the
// pending tasks as changed.
struct Seen {
    std::array<SlotSeen, batchsrv::kZones> slots;
    std::array<PendingSeen, batchsrv::kDemons> pending;
    bool on_top = false;
} seen;

SlotSeen look_at_slot(int z) {
    const ZoneSlot& s = zone_slot(z);
    if (!s.in_use()) return SlotSeen{};
    return SlotSeen{s.key, s.daemon, s.running.get(), s.sent, s.kill, s.command.has_value()};
}

void note_slot(int z) {
    SlotSeen now = look_at_slot(z);
    SlotSeen& before = seen.slots[static_cast<std::size_t>(z)];
    if (now == before) return;
    // The slot may have passed from one directory to another between two looks. The old one has
    // lost a slot and the new one gained it, so the tasks of both are worth another look.
    if (!before.key.empty()) queueidx::note_changed(before.key);
    if (!now.key.empty()) queueidx::note_changed(now.key);
    before = std::move(now);
}

// The zone slots, the daemons' pending tasks and the head tasks as they are now.
void note_outside_changes() {
    for (int z = 0; z < batchsrv::kZones; ++z) note_slot(z);
    for (int d = 0; d < batchsrv::kDemons; ++d) {
        const task_node* p = demon(d)->pending.get();
        PendingSeen& before = seen.pending[static_cast<std::size_t>(d)];
        // The same address is not enough: serial and status must match too. Two null pointers also
        // count as unchanged, without reading any task.
        if (p == before.task && (!p || (p->links.serial == before.serial && p->status == before.status))) continue;
        if (before.task) queueidx::note_changed(before.key);
        before = p ? PendingSeen{p, p->links.serial, tvk::directory_key(p->zone), p->status} : PendingSeen{};
        if (p) queueidx::note_changed(before.key);
    }
    // A release is complete while tasks of a zone moved to the head wait.
    const bool on_top = !queueidx::on_top().empty();
    // ReleaseZone decides between partial and complete by whether head tasks exist, so a switch
    // either way can change the outcome for each directory that has slots.
    if (on_top != seen.on_top) {
        seen.on_top = on_top;
        for (const auto& [key, slots] : state().zones_by_key) queueidx::note_changed(key);
    }
}

// The tasks without daemon of the zones that changed are looked at again.
void take_changed_zones() {
    for (const std::string& key : queueidx::take_changed()) {
        const queueidx::TaskSet* dir = queueidx::dir_tasks(key);
        if (!dir) continue;
        for (task_node* n : *dir)
            if (n->daemon.empty()) queueidx::mark(*n, queueidx::kCandidate);
    }
}

// AttributeZone can give a zone without slot a daemon: a slot is free and a daemon below its level limit
// has room.
bool room_for_a_zone() {
    if (state().zones_used >= batchsrv::kZones) return false;
    // Must keep to the same limits as attribute_by_load, or blocked tasks would be looked at in
    // vain or left waiting despite room. A daemon using 20 of 30 offers no room here.
    for (const DemonSlot& d : state().demons)
        if (d.registered() && d.used >= 0 && d.used < kLoadLevels && d.used < d.allowed) return true;
    return false;
}

// Null stands for no candidate, so the other one wins; two nulls give null.
const task_node* earlier(const task_node* a, const task_node* b) {
    if (!a) return b;
    if (!b) return a;
    return a->links.order < b->links.order ? a : b;
}

// The next task the plain walk would find something to do for: a task marked to look at again, a task
// waiting for room while there is room, a task whose zone could not wait while it now can.
task_node* next_to_look_at(const task_node* after) {
    const task_node* next = queueidx::next_in(queueidx::marked(queueidx::kCandidate), after);
    // Room and wait list space are tested at each call, because every zone given during the pass
    // can use up what the next blocked task was waiting for.
    if (room_for_a_zone()) next = earlier(next, queueidx::next_in(queueidx::marked(queueidx::kBlocked), after));
    if (waitlist_count() < batchsrv::kZones)
        next = earlier(next, queueidx::next_in(queueidx::marked(queueidx::kUnlisted), after));
    return const_cast<task_node*>(next);
}

// The plain walk looks at every queued task without daemon, in queue order, on every pass. A look
// changes nothing while the task's zone, the zone slots and the room of the daemons stay as they were,
// so this pass looks only at the tasks of zones that changed since, and at those waiting for room once
// there is room, in the same order.
int indexed_unhandled_zones() {
    note_outside_changes();
    int given = 0;
    const task_node* last = nullptr;
    for (;;) {
        // Done again for each step, since the last look may have changed its zone. Later tasks of
        // that zone are then seen in this pass; those before the current position keep their mark
        // for the next one.
        take_changed_zones();
        task_node* n = next_to_look_at(last);
        if (!n) break;
        last = n;
        // The marks go before the look, so those set during or after it remain for a later pass.
        queueidx::unmark(*n, queueidx::kCandidate | queueidx::kBlocked | queueidx::kUnlisted);
        const std::string key = n->links.key;
        std::vector<int> slots;
        // The directory's slots are collected before and after the look, because it may free one
        // and take another. If slot 4 is freed, only the first list still holds it, and note_slot
        // can then report the directory.
        if (auto it = state().zones_by_key.find(key); it != state().zones_by_key.end()) slots = it->second;
        bool stop = false;
        const int d = batchsrv::attribute_unhandled(*n, stop);
        // The look changes the slots of its own zone only.
        if (auto it = state().zones_by_key.find(key); it != state().zones_by_key.end())
            slots.insert(slots.end(), it->second.begin(), it->second.end());
        for (int z : slots) note_slot(z);
        // Tested after the slots were noted, so the changes of an interrupted pass are not lost.
        if (stop) break;
        if (d >= 0) {
            ++given;
            continue;
        }
        // Asked anew, because AttributeZone may have released the held zone meanwhile.
        const task_node* first = task_list_next_for_zone(n->zone.c_str(), n->zone_id.c_str(), nullptr);
        const bool held = first && (first->status == TVK_TASK_STOPPED || first->status == TVK_TASK_PAUSED ||
                                    first->status == TVK_TASK_DELAYED);
        // A zone on hold is looked at again when it changes; either kind waits once there is room.
        if (!held) queueidx::mark(*n, queueidx::kBlocked);
        // A zone missing from the wait list is tried again as soon as the list has fewer entries
        // than there are zone slots.
        if (!waitlist_contains(n->zone.c_str(), n->zone_id.c_str())) queueidx::mark(*n, queueidx::kUnlisted);
    }
    return given;
}

}  // namespace

void batchsrv::set_choice_rule(const ChoiceRule* rule) { choice_rule = rule; }

// The next indexed pass then compares with empty tables and takes up the slots in use and pending
// tasks as new.
void batchsrv::attribution_reset() { seen = Seen{}; }

// Does not lower the daemon's used count: the caller must do so, or reset it as Remove_Host does.
void batchsrv::free_zone_slot(int z) {
    // Has to come first, since the index entry is found through the key that is cleared below.
    unindex_slot(z);
    ZoneSlot& s = zone_slot(z);
    s.zone.clear();
    s.zone_id.clear();
    s.key.clear();
    s.command.reset();
    s.daemon = -1;
    s.sent = 0;
    s.kill = 0;
    s.running.reset();
    // Clears the slot's column for all daemons, as the slot number may next stand for another zone
    // and must not inherit the old check results.
    for (auto& row : state().check) row[static_cast<std::size_t>(z)] = batchsrv::kCheckUnknown;
}

// Returns what AttributeZone gave, or -41 with stop set when the daemon's name could not be stored
// in the task. In that case the zone has its daemon while the task still does not name it, and the
// pass ends.
int batchsrv::attribute_unhandled(task_node& n, bool& stop) {
    stop = false;
    batchint::trace(kTraceAttrib, "UnhandledZones : cmd %s in zone %s [%s]\n", n.command.c_str(), n.zone.c_str(),
                    n.zone_id.c_str());
    const int d = AttributeZone(n.zone.c_str(), n.zone_id.c_str(), nullptr);
    if (d >= 0) {
        try {
            task_set_daemon(n, demon(d)->host);
        } catch (const std::bad_alloc&) {
            batchint::trace(4095,
                            "\n\n\tMEMORY ALLOCATION ERROR :\nUpdateUnhandledZone failed to fix hostname %s to cmd %s "
                            "in zone %s [%s]\n\n",
                            demon(d)->host.c_str(), n.command.c_str(), n.zone.c_str(), n.zone_id.c_str());
            stop = true;
            return -41;
        }
        batchint::trace(kTraceAttrib, "\tattributed to %s\n", n.daemon.c_str());
    } else if (d == -42) {
        batchint::trace(kTraceAttrib, "UnhandledZones : there are too many different workzones !\n");
    } else if (d == -24) {
        batchint::trace(kTraceAttrib, "UnhandledZones : all availables workzones are used\n");
    } else if (d == -12) {
        batchint::trace(kTraceAttrib, "UnhandledZones : there is no active demon\n");
    } else {
        batchint::trace(kTraceAttrib, "UnhandledZones : AttributeZone(%s, %s) = %d\n", n.zone.c_str(),
                        n.zone_id.c_str(), d);
    }
    return d;
}

int UnhandledZones() {
    if (choice_rule) return choice_rule->unhandled_zones();
    return indexed_unhandled_zones();
}

void Unattribute_Host_Tasks(const char* host) {
    // Each task leaves the host before the walk goes on from it, so task_list_next_for_host must
    // be able to continue after a task that is no longer the host's.
    for (task_node* n = task_list_next_for_host(host, nullptr); n; n = task_list_next_for_host(host, n))
        task_set_daemon(*n, "");
    // The zone slots were not changed, so a zone that is not on hold and whose slot names a
    // registered daemon gets that same daemon again.
    UnhandledZones();
}

int Remove_Host(const char* host) {
    int d = Find_Demon(host);
    if (d < 0) return -23;
    DemonSlot& slot = *demon(d);
    // The copy is used after the slot's host is cleared, and also covers a host argument that
    // points into the slot.
    const std::string name = slot.host;
    batchint::trace(kTraceZones, "Removing host %s (sd = %d)\n", name.c_str(), slot.socket);
    task_list_release_host(name.c_str());
    if (slot.socket >= 0) batchint::trace(kTraceZones, "Remove host %s : close socket !\n", name.c_str());
    batchsrv::close_socket(slot.socket);
    slot.pending.reset();
    for (int z = 0; z < batchsrv::kZones; ++z) {
        ZoneSlot& s = zone_slot(z);
        if (!s.in_use() || s.daemon != d) continue;
        batchint::trace(kTraceZones, "(Remove Host %s) deleting zone %s (cmd = %s, sent = %d)\n", name.c_str(),
                        s.zone.c_str(), text_or(s.command, "none"), s.sent);
        // The daemon's count is not lowered for each zone, because it is set to 0 below.
        batchsrv::free_zone_slot(z);
    }
    state().check[static_cast<std::size_t>(d)].fill(batchsrv::kCheckUnknown);
    // Makes the slot free for another host. It must happen before UnhandledZones, which could
    // otherwise give zones back to the daemon being removed.
    slot.host.clear();
    slot.used = 0;
    slot.allowed = 0;
    slot.contact = 0;
    slot.kill = 0;
    batchint::trace(kTraceZones, "Remove host : nb_used = 0\n");
    UnhandledZones();
    return 0;
}

int Keep_Stand_By_Socket(const char* host, int socket) {
    if (!host || !*host) return -31;
    int d = Find_Demon(host);
    if (d >= 0) {
        DemonSlot& slot = *demon(d);
        // Passing the socket already held leaves it open; a different one replaces it and the old
        // one is closed.
        if (slot.socket != socket) {
            if (slot.socket >= 0)
                batchint::trace(2048, "Changement de socket (%d -> %d) pour %s\n", slot.socket, socket, host);
            else
                batchint::trace(2048, "Keeping socket %d open for standby with demon %s\n", socket, host);
            batchsrv::close_socket(slot.socket);
            slot.socket = socket;
        }
        return d;
    }
    for (d = 0; d < batchsrv::kDemons; ++d) {
        DemonSlot& slot = *demon(d);
        if (slot.registered()) continue;
        try {
            // The name is set first and alone in the try, so running out of memory returns before
            // any other field of the slot is touched.
            slot.host = host;
        } catch (const std::bad_alloc&) {
            return -41;
        }
        slot.socket = socket;
        // The allowed count is not set here; until it exceeds used, the daemon is passed over when
        // zones are given out.
        slot.used = 0;
        slot.kill = 0;
        slot.pending.reset();
        slot.contact = static_cast<int>(tvk::clock_now());
        slot.interval = batchsrv::kDefaultInterval;
        return d;
    }
    return -24;
}

// Decides about one task: take it, go on to the next, or end the walk. It may change state on the
// way, by releasing a held zone, attributing one without slot or reactivating a stopped task.
Look batchsrv::look_for_host(const char* host, int me, task_node& n, bool on_top) {
    // A task is looked at again once its zone was given to this host; once only, as the release of a
    // held zone takes the slot away again.
    for (int look = 0; look < 2; ++look) {
        const std::string zone = n.zone;
        const std::string id = n.zone_id;
        // Releasing first gives up the slot of a held zone, so the usage read below reflects the
        // zone after its release.
        if (n.status == TVK_TASK_PAUSED || n.status == TVK_TASK_STOPPED || n.status == TVK_TASK_DELAYED)
            zone_release_held(zone.c_str(), id.c_str());
        int usage = GetZoneUsage(zone.c_str(), id.c_str());
        if (usage == -1) {
            // A daemon already named in the task is preferred over the asking host, so a task
            // meant for another daemon is not drawn here just because its zone has no slot.
            const std::string prefer = n.daemon.empty() ? std::string(host) : n.daemon.str();
            if (Attribute_For_Host(prefer.c_str(), zone.c_str(), id.c_str()) == me) continue;
            return Look::next;
        }
        if (usage == 1) return Look::next;
        // A zone is computed by one daemon at a time: one attributed to another is not given here.
        if (zone_slot(Find_Zone(zone.c_str(), id.c_str())).daemon != me) return Look::next;
        if (n.status == TVK_TASK_STOPPED) {
            batchint::trace(kTraceAttrib, "Re-activating STOPPED task %s in zone %s [%s] for host %s\n",
                            n.command.c_str(), zone.c_str(), id.c_str(), host);
            n.restart = 0;
            // A stopped task with a start time set goes back to delayed, otherwise to ready; a
            // ready one is then taken by the test that follows.
            task_set_status(n, n.start ? TVK_TASK_DELAYED : TVK_TASK_READY);
        }
        if (n.status == TVK_TASK_READY) {
            batchint::trace(kTraceAttrib, "GetTaskForHost(%s) : GetZoneUsage(%s, %s) = 0\n\t\t-> cmd %s is READY\n",
                            host, zone.c_str(), id.c_str(), n.command.c_str());
            return Look::take;
        }
        batchint::trace(kTraceAttrib, "GetTaskForHost(%s) : GetZoneUsage(%s, %s) = 0\n\t\t-> cmd %s is %s\n", host,
                        zone.c_str(), id.c_str(), n.command.c_str(), batch_status_name(n.status));
        // A delayed task ends the normal walk, so later tasks do not overtake it; among the head
        // tasks the walk goes on.
        if (!on_top && n.status == TVK_TASK_DELAYED) return Look::end;
        return Look::next;
    }
    return Look::next;
}

namespace {

// The host's tasks of one zone (directory and identity) are all passed over, changing nothing: the
// zone's first task is not on hold, and its command is out or another daemon has it.
bool passed_over(const task_node& n, int me) {
    const task_node* first = task_list_next_for_zone(n.zone.c_str(), n.zone_id.c_str(), nullptr);
    // A zone on hold must not be skipped, because look_for_host would release it. For the same
    // reason a zone without slot gives false below: the look could attribute it.
    if (first && (first->status == TVK_TASK_STOPPED || first->status == TVK_TASK_PAUSED ||
                  first->status == TVK_TASK_DELAYED))
        return false;
    const int z = Find_Zone(n.zone.c_str(), n.zone_id.c_str());
    return z >= 0 && (zone_slot(z).sent || zone_slot(z).daemon != me);
}

// The host's tasks in queue order, as the plain walk takes them, but passing over whole zones whose
// tasks it would all pass over; a look at a task changes nothing outside its directory.
task_node* indexed_task_for_host(const char* host, int me) {
    const std::string name = host;
    // The queue holds at most one entry per group, its next task worth a look, so the groups merge
    // back into queue order without listing each task.
    struct Entry {
        std::uint64_t order;
        task_node* task;
        std::string group;
        // Together with std::greater this puts the lowest order on top, where std::priority_queue
        // would by default give the highest.
        bool operator>(const Entry& o) const { return order > o.order; }
    };
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> next;
    std::unordered_map<std::string, std::vector<std::string>> groups_of_dir;
    std::unordered_map<std::string, bool> queued;
    auto push_after = [&](const std::string& group, const task_node* after) {
        const queueidx::TaskSet* tasks = queueidx::host_group_tasks(name, group);
        task_node* t = tasks ? queueidx::next_in(*tasks, after) : nullptr;
        // The whole group is left out at its first task, as its other tasks would be passed over
        // too. It is not lost: a later look in the same directory can bring it back.
        if (!t || passed_over(*t, me)) {
            queued[group] = false;
            return;
        }
        next.push(Entry{t->links.order, t, group});
        queued[group] = true;
    };
    for (const std::string& group : queueidx::host_groups(name)) {
        // The directory key is the part of the group name before the null character, and it ties
        // together the groups that a look at one task can affect.
        groups_of_dir[group.substr(0, group.find('\0'))].push_back(group);
        push_after(group, nullptr);
    }
    while (!next.empty()) {
        Entry e = next.top();
        next.pop();
        queued[e.group] = false;
        task_node& n = *e.task;
        // Gone from the host since it was put here: its group goes on after it.
        if (!(n.daemon == name)) {
            push_after(e.group, &n);
            continue;
        }
        const Look look = batchsrv::look_for_host(host, me, n, false);
        if (look == Look::take) return &n;
        if (look == Look::end) return nullptr;
        // The look may have freed or given a zone of this directory, so its groups without an
        // entry are tried again, the current one included. They resume after n, since a walk in
        // queue order does not turn back.
        for (const std::string& group : groups_of_dir[n.links.key])
            if (!queued[group]) push_after(group, &n);
    }
    return nullptr;
}

}  // namespace

task_node* GetTaskForHost(const char* host) {
    if (choice_rule) return choice_rule->task_for_host(host);
    const int me = Find_Demon(host);
    if (me < 0) return nullptr;
    // While any task is at the head, only head tasks are considered: if none suits this host it
    // gets nullptr, even when it has other tasks queued.
    const bool on_top = !queueidx::on_top().empty();
    if (!on_top) {
        task_list_wake();
        return indexed_task_for_host(host, me);
    }
    for (task_node* n = task_list_next_on_top(nullptr); n; n = task_list_next_on_top(n)) {
        const Look look = batchsrv::look_for_host(host, me, *n, true);
        if (look == Look::take) return n;
        if (look == Look::end) return nullptr;
    }
    return nullptr;
}
