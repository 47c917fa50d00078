// File and directory operations that answer small error codes instead of raising, path splitting
// and joining with fixed part sizes, and the optional file-operation hook.
//
// File error codes (0 = success):
//   3 out of file handles or space      4 operation not permitted
//   5 path or name too long; no such file; no file given to a write function
//   12 directory part too long; not a directory; is a directory
//   13 a directory was not created      15 the source file is missing or cannot be opened
//   16 the destination cannot be created, or a move failed
//   17 drive part longer than two characters; no such device
//   18 access denied                    19 extension too long
//   20 no memory for the copy buffer
//   23 does not exist, is not a directory, empty path, no text, a range that ends before it
//      starts; every other system error
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Paths longer than this are refused with code 5.
inline constexpr std::size_t kPathLimit = 610;

// Hook codes.
enum : int {
    FFDO_FILE_CREATE = 1,   // reserved: no operation consults it
    FFDO_FILE_COPY = 2,
    FFDO_FILE_DELETE = 3,
    FFDO_FILE_MOVE = 4,
    FFDO_DIR_CREATE = 5,
    FFDO_DIR_DELETE = 6,
};

// (operation code, first path, second path or null): positive = the operation's error code,
// negative = the operation answers 0 without doing anything, 0 = go ahead.
using file_op_hook_fn = int (*)(int code, const char* path, const char* path2);

file_op_hook_fn file_op_hook_get();
void file_op_hook_set(file_op_hook_fn hook);
int file_op_hook_call(int code, const char* path, const char* path2);
// "FileCopy", ...; "FFDO(%d)" for other codes (static text).
const char* file_op_name(int code);
// A system error number as a file error code.
int file_errno_code(int error);

FILE* file_fopen(const char* path, const char* mode);
int file_move(const char* source, const char* destination);
int file_copy(const char* source, const char* destination);
int file_copy_range(FILE* in, FILE* out, long first, long last);
int file_missing_or_dir(const char* path);
int file_access(const char* path, int mode);
// The name after the last separator, else after the last ":", else the whole path; null for null.
const char* path_name_part(const char* path);
int path_is_dot(const char* path);
int file_delete(const char* path);

int dir_exists(const char* path);
int dir_not_empty(const char* path);
int dir_create(const char* path);
int dir_can_create(const char* path);
// The current directory with a trailing "/" into a buffer of `size` bytes; null (and an empty
// buffer) when it is longer than the path limit or does not fit.
char* dir_current(char* buffer, std::size_t size);
std::string dir_current();
int dir_change(const char* path);
int dir_delete(const char* path);

// A path split into its parts; sizes include the terminator.
struct PATH_PARTS {
    char path[611];       // the whole path
    char drive[3];        // a drive letter and its colon, or empty
    char directory[512];  // up to and including the last separator
    char name[64];        // file name without extension
    char extension[32];   // from the last dot, dot included
};

int path_split(PATH_PARTS* parts);
int path_join(PATH_PARTS* parts);
// 0 drive, 1 drive and directory, 2 directory, 3 name and extension, 4 name, 5 extension (static).
const char* path_part(const char* path, int which);
// The path with the first character of its file name replaced by "~" (static).
const char* path_tilde_name(const char* path);

// Next line without trailing white space, at most 1023 characters (static); "" at end of file.
const char* file_read_line(FILE* stream);
int file_write_text(FILE* stream, const char* text);
int file_write_eol(FILE* stream);
int file_write_line(FILE* stream, const char* text);

// Replaces the system's rename for tests (null restores it).
void file_rename_function_set(int (*rename_function)(const char*, const char*));
