/*
 * Compares the windows stored in a resource file with the program's object table and collects what
 * does not fit as lines of text. ZCheckResources walks the window names with one Checker; Window
 * examines the top object and Object then descends through the children. The findings pile up over
 * the whole file, while the maps of ids start empty for each window, as ids need to be unique only
 * within one. A finding does not stop the walk, so one pass reports everything it meets.
 */
#include "gui/toolkit/rescheck.h"

#include <cstring>
#include <map>
#include <set>

using namespace zkit;

namespace {

// What the objects of a kit class read beyond what every object carries, and whether they hold
// children. Rows are told apart by their class name.
struct ClassRule {
    const char* className;
    // Attributes accepted in addition to kCommon.
    std::set<std::string> extra;
    bool holdsChildren;
};

const ClassRule kRules[] = {
    {"UIW_BUTTON", {"bt", "value", "bitmap"}, false},
    {"DTUI_BTNOK", {"bt", "value", "bitmap"}, false},
    {"DTUI_BTNCANCEL", {"bt", "value", "bitmap"}, false},
    {"UIW_POP_UP_ITEM", {"bt", "value", "mni"}, true},
    {"UIW_PULL_DOWN_ITEM", {"value", "mni"}, true},
    {"UIW_STRING", {"maxlen", "st"}, false},
    {"UIW_TEXT", {"maxlen", "st"}, false},
    {"UIW_REAL", {"nm"}, false},
    {"DTUI_NUMBER", {"nm"}, false},
    {"UIW_BIGNUM", {"nm"}, false},
    {"UIW_SCROLL_BAR", {"st"}, false},
    {"UIW_VT_LIST", {"wn", "ls"}, true},
    {"UIW_COMBO_BOX", {"wn"}, true},
    {"UIW_WINDOW", {"wn"}, true},
    {"UIW_GROUP", {"wn"}, true},
    {"UIW_TOOL_BAR", {}, true},
    {"UIW_STATUS_BAR", {}, true},
    {"UIW_PULL_DOWN_MENU", {}, true},
    {"UIW_POP_UP_MENU", {}, true},
};

const std::set<std::string> kCommon = {"id", "name", "at", "size", "width", "units", "text",
                                       "help", "wo", "woa", "status", "user", "font", "userfn"};

// Null when the class has a table row but no rule. Such a class may then use the common attributes
// alone and may hold no children.
const ClassRule* rule_of(const UI_ITEM& row) {
    for (const ClassRule& rule : kRules)
        if (row.text && std::strcmp(rule.className, row.text) == 0) return &rule;
    return nullptr;
}

struct Checker {
    const UI_STORAGE& storage;
    const UI_ITEM* table;
    std::vector<std::string> findings;
    std::map<long long, int> numbers;      // number id -> line, per window
    std::map<std::string, int> names;      // string id -> line, per window

    void Say(const StoredObject& s, const std::string& what) { findings.push_back(s.Where() + ": " + what); }

    void Ids(const StoredObject& s) {
        const long long number = s.Number("id");
        if (number != 0) {
            auto [at, fresh] = numbers.emplace(number, s.line);
            if (!fresh) Say(s, "id " + std::to_string(number) + " given twice (also line " + std::to_string(at->second) + ")");
        }
        if (s.Has("name")) {
            auto [at, fresh] = names.emplace(s.Text("name"), s.line);
            if (!fresh) Say(s, "name " + s.Text("name") + " given twice (also line " + std::to_string(at->second) + ")");
        }
    }

    void Object(const StoredObject& s) {
        Ids(s);
        const UI_ITEM* row = find_object_row(table, s.classId);
        if (!row) {
            Say(s, "unknown class " + std::to_string(s.classId));
            // The attributes of an unknown class cannot be judged, but its children have classes
            // of their own and are still checked.
            for (const StoredObject& c : s.children) Object(c);
            return;
        }
        const ClassRule* rule = rule_of(*row);
        for (const auto& [attribute, value] : s.values)
            if (!kCommon.count(attribute) && !(rule && rule->extra.count(attribute)))
                Say(s, std::string("attribute \"") + attribute + "\" is not read by class " + std::to_string(s.classId) +
                           " (" + row->text + ")");
        // Tested for any class, so an object that does not read "bitmap" can get two findings for
        // the same attribute.
        if (s.Has("bitmap") && !storage.Bitmap(s.Text("bitmap"))) Say(s, "no bitmap " + s.Text("bitmap"));
        if (!s.children.empty() && !(rule && rule->holdsChildren))
            Say(s, std::string("class ") + std::to_string(s.classId) + " (" + row->text + ") holds no objects");
        // Children are visited even when the parent should hold none, so their own findings are
        // not lost.
        for (const StoredObject& c : s.children) Object(c);
    }

    // The window's own id is not recorded: Ids runs for the objects inside it, so a child may
    // share the window's id without a finding.
    void Window(const StoredObject& w) {
        numbers.clear();
        names.clear();
        const UI_ITEM* row = find_object_row(table, w.classId);
        if (!row) Say(w, "unknown class " + std::to_string(w.classId));
        else if (!rule_of(*row) || !rule_of(*row)->holdsChildren) Say(w, "a window of class " + std::to_string(w.classId) + " holds no objects");
        for (const auto& [attribute, value] : w.values)
            if (!kCommon.count(attribute) && attribute != "class" && attribute != "wn")
                Say(w, "attribute \"" + attribute + "\" is not read by a window");
        for (const StoredObject& c : w.children) Object(c);
    }
};

}  // namespace

std::vector<std::string> ZCheckResources(const UI_STORAGE& storage, const UI_ITEM* objectTable) {
    // A storage with a read error has no windows worth walking, so the error is the single
    // finding.
    if (storage.storageError) return {storage.ErrorText()};
    Checker checker{storage, objectTable, {}, {}, {}};
    for (const std::string& name : storage.WindowNames()) checker.Window(*storage.Window(name));
    return checker.findings;
}
