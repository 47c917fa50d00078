// Real child processes for tests of cross-process behaviour (locks) and of refused access.
#pragma once

#include <functional>
#include <vector>

#include "foundation/clock.h"

namespace testkit {

// Runs the body in a forked child and returns its exit code (the body's result), or -1 when the
// child did not end normally. The child ends with _exit: no destructor or at-exit handler of the
// test process runs there.
int run_in_child(const std::function<int()>& body);

// Starts `count` children at once, each running body(index), waits for all and returns their
// exit codes in index order.
std::vector<int> run_children(int count, const std::function<int(int index)>& body);

// As run_in_child, but the child first gives up root rights (to the user "nobody"), so that a
// refused access can be tested when the tests run as root.
int run_unprivileged(const std::function<int()>& body);

// True once the process has ended: gone, or a zombie that its parent has not reaped yet.
bool process_ended(int pid);

// Waits in real time for what another process does, at most `seconds`: true when done() came true.
bool wait_for_process_work(const std::function<bool()>& done, int seconds = 20);

// A loopback TCP port that nothing listens on now.
int free_port();

// Real time, but a sleep only yields the processor: processes that poll take turns at once. The
// clock it replaced is in use again after it.
class YieldingClock final : public tvk::Clock {
public:
    YieldingClock();
    ~YieldingClock() override;
    std::time_t now() override;
    std::int64_t now_ms() override;
    void sleep_ms(int ms) override;

private:
    tvk::Clock* replaced_;
};

}  // namespace testkit
