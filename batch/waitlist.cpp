#include "batch/waitlist.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <new>
#include <optional>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "foundation/clock.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"

namespace {

constexpr int kWaitZones = 640;
constexpr int kStartMode = 2;
constexpr int kTimeOfDayMax = 86400;
constexpr int kStopSeconds = 60;

struct WaitZone {
    std::string zone;
    std::string zone_id;
};

struct Lists {
    std::vector<task_ptr> queue;                          // run order, head first
    std::array<std::optional<WaitZone>, kWaitZones> waiting;  // first free entry is reused
    int mode = kStartMode;
    int value = 0;
    std::time_t last_wake = -1;  // the second of the last wake
} lists;

int now() { return static_cast<int>(tvk::clock_now()); }

bool is_ready(const task_node& n) { return n.status == TVK_TASK_READY; }

std::size_t index_of(const task_node* node) {
    auto& q = lists.queue;
    for (std::size_t i = 0; i < q.size(); ++i)
        if (q[i].get() == node) return i;
    return q.size();
}

template <typename Pred>
task_node* next_where(const task_node* after, Pred pred) {
    auto& q = lists.queue;
    std::size_t i = after ? index_of(after) + 1 : 0;
    for (; i < q.size(); ++i)
        if (pred(*q[i])) return q[i].get();
    return nullptr;
}

// Number of Ready nodes at the head.
std::size_t leading_ready() {
    auto& q = lists.queue;
    std::size_t k = 0;
    while (k < q.size() && is_ready(*q[k])) ++k;
    return k;
}

// Position after the last node of [0, end) whose priority is at least p; 0 when none.
std::size_t after_last_at_least(std::size_t end, int p) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < end; ++i)
        if (lists.queue[i]->priority >= p) at = i + 1;
    return at;
}

// Where a Ready node goes.
std::size_t ready_position(int p) {
    auto& q = lists.queue;
    if (is_ready(*q.back())) {
        if (p <= q.back()->priority) return q.size();
        if (p > q.front()->priority) return 0;
        return after_last_at_least(q.size(), p);
    }
    if (is_ready(*q.front()) && q.front()->priority >= p) return after_last_at_least(leading_ready(), p);
    return 0;
}

// Where any other node goes.
std::size_t other_position(int p) {
    auto& q = lists.queue;
    if (is_ready(*q.back()) || q.back()->priority >= p) return q.size();
    if (is_ready(*q.front()) || q.front()->priority >= p) {
        std::size_t i = leading_ready();
        while (i < q.size() && q[i]->priority >= p) ++i;
        return i;
    }
    return 0;
}

void insert_by_rule(task_ptr node) {
    auto& q = lists.queue;
    std::size_t at = 0;
    if (!q.empty()) at = is_ready(*node) ? ready_position(node->priority) : other_position(node->priority);
    q.insert(q.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
}

// The start time a new task of the zone gets: its own unless a queued task of the zone starts later,
// so that a task never starts before the tasks queued before it in its zone.
int zone_start(const batch_task_request& r, int start) {
    long delay = task_start_delay(start);
    for (const task_ptr& n : lists.queue) {
        if (!n->start || !task_zone_is(n->zone, n->zone_id, r.zone, r.zone_id)) continue;
        long d = task_start_delay(n->start);
        if (d < delay) {
            delay = d;
            start = n->start;
        }
    }
    return start;
}

void wake_to(task_node& n) {
    n.restart = 0;
    n.status = n.start ? TVK_TASK_DELAYED : TVK_TASK_READY;
}

// Moves the node at i into the leading Ready run, after its last node of priority at least its own.
void move_into_ready_run(std::size_t i) {
    auto& q = lists.queue;
    task_ptr node = std::move(q[i]);
    q.erase(q.begin() + static_cast<std::ptrdiff_t>(i));
    std::size_t at = after_last_at_least(leading_ready(), node->priority);
    q.insert(q.begin() + static_cast<std::ptrdiff_t>(at), std::move(node));
}

}  // namespace

bool task_zone_is(const std::string& zone, const std::string& zone_id, const char* other_zone,
                  const char* other_id) {
    if (!other_zone) return false;
    return tvk::same_directory(zone, other_zone) && workzone_number_match(zone_id.c_str(), other_id);
}

void waitlist_reset() {
    for (auto& e : lists.waiting) e.reset();
}

void waitlist_free() { waitlist_reset(); }

int waitlist_contains(const char* zone, const char* identity) {
    for (const auto& e : lists.waiting)
        if (e && task_zone_is(e->zone, e->zone_id, zone, identity)) return 1;
    return 0;
}

int waitlist_add(const char* zone, const char* identity) {
    if (!zone) return -31;
    if (waitlist_contains(zone, identity)) return 0;
    for (auto& e : lists.waiting) {
        if (e) continue;
        try {
            e = WaitZone{zone, identity ? identity : TVK_ANY_ZONE_ID};
        } catch (const std::bad_alloc&) {
            return -41;
        }
        batchint::trace(1024, "\nADDING zone %s [ID %s] : %d waiting zones\n\n", zone, e->zone_id.c_str(),
                        waitlist_count());
        return 1;
    }
    return -42;
}

int waitlist_remove(const char* zone, const char* identity) {
    for (auto& e : lists.waiting) {
        if (!e || !task_zone_is(e->zone, e->zone_id, zone, identity)) continue;
        std::string id = e->zone_id;
        e.reset();
        batchint::trace(1024, "\nREMOVING zone %s [ID %s] : %d waiting zones\n\n", zone, id.c_str(),
                        waitlist_count());
        return 1;
    }
    return 0;
}

const char* waitlist_next(const char* zone, char* identity) {
    std::size_t i = 0;
    if (zone) {
        while (i < lists.waiting.size() && !(lists.waiting[i] && lists.waiting[i]->zone == zone)) ++i;
        ++i;
    }
    for (; i < lists.waiting.size(); ++i) {
        const auto& e = lists.waiting[i];
        if (!e) continue;
        if (identity) batch_strcpy(identity, 9, e->zone_id.size() == 8 ? e->zone_id.c_str() : TVK_ANY_ZONE_ID);
        return e->zone.c_str();
    }
    return nullptr;
}

int waitlist_count() {
    return static_cast<int>(std::count_if(lists.waiting.begin(), lists.waiting.end(),
                                          [](const auto& e) { return e.has_value(); }));
}

task_ptr task_node_from_request(const batch_task_request& r, const char* sender, const char* daemon) {
    try {
        auto n = std::make_unique<task_node>();
        n->command = r.command;
        n->zone = r.zone;
        n->zone_id = r.zone_id;
        n->output = r.output;
        n->sender = sender ? sender : "";
        n->daemon = daemon ? daemon : "";
        n->priority = r.priority;
        n->flags = r.flags;
        n->value = r.value;
        n->display = r.display;
        n->submitted = r.submitted;
        n->start = r.start;
        n->status = r.start ? TVK_TASK_DELAYED : TVK_TASK_READY;
        return n;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

task_ptr task_node_from_ref(const batch_task_ref& r, const char* sender, const char* daemon) {
    try {
        auto n = std::make_unique<task_node>();
        n->command = r.task;
        n->zone = r.zone;
        n->zone_id = r.zone_id;
        n->sender = sender ? sender : "";
        n->daemon = daemon ? daemon : "";
        n->status = TVK_TASK_RUNNING;
        n->submitted = now();
        return n;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int queue_task(const batch_task_request& request, const char* sender, const char* daemon) {
    batch_task_request r = request;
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

int queue_task_status(const batch_task_request& request, const char* sender, const char* daemon, int status) {
    batch_task_request r = request;
    if (task_start_delay(r.start) >= 0) r.start = 0;
    r.start = zone_start(r, r.start);
    task_ptr node = task_node_from_request(r, sender, daemon);
    if (!node) return -41;
    node->status = status == TVK_TASK_DELAYED && !r.start ? TVK_TASK_READY : status;
    if (node->status == TVK_TASK_STOPPED) {
        node->restart = now() + kStopSeconds;
        node->flags &= ~TVK_FLAG_STOPPED;
    } else if (node->status == TVK_TASK_PAUSED) {
        node->flags &= ~TVK_FLAG_PAUSED;
    }
    try {
        lists.queue.push_back(std::move(node));
    } catch (const std::bad_alloc&) {
        return -41;
    }
    return 0;
}

int task_list_push_front(task_ptr node) {
    if (node) lists.queue.insert(lists.queue.begin(), std::move(node));
    return 0;
}

task_ptr task_list_unlink(const task_node* node) {
    std::size_t i = index_of(node);
    if (!node || i == lists.queue.size()) return nullptr;
    task_ptr taken = std::move(lists.queue[i]);
    lists.queue.erase(lists.queue.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
}

task_node* task_list_next(const task_node* after) {
    return next_where(after, [](const task_node&) { return true; });
}

task_node* task_list_next_unattributed(const task_node* after) {
    return next_where(after, [](const task_node& n) { return n.daemon.empty(); });
}

task_node* task_list_next_for_host(const char* host, const task_node* after) {
    if (!host) return nullptr;
    return next_where(after, [host](const task_node& n) { return !n.daemon.empty() && n.daemon == host; });
}

task_node* task_list_next_for_zone(const char* zone, const char* identity, const task_node* after) {
    return next_where(after, [&](const task_node& n) { return task_zone_is(n.zone, n.zone_id, zone, identity); });
}

task_node* task_list_next_on_top(const task_node* after) {
    return next_where(after, [](const task_node& n) { return (n.flags & TVK_FLAG_ONTOP) != 0; });
}

task_node* task_list_find(const char* command, const char* zone, const char* identity, const task_node* after) {
    if (!command) return nullptr;
    return next_where(after, [&](const task_node& n) {
        return n.command == command && task_zone_is(n.zone, n.zone_id, zone, identity);
    });
}

int task_count() { return static_cast<int>(lists.queue.size()); }

int task_count_delayed() {
    return static_cast<int>(std::count_if(lists.queue.begin(), lists.queue.end(),
                                          [](const task_ptr& n) { return n->status == TVK_TASK_DELAYED; }));
}

int task_list_has_zone(const char* zone, const char* identity) {
    return task_list_next_for_zone(zone, identity, nullptr) ? 1 : 0;
}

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
        if (n->restart <= second) {
            if (!registered) n->daemon.clear();
        } else if (!registered) {
            continue;
        }
        wake_to(*n);
        if (is_ready(*n)) ++woken;
    }
    for (std::size_t i = 0; i < q.size(); ++i) {
        task_node& n = *q[i];
        if (n.status != TVK_TASK_DELAYED || task_start_delay(n.start) < 0) continue;
        n.status = TVK_TASK_READY;
        n.start = 0;
        ++woken;
        if (i > 0 && (!is_ready(*q[i - 1]) || q[i - 1]->priority < n.priority)) move_into_ready_run(i);
    }
    return woken;
}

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
    for (task_node* n = task_list_next_for_host(host, nullptr); n; n = task_list_next_for_host(host, n)) {
        if (n->status == TVK_TASK_STOPPED) continue;
        n->daemon.clear();
        ++released;
    }
    return released;
}

int task_list_delete_zone(const char* zone, const char* identity) {
    auto& q = lists.queue;
    auto end = std::remove_if(q.begin(), q.end(),
                              [&](const task_ptr& n) { return task_zone_is(n->zone, n->zone_id, zone, identity); });
    int deleted = static_cast<int>(q.end() - end);
    q.erase(end, q.end());
    return deleted;
}

int task_list_zone_on_top(const char* zone, const char* identity) {
    auto& q = lists.queue;
    std::vector<task_ptr> moved;
    std::vector<task_ptr> rest;
    for (task_ptr& n : q) {
        if (task_zone_is(n->zone, n->zone_id, zone, identity)) {
            n->status = TVK_TASK_READY;
            n->start = 0;
            n->flags |= TVK_FLAG_ONTOP;
            n->daemon.clear();
            moved.push_back(std::move(n));
        } else {
            rest.push_back(std::move(n));
        }
    }
    for (task_ptr& n : rest) moved.push_back(std::move(n));
    q = std::move(moved);
    return 0;
}

int task_list_rotate_zone(const char* zone, const char* identity) {
    auto& q = lists.queue;
    auto of_zone = [&](std::size_t i) { return task_zone_is(q[i]->zone, q[i]->zone_id, zone, identity); };
    if (q.size() < 2 || (of_zone(q.size() - 1) && is_ready(*q.back()))) return -23;
    std::size_t first = 0;
    while (first < q.size() && !of_zone(first)) ++first;
    if (first == q.size() || q[first]->status == TVK_TASK_DELAYED) return -23;
    std::size_t end = first;
    while (end < q.size() && of_zone(end) && q[end]->status != TVK_TASK_DELAYED) ++end;
    if (end == q.size()) return -23;
    std::size_t behind = end;
    while (behind < q.size() && q[behind]->status != TVK_TASK_DELAYED) ++behind;
    if (behind == end) return -23;
    std::rotate(q.begin() + static_cast<std::ptrdiff_t>(first), q.begin() + static_cast<std::ptrdiff_t>(end),
                q.begin() + static_cast<std::ptrdiff_t>(behind));
    return 0;
}

void task_list_free() {
    lists.queue.clear();
    lists.mode = kStartMode;
}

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
    lists.last_wake = -1;
}

namespace {
const bool state_registered =
    tvk::register_module_state("batch/waitlist", waitlist_state_reset, tvk::ResetOrder::program);
}  // namespace
