/*
 * Keeps a queue of tasks in run order, several indexes over it and a table of waiting zones. The
 * list owns the nodes; the sets hold plain pointers, sorted by an order number that follows each
 * node's place in the queue. A node therefore leaves its sets before it gets a new place and
 * enters them again afterwards, while the task_set_ functions change a linked node's fields
 * together with the sets that depend on them. queue_task places a task by readiness and priority,
 * and task_list_wake later readies those whose time has come. Changed directories and edits since
 * the last save are noted on the way, for callers to take.
 */
#include "batch/waitlist.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <iterator>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "batch/queueidx.h"
#include "foundation/clock.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"

namespace queueidx {

// Writes the guarded fields without touching any index. The task_set_ functions use it and bring
// the sets in line themselves; elsewhere it serves for nodes that are not in the queue yet.
struct Access {
    static void set_status(task_node& n, int status) { n.status.value_ = status; }
    static void set_daemon(task_node& n, const std::string& host) { n.daemon.text_ = host; }
    static void set_start(task_node& n, int start) { n.start.value_ = start; }
    static void set_flags(task_node& n, int flags) { n.flags.value_ = flags; }
};

}  // namespace queueidx

namespace {

using queueidx::Access;
using queueidx::TaskSet;
using Position = std::list<task_ptr>::iterator;

// Once this many zones wait, waitlist_add answers -42.
constexpr int kWaitZones = 640;
constexpr int kStartMode = 2;
// A start up to this value counts seconds from local midnight, a larger one is an absolute clock
// value: 3600 means 01:00 today. task_start_delay makes the distinction.
constexpr int kTimeOfDayMax = 86400;
// How long a task queued as Stopped is held back before task_list_wake restarts it even without a
// registered daemon.
constexpr int kStopSeconds = 60;
// Order numbers: spread out, so that a node placed between two others mostly finds a number free.
constexpr std::uint64_t kOrderBase = std::uint64_t{1} << 62;
// From the base there is room for about 2^30 single insertions before the head and about three
// times as many behind the tail until number_block has to renumber the queue.
constexpr std::uint64_t kOrderGap = std::uint64_t{1} << 32;

// The zone keeps the caller's spelling and the key is the directory key made from it. Lookups go
// by key, while waitlist_next hands out the spelling and searches for it.
struct WaitZone {
    std::string zone;
    std::string zone_id;
    std::string key;
};

// The groups split the tasks of `all` by directory and identity, so their sizes add up to its
// size. add_host and remove_host have to change both together.
struct HostTasks {
    TaskSet all;
    std::unordered_map<std::string, TaskSet> by_group;  // queueidx::group_of
};

struct Lists {
    std::list<task_ptr> queue;  // run order, head first
    // Keyed by links.key. A directory's entry goes when its last task leaves, so a missing entry
    // means that no task is queued there.
    std::unordered_map<std::string, TaskSet> by_dir;
    std::unordered_map<std::string, HostTasks> by_host;
    TaskSet unattributed;
    TaskSet on_top;
    TaskSet not_ready;
    std::array<TaskSet, 3> marked;  // kCandidate, kBlocked, kUnlisted
    std::unordered_set<std::string> changed;
    queueidx::Changes since_save;  // for the save file
    std::array<std::optional<WaitZone>, kWaitZones> waiting;  // first free entry is reused
    std::unordered_map<std::string, std::vector<int>> waiting_by_dir;  // entries, ascending
    // The number of filled entries in `waiting`; it changes only together with an entry being
    // filled or emptied, and check() counts the entries to compare.
    int waiting_used = 0;
    int mode = kStartMode;
    int value = 0;
    std::time_t last_wake = -1;  // the second of the last wake
} lists;

int now() { return static_cast<int>(tvk::clock_now()); }

std::uint64_t last_serial = 0;

bool is_ready(const task_node& n) { return n.status == TVK_TASK_READY; }

bool id_match(const task_node& n, const char* identity) {
    return workzone_number_match(n.zone_id.c_str(), identity) == 1;
}

// Index of a mark's set. Other functions reach the same sets by testing `1 << bit`, so the three
// marks have to be the bits 1, 2 and 4 in this order.
int mark_slot(int mark) { return mark == queueidx::kCandidate ? 0 : (mark == queueidx::kBlocked ? 1 : 2); }

// An emptied set is dropped with its key, which ends the life of any pointer to it that dir_tasks
// or host_group_tasks gave out.
void erase_in(std::unordered_map<std::string, TaskSet>& map, const std::string& key, task_node* n) {
    auto it = map.find(key);
    if (it == map.end()) return;
    it->second.erase(n);
    if (it->second.empty()) map.erase(it);
}

void add_host(task_node& n) {
    HostTasks& h = lists.by_host[n.daemon.str()];
    h.all.insert(&n);
    h.by_group[queueidx::group_of(n)].insert(&n);
}

// Finds the entries by the daemon, key and identity the node carries now, so it has to run before
// a new host is written. The zone_id of a linked node must not change either, or its group is no
// longer found.
void remove_host(task_node& n) {
    auto it = lists.by_host.find(n.daemon.str());
    if (it == lists.by_host.end()) return;
    it->second.all.erase(&n);
    erase_in(it->second.by_group, queueidx::group_of(n), &n);
    if (it->second.all.empty()) lists.by_host.erase(it);
}

// For a node about to get a daemon host: only unattributed tasks carry marks.
void drop_marks(task_node& n) {
    for (int bit = 0; bit < 3; ++bit)
        if (n.links.marks & (1 << bit)) lists.marked[static_cast<std::size_t>(bit)].erase(&n);
    n.links.marks = 0;
}

// Enters a linked node, numbered already, in every index; its marks stay as they were.
void add_to_sets(task_node& n) {
    lists.by_dir[n.links.key].insert(&n);
    if (n.daemon.empty())
        lists.unattributed.insert(&n);
    else
        add_host(n);
    if (n.flags & TVK_FLAG_ONTOP) lists.on_top.insert(&n);
    if (!is_ready(n)) lists.not_ready.insert(&n);
    for (int bit = 0; bit < 3; ++bit)
        if (n.links.marks & (1 << bit)) lists.marked[static_cast<std::size_t>(bit)].insert(&n);
}

// The sets find a node by its order number, so this has to run while the old number still stands.
// links.marks is left alone, which lets add_to_sets put the node back into the same mark sets
// after a move.
void remove_from_sets(task_node& n) {
    erase_in(lists.by_dir, n.links.key, &n);
    if (n.daemon.empty())
        lists.unattributed.erase(&n);
    else
        remove_host(n);
    lists.on_top.erase(&n);
    lists.not_ready.erase(&n);
    for (int bit = 0; bit < 3; ++bit)
        if (n.links.marks & (1 << bit)) lists.marked[static_cast<std::size_t>(bit)].erase(&n);
}

// Numbers the whole queue again, in its order; the sets keep their order, as no two nodes change places.
void renumber_all() {
    // Nodes just being placed are in the list but in no set at this time, so they get their
    // numbers here like the others and enter the sets afterwards.
    std::uint64_t order = kOrderBase;
    for (task_ptr& n : lists.queue) {
        n->links.order = order;
        order += kOrderGap;
    }
}

// Numbers `count` consecutive nodes from `first` between their neighbours.
void number_block(Position first, std::size_t count) {
    // The nodes must already stand in the list and be out of all sets, since their numbers change
    // here. A step still 0 after the cases below means that no suitable numbers are free.
    auto& q = lists.queue;
    Position last = std::next(first, static_cast<std::ptrdiff_t>(count));
    const bool has_prev = first != q.begin();
    const bool has_next = last != q.end();
    const std::uint64_t lo = has_prev ? (*std::prev(first))->links.order : 0;
    const std::uint64_t hi = has_next ? (*last)->links.order : std::numeric_limits<std::uint64_t>::max();
    std::uint64_t start = 0, step = 0;
    if (!has_prev && !has_next) {
        start = kOrderBase;
        step = kOrderGap;
    } else if (!has_next) {
        // With no node behind, hi is the largest 64-bit value. The test subtracts from hi because
        // adding the gaps to lo could wrap around.
        if (lo <= hi - kOrderGap * (count + 1)) {
            start = lo + kOrderGap;
            step = kOrderGap;
        }
    } else if (!has_prev) {
        if (hi > kOrderGap * (count + 1)) {
            // Numbers downwards from the old head: for two nodes they become hi - 2 * gap and hi -
            // gap, so the last one still stays a full gap below the head.
            start = hi - kOrderGap * count;
            step = kOrderGap;
        }
    } else if (hi > lo && (hi - lo) / (count + 1) > 0) {
        // Divides the space evenly. One node between numbers 2^32 apart gets lo + 2^31; two nodes
        // between 10 and 40 get 20 and 30. Between 10 and 11 the quotient is 0, and the whole
        // queue is renumbered.
        step = (hi - lo) / (count + 1);
        start = lo + step;
    }
    if (step == 0) {
        renumber_all();
        return;
    }
    for (Position it = first; it != last; ++it, start += step) (*it)->links.order = start;
}

// A queued task changed, or the queue's order: the save file cannot only append.
void edited() {
    // Once `other` is set, the appended list stays empty until take_changes. Clearing it here,
    // before a node is unlinked, also keeps pointers to departed nodes out of it.
    if (lists.since_save.other) return;
    lists.since_save.other = true;
    lists.since_save.appended.clear();
}

// The node must already be in its directory's set, as the last element is read without a test for
// an empty one. The scan then goes backwards from the node before it, looking for the same
// zone_id.
bool appended_behind_its_like(const task_node& n) {
    const TaskSet& dir = lists.by_dir[n.links.key];
    if (*dir.rbegin() != &n) return false;
    for (auto it = std::next(dir.rbegin()); it != dir.rend(); ++it)
        if ((*it)->zone_id == n.zone_id) return true;
    return false;
}

// Links the node before the position. Its directory counts as changed unless it only came last behind a
// task of its own identity and has no daemon host: no look at its zone then finds anything new.
task_node& link_before(Position at, task_ptr node) {
    task_node& n = *node;
    // The key is stored at linking and used for each later lookup, so the zone of a linked node
    // has to stay as it is.
    n.links.key = tvk::directory_key(n.zone);
    Position it = lists.queue.insert(at, std::move(node));
    n.links.at = it;
    n.links.linked = true;
    n.links.marks = 0;
    // The number has to be final before add_to_sets, because the sets sort by it.
    number_block(it, 1);
    add_to_sets(n);
    // Only a node at the very tail can be saved by appending. Anywhere else, the save file's order
    // would no longer match the queue.
    if (std::next(it) != lists.queue.end())
        edited();
    else if (!lists.since_save.other)
        lists.since_save.appended.push_back(&n);
    if (!n.daemon.empty() || !appended_behind_its_like(n)) queueidx::note_changed(n.links.key);
    // mark() refuses nodes that are not linked, so this comes after links.linked is set.
    if (n.daemon.empty()) queueidx::mark(n, queueidx::kCandidate);
    return n;
}

// Hands the node over to the caller, and a caller that drops the result destroys it. The reference
// n stays valid to the end because `taken` holds the node while its list element is erased.
task_ptr unlink_node(task_node& n) {
    edited();
    remove_from_sets(n);
    n.links.marks = 0;
    task_ptr taken = std::move(*n.links.at);
    lists.queue.erase(n.links.at);
    n.links.linked = false;
    queueidx::note_changed(n.links.key);
    return taken;
}

// Moves a linked node before the position (end: to the tail).
void move_before(task_node& n, Position at) {
    // Splicing keeps the list element, so links.at remains valid and only the number has to be
    // made anew.
    edited();
    remove_from_sets(n);
    lists.queue.splice(at, lists.queue, n.links.at);
    number_block(n.links.at, 1);
    add_to_sets(n);
    queueidx::note_changed(n.links.key);
}

// The end of the leading run of Ready nodes. not_ready is sorted by queue order, so its first
// element is the first node in the queue that is not Ready.
Position ready_end() {
    return lists.not_ready.empty() ? lists.queue.end() : (*lists.not_ready.begin())->links.at;
}

// The position after the last node before `end` whose priority is at least p; the head when none.
Position after_last_at_least(Position end, int p) {
    // Scanning backwards puts a node behind others of equal priority, so equals keep their order
    // of arrival. With priorities 9, 5, 5, 2 and p = 5 the answer is the position of the 2.
    for (Position it = end; it != lists.queue.begin();) {
        Position prev = std::prev(it);
        if ((*prev)->priority >= p) return it;
        it = prev;
    }
    return lists.queue.begin();
}

// Where a Ready node goes.
Position ready_position(int p) {
    // The queue must not be empty here; insert_by_rule sees to that. With a Ready tail the whole
    // queue is searched, otherwise only the leading Ready run, so that the task does not land
    // behind waiting ones.
    auto& q = lists.queue;
    if (is_ready(*q.back())) {
        if (p <= q.back()->priority) return q.end();
        if (p > q.front()->priority) return q.begin();
        return after_last_at_least(q.end(), p);
    }
    if (is_ready(*q.front()) && q.front()->priority >= p) return after_last_at_least(ready_end(), p);
    return q.begin();
}

// Where any other node goes.
Position other_position(int p) {
    // Also needs a queue that is not empty. Behind the leading Ready run the node passes those of
    // at least its priority: if the run is followed by Delayed tasks of priority 8 and 3, one of
    // priority 5 goes before the 3.
    auto& q = lists.queue;
    if (is_ready(*q.back()) || q.back()->priority >= p) return q.end();
    if (is_ready(*q.front()) || q.front()->priority >= p) {
        Position i = ready_end();
        while (i != q.end() && (*i)->priority >= p) ++i;
        return i;
    }
    return q.begin();
}

// Only the node's own readiness decides which rule applies, so its status has to be set before
// this call.
void insert_by_rule(task_ptr node) {
    auto& q = lists.queue;
    Position at = q.end();
    if (!q.empty()) at = is_ready(*node) ? ready_position(node->priority) : other_position(node->priority);
    link_before(at, std::move(node));
}

// The start time a new task of the zone gets: its own unless a queued task of the zone starts later,
// so that a task never starts before the tasks queued before it in its zone.
int zone_start(const batch_task_request& r, int start) {
    // A delay is negative while the start lies ahead, so the smallest one is the latest start. If
    // a new task has 0 and queued tasks of its zone are at -300 and -120, it takes over the start
    // of the one at -300.
    long delay = task_start_delay(start);
    for (const task_node* n = task_list_next_for_zone(r.zone, r.zone_id, nullptr); n;
         n = task_list_next_for_zone(r.zone, r.zone_id, n)) {
        if (!n->start) continue;
        long d = task_start_delay(n->start);
        if (d < delay) {
            delay = d;
            start = n->start;
        }
    }
    return start;
}

// A start time that is still set makes the task Delayed, and the second pass of task_list_wake
// then decides whether that time has come.
void wake_to(task_node& n) {
    n.restart = 0;
    task_set_status(n, n.start ? TVK_TASK_DELAYED : TVK_TASK_READY);
}

// Moves the node into the leading Ready run, after its last node of priority at least its own.
void move_into_ready_run(task_node& n) {
    // Taken out of the list before the search, so that the scan for a node of at least equal
    // priority cannot stop at this node itself.
    edited();
    remove_from_sets(n);
    task_ptr node = std::move(*n.links.at);
    lists.queue.erase(n.links.at);
    Position at = after_last_at_least(ready_end(), n.priority);
    n.links.at = lists.queue.insert(at, std::move(node));
    number_block(n.links.at, 1);
    add_to_sets(n);
    queueidx::note_changed(n.links.key);
}

// The tasks of the zone in queue order.
template <typename Fn>
void for_zone(const char* zone, const char* identity, Fn fn) {
    if (!zone) return;
    const TaskSet* dir = queueidx::dir_tasks(tvk::directory_key(zone));
    if (!dir) return;
    // Works on a copy of the pointers because fn may unlink the node or move it, which changes the
    // set and can remove it altogether. fn must not destroy other nodes of the directory.
    for (task_node* n : std::vector<task_node*>(dir->begin(), dir->end()))
        if (id_match(*n, identity)) fn(*n);
}

// The entries of a directory are kept ascending, so of several matching ones the lowest index
// wins. -1 means that none matches.
int waiting_index(const std::string& key, const char* identity) {
    auto it = lists.waiting_by_dir.find(key);
    if (it == lists.waiting_by_dir.end()) return -1;
    for (int i : it->second)
        if (workzone_number_match(lists.waiting[static_cast<std::size_t>(i)]->zone_id.c_str(), identity)) return i;
    return -1;
}

}  // namespace

namespace queueidx {

const TaskSet* dir_tasks(const std::string& key) {
    auto it = lists.by_dir.find(key);
    return it == lists.by_dir.end() ? nullptr : &it->second;
}

const TaskSet* host_tasks(const std::string& host) {
    auto it = lists.by_host.find(host);
    return it == lists.by_host.end() ? nullptr : &it->second.all;
}

// The NUL keeps key and identity apart: without it, "ab" with "c" and "a" with "bc" would give the
// same group.
std::string group_of(const task_node& n) {
    std::string group = n.links.key;
    group += '\0';
    group += n.zone_id;
    return group;
}

const TaskSet* host_group_tasks(const std::string& host, const std::string& group) {
    auto it = lists.by_host.find(host);
    if (it == lists.by_host.end()) return nullptr;
    auto g = it->second.by_group.find(group);
    return g == it->second.by_group.end() ? nullptr : &g->second;
}

// Returns copies of the names, so the caller can change the host's tasks while going through them.
std::vector<std::string> host_groups(const std::string& host) {
    std::vector<std::string> groups;
    auto it = lists.by_host.find(host);
    if (it != lists.by_host.end())
        for (const auto& [group, tasks] : it->second.by_group) groups.push_back(group);
    return groups;
}

const TaskSet& unattributed() { return lists.unattributed; }
const TaskSet& on_top() { return lists.on_top; }
const TaskSet& not_ready() { return lists.not_ready; }
const TaskSet& marked(int mark) { return lists.marked[static_cast<std::size_t>(mark_slot(mark))]; }

// Ignores unlinked nodes and those with a daemon, which keeps the mark sets a part of the
// unattributed tasks. Several marks can be given in one value.
void mark(task_node& n, int marks) {
    if (!n.links.linked || !n.daemon.empty()) return;
    for (int m : {kCandidate, kBlocked, kUnlisted})
        if ((marks & m) && !(n.links.marks & m)) {
            lists.marked[static_cast<std::size_t>(mark_slot(m))].insert(&n);
            n.links.marks |= m;
        }
}

void unmark(task_node& n, int marks) {
    for (int m : {kCandidate, kBlocked, kUnlisted})
        if ((marks & m) && (n.links.marks & m)) {
            lists.marked[static_cast<std::size_t>(mark_slot(m))].erase(&n);
            n.links.marks &= ~m;
        }
}

void note_changed(const std::string& key) { lists.changed.insert(key); }

// The appended pointers belong to nodes the queue still owns, so they have to be used before any
// of those is unlinked. Recording starts again with an empty list of appended tasks.
Changes take_changes() {
    Changes taken = std::move(lists.since_save);
    lists.since_save = Changes{false, {}};
    return taken;
}

// Empties the record as it is read, so a directory turns up again only after a further change. The
// keys come in no particular order.
std::vector<std::string> take_changed() {
    std::vector<std::string> keys(lists.changed.begin(), lists.changed.end());
    lists.changed.clear();
    return keys;
}

// Searches by order number, so `after` need not be in the set any more. That lets a loop go on
// after it has taken its current node out of the set. An unlinked node's number no longer says
// anything about a place, so it ends the walk.
task_node* next_in(const TaskSet& set, const task_node* after) {
    if (!after) return set.empty() ? nullptr : *set.begin();
    if (!after->links.linked) return nullptr;
    auto it = set.upper_bound(const_cast<task_node*>(after));
    return it == set.end() ? nullptr : *it;
}

// Returns the first contradiction found, or an empty string. The pass over the queue proves that
// each node is in the sets it belongs to; the size comparisons after it prove that the sets hold
// nothing more.
std::string check() {
    std::size_t hosted = 0, unattributed_count = 0, on_top_count = 0, not_ready_count = 0;
    std::array<std::size_t, 3> marked_count{};
    const task_node* prev = nullptr;
    for (Position it = lists.queue.begin(); it != lists.queue.end(); ++it) {
        const task_node& n = **it;
        const std::string name = "task '" + n.command + "' in " + n.zone;
        if (!n.links.linked || n.links.at != it) return name + ": not linked where it stands";
        if (prev && prev->links.order >= n.links.order) return name + ": out of order";
        if (n.links.key != tvk::directory_key(n.zone)) return name + ": wrong key";
        const TaskSet* dir = dir_tasks(n.links.key);
        if (!dir || !dir->count(const_cast<task_node*>(&n))) return name + ": missing from its directory";
        auto* self = const_cast<task_node*>(&n);
        if (n.daemon.empty()) {
            ++unattributed_count;
            if (!lists.unattributed.count(self)) return name + ": missing from the unattributed";
        } else {
            ++hosted;
            const TaskSet* h = host_tasks(n.daemon);
            const TaskSet* hd = host_group_tasks(n.daemon, group_of(n));
            if (!h || !h->count(self) || !hd || !hd->count(self)) return name + ": missing from its host";
            if (n.links.marks) return name + ": marked with a daemon";
        }
        if (n.flags & TVK_FLAG_ONTOP) {
            ++on_top_count;
            if (!lists.on_top.count(self)) return name + ": missing from the head tasks";
        }
        if (!is_ready(n)) {
            ++not_ready_count;
            if (!lists.not_ready.count(self)) return name + ": missing from the tasks not ready";
        }
        for (int bit = 0; bit < 3; ++bit)
            if (n.links.marks & (1 << bit)) {
                ++marked_count[static_cast<std::size_t>(bit)];
                if (!lists.marked[static_cast<std::size_t>(bit)].count(self)) return name + ": mark not in its set";
            }
        prev = &n;
    }
    std::size_t in_dirs = 0, in_hosts = 0;
    for (const auto& [key, set] : lists.by_dir) in_dirs += set.size();
    for (const auto& [host, tasks] : lists.by_host) {
        in_hosts += tasks.all.size();
        std::size_t by_group = 0;
        for (const auto& [group, set] : tasks.by_group) by_group += set.size();
        if (by_group != tasks.all.size()) return "host " + host + ": its zones hold other tasks";
    }
    if (in_dirs != lists.queue.size()) return "the directories hold other tasks";
    if (in_hosts != hosted || lists.unattributed.size() != unattributed_count) return "the hosts hold other tasks";
    if (lists.on_top.size() != on_top_count || lists.not_ready.size() != not_ready_count)
        return "the head or not-ready tasks are others";
    for (int bit = 0; bit < 3; ++bit)
        if (lists.marked[static_cast<std::size_t>(bit)].size() != marked_count[static_cast<std::size_t>(bit)])
            return "a mark set holds other tasks";
    int used = 0;
    for (std::size_t i = 0; i < lists.waiting.size(); ++i) {
        const auto& e = lists.waiting[i];
        if (!e) continue;
        ++used;
        auto w = lists.waiting_by_dir.find(e->key);
        if (e->key != tvk::directory_key(e->zone) || w == lists.waiting_by_dir.end() ||
            std::find(w->second.begin(), w->second.end(), static_cast<int>(i)) == w->second.end())
            return "waiting zone " + e->zone + ": not found by its key";
    }
    if (used != lists.waiting_used) return "the waiting zones are miscounted";
    // Tasks noted as come at the tail since the last save are the last of the queue, in their order.
    if (!lists.since_save.other) {
        // Steps back from the end by the number of appended tasks and compares node by node, which
        // also shows that they still stand in their order of arrival.
        const auto& appended = lists.since_save.appended;
        if (appended.size() > lists.queue.size()) return "more tasks appended than queued";
        auto it = std::prev(lists.queue.end(), static_cast<std::ptrdiff_t>(appended.size()));
        for (const task_node* n : appended)
            if (!n->links.linked || (it++)->get() != n) return "the tasks appended are not the queue's tail";
    }
    return "";
}

}  // namespace queueidx

// Changes only the status and the not-ready set. The node keeps its place, so a caller that wants
// it elsewhere in the queue has to move it.
void task_set_status(task_node& n, int status) {
    if (n.status == status) return;
    Access::set_status(n, status);
    if (!n.links.linked) return;
    edited();
    if (is_ready(n))
        lists.not_ready.erase(&n);
    else
        lists.not_ready.insert(&n);
    queueidx::note_changed(n.links.key);
}

// The node leaves the sets of the old host before the text changes and enters those of the new one
// after it, as both are looked up through n.daemon. Losing its host makes it a candidate again;
// gaining one drops its marks.
void task_set_daemon(task_node& n, const std::string& host) {
    if (n.daemon == host) return;
    if (!n.links.linked) {
        Access::set_daemon(n, host);
        return;
    }
    edited();
    if (n.daemon.empty()) {
        lists.unattributed.erase(&n);
        drop_marks(n);
    } else {
        remove_host(n);
    }
    Access::set_daemon(n, host);
    if (n.daemon.empty()) {
        lists.unattributed.insert(&n);
        queueidx::mark(n, queueidx::kCandidate);
    } else {
        add_host(n);
    }
    queueidx::note_changed(n.links.key);
}

void task_set_daemon(task_node& n, const char* host) { task_set_daemon(n, std::string(host ? host : "")); }

void task_set_start(task_node& n, int start) {
    if (n.start == start) return;
    Access::set_start(n, start);
    if (n.links.linked) edited();
}

// The on-top set is touched only when that very bit differs; the exclusive or picks out the
// changed bits.
void task_set_flags(task_node& n, int flags) {
    if (n.flags == flags) return;
    // The head tasks are those that carry the flag.
    if (n.links.linked && ((n.flags ^ flags) & TVK_FLAG_ONTOP)) {
        if (flags & TVK_FLAG_ONTOP)
            lists.on_top.insert(&n);
        else
            lists.on_top.erase(&n);
    }
    Access::set_flags(n, flags);
    if (n.links.linked) edited();
}

bool task_zone_is(const std::string& zone, const std::string& zone_id, const char* other_zone,
                  const char* other_id) {
    if (!other_zone) return false;
    return tvk::same_directory(zone, other_zone) && workzone_number_match(zone_id.c_str(), other_id);
}

void waitlist_reset() {
    for (auto& e : lists.waiting) e.reset();
    lists.waiting_by_dir.clear();
    lists.waiting_used = 0;
}

void waitlist_free() { waitlist_reset(); }

int waitlist_contains(const char* zone, const char* identity) {
    if (!zone) return 0;
    return waiting_index(tvk::directory_key(zone), identity) >= 0 ? 1 : 0;
}

// Answers 1 when added, 0 when a matching zone already waits, -31 without a zone, -41 when memory
// runs out and -42 when the table is full. A null identity is stored as TVK_ANY_ZONE_ID.
int waitlist_add(const char* zone, const char* identity) {
    if (!zone) return -31;
    std::string key;
    try {
        key = tvk::directory_key(zone);
    } catch (const std::bad_alloc&) {
        return -41;
    }
    if (waiting_index(key, identity) >= 0) return 0;
    for (std::size_t i = 0; i < lists.waiting.size(); ++i) {
        auto& e = lists.waiting[i];
        if (e) continue;
        try {
            e = WaitZone{zone, identity ? identity : TVK_ANY_ZONE_ID, key};
            auto& entries = lists.waiting_by_dir[key];
            entries.insert(std::upper_bound(entries.begin(), entries.end(), static_cast<int>(i)), static_cast<int>(i));
        } catch (const std::bad_alloc&) {
            e.reset();
            return -41;
        }
        // Counted only after the entry and its index are both in place, since the failure path
        // above takes the entry back.
        ++lists.waiting_used;
        batchint::trace(1024, "\nADDING zone %s [ID %s] : %d waiting zones\n\n", zone, e->zone_id.c_str(),
                        waitlist_count());
        return 1;
    }
    return -42;
}

int waitlist_remove(const char* zone, const char* identity) {
    if (!zone) return 0;
    const std::string key = tvk::directory_key(zone);
    const int i = waiting_index(key, identity);
    if (i < 0) return 0;
    auto& e = lists.waiting[static_cast<std::size_t>(i)];
    const std::string id = e->zone_id;
    e.reset();
    --lists.waiting_used;
    auto& entries = lists.waiting_by_dir[key];
    entries.erase(std::find(entries.begin(), entries.end(), i));
    if (entries.empty()) lists.waiting_by_dir.erase(key);
    // A zone that waits no more is looked at again by the attribution pass, which may add it back.
    queueidx::note_changed(key);
    batchint::trace(1024, "\nREMOVING zone %s [ID %s] : %d waiting zones\n\n", zone, id.c_str(), waitlist_count());
    return 1;
}

// A null zone starts the walk, otherwise it goes on behind the first entry spelled exactly like
// the given zone. If none is, i passes the end and nullptr comes back. The string returned belongs
// to its entry and lasts until that entry is emptied.
const char* waitlist_next(const char* zone, char* identity) {
    std::size_t i = 0;
    if (zone) {
        while (i < lists.waiting.size() && !(lists.waiting[i] && lists.waiting[i]->zone == zone)) ++i;
        ++i;
    }
    for (; i < lists.waiting.size(); ++i) {
        const auto& e = lists.waiting[i];
        if (!e) continue;
        // The caller's buffer needs 9 bytes: an identity of 8 characters and its terminator. An
        // identity of another length is reported as TVK_ANY_ZONE_ID.
        if (identity) batch_strcpy(identity, 9, e->zone_id.size() == 8 ? e->zone_id.c_str() : TVK_ANY_ZONE_ID);
        return e->zone.c_str();
    }
    return nullptr;
}

int waitlist_count() { return lists.waiting_used; }

// Builds a node outside the queue, so the fields are written directly and no index is touched.
// nullptr means that memory ran out.
task_ptr task_node_from_request(const batch_task_request& r, const char* sender, const char* daemon) {
    try {
        auto n = std::make_unique<task_node>();
        n->links.serial = ++last_serial;
        n->command = r.command;
        n->zone = r.zone;
        n->zone_id = r.zone_id;
        n->output = r.output;
        n->sender = sender ? sender : "";
        Access::set_daemon(*n, daemon ? daemon : "");
        n->priority = r.priority;
        Access::set_flags(*n, r.flags);
        n->value = r.value;
        n->display = r.display;
        n->submitted = r.submitted;
        Access::set_start(*n, r.start);
        Access::set_status(*n, r.start ? TVK_TASK_DELAYED : TVK_TASK_READY);
        return n;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// For a task known only by reference: it counts as Running and as submitted now, and the fields a
// reference does not supply keep their defaults.
task_ptr task_node_from_ref(const batch_task_ref& r, const char* sender, const char* daemon) {
    try {
        auto n = std::make_unique<task_node>();
        n->links.serial = ++last_serial;
        n->command = r.task;
        n->zone = r.zone;
        n->zone_id = r.zone_id;
        n->sender = sender ? sender : "";
        Access::set_daemon(*n, daemon ? daemon : "");
        Access::set_status(*n, TVK_TASK_RUNNING);
        n->submitted = now();
        return n;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int queue_task(const batch_task_request& request, const char* sender, const char* daemon) {
    batch_task_request r = request;
    // A start already reached is cleared, so that the task becomes Ready at once unless zone_start
    // finds a later start in its zone.
    if (task_start_delay(r.start) >= 0) r.start = 0;
    r.start = zone_start(r, r.start);
    task_ptr node = task_node_from_request(r, sender, daemon);
    if (!node) return -41;
    try {
        insert_by_rule(std::move(node));
    } catch (const std::bad_alloc&) {
        return -41;
    }
    return 0;
}

// Unlike queue_task, this takes the status from the caller and appends at the tail whatever the
// priority.
int queue_task_status(const batch_task_request& request, const char* sender, const char* daemon, int status) {
    batch_task_request r = request;
    if (task_start_delay(r.start) >= 0) r.start = 0;
    r.start = zone_start(r, r.start);
    task_ptr node = task_node_from_request(r, sender, daemon);
    if (!node) return -41;
    // Delayed without a start time would have nothing to wait for, so it becomes Ready.
    Access::set_status(*node, status == TVK_TASK_DELAYED && !r.start ? TVK_TASK_READY : status);
    if (node->status == TVK_TASK_STOPPED) {
        // The status now says that the task is stopped, so the flag is cleared. Queued at second
        // 1000, it has its restart at 1060.
        node->restart = now() + kStopSeconds;
        Access::set_flags(*node, node->flags & ~TVK_FLAG_STOPPED);
    } else if (node->status == TVK_TASK_PAUSED) {
        Access::set_flags(*node, node->flags & ~TVK_FLAG_PAUSED);
    }
    try {
        link_before(lists.queue.end(), std::move(node));
    } catch (const std::bad_alloc&) {
        return -41;
    }
    return 0;
}

int task_list_push_front(task_ptr node) {
    if (node) link_before(lists.queue.begin(), std::move(node));
    return 0;
}

// Passes ownership to the caller; nullptr comes back for a node that is not queued.
task_ptr task_list_unlink(const task_node* node) {
    if (!node || !node->links.linked) return nullptr;
    return unlink_node(*const_cast<task_node*>(node));
}

task_node* task_list_next(const task_node* after) {
    if (!after) return lists.queue.empty() ? nullptr : lists.queue.front().get();
    if (!after->links.linked) return nullptr;
    Position it = std::next(after->links.at);
    return it == lists.queue.end() ? nullptr : it->get();
}

task_node* task_list_next_unattributed(const task_node* after) { return queueidx::next_in(lists.unattributed, after); }

task_node* task_list_next_for_host(const char* host, const task_node* after) {
    if (!host || !*host) return nullptr;
    const TaskSet* set = queueidx::host_tasks(host);
    return set ? queueidx::next_in(*set, after) : nullptr;
}

task_node* task_list_next_for_zone(const char* zone, const char* identity, const task_node* after) {
    if (!zone) return nullptr;
    const TaskSet* dir = queueidx::dir_tasks(tvk::directory_key(zone));
    if (!dir) return nullptr;
    for (task_node* n = queueidx::next_in(*dir, after); n; n = queueidx::next_in(*dir, n))
        if (id_match(*n, identity)) return n;
    return nullptr;
}

task_node* task_list_next_on_top(const task_node* after) { return queueidx::next_in(lists.on_top, after); }

task_node* task_list_find(const char* command, const char* zone, const char* identity, const task_node* after) {
    if (!command) return nullptr;
    for (task_node* n = task_list_next_for_zone(zone, identity, after); n; n = task_list_next_for_zone(zone, identity, n))
        if (n->command == command) return n;
    return nullptr;
}

int task_count() { return static_cast<int>(lists.queue.size()); }

int task_count_delayed() {
    return static_cast<int>(std::count_if(lists.not_ready.begin(), lists.not_ready.end(),
                                          [](const task_node* n) { return n->status == TVK_TASK_DELAYED; }));
}

int task_list_has_zone(const char* zone, const char* identity) {
    return task_list_next_for_zone(zone, identity, nullptr) ? 1 : 0;
}

// Works at most once for each clock second and answers 0 for further calls in the same one. The
// result counts the tasks that became Ready.
int task_list_wake() {
    const std::time_t second = tvk::clock_now();
    if (second == lists.last_wake) return 0;
    lists.last_wake = second;
    auto& q = lists.queue;
    int woken = 0;
    for (task_ptr& n : q) {
        if (n->status != TVK_TASK_STOPPED) {
            n->restart = 0;
            continue;
        }
        const bool registered = !n->daemon.empty() && Is_Demon(n->daemon.c_str());
        // A task with restart 1060 wakes at 1030 only if its daemon is registered. From 1060 on it
        // wakes in any case, and gives up a daemon that is not registered so that another host can
        // get it.
        if (n->restart <= second) {
            if (!registered) task_set_daemon(*n, "");
        } else if (!registered) {
            continue;
        }
        wake_to(*n);
        if (is_ready(*n)) ++woken;
    }
    for (Position it = q.begin(); it != q.end();) {
        // Advanced before the body runs, because move_into_ready_run erases the list element that
        // current points to.
        const Position current = it++;
        task_node& n = **current;
        if (n.status != TVK_TASK_DELAYED || task_start_delay(n.start) < 0) continue;
        task_set_status(n, TVK_TASK_READY);
        task_set_start(n, 0);
        ++woken;
        if (current == q.begin()) continue;
        // A Ready node of at least the same priority directly before it means that the task can
        // stay where it is.
        const task_node& before = **std::prev(current);
        if (is_ready(before) && before.priority >= n.priority) continue;
        // The task lands at the latest right behind the leading Ready run. Any node it passes is
        // therefore Ready, and stepping over that one misses no Delayed task.
        move_into_ready_run(n);
        // Moved behind the next node, that node now stands where this one stood: go on after it.
        if (it != q.end() && n.links.order > (*it)->links.order) ++it;
    }
    return woken;
}

// The returned task stays in the queue, which goes on owning it. A Delayed task ends the search,
// so the host's later tasks do not overtake it; tasks in other states, such as Running, are
// skipped.
task_node* task_list_take_for_host(const char* host) {
    task_list_wake();
    for (task_node* n = task_list_next_for_host(host, nullptr); n; n = task_list_next_for_host(host, n)) {
        if (n->status == TVK_TASK_DELAYED) return nullptr;
        if (n->status == TVK_TASK_READY || n->status == TVK_TASK_STOPPED) return n;
    }
    return nullptr;
}

int task_list_release_host(const char* host) {
    int released = 0;
    // Each released task leaves the host's set inside the loop; the next step still works because
    // it goes by the node's order number. Stopped tasks keep their host, which task_list_wake
    // checks when it restarts them.
    for (task_node* n = task_list_next_for_host(host, nullptr); n; n = task_list_next_for_host(host, n)) {
        if (n->status == TVK_TASK_STOPPED) continue;
        task_set_daemon(*n, "");
        ++released;
    }
    return released;
}

int task_list_delete_zone(const char* zone, const char* identity) {
    int deleted = 0;
    for_zone(zone, identity, [&](task_node& n) {
        // The node handed back is not kept, so it is destroyed here.
        unlink_node(n);
        ++deleted;
    });
    return deleted;
}

int task_list_zone_on_top(const char* zone, const char* identity) {
    std::vector<task_node*> moved;
    for_zone(zone, identity, [&](task_node& n) { moved.push_back(&n); });
    // Each task is put before the head in turn, so going backwards keeps their order: for A and B,
    // first B is moved and then A, which gives A, B.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
        task_node& n = **it;
        task_set_status(n, TVK_TASK_READY);
        task_set_start(n, 0);
        task_set_flags(n, n.flags | TVK_FLAG_ONTOP);
        task_set_daemon(n, "");
        move_before(n, lists.queue.begin());
    }
    return 0;
}

// Moves the zone's first run of adjacent tasks that are not Delayed to just before the next
// Delayed task, or to the tail. From A1 A2 B D with D Delayed, the run A1 A2 ends at B and goes
// before D: B A1 A2 D. Answers -23 when nothing can be moved.
int task_list_rotate_zone(const char* zone, const char* identity) {
    auto& q = lists.queue;
    if (!zone) return -23;
    const std::string key = tvk::directory_key(zone);
    auto of_zone = [&](const task_node& n) { return n.links.key == key && id_match(n, identity); };
    if (q.size() < 2 || (of_zone(*q.back()) && is_ready(*q.back()))) return -23;
    task_node* head = task_list_next_for_zone(zone, identity, nullptr);
    if (!head || head->status == TVK_TASK_DELAYED) return -23;
    const Position first = head->links.at;
    Position end = first;
    std::size_t count = 0;
    while (end != q.end() && of_zone(**end) && (*end)->status != TVK_TASK_DELAYED) {
        ++end;
        ++count;
    }
    if (end == q.end()) return -23;
    Position behind = end;
    while (behind != q.end() && (*behind)->status != TVK_TASK_DELAYED) ++behind;
    // A Delayed task directly behind the run leaves nothing for it to change places with.
    if (behind == end) return -23;
    std::vector<task_node*> run;
    for (Position it = first; it != end; ++it) run.push_back(it->get());
    edited();
    // The whole run leaves the sets before the first number changes, and enters them again only
    // when all its numbers are final.
    for (task_node* n : run) remove_from_sets(*n);
    q.splice(behind, q, first, end);
    number_block(run.front()->links.at, count);
    for (task_node* n : run) add_to_sets(*n);
    queueidx::note_changed(key);
    return 0;
}

// Destroys the nodes, so task pointers still held by callers end here. The waiting zones, the
// value and the second of the last wake stay; waitlist_state_reset clears those as well.
void task_list_free() {
    lists.queue.clear();
    lists.by_dir.clear();
    lists.by_host.clear();
    lists.unattributed.clear();
    lists.on_top.clear();
    lists.not_ready.clear();
    for (TaskSet& s : lists.marked) s.clear();
    lists.changed.clear();
    lists.since_save = queueidx::Changes{};
    lists.mode = kStartMode;
}

// Negative while the start lies ahead, 0 or more once it is reached. At 00:30 local time a start
// of 3600 gives 1800 - 3600 = -1800; at 01:10 it gives 600. A start of 0 counts as reached.
long task_start_delay(int start) {
    if (start == 0) return 0;
    const std::time_t t = tvk::clock_now();
    if (start > kTimeOfDayMax) return static_cast<long>(t) - start;
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec - start;
}

int waitlist_mode_get() { return lists.mode; }
void waitlist_mode_set(int mode) { lists.mode = mode; }
int waitlist_value_get() { return lists.value; }
void waitlist_value_set(int value) { lists.value = value; }

void waitlist_state_reset() {
    task_list_free();
    waitlist_reset();
    lists.value = 0;
    // A value the clock does not show, so that the next task_list_wake runs even within the same
    // second.
    lists.last_wake = -1;
}

namespace {
// The initializer does the registration during static initialization; the variable itself only
// gives that call a place.
const bool state_registered =
    tvk::register_module_state("batch/waitlist", waitlist_state_reset, tvk::ResetOrder::program);
}  // namespace
