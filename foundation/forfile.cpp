// The search of a file along a path list, resolving «?X/name» texts, and the by-reference
// directory listing.
#include "foundation/forfile.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/charfuns.h"
#include "foundation/dirfuns.h"
#include "foundation/expand.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"

namespace {

// Control characters count as padding like the blank. The unsigned cast keeps bytes above 127,
// such as accented letters, from being negative and trimmed away.
bool is_pad(char c) { return static_cast<unsigned char>(c) <= 32; }

// Callers with longer buffers (the windows hold 610 characters) get their longer paths tested
// exactly, beyond what the directory services take.
bool exists(const std::string& path) {
    if (path.size() <= tvk::kMaxPathLength) return file_exists(path.c_str()) == 1;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string significant(const char* buffer, int length) { return std::string(tvk::padded_view(buffer, length)); }

std::string trimmed(std::string s) {
    while (!s.empty() && is_pad(s.back())) s.pop_back();
    return s;
}

// The core of the search: name holds the name on entry and the path found (or tried) on return;
// room is the most it may hold.
int search(const std::string& reference, std::string& name, size_t room) {
    if (reference.size() > 384) return tvk::kTooLong;
    // expand_text takes a buffer length and fills at most one less, so room + 1 allows exactly
    // room characters.
    int code = tvk::expand_text(name, static_cast<int>(room) + 1, true);
    if (code != 0) return code;
    std::string list = reference;
    code = tvk::expand_text(list, 768, true);
    if (code != 0) return code;
    if (list.size() > 80)
        tvk::report_trace(tvk::sformat("SEARCHING for '%s' in '%.80s...'", name.c_str(), list.c_str()).c_str());
    else
        tvk::report_trace(tvk::sformat("SEARCHING for '%s' in '%s'", name.c_str(), list.c_str()).c_str());
    std::vector<std::string> dirs = tvk::path_list_entries(list);
    for (const std::string& dir : dirs) {
        std::string candidate = tvk::join_path(dir, name);
        // A candidate that is too long ends the whole search, even if a later, shorter directory
        // holds the file. The name still lacks a directory then, and the callers do not store it
        // on this code.
        if (candidate.size() > room) return tvk::kOverrun;
        if (exists(candidate)) {
            tvk::report_trace(tvk::sformat("  -'%s' -> Exists", candidate.c_str()).c_str());
            name = candidate;
            return 0;
        }
        tvk::report_trace(tvk::sformat("  -'%s' -> Not found", candidate.c_str()).c_str());
    }
    // When nothing is found, the name becomes the path in the first directory, which a caller can
    // use to create the file: "f.dat" along "/a;/b" gives "/a/f.dat" with kInvalidFilename. With
    // an empty list it stays the expanded name.
    if (!dirs.empty()) {
        std::string first = tvk::join_path(dirs.front(), name);
        if (first.size() > room) return tvk::kOverrun;
        name = first;
    }
    return tvk::kInvalidFilename;
}

// Splits at the last segment that holds a "?": the reference before it and its separator, the
// name after. False when no segment holds one.
bool split_reference(const std::string& text, std::string& reference, std::string& name) {
    size_t end = text.size();
    for (;;) {
        // The test for 0 ends the walk on a text that starts with a separator. Without it end - 1
        // would wrap round, the search would find that same separator again, and the loop would
        // never finish.
        size_t sep = end == 0 ? std::string::npos : text.find_last_of("/\\", end - 1);
        size_t begin = sep == std::string::npos ? 0 : sep + 1;
        if (text.substr(begin, end - begin).find('?') != std::string::npos) {
            if (end >= text.size()) {
                reference = text;
                name.clear();
            } else {
                reference = text.substr(0, end);
                name = text.substr(end + 1);
            }
            return true;
        }
        if (sep == std::string::npos) return false;
        end = sep;
    }
}

}  // namespace

void search_path_list(const char* reference, char* name, int& code, int reference_length,
                      int name_length) {
    code = 0;
    if (!reference || !name || name_length <= 0) {
        code = tvk::kOverrun;
        return;
    }
    std::string ref = significant(reference, reference_length);
    std::string n = significant(name, name_length);
    code = search(ref, n, static_cast<size_t>(name_length) - 1);
    // On any other code the caller's buffer keeps the name it came with.
    if (code == 0 || code == tvk::kInvalidFilename) tvk::store_padded(name, name_length, n);
}

int find_in_path(char* text, int size) {
    if (!text || size <= 0) return tvk::kTooLong;
    // The count stops at size, so a text without a terminator inside the buffer gives length ==
    // size and is refused on the next line.
    size_t length = strnlen(text, static_cast<size_t>(size));
    if (length > 381 || length >= static_cast<size_t>(size)) return tvk::kTooLong;
    std::string t = trimmed(std::string(text, length));
    std::string reference, name;
    if (split_reference(t, reference, name) && !name.empty()) {
        if (name.size() > static_cast<size_t>(size) - 1) return tvk::kOverrun;
        int code = search(reference, name, static_cast<size_t>(size) - 1);
        // The copy includes the terminator. It fits because search keeps the name within size - 1
        // characters on both of these codes.
        if (code == 0 || code == tvk::kInvalidFilename) std::memcpy(text, name.c_str(), name.size() + 1);
        return code;
    }
    // A "?" still present here belongs to a reference with no file name after it, as in "?X" or
    // "?X/".
    if (t.find('?') != std::string::npos) return tvk::kNoFileName;
    int code = tvk::expand_text(t, size, true);
    // An undefined variable does not discard the text: what could be expanded is written back and
    // the code is passed on, without testing for the file.
    if (code != 0 && code != tvk::kUndefinedVariable) return code;
    std::memcpy(text, t.c_str(), t.size() + 1);
    if (code == 0 && !exists(t)) return tvk::kInvalidFilename;
    return code;
}

void find_in_path_f(const char* input, int input_length, char* output, int output_length, int& code) {
    code = 0;
    std::string t = significant(input, input_length);
    if (t.size() >= 384) {
        code = tvk::kTooLong;
        return;
    }
    if (output_length <= 0) {
        code = tvk::kOverrun;
        return;
    }
    std::string reference, name;
    if (split_reference(t, reference, name) && !name.empty()) {
        if (name.size() > static_cast<size_t>(output_length)) {
            code = tvk::kOverrun;
            return;
        }
        // As in find_in_path, a search that finds nothing still delivers the first path tried;
        // other codes leave the output as it was.
        code = search(reference, name, static_cast<size_t>(output_length) - 1);
        if (code == 0 || code == tvk::kInvalidFilename) tvk::store_padded(output, output_length, name);
        return;
    }
    // Without a name: the expanded text, and -21 whenever that file does not exist.
    if (t.size() > static_cast<size_t>(output_length)) {
        code = tvk::kOverrun;
        return;
    }
    // The unexpanded text is stored first, so that an expansion that fails still leaves the input
    // in the output.
    tvk::store_padded(output, output_length, t);
    code = tvk::expand_text(t, output_length, true);
    if (code == 0 || code == tvk::kUndefinedVariable) tvk::store_padded(output, output_length, t);
    // The test reads what the output now holds and runs after a failed expansion too, so
    // kInvalidFilename replaces the expansion's code unless such a file exists.
    if (!exists(significant(output, output_length))) code = tvk::kInvalidFilename;
}

void expand_existing_path_f(const char* name, int length, int& code) {
    std::string t = significant(name, length);
    // The limit of 127 characters applies to the name as given, and through the length 128 to its
    // expansion as well.
    if (t.size() >= 128) {
        code = tvk::kOverrun;
        return;
    }
    code = tvk::expand_text(t, 128, true);
    if (code != 0) return;
    code = exists(t) ? 0 : tvk::kInvalidFilename;
}

void dir_list_open_f(DIR_LIST*& handle, const char* pattern, int /*length: read to the terminator*/, int& code) {
    // Cleared before anything can fail, so after an error the other calls see a closed list. A
    // list still held in the handle is not released here.
    handle = nullptr;
    std::string p(pattern ? pattern : "");
    code = tvk::expand_text(p, 128, true);
    if (code != 0) return;
    handle = dir_list_open(p.c_str());
    code = handle ? 0 : tvk::kInvalidFilename;
}

void dir_list_count_f(DIR_LIST* handle, int& count, int& code) {
    count = handle ? dir_list_count(handle) : 0;
    code = handle ? 0 : tvk::kNotOpen;
}

// A closed list and the end of a list give the same answer, so a caller can loop until the code is
// not 0 and needs no close after reaching the end.
void dir_list_next_f(DIR_LIST*& handle, char* buffer, int length, int& code) {
    code = 0;
    const char* name = handle ? dir_list_next(handle) : nullptr;
    if (!name) {
        // The end of the list releases it.
        if (handle) dir_list_free(handle);
        handle = nullptr;
        tvk::store_padded(buffer, length, "");
        code = tvk::kNotOpen;
        return;
    }
    // A name that does not fit leaves the list open, so the caller can go on to the next one. The
    // buffer is blanked so that no cut name is taken for a real one.
    if (!tvk::store_padded(buffer, length, name)) {
        tvk::store_padded(buffer, length, "");
        code = tvk::kOverrun;
    }
}

// Clearing the handle makes a second close return kNotOpen instead of freeing the list twice.
void dir_list_close_f(DIR_LIST*& handle, int& code) {
    code = handle ? 0 : tvk::kNotOpen;
    if (handle) dir_list_free(handle);
    handle = nullptr;
}
