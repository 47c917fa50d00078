// Record files: the system's own binary files of sequential or direct-access records.
// The byte layout is described at the top of recfile.cpp.
#pragma once

#include <cstdint>
#include <string_view>

namespace tvk {

// Handles.
int fb_new_handle();
void fb_new_handle_f(int& handle, int& status);
// True when the handle names an open file.
bool fb_is_open(int handle);

// Opening. A handle of 0 is replaced by a new one.
void fb_open_sequential(int& handle, std::string_view name, const int& mode, int& status);
void fb_open_direct(int& handle, std::string_view name, const int& mode, std::string_view format, int& status);
// As fb_open_direct, after expanding the name (variables and path lists).
void fb_open_direct_f(int& handle, std::string_view name, const int& mode, std::string_view format, int& status);

// Records.
void fb_next_record_f(const int& handle, int& status);
void fb_write_record_at_f(const int& handle, const int& n, int& status);
void fb_read_current(const int& handle, int& status);
void fb_read_record_at_f(const int& handle, const int& n, int& status);
void fb_count_records_f(const int& handle, int& count, int& status);
void fb_record_number_f(const int& handle, int& number, int& status);

// Closing.
int fb_close(int handle);
void fb_close_f(const int& handle, int& status);
void fb_close_all();
void fb_close_all_f();
[[noreturn]] void fb_exit_f();
// Deletes a file after expanding its name; -21 when it cannot be deleted.
void fb_delete_file_f(std::string_view name, int& status);

// Files by handle, for the engines built over record files.
// Records in the file (record 0 of a direct file not counted); -11 for a bad handle.
int fb_record_count(int handle);
// The next close does not rewrite the header.
void fb_discard_header_change(int handle);
// Rewrites the header when it changed and the file is writable, then flushes the stream; 0 or a code.
int fb_sync(int handle);
// True when the file is in the other byte order.
bool fb_is_foreign(int handle);
// Overwrites one byte of the file (a record's status byte); the header stays as it is.
int fb_write_byte_at(int handle, std::int64_t offset, unsigned char byte);

// Closes every file and forgets every slot (tests).
void fb_reset();

}  // namespace tvk
