// Dynamic storage: a growable arena in which allocations are addressed by byte offsets, so that
// the arena may move when it grows without invalidating what refers into it. Built on permanent
// blocks.
#pragma once

struct DYNAMIC_STORAGE {
    char* base;     // the arena, a permanent block of capacity bytes
    int used;       // bytes handed out so far; allocations lie in [0, used)
    int capacity;   // current size of the arena
    int increment;  // the amount by which the arena grows; the initial capacity
};

// A new arena of `initial` bytes (also its growth step), or null. A size below 1 is refused.
DYNAMIC_STORAGE* dyn_create(int initial);
// Offset of `bytes` (rounded up to a multiple of 4) new bytes, or -1. Addresses obtained before
// may be invalid afterwards; offsets stay valid.
int dyn_alloc(DYNAMIC_STORAGE* storage, int bytes);
// Address of an offset below used, else null (reported for an offset of used or more).
char* dyn_access(DYNAMIC_STORAGE* storage, int offset);
// Offset of a copy of the text with its terminator, or -1.
int dyn_add_string(DYNAMIC_STORAGE* storage, const char* text);
// Shrinks the arena to exactly the used bytes.
void dyn_shrink(DYNAMIC_STORAGE* storage);
// Releases the arena and the record.
void dyn_free(DYNAMIC_STORAGE* storage);

// One pair of a name table; a null name ends the table.
struct NAME_TABLE_ENTRY {
    int value;         // the value of the name, or the result when no name matches (end pair)
    const char* name;  // compared exactly
};

// The value of the first entry whose name equals `name`, else the value of the end pair.
int name_table_lookup(const NAME_TABLE_ENTRY* table, const char* name);
