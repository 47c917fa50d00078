// Threads of the computation code: how many a computation uses, and a loop over independent items
// that hands them out to that many threads. Each item writes only its own results; the caller
// gathers them in item order, so the output is the same bytes whatever the thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace calc {

// The machine's hardware threads, at most the process variable TVKTHREADS when it is a whole number
// from 1 up (anything else leaves the machine's count); read once per process.
int computation_threads();

// Calls item(i) once for every i from 0 to n - 1, on up to `threads` threads (the calling one among
// them), and returns when all are done. An exception of an item is rethrown here, that of the lowest
// i when several throw; the other items still run.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& item, int threads = computation_threads());

// Forgets the thread count read (tests that change TVKTHREADS).
void reset_computation_threads();

}  // namespace calc
