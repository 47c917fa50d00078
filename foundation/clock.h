// The one clock of the foundation: every poll, time-out, stale-lock test and date goes through it,
// so that tests can replace it and run without waiting.
#pragma once

#include <cstdint>
#include <ctime>

namespace tvk {

class Clock {
public:
    virtual ~Clock() = default;
    // Calendar time in whole seconds since the epoch (dates, file ages).
    virtual std::time_t now() = 0;
    // A monotonic count of milliseconds (polls and time-outs).
    virtual std::int64_t now_ms() = 0;
    virtual void sleep_ms(int ms) = 0;
    // Whether this clock's time is the system's: a wait for a descriptor may then block in the
    // system for its whole time-out instead of polling between sleeps of this clock.
    virtual bool real_time() const { return false; }
};

// The clock in use; the system clock unless a test installed another.
Clock& clock();

// Installs a replacement (nullptr restores the system clock). The caller keeps ownership.
void set_clock(Clock* replacement);

// Shorthands for the clock in use.
inline std::time_t clock_now() { return clock().now(); }
inline std::int64_t clock_now_ms() { return clock().now_ms(); }
inline void clock_sleep_ms(int ms) { clock().sleep_ms(ms); }

}  // namespace tvk
