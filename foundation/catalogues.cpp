/*
 * Keeps the configuration and the message texts of the process in two catalogues, and replaces
 * marked words of a message by values from a table. Loading resolves a path and passes it to
 * load_into; the lookups then hand the slot's raw pointer, null until something is loaded, to the
 * message functions. The table is built from the texts when first needed and kept until free_texts
 * or reset_catalogues, so a message file with format rows has to be loaded before the first call
 * that uses the table.
 */
#include "foundation/catalogues.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"

namespace {

CataloguePtr configuration;
CataloguePtr texts;

// Each row holds columns + 1 strings, so the value of column c stands at index c + 1;
// add_format_rows fills short rows up to keep this true.
struct FormatTable {
    int columns = 0;                               // values per row
    std::vector<std::vector<std::string>> rows;    // the key, then one value per column
};
// Empty means not built yet, which differs from a built table without rows. The selected column
// lives outside it and so survives free_texts.
std::optional<FormatTable> formats;
int format_column = 0;

// Without the cast, bytes from 128 up would be negative where char is signed and would count as
// blanks.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::vector<std::string> blank_words(std::string_view text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !is_blank(text[i])) ++i;
        if (i > start) out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// Loads a file into a process-wide catalogue, creating it when it does not exist yet.
void load_into(CataloguePtr& slot, const char* path) {
    // An empty slot takes ownership of the result. A filled one keeps its pointer, because a reset
    // with the pointer it already owns would free the catalogue in use.
    MESSAGE_CATALOGUE* given = slot.get();
    MESSAGE_CATALOGUE* result = load_messages(given, path);
    if (!given) slot.reset(result);
}

void add_format_rows(FormatTable& table, unsigned short section, int columns) {
    // The first index without a text ends the section, so rows after a gap in the numbering are
    // not read.
    for (int i = 0; const char* text = get_message(texts.get(), section, i); ++i) {
        std::vector<std::string> w = blank_words(text);
        if (w.empty()) continue;
        std::vector<std::string> row{w[0]};
        for (int c = 0; c < columns; ++c) {
            size_t k = static_cast<size_t>(c) + 1;
            // A missing first value becomes empty, a missing later one repeats the value before
            // it: with two columns, "unit mm" gives unit, mm, mm.
            row.push_back(k < w.size() ? w[k] : (c == 0 ? std::string() : row.back()));
        }
        table.rows.push_back(std::move(row));
    }
}

// The table is built from the section "formats" on first use.
bool have_formats() {
    if (formats) return true;
    unsigned short section = find_section(texts.get(), "formats");
    // Nothing is stored on this path, so the next call looks for the section again and can succeed
    // once the texts are loaded.
    if (section == kNoSection) return false;
    formats.emplace();
    formats->columns = 2;
    add_format_rows(*formats, section, 2);
    return true;
}

// Needs a built table and a column in range, which format_message checks first. The first row with
// the key wins, so rows appended later cannot replace it.
const std::string* format_value(const std::string& key) {
    for (const auto& row : formats->rows)
        if (row[0] == key) return &row[1 + static_cast<size_t>(format_column)];
    return nullptr;
}

}  // namespace

int load_config_file(const char* file, const char* directories) {
    if (!file || !*file) return 0;
    std::string name(file);
    std::string dirs(directories ? directories : "");
    int code = tvk::expand_text(name, 384, true);
    // An undefined variable is tolerated here and in the directory list; other expansion errors
    // stop before anything is loaded.
    if (code != 0 && code != tvk::kUndefinedVariable) return -1;
    code = tvk::expand_text(dirs, 384, true);
    if (code != 0 && code != tvk::kUndefinedVariable) return -1;
    std::vector<std::string> list = tvk::path_list_entries(dirs);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        load_into(configuration, tvk::join_path(*it, name).c_str());
    // With an empty directory list no load has run, and an empty catalogue is created here. A
    // result of 0 therefore does not tell that a file was read.
    if (!configuration) configuration.reset(catalogue_create());
    return configuration ? 0 : -1;
}

unsigned short config_find_section(const char* name) { return find_section(configuration.get(), name); }

const char* config_get_text(int section, int index) { return get_message(configuration.get(), section, index); }

const char* config_get_by_key(int section, const char* key) {
    return get_message_by_key(configuration.get(), section, key);
}

const char* config_get(const char* section, const char* key) {
    return config_get_by_key(config_find_section(section), key);
}

int load_message_file(const char* file, const char* directory) {
    if (!file || !directory) return -1;
    if (std::strlen(directory) + std::strlen(file) + 2 > 384) return -1;
    std::string joined = std::string(directory) + kPathSeparator + file;
    char found[384];
    int code = 0;
    find_in_path_f(joined.c_str(), static_cast<int>(joined.size()), found, sizeof found, code);
    if (code != 0) return -1;
    // The buffer is taken at its full size and stripped of trailing blanks and nulls, so no
    // terminator is needed.
    std::string path(found, sizeof found);
    while (!path.empty() && is_blank(path.back())) path.pop_back();
    load_into(texts, path.c_str());
    return texts ? 0 : -1;
}

unsigned short text_find_section(const char* name) { return find_section(texts.get(), name); }

const char* text_section_name(int section) {
    const char* name = section_name(texts.get(), section);
    return name ? name : "";
}

const char* get_text(int section, int index) { return get_message(texts.get(), section, index); }

const char* text_get(const char* section, int index) { return get_text(text_find_section(section), index); }

const char* get_text_by_key(int section, const char* key) { return get_message_by_key(texts.get(), section, key); }

const char* text_get_by_key(const char* section, const char* key) {
    return get_text_by_key(text_find_section(section), key);
}

MESSAGE_CATALOGUE* configuration_catalogue() { return configuration.get(); }
MESSAGE_CATALOGUE* text_catalogue() { return texts.get(); }

int free_configuration() {
    configuration.reset();
    return 0;
}

int free_texts() {
    // The rows were derived from these texts, so both go together and the next use builds the
    // table anew.
    formats.reset();
    texts.reset();
    return 0;
}

int select_format(int column) {
    // The column is stored even when the result is -1. format_message then returns its text with
    // the marks left in place.
    format_column = column;
    return have_formats() && column >= 0 && column < formats->columns ? 0 : -1;
}

int current_format() { return format_column; }

int format_table_extend(const char* section, int columns) {
    if (!have_formats() || formats->columns < columns) return -1;
    unsigned short s = text_find_section(section);
    if (s == kNoSection) return -1;
    // The argument columns is just a minimum; the rows are read with the table's own column count.
    add_format_rows(*formats, s, formats->columns);
    return 0;
}

// Copies the text up to a mark, looks its word up and goes on after the closing sign. An unknown
// word gives "?", and "$$" gives a single "$".
int format_message(std::string& out, int section, int index) {
    const char* text = get_text(section, index);
    if (!text) text = "message not found\n";
    if (!have_formats() || format_column < 0 || format_column >= formats->columns) {
        out = text;
        return 0;
    }
    out.clear();
    std::string_view t(text);
    for (size_t i = 0; i < t.size();) {
        if (t[i] != '$') {
            out += t[i++];
            continue;
        }
        if (i + 1 < t.size() && t[i + 1] == '$') {
            out += '$';
            i += 2;
            continue;
        }
        // Up to three digits after the sign are skipped and do not belong to the word: in
        // "$10len$" k moves from 1 to 3, end is 6 and the word is "len".
        size_t k = i + 1;
        for (int d = 0; d < 3 && k < t.size() && t[k] >= '0' && t[k] <= '9'; ++d) ++k;
        size_t end = t.find('$', k);
        std::string word(t.substr(k, end == std::string_view::npos ? std::string_view::npos : end - k));
        const std::string* value = format_value(word);
        out += value ? *value : "?";
        // A mark without a closing sign takes the rest of the text as its word, so the loop ends
        // here.
        i = end == std::string_view::npos ? t.size() : end + 1;
    }
    return 0;
}

void reset_catalogues() {
    formats.reset();
    format_column = 0;
    configuration.reset();
    texts.reset();
}

// The variable just carries the call, which registers the reset during the initialization of
// static objects.
const bool state_registered =
    tvk::register_module_state("foundation/catalogues", reset_catalogues, tvk::ResetOrder::settings);
