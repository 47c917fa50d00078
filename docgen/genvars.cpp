/*
 * Stores the template variables in a fixed table of typed values, converts those values between
 * integers, reals and texts, and keeps the generator's settings in step with the variables that
 * control them. An assignment enters through set_user_variable, which checks the name and finds
 * the slot, and InitUserVariable then applies any setting and stores the value. Reads go through
 * GetUserVariable, which copies a value out. init_predefined_variables fills the table before
 * templates use it, and does nothing more until free_user_variables clears it. The settings live
 * in GenState, so they outlast the table.
 */
#include "docgen/genvars.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "docgen/geneval.h"
#include "docgen/genkeys.h"
#include "docgen/genps.h"
#include "docgen/genstate.h"
#include "foundation/clock.h"
#include "foundation/crenom.h"
#include "foundation/expand.h"

// Rounded down, held within the integers (a real of a template may be anything).
int floor_to_int(double x) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it. Other
    // values go down, not toward zero: -2.5 gives -3.
    if (std::isnan(x)) return 0;
    x = std::floor(x);
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

void out_of_range(const std::string& text) { geninfo_fail(-32, 39, "Number out of range : " + text); }

float real_of(double x, const std::string& text) {
    // The test comes before the cast because a double beyond the float range has no defined
    // conversion. It also catches the infinity that strtod returns on overflow, so both 1e39 and
    // 1e999 are refused.
    if (!std::isfinite(x) || std::fabs(x) > std::numeric_limits<float>::max()) out_of_range(text);
    return static_cast<float>(x);
}

int text_to_int(const std::string& text) {
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number. Reading as long long lets 3000000000 be seen whole and then refused by the int
    // limits. Text without leading digits gives 0, and "12.7" gives 12.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE || n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min()) out_of_range(text);
    return static_cast<int>(n);
}

float text_to_real(const std::string& text) { return real_of(std::strtod(text.c_str(), nullptr), text); }

namespace {

struct Slot {
    std::string name;
    int var_class = VAR_FREE;
    gen_value value;  // type 0: the slot is free
};

std::array<Slot, kUserVariables>& slots() {
    static std::array<Slot, kUserVariables> table;
    return table;
}

// The type is tested as well as the name, because storing an empty value leaves its name behind in
// a slot that counts as free. Returns -1 when the name is not stored.
int find_slot(const char* name) {
    auto& table = slots();
    for (int i = 0; i < kUserVariables; ++i)
        if (table[i].value.type != 0 && table[i].name == name) return i;
    return -1;
}

bool has_mark(const std::string& text) { return text.find_first_of("$&") != std::string::npos; }

std::string expanded_text(const std::string& text) {
    return has_mark(text) ? expand_marks(text, gen_state().zone_dir.c_str()) : text;
}

bool is_number_type(int type) { return type >= 1 && type <= 3; }

double first_number(const gen_value& v) { return v.type == 3 ? v.ints[0] : v.reals[0]; }

// The toolpath number of a real: its "%6.6g" text read as N or N.S.
int toolpath_of_real(double x) {
    char text[64];
    // Six significant digits drop the noise of a float: 3.2 is held as about 3.20000005 and still
    // prints as 3.2, padded on the left to six characters.
    std::snprintf(text, sizeof text, "%6.6g", x);
    return tool_number_from_name(text);
}

// DEBUG_MODE and its like: an int, a real rounded down or a text read as an integer.
int mode_integer(const gen_value& v, int detail) {
    if (value_items(v) < 1) geninfo_fail(-31, detail);
    if (v.type == 3) return v.ints[0];
    if (v.type == 1 || v.type == 2) return floor_to_int(v.reals[0]);
    if (v.type == 4) return std::atoi(v.texts[0].c_str());
    geninfo_fail(-31, detail);
}

char mode_character(const gen_value& v, int detail) {
    if (v.type != 4 || value_items(v) < 1 || v.texts[0].empty()) geninfo_fail(-31, detail);
    return v.texts[0][0];
}

float mode_gray(const gen_value& v) {
    double x;
    if (value_items(v) >= 1 && is_number_type(v.type)) x = first_number(v);
    else if (value_items(v) >= 1 && v.type == 4) x = std::atof(v.texts[0].c_str());
    else geninfo_fail(-31, 71);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(x >= 0.0 && x <= 1.0)) geninfo_fail(-31, 72);
    return static_cast<float>(x);
}

// OUTIL_COURANT (real: a toolpath number N.S) and BATCH_COURANT (real: rounded down).
int mode_current(const gen_value& v, bool toolpath, int detail) {
    if (value_items(v) < 1) geninfo_fail(-31, detail);
    if (v.type == 3) return v.ints[0];
    if (v.type == 1 || v.type == 2) return toolpath ? toolpath_of_real(v.reals[0]) : floor_to_int(v.reals[0]);
    if (v.type != 4) geninfo_fail(-31, detail);
    const std::string& text = v.texts[0];
    auto read = [&](const std::string& t) {
        return toolpath ? toolpath_of_real(std::atof(t.c_str())) : std::atoi(t.c_str());
    };
    int n = read(text);
    // Zero means that the text did not start with a usable number, as with a text that begins with
    // a mark. Only then are the marks expanded and the result read again; a second zero is a
    // failure.
    if (n == 0) {
        std::string again = expand_marks(text, gen_state().zone_dir.c_str());
        n = read(again);
        gen_trace(2, toolpath ? "OUTIL COURANT <-- %s : %d\n" : "BATCH COURANT <-- %s : %d\n", again.c_str(), n);
    }
    if (n == 0) geninfo_fail(-31, detail);
    return n;
}

// The checks and effects of the mode variables; the value to store replaces v.
void apply_mode_variable(const char* name, gen_value& v) {
    // The checks throw before the table is touched, so a refused value leaves the stored variable
    // as it was. Numeric settings also replace v by its normalised form: DEBUG_MODE given as the
    // text "2" is stored as the integer 2.
    GenState& s = gen_state();
    std::string n = name;
    if (n == "OUTIL_COURANT") {
        s.current_toolpath = mode_current(v, true, 31);
        v = one_int(s.current_toolpath);
        gen_trace(2, "InitUserVariable : Outil Courant = %d\n", s.current_toolpath);
    } else if (n == "BATCH_COURANT") {
        s.current_batch = mode_current(v, false, 57);
        v = one_int(s.current_batch);
        gen_trace(2, "InitUserVariable : Batch Courant = %d\n", s.current_batch);
    } else if (n == "FILE_TYPE") {
        s.file_type_changed = true;
    } else if (n == "DEBUG_MODE") {
        s.debug_level = mode_integer(v, 41);
        v = one_int(s.debug_level);
        gen_trace(2, "InitUserVariable : Debug mode set to %d\n", s.debug_level);
    } else if (n == "SILENT_MODE") {
        s.silent = mode_integer(v, 41);
        v = one_int(s.silent);
        gen_trace(2, "InitUserVariable : Silent mode set to %d\n", s.silent);
    } else if (n == "GEOM_REPERE") {
        // Drops the cached frames before the new value is stored; InitUserVariable loads the part
        // box after it.
        clear_frame_cache();
    } else if (n == "CMT_CHAR") {
        s.comment_char = mode_character(v, 73);
        gen_trace(2, "InitUserVariable : Comment character is '%c'\n", s.comment_char);
    } else if (n == "CMT_USE") {
        int use = mode_integer(v, 74);
        // The setting is reduced to 0 or 1, but the variable keeps the number given: 5 turns
        // comments on and still reads back as 5.
        s.comments_in_use = use >= 1 ? 1 : 0;
        v = one_int(use);
        gen_trace(2, "InitUserVariable : comments are now %s\n", s.comments_in_use ? "used" : "not used");
    } else if (n == "PS_VERTICAL") {
        s.ps_vertical = mode_character(v, 58);
        gen_trace(2, "InitUserVariable : PostScript's vertical character is '%c'\n", s.ps_vertical);
    } else if (n == "PS_HORIZONTAL") {
        s.ps_horizontal = mode_character(v, 58);
        gen_trace(2, "InitUserVariable : PostScript's horizontal character is '%c'\n", s.ps_horizontal);
    } else if (n == "PS_MODE") {
        int mode = mode_integer(v, 60);
        if (mode < 0 || mode > 2) geninfo_fail(-31, 60);
        s.ps_mode = mode;
        v = one_int(mode);
        gen_trace(2, "InitUserVariable : PostScript mode set to %d\n", mode);
    } else if (n == "PS_BEGIN") {
        s.ps_begin = mode_character(v, 70);
        gen_trace(2, "InitUserVariable : PostScript's data begin is '%c'\n", s.ps_begin);
    } else if (n == "PS_END") {
        s.ps_end = mode_character(v, 70);
        gen_trace(2, "InitUserVariable : PostScript data end is '%c'\n", s.ps_end);
    } else {
        // The order must match ps_gray in GenState, since the same index selects the name, the
        // array element and the gray passed to ps_set_gray.
        static constexpr const char* kGrays[] = {"PS_GFG", "PS_GBG", "PS_TFG", "PS_TBG"};
        for (int i = 0; i < 4; ++i) {
            if (n != kGrays[i]) continue;
            s.ps_gray[i] = mode_gray(v);
            v = one_real(s.ps_gray[i]);
            ps_set_gray(i, s.ps_gray[i]);
        }
    }
}

// Matches names such as WZ_07. The caller has already checked the three-character prefix, so only
// the length and the last two characters are tested.
bool five_with_two_digits(const std::string& n) {
    return n.size() == 5 && std::isdigit(static_cast<unsigned char>(n[3])) &&
           std::isdigit(static_cast<unsigned char>(n[4]));
}

bool listed(const std::string& n, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (n == name) return true;
    return false;
}

}  // namespace

gen_value one_int(int n) {
    gen_value v;
    v.type = 3;
    v.count = 1;
    v.ints = {n};
    return v;
}

gen_value one_real(float x) {
    gen_value v;
    v.type = 2;
    v.count = 1;
    v.reals = {x};
    return v;
}

gen_value one_text(const std::string& text) {
    gen_value v;
    v.type = 4;
    v.count = 1;
    v.texts = {text};
    return v;
}

int value_item_size(int type) {
    switch (type) {
    case 0: return 0;
    case 1: case 2: case 3: case 4: return 4;
    case 5: case 6: case 7: return 12;
    case 13: return 28;
    case 14: return 24;
    case 15: return 8;
    case 16: return 24;
    default: geninfo_fail(-33, 1);
    }
}

// A count of -1 marks a value that holds a single item, as opposed to a counted list.
int value_items(const gen_value& v) { return v.count == -1 ? 1 : v.count; }

void value_free(gen_value& v) {
    // The single-item mark is saved across Clear, so a freed value keeps its -1 while a list goes
    // back to 0.
    int count = v.count == -1 ? -1 : 0;
    v.Clear();
    v.count = count;
}

void value_copy(gen_value& destination, const gen_value& source) { destination = source; }

// Returns 1 when v has the wanted type at the end, or 0 with v untouched when the pair of types
// cannot be converted or the count is -1. Types 1 and 2 both keep their numbers in reals, so
// changing the type number is enough between them.
int value_convert(gen_value& v, int type) {
    if ((v.type == 1 && type == 2) || (v.type == 2 && type == 1)) {
        v.type = type;
        return 1;
    }
    if (v.type == type) return 1;
    if (v.type < 1 || v.type > 4 || type < 1 || type > 4 || v.count == -1) return 0;
    // Items are built apart from v, so a text that is out of range halfway through throws without
    // leaving v half converted.
    gen_value out;
    out.type = type;
    out.count = v.count;
    for (int i = 0; i < v.count; ++i) {
        if (type == 3) {
            // Texts are cut to their leading integer, while reals are rounded down: "-2.7" gives
            // -2 but the real -2.7 gives -3.
            if (v.type == 4) out.ints.push_back(text_to_int(expanded_text(v.texts[i])));
            else out.ints.push_back(floor_to_int(v.reals[i]));
        } else if (type == 4) {
            char text[512];
            if (v.type == 3) std::snprintf(text, sizeof text, "%d", v.ints[i]);
            else std::snprintf(text, sizeof text, "%f", v.reals[i]);
            out.texts.emplace_back(text);
        } else {
            if (v.type == 4) out.reals.push_back(text_to_real(expanded_text(v.texts[i])));
            else if (v.type == 3) out.reals.push_back(static_cast<float>(v.ints[i]));
            else out.reals.push_back(v.reals[i]);
        }
    }
    v = std::move(out);
    return 1;
}

void split_string_value(const char* text, gen_value& v) {
    v.Clear();
    v.type = 4;
    std::string t = text ? text : "";
    for (std::size_t i = 0; i < t.size();) {
        std::size_t start = t.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        std::size_t end = t.find(' ', start);
        if (end == std::string::npos) end = t.size();
        v.texts.push_back(t.substr(start, end - start));
        i = end;
    }
    // Text that is empty or all spaces becomes one item holding it unchanged, so the count is at
    // least 1. Otherwise runs of spaces separate items: "10  20 30" gives three.
    if (v.texts.empty()) v.texts.push_back(t);
    v.count = static_cast<int>(v.texts.size());
}

void GetUserVariable(const char* name, int toolpath, gen_value& v) {
    v.Clear();
    // MACH_DIR is worked out from the work zone and the given toolpath, never read from the table.
    // An unknown name is no failure: v simply stays cleared.
    if (std::strcmp(name, "MACH_DIR") == 0) {
        tp_dims_value(gen_state().zone_dir.c_str(), toolpath, v);
    } else if (int slot = find_slot(name); slot >= 0) {
        value_copy(v, slots()[slot].value);
    }
    gen_trace(2, "GetUserVariable (%s) : %s [%d valeurs]\n", name, tp_var_type_name(v.type), v.count);
}

void check_protected_name(const char* name) {
    const std::string n = name;
    bool reserved = false;
    if (n.rfind("WZ_", 0) == 0) {
        reserved = listed(n, {"WZ_TPLIST", "WZ_BALIST", "WZ_PROJ", "WZ_PROGRA", "WZ_COMMENT", "WZ_SURFACE",
                              "WZ_COURBEON", "WZ_ECHELLE", "WZ_TYPEBRUT", "WZ_GENERR", "WZ_CALBRUT", "WZ_REST",
                              "WZ_DELSURF", "WZ_CHPOS", "WZ_xx", "WZ_PMINX", "WZ_PMAXX", "WZ_PMINY",
                              "WZ_PMAXY", "WZ_PMINZ", "WZ_PMAXZ"}) ||
                   five_with_two_digits(n);
    } else if (n.rfind("JO_", 0) == 0) {
        reserved = listed(n, {"JO_INFOPER", "JO_INFOPOS", "JO_INFOERR", "JO_CALOUTIL", "JO_CALSTOCK",
                              "JO_CALRESTMAT", "JO_xx"}) ||
                   five_with_two_digits(n);
    } else if (n.rfind("BA_", 0) == 0) {
        reserved = n == "BA_xx" || five_with_two_digits(n);
    } else if (n.rfind("TP_", 0) == 0) {
        gen_value v;
        // TP_ names have no fixed list here: one is reserved if the keyword layer gives it a value
        // for the current zone and toolpath, so the answer can change with them.
        tp_var_value(name, gen_state().zone_dir.c_str(), gen_state().current_toolpath, v);
        reserved = v.type != 0;
    }
    if (reserved) geninfo_fail(-13, 48, n);
}

void set_user_variable(const char* name, const gen_value& v, int var_class) {
    // Classes outside this range skip the name check. VAR_INTERNAL_UNCHECKED is only a request and
    // is stored as VAR_INTERNAL.
    if (var_class >= VAR_FREE && var_class <= VAR_INTERNAL) check_protected_name(name);
    InitUserVariable(find_slot(name), name, v, var_class == VAR_INTERNAL_UNCHECKED ? VAR_INTERNAL : var_class);
}

// A negative slot asks for a new variable and takes the first free one; a full table fails. Any
// other slot is overwritten in place.
void InitUserVariable(int slot, const char* name, const gen_value& given, int var_class) {
    auto& table = slots();
    if (slot >= kUserVariables) geninfo_fail(-32, 3);
    gen_value v = given;
    if (slot < 0) {
        for (int i = 0; i < kUserVariables && slot < 0; ++i)
            if (table[i].value.type == 0) slot = i;
        if (slot < 0) geninfo_fail(-32, 3);
        table[slot].var_class = VAR_FREE;
    } else {
        // Only a variable that is already stored has its setting applied. The first store skips
        // this, which is why init_predefined_variables sets some GenState fields itself.
        apply_mode_variable(name, v);
    }
    Slot& s = table[slot];
    if (s.var_class == VAR_LIST) geninfo_fail(-13, 48, name);
    // The first class sticks: a predefined variable that a template assigns again stays
    // VAR_INTERNAL, so a checked unset still refuses it.
    if (s.var_class == VAR_FREE) s.var_class = var_class;
    s.name = name;
    s.value = std::move(v);
    if (s.value.type == 0) s.var_class = VAR_FREE;  // an empty value leaves the slot free
    // Runs on the first store as well, and only once the new value is in the table.
    if (std::strcmp(name, "GEOM_REPERE") == 0) load_part_box(gen_state().zone_dir.c_str());
}

// Returns 0 for an unknown name and 1 when the slot was freed. With checked set, only variables of
// class VAR_TEMPLATE may be removed.
int unset_user_variable(const char* name, bool checked) {
    int slot = find_slot(name);
    if (slot < 0) return 0;
    Slot& s = slots()[slot];
    if (checked && s.var_class != VAR_TEMPLATE) geninfo_fail(-13, 47, name);
    s = Slot();
    return 1;
}

int user_variable_class(const char* name) {
    int slot = find_slot(name);
    return slot < 0 ? VAR_FREE : slots()[slot].var_class;
}

void free_user_variables() {
    for (Slot& s : slots()) s = Slot();
    // Clearing the flag makes the next init_predefined_variables rebuild the table.
    gen_state().predefined_built = false;
}

int expand_level() {
    int slot = find_slot("EXPAND_LEVEL");
    if (slot < 0) return 10;
    const gen_value& v = slots()[slot].value;
    // EXPAND_LEVEL is not normalised on assignment, so its type is whatever was stored. Anything
    // but an integer counts as 10, even the text "5".
    return v.type == 3 && value_items(v) >= 1 ? v.ints[0] : 10;
}

void init_predefined_variables() {
    GenState& s = gen_state();
    if (s.predefined_built) return;
    free_user_variables();
    // Must follow the freeing above, which would wipe the list it loads.
    load_toolpath_list_variable();

    std::time_t now = tvk::clock_now();
    std::tm local{};
    localtime_r(&now, &local);
    char date[64];
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);

    char units[21] = "$TVKUNITS";
    int code = expchaine_str(units, 20);
    // A failed expansion counts as mm; any successful result other than exactly "mm" selects the
    // double-quote mark.
    const char* display = code != 0 || std::strcmp(units, "mm") == 0 ? "mm" : "\"";

    auto text = [](const char* name, const char* value) { set_user_variable(name, one_text(value), VAR_INTERNAL); };
    auto integer = [](const char* name, int value) { set_user_variable(name, one_int(value), VAR_INTERNAL); };
    auto real = [](const char* name, float value) { set_user_variable(name, one_real(value), VAR_INTERNAL); };
    text("DATE_TIME", date);
    text("DISPLAY_UNIT", display);
    text("DEFAULT_UNIT", "mm");
    s.default_unit = 'm';
    text("OS_HOST", "WINDOWS");  // templates test for it
    text("FILE_TYPE", "DOS");
    s.file_type_changed = true;
    text("GEOM_REPERE", "MACHINE");
    text("PS_VERTICAL", "|");
    text("PS_HORIZONTAL", "_");
    text("PS_BEGIN", "(");
    text("PS_END", ")");
    text("CMT_CHAR", "#");
    s.comment_char = '#';
    // The settings are published from GenState rather than reset: if toolpath 7 was current before
    // the table was freed, OUTIL_COURANT starts at 7 again.
    integer("OUTIL_COURANT", s.current_toolpath);
    integer("BATCH_COURANT", s.current_batch);
    integer("EXPAND_LEVEL", 10);
    integer("DEBUG_MODE", s.debug_level);
    integer("SILENT_MODE", s.silent);
    integer("PS_MODE", s.ps_mode);
    integer("CMT_USE", s.comments_in_use);
    real("PS_GFG", s.ps_gray[0]);
    real("PS_GBG", s.ps_gray[1]);
    real("PS_TFG", s.ps_gray[2]);
    real("PS_TBG", s.ps_gray[3]);
    // Set last, so a failure on the way leaves it false and the next call starts again from an
    // emptied table.
    s.predefined_built = true;
}
