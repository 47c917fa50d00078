// Sequential records by place (what each operation does: recplace.h; the record layout: recfile.cpp).
// Every length read is checked against the record it lies in before it is followed.

#include "foundation/recplace.h"

#include <algorithm>

#include "foundation/byteorder.h"
#include "foundation/descriptor.h"
#include "foundation/recslot.h"
#include "foundation/tvkerr.h"

namespace tvk {
namespace {

constexpr int kHeadSize = 4;

// The slot of a handle whose file is open; nullptr otherwise.
FB_SLOT* open_slot(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    return slot && slot->open() ? slot : nullptr;
}

// Record heads read a window at a time: a walk costs one read per window, not one per record.
class HeadWindow {
public:
    explicit HeadWindow(FB_SLOT& slot) : slot_(slot) {}
    // The length L of the head at offset, as stored (read back signed); -25 when it is not all there.
    int length_at(std::int64_t offset, int& length) {
        if (offset < start_ || offset + kHeadSize > start_ + have_) {
            // A short walk reads little; a long one reads more each time.
            bytes_.resize(std::min(std::max(2 * bytes_.size(), kFirstWindow), kMaxWindow));
            start_ = offset;
            have_ = static_cast<std::int64_t>(fb_read_some_at(slot_, offset, bytes_.data(), bytes_.size()));
            if (have_ < kHeadSize) return kReadError;
        }
        length = load_i16(bytes_.data() + (offset - start_), slot_.foreign());
        return kOk;
    }

private:
    static constexpr std::size_t kFirstWindow = 256;
    static constexpr std::size_t kMaxWindow = 64 * 1024;
    FB_SLOT& slot_;
    std::vector<unsigned char> bytes_;
    std::int64_t start_ = 0;  // offset of bytes_[0]
    std::int64_t have_ = 0;   // bytes read there
};

// Records never move while the file is open (a rewrite keeps the length, an append goes after the
// last), so the next walk can start from here.
void remember(FB_SLOT& slot, int n, std::int64_t offset, int length) {
    if (length < 1) return;
    slot.placed_number = n;
    slot.placed_offset = offset;
    slot.placed_length = length;
}

int locate(FB_SLOT& slot, int n, std::int64_t& offset, int& length) {
    HeadWindow heads(slot);
    int current = 1;
    offset = slot.header.first_offset;
    // From the record last found, while its head still says what it said.
    if (slot.placed_number >= 1 && n >= slot.placed_number &&
        heads.length_at(slot.placed_offset, length) == kOk && length == slot.placed_length) {
        current = slot.placed_number;
        offset = slot.placed_offset;
    } else if (heads.length_at(offset, length) != kOk) {
        return kReadError;
    }
    while (current != n && length != 0) {
        // A negative length would walk backwards through the file.
        if (length < 0) return kDataFileError;
        offset += kHeadSize + length;
        if (heads.length_at(offset, length) != kOk) return kReadError;
        ++current;
    }
    if (length < 1 && current != n) return kEndOfFile;
    remember(slot, n, offset, length);
    return kOk;
}

// The last record as the header names it, when that record ends the file; a file that ends
// elsewhere is walked instead.
bool last_from_header(FB_SLOT& slot, std::int64_t& offset, int& length) {
    offset = slot.header.end_offset;
    int previous = 0;
    if (offset < slot.header.first_offset || fb_read_head_at(slot, offset, length, previous) != kOk || length < 1)
        return false;
    return offset + kHeadSize + length == fb_file_size(slot);
}

// After the last record, with the last record's length kept for the next head.
int seek_end(FB_SLOT& slot) {
    std::int64_t offset = slot.header.first_offset;
    slot.last_length_written = 0;
    if (slot.header.count > 0) {
        int length = 0;
        if (slot.placed_number != slot.header.count && last_from_header(slot, offset, length)) {
            remember(slot, slot.header.count, offset, length);
        } else {
            int rc = locate(slot, slot.header.count, offset, length);
            if (rc == kDataFileError || (rc == kOk && length < 1)) return kEndOfFile;
            if (rc != kOk) return rc;
        }
        offset += kHeadSize + length;
        slot.last_length_written = length;
    }
    fb_position(slot, offset);
    slot.record_number = slot.header.count;
    return kOk;
}

// Makes the record of descriptor and data the pending one at offset.
void stage_record(FB_SLOT& slot, std::int64_t offset, std::string_view descriptor, std::vector<unsigned char> data) {
    slot.descriptor = descriptor;
    slot.group_letter = 'X';
    slot.group_count = 0;
    slot.buffer = std::move(data);
    slot.item_pos = slot.buffer.size();
    slot.capacity = static_cast<int>(slot.buffer.size());
    fb_position(slot, offset);
    slot.flags |= kFbPending;
}

}  // namespace

int fb_check_open(int handle) {
    FB_SLOT* slot = fb_slot(handle);
    if (!slot) return kBadUnit;
    return slot->open() ? kOk : kNotOpen;
}

void fb_set_result(int handle, int code) {
    if (FB_SLOT* slot = fb_slot(handle)) slot->status = code;
}

bool fb_is_direct(int handle) {
    FB_SLOT* slot = open_slot(handle);
    return slot && slot->direct();
}

bool fb_is_read_only(int handle) {
    FB_SLOT* slot = open_slot(handle);
    return slot && slot->read_only();
}

int fb_read_bytes_at(int handle, std::int64_t offset, void* data, std::size_t size) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    return fb_read_at(*slot, offset, data, size) ? kOk : kReadError;
}

int fb_read_head(int handle, std::int64_t offset, int& length, int& previous) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    return fb_read_head_at(*slot, offset, length, previous);
}

int fb_locate(int handle, int n, std::int64_t& offset, int& length) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    return locate(*slot, n, offset, length);
}

int fb_load_record(int handle, std::int64_t offset, int length, FbLoaded& record) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    if (length < 1) return kDataFileError;
    if (!fb_grow_buffer(*slot, length)) return kNoMemory;
    if (!fb_read_at(*slot, offset + kHeadSize, slot->buffer.data(), static_cast<std::size_t>(length))) return kReadError;
    auto begin = slot->buffer.begin();
    auto nul = std::find(begin, begin + length, 0);
    // A descriptor without its NUL inside the record, or longer than a descriptor can be, is damage.
    if (nul == begin + length || static_cast<std::size_t>(nul - begin) > kMaxDescriptor) return kDataFileError;
    auto d = static_cast<std::size_t>(nul - begin);
    record.descriptor = std::string_view(reinterpret_cast<const char*>(slot->buffer.data()), d);
    record.data = std::span<const unsigned char>(slot->buffer.data() + d + 1, static_cast<std::size_t>(length) - d - 1);
    return kOk;
}

void fb_adopt_record(int handle, int length) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return;
    const unsigned char* text = slot->buffer.data();
    slot->descriptor.assign(text, std::find(text, text + length, 0));
    slot->record_length = length;
    slot->data_length = length;
}

void fb_record_read(int handle, int n) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return;
    slot->item_pos = slot->descriptor.size() + 1;
    slot->descriptor_pos = 0;
    slot->last_transfer = kFbRead;
    slot->record_number = n + 1;
}

void fb_move_to(int handle, std::int64_t offset) {
    if (FB_SLOT* slot = open_slot(handle)) fb_position(*slot, offset);
}

int fb_seek_record(int handle, std::int64_t offset, int length) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    if (length > 0 && !fb_grow_buffer(*slot, length)) return kNoMemory;
    fb_position(*slot, offset);
    slot->record_length = length;
    slot->item_pos = 0;
    return kOk;
}

int fb_seek_end(int handle) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    return seek_end(*slot);
}

int fb_append_record(int handle, std::string_view descriptor, std::vector<unsigned char> data, int& n) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    int rc = seek_end(*slot);
    if (rc != kOk) return rc;
    const std::int64_t offset = slot->position;
    stage_record(*slot, offset, descriptor, std::move(data));
    rc = fb_write_current(*slot);
    if (rc != kOk) return rc;
    n = slot->header.count;
    remember(*slot, n, offset, slot->record_length);
    slot->record_number = n;
    return kOk;
}

int fb_rewrite_record(int handle, int n, std::int64_t offset, std::string_view descriptor,
                      std::vector<unsigned char> data) {
    FB_SLOT* slot = open_slot(handle);
    if (!slot) return fb_check_open(handle);
    stage_record(*slot, offset, descriptor, std::move(data));
    int rc = fb_rewrite_current(*slot);
    if (rc != kOk) return rc;
    slot->record_number = n;
    return kOk;
}

}  // namespace tvk
