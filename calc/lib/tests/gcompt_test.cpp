/*
 * Pins the exact console text of the progress bar and two console helpers, control characters
 * included. Each table case replays its calls through one helper, which resets the module's state
 * and captures stdout, so cases don't depend on each other.
 */
#include "calc/lib/gcompt.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kScale = "\r 10-20-30-40-50-60-70-80-90-100%\n\n";

// A full bar is 30 stars, so 5 done of 10 gives 15.
std::string stars(int n) { return "\r " + std::string(static_cast<std::size_t>(n), '*') + "\r"; }

// Runs the calls (total, done) from a fresh module state and returns what reached the console.
std::string run(const std::vector<std::pair<int, int>>& calls) {
    calc::reset_progress_bar();
    testing::internal::CaptureStdout();
    for (const auto& [total, done] : calls)
        calc::progress_bar(total, done);
    return testing::internal::GetCapturedStdout();
}

// In the last case, done 50 shows 15 stars and done 20 (6 stars) prints nothing, yet done 30
// prints 9: the comparison is with the latest count, not the highest.
TEST(ProgressBar, Table) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> calls;
        std::string out;
    } cases[] = {
        {"scale first, then growing bars", {{10, 0}, {10, 1}, {10, 5}}, kScale + stars(3) + stars(15)},
        {"total 0 counts as 1", {{0, 0}, {0, 1}}, kScale + stars(30) + "\n\n"},
        {"done past total still 30 stars", {{10, 0}, {10, 25}}, kScale + stars(30) + "\n\n"},
        {"a repeated done prints nothing", {{10, 0}, {10, 5}, {10, 5}}, kScale + stars(15)},
        {"done 0 reprints the scale", {{10, 0}, {10, 5}, {10, 0}, {10, 5}},
         kScale + stars(15) + kScale + stars(15)},
        {"fewer stars than shown print nothing", {{100, 0}, {100, 50}, {100, 20}, {100, 30}},
         kScale + stars(15) + stars(9)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.calls), c.out) << c.what;
}

// One capture spans both calls, so their order matters; the escapes erase the screen and home the
// cursor.
TEST(ConsoleLines, EndAndClear) {
    testing::internal::CaptureStdout();
    calc::end_console_line();
    calc::clear_console();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\x1b[2J\x1b[H");
}

}  // namespace
