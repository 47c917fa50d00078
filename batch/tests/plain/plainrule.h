// The attribution pass and the task choice as plain walks of the queue: every task without daemon on
// every pass, every task of the host on every choice. The server's own follow the queue's indexes and
// must choose as these do; the tests and the benchmark run the server with these to compare.
#pragma once

#include "batch/batchsrvint.h"

namespace plainrule {

int unhandled_zones();
task_node* task_for_host(const char* host);

// The rule to give batchsrv::set_choice_rule.
const batchsrv::ChoiceRule& rule();

}  // namespace plainrule
