/*
 * Runs one template command at a time: evaluate_command picks the handler by number, after asking
 * whether the region is being skipped. IF, DO and SWITCH keep their nesting in one static Control,
 * and after a handler returns update_skipped condenses it into the bits of gen_state().skipped
 * that the next command is tested against. A loop repeats by moving the input back to the line
 * after its DO. reset_control_state has to come before a run, because the nesting outlives it, and
 * check_control_closed belongs at its end.
 */
#include "docgen/gencmds.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "docgen/genassign.h"
#include "docgen/geneval.h"
#include "docgen/genexec.h"
#include "docgen/geninclude.h"
#include "docgen/genkeys.h"
#include "docgen/genmark.h"
#include "docgen/genps.h"
#include "docgen/genpsdata.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/environ.h"

namespace {

// The same number indexes kCommandWords in the failure of evaluate_command, so numbers and word
// table have to change together.
enum : int {
    CMD_ENDDO = 0, CMD_DO = 1, CMD_ELSE = 4, CMD_ENDIF = 5, CMD_IF = 6,
    CMD_SWITCH = 13, CMD_CASE = 14, CMD_NOCASE = 15, CMD_ENDSWITCH = 16,
    CMD_SETOPER = 2, CMD_SET = 3, CMD_ENDFILE = 7, CMD_FILE = 8, CMD_STRTAB = 9, CMD_COUNT = 10, CMD_INCLUDE = 11,
    CMD_SETEVAL = 12, CMD_UNSET = 17, CMD_MERGE = 18, CMD_STRTIME = 19, CMD_EXECUTE = 20, CMD_BMPTOJPEG = 29,
    CMD_JPEG = 30, CMD_STRTPNUM = 31,
    CMD_POSTSCRIPT = 21, CMD_PSDATA = 22, CMD_NEWPAGE = 23, CMD_PORTRAIT = 24, CMD_LANDSCAPE = 25,
    CMD_GOTOLINE = 26, CMD_PAGEFOOT = 27, CMD_ENDPS = 28,
};

constexpr int kLevels = 50;  // IF levels 0..49; 50 loops; SWITCH records 0..49

// The defaults describe an empty loop: with count -1 its body is skipped until eval_DO has found
// values. index is 0-based, while marks and element_of count from 1.
struct Loop {
    std::string variable, list;
    long resume = 0;        // input position after the DO line
    int index = 0;          // the value the variable holds
    int count = -1;         // values of the list; -1 for an empty loop
    int saved_toolpath = 0; // OUTIL_COURANT when the DO ran
    int saved_line = 0;
    gen_value values;
};

// A record moves from 1 to 2 at the first match and from 2 to 3 at the next CASE or NOCASE; 3
// lasts until ENDSWITCH.
struct Switch {
    int state = 0;  // 0 free, 1 no CASE matched yet, 2 a branch runs, 3 done or without value
    gen_value value;
};

// The control-flow state of the top-level run, which an INCLUDE shares.
struct Control {
    // Level 0 is the text outside any IF. Its if_state stays 0, because eval_IF raises the level
    // before it writes and ELSE and ENDIF refuse level 0.
    int level = 0;
    int if_state[kLevels] = {};  // 0 evaluated, 1 skipped, -1 inside a skipped region
    bool else_seen[kLevels] = {};
    // A number of open loops, so the innermost is loops[depth - 1]. top below is an index instead,
    // with -1 for no open SWITCH.
    int depth = 0;
    std::vector<Loop> loops = std::vector<Loop>(kLevels);
    int top = -1;
    std::vector<Switch> switches = std::vector<Switch>(kLevels);
};

// One object for the whole process, so nesting left by a run that failed stays until
// reset_control_state replaces it.
Control& control() {
    static Control c;
    return c;
}

// The skip bits that every command and text line tests.
void update_skipped() {
    const Control& c = control();
    // Bit 1 stands for a skipped IF branch, 2 for an empty loop, 4 for an inactive SWITCH branch;
    // 5 means the first and the last together. Looking at the innermost of each kind is enough,
    // because a construct opened inside a skipped one of its kind takes over the skipping.
    int bits = 0;
    if (c.if_state[c.level] != 0) bits |= 1;
    if (c.depth > 0 && c.loops[c.depth - 1].count == -1) bits |= 2;
    if (c.top >= 0 && (c.switches[c.top].state == 1 || c.switches[c.top].state == 3)) bits |= 4;
    gen_state().skipped = bits;
}

// One element of a value: an index above 0 is 1-based and held to the count; 0 is the first.
gen_value element_of(const gen_value& v, int index) {
    const int items = value_items(v);
    if (v.type == 0 || items < 1) return v;
    // Index 9 on four items gives the fourth, and 0 or a negative index the first; i is the
    // 0-based result.
    const int i = (index > items ? items : index < 1 ? 1 : index) - 1;
    gen_value e;
    e.type = v.type;
    e.count = 1;
    // Stops at the end of the source vector, so a value with fewer parts than its count promises
    // gives a short element and no read past the end.
    auto take = [](const auto& from, std::size_t first, std::size_t n, auto& to) {
        for (std::size_t k = first; k < first + n && k < from.size(); ++k) to.push_back(from[k]);
    };
    const auto u = static_cast<std::size_t>(i);
    // The factor is the number of parts per item: the second triple, u = 1, is reals 3 to 5.
    // element_holds uses the same layout, so a change here has to be made there too.
    switch (v.type) {
        case 1: case 2: take(v.reals, u, 1, e.reals); break;
        case 3: take(v.ints, u, 1, e.ints); break;
        case 4: take(v.texts, u, 1, e.texts); break;
        case 5: case 6: case 7: take(v.reals, 3 * u, 3, e.reals); break;
        case 13: take(v.reals, 6 * u, 6, e.reals); take(v.ints, u, 1, e.ints); break;
        case 14: take(v.texts, u, 1, e.texts); take(v.reals, u, 1, e.reals); take(v.ints, 4 * u, 4, e.ints); break;
        case 15: take(v.ints, 2 * u, 2, e.ints); break;
        case 16: take(v.reals, 6 * u, 6, e.reals); break;
        default: return v;
    }
    return e;
}

// A value with a type but no element is taken as no value.
bool has_element(const gen_value& v) { return v.type != 0 && value_items(v) > 0 && v.count != 0; }

std::string expanded(const std::string& text, const char* zone) {
    return text.find_first_of("&$") != std::string::npos ? expand_marks(text, zone) : text;
}

// Whether "a op b" holds for one pair of numbers; (-31, 4) for an operator outside the table.
template <typename T>
int test_numbers(int op, T a, T b) {
    // The answer is 0 when the test holds and 1 when it does not, as with a comparison function.
    // element_holds has it the other way round.
    bool held = false;
    // op is a position in kOperators, where ">=" and "=>" are 4 and 5 and "<=" and "=<" are 6 and
    // 7.
    switch (op) {
        case 0: held = a == b; break;
        case 1: held = a != b; break;
        case 2: held = a > b; break;
        case 3: held = a < b; break;
        case 4: case 5: held = a >= b; break;
        case 6: case 7: held = a <= b; break;
        default: geninfo_fail(-31, 4);
    }
    return held ? 0 : 1;
}

// The types whose elements compare: the numbers, texts and triples, ppercage, surface and 2_int.
bool comparable(int type) { return (type >= 1 && type <= 7) || (type >= 13 && type <= 15); }

}  // namespace

int test_int(int op, int a, int b) { return test_numbers(op, a, b); }
int test_real(int op, double a, double b) { return test_numbers(op, a, b); }

int test_string(int op, const std::string& a, const std::string& b, const char* zone) {
    // Both sides are expanded first, so a variable whose text is itself a mark is compared by what
    // the mark stands for.
    const std::string x = expanded(a, zone), y = expanded(b, zone);
    if (op == 0) return x == y ? 0 : 1;
    if (op == 1) return x != y ? 0 : 1;
    // The ordering operators compare the lengths of the texts, not their contents.
    return test_numbers(op, x.size(), y.size());
}

// Gives 1 when the test holds, 0 when it fails and -1 for a type that cannot be compared. Only
// a.type is looked at, so the caller has to bring both values to the same type.
int element_holds(int op, const gen_value& a, int i, const gen_value& b, int j, const char* zone) {
    const auto ui = static_cast<std::size_t>(i), uj = static_cast<std::size_t>(j);
    // Every component of the two elements; a component that is not there fails the test.
    auto reals = [&](std::size_t stride, std::size_t n) {
        // All n components must pass: (1,2,3) < (2,3,3) fails at the third. The index test comes
        // first in the condition and guards the reads behind it.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t x = stride * ui + k, y = stride * uj + k;
            if (x >= a.reals.size() || y >= b.reals.size() || test_real(op, a.reals[x], b.reals[y]) != 0) return false;
        }
        return true;
    };
    auto ints = [&](std::size_t stride, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t x = stride * ui + k, y = stride * uj + k;
            if (x >= a.ints.size() || y >= b.ints.size() || test_int(op, a.ints[x], b.ints[y]) != 0) return false;
        }
        return true;
    };
    auto text = [&] {
        return ui < a.texts.size() && uj < b.texts.size() && test_string(op, a.texts[ui], b.texts[uj], zone) == 0;
    };
    switch (a.type) {
        case 1: case 2: return reals(1, 1);
        case 3: return ints(1, 1);
        case 4: return text();
        case 5: case 6: case 7: return reals(3, 3);
        case 13: return ints(1, 1) && reals(6, 6);
        case 14: return ints(4, 4) && text() && reals(1, 1);
        case 15: return ints(2, 2);
        // Type 16 ends here, although element_of can cut an element from it.
        default: return -1;
    }
}

int values_compare(const gen_value& first, const gen_value& second, int op) {
    // Two values without a type do not match each other, so a CASE without a value cannot select a
    // branch.
    if (first.type != second.type || first.type == 0) return 0;
    const int n = value_items(first);
    // Lists match only at equal length; a list of three does not match its own first element.
    if (!comparable(first.type) || n != value_items(second)) return 0;
    for (int i = 0; i < n; ++i)
        if (element_holds(op, first, i, second, i, gen_state().zone_dir.c_str()) != 1) return 0;
    return 1;
}

namespace {

// The position is the operator number that test_numbers switches on, so the order is fixed. No
// entry is longer than two characters, which is the most eval_IF reads.
const char* const kOperators[] = {"==", "!=", ">", "<", ">=", "=>", "<=", "=<"};

// The mark at or after pos: its name (with "&" or "$"), toolpath and index.
struct Mark {
    std::string name;
    int toolpath = 0;
    int index = 0;
    std::size_t end = 0;
};

// end is where get_keyword stopped; eval_IF looks for its operator from there and eval_DO for the
// "IN".
Mark read_mark(const std::string& line, std::size_t pos, const char* zone) {
    Mark m;
    m.toolpath = gen_state().current_toolpath;
    m.end = get_keyword(line, pos, m.name, nullptr, nullptr, &m.toolpath, m.index, zone);
    return m;
}

// The value of a mark: "&" names a value, "$" an environment text.
gen_value mark_value(const Mark& m, const char* zone) {
    gen_value v;
    if (m.name.find('&') != std::string::npos) {
        const std::string name = m.name.substr(m.name.find('&') + 1);
        get_value(name.c_str(), zone, m.toolpath, v);
    } else {
        std::string text;
        expand_text(m.name, text, 4000, zone);
        const char* env = std::getenv(m.name.substr(m.name.find('$') + 1).c_str());
        // The expanded text counts only when the name is set, in the process environment or
        // through Wgetenv. Otherwise v keeps type 0 and the mark has no value.
        if (env || Wgetenv(m.name.substr(m.name.find('$') + 1).c_str())) {
            v.type = 4;
            v.count = 1;
            v.texts = {text};
        }
    }
    if (!has_element(v)) return gen_value();
    // An IF or a SWITCH works on one element, so a mark without an index stands for the first item
    // of its list.
    return element_of(v, m.index);
}

bool is_defined(const Mark& m, const char* zone) {
    if (m.name.find('&') == std::string::npos) {
        const std::string name = m.name.substr(m.name.find('$') + 1);
        const char* value = Wgetenv(name.c_str());
        return value != nullptr;
    }
    const std::string name = m.name.substr(m.name.find('&') + 1);
    // A user variable of any class counts as defined, even if its value has no element. Only other
    // names need a value that get_value can deliver.
    if (user_variable_class(name.c_str()) != VAR_FREE) return true;
    gen_value v;
    get_value(name.c_str(), zone, m.toolpath, v);
    return v.type != 0 && v.count != 0 && has_element(v);
}

// The literal second operand of an IF.
gen_value if_literal(const std::string& rest, bool text_first) {
    // kept becomes the value and classed decides the type. Blanks survive in kept only between
    // quotes, and nothing after the closing quote is added to it; classed collects the non-blank
    // characters of the whole rest.
    std::string kept, classed;
    bool quoting = false, closed = false, quote_seen = false;
    std::size_t first_quote = std::string::npos;
    for (std::size_t i = 0; i < rest.size() && rest[i] != '\n' && rest[i] != '\r'; ++i) {
        const char c = rest[i];
        if (c == '"') {
            // Recorded as a position in classed, so that it can be compared with the position of
            // the point found there.
            if (first_quote == std::string::npos) first_quote = classed.size();
            quote_seen = true;
            if (quoting) closed = true;
            quoting = !quoting;
            continue;
        }
        if (c != ' ' && c != '\t') classed += c;
        if (closed) continue;
        if (quoting || (c != ' ' && c != '\t')) kept += c;
    }
    bool numeric = !classed.empty() || true;
    int points = 0;
    for (std::size_t i = 0; i < classed.size(); ++i) {
        const char c = classed[i];
        if (c == '-' && i == 0) continue;
        if (c == '.') ++points;
        else if (c < '0' || c > '9') numeric = false;
    }
    if (points > 1) numeric = false;
    gen_value v;
    v.count = 1;
    const std::size_t point = classed.find('.');
    // A number followed by the inch sign is still a number: for 2.5" the point is at 1 and the
    // quote at 3, which gives the real 2.5. For "2.5" in quotes the quote is at 0 and the value
    // stays a text.
    const bool before_quote_point = point != std::string::npos && point < first_quote;
    const bool before_quote_minus = !classed.empty() && classed[0] == '-' && first_quote != 0;
    // Against a text the literal stays a text, so 007 keeps its zeros. Otherwise -3 becomes the
    // integer -3, while 3" with neither point nor minus remains the text 3.
    if (!text_first && numeric && !quote_seen && point == std::string::npos) {
        v.type = 3;
        v.ints = {std::atoi(kept.c_str())};
    } else if (!text_first && numeric && (before_quote_point || before_quote_minus)) {
        v.type = 2;
        v.reals = {static_cast<float>(std::strtod(kept.c_str(), nullptr))};
    } else {
        v.type = 4;
        v.texts = {kept};
    }
    return v;
}

// Whether "a op b" holds, the types reconciled first; (-31, 4) when they cannot be.
bool if_holds(int op, gen_value a, gen_value b, const char* zone) {
    // The number is put into reals before the old vectors are cleared, since it is read from them.
    // A text that is no number gives 0.
    auto to_real = [](gen_value& v, int type) {
        if (v.type == 3) v.reals = {static_cast<float>(v.ints.empty() ? 0 : v.ints[0])};
        else if (v.type == 4) v.reals = {static_cast<float>(std::strtod(v.texts.empty() ? "" : v.texts[0].c_str(), nullptr))};
        v.ints.clear();
        v.texts.clear();
        v.type = type;
    };
    auto to_int = [](gen_value& v) {
        v.ints = {std::atoi(v.texts.empty() ? "" : v.texts[0].c_str())};
        v.texts.clear();
        v.type = 3;
    };
    // Types 1 and 2 both keep their number in reals, so changing the type number is the whole
    // conversion.
    if (a.type == 1 && b.type == 2) a.type = 2;
    else if (a.type == 2 && b.type == 1) b.type = 2;
    // An integer is raised to the real's type, so 2 against 2.5 is not cut down to an integer
    // comparison.
    if (a.type == 3 && (b.type == 1 || b.type == 2)) to_real(a, b.type);
    else if ((a.type == 1 || a.type == 2) && b.type == 3) to_real(b, a.type);
    // A text follows the type of the number it meets: "2.5" against an integer goes through atoi
    // and counts as 2, against a type 2 real it counts as 2.5.
    if (a.type != b.type && a.type != 0 && b.type != 0) {
        // A text becomes a real, never a dist.
        if (a.type == 4 && (b.type == 1 || b.type == 2)) to_real(a, 2);
        else if (a.type == 4 && b.type == 3) to_int(a);
        else if (b.type == 4 && (a.type == 1 || a.type == 2)) to_real(b, 2);
        else if (b.type == 4 && a.type == 3) to_int(b);
    }
    // A coordinate against one number: every component is compared with it.
    if (a.type >= 5 && a.type <= 7 && (b.type >= 1 && b.type <= 3)) {
        // The number is spread over three components, so (5,6,7) > 3 is tested against (3,3,3).
        // This works only with the coordinate as first operand; the other way round the types
        // differ and the test is refused.
        const float x = b.type == 3 ? static_cast<float>(b.ints.empty() ? 0 : b.ints[0]) : b.reals.empty() ? 0.0f : b.reals[0];
        b.type = a.type;
        b.ints.clear();
        b.reals.assign(3, x);
    }
    // An operand without a value is refused here and not taken as false, so a template has to ask
    // with a plain IF and the mark alone whether a name is defined.
    if (a.type != b.type || a.type == 0) {
        std::printf("\n\t(IF) %s != %s\n", tp_var_type_name(a.type), tp_var_type_name(b.type));
        geninfo_fail(-31, 4);
    }
    // Index 0 on both sides, because mark_value and if_literal have already reduced the operands
    // to one element.
    const int held = element_holds(op, a, 0, b, 0, zone);
    if (held < 0) geninfo_fail(-31, 4);
    return held == 1;
}

void eval_IF(const std::string& line, std::size_t pos, const char* zone) {
    Control& c = control();
    // Level 49 is the last one, as if_state and else_seen have entries 0 to 49.
    if (c.level + 1 >= kLevels) geninfo_fail(-42, 8);
    const int enclosing = c.if_state[c.level];
    ++c.level;
    c.else_seen[c.level] = false;
    // Inside a skipped branch the line is not even read: its marks may be undefined there. The
    // level is still counted, so that the matching ENDIF closes this IF and not the outer one.
    if (enclosing != 0) {
        c.if_state[c.level] = -1;
        return;
    }
    c.if_state[c.level] = 1;  // until the test is decided
    if (line.find_first_of("&$", pos) == std::string::npos) geninfo_fail(-31, 9);
    const Mark first = read_mark(line, pos, zone);
    std::size_t p = first.end;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    bool result;
    // A mark with nothing behind it asks whether the name is defined; no value is compared.
    if (p >= line.size() || line[p] == '\n' || line[p] == '\r') {
        result = is_defined(first, zone);
    } else {
        std::string op_text;
        while (p < line.size() && op_text.size() < 2 && std::strchr("!=><", line[p])) op_text += line[p++];
        int op = -1;
        // A single "=" or "!" is in no entry, leaves op at -1 and is refused below.
        for (int i = 0; i < 8; ++i)
            if (op_text == kOperators[i]) op = i;
        if (op < 0) geninfo_fail(-31, 4);
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        const gen_value a = mark_value(first, zone);
        const std::string rest = line.substr(p);
        // A "&" or "$" anywhere in the rest makes the second operand a mark, even between quotes;
        // the literal rules apply only without one.
        gen_value b = rest.find_first_of("&$") != std::string::npos ? mark_value(read_mark(line, p, zone), zone)
                                                                   : if_literal(rest, a.type == 4);
        result = if_holds(op, a, b, zone);
    }
    c.if_state[c.level] = result ? 0 : 1;
    gen_trace(1, "Evaluation IF --> %s (level %d)\n", result ? "VRAI" : "FAUX", c.level);
}

void eval_ELSE() {
    Control& c = control();
    // An ELSE outside any IF would skip the rest of the template without a word.
    if (c.level == 0) geninfo_fail(-31, 10);
    if (c.else_seen[c.level]) geninfo_fail(-31, 17);
    c.else_seen[c.level] = true;
    const int old = c.if_state[c.level];
    // -1 stays as it is: an IF inside a skipped branch must not come to life through its ELSE.
    // Otherwise 0 and 1 change places.
    if (old != -1) c.if_state[c.level] = old == 0 ? 1 : 0;
    gen_trace(1, "Evaluation ELSE : %s -> %s (level %d)\n", old == 0 ? "VRAI" : "FAUX",
              c.if_state[c.level] == 0 ? "VRAI" : "FAUX", c.level);
}

void eval_ENDIF() {
    Control& c = control();
    if (c.level == 0) geninfo_fail(-31, 10);
    // The slot is cleared before the level drops; from then on the state of the enclosing IF
    // decides.
    c.if_state[c.level] = 0;
    --c.level;
    gen_trace(1, "Evaluation ENDIF : level %d -> %d\n", c.level + 1, c.level);
}

// OUTIL_COURANT and BATCH_COURANT are set through their variables, which the templates read.
void set_current(const char* name, int number) {
    gen_value v;
    v.type = 3;
    v.count = 1;
    v.ints = {number};
    set_user_variable(name, v, VAR_INTERNAL);
}

// The index is 0-based and element_of counts from 1, where 0 would also mean the first. Walking
// through WZ_TPLIST or WZ_BALIST also moves the current toolpath or batch number, so marks in the
// body refer to the item of this turn.
void set_loop_variable(const Loop& l) {
    const gen_value e = element_of(l.values, l.index + 1);
    set_user_variable(l.variable.c_str(), e, VAR_INTERNAL);
    if (l.list == "WZ_TPLIST" && !e.ints.empty()) set_current("OUTIL_COURANT", e.ints[0]);
    if (l.list == "WZ_BALIST" && !e.ints.empty()) set_current("BATCH_COURANT", e.ints[0]);
}

void eval_DO(const std::string& line, std::size_t pos, const char* zone) {
    Control& c = control();
    GenState& s = gen_state();
    if (c.depth >= kLevels) geninfo_fail(-42, 5);
    // The reference stays good through the function, because DO reuses a slot of a vector made
    // with all its 50 records and does not grow it.
    Loop& l = c.loops[c.depth];
    l = Loop();
    // ENDDO returns to this place, behind the DO line, so the DO itself is evaluated once for all
    // turns.
    l.resume = s.after_line;
    l.saved_line = s.line_number;
    l.saved_toolpath = s.current_toolpath;
    const bool enclosing_empty = c.depth > 0 && c.loops[c.depth - 1].count == -1;
    ++c.depth;
    // A loop inside an empty loop is opened with count -1 and without names, only so that its own
    // ENDDO finds a record to close.
    if (enclosing_empty) return;
    // A variable or a list written without its "&" is refused rather than guessed at.
    const std::size_t amp = line.find('&', pos);
    if (amp == std::string::npos) geninfo_fail(-31, 6);
    const Mark variable = read_mark(line, amp, zone);
    l.variable = variable.name.substr(1);
    int toolpath = s.current_toolpath;
    l.list = "WZ_TPLIST";
    // The search starts behind the variable's mark, so an "IN" within the variable name is not
    // taken for the keyword.
    const std::size_t in = line.find("IN", variable.end);
    if (in != std::string::npos) {
        const std::size_t list_amp = line.find('&', in);
        if (list_amp == std::string::npos) geninfo_fail(-31, 6);
        const Mark list = read_mark(line, list_amp, zone);
        l.list = list.name.substr(1);
        toolpath = list.toolpath;
    }
    gen_value values;
    get_value(l.list.c_str(), zone, toolpath, values);
    if (!has_element(values)) {
        gen_trace(1, "\nEvaluation DO : params -> Keyword = '%s'\tListname = '%s' => no values\n", l.variable.c_str(),
                  l.list.c_str());
        // Empty names tell ENDDO that no variable was set and none has to be removed. count is
        // still -1 here, so the body is skipped.
        l.variable.clear();
        l.list.clear();
        return;
    }
    // The loop runs on its own copy, so a body that changes the list alters neither the number of
    // turns nor the items of later ones.
    l.values = values;
    l.count = value_items(values);
    set_loop_variable(l);
    gen_trace(1, "Evaluation DO : %s (%s) [Liste %s -> %d valeur(s)]\n", l.variable.c_str(),
              tp_var_type_name(values.type), l.list.c_str(), l.count);
}

void eval_ENDDO() {
    Control& c = control();
    GenState& s = gen_state();
    if (c.depth == 0) geninfo_fail(-31, 7);
    // The loop is taken off first and put back at the end if there is another turn. With three
    // values DO runs index 0, ENDDO sets 1 and then 2, and at 3 the loop is over.
    Loop& l = c.loops[--c.depth];
    ++l.index;
    if (l.count == -1 || l.index >= l.count) {
        // A loop variable that is gone by now, for example after an UNSET in the body, is a
        // failure.
        if (!l.variable.empty() && unset_user_variable(l.variable.c_str(), false) == 0) geninfo_fail(-31, 49);
        // The toolpath from before the DO comes back only if it was not 0 and the body or the list
        // has moved it.
        if (l.count != -1 && l.saved_toolpath != 0 && l.saved_toolpath != s.current_toolpath)
            set_current("OUTIL_COURANT", l.saved_toolpath);
        gen_trace(1, "Evaluation ENDDO : Fin de boucle (indice %d)\n", l.index);
        l = Loop();
        return;
    }
    // A position that cannot be restored is fatal only for input_kind 1; for other kinds the loop
    // goes on.
    if (!input_set_position(l.resume) && s.input_kind == 1) geninfo_fail(-25, 6);
    // The line number goes back together with the input position, so that both describe the same
    // line.
    s.line_number = l.saved_line;
    set_loop_variable(l);
    gen_trace(1, "Evaluation ENDDO : Valeur suivante (%d) de %s --> %s\n", l.index, l.list.c_str(), l.variable.c_str());
    ++c.depth;
}

void eval_SWITCH(const std::string& line, std::size_t pos, const char* zone) {
    Control& c = control();
    if (c.top + 1 >= kLevels) geninfo_fail(-42, 52);
    // A SWITCH in an inactive branch starts as done, so none of its CASE lines and not even its
    // NOCASE can run.
    const bool enclosing_inactive = c.top >= 0 && (c.switches[c.top].state == 1 || c.switches[c.top].state == 3);
    Switch& w = c.switches[++c.top];
    w = Switch();
    if (enclosing_inactive) {
        w.state = 3;
        return;
    }
    w.state = 1;
    const Mark m = read_mark(line, pos, zone);
    // Only a "&" mark can be switched on; a "$" name gives no value. Without a value the state
    // becomes 3, and NOCASE does not run either.
    gen_value v = m.name.find('&') != std::string::npos ? mark_value(m, zone) : gen_value();
    if (!has_element(v)) {
        w.state = 3;
        gen_trace(1, "\nEvaluation SWITCH [%d] : Keyword = '%s' => no values\n", c.top, m.name.c_str());
        return;
    }
    w.value = v;
    gen_trace(1, "\nEvaluation SWITCH [%d] : Keyword = '%s' (%s)\n", c.top, m.name.c_str(), tp_var_type_name(v.type));
}

// detail is the failure number of the caller: 53 for CASE and NOCASE, 54 for ENDSWITCH.
Switch& open_switch(int detail) {
    Control& c = control();
    if (c.top < 0 || c.switches[c.top].state == 0) geninfo_fail(-31, detail);
    return c.switches[c.top];
}

// The value of a CASE line.
gen_value case_value(const std::string& line, std::size_t pos, const char* zone) {
    std::string rest = line.substr(pos);
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
    gen_value v;
    v.count = 1;
    // Without marks the text alone decides the type, quotes or not: "12" in quotes gives the
    // integer 12 here, unlike in an IF. eval_CASE converts it to the type of the SWITCH anyway.
    if (rest.find_first_of("$&") == std::string::npos) {
        std::string text = rest;
        if (!text.empty() && text[0] == '"') {
            const std::size_t close = text.find('"', 1);
            text = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        }
        if (text.size() > 255) geninfo_fail(-42, 30);
        if (text.empty()) geninfo_fail(-31, 21);
        int points = 0;
        bool digits_only = true;
        for (char ch : text) {
            if (ch == '.') ++points;
            else if ((ch < '0' || ch > '9') && ch != '-') digits_only = false;
        }
        if (digits_only && points == 0) { v.type = 3; v.ints = {std::atoi(text.c_str())}; }
        else if (digits_only && points == 1) { v.type = 2; v.reals = {static_cast<float>(std::strtod(text.c_str(), nullptr))}; }
        else { v.type = 4; v.texts = {text}; }
    } else if (rest[0] == '"') {
        // With marks between the quotes the content stays a text; the marks are replaced in the
        // last step of the function.
        const std::size_t close = rest.find('"', 1);
        v.type = 4;
        v.texts = {rest.substr(1, close == std::string::npos ? std::string::npos : close - 1)};
    } else if (rest.find('$') != std::string::npos &&
               (rest.find('&') == std::string::npos || rest.find('$') < rest.find('&'))) {
        // A "$" that comes before any "&" leads here, and the name ends at the first space.
        std::string name = rest.substr(rest.find('$'));
        name = name.substr(0, name.find(' '));
        // An environment name that is set nowhere gives no value, which no CASE matches.
        std::string text;
        // Only the code -43 is turned into a missing value; other failures go on to the caller.
        try {
            expand_text(name, text, 255, zone);
        } catch (const geninfo_failure& failure) {
            if (failure.code != -43) throw;
            gen_state().caller_text.clear();
            return gen_value();
        }
        v.type = 4;
        v.texts = {text};
    } else {
        // The whole value of the mark, or the one element that an index from 1 to the count selects.
        const Mark m = read_mark(line, line.find('&', pos), zone);
        get_value(m.name.substr(1).c_str(), zone, m.toolpath, v);
        if (!has_element(v)) return gen_value();
        // An index above the count selects nothing and leaves the whole list, where element_of
        // alone would give the last item.
        if (m.index >= 1 && m.index <= value_items(v)) v = element_of(v, m.index);
    }
    if (v.type == 4 && !v.texts.empty()) v.texts[0] = expanded(v.texts[0], zone);
    return v;
}

void eval_CASE(const std::string& line, std::size_t pos, const char* zone) {
    Switch& w = open_switch(53);
    // A running branch ends at the next CASE, so there is no fall-through. With state 3 the
    // function leaves before it reads the value, and marks in later CASE lines are not evaluated.
    if (w.state == 2) w.state = 3;
    if (w.state == 3) return;
    gen_value v = case_value(line, pos, zone);
    // A value that cannot take the type of the SWITCH is no match, not a failure. On a SWITCH over
    // 3, CASE 1 leaves the state at 1, CASE 3 sets it to 2 and a further CASE to 3.
    if (v.type != w.value.type && !value_convert(v, w.value.type)) return;
    if (values_compare(v, w.value, 0) == 1) w.state = 2;
}

void eval_NOCASE() {
    Switch& w = open_switch(53);
    // Runs only if nothing has matched so far. A CASE placed after it is not tried any more,
    // because the state is then 2 or 3.
    w.state = w.state == 2 || w.state == 3 ? 3 : 2;
}

void eval_ENDSWITCH() {
    Switch& w = open_switch(54);
    w = Switch();
    --control().top;
}

}  // namespace

// A command word of no evaluator here, in a region that runs, is refused as an unknown command.
int evaluate_command(int number, const std::string& line, std::size_t arguments, const char* zone) {
    // Stays 0 except for INCLUDE, whose result goes back to the caller.
    int added = 0;
    switch (number) {
        // The argument names the skip bits that suppress the command, with the family's own bit
        // left out: 6 for IF, 5 for DO, 3 for SWITCH. A skipped IF branch must still see its ELSE,
        // its ENDIF and nested IFs, or the levels would no longer pair up.
        case CMD_IF: if (!command_skipped(6)) eval_IF(line, arguments, zone); break;
        case CMD_ELSE: if (!command_skipped(6)) eval_ELSE(); break;
        case CMD_ENDIF: if (!command_skipped(6)) eval_ENDIF(); break;
        case CMD_DO: if (!command_skipped(5)) eval_DO(line, arguments, zone); break;
        case CMD_ENDDO: if (!command_skipped(5)) eval_ENDDO(); break;
        case CMD_SWITCH: if (!command_skipped(3)) eval_SWITCH(line, arguments, zone); break;
        case CMD_CASE: if (!command_skipped(3)) eval_CASE(line, arguments, zone); break;
        case CMD_NOCASE: if (!command_skipped(3)) eval_NOCASE(); break;
        case CMD_ENDSWITCH: if (!command_skipped(3)) eval_ENDSWITCH(); break;
        // With 7 any of the three reasons suppresses the command. The null directory makes
        // eval_SET store the text as written; SETEVAL passes the zone and gets it expanded.
        case CMD_SET: if (!command_skipped(7)) eval_SET(line, arguments, nullptr); break;
        case CMD_SETEVAL: if (!command_skipped(7)) eval_SET(line, arguments, zone); break;
        case CMD_SETOPER: if (!command_skipped(7)) eval_SETOPER(line, arguments, zone); break;
        case CMD_UNSET: if (!command_skipped(7)) eval_UNSET(line, arguments); break;
        case CMD_STRTAB: if (!command_skipped(7)) eval_STRTAB(line, arguments, zone); break;
        case CMD_COUNT: if (!command_skipped(7)) eval_COUNT(line, arguments, zone); break;
        case CMD_MERGE: if (!command_skipped(7)) eval_MERGE(line, arguments, zone); break;
        case CMD_STRTIME: if (!command_skipped(7)) eval_STRTIME(line, arguments); break;
        case CMD_STRTPNUM: if (!command_skipped(7)) eval_STRTPNUM(line, arguments, zone); break;
        case CMD_EXECUTE: if (!command_skipped(7)) eval_EXECUTE(line, arguments, zone); break;
        case CMD_BMPTOJPEG: if (!command_skipped(7)) eval_BMPTOJPEG(line, arguments); break;
        case CMD_JPEG: if (!command_skipped(7)) eval_JPEG(line, arguments); break;
        case CMD_INCLUDE: if (!command_skipped(7)) added = eval_INCLUDE(line, arguments, zone); break;
        case CMD_FILE: if (!command_skipped(7)) eval_FILE(line, arguments, zone); break;
        case CMD_ENDFILE: if (!command_skipped(7)) eval_ENDFILE(); break;
        case CMD_POSTSCRIPT: if (!command_skipped(7)) eval_POSTSCRIPT(line, arguments, zone); break;
        case CMD_PSDATA: if (!command_skipped(7)) eval_PSDATA(line, arguments, zone); break;
        case CMD_NEWPAGE: if (!command_skipped(7)) eval_NEWPAGE(); break;
        case CMD_PORTRAIT: if (!command_skipped(7)) eval_PORTRAIT(line, arguments, zone); break;
        case CMD_LANDSCAPE: if (!command_skipped(7)) eval_LANDSCAPE(line, arguments, zone); break;
        case CMD_GOTOLINE: if (!command_skipped(7)) eval_GOTOLINE(line, arguments, zone); break;
        case CMD_PAGEFOOT: if (!command_skipped(7)) eval_PAGEFOOT(line, arguments, zone); break;
        case CMD_ENDPS: if (!command_skipped(7)) eval_ENDPS(); break;
        default:
            // An unknown word in a skipped region is passed over. Nothing has changed the nesting,
            // so the skip bits need no update before this return.
            if (command_skipped(7)) return 0;
            geninfo_fail(-31, 11, number >= 0 && number < kCommands ? kCommandWords[number] : "");
    }
    // Done after the handler, so that a command changing the nesting already governs the next
    // line.
    update_skipped();
    return added;
}

void reset_control_state() {
    // The bits are worked out again at once, and with level 0, no loop and no SWITCH they become
    // 0; otherwise the first line of the new run would be tested against those of the last one.
    control() = Control();
    update_skipped();
}

void check_control_closed() {
    Control& c = control();
    if (c.level != 0) geninfo_fail(-31, 16);
    if (c.depth != 0) {
        // The records are emptied before the failure is raised, since nothing after it runs; the
        // values the loops copied are released with them.
        for (int i = 0; i < c.depth; ++i) c.loops[i] = Loop();
        c.depth = 0;
        geninfo_fail(-31, 15);
    }
}
