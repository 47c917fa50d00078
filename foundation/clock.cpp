/*
 * Keeps one process-wide pointer to the clock in use, which starts at a built-in system clock and
 * is swapped by set_clock.
 */
#include "foundation/clock.h"

#include <chrono>
#include <thread>

namespace tvk {
namespace {

class SystemClock final : public Clock {
public:
    std::time_t now() override { return std::time(nullptr); }
    std::int64_t now_ms() override {
        using namespace std::chrono;
        // The steady clock does not jump when the calendar time is set; only differences between
        // readings mean anything.
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    void sleep_ms(int ms) override {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    bool real_time() const override { return true; }
};

SystemClock system_clock;
Clock* current = &system_clock;

}  // namespace

Clock& clock() { return *current; }

void set_clock(Clock* replacement) { current = replacement ? replacement : &system_clock; }

}  // namespace tvk
