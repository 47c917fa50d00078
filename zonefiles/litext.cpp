// Language text file (text; CR LF or LF line ends; a last line without a line end counts):
//
//   COLUMNS  DESCRIPTION
//     1- 70  the text of entry k (line k), blank-padded
//    71- 72  its length, right-aligned; blank or 0: the text without its trailing blanks
//
// At most 400 entries are taken; lines after the 400th are ignored. Reading stops at the first line
// that cannot be read or whose length field is not a number; the entries before it stay.
#include "zonefiles/litext.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/streams.h"
#include "foundation/tvkerr.h"
#include "zonefiles/streamlines.h"

namespace tvk {
namespace {

constexpr int kMaxEntries = 400;
constexpr std::size_t kTextColumns = 70;
constexpr std::size_t kLineColumns = 200;  // "read the line (at most 200 characters)"

struct Table {
    const char* reference;              // the file, along the TXT path list
    bool loaded = false;                // set by the first load, also when the file is missing
    std::vector<LanguageText> entries;  // entry k at k - 1
};

Table& texte_table() {
    static Table table{"?TXT/texte.$TVKLANG", false, {}};
    return table;
}

Table& textg_table() {
    static Table table{"?TXT/textg.$TVKLANG", false, {}};
    return table;
}

// The "(I2)" length field: blanks are ignored, all blanks read as 0; false when it is not a number.
bool length_field(std::string_view field, int& length) {
    std::string digits;
    for (char c : field)
        if (c != ' ') digits += c;
    length = 0;
    if (digits.empty()) return true;
    std::size_t i = (digits[0] == '-' || digits[0] == '+') ? 1 : 0;
    if (i == digits.size()) return false;
    for (std::size_t k = i; k < digits.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(digits[k]))) return false;
        length = length * 10 + (digits[k] - '0');
    }
    if (digits[0] == '-') length = -length;
    return true;
}

// Decodes one line "(A70,I2)"; false when the length field is not a number.
bool decode(std::string line, LanguageText& entry) {
    if (line.size() > kLineColumns) line.resize(kLineColumns);
    line.resize(std::max(line.size(), kTextColumns + 2), ' ');
    entry.text = line.substr(0, kTextColumns);
    if (!length_field(std::string_view(line).substr(kTextColumns, 2), entry.length)) return false;
    if (entry.length == 0) {
        std::size_t end = entry.text.find_last_not_of(' ');
        entry.length = end == std::string::npos ? 0 : static_cast<int>(end + 1);
    }
    return true;
}

void load(Table& table) {
    if (table.loaded) return;
    table.loaded = true;
    std::array<char, 384> path{};
    std::string_view reference(table.reference);
    std::copy(reference.begin(), reference.end(), path.begin());
    find_in_path(path.data(), static_cast<int>(path.size()));
    int handle = -1, status = kOk;
    stream_open(handle, path.data(), 1, status);
    if (status != kOk) return;
    std::string line;
    while (static_cast<int>(table.entries.size()) < kMaxEntries && read_stream_line(handle, line) == kOk) {
        LanguageText entry;
        if (!decode(line, entry)) break;
        table.entries.push_back(std::move(entry));
    }
    stream_close(handle, status);
}

LanguageText entry_of(Table& table, int k) {
    load(table);
    if (k < 1 || k > static_cast<int>(table.entries.size())) return {std::string(kTextColumns, ' '), 0};
    return table.entries[static_cast<std::size_t>(k - 1)];
}

}  // namespace

void load_texts() { load(texte_table()); }
void load_textg() { load(textg_table()); }

LanguageText texte_entry(int k) { return entry_of(texte_table(), k); }
LanguageText textg_entry(int k) { return entry_of(textg_table(), k); }

void reset_language_texts() {
    for (Table* table : {&texte_table(), &textg_table()}) {
        table->loaded = false;
        table->entries.clear();
    }
}

const bool state_registered =
    tvk::register_module_state("zonefiles/litext", reset_language_texts, tvk::ResetOrder::work_zone);

}  // namespace tvk
