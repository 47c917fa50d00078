#include "docgen/genps.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "docgen/gencmds.h"
#include "docgen/geneval.h"
#include "docgen/genmark.h"
#include "docgen/genpsdata.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/cfile.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"

namespace {

constexpr int kNameLength = 4000;  // the output file name
constexpr int kLibraryPath = 512;  // an expanded library name
// A text run is printed in pieces of this many characters, so that its escaped operand never
// exceeds the 511 characters a print operation holds.
constexpr std::size_t kTextPiece = 255;

// The output of the one PostScript document of the process.
struct PsOutput {
    tvk::UniqueFile file;       // the open document, or none
    std::string name;           // its name, empty when none is open
    int line_length = 0;        // characters on the current line of the file
    int line_width = 128;       // set to the column count by Portrait and Landscape
    bool page_clean = true;     // nothing drawn since the last NewPage
    bool page_foot = false;     // set by PAGEFOOT; read by nothing else
    // The page line being rendered: the pieces of one line of generated text share it.
    int column = 1;
    std::string text;           // text not yet printed
    int rule = 0;               // length of the rule not yet drawn
    bool point_lost = false;    // a data item drew last: the page's current point is its own
    std::vector<std::string> made;  // documents opened since the entry's run began
};

PsOutput& out() {
    static PsOutput o;
    return o;
}

void put(const std::string& token) { ps_put_token(token); }

void drawn() { out().page_clean = false; }

// The text operand: each '(', ')' and backslash gets a backslash before it.
std::string escaped(const std::string& text) {
    std::string e;
    e.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') e += '\\';
        e += c;
    }
    return e;
}

void print_as(const char* form, char alignment, const std::string& text) {
    if (text.empty()) return;
    for (std::size_t at = 0; at < text.size(); at += kTextPiece) {
        const std::string piece = escaped(text.substr(at, kTextPiece));
        put(alignment ? tvk::sformat(form, piece.c_str(), alignment) : tvk::sformat(form, piece.c_str()));
    }
    drawn();
}

// Style 1 prints with StringPrint and the alignment letter; style 2 with its own operators.
void styled_print(char alignment, const char* own_form, const std::string& text) {
    if (gen_state().ps_mode == 2) print_as(own_form, 0, text);
    else ps_string_print(text, alignment);
}

int integer_argument(const std::string& line, std::size_t pos, const char* zone) {
    int n = 0;
    get_int_argument(line, pos, zone, n);
    return n;
}

void require_postscript() {
    if (gen_state().ps_mode == 0) geninfo_fail(-31, 59);
}

// The argument of a page command, which must be 1 or more, else (-11, detail).
int page_argument(const std::string& line, std::size_t pos, const char* zone, int detail) {
    require_postscript();
    const int n = integer_argument(line, pos, zone);
    if (n < 1) geninfo_fail(-11, detail);
    return n;
}

// PS_MODE in the state and in its variable (internal class).
void set_mode_variable(int mode) {
    ps_set_mode(mode);
    gen_value v;
    v.type = 3;
    v.count = 1;
    v.ints = {mode};
    if (user_variable_class("PS_MODE") != VAR_FREE) set_user_variable("PS_MODE", v, VAR_INTERNAL);
}

// Finishes and closes the open document; a write or close that failed is reported.
void close_document(int mode) {
    PsOutput& o = out();
    if (!o.file) return;
    ps_close();
    const bool written = !std::ferror(o.file.get());
    const bool closed = tvk::close_file(o.file);
    gen_trace(1, "Closing Postscript file %s (mode %d)\n", o.name.c_str(), mode);
    const std::string name = std::move(o.name);
    o.name.clear();
    if (!written || !closed) geninfo_fail(-26, 39, "Cannot write the PostScript output file " + name);
}

// The installed library first: a tvklib.ps of the current directory only stands in when the
// installation has none.
tvk::UniqueFile open_library_file() {
    for (const char* name : {"$TVKHOME/gendoc/tvklib.ps", "tvklib.ps"}) {
        char path[kLibraryPath] = {};
        std::strncpy(path, name, sizeof path - 1);
        if (expchaine_str(path, kLibraryPath) != 0) continue;
        if (tvk::UniqueFile f = tvk::open_file(path, "r")) return f;
    }
    return nullptr;
}

// The library's lines as tokens: blanks and control characters around them and comments dropped.
void copy_library(std::FILE* library) {
    std::string line;
    for (int c = 0; c != EOF;) {
        line.clear();
        while ((c = std::fgetc(library)) != EOF && c != '\n') line += static_cast<char>(c);
        std::size_t first = 0;
        while (first < line.size() && static_cast<unsigned char>(line[first]) < '!') ++first;
        std::size_t end = line.find('%', first);
        if (end == std::string::npos) end = line.size();
        while (end > first && static_cast<unsigned char>(line[end - 1]) < '!') --end;
        if (end > first) put(line.substr(first, end - first));
    }
}

// The output name after '=': marks, then environment variables and "?" paths expanded.
std::string output_name(const std::string& line, std::size_t equal, const char* zone) {
    std::size_t p = equal + 1;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::string name = line.substr(p);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    if (static_cast<int>(name.size()) >= kNameLength) geninfo_fail(-42, 23, name);
    name = expand_marks(name, zone);
    if (static_cast<int>(name.size()) >= kNameLength - 1) geninfo_fail(-42, 23, name);
    std::string buffer = name;
    buffer.resize(kNameLength, '\0');
    if (expchaine_str(buffer.data(), kNameLength) != 0) geninfo_fail(-21, 23, name);
    return buffer.c_str();
}

// The pieces of one page line.
void flush_rule() {
    PsOutput& o = out();
    if (o.rule > 0) ps_hsep(o.rule);
    o.rule = 0;
}

void flush_text() {
    PsOutput& o = out();
    if (o.text.empty()) return;
    // Text after a data item stands where it was generated, not where the item ended.
    if (o.point_lost) ps_goto(o.column - static_cast<int>(o.text.size()));
    ps_left_print(o.text);
    o.text.clear();
}

// A vertical mark next to rules becomes part of them, so that a row of separators with rules
// between them is drawn as one continuous rule.
std::string fix_mark_pairs(std::string t) {
    const GenState& s = gen_state();
    const char h = s.ps_horizontal, v = s.ps_vertical;
    if (t.size() < 2) return t;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] != v) continue;
        const bool rule_follows = i + 1 < t.size() && t[i + 1] == h &&
                                  (i + 2 == t.size() || t[i + 2] == h || t[i + 2] == v);
        if (rule_follows || (i > 0 && t[i - 1] == h)) t[i] = h;
    }
    return t;
}

// A data reference at t[i] (the begin mark): the item and the index of its end mark, or none.
const PS_DATA* data_reference(const std::string& t, std::size_t i, std::size_t& end_mark) {
    end_mark = t.find(gen_state().ps_end, i + 1);
    if (end_mark == std::string::npos) return nullptr;
    std::size_t p = i + 1;
    while (p < end_mark && (t[p] == ' ' || t[p] == '\t')) ++p;
    std::size_t digits = p;
    if (digits < end_mark && (t[digits] == '-' || t[digits] == '+')) ++digits;
    const std::size_t first_digit = digits;
    long n = 0;
    while (digits < end_mark && std::isdigit(static_cast<unsigned char>(t[digits])) && n < 100000000)
        n = n * 10 + (t[digits++] - '0');
    if (digits == first_digit) return nullptr;
    if (t[p] == '-') n = -n;
    return psdata_find(static_cast<int>(n));
}

}  // namespace

void ps_put_token(const std::string& text) {
    PsOutput& o = out();
    if (!o.file) return;
    const int length = static_cast<int>(text.size());
    o.line_length += length + 1;
    if (o.line_length > o.line_width) {
        std::fputc('\n', o.file.get());
        o.line_length = length;
    } else {
        std::fputc(' ', o.file.get());
    }
    std::fwrite(text.data(), 1, text.size(), o.file.get());
}

int ps_open_library(std::FILE* file) {
    tvk::UniqueFile library = open_library_file();
    if (!library) return -1;
    PsOutput& o = out();
    o.file.reset(file);
    o.line_length = 0;
    copy_library(library.get());
    o.page_clean = true;
    return 0;
}

int ps_close() {
    PsOutput& o = out();
    if (!o.file) return -1;
    // What is left of the last page line is drawn, not lost.
    flush_rule();
    flush_text();
    o.column = 1;
    if (!o.page_clean) ps_new_page();
    if (o.line_length > 0) std::fputc('\n', o.file.get());
    o.line_length = 0;
    psdata_table_alloc(0);
    return 0;
}

void ps_portrait(int columns) {
    out().line_width = columns;
    put(tvk::sformat("%d Portrait", columns));
}

void ps_landscape(int columns) {
    out().line_width = columns;
    put(tvk::sformat("%d Landscape", columns));
}

void ps_change_font(const char* font, int size) { put(tvk::sformat("%s %d ChangeFont", font ? font : "", size)); }

void ps_new_page() {
    put("NewPage");
    out().page_clean = true;
}

void ps_new_line() {
    put("NewLine");
    out().point_lost = false;
}

void ps_goto(int column) {
    put(tvk::sformat("%d GoTo", column));
    out().point_lost = false;
}
void ps_backspace() { put("BackSpace"); }
void ps_goto_line(int line) { put(tvk::sformat("%d GoToLine", line)); }

void ps_vsep() {
    put("VSep");
    drawn();
}

void ps_hsep(int length) {
    put(tvk::sformat("%d HSep", length));
    drawn();
}

void ps_set_gfg_gray(float level) { put(tvk::sformat("%f SetGFgGray", level)); }
void ps_set_gbg_gray(float level) { put(tvk::sformat("%f SetGBgGray", level)); }
void ps_set_tfg_gray(float level) { put(tvk::sformat("%f SetTFgGray", level)); }
void ps_set_tbg_gray(float level) { put(tvk::sformat("%f SetTBgGray", level)); }

void ps_set_gray(int which, float level) {
    switch (which) {
        case 0: ps_set_gfg_gray(level); break;
        case 1: ps_set_gbg_gray(level); break;
        case 2: ps_set_tfg_gray(level); break;
        case 3: ps_set_tbg_gray(level); break;
        default: break;
    }
}

void ps_string_print(const std::string& text, char alignment) { print_as("(%s) StringPrint%c", alignment, text); }
void ps_left_print(const std::string& text) { styled_print('L', "(%s) LeftPrint", text); }
void ps_right_print(const std::string& text) { styled_print('R', "(%s) RightPrint", text); }
void ps_center_print(const std::string& text) { styled_print('C', "(%s) CenterPrint", text); }

void ps_graphic_begin(int width, int height) {
    put(tvk::sformat("%d %d NGBegin", width, height));
    drawn();
}

void ps_graphic_end() {
    put("NGEnd");
    drawn();
}

void ps_page_foot_begin(bool exists) {
    put(tvk::sformat("/PageFootExist %s def /PageFoot {", exists ? "true" : "false"));
}

void ps_page_foot_end() { put("} def"); }

void ps_set_mode(int mode) { gen_state().ps_mode = mode; }
void ps_set_horizontal_mark(char c) { gen_state().ps_horizontal = c; }
void ps_set_vertical_mark(char c) { gen_state().ps_vertical = c; }
void ps_set_begin_mark(char c) { gen_state().ps_begin = c; }
void ps_set_end_mark(char c) { gen_state().ps_end = c; }

std::FILE* ps_output() { return out().file.get(); }
void ps_reset_line_length() { out().line_length = 0; }

// Columns count from the start of the page line, across the pieces the evaluation hands over (the
// text before a mark, the mark's value, the rest of the line), so that a value stands where it
// was generated and nothing before a mark is lost.
void ps_render_line(const std::string& text) {
    if (text.empty()) return;
    const GenState& s = gen_state();
    PsOutput& o = out();
    const std::string t = fix_mark_pairs(text);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == s.ps_horizontal) {
            if (c == '-' && i + 1 < t.size() && std::isdigit(static_cast<unsigned char>(t[i + 1]))) {
                flush_rule();  // a minus sign
                o.text += c;
                ++o.column;
                continue;
            }
            flush_text();
            if (o.rule == 0) ps_goto(o.column);
            ++o.rule;
            ++o.column;
        } else if (c == s.ps_vertical) {
            flush_rule();
            flush_text();
            ps_goto(o.column);
            ps_vsep();
            ++o.column;
        } else if (c == s.ps_begin) {
            flush_rule();
            flush_text();
            std::size_t end_mark = 0;
            if (const PS_DATA* item = data_reference(t, i, end_mark)) {
                const int end_column = o.column + static_cast<int>(end_mark - i);
                item->Render(o.column, end_column + 1);
                o.column = end_column + 1;
                o.point_lost = true;
                i = end_mark;
                continue;
            }
            o.text += c;
            ++o.column;
        } else if (c == '\n') {
            flush_rule();
            flush_text();
            ps_new_line();
            o.column = 1;
        } else {
            flush_rule();
            o.text += c;
            ++o.column;
            if (o.text.size() >= kTextPiece) flush_text();
        }
    }
}

void eval_POSTSCRIPT(const std::string& line, std::size_t pos, const char* zone) {
    geninfo_check_allowed("POSTSCRIPT");
    GenState& s = gen_state();
    const int mode = integer_argument(line, pos, zone);
    close_document(mode);
    std::string name = s.ps_file_name.empty() ? "geninfo.ps" : s.ps_file_name;
    const std::size_t equal = line.find('=', pos);
    if (equal != std::string::npos) name = output_name(line, equal, zone);
    if (mode < 0 || mode > 2) geninfo_fail(-31, 60);
    // The library is looked for before the file is made, so that a missing one leaves an earlier
    // document of that name as it was.
    tvk::UniqueFile library = open_library_file();
    if (!library) geninfo_fail(-21, 39, "PostScript procedure library not found : $TVKHOME/gendoc/tvklib.ps");
    library.reset();
    tvk::UniqueFile file = tvk::open_file(name.c_str(), "w");
    if (!file) geninfo_fail(-22, 69, name);
    if (ps_open_library(file.get()) != 0) geninfo_fail(-21, 39, "PostScript procedure library not found : tvklib.ps");
    file.release();
    PsOutput& o = out();
    o.name = name;
    o.made.push_back(name);
    o.column = 1;
    o.text.clear();
    o.rule = 0;
    set_mode_variable(mode);
    o.page_foot = false;
    psdata_table_alloc(10);
    ps_portrait(80);
    gen_trace(1, "Evaluation POSTSCRIPT : mode set to %d, PSfile = %s\n", mode, name.c_str());
}

void eval_ENDPS() { ps_end_document(); }

int ps_end_document() {
    const int mode = gen_state().ps_mode;
    const int result = out().file ? 0 : -1;
    close_document(mode);
    psdata_table_alloc(0);
    set_mode_variable(0);
    return result;
}

void eval_NEWPAGE() {
    require_postscript();
    ps_new_page();
    gen_trace(2, "PostScript NewPage inserted\n");
}

void eval_PORTRAIT(const std::string& line, std::size_t pos, const char* zone) {
    const int columns = page_argument(line, pos, zone, 66);
    ps_portrait(columns);
    gen_trace(1, "Evaluation PORTRAIT : %d colonnes\n", columns);
}

void eval_LANDSCAPE(const std::string& line, std::size_t pos, const char* zone) {
    const int columns = page_argument(line, pos, zone, 66);
    ps_landscape(columns);
    gen_trace(1, "Evaluation LANDSCAPE : %d colonnes\n", columns);
}

void eval_GOTOLINE(const std::string& line, std::size_t pos, const char* zone) {
    const int number = page_argument(line, pos, zone, 67);
    ps_goto_line(number);
    gen_trace(1, "Evaluation GOTOLINE : column %d\n", number);
}

void eval_PAGEFOOT(const std::string& line, std::size_t pos, const char* zone) {
    require_postscript();
    const int mode = integer_argument(line, pos, zone);
    if (mode == -1) geninfo_fail(-11, 68);
    if (mode == 0) {
        out().page_foot = false;
        ps_page_foot_begin(false);
        ps_page_foot_end();
        return;
    }
    out().page_foot = true;
}

bool ps_document_made(const std::string& name) {
    for (const std::string& made : out().made)
        if (made == name) return true;
    return false;
}

void ps_forget_documents() { out().made.clear(); }

void reset_ps_output() { out() = PsOutput(); }

namespace {
const bool state_registered = tvk::register_module_state("docgen/genps", reset_ps_output, tvk::ResetOrder::program);
}  // namespace
