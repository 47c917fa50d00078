// Record files.
//
// Every integer below is stored in the byte order of the file. A file written on this machine is
// little-endian; a file whose magic reads "KVRT" was written in the other order and is read and
// updated in that order (its header, record heads and multi-byte items are all reversed).
//
// Header, 160 bytes at offset 0:
//   OFFSET SIZE DESCRIPTION
//        0    4 magic "TRVK"
//        4    4 int32 -1 (not checked)
//        8    4 int32 end offset: sequential, offset of the last record's head (160 while none);
//               direct, offset just after the last record
//       12    4 int32 first-record offset: sequential 160; direct, offset of record 0
//                     (160 + descriptor length + 1 when typed)
//       16    4 int32 record count (direct: record 0 not counted)
//       20    4 int32 0 (not checked)
//       24  128 title, NUL-terminated; written as zeros
//      152    1 1
//      153    1 1
//      154    1 organisation: 1 sequential, 0 direct-access
//      155    1 typed: 1 when records carry descriptors
//      156    1 closed at exit: 0 on creation, 1 when the exit handler closed the file
//      157    3 zeros
//
// Sequential record, from offset 160 one after another:
//   OFFSET SIZE DESCRIPTION
//        0    2 int16 L: bytes after this 4-byte head (descriptor, its NUL, data); at most 32767
//        2    2 int16 L of the record before it (0 for the first)
//        4    d descriptor text and its NUL (typed files only; at most 63 characters)
//      4+d    * data items
//
// Direct-access file:
//   OFFSET              SIZE DESCRIPTION
//   160                 d+1  descriptor of the record format and its NUL (typed files only)
//   first               128  record 0, untyped, for the owner
//   first+128+S*(n-1)     S  record n >= 1; S is the sum of the item sizes of the format
// A record skipped by a later write holds the empty record: C '*', L 1, W 32767, I 2147483647,
// R 0x7F7FFFFF, D 0x7FEFFFFFFFFFFFFF (in the file's order).
//
// A reader of a damaged file checks every stored length against the end of the record or file it
// knows (-27 for impossible values, -25 for what runs past the end). The open checks the header's
// offsets and count against the file's size (-27); offsets are computed in 64 bits.

#include "foundation/recfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "foundation/byteorder.h"
#include "foundation/descriptor.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/recitem.h"
#include "foundation/recslot.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

constexpr int kHeaderSize = 160;
constexpr Field kMagic{0, 4}, kMinusOne{4, 4}, kEndOffset{8, 4}, kFirstOffset{12, 4}, kCount{16, 4}, kZero{20, 4},
    kTitle{24, 128}, kByte152{152, 1}, kByte153{153, 1}, kOrganisation{154, 1}, kTyped{155, 1},
    kClosedAtExit{156, 1}, kReserved{157, 3};
static_assert(tiles({kMagic, kMinusOne, kEndOffset, kFirstOffset, kCount, kZero, kTitle, kByte152, kByte153,
                     kOrganisation, kTyped, kClosedAtExit, kReserved},
                    kHeaderSize));
static_assert(sizeof(FB_HEADER::title) == kTitle.size && sizeof(FB_HEADER::reserved) == kReserved.size);
// Record head: L, then the L of the record before.
constexpr Field kHeadLength{0, 2}, kHeadPrevious{2, 2};
constexpr int kHeadSize = 4;
static_assert(tiles({kHeadLength, kHeadPrevious}, kHeadSize));

constexpr int kRecordZeroSize = 128;
constexpr int kMaxRecordLength = 32767;
constexpr int kMaxGroups = 12;
static_assert(kMaxGroups * kGroupSize <= kMaxDescriptor);

struct Chunk {
    int base = 0;                   // handles base + 1 .. base + 16
    std::array<FB_SLOT, 16> slots;  // slot i is handle base + i + 1
};

struct Table {
    std::vector<std::unique_ptr<Chunk>> chunks;  // newest first; chunks never move their slots
    FB_SLOT* current = nullptr;                  // slot of the last call that named a handle
    bool exit_registered = false;
};

Table& table() {
    static Table t;
    return t;
}

void exit_handler() { fb_close_all(); }

// Trailing characters of code 0 to 32 are cut.
std::string_view cut_trailing(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
    return s;
}

// Positions the stream at the slot's position before every transfer: the record engines also read
// the stream directly, so its place is never taken for granted.
bool seek_for(FB_SLOT& slot) {
    return fseeko(slot.stream.get(), static_cast<off_t>(slot.position), SEEK_SET) == 0;
}

// Reads at most n bytes where the stream was sought; the bytes read.
std::size_t read_sought(FB_SLOT& slot, void* data, std::size_t n) {
    std::size_t got = n ? std::fread(data, 1, n, slot.stream.get()) : 0;
    slot.position += static_cast<std::int64_t>(got);
    slot.last_transfer = kFbRead;
    return got;
}

bool read_at_position(FB_SLOT& slot, void* data, std::size_t n) {
    if (!seek_for(slot)) return false;
    return read_sought(slot, data, n) == n;
}

bool write_at_position(FB_SLOT& slot, const void* data, std::size_t n) {
    if (!seek_for(slot)) return false;
    std::size_t put = n ? std::fwrite(data, 1, n, slot.stream.get()) : 0;
    slot.position += static_cast<std::int64_t>(put);
    slot.last_transfer = kFbWritten;
    return put == n;
}

// Reads a sequential record head at the slot's position; negative lengths cannot be followed.
int read_head(FB_SLOT& slot, int& length, int& previous) {
    int rc = fb_read_head_at(slot, slot.position, length, previous);
    if (rc == kOk && (length < 0 || previous < 0)) return kInvalidFile;
    return rc;
}

void store_head(unsigned char (&head)[kHeadSize], int length, int previous, bool foreign) {
    store_i16(head + kHeadLength.offset, static_cast<std::int16_t>(length), foreign);
    store_i16(head + kHeadPrevious.offset, static_cast<std::int16_t>(previous), foreign);
}

void close_stream(FB_SLOT& slot) {
    slot.stream.reset();
    slot.buffer.clear();
    slot.buffer.shrink_to_fit();
    slot.empty_record.clear();
    slot.empty_record.shrink_to_fit();
    slot.flags = 0;
    slot.caller_status = nullptr;
    if (table().current == &slot) table().current = nullptr;
}

// Handle and slot of a call that needs an open file; makes it current.
FB_SLOT* open_slot(int handle, int& status) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) {
        fb_fail(nullptr, status, kBadUnit);
        return nullptr;
    }
    table().current = slot;
    slot->caller_status = &status;
    if (!slot->open()) {
        fb_fail(slot, status, kNotOpen);
        return nullptr;
    }
    return slot;
}

// Common start of an open: name check, handle, slot.
FB_SLOT* begin_open(int& handle, std::string_view& name, int mode, int& status) {
    name = cut_trailing(name);
    if (name.size() >= 128) {
        status = kInvalidOperation;
        return nullptr;
    }
    if (handle == 0) handle = fb_new_handle();
    FB_SLOT* slot = handle >= 1 ? fb_slot(handle) : nullptr;
    if (!slot) {
        status = kBadUnit;
        return nullptr;
    }
    table().current = slot;
    slot->caller_status = &status;
    if (slot->open()) {
        fb_fail(slot, status, kAlreadyOpen);
        return nullptr;
    }
    slot->name.assign(name);
    slot->mode = mode;
    slot->header = FB_HEADER{};
    slot->flags = 0;
    slot->header_changed = false;
    slot->record_length = slot->previous_length = 0;
    slot->following_length = slot->last_length_written = 0;
    slot->placed_number = slot->placed_length = 0;
    slot->placed_offset = 0;
    slot->descriptor.clear();
    slot->rewind_items();
    return slot;
}

// Failure of an open after the stream was opened.
void abandon_open(FB_SLOT& slot, int& status, int code) {
    close_stream(slot);
    table().current = &slot;
    slot.caller_status = &status;
    fb_fail(&slot, status, code);
}

bool open_stream(FB_SLOT& slot, const char* how) {
    if (slot.name.empty()) return false;
    slot.stream = open_file(slot.name.c_str(), how);
    return slot.stream != nullptr;
}

// Parses a direct-access record format ("3R, 2R,I") into its descriptor and record size.
// Runs of one letter join; a run of more than 999 items goes on in a second group of the letter.
int parse_format(std::string_view format, std::string& descriptor, int& size) {
    std::vector<DescriptorGroup> words;
    int rc = read_words(cut_trailing(format), WordForm::record_format, words);
    if (rc != kOk) return rc;
    std::vector<std::pair<char, long>> runs;
    for (const DescriptorGroup& w : words) {
        if (!runs.empty() && runs.back().first == w.letter)
            runs.back().second += w.count;
        else
            runs.emplace_back(w.letter, w.count);
    }
    if (runs.empty()) return kSyntaxError;
    descriptor.clear();
    long total = 0;
    int groups = 0;
    for (auto [letter, count] : runs) {
        total += count * fb_item_size(letter);
        while (count > 0) {
            int part = static_cast<int>(std::min<long>(count, kMaxGroupCount));
            if (++groups > kMaxGroups) return kSyntaxError;
            descriptor += descriptor_group(part, letter);
            count -= part;
        }
    }
    if (total > std::numeric_limits<int>::max() / 2) return kSyntaxError;
    size = static_cast<int>(total);
    return kOk;
}

// The no-value markers of the format, in the slot's byte order.
void build_empty_record(FB_SLOT& slot) {
    slot.empty_record.assign(static_cast<std::size_t>(slot.data_length), 0);
    unsigned char* p = slot.empty_record.data();
    bool foreign = slot.foreign();
    std::vector<DescriptorGroup> groups;
    parse_descriptor(slot.descriptor, groups);  // built by parse_format, so always whole
    for (const DescriptorGroup& g : groups) {
        for (int k = 0; k < g.count; ++k) {
            switch (g.letter) {
            case 'C': *p++ = '*'; break;
            case 'L': *p++ = 1; break;
            case 'W': store_i16(p, 32767, foreign); p += 2; break;
            case 'I': store_i32(p, 2147483647, foreign); p += 4; break;
            case 'R': store_u32(p, 0x7F7FFFFF, foreign); p += 4; break;
            case 'D': store_u64(p, 0x7FEFFFFFFFFFFFFFull, foreign); p += 8; break;
            default: break;
            }
        }
    }
}

std::int64_t direct_record_offset(const FB_SLOT& slot, std::int64_t n) {
    return std::int64_t{slot.header.first_offset} + kRecordZeroSize + static_cast<std::int64_t>(slot.data_length) * (n - 1);
}

// Moves a sequential slot after its last record, so that the next record is appended.
int seek_after_last(FB_SLOT& slot) {
    if (slot.header.count <= 0) {
        slot.position = kHeaderSize;
        slot.last_length_written = 0;
        return kOk;
    }
    slot.position = slot.header.end_offset;
    int length = 0, previous = 0;
    int rc = read_head(slot, length, previous);
    if (rc != kOk) return rc;
    slot.last_length_written = length;
    slot.position = static_cast<std::int64_t>(slot.header.end_offset) + 4 + length;
    return kOk;
}

// Reports a successful record operation: the slot's status (sticky after an item failure).
void report_slot_status(FB_SLOT& slot, int& status) { status = slot.status; }

// Closes the group being written into the descriptor of the pending sequential record.
int close_pending_group(FB_SLOT& slot) {
    if (slot.typed() && slot.group_letter != 'X' && slot.group_count > 0) {
        if (!groups_fit(slot.descriptor.size())) return kSyntaxError;
        slot.descriptor += descriptor_group(slot.group_count, slot.group_letter);
        slot.group_letter = 'X';
        slot.group_count = 0;
    }
    return kOk;
}

int write_pending(FB_SLOT& slot, int& status) {
    if (!(slot.flags & kFbPending)) return kOk;
    int rc = fb_write_current(slot);
    if (rc != kOk) fb_fail(&slot, status, rc);
    return rc;
}

// Moves a direct slot to record n for reading (-1 as the record number for record 0).
int select_direct_for_reading(FB_SLOT& slot, int n) {
    if (n == 0) {
        slot.record_number = -1;
        slot.position = slot.header.first_offset;
        return kOk;
    }
    if (n < 0 || n > slot.header.count) return kEndOfFile;
    slot.record_number = n - 1;
    slot.position = direct_record_offset(slot, n);
    return kOk;
}

}  // namespace

FB_SLOT* fb_current_slot() { return table().current; }

FB_SLOT* fb_slot(int handle) {
    if (handle < 1) return nullptr;
    Table& t = table();
    int base = (handle - 1) / 16 * 16;
    for (auto& chunk : t.chunks)
        if (chunk->base == base) return &chunk->slots[static_cast<std::size_t>(handle - 1 - base)];
    auto chunk = std::make_unique<Chunk>();
    chunk->base = base;
    if (t.chunks.empty() && !t.exit_registered) {
        std::atexit(exit_handler);
        t.exit_registered = true;
    }
    FB_SLOT* slot = &chunk->slots[static_cast<std::size_t>(handle - 1 - base)];
    t.chunks.insert(t.chunks.begin(), std::move(chunk));
    return slot;
}

int fb_new_handle() {
    Table& t = table();
    if (t.chunks.empty()) fb_slot(1);
    for (auto& chunk : t.chunks)
        for (std::size_t i = 0; i < chunk->slots.size(); ++i)
            if (!chunk->slots[i].open()) return chunk->base + static_cast<int>(i) + 1;
    for (int base = 16;; base += 16) {
        bool taken = std::any_of(t.chunks.begin(), t.chunks.end(), [&](auto& c) { return c->base == base; });
        if (taken) continue;
        if (base > std::numeric_limits<int>::max() - 17) return kNoMemory;
        fb_slot(base + 1);
        return base + 1;
    }
}

void fb_new_handle_f(int& handle, int& status) {
    int h = fb_new_handle();
    if (h < 0) {
        handle = 0;
        status = h;
    } else {
        handle = h;
        status = kOk;
    }
}

int fb_fail(FB_SLOT* slot, int& status, int code) {
    if (slot) slot->status = code;
    status = code;
    return code;
}

bool fb_read_at(FB_SLOT& slot, std::int64_t offset, void* data, std::size_t n) {
    slot.position = offset;
    return read_at_position(slot, data, n);
}

std::size_t fb_read_some_at(FB_SLOT& slot, std::int64_t offset, void* data, std::size_t n) {
    slot.position = offset;
    return seek_for(slot) ? read_sought(slot, data, n) : 0;
}

std::int64_t fb_file_size(FB_SLOT& slot) {
    std::FILE* f = slot.stream.get();
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return ftello(f);
}

int fb_read_head_at(FB_SLOT& slot, std::int64_t offset, int& length, int& previous) {
    unsigned char head[kHeadSize];
    if (!fb_read_at(slot, offset, head, sizeof head)) return kReadError;
    length = load_i16(head + kHeadLength.offset, slot.foreign());  // lengths are read back signed
    previous = load_i16(head + kHeadPrevious.offset, slot.foreign());
    return kOk;
}

bool fb_grow_buffer(FB_SLOT& slot, int length) {
    if (slot.capacity >= length && slot.buffer.size() >= static_cast<std::size_t>(length)) return true;
    try {
        slot.buffer.assign(static_cast<std::size_t>(length) + 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    slot.capacity = length;
    return true;
}

int fb_read_header(FB_SLOT& slot) {
    unsigned char raw[kHeaderSize];
    slot.position = 0;
    if (!read_at_position(slot, raw, sizeof raw)) return kReadError;
    bool foreign;
    if (std::memcmp(raw + kMagic.offset, "TRVK", kMagic.size) == 0)
        foreign = false;
    else if (std::memcmp(raw + kMagic.offset, "KVRT", kMagic.size) == 0)
        foreign = true;
    else
        return kInvalidFile;
    FB_HEADER& h = slot.header;
    std::memcpy(h.magic, "TRVK", kMagic.size);
    h.minus_one = load_i32(raw + kMinusOne.offset, foreign);
    h.end_offset = load_i32(raw + kEndOffset.offset, foreign);
    h.first_offset = load_i32(raw + kFirstOffset.offset, foreign);
    h.count = load_i32(raw + kCount.offset, foreign);
    h.zero = load_i32(raw + kZero.offset, foreign);
    std::memcpy(h.title, raw + kTitle.offset, kTitle.size);
    h.byte152 = raw[kByte152.offset];
    h.byte153 = raw[kByte153.offset];
    h.organisation = raw[kOrganisation.offset];
    h.typed = raw[kTyped.offset];
    h.closed_at_exit = raw[kClosedAtExit.offset];
    std::memcpy(h.reserved, raw + kReserved.offset, kReserved.size);
    if (foreign)
        slot.flags |= kFbForeign;
    else
        slot.flags &= ~kFbForeign;
    // Damaged headers: offsets before the header's end or a negative count cannot be followed.
    if (h.count < 0 || h.first_offset < kHeaderSize || h.end_offset < kHeaderSize) return kInvalidFile;
    // Nor offsets past the end of the file, or more records than it has bytes after the header
    // (every record takes at least one). A direct file cut short keeps the records before the cut,
    // so its end offset may lie past the end.
    struct stat st {};
    if (::fstat(::fileno(slot.stream.get()), &st) != 0) return kReadError;
    const std::int64_t size = st.st_size;
    if (h.first_offset > size || h.count > size - kHeaderSize) return kInvalidFile;
    if (h.organisation != 0 && h.end_offset > size) return kInvalidFile;
    return kOk;
}

namespace {

int write_header_image(FB_SLOT& slot) {
    unsigned char raw[kHeaderSize] = {};
    bool foreign = slot.foreign();
    FB_HEADER& h = slot.header;
    h.byte152 = h.byte153 = 1;
    std::memcpy(raw + kMagic.offset, foreign ? "KVRT" : "TRVK", kMagic.size);
    store_i32(raw + kMinusOne.offset, h.minus_one, foreign);
    store_i32(raw + kEndOffset.offset, h.end_offset, foreign);
    store_i32(raw + kFirstOffset.offset, h.first_offset, foreign);
    store_i32(raw + kCount.offset, h.count, foreign);
    store_i32(raw + kZero.offset, h.zero, foreign);
    std::memcpy(raw + kTitle.offset, h.title, kTitle.size);
    raw[kByte152.offset] = h.byte152;
    raw[kByte153.offset] = h.byte153;
    raw[kOrganisation.offset] = h.organisation;
    raw[kTyped.offset] = h.typed;
    raw[kClosedAtExit.offset] = h.closed_at_exit;
    std::memcpy(raw + kReserved.offset, h.reserved, kReserved.size);
    slot.position = 0;
    return write_at_position(slot, raw, sizeof raw) ? kOk : kWriteError;
}

}  // namespace

int fb_write_header(FB_SLOT& slot) {
    slot.flags &= ~kFbForeign;
    slot.header = FB_HEADER{};
    slot.header.organisation = 1;
    slot.header.typed = 1;
    return write_header_image(slot) == kOk ? kOk : kWriteError;
}

int fb_write_direct_header(FB_SLOT& slot) {
    slot.flags &= ~kFbForeign;
    slot.header = FB_HEADER{};
    slot.header.organisation = 0;
    slot.header.typed = 1;
    slot.header.first_offset = kHeaderSize + static_cast<int>(slot.descriptor.size()) + 1;
    slot.header.end_offset = slot.header.first_offset + kRecordZeroSize;
    if (write_header_image(slot) != kOk) return kWriteError;
    if (!write_at_position(slot, slot.descriptor.c_str(), slot.descriptor.size() + 1)) return kWriteError;
    unsigned char zeros[kRecordZeroSize] = {};
    return write_at_position(slot, zeros, sizeof zeros) ? kOk : kWriteError;
}

int fb_rewrite_header(FB_SLOT& slot) { return write_header_image(slot); }

void fb_position(FB_SLOT& slot, std::int64_t offset) {
    slot.position = offset;
    slot.last_transfer = kFbPositioned;
}

void fb_open_sequential(int& handle, std::string_view name, const int& mode, int& status) {
    FB_SLOT* slot = begin_open(handle, name, mode, status);
    if (!slot) return;
    slot->buffer.assign(kRecordZeroSize, 0);
    slot->capacity = kRecordZeroSize;
    slot->record_number = 0;
    switch (static_cast<OpenMode>(mode)) {
    case OpenMode::read: {
        if (!open_stream(*slot, "rb")) return abandon_open(*slot, status, kInvalidFilename);
        int rc = fb_read_header(*slot);
        if (rc == kOk && slot->direct()) rc = kInvalidOperation;
        if (rc != kOk) return abandon_open(*slot, status, rc);
        slot->position = slot->header.first_offset;
        int length = 0, previous = 0;
        rc = read_head(*slot, length, previous);
        if (rc != kOk) return abandon_open(*slot, status, rc);
        slot->following_length = length;
        slot->position = slot->header.first_offset;
        slot->last_transfer = kFbRead;
        break;
    }
    case OpenMode::create: {
        if (!open_stream(*slot, "w+b")) return abandon_open(*slot, status, kInvalidFilename);
        if (fb_write_header(*slot) != kOk) return abandon_open(*slot, status, kWriteError);
        slot->position = kHeaderSize;
        slot->last_transfer = kFbWritten;
        break;
    }
    case OpenMode::update: {
        if (!open_stream(*slot, "r+b")) return abandon_open(*slot, status, kInvalidFilename);
        int rc = fb_read_header(*slot);
        if (rc == kOk && slot->direct()) rc = kInvalidOperation;
        if (rc != kOk) return abandon_open(*slot, status, rc);
        slot->record_number = slot->header.count;
        if (slot->header.count > 0) {
            rc = seek_after_last(*slot);
            // The last record must lie within the file.
            if (rc == kOk && slot->position > fb_file_size(*slot)) rc = kReadError;
            if (rc != kOk) return abandon_open(*slot, status, rc);
        } else {
            slot->position = slot->header.end_offset;
        }
        slot->last_transfer = kFbRead;
        break;
    }
    default:
        fb_fail(slot, status, kInvalidOperation);
        return;
    }
    slot->status = kOk;
    slot->flags |= kFbOpen;
}

void fb_open_direct(int& handle, std::string_view name, const int& mode, std::string_view format, int& status) {
    name = cut_trailing(name);
    if (name.size() >= 128) {
        status = kInvalidOperation;
        return;
    }
    std::string descriptor;
    int size = 0;
    int rc = parse_format(format, descriptor, size);
    if (rc != kOk) {
        status = rc;
        return;
    }
    FB_SLOT* slot = begin_open(handle, name, mode, status);
    if (!slot) return;
    slot->descriptor = descriptor;
    slot->data_length = size;
    slot->record_number = 0;

    // Checks a typed file's stored descriptor against the built one.
    auto check_descriptor = [&]() -> int {
        if (!slot->typed()) return kOk;
        unsigned char stored[kMaxDescriptor + 1] = {};
        slot->position = kHeaderSize;
        if (!read_at_position(*slot, stored, sizeof stored)) return kReadError;
        if (std::memcmp(stored, descriptor.data(), descriptor.size()) != 0) return kInvalidType;
        if (slot->header.first_offset < kHeaderSize + static_cast<int>(descriptor.size()) + 1) return kInvalidFile;
        return kOk;
    };

    const auto how = static_cast<OpenMode>(mode);
    switch (how) {
    case OpenMode::read:
        if (!open_stream(*slot, "rb")) return abandon_open(*slot, status, kInvalidFilename);
        rc = fb_read_header(*slot);
        if (rc == kOk && !slot->direct()) rc = kInvalidOperation;
        if (rc == kOk) rc = check_descriptor();
        if (rc != kOk) return abandon_open(*slot, status, rc);
        fb_position(*slot, std::int64_t{slot->header.first_offset} + kRecordZeroSize);
        break;
    case OpenMode::create:
    case OpenMode::update:
        if (how == OpenMode::create && !slot->name.empty()) std::remove(slot->name.c_str());
        if (!open_stream(*slot, "r+b")) {
            if (!open_stream(*slot, "w+b")) return abandon_open(*slot, status, kInvalidFilename);
            slot->descriptor = descriptor;
            rc = fb_write_direct_header(*slot);
            if (rc != kOk) return abandon_open(*slot, status, rc);
            slot->header_changed = true;
            slot->position = std::int64_t{slot->header.first_offset} + kRecordZeroSize;
            slot->last_transfer = kFbWritten;
            break;
        }
        rc = fb_read_header(*slot);
        if (rc == kOk && !slot->direct()) rc = kInvalidOperation;
        if (rc == kOk) rc = check_descriptor();
        if (rc != kOk) return abandon_open(*slot, status, rc);
        if (how == OpenMode::create) {
            fb_position(*slot, std::int64_t{slot->header.first_offset} + kRecordZeroSize);
        } else {
            slot->record_number = slot->header.count;
            fb_position(*slot, direct_record_offset(*slot, slot->header.count + 1));
        }
        break;
    default:
        fb_fail(slot, status, kInvalidOperation);
        return;
    }
    slot->buffer.assign(static_cast<std::size_t>(std::max(size, kRecordZeroSize)), 0);
    slot->capacity = size;
    slot->data_length = size;
    slot->group_letter = 'X';
    slot->status = kOk;
    build_empty_record(*slot);
    slot->flags |= kFbOpen;
}

namespace {

// Expands a name into a buffer of the given length; a list of candidates is searched along the path
// list. The expansion's code goes to the status; false when the name cannot be used.
bool expand_name(std::string_view name, int length, std::string& path, int& status) {
    std::vector<char> buffer(static_cast<std::size_t>(length), ' ');
    int code = 0;
    expchaine_f(name.data(), static_cast<int>(name.size()), buffer.data(), length, code);
    status = code;
    std::string text(buffer.begin(), buffer.end());
    if (code == kOk && text.find(',') != std::string::npos) {
        find_in_path_f(name.data(), static_cast<int>(name.size()), buffer.data(), length, code);
        text.assign(buffer.begin(), buffer.end());
        if (code == kUndefinedVariable && text.find(',') == std::string::npos) code = kOk;
        status = code;
        if (code != kOk) return false;
    }
    if (code != kOk && code != kUndefinedVariable) return false;
    path.assign(cut_trailing(text));
    return true;
}

}  // namespace

void fb_open_direct_f(int& handle, std::string_view name, const int& mode, std::string_view format, int& status) {
    std::string path;
    int code = 0;
    if (!expand_name(name, 384, path, code)) {
        status = code;
        return;
    }
    if (code != kOk) status = code;
    fb_open_direct(handle, path, mode, format, status);
}

void fb_delete_file_f(std::string_view name, int& status) {
    status = kOk;
    std::string path;
    if (!expand_name(name, 383, path, status)) return;
    if (path.empty() || std::remove(path.c_str()) != 0) status = kInvalidFilename;
}

void fb_next_record_f(const int& handle, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (slot->read_only()) return void(fb_fail(slot, status, kInvalidOperation));
    if (write_pending(*slot, status) != kOk) return;
    slot->record_number += 1;
    slot->flags |= kFbPending;
    if (slot->direct()) {
        std::copy(slot->empty_record.begin(), slot->empty_record.end(), slot->buffer.begin());
        if (slot->record_number > slot->header.count + 1) {
            // Never leave a gap: a record past the end goes to the end.
            slot->record_number = slot->header.count + 1;
        }
        // After record 0 was selected for reading (-1) the record started is record 0 itself.
        slot->position = slot->record_number == 0 ? slot->header.first_offset
                                                  : direct_record_offset(*slot, slot->record_number);
    } else {
        if (slot->record_number <= slot->header.count) {
            int rc = seek_after_last(*slot);
            if (rc != kOk) {
                slot->flags &= ~kFbPending;
                return void(fb_fail(slot, status, rc));
            }
            slot->record_number = slot->header.count + 1;
        }
        slot->descriptor.clear();
    }
    slot->rewind_items();
    report_slot_status(*slot, status);
}

namespace {

// Starts record n of a direct file for writing, with the empty record in the buffer.
int start_direct_record(FB_SLOT& slot, int n, int& status) {
    if (slot.read_only() || !slot.direct()) return fb_fail(&slot, status, kInvalidOperation);
    if (write_pending(slot, status) != kOk) return slot.status;
    std::copy(slot.empty_record.begin(), slot.empty_record.end(), slot.buffer.begin());
    if (n < 0) return fb_fail(&slot, status, kEndOfFile);
    if (n == 0) {
        // Record 0 starts from zeros, not from the markers and the bytes of earlier records.
        std::fill(slot.buffer.begin(), slot.buffer.end(), 0);
        slot.record_number = 0;
        fb_position(slot, slot.header.first_offset);
    } else {
        if (n > slot.header.count + 1) {
            slot.record_number = slot.header.count;
            fb_position(slot, direct_record_offset(slot, slot.header.count + 1));
            while (slot.header.count < n - 1) {
                slot.record_number = slot.header.count + 1;
                slot.flags |= kFbPending;
                int rc = fb_write_current(slot);
                if (rc != kOk) return fb_fail(&slot, status, rc);
            }
        } else if (slot.record_number != n - 1 || slot.position != direct_record_offset(slot, n)) {
            fb_position(slot, direct_record_offset(slot, n));
        }
        slot.record_number = n;
    }
    slot.flags |= kFbPending;
    slot.rewind_items();
    return kOk;
}

}  // namespace

void fb_write_record_at_f(const int& handle, const int& n, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (start_direct_record(*slot, n, status) == kOk) report_slot_status(*slot, status);
}

int fb_write_current(FB_SLOT& slot) {
    slot.flags &= ~kFbPending;
    if (slot.direct()) {
        if (slot.record_number == 0) {
            if (!write_at_position(slot, slot.buffer.data(), kRecordZeroSize)) return kWriteError;
            return kOk;
        }
        auto size = static_cast<std::size_t>(slot.data_length);
        if (!write_at_position(slot, slot.buffer.data(), size)) return kWriteError;
        if (slot.record_number == slot.header.count + 1) {
            slot.header.count += 1;
            slot.header.end_offset += slot.data_length;
            slot.header_changed = true;
        }
        return kOk;
    }
    auto data_length = static_cast<int>(slot.item_pos);
    if (close_pending_group(slot) != kOk) return kSyntaxError;
    long length = data_length + (slot.typed() ? static_cast<long>(slot.descriptor.size()) + 1 : 0);
    // The length field holds 16 bits: a longer record is refused, never wrapped.
    if (length > kMaxRecordLength) return kOverrun;
    if (slot.position + kHeadSize + length > std::numeric_limits<std::int32_t>::max()) return kWriteError;
    unsigned char head[kHeadSize];
    store_head(head, static_cast<int>(length), slot.last_length_written, slot.foreign());
    std::int64_t start = slot.position;
    if (!write_at_position(slot, head, kHeadSize)) return kWriteError;
    if (slot.typed() && !write_at_position(slot, slot.descriptor.c_str(), slot.descriptor.size() + 1)) return kWriteError;
    if (!write_at_position(slot, slot.buffer.data(), static_cast<std::size_t>(data_length))) return kWriteError;
    slot.last_length_written = static_cast<int>(length);
    slot.record_length = static_cast<int>(length);
    slot.header.end_offset = static_cast<std::int32_t>(start);
    slot.header.count += 1;
    slot.header_changed = true;
    return kOk;
}

int fb_rewrite_current(FB_SLOT& slot) {
    slot.flags &= ~kFbPending;
    if (slot.direct()) return kInvalidOperation;
    if (close_pending_group(slot) != kOk) return kSyntaxError;
    std::int64_t start = slot.position;
    int old_length = 0, previous = 0;
    int rc = read_head(slot, old_length, previous);
    if (rc != kOk) return rc;
    auto data_length = static_cast<long>(slot.item_pos);
    long length = data_length + (slot.typed() ? static_cast<long>(slot.descriptor.size()) + 1 : 0);
    if (length != old_length) return kOverrun;  // a rewrite keeps the record's size
    unsigned char head[kHeadSize];
    store_head(head, static_cast<int>(length), previous, slot.foreign());
    slot.position = start;
    if (!write_at_position(slot, head, kHeadSize)) return kWriteError;
    if (slot.typed() && !write_at_position(slot, slot.descriptor.c_str(), slot.descriptor.size() + 1)) return kWriteError;
    if (!write_at_position(slot, slot.buffer.data(), static_cast<std::size_t>(data_length))) return kWriteError;
    slot.record_length = static_cast<int>(length);
    slot.previous_length = previous;
    return kOk;
}

int fb_write_byte_at(FB_SLOT& slot, std::int64_t offset, unsigned char byte) {
    if (!slot.open()) return kNotOpen;
    if (slot.read_only()) return kInvalidOperation;
    slot.position = offset;
    return write_at_position(slot, &byte, 1) ? kOk : kWriteError;
}

void fb_read_current(const int& handle, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (slot->record_number >= slot->header.count) return void(fb_fail(slot, status, kEndOfFile));
    if (write_pending(*slot, status) != kOk) return;
    if (slot->direct()) {
        std::size_t size = slot->record_number == -1 ? kRecordZeroSize : static_cast<std::size_t>(slot->data_length);
        if (!read_at_position(*slot, slot->buffer.data(), size)) return void(fb_fail(slot, status, kReadError));
    } else {
        int length = 0, previous = 0;
        int rc = read_head(*slot, length, previous);
        if (rc == kOk && slot->typed() && length < 1) rc = kInvalidFile;
        if (rc != kOk) return void(fb_fail(slot, status, rc));
        if (!fb_grow_buffer(*slot, length)) return void(fb_fail(slot, status, kNoMemory));
        if (!read_at_position(*slot, slot->buffer.data(), static_cast<std::size_t>(length)))
            return void(fb_fail(slot, status, kReadError));
        slot->record_length = length;
        slot->previous_length = previous;
        slot->data_length = length;
        slot->rewind_items();
        if (slot->typed()) {
            auto begin = slot->buffer.begin();
            auto nul = std::find(begin, begin + length, 0);
            // A descriptor that has no NUL in the record, or longer than a descriptor can be, is damage.
            if (nul == begin + length || static_cast<std::size_t>(nul - begin) > kMaxDescriptor)
                return void(fb_fail(slot, status, kInvalidFile));
            slot->descriptor.assign(begin, nul);
            slot->item_pos = static_cast<std::size_t>(nul - begin) + 1;
        } else {
            slot->descriptor.clear();
        }
    }
    if (slot->direct()) slot->rewind_items();
    slot->last_transfer = kFbRead;
    slot->record_number += 1;
    report_slot_status(*slot, status);
}

void fb_read_record_at_f(const int& handle, const int& n, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (!slot->direct()) return void(fb_fail(slot, status, kInvalidOperation));
    if (write_pending(*slot, status) != kOk) return;
    int rc = select_direct_for_reading(*slot, n);
    if (rc != kOk) return void(fb_fail(slot, status, rc));
    fb_read_current(handle, status);
}

void fb_count_records_f(const int& handle, int& count, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (write_pending(*slot, status) != kOk) return;
    count = slot->header.count;
}

void fb_record_number_f(const int& handle, int& number, int& status) {
    FB_SLOT* slot = open_slot(handle, status);
    if (!slot) return;
    if (write_pending(*slot, status) != kOk) return;
    number = slot->record_number;
}

int fb_close(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) return kBadUnit;
    if (!slot->open()) return kNotOpen;
    if (slot->flags & kFbPending) {
        int rc = fb_write_current(*slot);
        if (rc != kOk) {
            slot->status = rc;
            return rc;
        }
    }
    if (!slot->read_only() && slot->header_changed) {
        fb_rewrite_header(*slot);
        if (slot->direct() && slot->typed()) write_at_position(*slot, slot->descriptor.data(), slot->descriptor.size());
    }
    close_stream(*slot);
    return kOk;
}

void fb_close_f(const int& handle, int& status) {
    int rc = fb_close(handle);
    if (rc != kOk) {
        if (FB_SLOT* slot = fb_slot(handle)) slot->status = rc;
        status = rc;
    } else {
        status = kOk;
    }
}

void fb_close_all() {
    Table& t = table();
    for (auto& chunk : t.chunks)
        for (std::size_t i = 0; i < chunk->slots.size(); ++i) {
            FB_SLOT& slot = chunk->slots[i];
            if (!slot.open()) continue;
            slot.header.closed_at_exit = 1;
            if (!slot.read_only()) slot.header_changed = true;
            fb_close(chunk->base + static_cast<int>(i) + 1);
        }
    t.chunks.clear();
    t.current = nullptr;
}

void fb_close_all_f() { fb_close_all(); }

void fb_exit_f() { std::exit(1); }

bool fb_is_open(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot && slot->open();
}

int fb_record_count(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot ? slot->header.count : kBadUnit;
}

void fb_discard_header_change(int handle) {
    if (FB_SLOT* slot = fb_slot(handle)) slot->header_changed = false;
}

int fb_sync(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) return kBadUnit;
    if (!slot->open()) return kNotOpen;
    int rc = kOk;
    if (slot->header_changed && !slot->read_only()) {
        rc = fb_rewrite_header(*slot);
        slot->header_changed = false;
    }
    if (std::fflush(slot->stream.get()) != 0) rc = kWriteError;
    return rc;
}

bool fb_is_foreign(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot && slot->foreign();
}

int fb_write_byte_at(int handle, std::int64_t offset, unsigned char byte) {
    FB_SLOT* slot = fb_slot(handle);
    return slot ? fb_write_byte_at(*slot, offset, byte) : kBadUnit;
}

void fb_reset() {
    Table& t = table();
    for (auto& chunk : t.chunks)
        for (auto& slot : chunk->slots) close_stream(slot);
    t.chunks.clear();
    t.current = nullptr;
}

const bool state_registered =
    tvk::register_module_state("foundation/recfile", fb_reset, tvk::ResetOrder::record_files);

}  // namespace tvk
