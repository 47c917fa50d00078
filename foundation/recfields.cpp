// Field-list access to direct-access records (layout of the records: recfile.cpp and recitem.cpp).

#include "foundation/recfields.h"

#include <string_view>
#include <vector>

#include "foundation/descriptor.h"
#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/recslot.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

using Word = DescriptorGroup;

// Checks that the fields match the words (one buffer per C group, one pointer per other item) and
// gives the bytes they take.
int check_fields(const std::vector<Word>& words, std::span<const FbField> fields, long& bytes) {
    // f runs through the fields separately from the groups: 10C,2I takes three fields, one buffer
    // and two pointers, and 10 + 4 + 4 = 18 bytes.
    std::size_t f = 0;
    bytes = 0;
    for (const Word& w : words) {
        if (w.letter == 'C') {
            if (f >= fields.size()) return kInvalidType;
            auto* text = std::get_if<std::span<char>>(&fields[f++]);
            // A larger buffer is accepted, since transfer uses its first count characters and
            // leaves the rest untouched.
            if (!text || text->size() < static_cast<std::size_t>(w.count)) return kInvalidType;
            bytes += w.count;
            continue;
        }
        for (int k = 0; k < w.count; ++k, ++f) {
            if (f >= fields.size()) return kInvalidType;
            const FbField& field = fields[f];
            bool ok = false;
            switch (w.letter) {
            // A logical is passed as a 32-bit integer though it takes one byte in the record, so
            // bytes adds up record sizes, not the sizes of the caller's variables.
            case 'L':
            case 'I': ok = std::holds_alternative<std::int32_t*>(field); break;
            case 'W': ok = std::holds_alternative<std::int16_t*>(field); break;
            case 'R': ok = std::holds_alternative<float*>(field); break;
            case 'D': ok = std::holds_alternative<double*>(field); break;
            default: break;
            }
            if (!ok) return kInvalidType;
            bytes += fb_item_size(w.letter);
        }
    }
    return kOk;
}

// Moves every field through the item gets or puts of the current record.
void transfer(const std::vector<Word>& words, std::span<const FbField> fields, bool reading) {
    // Needs a successful check_fields first: std::get throws when a field holds another type, and
    // fields is indexed without a bounds check.
    std::size_t f = 0;
    for (const Word& w : words) {
        if (w.letter == 'C') {
            auto text = std::get<std::span<char>>(fields[f++]).first(static_cast<std::size_t>(w.count));
            if (reading)
                fb_get_chars_f(text);
            else
                fb_put_chars_f(std::string_view(text.data(), text.size()));
            continue;
        }
        for (int k = 0; k < w.count; ++k, ++f) {
            const FbField& field = fields[f];
            switch (w.letter) {
            case 'L': reading ? fb_get_logical_f(*std::get<std::int32_t*>(field)) : fb_put_logical_f(*std::get<std::int32_t*>(field)); break;
            case 'I': reading ? fb_get_int_f(*std::get<std::int32_t*>(field)) : fb_put_int_f(*std::get<std::int32_t*>(field)); break;
            case 'W': reading ? fb_get_word_f(*std::get<std::int16_t*>(field)) : fb_put_word_f(*std::get<std::int16_t*>(field)); break;
            case 'R': reading ? fb_get_real_f(*std::get<float*>(field)) : fb_put_real_f(*std::get<float*>(field)); break;
            case 'D': reading ? fb_get_double_f(*std::get<double*>(field)) : fb_put_double_f(*std::get<double*>(field)); break;
            default: break;
            }
        }
    }
}

// Words of the file's record format, which the open built.
int descriptor_words(std::string_view descriptor, std::vector<Word>& words) {
    // fb_open_direct sets the descriptor from the caller's format even when the file is untyped,
    // so the words are known for both kinds.
    return parse_descriptor(descriptor, words) ? kOk : kSyntaxError;
}

// Slot of an open direct-access file, made current; nullptr after storing the failure.
FB_SLOT* direct_slot(int handle, int& status) {
    FB_SLOT* slot = fb_slot(handle);
    // With no slot to keep the code, fb_fail sets the caller's status alone. fb_slot gives null
    // for handles below 1; a handle not opened before gets a closed slot and ends at kNotOpen.
    if (!slot) return fb_fail(nullptr, status, kBadUnit), nullptr;
    if (!slot->open()) return fb_fail(slot, status, kNotOpen), nullptr;
    if (!slot->direct()) return fb_fail(slot, status, kInvalidOperation), nullptr;
    return slot;
}

}  // namespace

void fb_read_record(const int& handle, const int& n, int& status, std::span<const FbField> fields) {
    FB_SLOT* slot = direct_slot(handle, status);
    if (!slot) return;
    std::vector<Word> words;
    long bytes = 0;
    int rc = descriptor_words(slot->descriptor, words);
    // Checked before the file is touched, so a mismatch leaves the position and a pending record
    // as they were.
    if (rc == kOk) rc = check_fields(words, fields, bytes);
    if (rc != kOk) return void(fb_fail(slot, status, rc));
    // The count leaves out record 0, so with 5 records n may be 0 to 5.
    if (n < 0 || n > slot->header.count) return void(fb_fail(slot, status, kEndOfFile));
    int before = slot->status;
    // The slot's status is sticky and fb_read_current reports it, so an old item failure would
    // look like a failure of this read. It is put back after success.
    slot->status = kOk;
    int read_status = kOk;
    fb_read_record_at_f(handle, n, read_status);
    if (read_status != kOk) return void(status = read_status);
    // The record call left this pointing at the local read_status; item failures must reach the
    // caller's variable.
    slot->caller_status = &status;
    transfer(words, fields, true);
    if (slot->status != kOk) return;  // an item failure, already stored in the status
    slot->status = before;
    slot->rewind_items();
    slot->record_number = n;
}

void fb_write_record(const int& handle, const int& n, int& status, std::span<const FbField> fields) {
    FB_SLOT* slot = direct_slot(handle, status);
    if (!slot) return;
    if (slot->read_only()) return void(fb_fail(slot, status, kInvalidOperation));
    std::vector<Word> words;
    long bytes = 0;
    int rc = descriptor_words(slot->descriptor, words);
    if (rc == kOk) rc = check_fields(words, fields, bytes);
    if (rc != kOk) return void(fb_fail(slot, status, rc));
    // Record 0 has 128 bytes whatever the format: 40I takes 160 bytes, which fits records from 1
    // on but is refused for record 0. Testing before the start keeps an overrun from leaving a
    // half-built record pending.
    if (bytes > (n == 0 ? 128 : slot->data_length)) return void(fb_fail(slot, status, kOverrun));
    int before = slot->status;
    slot->status = kOk;
    int start_status = kOk;
    // Records skipped on the way are written as empty records before this one is built.
    fb_write_record_at_f(handle, n, start_status);
    if (start_status != kOk) return void(status = start_status);
    // As in the read, item failures must go to the caller's status, not to start_status.
    slot->caller_status = &status;
    transfer(words, fields, false);
    if (slot->status == kOk) slot->status = before;
    // Loses nothing of the pending record: fb_write_current writes a direct record at its full
    // size, whatever the item position.
    slot->rewind_items();
}

}  // namespace tvk
