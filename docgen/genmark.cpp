/*
 * Turns the text of a mark into a name, a selection and a format, and turns a name into a value.
 * get_keyword reads the mark first, and its caller then hands the name, without its leading sign,
 * to get_value. Both meet again inside a mark, since a toolpath, an index or a format may itself
 * be given by a mark and is looked up through get_value. The toolpath defaults to the current one
 * in gen_state(), where the unit letter of the last format read is also left. Malformed input ends
 * in geninfo_fail.
 */
#include "docgen/genmark.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "docgen/geneval.h"
#include "docgen/genkeys.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/environ.h"
#include "foundation/expand.h"

namespace {

// The point and the underscore are absent, so "PT.X" is read as one name and get_value can split
// off the field. The slash is present, so a format or the rest of a path ends the name.
constexpr const char* kNameSeparators = " /,;:'`\n?!*-+=[]{}\"~@#^$&|\\<>\t\r()%";

// strchr also finds the terminating null of the list, so '\0' has to be excluded explicitly.
bool is_separator(char c) { return std::strchr(kNameSeparators, c) != nullptr && c != '\0'; }
// The newline is left out on purpose: skipping blanks must not run past the end of a line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || is_hidden_escape(c);
}

// Gives '\0' past the end, so the scanners can look ahead without a bounds test and treat the end
// as one more stop character.
char at(const std::string& line, std::size_t p) { return p < line.size() ? line[p] : '\0'; }

// Only the upper bound matters, because the caller passes digits without a sign: 9999999999
// becomes 2147483647.
int clamp_to_int(long long n) {
    if (n > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(n);
}

// The number that an "&" mark gives inside parentheses; `otherwise` for a value of another type.
int number_of_mark(const std::string& mark, const char* zone, int otherwise) {
    gen_value v;
    get_value(mark.c_str() + 1, zone, gen_state().current_toolpath, v);
    if (v.type == 0 || v.count == 0) return otherwise;
    // Rounds to the nearest number with halves going up: 2.5 gives 3 and -2.5 gives -2.
    // get_int_argument floors instead.
    if (v.type == 1 || v.type == 2) return floor_to_int(std::floor(v.reals[0] + 0.5));
    if (v.type == 3) return v.ints[0];
    if (v.type == 4) return std::atoi(v.texts[0].c_str());
    return otherwise;
}

// A toolpath or an index inside the parentheses: an "&" mark, or digits and blanks up to ")" or ",".
// `number` is left as it is when neither is there.
std::size_t read_selector(const std::string& line, std::size_t p, const char* zone, int limit, int otherwise,
                          int& number) {
    if (at(line, p) == '&') {
        std::string mark;
        // The mark ends at the first ")" or ",", so it cannot carry a selection of its own. A
        // missing ")" is not noticed here but by the final test in read_selection.
        for (; p < line.size() && line[p] != ')' && line[p] != ','; ++p)
            if (!is_blank(line[p])) mark += line[p];
        if (static_cast<int>(mark.size()) > 254) geninfo_fail(-32, 12, mark);
        upper_case(mark);
        number = number_of_mark(mark, zone, otherwise);
        return p;
    }
    std::string digits;
    for (; p < line.size() && line[p] != ')' && line[p] != ','; ++p) {
        // Blanks are skipped even between digits, so "1 2" reads as 12.
        if (is_blank(line[p])) continue;
        if (!std::isdigit(static_cast<unsigned char>(line[p]))) geninfo_fail(-31, 13);
        digits += line[p];
        // With a limit of 20 at most 19 digits pass; strtoll saturates on what exceeds its range
        // and clamp_to_int then brings it down to an int.
        if (static_cast<int>(digits.size()) >= limit) geninfo_fail(-32, 12);
    }
    if (p >= line.size()) geninfo_fail(-31, 13);  // no closing parenthesis
    if (!digits.empty()) number = clamp_to_int(std::strtoll(digits.c_str(), nullptr, 10));
    return p;
}

// The toolpath and index of "(" toolpath ["," index] ")".
std::size_t read_selection(const std::string& line, std::size_t p, const char* zone, int& toolpath, int& index) {
    const int current = gen_state().current_toolpath;
    toolpath = current;
    index = 0;
    // Without a parenthesis nothing is consumed, and the current toolpath and index 0 stand.
    if (at(line, p) != '(') return p;
    ++p;
    while (is_blank(at(line, p))) ++p;
    // A leading comma keeps the current toolpath: "(,3)" selects index 3 of it.
    if (at(line, p) != ',') p = read_selector(line, p, zone, 20, current, toolpath);
    // Toolpath 0, written out or given by a mark, also means the current one.
    if (toolpath == 0) toolpath = current;
    if (at(line, p) == ',') {
        while (at(line, p) == ',' || is_blank(at(line, p))) ++p;
        p = read_selector(line, p, zone, 254, 0, index);
    }
    if (at(line, p) != ')') geninfo_fail(-31, 13);
    return p + 1;
}

// A real written with "%f" without its trailing zeros (the point stays).
std::string real_text(double x) {
    // "%f" of the largest double takes a little over 300 characters, so 512 hold any value. 12.5
    // becomes "12.5" and 3 becomes "3.".
    char text[512];
    std::snprintf(text, sizeof text, "%f", x);
    std::string t = text;
    if (t.find('.') != std::string::npos)
        while (!t.empty() && t.back() == '0') t.pop_back();
    return t;
}

// A format that holds a mark takes the value of the name after its first "$" or "&".
std::string computed_format(const std::string& format, const char* zone) {
    std::size_t m = format.find_first_of("$&");
    if (m == std::string::npos) return format;
    gen_value v;
    // Everything after the sign is taken as the name, and text before it is dropped. A value that
    // is missing or of a compound type yields "*", the same as no format.
    get_value(format.c_str() + m + 1, zone, gen_state().current_toolpath, v);
    if (v.type == 0 || value_items(v) < 1) return "*";
    if (v.type == 1 || v.type == 2) return real_text(v.reals[0]);
    if (v.type == 3) return std::to_string(v.ints[0]);
    if (v.type == 4) return v.texts[0];
    return "*";
}

// The format between the slashes, with its unit letter and separator.
std::size_t read_format(const std::string& line, std::size_t p, std::string& format, std::string* separator) {
    std::string text, sep;
    // While in_mark is set, an 'm' belongs to the name of the mark and is not taken as the unit
    // letter.
    bool has_sep = false, in_mark = false;
    ++p;
    for (;; ++p) {
        char c = at(line, p);
        if (c == '\0' || c == '\n') geninfo_fail(-31, 14);
        if (c == '/') break;
        if (is_blank(c)) {
            in_mark = false;
        } else if (c == '$' || c == '&') {
            in_mark = true;
            text += c;
        } else if (!in_mark && (c == 'm' || c == '"')) {
            gen_state().mark_unit = c;
        } else if (c == '[') {
            has_sep = true;
            // The brackets have their own loop, so a slash inside them is part of the separator
            // and does not close the format.
            for (++p; at(line, p) != ']'; ++p) {
                char s = at(line, p);
                if (s == '\0' || s == '\n') geninfo_fail(-31, 14);
                if (s != '\\') {
                    sep += s;
                    continue;
                }
                char e = at(line, ++p);
                if (e == '\0' || e == '\n') geninfo_fail(-31, 14);
                if (e == 'n') sep += '\n';
                else if (e == 't') sep += '\t';
                else if (e != ']') sep += e;  // "\]" neither closes nor adds
            }
        } else {
            if (in_mark && !is_name_char(c)) in_mark = false;
            text += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    format = text;
    // Written only when brackets were present, so the caller's default survives otherwise; "[]"
    // gives an empty separator.
    if (separator && has_sep) *separator = sep;
    return p + 1;
}

// The component of a compound value that a field names: the offset of its real or int in an
// item, the stride and the result type; false when the value has no such field.
struct Field {
    const char* name;
    int type;       // value type that has the field
    bool real;      // a real component, else an int (or surface NAME)
    int offset;
    int stride;
    int result;     // result type
};
// Items lie one after another in the value's arrays. "TYPE" occurs for two value types, so a row
// is chosen by type and name together.
constexpr Field kFields[] = {
    {"X", 5, true, 0, 3, 1},     {"Y", 5, true, 1, 3, 1},     {"Z", 5, true, 2, 3, 1},
    {"H", 6, true, 0, 3, 1},     {"L", 6, true, 1, 3, 1},     {"S", 6, true, 2, 3, 1},
    {"DX", 7, true, 0, 3, 1},    {"DY", 7, true, 1, 3, 1},    {"DZ", 7, true, 2, 3, 1},
    {"XMIN", 13, true, 0, 6, 1}, {"XMAX", 13, true, 1, 6, 1}, {"YMIN", 13, true, 2, 6, 1},
    {"YMAX", 13, true, 3, 6, 1}, {"ZMIN", 13, true, 4, 6, 1}, {"ZMAX", 13, true, 5, 6, 1},
    {"TYPE", 13, false, 0, 1, 3},
    {"TYPE", 14, false, 0, 4, 3}, {"STATUS", 14, false, 1, 4, 3}, {"FORMAT", 14, false, 2, 4, 3},
    {"COLOUR", 14, false, 3, 4, 3}, {"NAME", 14, false, 0, 1, 4}, {"ALLOW", 14, true, 0, 1, 1},
    {"I", 15, false, 0, 2, 3},   {"J", 15, false, 1, 2, 3},
};

bool select_field(const gen_value& whole, const std::string& field, gen_value& v) {
    for (const Field& f : kFields) {
        if (f.type != whole.type || field != f.name) continue;
        const int n = value_items(whole);
        v.Clear();
        v.type = f.result;
        v.count = n;
        for (int i = 0; i < n; ++i) {
            // For the second item (i = 1) of a type 5 value, "Z" is element 1 * 3 + 2 = 5. The
            // at() calls below throw if the arrays are shorter than the item count implies.
            std::size_t k = static_cast<std::size_t>(i * f.stride + f.offset);
            if (f.result == 4) v.texts.push_back(whole.texts.at(k));
            else if (f.real) v.reals.push_back(whole.reals.at(k));
            else v.ints.push_back(whole.ints.at(k));
        }
        return true;
    }
    return false;
}

// Steps 1 and 2 of the lookup: a variable, a keyword, a toolpath variable.
void find_named(const char* name, const char* zone, int toolpath, gen_value& v) {
    GetUserVariable(name, toolpath, v);
    if (v.type != 0 || !zone) return;
    Get_JZvariable(name, zone, toolpath, v);
    // A count of -1 means the name is a known keyword without a record, so the search stops there
    // and a toolpath variable of the same name is not consulted.
    if (v.type == 0 && v.count != -1) tp_var_value(name, zone, toolpath, v);
}

}  // namespace

std::size_t get_keyword(const std::string& line, std::size_t pos, std::string& name, std::string* format,
                        std::string* separator, int* toolpath, int& index, const char* zone) {
    // The search stops at the newline, so a mark on a later line is not picked up.
    std::size_t p = line.find_first_of("$&\n", pos);
    const bool mark = p != std::string::npos && line[p] != '\n';
    if (!mark) p = pos;
    while (is_blank(at(line, p))) ++p;
    name.clear();
    if (mark) name += line[p++];
    if (at(line, p) == '(') {
        // A name in parentheses is taken whole, separators included, up to the ")".
        for (++p; p < line.size() && line[p] != ')'; ++p) name += line[p];
        if (p < line.size()) ++p;
    } else {
        for (; p < line.size() && !is_separator(line[p]); ++p) name += line[p];
    }
    if (mark) upper_case(name);

    index = 0;
    if (toolpath) p = read_selection(line, p, zone, *toolpath, index);
    // Has to be cleared before read_format, or the unit of an earlier mark would apply to this
    // one.
    gen_state().mark_unit = 0;
    // Filled rather than assigned from a literal, on which g++ 12's release build warns falsely.
    if (separator) separator->assign(1, ' ');
    if (format) {
        format->assign(1, '*');
        // An environment mark takes no format: "$TVKHOME/gendoc/head.txt" stays a path.
        if (at(line, p) == '/' && !(mark && name[0] == '$')) p = read_format(line, p, *format, separator);
        // A format holding just a unit or a separator, such as "/m/", leaves no text and counts as
        // none.
        if (format->empty()) format->assign(1, '*');
        *format = computed_format(*format, zone);
    }
    gen_trace(2, "Get KeyWord  : %s (outil %d, indice %d), format = %s, espaces = '%s'\n", name.c_str(),
              toolpath ? *toolpath : gen_state().current_toolpath, index, format ? format->c_str() : "",
              separator ? separator->c_str() : "");
    return p;
}

void get_value(const char* name, const char* zone, int toolpath, gen_value& v) {
    // The full name goes first, so a variable whose own name contains a point wins over a field of
    // a compound value.
    find_named(name, zone, toolpath, v);
    const char* point = std::strrchr(name, '.');
    if (v.type == 0 && v.count != -1 && zone && point) {
        std::string base(name, point);
        gen_value whole;
        find_named(base.c_str(), zone, toolpath, whole);
        // An unknown field gives the whole value, and with it the -1 count of a base keyword that
        // has no record.
        if (!select_field(whole, point + 1, v)) v = whole;
    }
    // Brings every empty result to one form, no type and no data, keeping -1 apart from 0 so that
    // callers can still tell the two.
    if (v.count == 0 || (v.type != 0 && v.texts.empty() && v.reals.empty() && v.ints.empty())) {
        int count = v.count == -1 ? -1 : 0;
        v.Clear();
        v.count = count;
    }
}

void expand_text(const std::string& name, std::string& buffer, int length, const char* zone) {
    buffer.clear();
    if (name.empty()) return;
    std::string work = name.substr(0, static_cast<std::size_t>(std::max(length, 0)));
    work.resize(4000, '\0');
    // Works in place on a fixed buffer, hence the padding before the call and the cut at the first
    // null after it. Code -21 is tolerated and the text used as it stands.
    int code = expchaine_str(work.data(), 4000);
    work.resize(std::strlen(work.c_str()));
    if (code != 0 && code != -21) geninfo_fail(code, 39, name);
    std::string marks = expand_marks(work, zone);
    buffer = (marks.empty() ? work : marks).substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

std::size_t Get_A_Value(const std::string& line, std::size_t pos, const char* zone, gen_value& v) {
    std::size_t p = pos;
    while (is_blank(at(line, p))) ++p;
    const bool quoted = at(line, p) == '"';
    if (quoted) ++p;
    std::string text;
    for (;; ++p) {
        char c = at(line, p);
        if (c == '\0' || c == '\n') break;
        if (quoted && c == '"') {
            ++p;
            break;
        }
        if (!quoted && (is_blank(c) || c == '=')) break;
        if (text.size() == 255) geninfo_fail(-32, 12, text);  // refused, never cut
        text += c;
    }
    if (text.empty()) geninfo_fail(-31, 21);

    // Quotes do not force a text: "12" in quotes is still an int. "-4.5" is a real, while "1.2.3",
    // "1e3", "+5" and a lone "-" are texts.
    bool digits = false, only_int = true, only_real = true;
    int points = 0;
    for (char c : text) {
        bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        digits = digits || digit;
        if (!digit && c != '-') only_int = false;
        if (c == '.') ++points;
        else if (!digit && c != '-') only_real = false;
    }
    v.Clear();
    if (digits && only_int) {
        v.type = 3;
        v.ints = {text_to_int(text)};
    } else if (digits && only_real && points == 1) {
        v.type = 2;
        v.reals = {text_to_real(text)};
    } else {
        v.type = 4;
        std::size_t dollar = text.find('$');
        if (dollar != std::string::npos) {
            // The rest of the text is first tried as one variable name; if that is not set, it is
            // kept with its "$" for expchaine_str to expand. The result stays a text even when it
            // consists of digits.
            const char* value = Wgetenv(text.c_str() + dollar + 1);
            std::string buffer = value ? value : text.substr(dollar);
            if (buffer.size() > 255) geninfo_fail(-42, 30, text);
            buffer.resize(256, '\0');
            expchaine_str(buffer.data(), 255);
            text = buffer.c_str();
        } else if (text.find('&') != std::string::npos) {
            text = expand_marks(text, zone);
            // Marks that expand to nothing give a value without type, which get_int_argument
            // refuses.
            if (text.empty()) {
                v.Clear();
                return p;
            }
        }
        v.texts = {text};
    }
    v.count = 1;
    gen_trace(2, "Get_A_Value : '%s' [%s]\n", text.c_str(), tp_var_type_name(v.type));
    return p;
}

std::size_t get_int_argument(const std::string& line, std::size_t pos, const char* zone, int& out) {
    gen_value v;
    std::size_t p = Get_A_Value(line, pos, zone, v);
    // The environment branch of Get_A_Value does not expand "&" marks, so a variable's value may
    // still hold some.
    if (v.type == 4 && v.texts[0].find_first_of("$&") != std::string::npos) v.texts[0] = expand_marks(v.texts[0], zone);
    // Reals are floored, 2.7 to 2 and -2.7 to -3; a text that does not start with a number counts
    // as 0.
    if (v.type == 2) out = floor_to_int(v.reals[0]);
    else if (v.type == 3) out = v.ints[0];
    else if (v.type == 4) out = std::atoi(v.texts[0].c_str());
    else geninfo_fail(-31, 21);
    return p;
}
