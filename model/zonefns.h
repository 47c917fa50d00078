// File helpers around a work zone's directory: the work-zone test, workzone.txt, the copy and
// deletion of a toolpath's set of files, reading a text file's lines, paths, and the
// complete-reactivation flag in the zone's text record 33 ("%d complete_reactivation:").
#pragma once

#include <string>
#include <vector>

#include "helpers/strfns.h"

// The directory followed by the name, with one separator between them (none for an empty
// directory).
std::string zone_path(const char* directory, const char* name);

// 0 when the directory is empty or its workzone.dat cannot be opened; 1 when that file's first
// line reads as the integer 1 and zone.inf exists there; 2 otherwise (a series).
int workzone_is_valid(const char* directory);

// Creates the file in the directory and writes "%s\n%s" of the mode's text (mode 1 or 2, else
// "??") and the text (empty for none): 0, or -1 when it cannot be created or written.
int write_two_line_file(const char* directory, int mode, const char* text, const char* file_name,
                        const char* mode1_text, const char* mode2_text);

// Copies every file of the toolpath number (exactly that number: the files of 10005 are not those
// of 5) to the destination under the file name of the new number with the same extension; an
// existing destination file is deleted first. The count copied; failures, when given, receives
// the count that could not be copied.
int copy_toolpath_files(const char* source_dir, int number, const char* destination_dir, int new_number,
                        int* failures = nullptr);
// Deletes every file of exactly the toolpath number: the count, or -1 without a directory.
int delete_toolpath_files(const char* directory, int number);
// Deletes the toolpath file of the number with each extension of the list (words separated by
// blanks or ";"): the count, or -1 without a list.
int delete_toolpath_extensions(const char* directory, int number, const char* extensions);

// Longest line read_lines takes (without its line end).
inline constexpr std::size_t kReadLineMax = 1024;
// The non-empty lines of the file without trailing white space: their count, -1 without a path,
// -2 when the file cannot be opened, -42 (reported) when a line is longer than kReadLineMax.
int read_lines(const char* path, std::vector<std::string>& lines);

// 1 when the path is not empty and begins with "/" or "\", or its second character is ":".
int path_is_absolute(const char* path);
// The name when absolute, else the directory followed by the name (one static buffer).
const char* join_path_if_relative(const char* directory, const char* name);

// Zone text record 33 rewritten (or added) with the flag as 0 or 1: 0 or the negative status.
int write_complete_reactivation(int flag);
// The flag at the start of zone text record 33; 0 when the record is missing.
int read_complete_reactivation();
