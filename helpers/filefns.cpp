/*
 * Does file and directory work through POSIX and stdio calls, turns failures into small error
 * codes, and takes path strings apart by text alone. Operations that copy, move, delete or create
 * directories first put the caller's unchanged paths to one process-wide hook, and a non-zero
 * answer ends them. file_move can fall back on file_copy and delete_one, and dir_delete empties
 * its directory through file_delete, so one call may ask the hook several times. The hook, the
 * rename pointer and the static result buffers are shared, so use them from one thread at a time.
 */
#include "helpers/filefns.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/dirfuns.h"
#include "helpers/strfns.h"

namespace {

constexpr std::size_t kBlock = 2048;

file_op_hook_fn hook = nullptr;
int (*rename_function)(const char*, const char*) = &std::rename;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// One trailing separator goes, unless the path is that separator alone.
void drop_trailing_separator(std::string& path) {
    if (path.size() > 1 && is_separator(path.back())) path.pop_back();
}

bool is_directory(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a directory counts as a directory and a dangling link does
    // not.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// True when both paths name one existing file (also through another name or a link).
bool same_file(const std::string& a, const std::string& b) {
    // An inode number is unique only within its device, so both must match. A destination that
    // does not exist yet fails stat and gives false, which lets a copy to a new name go on.
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The hook's answer as an operation result: true when the operation must stop with `result`.
bool hook_decides(int code, const char* path, const char* path2, int& result) {
    const int answer = file_op_hook_call(code, path, path2);
    if (answer == 0) return false;
    result = answer > 0 ? answer : 0;
    return true;
}

// Deletes one file whatever its name holds (a "?" or "*" in it is no pattern), asking the hook
// first as file_delete does: the hook's error code, else 0.
int delete_one(const char* path) {
    int result = 0;
    if (hook_decides(FFDO_FILE_DELETE, path, nullptr, result)) return result;
    if (path) ::unlink(tvk::normalise_separators(path).c_str());
    return 0;
}

// Copies from the current positions. A negative limit means up to the end of the input; otherwise
// at most limit bytes, so 5000 is read as 2048, 2048 and 904. Input that ends early is still a
// success.
int copy_blocks(FILE* in, FILE* out, long limit) {
    std::vector<char> buffer(kBlock);
    long left = limit;
    while (limit < 0 || left > 0) {
        const std::size_t want = limit < 0 ? kBlock : std::min<std::size_t>(kBlock, static_cast<std::size_t>(left));
        const std::size_t got = std::fread(buffer.data(), 1, want, in);
        if (got == 0) break;
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            // A short write (disk full) is a failure, never a copy.
            const int code = file_errno_code(errno);
            // A full disk keeps its own code 3, while an error without one, such as EIO, would
            // give the general 23 and is reported as a destination failure, 16.
            return code == 23 ? 16 : code;
        }
        if (limit >= 0) left -= static_cast<long>(got);
    }
    if (std::ferror(in)) return 15;
    return 0;
}

}  // namespace

file_op_hook_fn file_op_hook_get() { return hook; }
void file_op_hook_set(file_op_hook_fn function) { hook = function; }

int file_op_hook_call(int code, const char* path, const char* path2) {
    return hook ? hook(code, path, path2) : 0;
}

const char* file_op_name(int code) {
    // Static so that the returned pointer outlives the call; the next unknown code overwrites the
    // text.
    static std::string other;
    switch (code) {
    case FFDO_FILE_CREATE: return "FileCreate";
    case FFDO_FILE_COPY: return "FileCopy";
    case FFDO_FILE_DELETE: return "FileDelete";
    case FFDO_FILE_MOVE: return "FileMove";
    case FFDO_DIR_CREATE: return "DirCreate";
    case FFDO_DIR_DELETE: return "DirDelete";
    default:
        other = "FFDO(" + std::to_string(code) + ")";
        return other.c_str();
    }
}

// Takes the errno value itself, so callers must pass it before another library call can change it.
// ENOTEMPTY has no case here and ends as 23.
int file_errno_code(int error) {
    switch (error) {
    case 0: return 0;
    case EPERM: return 4;
    case ENOENT: case EEXIST: case ENAMETOOLONG: return 5;
    case ENOTDIR: case EISDIR: return 12;
    case ENODEV: return 17;
    case EACCES: return 18;
    case ENFILE: case EMFILE: case EFBIG: case ENOSPC: return 3;
    default: return 23;
    }
}

void file_rename_function_set(int (*function)(const char*, const char*)) {
    // The pointer is never left null, so file_move can call it unchecked.
    rename_function = function ? function : &std::rename;
}

FILE* file_fopen(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    // Only the exact mode "w" removes an existing file first, which puts the deletion to the hook
    // and leaves other hard links to the old file with their content. A positive hook answer makes
    // the open fail. Modes such as "wb" go straight to fopen.
    if (std::strcmp(mode, "w") == 0 && file_missing_or_dir(path) != 0 && delete_one(path) != 0) return nullptr;
    return std::fopen(tvk::normalise_separators(path).c_str(), mode);
}

// Zero means that something other than a directory exists there. A null path, a failed stat and a
// directory all give 23.
int file_missing_or_dir(const char* path) {
    if (!path) return 23;
    struct stat st {};
    if (::stat(tvk::normalise_separators(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 23;
    return 0;
}

// The mode is the mask that access takes, such as R_OK or F_OK. A missing file gives 5 and a
// refused one 18.
int file_access(const char* path, int mode) {
    if (!path) return 23;
    return ::access(tvk::normalise_separators(path).c_str(), mode) == 0 ? 0 : file_errno_code(errno);
}

int file_copy(const char* source, const char* destination) {
    int result = 0;
    if (hook_decides(FFDO_FILE_COPY, source, destination, result)) return result;
    if (!source || file_missing_or_dir(source) != 0) return 15;
    // Opening the destination empties it: onto the source itself that would lose the file.
    if (destination && same_file(tvk::normalise_separators(source), tvk::normalise_separators(destination))) return 16;
    tvk::UniqueFile in = tvk::open_file(tvk::normalise_separators(source).c_str(), "rb");
    if (!in) return 15;
    tvk::UniqueFile out;
    if (destination) out = tvk::open_file(tvk::normalise_separators(destination).c_str(), "w+b");
    // A null destination was never opened, so it ends here with 16 like one that cannot be
    // created.
    if (!out) return 16;
    result = copy_blocks(in.get(), out.get(), -1);
    in.reset();
    // Buffered data may reach the disk only at the close, so a full disk can first show here. An
    // earlier error from the copy keeps its own code.
    if (!tvk::close_file(out) && result == 0) result = 16;
    return result;
}

// Both ends count: first 10 and last 19 copy ten bytes. A last of -1 means up to the end of the
// file. Output goes to the current position of out, and both streams stay open for the caller.
int file_copy_range(FILE* in, FILE* out, long first, long last) {
    if (!in) return 15;
    if (!out) return 16;
    if (last != -1 && last < first) return 23;
    if (first < 0 || std::fseek(in, first, SEEK_SET) != 0) return 15;
    return copy_blocks(in, out, last == -1 ? -1 : last - first + 1);
}

int file_move(const char* source, const char* destination) {
    int result = 0;
    if (hook_decides(FFDO_FILE_MOVE, source, destination, result)) return result;
    if (!source || !destination) return 16;
    if (rename_function(tvk::normalise_separators(source).c_str(), tvk::normalise_separators(destination).c_str()) == 0) return 0;
    // Only EXDEV, which rename gives for paths on different file systems, can be cured by copying;
    // other failures become 16.
    if (errno != EXDEV) return 16;
    // Across devices: copy, and drop the source only once the copy is whole.
    if (file_copy(source, destination) != 0) return 16;
    // A source name may itself hold "*", so file_delete, which would take it as a pattern, must
    // not be used here. The result is ignored: the move counts as done once the copy is.
    delete_one(source);
    return 0;
}

// Returns a pointer into the caller's string, so it lives only as long as that string. "dir/"
// gives an empty name.
const char* path_name_part(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (is_separator(*p)) name = p + 1;
    // No separator was seen, so a colon may end a drive: "C:note" gives "note", while "dir/a:b"
    // keeps "a:b".
    if (name == path)
        if (const char* colon = std::strrchr(path, ':')) name = colon + 1;
    return name;
}

int path_is_dot(const char* path) {
    const char* name = path_name_part(path);
    return name && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) ? 1 : 0;
}

int file_delete(const char* path) {
    // Failures to remove are not errors here.
    if (!path || !std::strpbrk(path, "?*")) return delete_one(path);
    int result = 0;
    // The hook is asked once with the pattern, not for each file that matches.
    if (hook_decides(FFDO_FILE_DELETE, path, nullptr, result)) return result;
    DIR_LIST* list = dir_list_open(path);
    // Names go to unlink just as the list gives them, and its results are not looked at, so an
    // entry that cannot be removed simply stays.
    while (const char* name = dir_list_next(list))
        if (!path_is_dot(name)) ::unlink(name);
    dir_list_free(list);
    return 0;
}

int dir_exists(const char* path) {
    if (!path || !*path) return 23;
    if (std::strlen(path) > kPathLimit) return 5;
    std::string p = tvk::normalise_separators(path);
    // "C:/" becomes "C:" here and gets its slash back on the next line, so both spellings test the
    // same root.
    drop_trailing_separator(p);
    if (p.size() == 2 && p[1] == ':') p += '/';  // a drive letter and its colon mean its root
    return is_directory(p) ? 0 : 23;
}

// Answers 1 for a directory with entries, 0 for an empty one, and otherwise an error code, so test
// for 1 and not just for non-zero. Null or empty text means the current directory, unlike in
// dir_exists.
int dir_not_empty(const char* path) {
    if (path && std::strlen(path) > kPathLimit) return 5;
    const std::string p = path && *path ? tvk::normalise_separators(path) : std::string(".");
    if (const int code = dir_exists(p.c_str())) return code;
    DIR* dir = ::opendir(p.c_str());
    if (!dir) return 23;
    int found = 0;
    while (const dirent* entry = ::readdir(dir)) {
        // The entries "." and ".." do not count as content; the first other entry settles the
        // answer.
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            found = 1;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Creates one level only. An existing directory and a missing parent both make mkdir fail and give
// 13. The process umask narrows the 0777.
int dir_create(const char* path) {
    int result = 0;
    if (hook_decides(FFDO_DIR_CREATE, path, nullptr, result)) return result;
    if (!path || !*path) return 23;
    if (std::strlen(path) > kPathLimit) return 5;
    std::string p = tvk::normalise_separators(path);
    drop_trailing_separator(p);
    return ::mkdir(p.c_str(), 0777) == 0 ? 0 : 13;
}

// Finds out by really creating the directory and removing it again, so the hook may be asked about
// both steps.
int dir_can_create(const char* path) {
    const int result = dir_create(path);
    if (result == 0) dir_delete(path);
    return result;
}

std::string dir_current() {
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means the buffer was too small, so it doubles from 4096 to 8192 and so on. Other
        // errors give an empty string.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    std::string current(buffer.data());
    // The root is already "/", so only other directories gain a slash.
    if (current.empty() || current.back() != '/') current += '/';
    return current;
}

char* dir_current(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return nullptr;
    const std::string current = dir_current();
    // A longer directory is refused, never cut.
    if (current.empty() || current.size() > kPathLimit || current.size() >= size) {
        buffer[0] = '\0';
        return nullptr;
    }
    // The terminator is copied too, which is why a size equal to the length was refused: "/tmp/"
    // needs six bytes.
    std::memcpy(buffer, current.c_str(), current.size() + 1);
    return buffer;
}

// Changes the directory of the whole process, and with it the meaning of every relative path.
int dir_change(const char* path) {
    if (!path || !*path) return 23;
    if (std::strlen(path) > kPathLimit) return 5;
    std::string p = tvk::normalise_separators(path);
    drop_trailing_separator(p);
    return ::chdir(p.c_str()) == 0 ? 0 : file_errno_code(errno);
}

int dir_delete(const char* path) {
    int result = 0;
    if (hook_decides(FFDO_DIR_DELETE, path, nullptr, result)) return result;
    if (path && std::strlen(path) > kPathLimit) return 5;
    std::string p = path && *path ? tvk::normalise_separators(path) : std::string(".");
    drop_trailing_separator(p);
    // This check must come before the files are deleted, so that the pattern runs only on a
    // directory that exists.
    if (const int code = dir_exists(p.c_str())) return code;
    // Empties one level and ignores the result. A subdirectory, or a file that stays, makes the
    // rmdir below fail, and that failure is what the caller sees.
    file_delete((p + "/*").c_str());
    return ::rmdir(p.c_str()) == 0 ? 0 : file_errno_code(errno);
}

// Reads path and fills the other four fields: "C:/docs/a.tar.gz" gives "C:", "/docs/", "a.tar" and
// ".gz". On an error code, parts found before the failure stay filled.
int path_split(PATH_PARTS* parts) {
    if (!parts) return 23;
    // The field may lack a terminator, so the search stops at its end; a full field gives 5, which
    // leaves 610 characters as the longest path.
    const std::size_t length = strnlen(parts->path, sizeof parts->path);
    if (length >= sizeof parts->path) return 5;
    std::string rest = tvk::normalise_separators(std::string_view(parts->path, length));
    parts->drive[0] = parts->directory[0] = parts->name[0] = parts->extension[0] = '\0';

    // A drive can only begin a path: a colon after a separator belongs to a name.
    const std::size_t colon = rest.find(':');
    // Without a slash, find gives npos, larger than any position, so "C:note" still has a drive.
    // In "dir/a:b" the colon comes too late.
    if (colon != std::string::npos && colon < rest.find('/')) {
        if (colon + 1 > 2) return 17;
        str_copy_clear(parts->drive, rest.substr(0, colon + 1).c_str(), sizeof parts->drive);
        rest.erase(0, colon + 1);
    }
    const std::size_t slash = rest.rfind('/');
    if (slash != std::string::npos) {
        if (slash + 1 >= sizeof parts->directory) return 12;
        str_copy_clear(parts->directory, rest.substr(0, slash + 1).c_str(), sizeof parts->directory);
        rest.erase(0, slash + 1);
    }
    // The last dot counts even at the start, so ".profile" is all extension with an empty name.
    const std::size_t dot = rest.rfind('.');
    if (dot != std::string::npos) {
        if (rest.size() - dot >= sizeof parts->extension) return 19;
        str_copy_clear(parts->extension, rest.substr(dot).c_str(), sizeof parts->extension);
        rest.erase(dot);
    }
    if (rest.size() >= sizeof parts->name) return 5;
    str_copy_clear(parts->name, rest.c_str(), sizeof parts->name);
    return 0;
}

int path_join(PATH_PARTS* parts) {
    if (!parts) return 23;
    // Adds no separator or dot, so directory must end with its slash and extension begin with its
    // dot. Full parts make 2 + 511 + 63 + 31 = 607 characters, which fits the 611 bytes of path.
    const std::string joined = std::string(parts->drive) + parts->directory + parts->name + parts->extension;
    str_copy_clear(parts->path, joined.c_str(), sizeof parts->path);
    return 0;
}

const char* path_part(const char* path, int which) {
    // One buffer serves every part, so keep a copy before asking for another. It is cleared before
    // path is read, so an earlier result must not be passed back in.
    static std::string result;
    result.clear();
    if (!path || std::strlen(path) > kPathLimit) return result.c_str();
    PATH_PARTS parts{};
    str_copy_clear(parts.path, path, sizeof parts.path);
    if (path_split(&parts) != 0) return result.c_str();
    switch (which) {
    case 0: result = parts.drive; break;
    case 1: result = std::string(parts.drive) + parts.directory; break;
    case 2: result = parts.directory; break;
    case 3: result = std::string(parts.name) + parts.extension; break;
    case 4: result = parts.name; break;
    case 5: result = parts.extension; break;
    default: break;
    }
    return result.c_str();
}

const char* path_tilde_name(const char* path) {
    static std::string result;
    result = path ? path : "";
    // The offset is taken in the copy, since that is the text changed below. "dir/note" becomes
    // "dir/~ote"; "dir/" has no name to change and becomes "dir/~".
    const std::size_t name = static_cast<std::size_t>(path_name_part(result.c_str()) - result.c_str());
    if (name < result.size()) result[name] = '~'; else result += '~';
    return result.c_str();
}

// A blank line and the end of the file both give "", so callers must ask the stream which it was.
// The rest of a line too long for the buffer comes with the next call.
const char* file_read_line(FILE* stream) {
    static char line[1024];
    line[0] = '\0';
    if (!stream || !std::fgets(line, sizeof line, stream)) {
        line[0] = '\0';
        return line;
    }
    std::size_t n = std::strlen(line);
    while (n > 0 && std::isspace(static_cast<unsigned char>(line[n - 1]))) line[--n] = '\0';
    return line;
}

int file_write_text(FILE* stream, const char* text) {
    if (!stream) return 5;
    if (!text) return 23;
    return std::fputs(text, stream) < 0 ? file_errno_code(errno) : 0;
}

int file_write_eol(FILE* stream) {
    if (!stream) return 5;
    return std::fputs("\n", stream) < 0 ? file_errno_code(errno) : 0;
}

int file_write_line(FILE* stream, const char* text) {
    // The line end is written only after the text succeeded, so a null text adds no empty line.
    if (const int code = file_write_text(stream, text)) return code;
    return file_write_eol(stream);
}
