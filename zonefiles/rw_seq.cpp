// Sequential typed record engine.
//
// Records of a sequential typed record file (the file header is described in foundation/recfile.cpp),
// one after another from the header's first-record offset (160); record k+1 starts 4 + L bytes after
// record k. Integers are in the file's byte order (both head values and every multi-byte item are
// reversed in a file whose magic reads "KVRT").
//   OFFSET SIZE DESCRIPTION
//        0    2 int16 L, read signed: bytes after this head (descriptor, its NUL, data)
//        2    2 int16 L of the record before it (0 for the first)
//        4    d descriptor: groups "%03d%c " (count 001-999, letter, blank), at most 64 characters
//      4+d    1 NUL
//    5+d    * items in descriptor order:
//               L 1 byte 0/1 · C 1 byte · W int16 · I int32 · R float32 · D float64
//               S length byte n, then the characters; n counts the text less its trailing 0x01
//                 bytes (the first character always counts), the 0x01 bytes are stored too and
//                 reserve room for a longer rewrite
// A rewrite keeps the record's length: new data shorter than the old is followed by a 0 byte and
// filler. A rewrite changes neither the record count nor the header's last-record offset.
// Every length read is checked against the record it lies in (-34) before it is followed.

#include "zonefiles/rw_seq.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

constexpr std::size_t kMaxDescriptor = 64;
constexpr char kTypeLetters[] = "LCIWRDS";

bool lock_trace_on = false;

struct Group {
    int count;    // items of the group
    char letter;  // type letter
};

// Groups of a canonical descriptor; false when it is not one.
bool parse_groups(std::string_view d, std::vector<Group>& groups) {
    groups.clear();
    if (d.size() % 5 != 0) return false;
    for (std::size_t i = 0; i < d.size(); i += 5) {
        int count = 0;
        for (std::size_t k = i; k < i + 3; ++k) {
            if (d[k] < '0' || d[k] > '9') return false;
            count = count * 10 + (d[k] - '0');
        }
        char letter = d[i + 3];
        if (count < 1 || d[i + 4] != ' ' || std::strchr(kTypeLetters, letter) == nullptr || letter == '\0')
            return false;
        groups.push_back({count, letter});
    }
    return true;
}

int fail(FB_SLOT* slot, int& status, int code) {
    if (slot) slot->status = code;
    status = code;
    return code;
}

std::uint16_t swap16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

int read_bytes(FB_SLOT& slot, std::int64_t offset, void* data, std::size_t size) {
    std::FILE* f = slot.stream.get();
    if (!f || fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return kReadError;
    std::size_t got = size ? std::fread(data, 1, size, f) : 0;
    slot.position = offset + static_cast<std::int64_t>(got);
    slot.last_transfer = kFbRead;
    return got == size ? kOk : kReadError;
}

int read_head(FB_SLOT& slot, std::int64_t offset, int& length, int& previous) {
    unsigned char head[4];
    if (read_bytes(slot, offset, head, 4) != kOk) return kReadError;
    std::uint16_t l, p;
    std::memcpy(&l, head, 2);
    std::memcpy(&p, head + 2, 2);
    if (slot.foreign()) {
        l = swap16(l);
        p = swap16(p);
    }
    length = static_cast<std::int16_t>(l);
    previous = static_cast<std::int16_t>(p);
    return kOk;
}

// Walks from record 1 to record n: its offset and length.
int locate(FB_SLOT& slot, int n, std::int64_t& offset, int& length) {
    offset = slot.header.first_offset;
    int previous = 0;
    if (read_head(slot, offset, length, previous) != kOk) return kReadError;
    int current = 1;
    while (current != n && length != 0) {
        // A negative length would walk backwards through the file.
        if (length < 0) return kDataFileError;
        offset += 4 + length;
        if (read_head(slot, offset, length, previous) != kOk) return kReadError;
        ++current;
    }
    if (length < 1 && current != n) return kEndOfFile;
    return kOk;
}

bool grow_buffer(FB_SLOT& slot, int length) {
    if (slot.capacity >= length && slot.buffer.size() >= static_cast<std::size_t>(length)) return true;
    try {
        slot.buffer.assign(static_cast<std::size_t>(length) + 4, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    slot.capacity = length;
    return true;
}

// Reads the L bytes of the record at offset into the slot's buffer; the descriptor's length in d.
int read_body(FB_SLOT& slot, std::int64_t offset, int length, std::size_t& d) {
    if (length < 1) return kDataFileError;
    if (!grow_buffer(slot, length)) return kNoMemory;
    if (read_bytes(slot, offset + 4, slot.buffer.data(), static_cast<std::size_t>(length)) != kOk) return kReadError;
    auto begin = slot.buffer.begin();
    auto nul = std::find(begin, begin + length, 0);
    // A descriptor without its NUL inside the record is damage.
    if (nul == begin + length || static_cast<std::size_t>(nul - begin) > kMaxDescriptor) return kDataFileError;
    d = static_cast<std::size_t>(nul - begin);
    return kOk;
}

FB_SLOT* open_slot(int unit, int& status) {
    FB_SLOT* slot = fb_slot(unit);
    if (!slot) {
        fail(nullptr, status, kBadUnit);
        return nullptr;
    }
    if (!(slot->flags & kFbOpen)) {
        fail(slot, status, kNotOpen);
        return nullptr;
    }
    return slot;
}

template <typename T>
void put_number(std::vector<unsigned char>& out, T value, bool foreign) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if (foreign) std::reverse(bytes, bytes + sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

template <typename T>
T get_number(const unsigned char* p, bool foreign) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, p, sizeof(T));
    if (foreign) std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// Encodes the items in group order; -33 for an item of the wrong kind, -31 for a wrong count.
int encode(const std::vector<Group>& groups, std::span<const SeqValue> items, bool foreign,
           std::vector<unsigned char>& out) {
    std::size_t k = 0;
    for (const Group& g : groups)
        for (int i = 0; i < g.count; ++i, ++k) {
            if (k >= items.size()) return kSyntaxError;
            const SeqValue& v = items[k];
            switch (g.letter) {
            case 'L':
                if (!std::holds_alternative<std::int32_t>(v)) return kInvalidType;
                out.push_back((std::get<std::int32_t>(v) & 1) ? 1 : 0);
                break;
            case 'I':
                if (!std::holds_alternative<std::int32_t>(v)) return kInvalidType;
                put_number(out, std::get<std::int32_t>(v), foreign);
                break;
            case 'C':
                if (!std::holds_alternative<char>(v)) return kInvalidType;
                out.push_back(static_cast<unsigned char>(std::get<char>(v)));
                break;
            case 'W':
                if (!std::holds_alternative<std::int16_t>(v)) return kInvalidType;
                put_number(out, std::get<std::int16_t>(v), foreign);
                break;
            case 'R':
                if (!std::holds_alternative<float>(v)) return kInvalidType;
                put_number(out, std::get<float>(v), foreign);
                break;
            case 'D':
                if (!std::holds_alternative<double>(v)) return kInvalidType;
                put_number(out, std::get<double>(v), foreign);
                break;
            case 'S': {
                if (!std::holds_alternative<std::string_view>(v)) return kInvalidType;
                std::string_view text = std::get<std::string_view>(v);
                // The length byte counts the text less its reserved room; the first character counts.
                std::size_t counted = text.size();
                while (counted > 1 && text[counted - 1] == '\x01') --counted;
                if (counted > 255) return kTooLong;
                out.push_back(static_cast<unsigned char>(counted));
                out.insert(out.end(), text.begin(), text.end());
                break;
            }
            default: return kSyntaxError;
            }
        }
    return k == items.size() ? kOk : kSyntaxError;
}

// Decodes the data of a record into the targets; data ends at `end`.
int decode(const std::vector<Group>& groups, std::span<const SeqTarget> items, bool foreign,
           const unsigned char* data, std::size_t size) {
    std::size_t k = 0, pos = 0;
    auto need = [&](std::size_t n) { return pos + n <= size; };
    for (const Group& g : groups)
        for (int i = 0; i < g.count; ++i, ++k) {
            if (k >= items.size()) return kSyntaxError;
            const SeqTarget& t = items[k];
            int item = g.letter == 'S' ? 1 : fb_item_size(g.letter);
            if (!need(static_cast<std::size_t>(item))) return kDataFileError;
            const unsigned char* p = data + pos;
            switch (g.letter) {
            case 'L':
                if (!std::holds_alternative<std::int32_t*>(t)) return kInvalidType;
                *std::get<std::int32_t*>(t) = *p != 0 ? 1 : 0;
                break;
            case 'I':
                if (!std::holds_alternative<std::int32_t*>(t)) return kInvalidType;
                *std::get<std::int32_t*>(t) = get_number<std::int32_t>(p, foreign);
                break;
            case 'C':
                if (!std::holds_alternative<char*>(t)) return kInvalidType;
                *std::get<char*>(t) = static_cast<char>(*p);
                break;
            case 'W':
                if (!std::holds_alternative<std::int16_t*>(t)) return kInvalidType;
                *std::get<std::int16_t*>(t) = get_number<std::int16_t>(p, foreign);
                break;
            case 'R':
                if (!std::holds_alternative<float*>(t)) return kInvalidType;
                *std::get<float*>(t) = get_number<float>(p, foreign);
                break;
            case 'D':
                if (!std::holds_alternative<double*>(t)) return kInvalidType;
                *std::get<double*>(t) = get_number<double>(p, foreign);
                break;
            case 'S': {
                if (!std::holds_alternative<std::string*>(t)) return kInvalidType;
                std::size_t n = *p;
                // The counted characters must lie within the record.
                if (!need(1 + n)) return kDataFileError;
                std::get<std::string*>(t)->assign(reinterpret_cast<const char*>(p + 1), n);
                item = static_cast<int>(1 + n);
                break;
            }
            default: return kSyntaxError;
            }
            pos += static_cast<std::size_t>(item);
        }
    return k == items.size() ? kOk : kSyntaxError;
}

}  // namespace

int seq_build_descriptor(std::string_view words, std::string& out) {
    out.clear();
    if (words.size() > 63) return kOverrun;
    std::string built;
    std::size_t i = 0;
    while (i < words.size()) {
        if (words[i] == ' ' || words[i] == ',') {
            ++i;
            continue;
        }
        std::size_t end = words.find_first_of(" ,", i);
        if (end == std::string_view::npos) end = words.size();
        std::string_view word = words.substr(i, end - i);
        i = end;
        long count = 0;
        std::size_t d = 0;
        while (d < word.size() && word[d] >= '0' && word[d] <= '9' && count <= 999) count = count * 10 + (word[d++] - '0');
        if (count > 999) return kSyntaxError;
        if (count == 0) count = 1;
        std::size_t at = word.find_first_of("LCIWRDS");
        if (at == std::string_view::npos) return kSyntaxError;
        if (built.size() + 5 > kMaxDescriptor) return kOverrun;
        built += fb_group(static_cast<int>(count), word[at]);
    }
    out = std::move(built);
    return kOk;
}

char* seq_descriptor(const char* words, char* out) {
    std::string built;
    if (seq_build_descriptor(words ? words : "", built) != kOk) built.clear();
    std::memcpy(out, built.c_str(), built.size() + 1);
    return out;
}

void seq_seek_record(const int& unit, const int& n, int& status) {
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return;
    std::int64_t offset = 0;
    int length = 0;
    int rc = locate(*slot, n, offset, length);
    if (rc != kOk) return void(fail(slot, status, rc));
    if (length > 0 && !grow_buffer(*slot, length)) return void(fail(slot, status, kNoMemory));
    fb_position(*slot, offset);
    slot->record_length = length;
    slot->item_pos = 0;
}

int seq_locate(const int& unit, const int& n, std::int64_t& offset, int& length) {
    int status = kOk;
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return status;
    return locate(*slot, n, offset, length);
}

int seq_next(const int& unit, std::int64_t& offset, int& length) {
    int status = kOk;
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return status;
    if (length < 1) return kDataFileError;
    int previous = 0;
    offset += 4 + length;
    return read_head(*slot, offset, length, previous);
}

int seq_read_bytes(const int& unit, std::int64_t offset, void* data, std::size_t size) {
    int status = kOk;
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return status;
    return read_bytes(*slot, offset, data, size);
}

void seq_read(const int& unit, const int& n, const char* descriptor, int& status, std::span<const SeqTarget> items) {
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return;
    if (slot->direct()) return void(fail(slot, status, kInvalidOperation));
    status = kOk;
    std::int64_t offset = 0;
    int length = 0;
    int rc = locate(*slot, n, offset, length);
    std::size_t d = 0;
    if (rc == kOk) rc = read_body(*slot, offset, length, d);
    if (rc != kOk) return void(fail(slot, status, rc));
    slot->descriptor.assign(reinterpret_cast<const char*>(slot->buffer.data()), d);
    slot->record_length = length;
    slot->data_length = length;
    std::string_view wanted = descriptor ? descriptor : "";
    std::vector<Group> groups;
    if (wanted != slot->descriptor || !parse_groups(wanted, groups)) return void(fail(slot, status, kSyntaxError));
    rc = decode(groups, items, slot->foreign(), slot->buffer.data() + d + 1, static_cast<std::size_t>(length) - d - 1);
    if (rc != kOk) return void(fail(slot, status, rc));
    slot->item_pos = d + 1;
    slot->descriptor_pos = 0;
    slot->last_transfer = kFbRead;
    slot->record_number = n + 1;
}

namespace {

// After the last record: its offset's end, and the last record's length for the next head.
int seek_end(FB_SLOT& slot) {
    std::int64_t offset = slot.header.first_offset;
    slot.last_length_written = 0;
    if (slot.header.count > 0) {
        int length = 0, previous = 0;
        for (int k = 1; k <= slot.header.count; ++k) {
            if (read_head(slot, offset, length, previous) != kOk) return kReadError;
            if (length < 1) return kEndOfFile;
            offset += 4 + length;
        }
        slot.last_length_written = length;
    }
    fb_position(slot, offset);
    slot.record_number = slot.header.count;
    return kOk;
}

}  // namespace

void seq_seek_end(const int& unit, int& status) {
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return;
    if (slot->direct()) return void(fail(slot, status, kInvalidOperation));
    int rc = seek_end(*slot);
    if (rc != kOk) fail(slot, status, rc);
}

void seq_write(const int& unit, int& n, const char* words, int& status, std::span<const SeqValue> items) {
    status = kOk;
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return;
    if (slot->mode == 1 || slot->direct()) return void(fail(slot, status, kInvalidOperation));
    std::string descriptor;
    int rc = seq_build_descriptor(words ? words : "", descriptor);
    std::vector<Group> groups;
    if (rc == kOk && !parse_groups(descriptor, groups)) rc = kSyntaxError;
    if (rc != kOk) return void(fail(slot, status, rc));

    std::vector<unsigned char> data;
    rc = encode(groups, items, slot->foreign(), data);
    if (rc != kOk) return void(fail(slot, status, rc));

    const bool rewrite = n >= 1;
    std::int64_t offset = 0;
    if (rewrite) {
        int length = 0;
        std::size_t d = 0;
        rc = locate(*slot, n, offset, length);
        if (rc == kOk) rc = read_body(*slot, offset, length, d);
        if (rc == kOk && d != descriptor.size()) rc = kInvalidType;
        if (rc != kOk) return void(fail(slot, status, rc));
        std::size_t old_size = static_cast<std::size_t>(length) - d - 1;
        if (data.size() > old_size) return void(fail(slot, status, kOverrun));
        // A zero byte ends the new data; the record keeps its size.
        if (data.size() < old_size) data.resize(old_size, 0);
    } else {
        rc = seek_end(*slot);
        if (rc != kOk) return void(fail(slot, status, rc));
        offset = slot->position;
    }

    slot->descriptor = descriptor;
    slot->group_letter = 'X';
    slot->group_count = 0;
    slot->buffer = std::move(data);
    slot->item_pos = slot->buffer.size();
    slot->capacity = static_cast<int>(slot->buffer.size());
    fb_position(*slot, offset);
    slot->flags |= kFbPending;
    rc = rewrite ? fb_rewrite_current(*slot) : fb_write_current(*slot);
    if (rc != kOk) return void(fail(slot, status, rc));
    if (!rewrite) n = slot->header.count;
    slot->record_number = n;
}

void seq_record_text_size(const int& unit, const int& n, int& size) {
    int status = kOk;
    FB_SLOT* slot = open_slot(unit, status);
    if (!slot) return void(size = status);
    std::int64_t offset = 0;
    int length = 0;
    std::size_t d = 0;
    int rc = locate(*slot, n, offset, length);
    if (rc == kOk) rc = read_body(*slot, offset, length, d);
    if (rc != kOk) return void(size = rc);
    fb_position(*slot, offset);
    size = length - static_cast<int>(d) - 4;
}

void seq_set_lock_trace(int on) { lock_trace_on = on != 0; }
bool seq_lock_trace() { return lock_trace_on; }

}  // namespace tvk
