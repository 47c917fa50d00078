/*
 * Carries out the template commands that create, combine and remove variables. A handler takes the
 * name on the left of the "=" with read_variable_name, gets its source as a literal, a mark or an
 * expression, builds a gen_value and stores it through set_template_variable; SET with a "$" name
 * writes the environment instead, and UNSET only removes. Inside a gen_value the type number
 * decides which of the vectors reals, ints and texts holds the items, so type, count and vector
 * have to be set together. Bad input ends in geninfo_fail, and the lines after such a call rely on
 * it not returning.
 */
#include "docgen/genassign.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>

#include "docgen/geneval.h"
#include "docgen/genformat.h"
#include "docgen/genmark.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/clock.h"
#include "foundation/crenom.h"
#include "foundation/environ.h"
#include "helpers/linecalc.h"

namespace {

constexpr int kFormattedSource = 4001;  // the text a STRTAB source is formatted into
constexpr std::size_t kDigitsRoom = 255;  // STRTPNUM's digits taken from the line

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Gives line.size() when only blanks are left, so callers have to test the position before they
// index with it. A line end is no blank and stops the scan.
std::size_t skip_blanks(const std::string& line, std::size_t p) {
    while (p < line.size() && is_blank(line[p])) ++p;
    return p;
}

// The rest of the line from p, without its line end.
std::string rest_of_line(const std::string& line, std::size_t p) {
    // substr throws for a start beyond the size, so a position past the end is answered with an
    // empty text first.
    if (p >= line.size()) return "";
    std::size_t end = line.find_first_of("\r\n", p);
    return line.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

bool has_mark(const std::string& text) { return text.find_first_of("$&") != std::string::npos; }

// The single way into the template class for these commands, so the test for an empty name holds
// for each handler that stores a variable.
void set_template_variable(const std::string& name, const gen_value& v) {
    // A name made of blanks and marks only would make a variable that no mark can read.
    if (name.empty()) geninfo_fail(-31, 39, "No variable name");
    set_user_variable(name.c_str(), v, VAR_TEMPLATE);
}

// A mark of a command's source: its name with "&" or "$", toolpath, index, format and separator.
struct SourceMark {
    std::string name;
    std::string format;
    std::string separator;
    int toolpath = 0;
    int index = 0;
    // The value's name: the mark without its "&" or "$"; a plain name as it stands.
    std::string value_name() const {
        return !name.empty() && (name[0] == '&' || name[0] == '$') ? name.substr(1) : name;
    }
};

// The toolpath starts as the current one and changes only if get_keyword finds another in the
// mark. Format and separator are asked for only with with_format; otherwise both stay empty. A
// lone "&" or "$" is refused like a missing name, so callers may read name[0] without a test.
SourceMark read_source(const std::string& line, std::size_t pos, const char* zone, bool with_format) {
    SourceMark m;
    m.toolpath = gen_state().current_toolpath;
    get_keyword(line, pos, m.name, with_format ? &m.format : nullptr, with_format ? &m.separator : nullptr,
                &m.toolpath, m.index, zone);
    if (m.name.empty() || m.value_name().empty()) geninfo_fail(-31, 24);
    return m;
}

// SET's value as the line gives it: the kept text and its type (3 int, 2 real, 4 text).
struct SetValue {
    std::string text;
    int type = 4;
};

// A number needs a digit: a lone "-" or "." stays a text.
int classify(const std::string& chars) {
    // "-12" gives 3 and "1.5" gives 2, while "1-2", "+5" and "1.2.3" give 4: a minus counts only
    // in first place and one point at most is accepted.
    if (chars.empty()) return 4;
    int points = 0;
    bool digit = false;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char c = chars[i];
        if (c >= '0' && c <= '9') digit = true;
        else if (c == '.') ++points;
        else if (!(c == '-' && i == 0)) return 4;
    }
    if (!digit || points > 1) return 4;
    return points == 0 ? 3 : 2;
}

// Builds two copies of the value: v.text keeps the blanks, classified drops them and serves only
// to find the type. For 12" the one quote is put back and the value is the text 12", while "abc"
// in two quotes gives abc.
SetValue read_set_value(const std::string& line, std::size_t p) {
    SetValue v;
    p = skip_blanks(line, p);
    int quotes = 0;
    bool opened = false;
    if (p < line.size() && line[p] == '"') {
        opened = true;
        ++quotes;
        ++p;
    }
    // A "/" opens or closes a mark format, whose double quote (the inch unit) stays.
    bool in_format = false;
    std::string classified;
    for (; p < line.size() && !is_line_end(line[p]); ++p) {
        const char c = line[p];
        // The "/" is kept as part of the text; only the meaning of a following quote changes.
        // Inside a format a quote is neither counted nor removed.
        if (c == '/') in_format = !in_format;
        if (c == '"' && !in_format) {
            ++quotes;
            continue;
        }
        v.text += c;
        if (!is_blank(c)) classified += c;
    }
    // A lone double quote is the inch unit: it stays.
    if (quotes == 1) v.text += '"';
    // One counted quote is enough to make a text, so "12" in quotes is stored as type 4 and not as
    // the integer 12.
    v.type = opened || quotes > 0 ? 4 : classify(classified);
    return v;
}

// Only the vector that belongs to the type is filled. A SET without a value arrives here as type 4
// with an empty text and still makes a variable of one item.
gen_value stored_value(const SetValue& sv) {
    gen_value v;
    v.count = 1;
    v.type = sv.type;
    if (sv.type == 3) {
        v.ints = {text_to_int(sv.text)};
    } else if (sv.type == 2) {
        v.reals = {text_to_real(sv.text)};
    } else {
        v.texts = {sv.text};
    }
    return v;
}

// The separator set of STRTAB: "\n" and "\r" both give a line feed and a carriage return.
std::string separator_set(const std::string& text) {
    // A backslash at the end, or before another character, stands for itself: \x gives the two
    // separators "\" and "x". The backslash has no escape of its own, so two of them followed by n
    // give a backslash, a line feed and a carriage return.
    std::string set;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            set += text[i];
            continue;
        }
        const char e = text[i + 1];
        if (e == 'n' || e == 'r') {
            set += "\n\r";
            ++i;
        } else if (e == 't') {
            set += '\t';
            ++i;
        } else {
            set += '\\';
        }
    }
    return set;
}

// A run of separators counts as one, so "a,,b" split at "," gives "a" and "b" and no empty piece.
// A text of separators only adds nothing, and an empty set adds the whole text as one piece.
void split_into(const std::string& text, const std::string& separators, std::vector<std::string>& pieces) {
    std::size_t p = 0;
    while ((p = text.find_first_not_of(separators, p)) != std::string::npos) {
        std::size_t end = text.find_first_of(separators, p);
        if (end == std::string::npos) end = text.size();
        pieces.push_back(text.substr(p, end - p));
        p = end;
    }
}

// The text of a STRTPNUM value, before its trailing zeros are removed.
std::string toolpath_number_text(const gen_value& v, const std::string& line, std::size_t after_equal) {
    // A real is written with six decimals, 12.5 as "12.500000"; eval_STRTPNUM cuts the zeros
    // afterwards.
    if (v.type == 2) {
        char text[512];
        std::snprintf(text, sizeof text, "%f", static_cast<double>(v.reals[0]));
        return text;
    }
    if (v.type == 3) return tool_number_text(v.ints[0]);
    if (v.type == 4) {
        // A text with a point is kept as it is, since atoi would stop at the point and lose the
        // decimals.
        if (v.texts[0].find('.') != std::string::npos) return v.texts[0];
        return tool_number_text(std::atoi(v.texts[0].c_str()));
    }
    // A mark that expanded to nothing: the digits and points of the line.
    std::string digits;
    for (char c : rest_of_line(line, after_equal)) {
        // Letters, signs and blanks are passed over, not taken as an end: "T12 .5" gives "12.5".
        if ((c < '0' || c > '9') && c != '.') continue;
        if (digits.size() == kDigitsRoom) geninfo_fail(-42, 30, rest_of_line(line, after_equal));
        digits += c;
    }
    return digits;
}

// Appends the items of `more` to `v`, which has the same type.
void append_items(gen_value& v, const gen_value& more) {
    // The total is taken before the vectors grow, so the new items cannot be counted twice. The
    // two arguments must be different objects, because a vector cannot insert a range of itself.
    const int items = value_items(v) + value_items(more);
    v.reals.insert(v.reals.end(), more.reals.begin(), more.reals.end());
    v.ints.insert(v.ints.end(), more.ints.begin(), more.ints.end());
    v.texts.insert(v.texts.end(), more.texts.begin(), more.texts.end());
    v.count = items;
}

}  // namespace

// Blanks inside the name vanish as well, so "my var = 3" names MYVAR. Callers that need a source
// test equal for npos themselves; SET and UNSET accept a line without "=".
std::string read_variable_name(const std::string& line, std::size_t pos, const char* dropped, std::size_t& equal) {
    std::string name;
    equal = std::string::npos;
    for (std::size_t p = pos; p < line.size() && !is_line_end(line[p]); ++p) {
        const char c = line[p];
        if (c == '=') {
            equal = p;
            break;
        }
        // strchr also matches the closing zero of dropped, so a zero byte in the line is left out
        // of the name.
        if (is_blank(c) || std::strchr(dropped, c)) continue;
        name += c;
    }
    upper_case(name);
    return name;
}

std::string with_escapes_restored(std::string text) {
    GenState& s = gen_state();
    const bool saved = s.restore_escapes;
    s.restore_escapes = true;
    restore_escaped_marks(text);
    s.restore_escapes = saved;
    return text;
}

// The type is settled on the written text, before any expansion. If &N expands to 12, SETEVAL A =
// &N therefore stores the text "12" and not an integer.
void eval_SET(const std::string& line, std::size_t pos, const char* directory) {
    std::size_t equal;
    std::string name = read_variable_name(line, pos, "&", equal);
    // A "$" anywhere in the name makes it an environment variable.
    const bool environment = name.find('$') != std::string::npos;
    std::erase(name, '$');
    // Asked before the value is read or expanded, so a refused command has no effect on the
    // environment.
    if (environment) geninfo_check_allowed(("SET $" + name).c_str());
    const SetValue sv = equal == std::string::npos ? SetValue{} : read_set_value(line, equal + 1);
    std::string text = sv.text;
    if (directory && sv.type == 4 && has_mark(text)) text = expand_marks(text, directory);
    if (environment) {
        if (name.empty()) geninfo_fail(-31, 39, "No variable name");
        // Loads the environment catalogue, which Wputenv writes into.
        Wgetenv(name.c_str());
        if (Wputenv(name.c_str(), with_escapes_restored(text).c_str()) != 0)
            geninfo_fail(-43, 39, "Cannot set the environment variable " + name);
    } else {
        // The template variable keeps its hidden escapes; only the environment copy above has them
        // restored.
        SetValue stored = sv;
        stored.text = text;
        set_template_variable(name, stored_value(stored));
    }
    if (directory) gen_trace(1, "Evaluation SETEVAL : '%s' = '%s'\n", name.c_str(), text.c_str());
    else gen_trace(1, "Evaluation SET (%s) : '%s' = '%s'\n", tp_var_type_name(sv.type), name.c_str(), text.c_str());
}

// Works in the order unquote, expand, calculate, store. With &N expanding to 3, "2 * &N" becomes 2
// * 3 and the variable holds the real 6; the result is a real even when it is whole.
void eval_SETOPER(const std::string& line, std::size_t pos, const char* zone) {
    std::size_t equal;
    const std::string name = read_variable_name(line, pos, "&", equal);
    if (equal == std::string::npos) geninfo_fail(-31, 19);
    std::size_t p = skip_blanks(line, equal + 1);
    std::string expression = rest_of_line(line, p);
    if (!expression.empty() && expression[0] == '"') {
        const std::size_t close = expression.find('"', 1);
        // What follows the closing quote is dropped; without a closing quote the whole rest is the
        // expression.
        expression = expression.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    if (has_mark(expression)) expression = expand_marks(expression, zone);
    double value = 0.0;
    if (expression.find_first_not_of(" \t") == std::string::npos) geninfo_fail(-31, 19, expression);
    // A plain number goes to strtod and needs only to begin as one, so "12 mm" gives 12. "-5"
    // holds an operator character and goes to line_calc instead.
    if (expression.find_first_of("+-/*()") == std::string::npos) {
        char* end = nullptr;
        value = std::strtod(expression.c_str(), &end);
        // A value that is no number is refused rather than taken as 0.
        if (end == expression.c_str()) geninfo_fail(-31, 19, expression);
    } else if (line_calc(expression.c_str(), &value) != nullptr) {
        // line_calc answers with a null pointer on success, so anything else is a refusal.
        geninfo_fail(-31, 19, expression);
    }
    // Tested before the cast, because a double outside the range of float has no defined
    // conversion. It also stops the "inf" and "nan" that strtod accepts as numbers.
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        geninfo_fail(-31, 19, expression);
    const float stored = static_cast<float>(value);
    set_template_variable(name, one_real(stored));
    gen_trace(1, "Evaluation SETOPER : '%s' = '%f' (%s)\n", name.c_str(), value, expression.c_str());
}

// Removing a name that is not there is a failure, not a silent success.
void eval_UNSET(const std::string& line, std::size_t pos) {
    std::size_t equal;
    const std::string name = read_variable_name(line, pos, "&", equal);
    if (unset_user_variable(name.c_str(), true) == 0) geninfo_fail(-31, 46, name);
    gen_trace(2, "Evaluation UNSET : %s\n", name.c_str());
}

// An index on the source mark is read but not used: the count is that of the whole list. A source
// without a value gives 0 instead of a failure, so a template can test for an empty list.
void eval_COUNT(const std::string& line, std::size_t pos, const char* zone) {
    std::size_t equal;
    const std::string name = read_variable_name(line, pos, "&", equal);
    if (equal == std::string::npos) geninfo_fail(-31, 24);
    const SourceMark m = read_source(line, equal + 1, zone, false);
    gen_value v;
    get_value(m.value_name().c_str(), zone, m.toolpath, v);
    const int count = v.type == 0 ? 0 : value_items(v);
    set_template_variable(name, one_int(count));
    gen_trace(1, "Evaluation COUNT : Liste [%s] -> %s = %d\n", m.name.c_str(), name.c_str(), count);
}

// With the set [,;] and a source "a,b;;c" the variable becomes the list a, b, c. Without a set the
// only separator is the space.
void eval_STRTAB(const std::string& line, std::size_t pos, const char* zone) {
    // The separators stand before the name: a "[" after the "=" belongs to the source's format.
    std::string separators = " ", written = " ";
    std::size_t name_at = pos;
    const std::size_t open = line.find('[', pos);
    // Without an "=" the find gives npos, which is above open, so the set is still read and the
    // missing "=" is reported further down. An "=" inside the brackets lies after open too and can
    // serve as a separator.
    if (open != std::string::npos && line.find('=', pos) > open) {
        const std::size_t close = line.find(']', open + 1);
        // The "]" has to stand before the line end; a set cannot run on past it.
        if (close == std::string::npos || line.find_first_of("\r\n", open) < close) geninfo_fail(-31, 24);
        written = line.substr(open + 1, close - open - 1);
        separators = separator_set(written);
        name_at = close + 1;
    }
    std::size_t equal;
    const std::string name = read_variable_name(line, name_at, "&", equal);
    if (equal == std::string::npos) geninfo_fail(-31, 24);
    const SourceMark m = read_source(line, equal + 1, zone, true);

    gen_value v;
    if (m.name[0] == '$') {
        const char* value = Wgetenv(m.value_name().c_str());
        if (!value) geninfo_fail(-43, 39, m.name);
        v = one_text(value);
    } else {
        // A source with neither value nor the count -1 is refused.
        get_value(m.value_name().c_str(), zone, m.toolpath, v);
        if (v.type == 0 && v.count != -1) geninfo_fail(-33, 25, m.name);
        if (v.type == 0) {
            v = one_text("");  // a keyword without its record
        } else if (v.type != 4) {
            // A number or a list is written out as its mark would print it, with format, separator
            // and index, and that one text is then split.
            std::string text;
            format_value(m.name, m.format, m.separator, zone, m.toolpath, m.index, text);
            if (static_cast<int>(text.size()) > kFormattedSource) geninfo_fail(-42, 30, m.name);
            v = one_text(text);
        }
    }
    if (v.type != 4 || value_items(v) < 1 || v.texts.empty()) geninfo_fail(-33, 25, m.name);
    // A single text may itself hold marks. Lists of several texts are split as they stand.
    if (value_items(v) == 1 && has_mark(v.texts[0])) v.texts[0] = expand_marks(v.texts[0], zone);

    std::vector<std::string> pieces;
    if (m.index > 0) {
        const int items = static_cast<int>(v.texts.size());
        // An index beyond the list takes the last text: 7 on three texts splits the third. After
        // the formatting above there is one text, so any index lands on it and does not select
        // twice.
        split_into(v.texts[static_cast<std::size_t>(std::min(m.index, items) - 1)], separators, pieces);
    } else {
        for (const std::string& text : v.texts) split_into(text, separators, pieces);
    }
    // The result has at least one item, so an empty source gives a list of one empty text.
    if (pieces.empty()) pieces.emplace_back();
    gen_value list;
    list.type = 4;
    // The count is taken before the move below, which empties pieces.
    list.count = static_cast<int>(pieces.size());
    list.texts = std::move(pieces);
    for (int i = 0; i < list.count; ++i)
        gen_trace(2, "STRTAB %s[%d] = '%s'\n", name.c_str(), i + 1, list.texts[static_cast<std::size_t>(i)].c_str());
    set_template_variable(name, list);
    gen_trace(1, "Evaluation STRTAB : %s [%s] -> %s (%d valeurs)\n", name.c_str(), written.c_str(), m.name.c_str(),
              list.count);
}

// The target's items come first and the source's after them. The target is read with the toolpath
// of the source mark, since its own name carries none.
void eval_MERGE(const std::string& line, std::size_t pos, const char* zone) {
    std::size_t equal;
    const std::string name = read_variable_name(line, pos, "&$", equal);
    if (equal == std::string::npos) geninfo_fail(-31, 24);
    const SourceMark m = read_source(line, equal + 1, zone, false);
    gen_value target, source;
    get_value(name.c_str(), zone, m.toolpath, target);
    get_value(m.value_name().c_str(), zone, m.toolpath, source);
    if (source.type == 0) geninfo_fail(-31, 51, m.name);
    // Each item merged is a step: a list merged into itself doubles every time.
    geninfo_spend_steps(value_items(source));
    // A target without a value simply becomes a copy of the source, with the source's type.
    gen_value merged = source;
    if (target.type != 0) {
        // The source is converted to the target's type, never the other way round, so a list keeps
        // its type however often it is merged into.
        if (source.type != target.type && !value_convert(source, target.type)) geninfo_fail(-33, 50, m.name);
        merged = target;
        append_items(merged, source);
    }
    if (merged.count == -1) merged.count = 1;
    set_template_variable(name, merged);
    gen_trace(1, "Evaluation MERGE : source => '%s' (%d %s), resultat => '%s' (%d %s)\n", m.name.c_str(),
              value_items(source), tp_var_type_name(source.type), name.c_str(), merged.count,
              tp_var_type_name(merged.type));
}

void eval_STRTIME(const std::string& line, std::size_t pos) {
    // Anything after the name is ignored.
    std::size_t equal, end = skip_blanks(line, pos);
    while (end < line.size() && !is_blank(line[end]) && !is_line_end(line[end])) ++end;
    // The line is cut at its end only, so pos still points at the same character.
    const std::string name = read_variable_name(line.substr(0, end), pos, "&$", equal);
    const std::time_t now = tvk::clock_now();
    std::tm local{};
    localtime_r(&now, &local);
    gen_value v;
    v.type = 3;
    // The order year, month, day, hour, minute, second is what templates index, from 1 to 6.
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    v.ints = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    v.count = static_cast<int>(v.ints.size());
    set_template_variable(name, v);
    gen_trace(1, "Evaluation STRTIME : %d %d %d - %dh %dm %ds\n", v.ints[2], v.ints[1], v.ints[0], v.ints[3], v.ints[4],
              v.ints[5]);
}

void eval_STRTPNUM(const std::string& line, std::size_t pos, const char* zone) {
    std::size_t equal;
    const std::string name = read_variable_name(line, pos, "&", equal);
    if (equal == std::string::npos) geninfo_fail(-31, 75);
    gen_value v;
    Get_A_Value(line, equal + 1, zone, v);
    // The raw line goes along because a value of a type other than 2, 3 or 4 is read from its
    // digits. The zeros are cut only behind a point, so "120" stays whole and "0.000" ends as
    // "0.".
    std::string text = toolpath_number_text(v, line, equal + 1);
    // "12.000000" becomes "12.", "12.500000" "12.5".
    if (text.find('.') != std::string::npos)
        while (!text.empty() && text.back() == '0') text.pop_back();
    set_template_variable(name, one_text(text));
    gen_trace(1, "Evaluation STRTPNUM : %s, result in %s\n", text.c_str(), name.c_str());
}

// Pictures are not converted: the commands are read and have no effect.
void eval_BMPTOJPEG(const std::string&, std::size_t) {}
void eval_JPEG(const std::string&, std::size_t) {}
