// The queue server's two lists: the queue of task nodes in the order in which they are to run, and the
// waiting zones, the work zones that have tasks but no daemon yet.
//
// Queue order: the Ready tasks first, by descending priority, equal priorities in arrival order; then
// the other tasks, new ones placed by descending priority after those of equal priority.
//
// The queue keeps indexes beside its order, so that the tasks of a zone, of a daemon host, without a
// daemon or moved to the head are found without walking the queue: zones by their directory key
// (tvk::directory_key, worked out when a task is queued). A queued task's status, daemon host, start
// time and flags are therefore changed through the task_set_ functions, which also tell the save file
// what changed.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "batch/batchmsg.h"

struct task_node;
using task_ptr = std::unique_ptr<task_node>;

namespace queueidx {
struct Access;
}

// A number of a task that the queue follows: read as its value, changed through a task_set_ function.
class TaskValue {
public:
    TaskValue() = default;
    explicit TaskValue(int value) : value_(value) {}
    operator int() const { return value_; }

private:
    friend struct queueidx::Access;
    int value_ = 0;
};

// The daemon host of a task: read as its text; empty: none.
class TaskHost {
public:
    operator const std::string&() const { return text_; }
    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }
    const char* c_str() const { return text_.c_str(); }
    friend bool operator==(const TaskHost& a, const std::string& b) { return a.text_ == b; }
    friend bool operator==(const TaskHost& a, const char* b) { return b && a.text_ == b; }

private:
    friend struct queueidx::Access;
    std::string text_;
};

// The queue's own bookkeeping of a node.
struct task_links {
    bool linked = false;
    std::list<task_ptr>::iterator at;
    std::uint64_t order = 0;  // grows along the queue
    std::string key;          // directory key of the zone
    int marks = 0;            // marks of the attribution pass (queueidx)
    std::uint64_t serial = 0; // tells a node from any other made in this run; 0 for one not made here
};

// A task of the queue; owned by the queue while linked, else by the daemon slot (pending) or the zone
// slot (running) that holds it.
struct task_node {
    std::string command;   // the task's command line
    std::string zone;      // work-zone directory
    std::string zone_id;   // work-zone identity
    std::string output;    // log file or display of the task; empty: none
    std::string sender;    // host of the client that submitted it
    TaskHost daemon;       // host of the daemon the task is attributed to; empty: none
    int priority = 0;      // from the request
    TaskValue status{TVK_TASK_READY};  // TVK_TASK_* code
    TaskValue flags;       // request flags; TVK_FLAG_ONTOP added when its zone was moved to the head
    int value = 0;         // from the request
    int display = 0;       // from the request
    int submitted = 0;     // submission time; the run start once the daemon acknowledged
    TaskValue start;       // 0 none, up to 86400 a time of day, else an absolute time
    int restart = 0;       // Stopped: not before this time (seconds since 1970); else 0
    task_links links;
};

// Changes a task's status, daemon host (nullptr or empty: none), start time or flags, queued or not.
void task_set_status(task_node& node, int status);
void task_set_daemon(task_node& node, const std::string& host);
void task_set_daemon(task_node& node, const char* host);
void task_set_start(task_node& node, int start);
void task_set_flags(task_node& node, int flags);

// True when the node belongs to the zone: the same directory once both are normalised ("/a//zone" and
// "/a/zone/" name "/a/zone") and matching identities.
bool task_zone_is(const std::string& zone, const std::string& zone_id, const char* other_zone,
                  const char* other_id);

// Waiting zones (640 entries).
void waitlist_reset();
void waitlist_free();
int waitlist_contains(const char* zone, const char* identity);
// 1 added; 0 already listed; -42 when 640 zones wait; -41 no memory.
int waitlist_add(const char* zone, const char* identity);
// 1 removed; 0 when none matches.
int waitlist_remove(const char* zone, const char* identity);
// The zone after the given one (the first for none), its identity copied into the buffer of 9 bytes
// ("@@@@@@@@" when missing); nullptr at the end.
const char* waitlist_next(const char* zone, char* identity);
int waitlist_count();

// Queue building.
task_ptr task_node_from_request(const batch_task_request& request, const char* sender, const char* daemon);
task_ptr task_node_from_ref(const batch_task_ref& reference, const char* sender, const char* daemon);
// 0 or -41.
int queue_task(const batch_task_request& request, const char* sender, const char* daemon);
int queue_task_status(const batch_task_request& request, const char* sender, const char* daemon, int status);
int task_list_push_front(task_ptr node);
// Unlinks the node and hands it to the caller; empty when it was not in the queue.
task_ptr task_list_unlink(const task_node* node);

// Walks: the next node after the given one, or from the head for nullptr; nullptr at the end or when
// the given node is not queued.
task_node* task_list_next(const task_node* after);
task_node* task_list_next_unattributed(const task_node* after);
task_node* task_list_next_for_host(const char* host, const task_node* after);
task_node* task_list_next_for_zone(const char* zone, const char* identity, const task_node* after);
task_node* task_list_next_on_top(const task_node* after);
task_node* task_list_find(const char* command, const char* zone, const char* identity, const task_node* after);
int task_count();
int task_count_delayed();
int task_list_has_zone(const char* zone, const char* identity);

// Changes.
// Wakes Stopped and Delayed tasks, at most once per second; the number of tasks that became Ready.
int task_list_wake();
// After waking, the first node of the host that is Ready or Stopped; nullptr when a Delayed node of the
// host comes first. The caller unlinks it with task_list_unlink when it takes it.
task_node* task_list_take_for_host(const char* host);
int task_list_release_host(const char* host);
int task_list_delete_zone(const char* zone, const char* identity);
int task_list_zone_on_top(const char* zone, const char* identity);
// 0, or -23 when nothing moved.
int task_list_rotate_zone(const char* zone, const char* identity);
void task_list_free();
// 0 for no start time; non-negative once the start time has come.
long task_start_delay(int start);

// Values the server program keeps with the queue: the mode value (2 at start and whenever the queue is
// emptied) and a second value.
int waitlist_mode_get();
void waitlist_mode_set(int mode);
int waitlist_value_get();
void waitlist_value_set(int value);

// Empties both lists and forgets the last wake (tests and server start).
void waitlist_state_reset();
