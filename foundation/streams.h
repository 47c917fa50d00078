// The stream table (up to 100 open binary streams read and written as CR LF lines), the dates and
// constants of the computation code, and the numbered streams it opens by name.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "foundation/openmode.h"

namespace tvk {

// Stream table. Handles are 0 to 99. Mode codes: 0 read and write an existing file, 1 read,
// 2 create or empty, 3 append (created when missing).
int stream_table_add(std::FILE* stream);  // takes the stream over; -1 (stream left to the caller) when full
void stream_open(int& handle, const char* name, int mode, int& status);
void stream_open_f(int& handle, std::string_view name, const int& mode, int& status);
void stream_write_line(int handle, const char* text, int& status);
void stream_write_line_f(const int& handle, std::string_view text, int& status);
void stream_read_line(int handle, std::span<char> buffer, int& status);
void stream_read_line_f(const int& handle, std::span<char> text, int& status);
void stream_close(int handle, int& status);
void stream_close_f(const int& handle, int& status);
void stream_table_reset();  // closes every stream (tests)

// Dates of the local time: hour, minute, second (99 each when unknown); day, month, four-digit year
// (99, 99, 9999 when unknown).
void current_time_f(std::span<std::int32_t, 3> time);
void current_date_f(std::span<std::int32_t, 3> date);
void word_size_f(std::int32_t& value);
void constant_one_f(std::int32_t& value);
void constant_960_f(std::int32_t& value);
void code_class_f(const std::int32_t& code, std::int32_t& cls);
int code_flag_f(const std::int32_t& code);

// Numbered streams of the computation code. Names go through the path-list search and expansion.
// opensq modes are the OpenMode values: 1 read an existing file, 2 a new file replacing an old one,
// 3 append; a negative mode (fatal_on_failure) makes every failure a fatal stop. Errors: 1 open or
// creation failed, 2 the old file could not be deleted, 3 no file to read (or a blank name), 4 the end
// not reached, 5 the start not reached.
void opensq(const int& unit, std::string_view name, const int& mode, int& status);
void opensq2(const int& unit, std::string_view name, const int& mode, int& status);
// The first stream number from 3 up that is not in use; -1 when there is none.
int free_unit();
void path_file_exists_f(std::string_view name, int& result);
// A binary record stream: mode 2 creates it anew, any other mode opens the existing file at its
// start. The status is the path search's; a file that cannot be opened stops the program.
void open_unformatted_f(const int& unit, std::string_view name, const int& mode, int& status);

}  // namespace tvk
