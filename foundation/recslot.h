// The slot of an open record file: accessed by the record-file engine only (recfile.cpp, recitem.cpp,
// recfields.cpp, recplace.cpp and their tests). Every other module goes through the handle functions of
// recfile.h and recplace.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/openmode.h"

namespace tvk {

// Header image, always held in native byte order (the file's bytes: top of recfile.cpp).
struct FB_HEADER {
    char magic[4] = {'T', 'R', 'V', 'K'};  // "TRVK"
    std::int32_t minus_one = -1;           // always -1
    std::int32_t end_offset = 160;         // sequential: offset of the last record (160 while none); direct: just after the last record
    std::int32_t first_offset = 160;       // sequential: 160; direct: offset of record 0
    std::int32_t count = 0;                // records; record 0 of a direct file is not counted
    std::int32_t zero = 0;                 // always 0
    char title[128] = {};                  // always empty
    std::uint8_t byte152 = 1;              // 1 on every header write
    std::uint8_t byte153 = 1;              // 1 on every header write
    std::uint8_t organisation = 1;         // 1 sequential, 0 direct-access
    std::uint8_t typed = 1;                // 1 when records carry descriptors
    std::uint8_t closed_at_exit = 0;       // set to 1 by the exit handler when it closes the file
    std::uint8_t reserved[3] = {};         // zeros
};

// Slot flags.
enum : unsigned { kFbOpen = 1, kFbForeign = 2, kFbPending = 4 };
// Last transfer of a slot.
enum : int { kFbRead = 0, kFbWritten = 1, kFbPositioned = 2 };

// One open record file, addressed by its handle.
struct FB_SLOT {
    int mode = 0;                                  // open mode: 1 read, 2 create, 3 update (OpenMode)
    int status = 0;                                // last result code: 0 after an open, overwritten by every failure
    int* caller_status = nullptr;                  // status variable of the last call that named the handle (item failures go there)
    UniqueFile stream;                             // the file
    std::string name;                              // file name, at most 127 characters
    FB_HEADER header;                              // header image, native order
    std::int64_t position = 0;                     // offset of the next read or write (the stream is sought there first)
    std::int32_t record_number = 0;                // current record; direct: -1 is record 0 selected for reading
    int last_transfer = kFbWritten;                // kFbRead, kFbWritten or kFbPositioned
    int record_length = 0;                         // head of the current record: its length
    int previous_length = 0;                       // head of the current record: length of the one before
    int following_length = 0;                      // a head read ahead
    int last_length_written = 0;                   // length of the last record written (previous length of the next)
    std::vector<unsigned char> buffer;             // descriptor and data (sequential read), data (sequential write) or the record (direct)
    std::size_t item_pos = 0;                      // where the next item goes or comes from, in buffer
    std::vector<unsigned char> empty_record;       // direct only: S bytes of no-value markers
    std::string descriptor;                        // current record's descriptor (sequential) or file's record format (direct)
    std::size_t descriptor_pos = 0;                // next group to use
    int capacity = 0;                              // bytes usable in buffer
    char group_letter = 'X';                       // type letter of the group in use; 'X' when none
    int group_count = 0;                           // items written so far in the group (writing) or left in it (reading)
    int data_length = 0;                           // direct: the record size S; sequential: end of the data read, in buffer
    unsigned flags = 0;                            // kFbOpen, kFbForeign, kFbPending
    bool header_changed = false;                   // something changed the header since open: rewrite it at close
    int placed_number = 0;                         // sequential: the last record located or appended (0: none)
    std::int64_t placed_offset = 0;                // its head's offset
    int placed_length = 0;                         // its length L, at least 1

    bool open() const { return (flags & kFbOpen) != 0; }
    bool foreign() const { return (flags & kFbForeign) != 0; }
    bool direct() const { return header.organisation == 0; }
    bool typed() const { return header.typed != 0; }
    bool read_only() const { return mode == mode_value(OpenMode::read); }
    // Items start again at the first group and the first byte of the buffer.
    void rewind_items() {
        item_pos = 0;
        descriptor_pos = 0;
        group_letter = 'X';
        group_count = 0;
    }
};

// The slot of a handle, made when its chunk does not exist yet; nullptr for a handle below 1.
FB_SLOT* fb_slot(int handle);
// The current file: the slot named by the last call that took a handle (none before).
FB_SLOT* fb_current_slot();

int fb_write_current(FB_SLOT& slot);
// Rewrites the pending sequential record in place at the slot's position, over a stored record of the
// same length; the record count and the end offset stay as they are.
int fb_rewrite_current(FB_SLOT& slot);
// Overwrites one byte of the file (a record's status byte); the header stays as it is.
int fb_write_byte_at(FB_SLOT& slot, std::int64_t offset, unsigned char byte);
// Moves the slot to an offset for the next read or write.
void fb_position(FB_SLOT& slot, std::int64_t offset);
int fb_read_header(FB_SLOT& slot);
int fb_write_header(FB_SLOT& slot);
int fb_write_direct_header(FB_SLOT& slot);
int fb_rewrite_header(FB_SLOT& slot);

// Reads exactly n bytes at an offset; the slot's position follows what was read.
bool fb_read_at(FB_SLOT& slot, std::int64_t offset, void* data, std::size_t n);
// Reads at most n bytes at an offset; the bytes read.
std::size_t fb_read_some_at(FB_SLOT& slot, std::int64_t offset, void* data, std::size_t n);
// Size of the file, with what is buffered written out first; -1 when it cannot be told.
std::int64_t fb_file_size(FB_SLOT& slot);
// Head of the sequential record at an offset: its length and the length before it, as stored.
int fb_read_head_at(FB_SLOT& slot, std::int64_t offset, int& length, int& previous);
// Grows the record buffer to hold length bytes (the old content is not kept); false when memory is short.
bool fb_grow_buffer(FB_SLOT& slot, int length);
// The slot's last result code and the caller's status both take a failure; returns the code.
int fb_fail(FB_SLOT* slot, int& status, int code);

}  // namespace tvk
