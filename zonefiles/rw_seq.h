// Random access by record number to the typed records of a sequential record file: read with a
// descriptor check, rewrite in place at the same size, append. The record layout is described at
// the top of rw_seq.cpp.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tvk {

// One item given to a write, in descriptor order: L and I take an int32, C a char, W an int16,
// R a float, D a double, S a text (every character stored; trailing 0x01 bytes reserve room).
using SeqValue = std::variant<std::int32_t, char, std::int16_t, float, double, std::string_view>;
// One item filled by a read, in descriptor order (L and I: int32; S: the counted characters).
using SeqTarget = std::variant<std::int32_t*, char*, std::int16_t*, float*, double*, std::string*>;

// Builds the descriptor ("003C 001I 004R ") from count-and-type words ("3C 1I,4R"); 0 or a code
// (-31 a word without a type letter, -32 words or a descriptor of more than 63 characters).
int seq_build_descriptor(std::string_view words, std::string& out);
// The same into out (at least 64 characters); out is empty after a failure. Returns out.
char* seq_descriptor(const char* words, char* out);

// Positions the unit on the head of record n; the status is left alone on success.
void seq_seek_record(const int& unit, const int& n, int& status);
// Reads record n; the descriptor must equal the record's character for character.
void seq_read(const int& unit, const int& n, const char* descriptor, int& status, std::span<const SeqTarget> items);
// Positions the unit after the last record; the status is left alone on success.
void seq_seek_end(const int& unit, int& status);
// n < 1 appends and returns the new record's number in n; n >= 1 rewrites record n in place.
void seq_write(const int& unit, int& n, const char* words, int& status, std::span<const SeqValue> items);
// The text size of record n: its length less its descriptor less 4; or a code.
void seq_record_text_size(const int& unit, const int& n, int& size);

// Raw access for the information files, which read a record's status and key in place.
// Offset and length (L) of record n (fb_locate: a walk from record 1 or from the last record found).
int seq_locate(const int& unit, const int& n, std::int64_t& offset, int& length);
// From record (offset, length) to the record after it; -25 when there is none.
int seq_next(const int& unit, std::int64_t& offset, int& length);
// Reads exactly size bytes at an offset of the unit's file; 0, or -25 when they are not all there.
int seq_read_bytes(const int& unit, std::int64_t offset, void* data, std::size_t size);

// Host exclusion lock: a lock file holding the identity (at most 32 characters) of the host that owns
// it. Its time stamp is the file's last-access time.
// Creates the lock file holding id; the file handle number, or -1 when it exists or cannot be made.
int seq_lock_create(const char* path, const char* id);
// The lock file's time stamp when it holds id, else 0.
std::time_t seq_lock_verify(const char* path, const char* id);
// Takes the lock, waiting as long as needed; a lock whose time stamp stays unchanged for 10 s is
// removed (removed becomes 1). Returns the last time stamp seen of another owner's lock (0 for none);
// -42 for an id longer than 32 characters.
std::time_t newexclusion(const char* path, const char* id, int& removed);
// Releases the lock: status 1 when the file was removed, else 2.
void end_newexclusion(const char* path, int& status);
// 1 when the lock file's time stamp lies less than 6 s after t (0 for t = 0).
int seq_lock_recent(const char* path, std::time_t t);

// Switches the host-lock trace messages.
void seq_set_lock_trace(int on);
bool seq_lock_trace();
// Forgets the kept identity of the host exclusion lock and turns its trace off (tests).
void seq_lock_reset();

}  // namespace tvk
