/*
 * Puts plain C-style calls on top of a few helpers that work on std::string paths. A path is
 * checked for length and has its separators folded before it reaches the system. list_directory
 * does the scanning both for dir_list_open and for file_exists when the name has wildcards, and
 * match compares the names for it and for wildcard_match. A DIR_LIST is filled completely when it
 * is opened, so walking it does not touch the directory again.
 */
#include "foundation/dirfuns.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/tvkerr.h"

struct DIR_LIST {
    std::vector<std::string> names;  // the matching entries, in scan order
    std::size_t cursor = 0;          // index of the name dir_list_next gives next
};

namespace tvk {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool too_long(std::string_view path) { return path.size() > kMaxPathLength; }

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined counts as none.
bool is_directory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string_view skip_blanks(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool has_wildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool same_char(char a, char b, bool exact) {
    if (exact) return a == b;
    // tolower is undefined for negative values other than EOF, hence the casts. The comparison
    // goes byte by byte.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Walks both texts once and backs up only to the last "*", since an earlier one never needs to
// take more. With "*ab" and "aab" the first try fails at the second "a"; the "*" then takes one
// character and "ab" fits the rest.
bool match(std::string_view pattern, std::string_view text, bool exact) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;  // last "*" seen and where its run ends
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || same_char(pattern[p], text[t], exact))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;  // let the last "*" take one more character
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern characters left over after trailing "*" are skipped mean that the text was too
    // short.
    return p == pattern.size();
}

int create_directory(const std::string& path) {
    if (path.empty()) return -1;
    // Trying first and looking afterwards means that a directory made meanwhile by another process
    // still counts as success. The process umask reduces the mode.
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    // Only an existing directory counts as success: a refusal (no access) is a failure.
    if (errno == EEXIST && is_directory(path)) return 0;
    return -1;
}

}  // namespace

std::string normalise_separators(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (!is_separator(path[i])) {
            // The test for a run looks at the previous input character, so mixed separators fold
            // together as well: "a\/b" becomes "a/b".
            out += path[i];
        } else if (i == 0 || !is_separator(path[i - 1])) {
            out += '/';
        }
    }
    return out;
}

std::vector<std::string> list_directory(std::string_view pattern) {
    std::vector<std::string> names;
    pattern = skip_blanks(pattern);
    if (pattern.empty() || too_long(pattern)) return names;
    std::string path = normalise_separators(pattern);
    std::size_t split = path.rfind('/');
    std::string directory = split == std::string::npos ? "." : path.substr(0, split);
    std::string name_pattern = split == std::string::npos ? path : path.substr(split + 1);

    DIR* dir = ::opendir(directory.empty() ? "/" : directory.c_str());
    if (!dir) return names;
    // Closes the directory on every way out, also when adding a name throws.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    // An empty directory part gives the prefix "/", so entries of the root come out as "/name".
    std::string prefix = directory == "." ? std::string() : directory + '/';
    while (const dirent* entry = ::readdir(dir)) {
        if (match(name_pattern, entry->d_name, false)) names.push_back(prefix + entry->d_name);
    }
    return names;
}

}  // namespace tvk

DIR_LIST* dir_list_open(const char* pattern) {
    try {
        auto list = std::make_unique<DIR_LIST>();
        // A null pattern gives an empty list; a null result is kept for lack of memory.
        if (pattern) list->names = tvk::list_directory(pattern);
        return list.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int dir_list_count(const DIR_LIST* list) { return list ? static_cast<int>(list->names.size()) : -1; }

const char* dir_list_next(DIR_LIST* list) {
    if (!list || list->cursor >= list->names.size()) return nullptr;
    // The names are not changed after opening, so pointers handed out earlier stay valid while the
    // cursor moves on.
    return list->names[list->cursor++].c_str();
}

int dir_list_free(DIR_LIST* list) {
    if (!list) return -1;
    delete list;
    return 0;
}

int file_exists(const char* path) {
    if (!path) return 0;
    std::string_view text = tvk::skip_blanks(path);
    if (text.empty() || tvk::too_long(text)) return 0;
    std::string normal = tvk::normalise_separators(text);
    std::size_t split = normal.rfind('/');
    std::string_view name = std::string_view(normal).substr(split == std::string::npos ? 0 : split + 1);
    // Only wildcards in the last component start a search; in the directory part they are taken
    // literally.
    if (tvk::has_wildcards(name)) return tvk::list_directory(normal).empty() ? 0 : 1;
    struct stat st;
    return ::stat(normal.c_str(), &st) == 0 ? 1 : 0;
}

int wildcard_match(const char* pattern, const char* text, int exact) {
    if (!pattern || !text) return 1;
    return tvk::match(pattern, text, exact != 0) ? 1 : 0;
}

void normalise_separators(const char* in, char* out) {
    std::string normal = tvk::normalise_separators(in ? in : "");
    // Folding never lengthens a path, so a buffer of the input's size is enough. A null input
    // writes an empty text.
    std::memcpy(out, normal.c_str(), normal.size() + 1);
}

int path_is_directory(const char* path) {
    // Leading blanks are part of the path here, whereas file_exists skips them.
    if (!path || tvk::too_long(path)) return 0;
    return tvk::is_directory(tvk::normalise_separators(path)) ? 1 : 0;
}

int make_directory(const char* path) {
    if (!path) return -1;
    if (tvk::too_long(path)) return tvk::kTooLong;
    return tvk::create_directory(tvk::normalise_separators(path));
}

int make_path_dirs(const char* path) {
    if (!path) return -1;
    if (tvk::too_long(path)) return tvk::kTooLong;
    std::string normal = tvk::normalise_separators(path);
    // Existing leading directories are skipped; from the first missing one on, each is created.
    // The root of an absolute path is taken to exist.
    bool testing = true;
    // Starting at 1 passes over a leading "/", which would give an empty part. For "/a/b/c" the
    // loop handles "/a" and "/a/b"; the last component is left to the code after it.
    for (std::size_t i = 1; i < normal.size(); ++i) {
        if (normal[i] != '/') continue;
        std::string part = normal.substr(0, i);
        if (testing && tvk::is_directory(part)) continue;
        testing = false;
        if (tvk::create_directory(part) != 0) return -1;
    }
    // With a trailing "/" the loop has already dealt with the full path, and this test ends the
    // work.
    if (tvk::is_directory(normal)) return 0;
    return tvk::create_directory(normal);
}

char* current_directory_name(char* buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    buffer[0] = '\0';
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return nullptr;
    std::size_t length = std::strlen(cwd);
    // The whole path must fit with its terminator, although only the last component is returned.
    if (length + 1 > static_cast<std::size_t>(size)) return nullptr;
    std::memcpy(buffer, cwd, length + 1);
    char* last = std::strrchr(buffer, '/');
    // The result points into the caller's buffer; in the root directory it is an empty text.
    return last ? last + 1 : buffer;
}
