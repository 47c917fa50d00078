/*
 * Decides once how many threads to use, keeps the answer in an atomic, and runs indexed items on
 * that many threads. The kept count is the machine's, lowered by TVKTHREADS, and lasts until the
 * registered reset clears it to 0, which stands for not yet read.
 */
#include "calc/lib/threads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/modstate.h"

namespace calc {
namespace {

std::atomic<int> known_threads{0};

int machine_threads() {
    const unsigned n = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown.
    return n == 0 ? 1 : static_cast<int>(std::min(n, 1024u));
}

// TVKTHREADS of the process environment as a whole number from 1 up; 0 when it is unset or anything
// else. Read from the process alone: the preparation and the tests ask before any installation is
// known.
int thread_cap() {
    const char* text = std::getenv("TVKTHREADS");
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1) return 0;
    // Limited before the narrowing to int; an overflowing number arrives as LONG_MAX and gives
    // 1024.
    return static_cast<int>(std::min(v, 1024L));
}

}  // namespace

int computation_threads() {
    int n = known_threads.load();
    if (n > 0) return n;
    n = machine_threads();
    // The variable can only lower the count: on 8 hardware threads, 4 gives 4 and 64 gives 8.
    if (const int cap = thread_cap(); cap > 0) n = std::min(n, cap);
    known_threads.store(n);
    return n;
}

void reset_computation_threads() { known_threads.store(0); }

void parallel_for(std::size_t n, const std::function<void(std::size_t)>& item, int threads) {
    if (n == 0) return;
    // At least 1, since n is not 0 here, so workers - 1 below cannot wrap.
    const std::size_t workers = std::min<std::size_t>(n, static_cast<std::size_t>(std::max(1, threads)));
    std::atomic<std::size_t> next{0};
    std::mutex failed;
    std::size_t failed_at = n;
    std::exception_ptr failure;
    auto work = [&] {
        // The atomic increment hands each index to one thread, so slow items do not hold up a
        // fixed share.
        for (std::size_t i = next++; i < n; i = next++) {
            try {
                item(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(failed);
                if (i < failed_at) {
                    failed_at = i;
                    failure = std::current_exception();
                }
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers - 1);
    for (std::size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
    // The threads use this function's locals by reference, so all must end before the rethrow
    // leaves it.
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

const bool state_registered =
    tvk::register_module_state("calc/lib/threads", reset_computation_threads, tvk::ResetOrder::settings);

}  // namespace calc
