// Numbered information files: the information-file engine reduced to text lines, with a prefix
// in the file name. A file is known by its directory, prefix and number together, so that a
// change of prefix or directory never makes one file's image land in another.

#include "zonefiles/fileinfo.h"

#include <cstring>
#include <string>

#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile.h"

namespace tvk {
namespace {

// Turns a prefix, a number and a line code into file names and an engine target, then runs one
// engine operation on them. Calls that take a prefix pass through with_names, which settles prefix
// and names first, so the engine is reached only with complete names. The directory, the prefix
// and the single engine outlive each call, so a null prefix relies on an earlier call. Memory
// reads name no file and use the image left by a load.
const InfoKind kFileInfo = {
    {{"??", InfoShape::kNone}, {"", InfoShape::kText}},
    20,
    8,
    4,
};
// Position of the text key in kFileInfo; shape_of looks shapes up by this index, so the two must
// change together.
constexpr int kSlot = 1;
constexpr std::size_t kMaxPrefix = 5;

InfoEngine& engine() {
    static InfoEngine e(kFileInfo);
    return e;
}

std::string set_dir;     // the module's own directory, empty when none
std::string dir_result;  // text of the last fileinfo_get_dir
std::string prefix;      // the prefix last given
// Tells "no prefix yet" from an empty prefix, which is accepted: "" with number 7 names 7.inf.
bool have_prefix = false;

std::string directory() {
    if (!set_dir.empty()) return set_dir;
    std::string dir = info_directory("");
    // info_names adds its own "/", so one trailing separator goes; a lone "/" stays, as it is the
    // root.
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    return dir;
}

// The prefix of a call: null keeps the last one; a longer one than 5 characters is refused.
int take_prefix(const char* given, int length) {
    if (given) {
        std::string p = info_trimmed(given, length);
        // Refused before the assignment, so the prefix kept from earlier calls survives.
        if (p.size() > kMaxPrefix) return kTooLong;
        prefix = p;
        have_prefix = true;
    }
    return have_prefix ? kOk : kInvalidOperation;
}

int length_of(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// Prefix "ab" and number 12 give ab12.inf and ab12.lck. On a failure f is not run and rec takes
// the code.
template <typename F>
void with_names(const char* given, int given_length, int n, int& rec, F&& f) {
    int rc = take_prefix(given, given_length);
    InfoName name;
    if (rc == kOk) {
        std::string base = prefix + std::to_string(n);
        rc = info_names(directory(), base, base, name);
    }
    if (rc != kOk) return void(rec = rc);
    f(name);
}

InfoTarget line_of(int code) { return {kSlot, (code < 0 ? -code : code) % 100}; }
// Line -1 leaves the engine's slot digits as they are, so the search matches the line last named.
InfoTarget find_target(int code) { return code == 101 ? InfoTarget{kSlot, -1} : line_of(code); }

// When the names fail, the result is 0 and the buffer stays untouched, without even the blank
// padding.
int get_by_code(const char* p, int pl, int n, int& rec, int code, char* buffer, int length, bool padded) {
    int count = 0;
    with_names(p, pl, n, rec, [&](const InfoName& name) {
        count = info_get_into(engine(), &name, rec, line_of(code), buffer, length, padded);
    });
    return count;
}

void set_by_code(const char* p, int pl, int n, int& rec, int code, const char* data, int length) {
    with_names(p, pl, n, rec, [&](const InfoName& name) { info_set_from(engine(), name, rec, line_of(code), data, length); });
}

void delete_by_code(const char* p, int pl, int n, int& rec, int code) {
    with_names(p, pl, n, rec, [&](const InfoName& name) {
        if (code == -1)
            engine().remove_file(name, rec);
        else
            engine().remove(name, rec, line_of(code));
    });
}

void find_by_code(const char* p, int pl, int n, int& rec, int code) {
    with_names(p, pl, n, rec, [&](const InfoName& name) { engine().find(name, rec, find_target(code)); });
}

void size_of(const char* p, int pl, int n, int& rec, int& size) {
    with_names(p, pl, n, rec, [&](const InfoName& name) { engine().record_size(name, rec, size); });
}

// err also serves as with_names' rec, so a refused prefix and the engine's code arrive in the same
// place.
void open_by(const char* p, int pl, int n, int& err, bool memory) {
    err = kOk;
    with_names(p, pl, n, err, [&](const InfoName& name) { err = memory ? engine().load(name) : engine().open(name); });
}

}  // namespace

// dir_result is left alone, so a pointer from fileinfo_get_dir survives the reset.
void fileinfo_reset() {
    engine().reset();
    set_dir.clear();
    prefix.clear();
    have_prefix = false;
}

const bool state_registered =
    tvk::register_module_state("zonefiles/fileinfo", fileinfo_reset, tvk::ResetOrder::work_zone);

}  // namespace tvk

using namespace tvk;

// Null or empty text clears the setting, which brings back TVKZONE or ".".
void fileinfo_set_dir(const char* dir) { set_dir = info_trimmed(dir, length_of(dir)); }
// The pointer holds until the next call, which rewrites dir_result.
const char* fileinfo_get_dir() {
    dir_result = directory();
    return dir_result.c_str();
}
void fileinfo_reset_dir() { set_dir.clear(); }

void fileinfo_open(const char* p, const int& n, int& err) { open_by(p, length_of(p), n, err, false); }
void fileinfo_open_f(const char* p, int pl, const int& n, int& err) { open_by(p, pl, n, err, false); }
void fileinfo_close(int& err) { err = engine().close(); }
void fileinfo_close_f(int& err) { fileinfo_close(err); }

int fileinfo_get(const char* p, const int& n, int& rec, const int& code, char* buffer, int length) {
    return get_by_code(p, length_of(p), n, rec, code, buffer, length, false);
}
// Padding overwrites the NUL too: "ab" in a buffer of 5 comes back as "ab" and three blanks.
int fileinfo_get_f(const char* p, int pl, const int& n, int& rec, const int& code, char* buffer, int length) {
    return get_by_code(p, pl, n, rec, code, buffer, length, true);
}
void fileinfo_set(const char* p, const int& n, int& rec, const int& code, const char* data, int length) {
    set_by_code(p, length_of(p), n, rec, code, data, length);
}
void fileinfo_set_c(const char* p, const int& n, int& rec, const int& code, const char* text) {
    // Counting the NUL makes info_trimmed stop at it and keep trailing blanks; fileinfo_set_f with
    // the bare length drops them.
    set_by_code(p, length_of(p), n, rec, code, text, length_of(text) + 1);
}
void fileinfo_set_f(const char* p, int pl, const int& n, int& rec, const int& code, const char* text, int length) {
    set_by_code(p, pl, n, rec, code, text, length);
}
void fileinfo_delete(const char* p, const int& n, int& rec, const int& code) {
    delete_by_code(p, length_of(p), n, rec, code);
}
void fileinfo_delete_f(const char* p, int pl, const int& n, int& rec, const int& code) {
    delete_by_code(p, pl, n, rec, code);
}
void fileinfo_find(const char* p, const int& n, int& rec, const int& code) { find_by_code(p, length_of(p), n, rec, code); }
void fileinfo_find_f(const char* p, int pl, const int& n, int& rec, const int& code) { find_by_code(p, pl, n, rec, code); }
void fileinfo_record_size(const char* p, const int& n, int& rec, int& size) { size_of(p, length_of(p), n, rec, size); }
void fileinfo_record_size_f(const char* p, int pl, const int& n, int& rec, int& size) { size_of(p, pl, n, rec, size); }

void fileinfo_load(const char* p, const int& n, int& err) { open_by(p, length_of(p), n, err, true); }
void fileinfo_load_f(const char* p, int pl, const int& n, int& err) { open_by(p, pl, n, err, true); }
void fileinfo_end_memory(int& err) { err = engine().end_memory(); }
int fileinfo_mem_get(int& rec, const int& code, char* buffer, int length) {
    // The null name selects mem_get, so no prefix is needed here.
    return info_get_into(engine(), nullptr, rec, line_of(code), buffer, length, false);
}
int fileinfo_mem_get_f(int& rec, const int& code, char* buffer, int length) {
    return info_get_into(engine(), nullptr, rec, line_of(code), buffer, length, true);
}
void fileinfo_dump() { engine().dump(); }
