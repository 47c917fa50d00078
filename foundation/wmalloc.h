// Guarded memory: every block carries a header that tells a permanent block from a temporary one,
// so that a release of freed or foreign memory, or a resize of the wrong kind, is caught as a
// fatal error. Permanent blocks are counted against a budget of 70% of the memory obtainable
// when it was first asked for.
#pragma once

#include <cstddef>
#include <cstdint>

// A permanent block, or null (out of memory, or a request above 1024 bytes over the budget).
void* Wmallocp(std::size_t size);
// Resizes a permanent block (null behaves as Wmallocp); on null the old block stays valid.
void* Wreallocp(void* block, std::size_t size);
// A temporary block, or null.
void* Wmalloc(std::size_t size);
// Resizes a temporary block (null behaves as Wmalloc); on null the old block stays valid.
void* Wrealloc(void* block, std::size_t size);
// Releases a block of either kind: 0, or -1 after a fatal report for any other address.
int Wfree(void* block);

// The memory the process can obtain now, in bytes.
std::int64_t heap_measure();
// The permanent budget, worked out on first use.
std::int64_t memory_budget();
// Sets the budget (0: work it out again on next use).
void memory_set_budget(std::int64_t bytes);
// Bytes of the live permanent blocks.
std::int64_t memory_in_use();
// Budget minus the permanent bytes.
std::int64_t memory_budget_left();
// Writes "data base memory : %d/%d, rest : %d" (permanent bytes, all live bytes, heap_measure)
// into the buffer, which must hold kMemoryReportSize bytes, and returns it.
constexpr int kMemoryReportSize = 100;
char* memory_report(char* buffer);

namespace tvk {

// Forgets the budget and the records of freed blocks and numbers blocks from 0 again (tests).
// Live blocks stay live and counted.
void memory_reset();

}  // namespace tvk
