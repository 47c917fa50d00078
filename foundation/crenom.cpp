/*
 * Turns toolpath numbers into file names and back, and gives numbered file kinds their name
 * patterns. A toolpath number packs two values: the own number in its four low decimal digits and
 * the sub-toolpath above them. tool_number_text splits it, tool_number_from_name joins it again,
 * and tool_file_path builds on tool_file_name, which builds on tool_number_text. Their results
 * live in static storage that later calls overwrite, so a caller copies what it wants to keep.
 */
#include "foundation/crenom.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/catalogues.h"
#include "foundation/expand.h"
#include "foundation/tvkerr.h"

namespace {

struct FileKind {
    int kind;             // the number callers use
    const char* key;      // its key in "TARVEK files names"
    const char* pattern;  // the default pattern
};

constexpr FileKind kKinds[] = {
    {101, "VIEW", "$TVKZONE/$TVKDATA/*.trn"},
    {102, "POINTS", "$TVKZONE/$TVKDATA/*.pnt"},
    {103, "CURVES", "$TVKZONE/$TVKDATA/*.crv"},
    {104, "LIMITS", "$TVKZONE/$TVKDATA/*.ccv"},
    {105, "AXIS_SYSTEM", "$TVKDATA/*.ref"},
    {106, "LEVELS", "$TVKZONE/$TVKDATA/*.lev"},
    {1010, "TOOLPATH", "$TVKZONE/*.res"},
    {1011, "EDITED_TOOLPATH", "$TVKZONE/*.edt"},
    {1012, "TOOL_PARAMETERS", "$TVKZONE/*.par"},
    {1013, "TOOL_LIMITS_NAME", "$TVKZONE/*.nom"},
    {1014, "TOOL_Z_MAX", "$TVKZONE/*.zma"},
    {1015, "TOOL_LIMITS", "$TVKZONE/*.lim"},
    {1016, "TOOL_VIEW", "$TVKZONE/*.mul"},
    {1017, "TOOL_DRILL_POINTS", "$TVKZONE/*.per"},
    {1018, "TOOL_LEVELS", "$TVKZONE/*.niv"},
    {1019, "TOOL_MACHINED_CURVE", "$TVKZONE/*.cur"},
    {1020, "PART", "$TVKZONE/basepart.bas"},
    {1021, "SURFACES", "$TVKZONE/baseface.bas"},
    {1022, "TARVEK_AXIS_SYSTEM", "$TVKZONE/transfo.dat"},
    {1023, "RESTMAT_CONTOUR", "$TVKZONE/restlim.res"},
    {1024, "RESTMAT_GRID", "$TVKZONE/restmat.res"},
    {1025, "STOCK", "$TVKZONE/stock.res"},
    {1026, "HOLDER", "$TVKZONE/*.hld"},
};

// Room for "%d.%d" of any int pair.
char number_texts[5][24];
// The slot the next call writes; after the fifth it wraps round to the oldest text.
int next_number_text = 0;
std::string file_name;
std::string file_path;

// Reads an optional sign and digits; false (value 0) when there are none.
bool read_int(const char*& p, long long& value) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p) {
        value = 0;
        return false;
    }
    // A value outside int counts as 0, yet the read still succeeds and moves past the digits, so a
    // ".sub" part behind it is still found.
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN) v = 0;
    value = v;
    p = end;
    return true;
}

}  // namespace

const char* tool_number_text(int number) {
    char* text = number_texts[next_number_text];
    next_number_text = (next_number_text + 1) % 5;
    // For example 20005 gives own 5 and sub 2, written "5.2"; plain 5 has sub 0 and is written
    // "5".
    int own = number % 10000, sub = number / 10000;
    if (number == 0)
        text[0] = '\0';
    else if (sub != 0)
        std::snprintf(text, sizeof number_texts[0], "%d.%d", own, sub);
    else
        std::snprintf(text, sizeof number_texts[0], "%d", own);
    return text;
}

const char* tool_file_name(int number, const char* suffix) {
    file_name = std::string("outil") + tool_number_text(number) + (suffix ? suffix : "");
    return file_name.c_str();
}

// This also overwrites the buffer of tool_file_name, since the name is built there first.
const char* tool_file_path(int number, const char* suffix) {
    std::string path = std::string(number != 0 ? "$TVKZONE" : "$TMP") + "/" + tool_file_name(number, suffix);
    tvk::expand_text(path, 1024, true);
    file_path = path;
    return file_path.c_str();
}

int tool_number_from_name(const char* path) {
    if (!path || !*path) return 0;
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') last = p + 1;
    const char* start = path;
    // The search covers only the last path component, and its last "outil" wins. Without one,
    // reading starts at the beginning of the whole path, so a bare "5.2" gives 20005 too.
    for (const char* p = last; (p = std::strstr(p, "outil")) != nullptr; ++p) start = p + 5;
    long long own = 0, sub = 0;
    if (read_int(start, own) && *start == '.') {
        ++start;
        read_int(start, sub);
    }
    // The sum is formed in long long, where two values of int range cannot overflow; only the
    // result is narrowed.
    return static_cast<int>(static_cast<unsigned int>(sub * 10000 + own));
}

int tool_number_of_text(const char* text) {
    if (!text || !*text || std::strlen(text) > 24) return 0;
    const int number = tool_number_from_name((std::string("outil") + text).c_str());
    // Writing the number back and comparing refuses other spellings: "05" and "5x" both read as 5,
    // but the text of 5 is "5".
    return number > 0 && std::strcmp(tool_number_text(number), text) == 0 ? number : 0;
}

const char* file_kind_pattern(int kind) {
    for (const FileKind& k : kKinds) {
        if (k.kind != kind) continue;
        const char* configured = config_get("TARVEK files names", k.key);
        // An entry that is present but empty counts as not configured.
        return configured && *configured ? configured : k.pattern;
    }
    // An unknown kind gets the bare "*", so file_kind_name then yields just the expanded name.
    return "*";
}

const char* file_kind_extension(int kind) {
    const char* pattern = file_kind_pattern(kind);
    const char* dot = std::strrchr(pattern, '.');
    return dot ? dot + 1 : pattern;
}

int file_kind_name(char* out, int kind, const char* name, int size) {
    if (!out || size <= 0) return tvk::kTooLong;
    std::string pattern = file_kind_pattern(kind);
    if (pattern.size() > static_cast<size_t>(size) - 1) return tvk::kTooLong;
    size_t star = pattern.find('*');
    std::string text = pattern;
    if (name && *name && star != std::string::npos) {
        // The name replaces one character, the "*", and the terminator takes that one back, so the
        // two lengths add up to the bytes needed: "abc" in "*.trn" takes 3 + 5 = 8, "abc.trn" and
        // its NUL.
        if (std::strlen(name) + pattern.size() > static_cast<size_t>(size)) {
            std::snprintf(out, static_cast<size_t>(size), "%s", name);
            return tvk::kTooLong;
        }
        text.replace(star, 1, name);
    }
    int code = tvk::expand_text(text, size, true);
    // An undefined variable still delivers the text along with its code; after other errors out is
    // left untouched.
    if (code == 0 || code == tvk::kUndefinedVariable) std::memcpy(out, text.c_str(), text.size() + 1);
    return code;
}
