// Numbered streams of the computation code, opened by name (the files themselves: unitio.cpp).

#include <string>
#include <string_view>
#include <vector>

#include "foundation/dirfuns.h"
#include "foundation/errfuns.h"
#include "foundation/expand.h"
#include "foundation/recfile.h"
#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "foundation/unitio.h"

namespace tvk {
namespace {

// find_in_path_f keeps a path it searches for or expands to one character less than the buffer, so
// resolved paths have at most 199 characters.
constexpr int kPathLength = 200;

// The name resolved along its path list, as a 200-character path without its trailing blanks.
std::string resolve(std::string_view name, int& code) {
    // The blank fill matters. On a too long name find_in_path_f returns without touching the
    // buffer, and the path then comes out empty, which the openers below test for. When the search
    // merely finds nothing, the path is the first one tried, so a create still has a place to
    // write.
    std::vector<char> buffer(kPathLength, ' ');
    find_in_path_f(name.data(), static_cast<int>(name.size()), buffer.data(), kPathLength, code);
    std::string path(buffer.begin(), buffer.end());
    while (!path.empty() && static_cast<unsigned char>(path.back()) <= 32) path.pop_back();
    return path;
}

[[noreturn]] void stop(const std::string& routine, const std::string& message, std::vector<int> values) {
    fatal_error_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                  values);
}

// Returns 0 or the step that failed: 3 no file to read, 2 the old file could not be removed, 1 the
// unit could not be opened, 4 or 5 it could not be positioned. Update starts at the end of the
// file, the other modes at its beginning.
int open_text_stream(int unit, const std::string& path, OpenMode mode) {
    if (path.empty()) return mode == OpenMode::read ? 3 : 1;
    bool existed = ::file_exists(path.c_str()) == 1;
    if (mode == OpenMode::read && !existed) return 3;
    if (mode == OpenMode::create && existed && std::remove(path.c_str()) != 0) return 2;
    if (unit_open_text(unit, path) != 0) return 1;
    if (mode == OpenMode::update) return unit_seek_end(unit) == 0 ? 0 : 4;
    return unit_rewind(unit) == 0 ? 0 : 5;
}

}  // namespace

// The search code is not looked at: open_text_stream judges the path itself, since a missing file
// is normal for a create.
void opensq(const int& unit, std::string_view name, const int& mode, int& status) {
    int search = 0;
    std::string path = resolve(name, search);
    status = kOk;
    int k = mode < 0 ? -mode : mode;  // a negative mode is the fatal form of the same mode
    std::string shown = path.substr(0, 64);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    // The range test must precede the cast to OpenMode below. It stops the program whatever the
    // sign of the mode.
    if (k < mode_value(OpenMode::read) || k > mode_value(OpenMode::update)) stop("opensq(" + shown + ")", "mode=%", {k});
    int error = open_text_stream(unit, path, static_cast<OpenMode>(k));
    if (mode < 0 && error != 0) stop("opensq", "Fichier " + shown + " iomode= %, err= %", {k, error});
    status = error;
    // A failed positioning leaves the unit open, so it is released here for the next open. A unit
    // that was already in use before a failed call is closed too.
    if (error != 0 && unit_in_use(unit)) unit_close(unit);
}

void opensq2(const int& unit, std::string_view name, const int& mode, int& status) { opensq(unit, name, mode, status); }

// Nothing is reserved: two calls without an open in between give the same number. The result is -1
// when every unit from 3 up is in use.
int free_unit() {
    for (int unit = 3; unit <= kMaxUnit; ++unit)
        if (!unit_in_use(unit)) return unit;
    return -1;
}

void path_file_exists_f(std::string_view name, int& result) {
    int code = 0;
    std::string path = resolve(name, code);
    result = code == kOk && ::file_exists(path.c_str()) == 1 ? 1 : 0;
}

// A failed search comes back in status for the modes other than create, but a failed open or
// rewind stops the program.
void open_unformatted_f(const int& unit, std::string_view name, const int& mode, int& status) {
    std::string path = resolve(name, status);
    bool ok;
    if (mode == mode_value(OpenMode::create)) {
        // A file that does not exist yet is no failure of a create.
        if (status == kInvalidFilename) status = kOk;
        // The result of the delete is dropped because there may be no old file; the open that
        // follows decides.
        int ignored = 0;
        if (!path.empty()) fb_delete_file_f(path, ignored);
        ok = !path.empty() && unit_open_binary(unit, path, true) == 0;
    } else {
        if (status != kOk) return;
        ok = unit_open_binary(unit, path, false) == 0 && unit_rewind(unit) == 0;
    }
    if (!ok) {
        stop_line(" *** Run-time error on unit " + std::to_string(unit) + ": cannot open " + path);
        program_stop();
    }
}

}  // namespace tvk
