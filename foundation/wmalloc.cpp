#include "foundation/wmalloc.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <unordered_map>

#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

constexpr std::uint32_t kPermanentTag = 0xA5A5A5A5;
constexpr std::uint32_t kTemporaryTag = 0xFC0DCAB4;
constexpr std::uint32_t kFreedTag = 0xFD0ECBB5;

// Requests up to this size are never checked against the budget.
constexpr std::size_t kUnbudgetedSize = 1024;

// In front of every block; 16 bytes, so that the block keeps the C runtime's alignment.
struct alignas(std::max_align_t) BlockHeader {
    std::int64_t size;   // the size the caller asked for, header not counted
    std::uint32_t tag;   // kPermanentTag, kTemporaryTag or kFreedTag
    std::int32_t serial; // process-wide number of the block, never reused; named in messages
};
static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0);

// What the allocator knows of a live block, kept apart from the block itself: misuse is judged
// from this record, never by reading memory that may have been released or never was ours.
struct BlockRecord {
    std::int64_t size;  // as in the header
    bool permanent;     // a permanent (budgeted) block
    std::int32_t serial;
};

struct MemoryState {
    std::int64_t permanent_bytes = 0;  // sum of the sizes of the live permanent blocks
    std::int64_t total_bytes = 0;      // sum of the sizes of all live blocks
    std::int64_t next_serial = 0;      // serial of the next block (named modulo 2^32)
    std::int64_t budget = 0;           // permanent budget; 0 until worked out
    std::unordered_map<void*, BlockRecord> live;       // caller address -> live block
    std::unordered_map<void*, std::int32_t> released;  // caller address -> serial of a freed block
};

MemoryState& state() {
    // Never destroyed: static objects of other modules may still free their blocks at exit.
    static MemoryState* s = new MemoryState;
    return *s;
}

BlockHeader* header_of(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Room for the header and the request, or 0 when the sum does not fit.
std::size_t raw_size(std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() / 2 - sizeof(BlockHeader)) return 0;
    return size + sizeof(BlockHeader);
}

void* register_block(void* raw, std::size_t size, bool permanent, std::int32_t serial) {
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = static_cast<std::int64_t>(size);
    header->tag = permanent ? kPermanentTag : kTemporaryTag;
    header->serial = serial;
    void* block = header + 1;
    MemoryState& s = state();
    s.released.erase(block);
    s.live[block] = BlockRecord{header->size, permanent, serial};
    return block;
}

void* new_block(std::size_t size, bool permanent) {
    std::size_t raw = raw_size(size);
    void* memory = raw ? std::malloc(raw) : nullptr;
    if (!memory) return nullptr;
    MemoryState& s = state();
    void* block = register_block(memory, size, permanent, static_cast<std::int32_t>(s.next_serial++));
    s.total_bytes += static_cast<std::int64_t>(size);
    if (permanent) s.permanent_bytes += static_cast<std::int64_t>(size);
    return block;
}

enum class Kind { kPermanent, kTemporary, kFreed, kForeign };

// The kind of an address, with the serial of the block when there is one (-1 for foreign).
// A live block whose header no longer agrees with its record was overwritten: foreign.
Kind kind_of(void* block, std::int32_t& serial) {
    MemoryState& s = state();
    serial = -1;
    if (auto it = s.live.find(block); it != s.live.end()) {
        serial = it->second.serial;
        const BlockHeader* header = header_of(block);
        std::uint32_t expected = it->second.permanent ? kPermanentTag : kTemporaryTag;
        if (header->tag != expected || header->serial != serial || header->size != it->second.size)
            return Kind::kForeign;
        return it->second.permanent ? Kind::kPermanent : Kind::kTemporary;
    }
    if (auto it = s.released.find(block); it != s.released.end()) {
        serial = it->second;
        return Kind::kFreed;
    }
    return Kind::kForeign;
}

// Resizes a live block through the C runtime; null (block unchanged) when that fails.
void* resize_block(void* block, std::size_t size) {
    MemoryState& s = state();
    BlockRecord record = s.live.at(block);
    std::size_t raw = raw_size(size);
    void* memory = raw ? std::realloc(header_of(block), raw) : nullptr;
    if (!memory) return nullptr;
    s.live.erase(block);
    s.released[block] = record.serial;  // the old address, should it be released again
    void* moved = register_block(memory, size, record.permanent, record.serial);
    std::int64_t growth = static_cast<std::int64_t>(size) - record.size;
    s.total_bytes += growth;
    if (record.permanent) s.permanent_bytes += growth;
    return moved;
}

// Strictly below the budget, as every budgeted request must stay.
bool within_budget(std::int64_t extra) { return extra < memory_budget() - state().permanent_bytes; }

std::int64_t limit_left(int resource, std::int64_t in_use) {
    struct rlimit limit;
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<std::int64_t>::max();
    std::int64_t left = static_cast<std::int64_t>(limit.rlim_cur) - in_use;
    return left > 0 ? left : 0;
}

// Bytes of a "Name:   N kB" line of a /proc file, or -1.
std::int64_t proc_kilobytes(const char* file, const std::string& name) {
    std::ifstream in(file);
    std::string key;
    std::int64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == name + ":") return value * 1024;
    }
    return -1;
}

}  // namespace

void* Wmallocp(std::size_t size) {
    if (size > kUnbudgetedSize && !within_budget(static_cast<std::int64_t>(size))) return nullptr;
    void* block = new_block(size, true);
    if (!block) tvk::report_error("Wmallocp: No more memory !");
    return block;
}

void* Wreallocp(void* block, std::size_t size) {
    if (!block) return Wmallocp(size);
    std::int32_t serial;
    switch (kind_of(block, serial)) {
        case Kind::kPermanent: break;
        case Kind::kFreed:
            tvk::report_fatal(tvk::sformat("Trying to reallocp previously freed memory #%d", serial).c_str());
        case Kind::kTemporary:
            tvk::report_fatal(tvk::sformat("Trying to reallocp temporary allocated memory#%d", serial).c_str());
        case Kind::kForeign:
            tvk::report_fatal(
                tvk::sformat("Trying to reallocp not allocated or corrupted memory #%d", serial).c_str());
    }
    std::int64_t old_size = state().live.at(block).size;
    std::int64_t new_size = static_cast<std::int64_t>(size);
    if (new_size > old_size && size > kUnbudgetedSize && !within_budget(new_size - old_size)) return nullptr;
    void* moved = resize_block(block, size);
    if (!moved)
        tvk::report_error(tvk::sformat("Wreallocp: unable to increase size from %lld to %zu.",
                                       static_cast<long long>(old_size), size)
                              .c_str());
    return moved;
}

void* Wmalloc(std::size_t size) {
    void* block = new_block(size, false);
    if (!block) tvk::report_error(tvk::sformat("Wmalloc(%zu) : No more memory !", size).c_str());
    return block;
}

void* Wrealloc(void* block, std::size_t size) {
    if (!block) return Wmalloc(size);
    std::int32_t serial;
    switch (kind_of(block, serial)) {
        case Kind::kTemporary: break;
        case Kind::kFreed: tvk::report_fatal("Trying to realloc previously freed memory");
        case Kind::kPermanent: tvk::report_fatal("Trying to realloc (tmp) permanently allocated memory");
        case Kind::kForeign: tvk::report_fatal("Trying to realloc (tmp) not allocated or corrupted memory");
    }
    std::int64_t old_size = state().live.at(block).size;
    void* moved = resize_block(block, size);
    if (!moved)
        tvk::report_error(tvk::sformat("Wrealloc: unable to increase size from %lld to %zu.",
                                       static_cast<long long>(old_size), size)
                              .c_str());
    return moved;
}

int Wfree(void* block) {
    std::int32_t serial;
    switch (kind_of(block, serial)) {
        case Kind::kPermanent:
        case Kind::kTemporary: break;
        case Kind::kFreed: tvk::report_fatal("Trying to free previously freed memory");
        case Kind::kForeign: tvk::report_fatal("Trying to free not allocated or corrupted memory");
    }
    MemoryState& s = state();
    BlockRecord record = s.live.at(block);
    s.total_bytes -= record.size;
    if (record.permanent) s.permanent_bytes -= record.size;
    header_of(block)->tag = kFreedTag;
    s.live.erase(block);
    s.released[block] = record.serial;
    std::free(header_of(block));
    return 0;
}

// Asks the system what could be had rather than grabbing it: grabbing invites the out-of-memory
// killer where memory is overcommitted. Limits of the process's own address space count too.
std::int64_t heap_measure() {
    std::int64_t available = proc_kilobytes("/proc/meminfo", "MemAvailable");
    if (available < 0) available = static_cast<std::int64_t>(::sysconf(_SC_AVPHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    std::int64_t swap = proc_kilobytes("/proc/meminfo", "SwapFree");
    if (swap > 0) available += swap;
    std::int64_t address_space = proc_kilobytes("/proc/self/status", "VmSize");
    std::int64_t data = proc_kilobytes("/proc/self/status", "VmData");
    available = std::min(available, limit_left(RLIMIT_AS, address_space < 0 ? 0 : address_space));
    available = std::min(available, limit_left(RLIMIT_DATA, data < 0 ? 0 : data));
    return available > 0 ? available : 0;
}

std::int64_t memory_budget() {
    MemoryState& s = state();
    if (s.budget == 0) s.budget = static_cast<std::int64_t>(static_cast<double>(heap_measure()) * 0.7);
    return s.budget;
}

void memory_set_budget(std::int64_t bytes) { state().budget = bytes; }

std::int64_t memory_in_use() { return state().permanent_bytes; }

std::int64_t memory_budget_left() { return memory_budget() - state().permanent_bytes; }

char* memory_report(char* buffer) {
    const MemoryState& s = state();
    std::snprintf(buffer, kMemoryReportSize, "data base memory : %lld/%lld, rest : %lld",
                  static_cast<long long>(s.permanent_bytes), static_cast<long long>(s.total_bytes),
                  static_cast<long long>(heap_measure()));
    return buffer;
}

namespace tvk {

void memory_reset() {
    MemoryState& s = state();
    s.budget = 0;
    s.next_serial = 0;
    s.released.clear();
}

const bool state_registered =
    tvk::register_module_state("foundation/wmalloc", memory_reset, tvk::ResetOrder::reporting);

}  // namespace tvk
