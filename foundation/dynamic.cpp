/*
 * Manages a record and an arena as two separate blocks: the record keeps its address while growing
 * or shrinking may replace the arena. Space is handed out by dyn_alloc alone, which dyn_add_string
 * also uses, and dyn_access turns an offset back into an address for use before the next
 * allocation. The name table lookup at the end is independent of the storage.
 */
#include "foundation/dynamic.h"

#include <cstring>
#include <limits>
#include <new>

#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "foundation/wmalloc.h"

DYNAMIC_STORAGE* dyn_create(int initial) {
    // A growth step of 0 could never make room.
    if (initial < 1) return nullptr;
    void* record = Wmallocp(sizeof(DYNAMIC_STORAGE));
    if (!record) return nullptr;
    void* arena = Wmallocp(static_cast<std::size_t>(initial));
    if (!arena) {
        // The record is useless without its arena, so it is given back before failing.
        Wfree(record);
        tvk::report_error("Dynamic storage: no more memory\n");
        return nullptr;
    }
    return new (record) DYNAMIC_STORAGE{static_cast<char*>(arena), 0, initial, initial};
}

int dyn_alloc(DYNAMIC_STORAGE* storage, int bytes) {
    if (!storage || bytes < 0) return -1;
    constexpr int kMax = std::numeric_limits<int>::max();
    // Leaves room for the + 3 of the rounding below, which turns 5 into 8. A request for 0 bytes
    // takes no space and returns the current end.
    if (bytes > kMax - 3) return -1;
    int rounded = (bytes + 3) / 4 * 4;
    // Subtracting avoids an overflow that used + rounded could cause. Growth goes step by step:
    // with capacity and increment 100, used 96 and 240 bytes asked, the arena passes 200 and 300
    // and stops at 400.
    while (rounded > storage->capacity - storage->used) {
        // A size beyond int becomes -1, which skips the reallocation and is reported as a failure.
        int asked = storage->capacity <= kMax - storage->increment ? storage->capacity + storage->increment : -1;
        void* grown = asked < 0 ? nullptr : Wreallocp(storage->base, static_cast<std::size_t>(asked));
        if (!grown) {
            tvk::report_error(tvk::sformat("Dynamic storage: no more memory, could not expand from %d to %d bytes\n",
                                           storage->capacity, asked)
                                  .c_str());
            return -1;
        }
        // Base and capacity change together and only after success, so a failed step leaves the
        // record as it was.
        storage->base = static_cast<char*>(grown);
        storage->capacity = asked;
    }
    int offset = storage->used;
    storage->used += rounded;
    return offset;
}

char* dyn_access(DYNAMIC_STORAGE* storage, int offset) {
    if (!storage || offset < 0) return nullptr;
    if (offset >= storage->used) {
        tvk::report_error("Dynamic storage: trying to access unallocated memory\n");
        return nullptr;
    }
    return storage->base + offset;
}

int dyn_add_string(DYNAMIC_STORAGE* storage, const char* text) {
    if (!text) return -1;
    std::size_t length = std::strlen(text);
    // Keeps length + 1 within int for the cast below.
    if (length >= static_cast<std::size_t>(std::numeric_limits<int>::max())) return -1;
    int offset = dyn_alloc(storage, static_cast<int>(length) + 1);
    if (offset < 0) return -1;
    std::memcpy(storage->base + offset, text, length + 1);
    return offset;
}

void dyn_shrink(DYNAMIC_STORAGE* storage) {
    if (!storage) return;
    if (void* shrunk = Wreallocp(storage->base, static_cast<std::size_t>(storage->used))) {
        storage->base = static_cast<char*>(shrunk);
        // No spare room is left, so the next allocation above 0 bytes grows the arena by its
        // increment again.
        storage->capacity = storage->used;
    }
}

void dyn_free(DYNAMIC_STORAGE* storage) {
    if (!storage) return;
    // The arena goes first, because its address is held in the record.
    Wfree(storage->base);
    Wfree(storage);
}

int name_table_lookup(const NAME_TABLE_ENTRY* table, const char* name) {
    if (!table) return 0;
    // A null name matches nothing and runs to the end pair.
    for (; table->name; ++table)
        if (name && std::strcmp(table->name, name) == 0) return table->value;
    return table->value;
}
