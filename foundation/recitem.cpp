// Typed items of record files.
//
// Descriptor: groups of exactly five characters, "%03d%c " (count 001-999, type letter, blank),
// NUL-terminated, at most 12 groups; consecutive items of one letter share a group, a run of more
// than 999 goes on in a further group of the same letter. Items, in descriptor order:
//   LETTER BYTES ITEM
//   L      1     logical: 1 true, 0 false
//   C      1     character
//   W      2     int16
//   I      4     int32
//   R      4     float32
//   D      8     float64
//   S      1+n   counted string: length byte n (0-255), then n characters, no NUL
// W, I, R and D are in the file's byte order (element by element in arrays); L, C, S and the
// descriptor never are. A get checks that the item ends within the data of the record it knows.

#include "foundation/recitem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/descriptor.h"
#include "foundation/recslot.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

constexpr int kRecordZeroSize = 128;

void item_fail(FB_SLOT& slot, int code) {
    slot.status = code;
    if (slot.caller_status) *slot.caller_status = code;
}

int group_count_at(const FB_SLOT& slot, std::size_t pos) { return tvk::group_count_at(slot.descriptor, pos); }

// Takes k items of letter t from the descriptor (reading, or writing a direct-access data record).
// A run may go on in the following groups of the same letter. `short_code` is the failure when the
// groups hold fewer items than asked.
int take_items(FB_SLOT& slot, char t, int k, int short_code) {
    if (slot.group_count == 0) {
        if (slot.descriptor_pos + kGroupSize > slot.descriptor.size()) return kDataFileError;
        slot.group_letter = slot.descriptor[slot.descriptor_pos + 3];
        slot.group_count = group_count_at(slot, slot.descriptor_pos);
        slot.descriptor_pos += kGroupSize;
    }
    if (slot.group_letter != t) return kInvalidType;
    if (slot.group_count >= k) {
        slot.group_count -= k;
        return kOk;
    }
    // Look ahead for the rest of the run before taking anything.
    long have = slot.group_count;
    std::size_t pos = slot.descriptor_pos;
    while (have < k && pos + kGroupSize <= slot.descriptor.size() && slot.descriptor[pos + 3] == t) {
        have += group_count_at(slot, pos);
        pos += kGroupSize;
    }
    if (have < k) return short_code;
    long left = k - slot.group_count;
    while (left > 0) {
        slot.group_count = group_count_at(slot, slot.descriptor_pos);
        slot.descriptor_pos += kGroupSize;
        long n = std::min<long>(left, slot.group_count);
        slot.group_count -= static_cast<int>(n);
        left -= n;
    }
    return kOk;
}

// Adds k items of letter t to the descriptor of the sequential record being written.
int add_to_groups(FB_SLOT& slot, char t, int k) {
    auto groups_for = [](long n) { return n <= 0 ? 0L : (n + kMaxGroupCount - 1) / kMaxGroupCount; };
    long closes;
    if (slot.group_letter == t) {
        long room = kMaxGroupCount - slot.group_count;
        closes = k <= room ? 0 : 1 + groups_for(k - room) - 1;
    } else {
        closes = (slot.group_letter != 'X' ? 1 : 0) + groups_for(k) - 1;
    }
    if (!groups_fit(slot.descriptor.size(), static_cast<std::size_t>(closes))) return kSyntaxError;
    long left = k;
    while (left > 0) {
        if (slot.group_letter == t && slot.group_count < kMaxGroupCount) {
            long n = std::min<long>(left, kMaxGroupCount - slot.group_count);
            slot.group_count += static_cast<int>(n);
            left -= n;
            continue;
        }
        if (slot.group_letter != 'X') slot.descriptor += descriptor_group(slot.group_count, slot.group_letter);
        slot.group_letter = t;
        slot.group_count = 0;
    }
    return kOk;
}

void copy_swapped(unsigned char* to, const unsigned char* from, std::size_t bytes, int swap_size) {
    std::memcpy(to, from, bytes);
    if (swap_size > 1)
        for (std::size_t i = 0; i + static_cast<std::size_t>(swap_size) <= bytes; i += static_cast<std::size_t>(swap_size))
            std::reverse(to + i, to + i + swap_size);
}

// Puts k items of letter t, `bytes` bytes in native order; swap_size is the element size to reverse
// in a foreign file (0 for none).
void put_raw(char t, int k, const unsigned char* data, std::size_t bytes, int swap_size) {
    FB_SLOT* slot = fb_current_slot();
    if (!slot || !slot->open() || k == 0) return;  // an empty array puts nothing
    std::size_t end = slot->item_pos + bytes;
    if (slot->direct() && slot->record_number != 0) {
        if (slot->typed()) {
            int rc = take_items(*slot, t, k, kOverrun);
            if (rc != kOk) return item_fail(*slot, rc);
        }
        if (end > static_cast<std::size_t>(slot->capacity)) return item_fail(*slot, kDataFileError);
    } else if (slot->direct()) {
        // Record 0 is 128 bytes: nothing beyond them would be written.
        if (end > kRecordZeroSize) return item_fail(*slot, kDataFileError);
    } else {
        if (slot->typed()) {
            int rc = add_to_groups(*slot, t, k);
            if (rc != kOk) return item_fail(*slot, rc);
        }
        if (end > slot->buffer.size()) {
            slot->buffer.resize(end);
            slot->capacity = static_cast<int>(end);
        }
    }
    copy_swapped(slot->buffer.data() + slot->item_pos, data, bytes, slot->foreign() ? swap_size : 0);
    slot->item_pos = end;
}

bool record_zero(const FB_SLOT& slot) { return slot.direct() && slot.record_number == 0; }

// Where the data of the record in the buffer ends: record 0 holds 128 bytes whatever the format.
std::size_t data_end(const FB_SLOT& slot) {
    std::size_t end = record_zero(slot) ? kRecordZeroSize : static_cast<std::size_t>(slot.data_length);
    return std::min(end, slot.buffer.size());
}

// Checks a get of k items of letter t and `bytes` bytes at the item position.
int check_get(FB_SLOT& slot, char t, int k, std::size_t bytes) {
    std::size_t end = slot.item_pos + bytes;
    if (!record_zero(slot) && slot.typed()) {
        int rc = take_items(slot, t, k, kInvalidType);
        if (rc != kOk) return rc;
    }
    return end > data_end(slot) ? kDataFileError : kOk;
}

bool get_raw(char t, int k, unsigned char* out, std::size_t bytes, int swap_size) {
    FB_SLOT* slot = fb_current_slot();
    if (!slot || !slot->open()) return false;
    if (k == 0) return true;
    int rc = check_get(*slot, t, k, bytes);
    if (rc != kOk) {
        item_fail(*slot, rc);
        return false;
    }
    copy_swapped(out, slot->buffer.data() + slot->item_pos, bytes, slot->foreign() ? swap_size : 0);
    slot->item_pos += bytes;
    return true;
}

template <typename T>
void put_values(char t, std::span<const T> values) {
    put_raw(t, static_cast<int>(values.size()), reinterpret_cast<const unsigned char*>(values.data()),
            values.size_bytes(), sizeof(T));
}

template <typename T>
void get_values(char t, std::span<T> values) {
    get_raw(t, static_cast<int>(values.size()), reinterpret_cast<unsigned char*>(values.data()), values.size_bytes(),
            sizeof(T));
}

}  // namespace

int fb_item_size(char letter) {
    switch (letter) {
    case 'L':
    case 'C': return 1;
    case 'W': return 2;
    case 'I':
    case 'R': return 4;
    case 'D': return 8;
    default: return 0;
    }
}

void fb_put_logicals_f(std::span<const std::int32_t> values) {
    std::vector<unsigned char> bytes(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) bytes[i] = (values[i] & 1) ? 1 : 0;
    put_raw('L', static_cast<int>(values.size()), bytes.data(), bytes.size(), 0);
}
void fb_put_logical_f(const std::int32_t& value) { fb_put_logicals_f({&value, 1}); }

void fb_put_chars_f(std::string_view text) {
    put_raw('C', static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(), 0);
}
void fb_put_char_f(const char& value) { fb_put_chars_f({&value, 1}); }

void fb_put_words_f(std::span<const std::int16_t> values) { put_values('W', values); }
void fb_put_word_f(const std::int16_t& value) { fb_put_words_f({&value, 1}); }
void fb_put_ints_f(std::span<const std::int32_t> values) { put_values('I', values); }
void fb_put_int_f(const std::int32_t& value) { fb_put_ints_f({&value, 1}); }
void fb_put_reals_f(std::span<const float> values) { put_values('R', values); }
void fb_put_real_f(const float& value) { fb_put_reals_f({&value, 1}); }
void fb_put_doubles_f(std::span<const double> values) { put_values('D', values); }
void fb_put_double_f(const double& value) { fb_put_doubles_f({&value, 1}); }

void fb_put_string_f(std::string_view text) {
    FB_SLOT* slot = fb_current_slot();
    if (!slot || !slot->open()) return;
    if (text.size() > 255) return item_fail(*slot, kOverrun);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    std::vector<unsigned char> bytes(text.size() + 1);
    bytes[0] = static_cast<unsigned char>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    put_raw('S', 1, bytes.data(), bytes.size(), 0);
}

void fb_get_logicals_f(std::span<std::int32_t> values) {
    std::vector<unsigned char> bytes(values.size());
    if (!get_raw('L', static_cast<int>(values.size()), bytes.data(), bytes.size(), 0)) return;
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = bytes[i] != 0 ? 1 : 0;
}
void fb_get_logical_f(std::int32_t& value) { fb_get_logicals_f({&value, 1}); }

void fb_get_chars_f(std::span<char> text) {
    get_raw('C', static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(text.data()), text.size(), 0);
}
void fb_get_char_f(char& value) { fb_get_chars_f({&value, 1}); }

void fb_get_words_f(std::span<std::int16_t> values) { get_values('W', values); }
void fb_get_word_f(std::int16_t& value) { fb_get_words_f({&value, 1}); }
void fb_get_ints_f(std::span<std::int32_t> values) { get_values('I', values); }
void fb_get_int_f(std::int32_t& value) { fb_get_ints_f({&value, 1}); }
void fb_get_reals_f(std::span<float> values) { get_values('R', values); }
void fb_get_real_f(float& value) { fb_get_reals_f({&value, 1}); }
void fb_get_doubles_f(std::span<double> values) { get_values('D', values); }
void fb_get_double_f(double& value) { fb_get_doubles_f({&value, 1}); }

void fb_get_string_f(std::span<char> text) {
    FB_SLOT* slot = fb_current_slot();
    if (!slot || !slot->open()) return;
    int rc = check_get(*slot, 'S', 1, 1);
    if (rc != kOk) return item_fail(*slot, rc);
    std::size_t n = slot->buffer[slot->item_pos];
    std::size_t end = slot->item_pos + 1 + n;
    if (end > data_end(*slot)) return item_fail(*slot, kDataFileError);
    const unsigned char* chars = slot->buffer.data() + slot->item_pos + 1;
    std::size_t copied = std::min(n, text.size());
    std::memcpy(text.data(), chars, copied);
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(copied), text.end(), ' ');
    slot->item_pos = end;
    if (copied < n) item_fail(*slot, kOverrun);
}

}  // namespace tvk
