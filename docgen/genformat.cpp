/*
 * Turns a mark's value into the text that replaces it. format_value fetches the value, narrows it
 * to one item or takes them all, and joins the item texts with the separator. parse_format reduces
 * the format string to a checked Spec, which the text builders then use in their layouts. Strings
 * go through char_text, which may expand marks nested in them, and the other types through
 * item_text, which converts lengths between millimetres and inches. The units live in the shared
 * GenState: default_unit is read while items are formatted, and mark_unit holds for a single mark.
 */
#include "docgen/genformat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "docgen/geneval.h"
#include "docgen/genmark.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/sformat.h"

namespace {

constexpr int kMaxWidth = 3999;
constexpr float kInch = 25.4f;

// The parts of a format: its flags, W, P and whether a point was given.
struct Spec {
    bool none = true;   // "*": the type's plain layout
    std::string flags;  // printf flags, from "-+ #0"
    int width = 0;      // W
    int precision = 0;  // P
    bool has_point = false;
};

// More than four digits are answered without atoi, whose result is undefined when the number does
// not fit an int; 99999 gives 3999, and so does 5000.
int bounded(const std::string& digits) {
    if (digits.size() > 4) return kMaxWidth;
    return std::min(digits.empty() ? 0 : std::atoi(digits.c_str()), kMaxWidth);
}

// Only [-+ #0]*digits(.digits)? reaches a printf conversion; any other format is "*".
Spec parse_format(const std::string& format) {
    Spec s;
    std::size_t p = 0;
    while (p < format.size() && std::string_view("-+ #0").find(format[p]) != std::string_view::npos) ++p;
    std::size_t d = p;
    while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p]))) ++p;
    std::string precision;
    if (p < format.size() && format[p] == '.') {
        s.has_point = true;
        std::size_t q = ++p;
        while (p < format.size() && std::isdigit(static_cast<unsigned char>(format[p]))) ++p;
        precision = format.substr(q, p - q);
    }
    if (format == "*" || format.empty() || p != format.size()) return s;
    s.none = false;
    s.flags = format.substr(0, d);
    // W is the integer the format starts with, as atoi reads it ("05" is 5, "-5" is -5, "#5" is 0).
    long w = std::strtol(format.c_str(), nullptr, 10);
    s.width = static_cast<int>(std::clamp<long>(w, -kMaxWidth, kMaxWidth));
    s.precision = bounded(precision);
    return s;
}

// "%" flags W "." P "d" of the format (its own text, checked): the layout of a TYPE or a
// non-negative int.
std::string int_with_format(const Spec& s, int n) {
    // W is passed through '*', so the flags are the one piece of template text that enters the
    // conversion string.
    std::string conversion = "%" + s.flags + "*";
    if (s.has_point) return tvk::sformat((conversion + ".*d").c_str(), s.width, s.precision, n);
    return tvk::sformat((conversion + "d").c_str(), s.width, n);
}

// The first letter of a text variable; 'm' is returned when the variable is not text, has no items
// or starts with an empty one.
char first_char(const char* variable) {
    gen_value v;
    GetUserVariable(variable, gen_state().current_toolpath, v);
    return v.type == 4 && value_items(v) >= 1 && !v.texts[0].empty() ? v.texts[0][0] : 'm';
}

float to_unit(float x, char from, char to) {
    if (from == 'm' && to == '"') return x / kInch;
    if (from == '"' && to == 'm') return x * kInch;
    return x;
}

// A real by W and P, with the rule that keeps a negative number within its field.
std::string real_text(double x, const Spec& s) {
    if (s.none) return tvk::sformat("%f", x);
    int w = s.width, p = s.precision;
    // A format with a point but no decimals rounds down, so "5.0" turns 2.7 into 2 and -2.3 into
    // -3, while "5" leaves the rounding to printf and gives 3 for 2.7.
    if (s.has_point && p == 0) x = std::floor(x);
    // The sign needs a column once the whole part fills W digits, and a decimal is given up for
    // it. For -123.4 with "3.1", 123 >= 100, so P drops to 0 and W becomes 5, printing " -123" in
    // the five columns that 3 + 1 + 1 allowed.
    if (x < 0 && w >= 1 && std::floor(-x) >= std::pow(10.0, w - 1)) {
        if (p >= 1) {
            if (--p == 0) w += 2;
        } else {
            --w;
        }
    }
    if (p != 0) return tvk::sformat("%*.*f", w + p + 1, p, x);
    return tvk::sformat("%*.0f", w, x);
}

// A component of a coord, step, vector or box.
std::string component_text(double x, const Spec& s, bool narrow_negative) {
    if (s.has_point && s.precision == 0) x = std::floor(x);
    if (s.precision != 0) return tvk::sformat("%*.*f", s.width + s.precision + 1, s.precision, x);
    int w = s.width;
    if (narrow_negative && x < 0 && w >= 1) --w;
    return tvk::sformat("%*.0f", w, x);
}

std::string int_text(int n, const Spec& s) {
    if (s.none) return tvk::sformat("%d", n);
    if (n >= 0) return int_with_format(s, n);
    // Negative numbers take W and P without the flags: "05" prints 7 as 00007 but pads -7 with
    // blanks.
    if (s.precision >= 1) return tvk::sformat("%*.*d", s.width, s.precision, n);
    return tvk::sformat("%*d", s.width, n);
}

// Text wrapped into lines of P characters within a field of W, the separator between the lines.
std::string wrapped_text(const std::string& text, int w, int p, const std::string& separator, bool last) {
    std::string out;
    const int L = static_cast<int>(text.size());
    const int T = w != 0 ? w : L;
    auto alnum = [&](int i) { return i >= 0 && i < L && std::isalnum(static_cast<unsigned char>(text[i])); };
    int pos = 0, counted = 0;
    while (pos < T) {
        // Takes P characters, then backs up until the cut no longer falls inside a word. With
        // "hello world" and P 7 the cut after "hello w" moves back to "hello ", padded to 7, and
        // "world" makes the second line.
        int n = std::min(T - pos, p);
        if (pos + n >= L || n < 1) {
            n = L - pos;
        } else {
            while (n >= 1 && alnum(pos + n) && alnum(pos + n - 1)) --n;
            if (n == 0) n = std::min(T - pos, p);  // a word longer than a line is cut
        }
        if (n < 1) break;
        out.append(text, static_cast<std::size_t>(pos), static_cast<std::size_t>(n));
        pos += n;
        counted += n;
        if (n < p) {
            out.append(static_cast<std::size_t>(p - n), ' ');
            counted += p - n;
        }
        // The last item is filled out to W with blank lines: "abc" with W 20 and P 5 gives one
        // line of text and three blank ones. Other items end with the separator instead.
        if (pos < std::min(L, T) || !last) {
            out += separator;
        } else {
            while (counted < T) {
                out += separator;
                out.append(static_cast<std::size_t>(p), ' ');
                counted += p;
            }
        }
    }
    return out;
}

std::string char_text(std::string text, const Spec& s, const std::string& separator, bool last, const char* zone) {
    // The depth test ends the recursion of a value that contains its own mark; at the limit the
    // marks stay in the text.
    if (text.find_first_of("$&") != std::string::npos && gen_state().depth < expand_level()) {
        std::string expanded;
        expand_marks_into(text, expanded, kMaxWidth + 1, zone);
        text = expanded;
    }
    if (text.size() > static_cast<std::size_t>(kMaxWidth)) text.resize(kMaxWidth);
    int w = std::abs(s.width);
    int p = w != 0 ? std::min(s.precision, w) : s.precision;
    if (p >= 1) return wrapped_text(text, w, p, separator, last);
    if (w != 0) text.resize(static_cast<std::size_t>(w), ' ');
    return text;
}

// One item of the value; `unit` is the display unit of a dist.
std::string item_text(const gen_value& v, int i, const Spec& s, char unit) {
    GenState& st = gen_state();
    auto k = static_cast<std::size_t>(i);
    switch (v.type) {
    case 1:
        return real_text(to_unit(v.reals[k], st.default_unit, unit), s);
    case 2:
        return real_text(v.reals[k], s);
    case 3:
        return int_text(v.ints[k], s);
    case 5: case 6: case 7: {
        const char display = first_char("DISPLAY_UNIT");
        std::string out;
        for (std::size_t c = 0; c < 3; ++c) {
            double x = to_unit(v.reals[3 * k + c], st.default_unit, display);
            if (c) out += ' ';
            out += s.none ? tvk::sformat("%f", x) : component_text(x, s, true);
        }
        return out;
    }
    case 13: {
        const char display = first_char("DISPLAY_UNIT");
        std::string out = s.none ? tvk::sformat("%d", v.ints[k]) : int_with_format(s, v.ints[k]);
        // The bounds are stored as a min and max pair per axis, so taking 0, 2, 4 and then 1, 3, 5
        // puts the lower corner before the upper one.
        for (std::size_t c : {0, 2, 4, 1, 3, 5}) {  // XMIN YMIN ZMIN XMAX YMAX ZMAX
            double x = to_unit(v.reals[6 * k + c], st.default_unit, display);
            out += ' ';
            out += s.none ? tvk::sformat("%f", x) : component_text(x, s, false);
        }
        return out;
    }
    case 14: {
        const char display = first_char("DISPLAY_UNIT");
        float allow = to_unit(v.reals[k], st.default_unit, display);
        const int* n = &v.ints[4 * k];
        if (s.none) return tvk::sformat("%d %s %f %d %d %d", n[0], v.texts[k].c_str(), allow, n[1], n[2], n[3]);
        return int_with_format(s, n[0]) + " " + v.texts[k] + " " + real_text(allow, s) +
               tvk::sformat(" %*d %*d %*d", s.width, n[1], s.width, n[2], s.width, n[3]);
    }
    case 15: {
        int a = v.ints[2 * k], b = v.ints[2 * k + 1];
        if (s.none) return tvk::sformat("%d %d", a, b);
        if (s.precision >= 1) return tvk::sformat("%*.*d %*.*d", s.width, s.precision, a, s.width, s.precision, b);
        return tvk::sformat("%*d %*d", s.width, a, s.width, b);
    }
    default:
        return tvk::sformat("(%s) NOT IMPLEMENTED ", tp_var_type_name(v.type));
    }
}

}  // namespace

void format_value(const std::string& name, const std::string& format, const std::string& separator,
                  const char* zone, int toolpath, int index, std::string& out) {
    GenState& st = gen_state();
    const std::string bare = name.empty() ? name : name.substr(1);
    gen_value v;
    get_value(bare.c_str(), zone, toolpath, v);
    // An index into a single string means an item within it, so the string is split first, from a
    // copy because v receives the result.
    if (v.type == 4 && v.count == 1 && index >= 1) {
        std::string text = v.texts[0];
        split_string_value(text.c_str(), v);
    }
    // Taken after the split, which can change v.count.
    const int count = v.count == -1 ? (v.type == 0 ? 0 : 1) : v.count;
    if (index > count) index = count;
    const Spec spec = parse_format(format);
    std::string text;
    if (v.type == 0) {
        // A name without a value comes back as a mark in lower case, &FOO as &foo; a count of -1
        // or one of the two list names gives empty text.
        if (v.count != -1 && bare != "WZ_TPLIST" && bare != "WZ_BALIST") {
            std::string lower = bare;
            lower_case(lower);
            text = "&" + lower;
        }
    } else {
        // Stored before the loop because item_text reads default_unit as the unit to convert from.
        if (v.type == 1) st.default_unit = first_char("DEFAULT_UNIT");
        // The mark's letter holds for every item of the mark.
        const char unit = st.mark_unit ? st.mark_unit : first_char("DISPLAY_UNIT");
        const int first = index >= 1 ? index - 1 : 0;
        const int end = index >= 1 ? index : count;
        for (int i = first; i < end; ++i) {
            const bool last = index >= 1 || i == end - 1;
            if (v.type == 4) {
                text += char_text(v.texts[static_cast<std::size_t>(i)], spec, separator, last, zone);
                // With P of 1 or more, the separator is left to wrapped_text.
                if (!last && (spec.precision < 1)) text += separator;
            } else {
                text += item_text(v, i, spec, unit);
                if (!last) text += separator;
            }
        }
    }
    gen_trace(2, "Eval KeyWord '%s' (%s) = %s\n", name.c_str(), tp_var_type_name(v.type), text.c_str());
    // Cleared so that the letter does not carry over to the next mark.
    st.mark_unit = 0;
    out += text;
}
