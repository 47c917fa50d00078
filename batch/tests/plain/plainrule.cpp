/*
 * Walks the queue from its head with no state of its own: attribute_unhandled and look_for_host
 * judge each task, and the loops only set the order and the stop. rule() hands both walks over as
 * one ChoiceRule.
 */
#include "plainrule.h"

#include "batch/batchatt.h"
#include "batch/waitlist.h"

namespace plainrule {

int unhandled_zones() {
    int given = 0;
    for (task_node* n = task_list_next_unattributed(nullptr); n; n = task_list_next_unattributed(n)) {
        bool stop = false;
        // Counted before stop is looked at, so the task that ends the pass still counts.
        if (batchsrv::attribute_unhandled(*n, stop) >= 0) ++given;
        if (stop) break;
    }
    return given;
}

task_node* task_for_host(const char* host) {
    const int me = Find_Demon(host);
    if (me < 0) return nullptr;
    // Decided once, so the whole walk stays on one of the two lists.
    const bool on_top = task_list_next_on_top(nullptr) != nullptr;
    if (!on_top) task_list_wake();
    auto next = [&](const task_node* after) {
        return on_top ? task_list_next_on_top(after) : task_list_next_for_host(host, after);
    };
    for (task_node* n = next(nullptr); n; n = next(n)) {
        const batchsrv::Look look = batchsrv::look_for_host(host, me, *n, on_top);
        if (look == batchsrv::Look::take) return n;
        if (look == batchsrv::Look::end) return nullptr;
    }
    return nullptr;
}

const batchsrv::ChoiceRule& rule() {
    static const batchsrv::ChoiceRule plain{unhandled_zones, task_for_host};
    return plain;
}

}  // namespace plainrule
