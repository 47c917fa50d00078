/*
 * Looks up program settings in a configuration catalogue that belongs to the foundation, not to
 * the object. Load puts a file into that catalogue, and Get and EntryAt read from it, so two
 * databases see the same entries. The object itself holds the load state, the last good file name
 * and one result buffer each for KeyAt and ValueAt, which split the text EntryAt returns.
 * ExpandValue works on the caller's text and needs no load. The program shares one instance
 * through zcfg_dbase, which the registered reset replaces by a fresh one.
 */
#include "model/cfgdbase.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "foundation/catalogues.h"
#include "foundation/expand.h"
#include "helpers/menulog.h"
#include "helpers/strfns.h"
#include "foundation/modstate.h"

namespace {

constexpr const char* kDefaultSection = "TVKDBASE";
constexpr std::size_t kEntryMax = 127;  // the key and value buffers hold 128 characters
constexpr int kPathMax = 384;           // longest path a "?" name expands to

// Blank and control characters; characters above 127 are never removed.
bool is_blank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view trim_back(std::string_view s) {
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view trim_front(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    return s;
}

const char* section_or_default(const char* section) { return section ? section : kDefaultSection; }

// Splits at blanks and tabs only, so no word is empty: " a  b" gives "a" and "b".
std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    std::string_view s(text);
    while (!s.empty()) {
        std::size_t start = s.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        s.remove_prefix(start);
        std::size_t end = s.find_first_of(" \t");
        out.emplace_back(s.substr(0, end));
        s.remove_prefix(end == std::string_view::npos ? s.size() : end);
    }
    return out;
}

}  // namespace

ZCFG_DBASE::ZCFG_DBASE(const char* fileName) {
    if (fileName) Load(fileName);
}

int ZCFG_DBASE::Load(const char* fileName) {
    if (!fileName || !*fileName) return 5;
    // The catalogue passes over a missing file without a word: look for it first, so that a
    // missing configuration is reported instead of read as empty.
    std::string found = std::string("?CFG/") + fileName;
    // The search writes the path it finds over the name, so the buffer gets the full path length,
    // filled up with zeros.
    std::vector<char> path(found.begin(), found.end());
    path.resize(kPathMax, '\0');
    int code = find_in_path(path.data(), kPathMax);
    if (code == 0) code = load_config_file(fileName, "?CFG");
    menu_debugf("ZCFG_DBASE::Load(%s): %d\n", fileName, code);
    if (code != 0) {
        // The name of an earlier successful load stays, so FileName can still answer while State
        // reports a failure.
        state_ = kLoadFailed;
        return 23;
    }
    state_ = kLoaded;
    fileName_ = fileName;
    return 0;
}

const char* ZCFG_DBASE::Get(const char* key, const char* section) const {
    if (!key) return "";
    const char* value = config_get(section_or_default(section), key);
    return value ? value : "";
}

const char* ZCFG_DBASE::EntryAt(int n, const char* section) const {
    unsigned short index = config_find_section(section_or_default(section));
    // A section number with its top bit set, such as 0xFFFF, stands for no section.
    if (index & 0x8000) return "";
    const char* entry = config_get_text(index, n);
    return entry ? entry : "";
}

const char* ZCFG_DBASE::KeyAt(int n, const char* section) {
    std::string_view entry(EntryAt(n, section));
    // The cut comes before the search for '=', so an '=' beyond the first 127 characters is not
    // seen.
    entry = entry.substr(0, kEntryMax);
    if (std::size_t eq = entry.find('='); eq != std::string_view::npos) entry = trim_back(entry.substr(0, eq));
    key_.assign(trim_front(entry));
    return key_.c_str();
}

const char* ZCFG_DBASE::ValueAt(int n, const char* section) {
    std::string_view entry(EntryAt(n, section));
    entry = trim_back(entry.substr(0, kEntryMax));
    // Only the first '=' divides: " Tool = 5=6 " has the key "Tool" and the value "5=6".
    if (std::size_t eq = entry.find('='); eq != std::string_view::npos) entry = trim_front(entry.substr(eq + 1));
    value_.assign(entry);
    return value_.c_str();
}

int ZCFG_DBASE::ExpandValue(char* text, int size) const {
    if (!text || size <= 0) return -42;
    std::string joined;
    for (std::string& word : words(text)) {
        if (word[0] == '?') {
            std::vector<char> path(word.begin(), word.end());
            // The path found may be longer than the text's own size, so the buffer holds at least
            // kPathMax characters. A word that is not found keeps its "?" form.
            path.resize(static_cast<std::size_t>(std::max(size, kPathMax)), '\0');
            if (find_in_path(path.data(), static_cast<int>(path.size())) == 0) word = path.data();
        }
        joined += word + ' ';
    }
    int code = tvk::expand_text(joined, size, true);
    // Code -43 does not stop the work: the expanded text is stored and the code is still returned.
    // After other codes the text stays as it was.
    if (code != 0 && code != -43) return code;
    // The expansion drops trailing blanks; the value ends with one.
    joined += ' ';
    // One more for the terminator: a size of 128 takes up to 127 characters, the closing blank
    // included.
    if (joined.size() + 1 > static_cast<std::size_t>(size)) return -42;
    std::memcpy(text, joined.c_str(), joined.size() + 1);
    return code;
}

// Not the opposite of IsOff: a missing key reads as "", for which both are false.
bool ZCFG_DBASE::IsOn(const char* key, const char* section) const { return str_istr(Get(key, section), "on"); }

bool ZCFG_DBASE::IsOff(const char* key, const char* section) const { return str_istr(Get(key, section), "off"); }

ZCFG_DBASE& zcfg_dbase() {
    static ZCFG_DBASE dbase;
    return dbase;
}

void reset_zcfg_dbase_for_tests() { zcfg_dbase() = ZCFG_DBASE(); }

namespace {
// Initialising this constant is what registers the reset; its value is not used.
const bool state_registered =
    tvk::register_module_state("model/cfgdbase", reset_zcfg_dbase_for_tests, tvk::ResetOrder::program);
}  // namespace
