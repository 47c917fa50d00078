/*
 * Checks that parallel_for runs each index once and still finishes when items throw, and that
 * computation_threads follows TVKTHREADS up to the machine's own count.
 */
#include "calc/lib/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testkit/install.h"

namespace {

TEST(ComputationThreads, EveryItemOnceAndTheLowestFailureRethrown) {
    for (const int threads : {1, 3, 16}) {
        std::vector<std::atomic<int>> seen(100);
        calc::parallel_for(seen.size(), [&](std::size_t i) { ++seen[i]; }, threads);
        for (const auto& n : seen) EXPECT_EQ(n.load(), 1) << threads;
        std::atomic<int> ran{0};
        try {
            calc::parallel_for(50, [&](std::size_t i) {
                // Counted before the throw, so the two failing items are included in the 50
                // expected below.
                ++ran;
                if (i == 7 || i == 31) throw std::runtime_error(std::to_string(i));
            }, threads);
            ADD_FAILURE() << "no failure rethrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "7") << threads;
        }
        EXPECT_EQ(ran.load(), 50) << threads;
    }
}

TEST(ComputationThreads, TheMachinesCountCappedByTheSetting) {
    // hardware_concurrency may return 0 when the count is unknown; the expected value is then 1.
    const int machine = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    struct Case {
        const char* value;  // of TVKTHREADS; null: unset
        // On a one-core machine "2" gives 1; zero, negative or partly numeric text counts as
        // unset.
        int threads;
    } cases[] = {{nullptr, machine}, {"1", 1}, {"2", std::min(2, machine)}, {"100000", machine},
                 {"0", machine},     {"-3", machine}, {"two", machine}, {"", machine}, {"3x", machine}};
    for (const Case& c : cases) {
        testkit::ScopedEnv env("TVKTHREADS", c.value);
        calc::reset_computation_threads();
        EXPECT_EQ(calc::computation_threads(), c.threads) << (c.value ? c.value : "unset");
    }
    // The last ScopedEnv has ended here, so later tests don't inherit a count from these cases.
    calc::reset_computation_threads();
}

}  // namespace
