// Run-time input and output of the computation programs.
//
// Text units hold lines ended by LF; readers also take CR LF and a last line without a line end.
//
// Binary record stream, one file per unit:
//   OFFSET SIZE DESCRIPTION
//        0    1 0x4B
//        1    * records in the order written, each one or more blocks:
//                 1 byte L: 0x81 for a full block of 128 data bytes that the next block continues,
//                           0 to 128 for the closing block of the record, of L data bytes
//                 the data bytes
//                 1 byte L again (checked against the opening one)
//      end    1 0x82 after the last record: reaching it is the end of the file
// A record holds the items of one write packed one after another: int32 and float32 in 4 bytes,
// float64 in 8, all little-endian. A reader checks every block against the end of the file; a block
// that is cut short, a length byte above 0x82 or a closing byte that differs stops the program.
//
// Direct-access binary records: record n (from 1) at (n - 1) * record length, items packed as above,
// the rest of a record zeros; no header and no framing.

#include "foundation/unitio.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

#include "foundation/byteorder.h"
#include "foundation/cfile.h"
#include "foundation/modstate.h"

namespace tvk {
namespace {

constexpr unsigned char kStreamStart = 0x4B;
constexpr unsigned char kContinued = 0x81;
constexpr unsigned char kStreamEnd = 0x82;
constexpr int kBlock = 128;

enum class Kind { text, binary, direct };

struct Unit {
    Kind kind = Kind::text;                          // what the unit holds
    UniqueFile file;                                 // the open file
    std::string path;                                // the path it was opened on
    int record_length = 0;                           // direct-access: bytes per record
    bool wrote = false;                              // the last transfer was a write: the file ends after it
    bool checked_start = false;                      // binary: the leading 0x4B was checked or written
    bool end_mark = false;                           // binary: the last read ended at the 0x82 end byte
    int last_op = 0;                                 // 1 read, 2 write, 0 none (a seek is due between them)
};

std::map<int, Unit>& units() {
    static std::map<int, Unit> table;
    return table;
}

Unit* find_unit(int unit) {
    auto it = units().find(unit);
    return it == units().end() ? nullptr : &it->second;
}

// Switching between reading and writing needs a seek on a C stream.
void prepare(Unit& u, int op) {
    if (u.last_op != 0 && u.last_op != op) fseeko(u.file.get(), 0, SEEK_CUR);
    u.last_op = op;
}

// Ends the file after the last write: binary streams get their end byte.
bool finish_writes(Unit& u) {
    if (!u.wrote) return true;
    u.wrote = false;
    std::FILE* f = u.file.get();
    prepare(u, 2);
    if (u.kind == Kind::binary && std::fputc(kStreamEnd, f) == EOF) return false;
    if (std::fflush(f) != 0) return false;
    off_t end = ftello(f);
    if (end < 0 || ftruncate(fileno(f), end) != 0) return false;
    if (u.kind == Kind::binary) fseeko(f, end - 1, SEEK_SET);  // before the end byte for further writes
    return true;
}

// ---- console and stop -------------------------------------------------------------------------

ConsoleSink& sink() {
    static ConsoleSink s;
    return s;
}
bool partial_line = false;
bool stop_throws = false;

// ---- number texts -----------------------------------------------------------------------------

template <typename T>
std::string shortest(T v) {
    char text[64];
    T magnitude = v < 0 ? -v : v;
    auto format = (v == 0 || (magnitude >= T(1e-4) && magnitude < T(1e15))) ? std::chars_format::fixed
                                                                          : std::chars_format::scientific;
    auto result = std::to_chars(text, text + sizeof text, v, format);
    std::string s(text, result.ptr);
    if (s.find_first_of(".enai") == std::string::npos) s += ".0";
    return s;
}

std::string item_free_text(const WriteItem& item) {
    if (auto* i = std::get_if<std::int32_t>(&item)) return std::to_string(*i);
    if (auto* f = std::get_if<float>(&item)) return shortest(*f);
    if (auto* d = std::get_if<double>(&item)) return shortest(*d);
    return std::string(std::get<std::string_view>(item));
}

double item_real(const WriteItem& item) {
    if (auto* f = std::get_if<float>(&item)) return *f;
    if (auto* d = std::get_if<double>(&item)) return *d;
    throw std::invalid_argument("a real edit needs a real value");
}

// Right-justifies a number in w columns; one that does not fit is written whole after one blank,
// so that the fields of a line stay apart and can be read back.
std::string fit_number(std::string text, int w) {
    auto width = static_cast<std::size_t>(w);
    if (text.size() > width) {
        // The zero before the point is optional when the field is full.
        std::size_t zero = (text[0] == '-') ? 1 : 0;
        if (text.size() == width + 1 && text.compare(zero, 2, "0.") == 0) text.erase(zero, 1);
    }
    if (text.size() > width) return " " + text;
    return std::string(width - text.size(), ' ') + text;
}

std::string edit_f(double v, int w, int d) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", d, v);
    return fit_number(text, w);
}

// 0.dddE+xx with d digits.
std::string edit_e(double v, int w, int d) {
    d = std::max(d, 1);
    std::string sign = std::signbit(v) ? "-" : "";
    double a = std::fabs(v);
    std::string digits;
    int exponent = 0;
    if (a == 0 || !std::isfinite(a)) {
        if (!std::isfinite(a)) return fit_number(sign + (std::isnan(a) ? "NaN" : "Inf"), w);
        digits.assign(static_cast<std::size_t>(d), '0');
    } else {
        char text[512];
        std::snprintf(text, sizeof text, "%.*e", d - 1, a);  // m.mmme+xx
        std::string s(text);
        std::size_t e = s.find('e');
        digits = s.substr(0, 1) + (d > 1 ? s.substr(2, e - 2) : "");
        exponent = std::atoi(s.c_str() + e + 1) + 1;
    }
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return fit_number(sign + "0." + digits + exp_text, w);
}

std::string edit_i(const WriteItem& item, int w) {
    auto* i = std::get_if<std::int32_t>(&item);
    if (!i) throw std::invalid_argument("an I edit needs an integer value");
    return fit_number(std::to_string(*i), w);
}

std::string edit_a(const WriteItem& item, int w) {
    auto* t = std::get_if<std::string_view>(&item);
    if (!t) throw std::invalid_argument("an A edit needs a text");
    if (w < 0) return std::string(*t);
    auto width = static_cast<std::size_t>(w);
    if (t->size() >= width) return std::string(t->substr(0, width));
    return std::string(width - t->size(), ' ') + std::string(*t);
}

// ---- layouts ----------------------------------------------------------------------------------

struct Edit {
    char kind;            // 'I', 'F', 'E', 'A', 'X' (blanks), '\'' (literal), '/' (new line)
    int w = -1;           // width (-1: A without width)
    int d = 0;            // decimals
    std::string literal;  // text of a literal
};

// Parses "(3F10.3,I6)"-style layouts into a flat list of edits (groups expanded).
std::vector<Edit> parse_layout(std::string_view s, std::size_t& i, bool inner) {
    std::vector<Edit> edits;
    auto number = [&](int fallback) {
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fallback;
        int n = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) n = n * 10 + (s[i++] - '0');
        return n;
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == ' ' || c == ',') {
            ++i;
            continue;
        }
        if (c == ')') {
            ++i;
            if (inner) return edits;
            continue;
        }
        if (c == '\'' || c == '"') {
            char quote = c;
            Edit e{'\'', -1, 0, {}};
            ++i;
            while (i < s.size()) {
                if (s[i] == quote && i + 1 < s.size() && s[i + 1] == quote) {
                    e.literal += quote;
                    i += 2;
                } else if (s[i] == quote) {
                    ++i;
                    break;
                } else {
                    e.literal += s[i++];
                }
            }
            edits.push_back(e);
            continue;
        }
        if (c == '/') {
            edits.push_back({'/', -1, 0, {}});
            ++i;
            continue;
        }
        int repeat = number(1);
        if (i >= s.size()) break;
        char k = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
        if (k == '(') {
            ++i;
            std::vector<Edit> group = parse_layout(s, i, true);
            for (int r = 0; r < repeat; ++r) edits.insert(edits.end(), group.begin(), group.end());
            continue;
        }
        ++i;
        Edit e{k, -1, 0, {}};
        switch (k) {
        case 'X':
            e.w = repeat;
            repeat = 1;
            break;
        case 'A': e.w = number(-1); break;
        case 'I':
            e.w = number(1);
            break;
        case 'F':
        case 'E':
            e.w = number(1);
            if (i < s.size() && s[i] == '.') {
                ++i;
                e.d = number(0);
            }
            break;
        default: throw std::invalid_argument("unknown edit in layout " + std::string(s));
        }
        for (int r = 0; r < repeat; ++r) edits.push_back(e);
    }
    return edits;
}

std::vector<std::string> format_lines(std::string_view layout, std::span<const WriteItem> items) {
    std::size_t i = 0;
    std::vector<Edit> edits = parse_layout(layout, i, false);
    std::vector<std::string> lines(1);
    bool has_data = std::any_of(edits.begin(), edits.end(), [](const Edit& e) { return std::strchr("IFEA", e.kind); });
    std::size_t item = 0;
    for (std::size_t e = 0;; ++e) {
        if (e == edits.size()) {
            // Items left over start a new line from the start of the layout.
            if (item >= items.size() || !has_data) break;
            lines.emplace_back();
            e = 0;
        }
        const Edit& edit = edits[e];
        std::string& line = lines.back();
        switch (edit.kind) {
        case '\'': line += edit.literal; break;
        case 'X': line.append(static_cast<std::size_t>(edit.w), ' '); break;
        case '/': lines.emplace_back(); break;
        default:
            if (item >= items.size()) return lines;  // output ends at the first edit without a value
            const WriteItem& value = items[item++];
            if (edit.kind == 'I') line += edit_i(value, edit.w);
            else if (edit.kind == 'F') line += edit_f(item_real(value), edit.w, edit.d);
            else if (edit.kind == 'E') line += edit_e(item_real(value), edit.w, edit.d);
            else line += edit_a(value, edit.w);
        }
    }
    return lines;
}

// ---- free-form reads --------------------------------------------------------------------------

using LineSource = std::function<int(std::string&)>;

bool parse_int(std::string_view t, std::int32_t& out) {
    std::size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
    if (i == t.size()) return false;
    for (std::size_t k = i; k < t.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
    long long v = 0;
    for (std::size_t k = i; k < t.size(); ++k) {
        v = v * 10 + (t[k] - '0');
        if (v > 2147483648LL) return false;
    }
    if (t[0] == '-') v = -v;
    if (v > 2147483647LL) return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

// A real: sign, digits with an optional point, an optional exponent with E or D.
bool real_text(std::string_view t, std::string& out) {
    out.clear();
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        char c = t[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        out += c;
    }
    if (!digits) return false;
    if (i == t.size()) return true;
    char e = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
    if (e != 'E' && e != 'D') return false;
    out += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
    if (i == t.size()) return false;
    for (; i < t.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        out += t[i];
    }
    return true;
}

bool is_text(const ReadItem& item) { return std::holds_alternative<std::string*>(item); }

// A text item takes the characters as they stand; a number item takes none that were quoted.
bool assign(const ReadItem& item, std::string_view token, bool quoted) {
    if (auto* t = std::get_if<std::string*>(&item)) {
        (*t)->assign(token);
        return true;
    }
    if (quoted) return false;
    if (auto* i = std::get_if<std::int32_t*>(&item)) return parse_int(token, **i);
    std::string text;
    if (!real_text(token, text)) return false;
    if (auto* f = std::get_if<float*>(&item)) **f = std::strtof(text.c_str(), nullptr);
    if (auto* d = std::get_if<double*>(&item)) **d = std::strtod(text.c_str(), nullptr);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool is_separator(char c) { return is_blank(c) || c == ',' || c == '/'; }

// A text between apostrophes or double quotes, the quote doubled inside for itself. It goes on over
// line ends, which are not part of it. pos is at the opening quote and ends after the closing one.
int read_quoted(const LineSource& next_line, std::string& line, std::size_t& pos, std::string& text) {
    const char quote = line[pos++];
    text.clear();
    for (;;) {
        if (pos >= line.size()) {
            int rc = next_line(line);
            if (rc != 0) return rc;
            pos = 0;
            continue;
        }
        char c = line[pos++];
        if (c != quote) {
            text += c;
        } else if (pos < line.size() && line[pos] == quote) {
            text += quote;
            ++pos;
        } else {
            return 0;
        }
    }
}

// Values separated by blanks or commas, on as many lines as they need; the rest of the last line is
// skipped. Two commas in a row leave their item as it was; a slash ends the read. A text item is
// quoted, or a bare word up to the next separator.
int parse_free(const LineSource& next_line, std::span<const ReadItem> items) {
    std::string line;
    int rc = next_line(line);
    if (rc != 0) return rc;
    std::size_t item = 0;
    std::size_t pos = 0;
    bool after_value = false;  // a comma after a value only separates
    while (item < items.size()) {
        while (pos < line.size() && is_blank(line[pos])) ++pos;
        if (pos >= line.size()) {
            rc = next_line(line);
            if (rc != 0) return rc;
            pos = 0;
            continue;
        }
        char c = line[pos];
        if (c == ',') {
            ++pos;
            if (!after_value) ++item;  // a null value
            after_value = false;
            continue;
        }
        if (c == '/') return 0;
        std::size_t end = pos;
        while (end < line.size() && !is_separator(line[end])) ++end;
        std::string_view token(line.data() + pos, end - pos);
        std::size_t value_at = pos;
        after_value = true;
        // r*value repeats a value, r* gives r null values; for a text item a star after anything but
        // a count belongs to the text.
        std::size_t star = token.find('*');
        int repeat = 1;
        std::int32_t r = 0;
        if (star != std::string_view::npos && (parse_int(token.substr(0, star), r) || !is_text(items[item]))) {
            if (r < 1) return kUnitError;
            repeat = r;
            token = token.substr(star + 1);
            value_at += star + 1;
        }
        std::string quoted;
        bool is_quoted = is_text(items[item]) && !token.empty() && (token[0] == '\'' || token[0] == '"');
        if (is_quoted) {
            pos = value_at;
            rc = read_quoted(next_line, line, pos, quoted);
            if (rc != 0) return rc;
            if (pos < line.size() && !is_separator(line[pos])) return kUnitError;
            token = quoted;
        } else {
            pos = end;
        }
        for (int k = 0; k < repeat && item < items.size(); ++k, ++item)
            if ((is_quoted || !token.empty()) && !assign(items[item], token, is_quoted)) return kUnitError;
    }
    return 0;
}

// ---- text lines -------------------------------------------------------------------------------

// One line of a C stream without its line end (CR LF or LF).
int read_file_line(std::FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!any) return std::ferror(f) ? kUnitError : kUnitEnd;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return 0;
}

int read_text_line(Unit& u, std::string& line) {
    if (u.kind != Kind::text) return kUnitError;
    prepare(u, 1);
    return read_file_line(u.file.get(), line);
}

int write_text(Unit& u, std::string_view text) {
    if (u.kind != Kind::text) return kUnitError;
    prepare(u, 2);
    u.wrote = true;
    return std::fwrite(text.data(), 1, text.size(), u.file.get()) == text.size() ? 0 : kUnitError;
}

int write_lines(int unit, const std::vector<std::string>& lines) {
    Unit* u = find_unit(unit);
    if (!u) return kUnitError;
    for (const std::string& line : lines)
        if (write_text(*u, line + "\n") != 0) return kUnitError;
    return 0;
}

// ---- binary records ---------------------------------------------------------------------------

// Items are stored little-endian whatever the machine.
constexpr bool kSwapped = std::endian::native != std::endian::little;

void pack(std::vector<unsigned char>& out, std::span<const WriteItem> items) {
    for (const WriteItem& item : items) {
        std::size_t at = out.size();
        if (auto* i = std::get_if<std::int32_t>(&item)) {
            out.resize(at + 4);
            store_i32(out.data() + at, *i, kSwapped);
        } else if (auto* f = std::get_if<float>(&item)) {
            out.resize(at + 4);
            store_f32(out.data() + at, *f, kSwapped);
        } else if (auto* d = std::get_if<double>(&item)) {
            out.resize(at + 8);
            store_f64(out.data() + at, *d, kSwapped);
        } else {
            throw std::invalid_argument("texts are not written to binary records");
        }
    }
}

// Takes the items from the record's bytes; kUnitError when the record holds fewer.
int unpack(const std::vector<unsigned char>& data, std::span<const ReadItem> items) {
    std::size_t pos = 0;
    for (const ReadItem& item : items) {
        if (is_text(item)) throw std::invalid_argument("texts are not read from binary records");
        std::size_t n = std::holds_alternative<double*>(item) ? 8 : 4;
        if (pos + n > data.size()) return kUnitError;
        const unsigned char* b = data.data() + pos;
        if (auto* i = std::get_if<std::int32_t*>(&item)) **i = load_i32(b, kSwapped);
        else if (auto* f = std::get_if<float*>(&item)) **f = load_f32(b, kSwapped);
        else *std::get<double*>(item) = load_f64(b, kSwapped);
        pos += n;
    }
    return 0;
}

[[noreturn]] void runtime_stop(int unit, const Unit& u, const char* what) {
    stop_line(" *** Run-time error on unit " + std::to_string(unit) + " (" + u.path + "): " + what);
    program_stop();
}

// Checks the leading byte of a binary stream once. An empty file counts as a new one: a write gives
// it its leading byte, a read finds nothing in it and leaves it as it is (the file is an input, and
// may be another program's). false for an empty file read.
bool check_start(int unit, Unit& u, bool writing) {
    if (u.checked_start) return true;
    std::FILE* f = u.file.get();
    prepare(u, 1);
    fseeko(f, 0, SEEK_SET);
    int c = std::fgetc(f);
    if (c == EOF) {
        if (!writing) return false;
        u.checked_start = true;
        prepare(u, 2);
        fseeko(f, 0, SEEK_SET);
        std::fputc(kStreamStart, f);
        u.last_op = 2;
        return true;
    }
    u.checked_start = true;
    if (c != kStreamStart) runtime_stop(unit, u, "not a binary record file");
    return true;
}

}  // namespace

// ---- units ------------------------------------------------------------------------------------

int unit_close(int unit, bool delete_file) {
    Unit* u = find_unit(unit);
    if (!u) return kUnitError;
    bool ok = finish_writes(*u);
    ok = close_file(u->file) && ok;
    std::string path = u->path;
    units().erase(unit);
    if (delete_file && std::remove(path.c_str()) != 0) ok = false;
    return ok ? 0 : kUnitError;
}

void unit_close_all() {
    while (!units().empty()) unit_close(units().begin()->first);
}

const bool state_registered =
    tvk::register_module_state("foundation/unitio", unit_close_all, tvk::ResetOrder::record_files);

namespace {

int open_unit(int unit, const std::string& path, Kind kind, bool create) {
    if (unit < 1 || unit > kMaxUnit) return kUnitError;
    if (find_unit(unit)) unit_close(unit);
    std::FILE* f = nullptr;
    if (!create) {
        f = std::fopen(path.c_str(), "r+b");
        if (!f) f = std::fopen(path.c_str(), "rb");  // a file we may only read
    }
    if (!f && (create || kind == Kind::text)) f = std::fopen(path.c_str(), "w+b");
    if (!f) return kUnitError;
    // Units left open are closed at exit, so that every binary stream gets its end byte.
    static const bool registered = std::atexit(unit_close_all) == 0;
    (void)registered;
    Unit& u = units()[unit];
    u.kind = kind;
    u.file.reset(f);
    u.path = path;
    return 0;
}

}  // namespace

int unit_open_text(int unit, const std::string& path) { return open_unit(unit, path, Kind::text, false); }

int unit_open_binary(int unit, const std::string& path, bool create) {
    if (open_unit(unit, path, Kind::binary, create) != 0) return kUnitError;
    Unit& u = *find_unit(unit);
    if (create) {
        u.checked_start = true;
        if (std::fputc(kStreamStart, u.file.get()) == EOF) return kUnitError;
        u.last_op = 2;
        u.wrote = true;
    }
    return 0;
}

int unit_open_direct(int unit, const std::string& path, int record_length, bool create) {
    if (record_length < 1) return kUnitError;
    if (open_unit(unit, path, Kind::direct, create) != 0) return kUnitError;
    find_unit(unit)->record_length = record_length;
    return 0;
}

bool unit_in_use(int unit) { return find_unit(unit) != nullptr; }

std::string unit_file_name(int unit) {
    Unit* u = find_unit(unit);
    return u ? u->path : std::string();
}

int unit_rewind(int unit) {
    Unit* u = find_unit(unit);
    if (!u) return kUnitError;
    if (!finish_writes(*u)) return kUnitError;
    u->last_op = 0;
    return fseeko(u->file.get(), u->kind == Kind::binary && u->checked_start ? 1 : 0, SEEK_SET) == 0 ? 0 : kUnitError;
}

int unit_line_number(int unit) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::text) return 0;
    std::FILE* f = u->file.get();
    const off_t position = ftello(f);
    if (position <= 0) return 0;
    fseeko(f, 0, SEEK_SET);
    int line = 0, c = EOF;
    for (off_t at = 0; at < position && (c = std::fgetc(f)) != EOF; ++at)
        if (c == '\n') ++line;
    fseeko(f, position, SEEK_SET);
    u->last_op = 0;
    return c == '\n' ? line : line + 1;
}

int unit_seek_end(int unit) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::text) return kUnitError;
    std::FILE* f = u->file.get();
    if (fseeko(f, 0, SEEK_END) != 0) return kUnitError;
    u->last_op = 0;
    off_t end = ftello(f);
    if (end > 0) {
        // A last line without its line end gets one, so that the next line does not join it.
        fseeko(f, end - 1, SEEK_SET);
        int last = std::fgetc(f);
        fseeko(f, 0, SEEK_END);
        if (last != '\n' && write_text(*u, "\n") != 0) return kUnitError;
    }
    return 0;
}

namespace {

int byte_at(std::FILE* f, off_t at) {
    fseeko(f, at, SEEK_SET);
    return std::fgetc(f);
}

// Back to the start of the line before the position.
int backspace_text(Unit& u) {
    std::FILE* f = u.file.get();
    off_t pos = ftello(f);
    if (pos <= 0) return 0;
    // Skip the line end of the line before, then look for the line end before that line.
    off_t p = pos - 1;
    if (byte_at(f, p) != '\n') ++p;
    while (p > 0 && byte_at(f, p - 1) != '\n') --p;
    return fseeko(f, p, SEEK_SET) == 0 ? 0 : kUnitError;
}

// Back over the record before the position, block by block from its last: only the closing block of a
// record has a length byte below 0x81, so a 0x81 before a block is the end of a block of the same record.
int backspace_record(int unit, Unit& u) {
    std::FILE* f = u.file.get();
    off_t p = ftello(f);
    if (p <= 1) return 0;  // at the start: before or just after the leading 0x4B
    bool last_block = true;
    do {
        int length = byte_at(f, p - 1);
        if (length == EOF || length > kContinued || (last_block == (length == kContinued)))
            runtime_stop(unit, u, "bad record length");
        off_t start = p - 2 - (length == kContinued ? kBlock : length);
        if (start < 1) runtime_stop(unit, u, "bad record length");
        if (byte_at(f, start) != length) runtime_stop(unit, u, "record lengths differ");
        p = start;
        last_block = false;
    } while (p > 1 && byte_at(f, p - 1) == kContinued);
    return fseeko(f, p, SEEK_SET) == 0 ? 0 : kUnitError;
}

}  // namespace

int unit_backspace(int unit) {
    Unit* u = find_unit(unit);
    if (!u || u->kind == Kind::direct) return kUnitError;
    if (!finish_writes(*u)) return kUnitError;
    prepare(*u, 1);
    int rc = u->kind == Kind::text ? backspace_text(*u) : backspace_record(unit, *u);
    u->last_op = 0;
    return rc;
}

int unit_read_line(int unit, std::string& line) {
    Unit* u = find_unit(unit);
    return u ? read_text_line(*u, line) : kUnitError;
}

int unit_read_values(int unit, std::span<const ReadItem> items) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::text) return kUnitError;
    return parse_free([u](std::string& line) { return read_text_line(*u, line); }, items);
}

int unit_write_line(int unit, std::string_view line) { return write_lines(unit, {std::string(line)}); }

namespace {

// A file never holds "Inf" or "NaN" where a number is read back: the write stops the program.
void refuse_non_finite(int unit, std::span<const WriteItem> items) {
    for (const WriteItem& item : items) {
        const float* f = std::get_if<float>(&item);
        const double* d = std::get_if<double>(&item);
        if ((f && !std::isfinite(*f)) || (d && !std::isfinite(*d))) {
            const Unit* u = find_unit(unit);
            if (u) runtime_stop(unit, *u, "a number that is not finite cannot be written");
        }
    }
}

}  // namespace

int unit_write_formatted(int unit, std::string_view layout, std::span<const WriteItem> items) {
    refuse_non_finite(unit, items);
    return write_lines(unit, format_lines(layout, items));
}

int unit_write_free(int unit, std::span<const WriteItem> items) {
    refuse_non_finite(unit, items);
    return write_lines(unit, {free_form_line(items)});
}

int unit_write_record(int unit, std::span<const WriteItem> items) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::binary) return kUnitError;
    check_start(unit, *u, true);
    std::vector<unsigned char> data;
    pack(data, items);
    std::vector<unsigned char> framed;
    std::size_t pos = 0;
    while (data.size() - pos > static_cast<std::size_t>(kBlock)) {
        framed.push_back(kContinued);
        framed.insert(framed.end(), data.begin() + static_cast<long>(pos), data.begin() + static_cast<long>(pos) + kBlock);
        framed.push_back(kContinued);
        pos += kBlock;
    }
    auto rest = static_cast<unsigned char>(data.size() - pos);
    framed.push_back(rest);
    framed.insert(framed.end(), data.begin() + static_cast<long>(pos), data.end());
    framed.push_back(rest);
    prepare(*u, 2);
    u->wrote = true;
    return std::fwrite(framed.data(), 1, framed.size(), u->file.get()) == framed.size() ? 0 : kUnitError;
}

int unit_read_record(int unit, std::span<const ReadItem> items) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::binary) return kUnitError;
    if (!check_start(unit, *u, false)) {
        u->end_mark = false;  // nothing at all: no end byte either
        return kUnitEnd;
    }
    u->end_mark = u->wrote;
    if (u->wrote) return kUnitEnd;  // nothing follows the last record written
    prepare(*u, 1);
    std::FILE* f = u->file.get();
    std::vector<unsigned char> data;
    for (bool first = true;; first = false) {
        int length = std::fgetc(f);
        if (length == EOF && first) return kUnitEnd;  // a stream cut after a record ends there
        if (length == kStreamEnd && first) {
            fseeko(f, -1, SEEK_CUR);  // stays at the end
            u->last_op = 0;
            u->end_mark = true;
            return kUnitEnd;
        }
        if (length == EOF || length > kContinued) runtime_stop(unit, *u, "bad record length");
        std::size_t n = length == kContinued ? kBlock : static_cast<std::size_t>(length);
        std::size_t at = data.size();
        data.resize(at + n);
        if (std::fread(data.data() + at, 1, n, f) != n) runtime_stop(unit, *u, "record cut short");
        if (std::fgetc(f) != length) runtime_stop(unit, *u, "record lengths differ");
        if (length != kContinued) break;
    }
    return unpack(data, items);
}

bool unit_at_end_mark(int unit) {
    const Unit* u = find_unit(unit);
    return u && u->kind == Kind::binary && u->end_mark;
}

int unit_write_direct(int unit, int record, std::span<const WriteItem> items) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::direct || record < 1) return kUnitError;
    std::vector<unsigned char> data;
    pack(data, items);
    if (data.size() > static_cast<std::size_t>(u->record_length)) return kUnitError;
    data.resize(static_cast<std::size_t>(u->record_length), 0);
    std::FILE* f = u->file.get();
    u->last_op = 2;
    if (fseeko(f, static_cast<off_t>(record - 1) * u->record_length, SEEK_SET) != 0) return kUnitError;
    return std::fwrite(data.data(), 1, data.size(), f) == data.size() ? 0 : kUnitError;
}

int unit_read_direct(int unit, int record, std::span<const ReadItem> items) {
    Unit* u = find_unit(unit);
    if (!u || u->kind != Kind::direct || record < 1) return kUnitError;
    std::vector<unsigned char> data(static_cast<std::size_t>(u->record_length));
    std::FILE* f = u->file.get();
    u->last_op = 1;
    if (fseeko(f, static_cast<off_t>(record - 1) * u->record_length, SEEK_SET) != 0) return kUnitError;
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) return kUnitError;
    return unpack(data, items);
}

// ---- texts ------------------------------------------------------------------------------------

int read_values(std::string_view text, std::span<const ReadItem> items) {
    bool given = false;
    return parse_free(
        [&](std::string& line) {
            if (given) return int{kUnitEnd};
            given = true;
            line.assign(text);
            return 0;
        },
        items);
}

std::string format_line(std::string_view layout, std::span<const WriteItem> items) {
    std::string out;
    for (const std::string& line : format_lines(layout, items)) {
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

std::string free_form_line(std::span<const WriteItem> items) {
    std::string line = " ";
    for (const WriteItem& item : items) {
        bool number = !std::holds_alternative<std::string_view>(item);
        if (number && line.back() != ' ') line += ' ';
        line += item_free_text(item);
    }
    return line;
}

// ---- console and stop -------------------------------------------------------------------------

void console_text(std::string_view text) {
    if (text.empty()) return;
    if (sink())
        sink()(text);
    else
        std::fwrite(text.data(), 1, text.size(), stdout);
    partial_line = text.back() != '\n';
}

void console_line(std::string_view line) { console_text(std::string(line) + "\n"); }

void console_formatted(std::string_view layout, std::span<const WriteItem> items) {
    for (const std::string& line : format_lines(layout, items)) console_line(line);
}

void console_free(std::span<const WriteItem> items) { console_line(free_form_line(items)); }

void set_console_sink(ConsoleSink s) {
    sink() = std::move(s);
    partial_line = false;
}

namespace {

ConsoleSource& source() {
    static ConsoleSource s;
    return s;
}

int stdin_line(std::string& line) { return read_file_line(stdin, line); }

}  // namespace

int console_read_values(std::span<const ReadItem> items) {
    std::fflush(stdout);  // the prompt first
    partial_line = false;
    return parse_free(source() ? source() : LineSource(stdin_line), items);
}

void set_console_source(ConsoleSource s) { source() = std::move(s); }

void set_stop_throws(bool on) { stop_throws = on; }

namespace {
StopReport& stop_report() {
    static StopReport report;
    return report;
}
}  // namespace

void set_stop_report(StopReport report) { stop_report() = std::move(report); }

void stop_line(std::string_view line) {
    console_line(line);
    if (stop_report()) stop_report()(line);
}

void program_stop(std::string_view text) {
    if (!text.empty() && stop_report()) stop_report()(text);
    std::string shown = text.empty() ? std::string("Stop - Program terminated.") : std::string(text);
    if (partial_line) console_text("\n");
    console_text(shown + "\r\n");
    std::fflush(stdout);
    if (stop_throws) throw ProgramStop{shown};
    std::exit(0);
}

}  // namespace tvk
