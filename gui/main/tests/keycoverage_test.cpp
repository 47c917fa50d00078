// Every text key that the windows use is in the language files.
//
// The keys are found where the code and the window resources ask for them, so that the windows
// that come later need no list here: their keys are looked for as soon as their files exist.
//
// Code: the .h and .cpp files of gui/main and gui/params (not their tests), comments left out.
//   - a key given to a text lookup: Text("KEY") (a window's or a widget's own lookup), and
//     Text("GROUP", "KEY") or GroupText("GROUP", "KEY") with the group named;
//   - the key of a message box: DTUI_ErrorBox, DTUI_WarningBox and their Ex forms;
//   - every literal of a text-key kind (TTL_ GRP_ PMT_ BTN_ RAD_ CHK_ ERR_ WRN_ DBT_ DBM_ PDI_
//     TXT_ STR_ QTN_ MESS_ ERT_ UNITS_), wherever it stands (tables of keys, say).
//   Such a key must be in GENERIC, in ERROR SYSTEM, or in a section that the file or a header it
//   includes names in a literal (the text group a window is built with, a group constant); a
//   key with its group named must be in that group, GENERIC or ERROR SYSTEM.
// Resources: every object of every window of zonedesk.dat and the files it includes whose name is
//   of a text-key kind. It must be in GENERIC, ERROR SYSTEM, the section of the window's name, or
//   a text group that code gives the window beside its name ("WIN_NAME", "GROUP").
// A name that is no text key must not take a key's kind prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "foundation/catalogues.h"
#include "gui/kit/storage.h"
#include "helpers/strtable.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

const char* const kSearched[] = {"gui/main", "gui/params"};
const char* const kLanguageFiles[] = {"menu97-1.en", "menu97-2.en"};
const std::regex kKeyKind(R"(^(TTL|GRP|PMT|BTN|RAD|CHK|ERR|WRN|DBT|DBM|PDI|TXT|STR|QTN|MESS|ERT|UNITS)_[A-Z0-9_]+$)");

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The text without its comments; literals kept whole.
std::string without_comments(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const std::size_t begin = i;
            for (++i; i < text.size() && text[i] != c; ++i)
                if (text[i] == '\\') ++i;
            out.append(text, begin, i - begin + 1);
        } else if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
            out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::string> literals(const std::string& code) {
    std::vector<std::string> found;
    static const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), literal); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

// One key the code or a resource asks for, and where.
struct KeyUse {
    std::string key;
    std::string group;                 // named with it, else empty
    std::string where;
    std::set<std::string> sections;    // where else it may be
};

// The keys of one source file (its code without comments), with the literals of the file and
// of the headers it includes as the sections it may name.
std::vector<KeyUse> keys_of_code(const std::string& code, const std::string& where, const std::set<std::string>& named) {
    std::vector<KeyUse> uses;
    auto add = [&](const std::string& key, const std::string& group) { uses.push_back({key, group, where, named}); };
    static const std::regex lookup(R"re(\bText\(\s*"([A-Z][A-Z0-9_]*)"\s*\))re");
    static const std::regex grouped(R"re(\b(?:Group)?Text\(\s*"([^"]+)"\s*,\s*"([A-Z][A-Z0-9_]*)")re");
    static const std::regex box(R"re(\bDTUI_(?:Error|Warning)Box(?:Ex)?\(\s*[^,;"]+,\s*(?:[^,;"]+,\s*)?"([A-Z][A-Z0-9_]*)")re");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), lookup); it != std::sregex_iterator(); ++it) add((*it)[1], "");
    for (auto it = std::sregex_iterator(code.begin(), code.end(), grouped); it != std::sregex_iterator(); ++it)
        add((*it)[2], (*it)[1]);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), box); it != std::sregex_iterator(); ++it) add((*it)[1], "");
    for (const std::string& text : literals(code))
        if (std::regex_match(text, kKeyKind)) add(text, "");
    return uses;
}

// The project headers a file includes, and theirs, once each.
void included(const fs::path& file, const fs::path& source, std::set<fs::path>& seen) {
    static const std::regex include(R"re(#include\s+"([^"]+)")re");
    const std::string text = read(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it) {
        const fs::path header = source / std::string((*it)[1]);
        if (fs::exists(header) && seen.insert(header).second) included(header, source, seen);
    }
}

struct KeyCoverage : testing::Test {
    KeyCoverage() {
        for (const char* file : kLanguageFiles) EXPECT_EQ(string_table().Open(file), 0) << file;
    }
    ~KeyCoverage() override { string_table() = STRING_TABLE(); }

    static bool has_section(const std::string& name) { return !(text_find_section(name.c_str()) & 0x8000); }
    static bool has_key(const std::string& section, const std::string& key) {
        const char* text = string_table().Text(section.c_str(), key.c_str(), 0);
        return text && *text;
    }
    // "KEY (where)" when no section of the use holds the key.
    static std::vector<std::string> missing(const std::vector<KeyUse>& uses) {
        std::vector<std::string> lacking;
        for (const KeyUse& use : uses) {
            std::set<std::string> sections{"GENERIC", "ERROR SYSTEM"};
            if (!use.group.empty()) sections.insert(use.group);
            else sections.insert(use.sections.begin(), use.sections.end());
            bool found = false;
            for (const std::string& s : sections) found = found || (has_section(s) && has_key(s, use.key));
            if (!found) lacking.push_back(use.key + " (" + use.where + ")");
        }
        return lacking;
    }

    // The keys of the code of the searched folders; `pairs` gets each window name and the text
    // group code builds it with.
    std::vector<KeyUse> code_keys(std::multimap<std::string, std::string>* pairs) const {
        const fs::path source = testkit::source_dir();
        std::vector<KeyUse> uses;
        static const std::regex pair(R"re("([A-Z][A-Z0-9_]*)"\s*,\s*"([^"]+)")re");
        for (const char* folder : kSearched) {
            if (!fs::exists(source / folder)) continue;
            for (const auto& entry : fs::directory_iterator(source / folder)) {
                const fs::path file = entry.path();
                if (file.extension() != ".cpp" && file.extension() != ".h") continue;
                std::set<fs::path> headers;
                included(file, source, headers);
                std::set<std::string> named;
                for (const fs::path& f : headers)
                    for (const std::string& text : literals(without_comments(read(f)))) named.insert(text);
                const std::string code = without_comments(read(file));
                for (const std::string& text : literals(code)) named.insert(text);
                const auto found = keys_of_code(code, fs::relative(file, source).string(), named);
                uses.insert(uses.end(), found.begin(), found.end());
                if (pairs)
                    for (auto it = std::sregex_iterator(code.begin(), code.end(), pair); it != std::sregex_iterator(); ++it)
                        pairs->emplace((*it)[1], (*it)[2]);
            }
        }
        return uses;
    }

    testkit::InstallTree install;
};

void stored_keys(const zkit::StoredObject& object, const std::string& window, const std::set<std::string>& sections,
                 std::vector<KeyUse>& uses) {
    if (object.Has("name") && std::regex_match(object.Text("name"), kKeyKind))
        uses.push_back({object.Text("name"), "", window + " at " + object.Where(), sections});
    for (const zkit::StoredObject& child : object.children) stored_keys(child, window, sections, uses);
}

TEST_F(KeyCoverage, EveryKeyOfTheCodeAndTheWindowsIsInTheLanguageFiles) {
    std::multimap<std::string, std::string> groups;
    std::vector<KeyUse> uses = code_keys(&groups);
    EXPECT_GT(uses.size(), 20u) << "the scan finds the keys the windows use";

    const zkit::UI_STORAGE storage(install.file("texts/zonedesk.dat"));
    ASSERT_EQ(storage.storageError, 0) << storage.ErrorText();
    for (const std::string& name : storage.WindowNames()) {
        std::set<std::string> sections{name};
        for (auto [at, end] = groups.equal_range(name); at != end; ++at) sections.insert(at->second);
        stored_keys(*storage.Window(name), name, sections, uses);
    }
    EXPECT_EQ(missing(uses), std::vector<std::string>{});
}

TEST_F(KeyCoverage, TheScanFindsEveryFormOfKeyUse) {
    const std::string code = without_comments(R"(
        const char* group = "WIN_CUTTER_LIST";
        title = Text("NO_SUCH_TITLE");
        row = CUTTER_LIST_ROW::Text("BTN_HDR_FLAT");
        grouped = string_table().Text("ERROR SYSTEM", "ERR_NOT_THERE", 1);
        other = DTUI_WINDOW::GroupText("DTUI_TVKSTATBAR", "BTN_HDR_FLAT");
        DTUI_ErrorBox(this, "ERR_NO_BOX", name);
        DTUI_WarningBoxEx(window, 24, "WRN_NO_QUESTION");
        const char* table[] = {"PMT_NOT_IN_ANY", "UNITS_MM"};
        // Text("IN_A_COMMENT") and "BTN_IN_A_COMMENT" are not looked for.
        SetStepText("Setting system parameters...");
    )");
    const auto uses = keys_of_code(code, "snippet", {"WIN_CUTTER_LIST", "DTUI_TVKSTATBAR"});
    const std::vector<std::string> expected = {
        "NO_SUCH_TITLE (snippet)", "ERR_NOT_THERE (snippet)",  "BTN_HDR_FLAT (snippet)",
        "ERR_NO_BOX (snippet)",    "WRN_NO_QUESTION (snippet)", "ERR_NOT_THERE (snippet)",
        "ERR_NO_BOX (snippet)",    "WRN_NO_QUESTION (snippet)", "PMT_NOT_IN_ANY (snippet)",
    };
    EXPECT_EQ(missing(uses), expected) << "BTN_HDR_FLAT is in WIN_CUTTER_LIST but not in DTUI_TVKSTATBAR";
}

}  // namespace
