/*
 * Reads a template line by line and evaluates each line either as one command or as text whose
 * marks are replaced by values. eval_lines has read_template_line fill the shared line buffer, and
 * geninfo_eval_buffer then chooses between command and text. Pieces of text gather in the shared
 * result and, at depth 0, also go to the outputs. expand_marks_into reuses the same line and
 * result for a nested expansion, one depth higher, and puts them back afterwards. Escaped marks
 * travel as hidden characters until output, so evaluation does not take them for marks.
 */
#include "docgen/geneval.h"

#include <cstring>

#include "docgen/gencmds.h"
#include "docgen/genformat.h"
#include "docgen/genmark.h"
#include "docgen/genstate.h"
#include "docgen/genvars.h"
#include "foundation/environ.h"

// Words that contain another word stand before it (ENDDO before DO, SETOPER before SET).
const char* const kCommandWords[kCommands] = {
    "ENDDO",   "DO",        "SETOPER", "SET",      "ELSE",       "ENDIF",     "IF",       "ENDFILE",
    "FILE",    "STRTAB",    "COUNT",   "INCLUDE",  "SETEVAL",    "SWITCH",    "CASE",     "NOCASE",
    "ENDSWITCH", "UNSET",   "MERGE",   "STRTIME",  "EXECUTE",    "POSTSCRIPT", "PSDATA",  "NEWPAGE",
    "PORTRAIT", "LANDSCAPE", "GOTOLINE", "PAGEFOOT", "ENDPS",    "BMPTOJPEG", "JPEG",     "STRTPNUM",
};

namespace {

// These values are positions in kCommandWords, so they must change with the order of that table.
enum : int { CMD_ELSE = 4, CMD_ENDIF = 5, CMD_ENDFILE = 7, CMD_ENDPS = 28 };

// The newline is left out on purpose: the scan for arguments in geninfo_dispatch then stops at the
// end of the line.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Expects one of "#", "&" and "$"; any other character would come back as the hidden dollar.
char hidden_of(char c) { return c == '#' ? kHiddenHash : c == '&' ? kHiddenAmp : kHiddenDollar; }

// FILE_TYPE decides the DOS flag once after every assignment.
void update_dos_flag(const char* zone) {
    GenState& s = gen_state();
    gen_value v;
    get_value("FILE_TYPE", zone, s.current_toolpath, v);
    // A value of another type, or one without items, leaves the flag as it was.
    if (v.type == 4 && value_items(v) >= 1) s.dos = v.texts[0] == "DOS";
}

// The variable forces DOS line ends as soon as it is set, even to an empty text; only "off" has
// the effect of leaving it unset.
bool dos_forced() {
    const char* forced = Wgetenv("TVK_GENINFO_DOS");
    return forced && std::strcmp(forced, "off") != 0;
}

// One piece of the line's text: into the result and, at depth 0, to the outputs.
void store_piece(const std::string& piece) {
    GenState& s = gen_state();
    s.result += piece;
    // Nested text stays in the result only, where expand_marks_into or eval_lines picks it up.
    if (s.depth != 0 || piece.empty()) return;
    std::string out = piece;
    restore_escaped_marks(out);
    // The screen or page gets the text before the line ends are transformed; in PostScript mode
    // the piece goes no further than the page.
    geninfo_output_line(out);
    if (s.ps_mode != 0) return;
    if (out.find('\n') != std::string::npos) transform_output(out);
    // The size is counted after the transformation, so each added carriage return is part of the
    // budget and of bytes_written.
    geninfo_spend_output(out.size());
    s.run_output += out;
    s.bytes_written += static_cast<long>(out.size());
    if (s.temp_output && std::fwrite(out.data(), 1, out.size(), s.temp_output) != out.size()) geninfo_fail(-26, 33);
}

// A text line: its pieces of text and the values of its marks.
void expand_text_line(const std::string& line, const char* zone) {
    GenState& s = gen_state();
    // The flag is cleared by whichever comes first, this function or transform_output, so
    // FILE_TYPE is read once for each change.
    if (s.file_type_changed) {
        update_dos_flag(zone);
        s.file_type_changed = false;
    }
    std::size_t p = 0;
    // Every line of a text of several lines is evaluated.
    while (p < line.size()) {
        std::size_t q = line.find_first_of("$&\n", p);
        if (q == std::string::npos || line[q] == '\n') {
            // The newline belongs to the piece it ends. In "A $X\nB" the pieces are "A ", the
            // value of $X, "\n" and "B".
            std::size_t end = q == std::string::npos ? line.size() : q + 1;
            store_piece(line.substr(p, end - p));
            p = end;
            continue;
        }
        store_piece(line.substr(p, q - p));
        std::string name, format, separator, value;
        int toolpath = 0, index = 0;
        p = get_keyword(line, q, name, &format, &separator, &toolpath, index, zone);
        // A name that still begins with "$" is expanded as an environment text; the others are
        // formatted as variables with their format, separator and index.
        if (!name.empty() && name[0] == '$') {
            expand_text(name, value, 4000, zone);
            gen_trace(1, "Eval Env[%s] = '%s'\n", name.c_str(), value.c_str());
        } else {
            format_value(name, format, separator, zone, toolpath, index, value);
        }
        store_piece(value);
        if (p == q) ++p;  // a mark always moves on
    }
}

}  // namespace

void upper_case(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void lower_case(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

int input_next_char() {
    GenState& s = gen_state();
    if (s.input_kind == 1) return s.input_file ? std::fgetc(s.input_file) : EOF;
    if (s.input_pos >= s.input_text.size()) return EOF;
    // The cast keeps a byte such as 0xFF from being returned as a negative number and taken for
    // EOF.
    return static_cast<unsigned char>(s.input_text[s.input_pos++]);
}

bool input_end() {
    GenState& s = gen_state();
    if (s.input_kind != 1) return s.input_pos >= s.input_text.size();
    if (!s.input_file) return true;
    // The end of a file shows only by reading, so one character is read and pushed back for the
    // next input_next_char.
    int c = std::fgetc(s.input_file);
    if (c == EOF) return true;
    std::ungetc(c, s.input_file);
    return false;
}

bool input_set_position(long position) {
    GenState& s = gen_state();
    if (s.input_kind == 1) return s.input_file && std::fseek(s.input_file, position, SEEK_SET) == 0;
    s.input_pos = static_cast<std::size_t>(position);
    return s.input_pos > s.input_text.size();
}

bool read_template_line(int maximum) {
    GenState& s = gen_state();
    ++s.line_number;
    std::string line;
    // The length is tested before a character is taken, so none is lost when the line is full.
    // With a maximum of 4000, at most 3999 characters are read and the rest comes with the next
    // call.
    for (int c; static_cast<int>(line.size()) < maximum - 1 && (c = input_next_char()) != EOF;) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    // Taken before the text is altered, because the position counts characters of the input and
    // not of the cleaned line.
    s.after_line = s.input_kind == 1 ? (s.input_file ? std::ftell(s.input_file) : 0) : static_cast<long>(s.input_pos);

    std::string escaped;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A raw control character of this kind would later be turned into a mark by
        // restore_escaped_marks, so the template is refused.
        if (is_hidden_escape(line[i])) geninfo_fail(-27, 39, "control character in the template");
        // The test for '\0' is needed because strchr also finds the terminating zero. A backslash
        // before any other character stays in the text.
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] != '\0' && std::strchr("&$#", line[i + 1])) {
            escaped += hidden_of(line[++i]);
            continue;
        }
        escaped += line[i];
    }
    bool cut = false;
    if (s.comments_in_use) {
        // The search runs after the escapes are hidden, so an escaped mark cannot start a comment.
        std::size_t c = escaped.find(s.comment_char);
        if (c != std::string::npos) {
            escaped.resize(c);
            cut = true;
        }
    }
    std::erase(escaped, '\r');
    // The cut took the newline with it. "X #c\n" with "#" as comment character becomes "X \n",
    // while a line holding only a comment stays empty and eval_lines skips it.
    if (cut && !escaped.empty() && escaped.back() != '\n' && static_cast<int>(escaped.size()) < maximum)
        escaped += '\n';
    if (s.html_mode && !escaped.empty()) strip_html(escaped);
    s.line = escaped;
    return cut;
}

// The word must be the first text after blanks and be followed by a blank, a newline or the end. "
// SET A" is a command; "SETX 1" and "A SET" are not, and give -1.
int find_command(const std::string& line) {
    for (int n = 0; n < kCommands; ++n) {
        const std::string word = kCommandWords[n];
        std::size_t at = line.find(word);  // only the first occurrence counts
        if (at == std::string::npos) continue;
        if (line.find_first_not_of(" \t") < at) continue;
        std::size_t after = at + word.size();
        if (after == line.size() || line[after] == ' ' || line[after] == '\n' || line[after] == '\t') return n;
    }
    return -1;
}

bool command_skipped(int flags) { return (gen_state().skipped & flags) != 0; }

// `position` is where the command word starts in the current line. Commands other than the four
// tested here reach evaluate_command even while lines are skipped.
int geninfo_dispatch(int number, std::size_t position, const char* zone) {
    if (number < 0 || number >= kCommands) geninfo_fail(-31, 11);
    const std::string line = gen_state().line;
    std::size_t arguments = position + std::strlen(kCommandWords[number]);
    while (arguments < line.size() && is_space(line[arguments])) ++arguments;
    // The masks differ in bit 1: when it alone is set, ELSE and ENDIF are still evaluated, but
    // ENDFILE and ENDPS are not.
    if ((number == CMD_ELSE || number == CMD_ENDIF) && command_skipped(6)) return 0;
    if ((number == CMD_ENDFILE || number == CMD_ENDPS) && command_skipped(7)) return 0;
    return evaluate_command(number, line, arguments, zone);
}

void geninfo_eval_buffer(const char* zone) {
    GenState& s = gen_state();
    const std::string line = s.line;  // a nested expansion replaces the line buffer for its time
    if (int number = find_command(line); number >= 0) {
        int added = geninfo_dispatch(number, line.find(kCommandWords[number]), zone);
        s.bytes_written += added;
        return;
    }
    // Tested only after the search for a command, so that a command can still be seen, and end the
    // skipping, while text is dropped.
    if (command_skipped(7)) return;
    expand_text_line(line, zone);
}

void eval_lines(const char* zone) {
    GenState& s = gen_state();
    while (!input_end()) {
        geninfo_spend_steps(1);
        read_template_line(4000);
        // A blank line still holds its newline and is evaluated; only a line with nothing left is
        // passed over.
        if (s.line.empty()) continue;
        gen_trace(1, "\nLecture : %s", s.line.c_str());
        const std::size_t start = s.result.size();
        geninfo_eval_buffer(zone);
        // The part of the result this line added; the minimum guards substr in case the evaluation
        // left the result shorter than it was.
        std::string produced = s.result.substr(std::min(start, s.result.size()));
        if (!produced.empty()) {
            gen_trace(1, "Resultat : [%s]\n", produced.c_str());
            if (s.file_output) {
                if (produced.find('\n') != std::string::npos) transform_output(produced);
                write_output(produced, s.file_output);
                gen_trace(2, "FILE : write [%d] %s\n", static_cast<int>(produced.size()), produced.c_str());
            }
        }
        // A top-level run's text lives in its temporary output; a nested run keeps it here.
        if (s.depth == 0) s.result.clear();
    }
}

std::string expand_marks(const std::string& text, const char* zone) {
    // At the depth limit the text comes back with its marks unexpanded, which ends the recursion
    // of values that contain marks.
    if (gen_state().depth >= expand_level()) return text;
    std::string buffer;
    expand_marks_into(text, buffer, 3999, zone);
    return buffer;
}

void expand_marks_into(const std::string& text, std::string& buffer, int size, const char* zone) {
    GenState& s = gen_state();
    // Both buffers are moved out before `text` is read, so neither `text` nor `buffer` may refer
    // to them.
    std::string saved_result = std::move(s.result), saved_line = std::move(s.line);
    const bool saved_restore = s.restore_escapes;
    s.result.clear();
    s.line = text;
    // The added newline is taken off the result again; a text that brought its own newline keeps
    // it.
    const bool appended = text.find('\n') == std::string::npos;
    if (appended) s.line += '\n';
    gen_trace(1, "Expand : %s", s.line.c_str());
    geninfo_spend_steps(1);
    // The nested evaluation runs above depth 0, so that nothing of it reaches the outputs.
    ++s.depth;
    // Hidden marks stay hidden in the nested result, so that a later evaluation does not see them
    // as marks.
    s.restore_escapes = false;
    try {
        geninfo_eval_buffer(zone);
    } catch (...) {
        --s.depth;
        s.restore_escapes = saved_restore;
        s.result = std::move(saved_result);
        s.line = std::move(saved_line);
        throw;
    }
    --s.depth;
    s.restore_escapes = saved_restore;
    std::string expanded = std::move(s.result);
    if (appended && !expanded.empty() && expanded.back() == '\n') expanded.pop_back();
    // With a size of 3999, a text of 5000 characters keeps 3996 and gets ">>>", 3999 in all. A
    // size below 3 sets no limit.
    if (size >= 3 && static_cast<int>(expanded.size()) > size)
        expanded = expanded.substr(0, static_cast<std::size_t>(size - 3)) + ">>>";
    gen_trace(2, "End expand : %s\n", expanded.c_str());
    buffer = std::move(expanded);
    s.result = std::move(saved_result);
    s.line = std::move(saved_line);
}

void transform_output(std::string& text) {
    GenState& s = gen_state();
    if (s.file_type_changed) {
        update_dos_flag(s.zone_dir.c_str());
        if (dos_forced()) {
            std::printf("Debug: Forcing add_linefeed\n");
            s.dos = true;
        }
        s.file_type_changed = false;
    }
    if (!s.dos && !dos_forced()) return;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An existing carriage return is not doubled: "a\nb\r\n" becomes "a\r\nb\r\n", and a
        // second pass changes nothing.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    text = std::move(out);
}

void restore_escaped_marks(std::string& text) {
    if (!gen_state().restore_escapes) return;
    for (char& c : text) {
        if (c == kHiddenHash) c = '#';
        else if (c == kHiddenAmp) c = '&';
        else if (c == kHiddenDollar) c = '$';
    }
}

void geninfo_output_line(const std::string& text) {
    GenState& s = gen_state();
    if (s.ps_mode != 0) ps_render_line(text);
    else if (s.debug_level == 0 && s.silent == 0) std::fputs(text.c_str(), stdout);
}

void write_output(const std::string& text, std::FILE* file) {
    GenState& s = gen_state();
    std::string out = text;
    const bool saved = s.restore_escapes;
    // Written files need the real characters even inside a nested expansion, where the switch is
    // off. It is put back before the calls that can fail.
    s.restore_escapes = true;
    restore_escaped_marks(out);
    s.restore_escapes = saved;
    geninfo_spend_output(out.size());
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) geninfo_fail(-26, 33);
}

void detect_html(std::FILE* file) {
    GenState& s = gen_state();
    bool found = false;
    char line[4000];
    while (!found && std::fgets(line, sizeof line, file)) {
        std::string lower = line;
        lower_case(lower);
        found = lower.find("<html>") != std::string::npos;
    }
    s.html_mode = found;
    // HTML input is read without comments, so read_template_line never cuts its lines at the
    // comment character.
    s.comments_in_use = found ? 0 : 1;
    if (found) gen_trace(1, "HTML detected in the input file\n\n");
    // Reading starts again at the beginning, since the search has consumed lines.
    std::rewind(file);
}

void strip_html(std::string& line) {
    gen_trace(2, "\nhtml : %s", line.c_str());
    static constexpr std::pair<const char*, char> kEntities[] = {{"amp", '&'}, {"quot", '"'}, {"lt", '<'}, {"gt", '>'}};
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        std::size_t semicolon = line[i] == '&' ? line.find(';', i) : std::string::npos;
        if (semicolon == std::string::npos) {
            out += line[i];
            continue;
        }
        std::string after = line.substr(i + 1, semicolon - i - 1);
        lower_case(after);
        char replaced = 0;
        for (const auto& [entity, c] : kEntities)
            if (!replaced && after.rfind(entity, 0) == 0) replaced = c;
        if (!replaced) {
            out += line[i];  // no entity: the "&" stays and the scan goes on after it
            continue;
        }
        out += replaced;
        // The scan goes on after the semicolon, so a replaced character is not decoded twice:
        // "&amp;lt;" becomes "&lt;" and stays so.
        i = semicolon;
    }
    line = out;
    gen_trace(2, "strip_html : %s", line.c_str());
    check_html(line);
}

// The tags are taken out of a copy, which replaces the line only when it turns out to be a
// command. "<p>IF x</p>\n" becomes "IF x\n", but "<b>hello</b>\n" keeps its tags.
void check_html(std::string& line) {
    std::size_t p = line.find_first_not_of(" \t");
    std::string copy;
    bool quoted = false;
    for (; p < line.size(); ++p) {
        char c = line[p];
        if (c == '"') quoted = !quoted;
        if (c == '<' && !quoted) {
            // A "<" opens a tag only if a ">" follows before the next "<". The one in "IF a < b"
            // therefore stays as an operator, as does any inside quotes.
            std::size_t close = line.find('>', p), next = line.find('<', p + 1);
            if (close != std::string::npos && (next == std::string::npos || close < next)) {
                p = close;
                continue;
            }
        }
        copy += c;
    }
    const bool found = !copy.empty() && find_command(copy) >= 0;
    gen_trace(2, "check_html : geninfo command %s in html code", found ? "found" : "not found");
    if (found) line = copy;
}
