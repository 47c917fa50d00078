// Sequential typed record engine.
//
// Records of a sequential typed record file (the file header is described in foundation/recfile.cpp),
// one after another from the header's first-record offset (160); record k+1 starts 4 + L bytes after
// record k. Integers are in the file's byte order (both head values and every multi-byte item are
// reversed in a file whose magic reads "KVRT").
//   OFFSET SIZE DESCRIPTION
//        0    2 int16 L, read signed: bytes after this head (descriptor, its NUL, data)
//        2    2 int16 L of the record before it (0 for the first)
//        4    d descriptor: groups "%03d%c " (count 001-999, letter, blank), at most 63 characters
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

#include <cstring>
#include <vector>

#include "foundation/byteorder.h"
#include "foundation/descriptor.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/recplace.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

bool lock_trace_on = false;

using Group = DescriptorGroup;

// A failure goes to the status and, when the unit has a slot, to its last result code.
int fail(int unit, int& status, int code) {
    fb_set_result(unit, code);
    status = code;
    return code;
}

// 0 when the unit's file is open; otherwise the failure is stored.
int check_open(int unit, int& status) {
    int rc = fb_check_open(unit);
    return rc == kOk ? kOk : fail(unit, status, rc);
}

template <typename T, typename Store>
void put_number(std::vector<unsigned char>& out, T value, bool foreign, Store store) {
    unsigned char bytes[sizeof(T)];
    store(bytes, value, foreign);
    out.insert(out.end(), bytes, bytes + sizeof(T));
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
                put_number(out, std::get<std::int32_t>(v), foreign, store_i32);
                break;
            case 'C':
                if (!std::holds_alternative<char>(v)) return kInvalidType;
                out.push_back(static_cast<unsigned char>(std::get<char>(v)));
                break;
            case 'W':
                if (!std::holds_alternative<std::int16_t>(v)) return kInvalidType;
                put_number(out, std::get<std::int16_t>(v), foreign, store_i16);
                break;
            case 'R':
                if (!std::holds_alternative<float>(v)) return kInvalidType;
                put_number(out, std::get<float>(v), foreign, store_f32);
                break;
            case 'D':
                if (!std::holds_alternative<double>(v)) return kInvalidType;
                put_number(out, std::get<double>(v), foreign, store_f64);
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
                *std::get<std::int32_t*>(t) = load_i32(p, foreign);
                break;
            case 'C':
                if (!std::holds_alternative<char*>(t)) return kInvalidType;
                *std::get<char*>(t) = static_cast<char>(*p);
                break;
            case 'W':
                if (!std::holds_alternative<std::int16_t*>(t)) return kInvalidType;
                *std::get<std::int16_t*>(t) = load_i16(p, foreign);
                break;
            case 'R':
                if (!std::holds_alternative<float*>(t)) return kInvalidType;
                *std::get<float*>(t) = load_f32(p, foreign);
                break;
            case 'D':
                if (!std::holds_alternative<double*>(t)) return kInvalidType;
                *std::get<double*>(t) = load_f64(p, foreign);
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
    // The words are copied into a descriptor's room first.
    if (words.size() > kMaxDescriptor) return kOverrun;
    std::vector<Group> groups;
    int rc = read_words(words, WordForm::engine_words, groups);
    std::string built;
    // The groups before a bad word are built first: a descriptor already too long says so.
    for (const Group& g : groups) {
        if (!groups_fit(built.size())) return kOverrun;
        built += descriptor_group(g.count, g.letter);
    }
    if (rc != kOk) return rc;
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
    if (check_open(unit, status) != kOk) return;
    std::int64_t offset = 0;
    int length = 0;
    int rc = fb_locate(unit, n, offset, length);
    if (rc == kOk) rc = fb_seek_record(unit, offset, length);
    if (rc != kOk) fail(unit, status, rc);
}

int seq_locate(const int& unit, const int& n, std::int64_t& offset, int& length) {
    return fb_locate(unit, n, offset, length);
}

int seq_next(const int& unit, std::int64_t& offset, int& length) {
    int rc = fb_check_open(unit);
    if (rc != kOk) return rc;
    if (length < 1) return kDataFileError;
    int previous = 0;
    offset += 4 + length;
    return fb_read_head(unit, offset, length, previous);
}

int seq_read_bytes(const int& unit, std::int64_t offset, void* data, std::size_t size) {
    return fb_read_bytes_at(unit, offset, data, size);
}

void seq_read(const int& unit, const int& n, const char* descriptor, int& status, std::span<const SeqTarget> items) {
    if (check_open(unit, status) != kOk) return;
    if (fb_is_direct(unit)) return void(fail(unit, status, kInvalidOperation));
    status = kOk;
    std::int64_t offset = 0;
    int length = 0;
    FbLoaded record;
    int rc = fb_locate(unit, n, offset, length);
    if (rc == kOk) rc = fb_load_record(unit, offset, length, record);
    if (rc != kOk) return void(fail(unit, status, rc));
    fb_adopt_record(unit, length);
    std::string_view wanted = descriptor ? descriptor : "";
    std::vector<Group> groups;
    if (wanted != record.descriptor || !parse_descriptor(wanted, groups)) return void(fail(unit, status, kSyntaxError));
    rc = decode(groups, items, fb_is_foreign(unit), record.data.data(), record.data.size());
    if (rc != kOk) return void(fail(unit, status, rc));
    fb_record_read(unit, n);
}

void seq_seek_end(const int& unit, int& status) {
    if (check_open(unit, status) != kOk) return;
    if (fb_is_direct(unit)) return void(fail(unit, status, kInvalidOperation));
    int rc = fb_seek_end(unit);
    if (rc != kOk) fail(unit, status, rc);
}

void seq_write(const int& unit, int& n, const char* words, int& status, std::span<const SeqValue> items) {
    status = kOk;
    if (check_open(unit, status) != kOk) return;
    if (fb_is_read_only(unit) || fb_is_direct(unit)) return void(fail(unit, status, kInvalidOperation));
    std::string descriptor;
    int rc = seq_build_descriptor(words ? words : "", descriptor);
    std::vector<Group> groups;
    if (rc == kOk && !parse_descriptor(descriptor, groups)) rc = kSyntaxError;
    if (rc != kOk) return void(fail(unit, status, rc));

    std::vector<unsigned char> data;
    rc = encode(groups, items, fb_is_foreign(unit), data);
    if (rc != kOk) return void(fail(unit, status, rc));

    if (n < 1) {
        rc = fb_append_record(unit, descriptor, std::move(data), n);
        if (rc != kOk) fail(unit, status, rc);
        return;
    }
    std::int64_t offset = 0;
    int length = 0;
    FbLoaded record;
    rc = fb_locate(unit, n, offset, length);
    if (rc == kOk) rc = fb_load_record(unit, offset, length, record);
    if (rc == kOk && record.descriptor.size() != descriptor.size()) rc = kInvalidType;
    if (rc != kOk) return void(fail(unit, status, rc));
    std::size_t old_size = record.data.size();
    if (data.size() > old_size) return void(fail(unit, status, kOverrun));
    // A zero byte ends the new data; the record keeps its size.
    if (data.size() < old_size) data.resize(old_size, 0);
    rc = fb_rewrite_record(unit, n, offset, descriptor, std::move(data));
    if (rc != kOk) fail(unit, status, rc);
}

void seq_record_text_size(const int& unit, const int& n, int& size) {
    int rc = fb_check_open(unit);
    if (rc != kOk) return void(size = rc);
    std::int64_t offset = 0;
    int length = 0;
    FbLoaded record;
    rc = fb_locate(unit, n, offset, length);
    if (rc == kOk) rc = fb_load_record(unit, offset, length, record);
    if (rc != kOk) return void(size = rc);
    fb_move_to(unit, offset);
    size = length - static_cast<int>(record.descriptor.size()) - 4;
}

void seq_set_lock_trace(int on) { lock_trace_on = on != 0; }
bool seq_lock_trace() { return lock_trace_on; }

}  // namespace tvk
