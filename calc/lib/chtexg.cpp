// Language text files as message tables: line n (LF or CR LF) is message n; only its first 70
// characters count, and trailing blanks do not (the length columns 71-72 of these files are not
// read here).
#include "calc/lib/chtexg.h"

#include <algorithm>
#include <array>

#include "foundation/charfuns.h"
#include "foundation/errfuns.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "foundation/unitio.h"

namespace calc {
namespace {

// Answers message requests from one process-wide table into which language files are loaded one
// behind the other. textg_message and texte_message look up their file's path once and pass it to
// chtext, which finds the file among those loaded or reads it through read_text_lines, then
// answers from the table. The reader also serves callers directly, and then leaves the table
// alone. The tables live until reset_text_tables replaces them, so a changed file or language
// setting has no effect before that.
constexpr int kTableLines = 1000;      // "Internal array "texte" too small (%)"
constexpr int kMaxFiles = 10;          // "maximum of % files only"
constexpr std::size_t kColumns = 70;   // characters of a message
// Lines are cut to this before line_length applies, so a longer line_length only adds blanks.
constexpr std::size_t kReadWidth = 128;
constexpr int kNameWidth = 200;

struct LoadedFile {
    std::string name;  // as asked for, without trailing blanks
    int first = 0;     // message n of the file is table line first + n
    int count = 0;     // lines loaded; 0 when the file was not found
};

struct TextTables {
    // Entry 0 holds the latest answer for a missing message; file lines start at 1, so first + n
    // indexes them directly.
    std::vector<std::string> table = std::vector<std::string>(kTableLines + 1, std::string(kColumns, ' '));
    std::vector<LoadedFile> files;       // in loading order
    std::string textg_name, texte_name;  // results of the path search, once done
    bool textg_searched = false, texte_searched = false;
};

TextTables& tables() {
    static TextTables t;
    return t;
}

std::string trim_right(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

[[noreturn]] void stop(const std::string& message, int value) {
    const std::string routine = "chtext (chtexg)";
    fatal_error1_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                   value);
}

// The path search of a language file, once per process.
const std::string& searched(std::string& name, bool& done, std::string_view reference) {
    if (!done) {
        std::array<char, kNameWidth> buffer;
        int code = 0;
        find_in_path_f(reference.data(), static_cast<int>(reference.size()), buffer.data(), kNameWidth, code);
        name = trim_right(std::string_view(buffer.data(), buffer.size()));
        done = true;
    }
    return name;
}

}  // namespace

int read_text_lines(std::string_view name, int line_length, int max, std::vector<std::string>& lines) {
    lines.clear();
    std::array<char, kNameWidth> buffer;
    int code = 0;
    find_in_path_f(name.data(), static_cast<int>(name.size()), buffer.data(), kNameWidth, code);
    if (code == tvk::kInvalidFilename) return 1;
    const int unit = tvk::free_unit();
    int status = 0;
    tvk::opensq(unit, std::string_view(buffer.data(), buffer.size()), tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) return status;
    tvk::ScopedUnit file(unit);
    std::string line;
    while (tvk::unit_read_line(unit, line) == 0) {
        // The limit is tested only after another line was read, so a file of exactly max lines
        // still returns 0.
        if (static_cast<int>(lines.size()) >= max) {
            status = -1;
            break;
        }
        if (line.size() > kReadWidth) line.resize(kReadWidth);
        lines.push_back(padded(line.substr(0, static_cast<std::size_t>(std::max(line_length, 0))),
                               static_cast<std::size_t>(std::max(line_length, 0))));
    }
    return status;
}

int read_config_text_lines(std::string_view name, int line_length, int max, std::vector<std::string>& lines) {
    return read_text_lines("?CFG/" + trim_right(name), line_length, max, lines);
}

std::string chtext(std::string_view name, int n) {
    TextTables& t = tables();
    const std::string wanted = trim_right(name);
    std::size_t p = 0;
    while (p < t.files.size() && t.files[p].name != wanted) ++p;
    // p is the file's index, or the number of files when it is new: a tenth file gets index 9, an
    // eleventh name has p = 10 and stops.
    if (p >= static_cast<std::size_t>(kMaxFiles))
        stop("Cannot load \"" + wanted + "\" - maximum of % files only.", kMaxFiles);
    int status = 0;
    bool loaded_now = false;
    if (p == t.files.size()) {
        LoadedFile file{wanted, t.files.empty() ? 0 : t.files.back().first + t.files.back().count, 0};
        // Entered before it is read, so a missing file keeps its place with count 0 and later
        // calls do not search for it again.
        t.files.push_back(file);
        std::vector<std::string> lines;
        status = read_text_lines(wanted, static_cast<int>(kColumns), kTableLines - file.first, lines);
        loaded_now = true;
        if (status < 0) stop("Internal array \"texte\" too small (%) to load file \"" + wanted + "\".", kTableLines);
        for (std::size_t i = 0; i < lines.size(); ++i)
            t.table[static_cast<std::size_t>(file.first) + 1 + i] = lines[i];
        t.files[p].count = static_cast<int>(lines.size());
    }
    const LoadedFile& file = t.files[p];
    // Checking n against the file's own count keeps a request from reaching a neighbouring file's
    // lines.
    if (n >= 1 && n <= file.count) return trim_right(t.table[static_cast<std::size_t>(file.first + n)]);
    char number[10];
    number_to_text_f(number, n);
    std::string field(number, sizeof number);
    if (loaded_now && status != 0) field += "(file not found)";
    std::string answer = "No text in file \"" + wanted + "\" at line " + padded(field, 30);
    // The fixed words take 27 characters, so 43 less the length of the name are left for the
    // number and its note.
    t.table[0] = padded(answer.substr(0, kColumns), kColumns);
    return trim_right(t.table[0]);
}

std::string textg_message(int n) {
    TextTables& t = tables();
    return chtext(searched(t.textg_name, t.textg_searched, "?TXT/textg.$TVKLANG"), n);
}

std::string texte_message(int n) {
    TextTables& t = tables();
    return chtext(searched(t.texte_name, t.texte_searched, "?TXT/texte.$TVKLANG"), n);
}

void reset_text_tables() { tables() = TextTables{}; }

// Initialised for its effect: it registers the reset with the other module states at program
// start.
const bool state_registered =
    tvk::register_module_state("calc/lib/chtexg", reset_text_tables, tvk::ResetOrder::program);

}  // namespace calc
