// The model's submissions to the batch queue: one job per operation to compute, sent to the
// queue server as the records of one EXECUTE request.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The options of a daemon execution.
struct EXEC_OPTIONS {
    static constexpr std::size_t kMachineSize = 32;
    static constexpr std::size_t kDisplaySize = 256;
    int start_time = 0;   // 0: now; else the time (seconds since 1970) the jobs may start
    int display = 0;      // 0, 1 (output to an icon) or 2 (output to a log file)
    std::string machine;  // the daemon host; empty: any daemon
    std::string display_text;  // the DISPLAY value or the log file
    void Clear() { *this = EXEC_OPTIONS(); }
};

class DAEMON_JOB {
public:
    static constexpr std::size_t kTaskSize = 80;
    static constexpr std::size_t kZoneSize = 256;
    static constexpr std::size_t kMachineSize = 40;
    static constexpr std::size_t kOutputSize = 40;

    // Each 0, or -42 (reported, the field unchanged) for a text longer than its field.
    int SetTask(const char* text);
    int SetZoneDirectory(const char* text);
    int SetMachine(const char* text);
    int SetRequestText(const char* text);
    const char* Task() const { return task_.c_str(); }
    const char* ZoneDirectory() const { return zone_.c_str(); }
    const char* Machine() const { return machine_.c_str(); }
    const char* RequestText() const { return output_.c_str(); }
    // Fills the next record of the batch client's execute table: the client's result.
    int Submit() const;

    int priority = 0;
    int flags = 0;        // 1 output to an icon, 2 output to a log file
    int value8 = 0;       // passed on unchanged
    int start_time = 0;   // as in EXEC_OPTIONS

private:
    std::string task_;     // DAEMONCMD, a blank and the operation's command number
    std::string zone_;     // the work-zone directory
    std::string machine_;  // empty for any
    std::string output_;   // the display text or log-file name
};

class DAEMON_JOB_LIST {
public:
    DAEMON_JOB_LIST() = default;
    // Ends the batch client's submission state, also after a submission that failed half way.
    ~DAEMON_JOB_LIST();
    DAEMON_JOB_LIST(const DAEMON_JOB_LIST&) = delete;
    DAEMON_JOB_LIST& operator=(const DAEMON_JOB_LIST&) = delete;

    void Add(const DAEMON_JOB& job) { jobs_.push_back(job); }
    std::vector<DAEMON_JOB>& Jobs() { return jobs_; }
    // All jobs in one request (5 s): 0 or the first error.
    int Submit();

private:
    std::vector<DAEMON_JOB> jobs_;
};
