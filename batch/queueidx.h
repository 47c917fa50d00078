// The queue's indexes, for the server modules (zone attribution above all) and their tests: every set
// holds queued nodes in queue order.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "batch/waitlist.h"

namespace queueidx {

struct ByOrder {
    bool operator()(const task_node* a, const task_node* b) const { return a->links.order < b->links.order; }
};
using TaskSet = std::set<task_node*, ByOrder>;

// A task's zone as one text: its directory key, a NUL, its identity.
std::string group_of(const task_node& node);

// The tasks of a directory key, of a daemon host, of a daemon host in one zone (group_of); nullptr for
// none.
const TaskSet* dir_tasks(const std::string& key);
const TaskSet* host_tasks(const std::string& host);
const TaskSet* host_group_tasks(const std::string& host, const std::string& group);
// The zones (group_of) of the host's tasks.
std::vector<std::string> host_groups(const std::string& host);
const TaskSet& unattributed();
const TaskSet& on_top();
// The tasks whose status is not Ready: the first of them ends the leading Ready run.
const TaskSet& not_ready();

// Marks of the attribution pass on unattributed tasks: to look at again (kCandidate), waiting for a
// daemon with room (kBlocked), waiting for room in the waiting zones (kUnlisted). A task loses its
// marks when it leaves the queue or gets a daemon.
constexpr int kCandidate = 1;
constexpr int kBlocked = 2;
constexpr int kUnlisted = 4;
const TaskSet& marked(int mark);
void mark(task_node& node, int marks);
void unmark(task_node& node, int marks);

// Directories whose queued tasks changed (order, status, daemon host, waiting zone) since the last take;
// taken by the attribution pass. The zone slots note theirs with note_changed.
void note_changed(const std::string& key);
std::vector<std::string> take_changed();

// What changed in the queue since the last take, for the save file: whether anything did but tasks
// that came at its tail, and those, in their order.
struct Changes {
    bool other = true;
    std::vector<const task_node*> appended;
};
Changes take_changes();

// The first node after `after` (from the head for nullptr) in the set, or nullptr.
task_node* next_in(const TaskSet& set, const task_node* after);

// Describes the first way the indexes differ from what a walk of the queue finds; empty when they agree
// (tests).
std::string check();

}  // namespace queueidx
