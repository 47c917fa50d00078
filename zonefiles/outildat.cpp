// Parameter file outil<n>.par (text; lines ended by CR LF; readers take LF too, and a last line
// without a line end). Exactly 140 lines, line i for value i, each at most 100 characters with its
// trailing blanks cut:
//
//   value of kind 0 or 1, with a comment:
//     COLUMNS  DESCRIPTION
//      1-14    the value, 5 decimals, right-aligned ("%14.5f"); a value too large for that is
//              written with an exponent in the same 14 columns ("1.E9", "-3.4028235E38")
//     15-19    "   : "
//     20-22    the value's number, right-aligned
//     23       a blank
//     24-      the comment: the texte entry of the value, up to its first ". ." (its first dot
//              kept), else as long as the entry's length
//   value of kind 0 or 1 without a comment: columns 1-22 only
//   value of kind 2 (a text):
//      1-3     the value's number, right-aligned
//      4-5     " :"
//      6-      the text
//   value 44 is always written as 3.0
//
// Reading a line takes its first 100 columns. Kind 0 and 1 read columns 1-14 as a number: blanks
// before and after it are ignored, a blank field reads as 0, anything else (a blank inside, letters,
// asterisks) is damage. Kind 2 takes what follows the first ':' (the whole line when there is none);
// a line holding "0.00000   :  " gives an empty text.
#include "zonefiles/outildat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "zonefiles/litext.h"
#include "zonefiles/liunite.h"
#include "zonefiles/streamlines.h"

namespace tvk {
namespace {

constexpr std::size_t kLineColumns = 100;
constexpr std::size_t kNumberColumns = 14;
constexpr int kAlwaysThree = 44;  // "value 44 is always written as 3.0"
constexpr int kGapValue = 10;     // the value the zone's gap is added to

// Value ranges of each kind; the values not listed are plain numbers.
struct Range {
    int first, last;
};
constexpr Range kLengths[] = {{3, 7},   {9, 20},  {36, 38}, {41, 41},  {43, 43},   {48, 49},  {56, 56},
                              {58, 59}, {71, 72}, {75, 75}, {79, 79},  {91, 95},   {102, 105}, {108, 111}};
constexpr Range kTexts[] = {{61, 69}, {81, 90}, {131, 140}};

// Comment entries of values 1-60, 70-80 and 91-113; the others have none.
constexpr int kComments1[60] = {197, 198, 70,  199, 87,  203, 85,  339, 72,  84,  153, 126, 63,  64,  65,
                                66,  68,  181, 102, 108, 82,  136, 96,  98,  94,  100, 106, 201, 202, 204,
                                205, 206, 207, 200, 228, 229, 230, 231, 176, 252, 253, 254, 255, 258, 266,
                                307, 308, 311, 312, 321, 324, 340, 341, 342, 343, 344, 345, 346, 347, 358};
constexpr int kComments70[11] = {350, 351, 352, 353, 354, 355, 356, 357, 359, 360, 0};
constexpr int kComments91[23] = {361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372,
                                 373, 374, 375, 376, 377, 378, 379, 380, 381, 382, 383};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], int i) {
    return std::any_of(std::begin(ranges), std::end(ranges), [i](Range r) { return i >= r.first && i <= r.last; });
}

std::string trim_right(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The value in "%14.5f", or with an exponent when that does not fit (shortest digits that read
// back as the same single-precision value, exponent without sign or leading zeros); false for a
// value that is not finite.
bool number_field(float value, std::string& field) {
    if (!std::isfinite(value)) return false;
    char text[64];
    int n = std::snprintf(text, sizeof text, "%14.5f", static_cast<double>(value));
    if (n == static_cast<int>(kNumberColumns)) {
        field.assign(text, static_cast<std::size_t>(n));
        return true;
    }
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    std::string s(text, result.ptr);
    std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    int exponent = std::atoi(s.c_str() + e + 1);
    field = mantissa + "E" + std::to_string(exponent);
    field.insert(0, kNumberColumns - std::min(kNumberColumns, field.size()), ' ');
    return field.size() == kNumberColumns;
}

// The "(f14.0)" read of columns 1-14; false when the field is not a number.
bool read_number(std::string_view field, float& value) {
    std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        value = 0.0f;
        return true;
    }
    field = field.substr(first, field.find_last_not_of(' ') + 1 - first);
    std::string text;
    std::size_t i = 0;
    if (field[i] == '+' || field[i] == '-') text += field[i++];
    bool digits = false, point = false;
    for (; i < field.size(); ++i) {
        char c = field[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else break;
        text += c;
    }
    if (!digits) return false;
    if (i < field.size()) {
        char e = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i++])));
        if (e != 'E' && e != 'D') return false;
        text += 'e';
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) text += field[i++];
        if (i == field.size()) return false;
        for (; i < field.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
            text += field[i];
        }
    }
    value = std::strtof(text.c_str(), nullptr);
    return std::isfinite(value);
}

// The comment text of value i.
std::string comment_of(int i) {
    int entry = par_comment(i);
    if (entry == 0) return {};
    LanguageText t = texte_entry(entry);
    std::size_t dots = t.text.find(". .");
    if (dots != std::string::npos) return t.text.substr(0, dots + 1);
    return t.text.substr(0, static_cast<std::size_t>(std::clamp(t.length, 0, static_cast<int>(t.text.size()))));
}

// The line of value i; kTooLong or kWriteError when it cannot be written.
int value_line(const ParArray& par, int i, std::string& line) {
    char number[8];
    std::snprintf(number, sizeof number, "%3d", i);
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (par_kind(i) == kParText) {
        // A line end inside a text would shift every later value by a line.
        if (par.texts[k].find_first_of("\r\n") != std::string::npos) return kWriteError;
        line = trim_right(std::string(number) + " :" + par.texts[k]);
    } else {
        std::string field;
        if (!number_field(par.values[k], field)) return kWriteError;
        line = field + "   : " + number;
        if (par_comment(i) != 0) line = trim_right(line + " " + comment_of(i));
    }
    return line.size() > kLineColumns ? kTooLong : kOk;
}

// Reads line i into the array; kTooLong for a line longer than its 100-column record (its trailing
// blanks aside), which no writer makes: it is refused, never cut.
int read_value(const std::string& whole, int i, ParArray& par) {
    if (const std::size_t last = whole.find_last_not_of(" \t\r"); last != std::string::npos && last >= kLineColumns)
        return kTooLong;
    std::string line = whole.substr(0, kLineColumns);
    const std::size_t k = static_cast<std::size_t>(i - 1);
    if (par_kind(i) == kParText) {
        if (line.find("0.00000   :  ") != std::string::npos) {
            par.texts[k].clear();
        } else {
            std::size_t colon = line.find(':');
            par.texts[k] = trim_right(colon == std::string::npos ? line : line.substr(colon + 1));
        }
        return kOk;
    }
    return read_number(std::string_view(line).substr(0, std::min(line.size(), kNumberColumns)), par.values[k])
               ? kOk
               : kReadError;
}

void zone_scale_and_gap(float& s, float& g) {
    zone_scale(s);
    read_gap(g);
}

template <typename F>
void for_each_length(ParArray& par, F f) {
    for (int i = 1; i <= kParCount; ++i)
        if (par_kind(i) == kParLength) f(par.values[static_cast<std::size_t>(i - 1)]);
}

int failed(ParArray& par, int code) {
    par.values[0] = 0.0f;
    return code;
}

std::string trimmed_name(std::string_view name) {
    std::size_t end = name.find_last_not_of(' ');
    return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The mode a new file gets from the process's file-creation mask.
mode_t new_file_mode() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

int read_path(const std::string& path, ParArray& par) {
    int handle = -1, status = kOk;
    if (path.empty()) return failed(par, kInvalidFilename);
    stream_open(handle, path.c_str(), 1, status);
    if (status != kOk) return failed(par, kInvalidFilename);
    int rc = par_read_lines(handle, par);
    stream_close(handle, status);
    return rc;
}

// Writes a temporary file beside the target and renames it over the target, so that readers only
// ever see the old file or the whole new one.
int write_path(const std::string& path, ParArray& par) {
    load_texts();
    if (path.empty()) return failed(par, kInvalidFilename);
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string_view(".XXXXXX")) temp.push_back(c);
    temp.push_back('\0');
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return failed(par, kInvalidFilename);
    ::fchmod(fd, new_file_mode());
    UniqueFile owner(::fdopen(fd, "w+b"));
    if (!owner) {
        ::close(fd);
        ::unlink(temp.data());
        return failed(par, kInvalidFilename);
    }
    int handle = stream_table_add(owner.get());
    if (handle < 0) {
        owner.reset();
        ::unlink(temp.data());
        return failed(par, kNoMemory);
    }
    std::FILE* file = owner.release();  // the stream table closes it
    int rc = par_write_lines(handle, par);
    if (rc == kOk && (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0)) rc = kWriteError;
    int status = kOk;
    stream_close(handle, status);
    if (rc == kOk && status != kOk) rc = kWriteError;
    if (rc == kOk && std::rename(temp.data(), path.c_str()) != 0) rc = kWriteError;
    if (rc != kOk) {
        ::unlink(temp.data());
        return failed(par, rc);
    }
    return kOk;
}

}  // namespace

int par_kind(int i) {
    if (in_ranges(kTexts, i)) return kParText;
    if (in_ranges(kLengths, i)) return kParLength;
    return kParPlain;
}

int par_comment(int i) {
    if (i >= 1 && i <= 60) return kComments1[i - 1];
    if (i >= 70 && i <= 80) return kComments70[i - 70];
    if (i >= 91 && i <= 113) return kComments91[i - 91];
    return 0;
}

void par_clear(ParArray& par) {
    par.values.fill(0.0f);
    for (std::string& text : par.texts) text.clear();
}

void par_file_dims(int& count, int& width) {
    count = kParCount;
    width = kParTextWidth;
}

int par_read_lines(int stream, ParArray& par) {
    par_clear(par);
    std::string line;
    for (int i = 1; i <= kParCount; ++i) {
        int rc = read_stream_line(stream, line);
        // A short file is one whose writing was cut off: not a usable parameter file.
        if (rc == kEndOfFile) return failed(par, kEndOfFile);
        if (rc != kOk) return failed(par, kReadError);
        if (const int read = read_value(line, i, par); read != kOk) return failed(par, read == kTooLong ? kTooLong : kReadError);
    }
    return kOk;
}

int par_write_lines(int stream, ParArray& par) {
    par.values[kAlwaysThree - 1] = 3.0f;
    std::vector<std::string> lines(kParCount);
    // Every line is made before the first is written, so a value that cannot be written leaves the
    // stream untouched.
    for (int i = 1; i <= kParCount; ++i) {
        int rc = value_line(par, i, lines[static_cast<std::size_t>(i - 1)]);
        if (rc != kOk) return failed(par, rc);
    }
    for (const std::string& line : lines) {
        int status = kOk;
        stream_write_line(stream, line.c_str(), status);
        if (status != kOk) return failed(par, kWriteError);
    }
    return kOk;
}

void par_scale(ParArray& par) {
    float s = 1.0f, g = 0.0f;
    zone_scale_and_gap(s, g);
    par.values[kGapValue - 1] += g;
    if (s != 1.0f) for_each_length(par, [s](float& v) { v *= s; });
}

void par_unscale(ParArray& par) {
    float s = 1.0f, g = 0.0f;
    zone_scale_and_gap(s, g);
    par.values[kGapValue - 1] -= g * s;
    if (s != 1.0f) for_each_length(par, [s](float& v) { v /= s; });
}

int read_par_file(std::string_view name, ParArray& par) { return read_path(trimmed_name(name), par); }
int write_par_file(std::string_view name, ParArray& par) { return write_path(trimmed_name(name), par); }

int read_par_number(int n, ParArray& par) { return read_path(tool_file_path(n, ".par"), par); }
int write_par_number(int n, ParArray& par) { return write_path(tool_file_path(n, ".par"), par); }

int read_par_number_scaled(int n, ParArray& par) {
    int rc = read_par_number(n, par);
    if (rc == kOk) par_scale(par);
    return rc;
}

int write_par_number_unscaled(int n, ParArray& par) {
    par_unscale(par);
    return write_par_number(n, par);
}

int read_par_scaled(ParArray& par) { return read_par_number_scaled(0, par); }

int write_par_scratch(const ParArray& par) {
    ParArray copy = par;
    return write_par_number_unscaled(0, copy);
}

}  // namespace tvk
