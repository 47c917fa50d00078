/*
 * Passes a list of jobs to the batch client in a fixed order: begin with the number of jobs, one
 * add for each job, then send. The client keeps the growing request itself, so the list has to
 * clear it when a job fails and again when the list ends.
 */
#include "model/daemonjob.h"

#include "batch/batchcli.h"
#include "batch/batchmsg.h"
#include "model/zonefns.h"

namespace {

constexpr int kSendSeconds = 5;
// The display code of every job the model submits.
constexpr int kDisplayCode = -2;

}  // namespace

int DAEMON_JOB::SetTask(const char* text) { return set_bounded_text(task_, text, kTaskSize, "daemon task"); }
int DAEMON_JOB::SetZoneDirectory(const char* text) {
    return set_bounded_text(zone_, text, kZoneSize, "work-zone directory");
}
int DAEMON_JOB::SetMachine(const char* text) { return set_bounded_text(machine_, text, kMachineSize, "daemon host"); }
int DAEMON_JOB::SetRequestText(const char* text) {
    return set_bounded_text(output_, text, kOutputSize, "daemon output");
}

int DAEMON_JOB::Submit() const {
    return batch_request_add(task_.c_str(), zone_.c_str(), machine_.c_str(), output_.c_str(), priority, start_time,
                             value8, flags, kDisplayCode);
}

DAEMON_JOB_LIST::~DAEMON_JOB_LIST() {
    batch_request_clear();
    batch_header_reset();
}

int DAEMON_JOB_LIST::Submit() {
    if (const int rc = batch_request_begin(static_cast<int>(jobs_.size()))) return rc;
    for (const DAEMON_JOB& job : jobs_)
        if (const int rc = job.Submit()) {
            // A request with only some of its jobs must not stay behind; the jobs after the
            // failing one are not tried.
            batch_request_clear();
            return rc;
        }
    return batch_request_send(kSendSeconds);
}
