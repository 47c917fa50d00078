// Sequential records by place: what the engines built over a sequential record file (the typed record
// engine rw_seq, the information files) do to it, by handle, without touching its slot. Records are
// numbered from 1; record k+1 starts 4 + L bytes after record k (layout: top of recfile.cpp).
// Nothing here stores a failure in the slot: the caller does it with fb_set_result when it reports one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tvk {

// 0 for an open file; -11 when the handle has no slot, -12 when its file is not open.
int fb_check_open(int handle);
// Stores a failure as the slot's last result code (the next record call reports it).
void fb_set_result(int handle, int code);
bool fb_is_direct(int handle);
bool fb_is_read_only(int handle);

// Reads exactly size bytes at an offset; 0, or -25 when they are not all there.
int fb_read_bytes_at(int handle, std::int64_t offset, void* data, std::size_t size);
// Head of the record at an offset, as stored: its length L and the length of the one before.
int fb_read_head(int handle, std::int64_t offset, int& length, int& previous);
// Walks the heads to record n, from record 1 or from the last record located or appended when n
// lies at or after it: its offset and length (-25 at the end of the file, -23 when a length below 1
// comes first, -34 for a negative length).
int fb_locate(int handle, int n, std::int64_t& offset, int& length);

// A record read into the slot's buffer; the views last until the next call on the handle.
struct FbLoaded {
    std::string_view descriptor;          // the record's descriptor, without its NUL
    std::span<const unsigned char> data;  // the items after the NUL
};
// Reads the L bytes after the head at offset (-34 for a damaged record, -41 without memory).
int fb_load_record(int handle, std::int64_t offset, int length, FbLoaded& record);
// The loaded record becomes the slot's record: its descriptor and its length L.
void fb_adopt_record(int handle, int length);
// The adopted record was read as record n: items start after its descriptor, the next record is n + 1.
void fb_record_read(int handle, int n);

// The next read or write starts at offset.
void fb_move_to(int handle, std::int64_t offset);
// Positions the file on the head of a record of length L, with the buffer grown for it (-41).
int fb_seek_record(int handle, std::int64_t offset, int length);
// Positions the file after the last record (the header's last record when it ends the file, else
// the record the count names); the current record number becomes the record count.
int fb_seek_end(int handle);
// Writes a record of the descriptor and data after the last one; n is its number.
int fb_append_record(int handle, std::string_view descriptor, std::vector<unsigned char> data, int& n);
// Writes record n in place over the stored record at offset, which has the same length.
int fb_rewrite_record(int handle, int n, std::int64_t offset, std::string_view descriptor,
                      std::vector<unsigned char> data);

}  // namespace tvk
