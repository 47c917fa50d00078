// Directory services: listings by name pattern, file and directory tests, creating directories.
// Paths use '/'; a '\' in a path is read as '/'. Paths longer than kMaxPathLength are refused,
// never cut.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names that matched a pattern, with a read cursor; owned by the caller until dir_list_free.
struct DIR_LIST;

// The entries matching the pattern: «dir/name», or the bare name when the directory is ".".
// An unreadable directory gives an empty list; null only when memory runs out.
DIR_LIST* dir_list_open(const char* pattern);
// Number of names, -1 for null.
int dir_list_count(const DIR_LIST* list);
// The next name, null at the end (or for null). Valid until the list is freed.
const char* dir_list_next(DIR_LIST* list);
// Releases the list and its names: 0, or -1 for null.
int dir_list_free(DIR_LIST* list);

// 1 when the path exists (directories too), else 0. A name without "*" or "?" is tested exactly;
// one with them exists when some entry of its directory matches without regard to case.
int file_exists(const char* path);

// 1 when the text matches: "*" any run (also empty), "?" any one character, other characters
// themselves, exactly when `exact` is non-zero, else without regard to case. Null matches.
int wildcard_match(const char* pattern, const char* text, int exact);

// Copies `in` to `out` (at least strlen(in) + 1 bytes) with every run of '/' and '\' as one '/'.
void normalise_separators(const char* in, char* out);

// 1 when the path (normalised) is an existing directory.
int path_is_directory(const char* path);

// Creates one directory (normalised): 0 when it was created or already is a directory, -1 on
// failure, -42 for an over-long path.
int make_directory(const char* path);

// Creates every missing directory of the path: 0, -1 on failure, -42 for an over-long path.
int make_path_dirs(const char* path);

// Puts the current directory into the buffer of `size` bytes and returns its last component.
// When it does not fit the buffer is emptied and the result is null.
char* current_directory_name(char* buffer, int size);

namespace tvk {

// Longest path the directory services accept (the foundation's path buffers hold 384 bytes).
constexpr std::size_t kMaxPathLength = 383;

// The core of dir_list_open: the matching entries, in scan order.
std::vector<std::string> list_directory(std::string_view pattern);

// Every run of '/' and '\' as one '/'.
std::string normalise_separators(std::string_view path);

}  // namespace tvk
