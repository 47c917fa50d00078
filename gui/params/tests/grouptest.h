// What the tests of the tolerance and Z-step groups look at: a window's fields by number (taken
// when it is built, since a hidden field is out of its group), their states, and the errors a
// validation lists.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "gui/kit/object.h"
#include "gui/params/inputerr.h"
#include "gui/params/pg.h"
#include "gui/params/tpwindow.h"
#include "helpers/strtable.h"

namespace grouptest {

// Every object of the window below it, by number id (the first of each number).
inline std::map<int, zkit::UI_WINDOW_OBJECT*> fields_of(zkit::UIW_WINDOW& window) {
    std::map<int, zkit::UI_WINDOW_OBJECT*> found;
    window.Find([&found](const zkit::UI_WINDOW_OBJECT& o) {
        found.emplace(o.numberID, const_cast<zkit::UI_WINDOW_OBJECT*>(&o));
        return false;
    });
    return found;
}

inline double value_of(zkit::UI_WINDOW_OBJECT* field) {
    double v = 0;
    field->Information(zkit::I_GET_VALUE, &v);
    return v;
}
inline bool disabled(const zkit::UI_WINDOW_OBJECT* field) { return field->woFlags & zkit::WOF_NON_SELECTABLE; }
inline bool selected(const zkit::UI_WINDOW_OBJECT* field) { return field->woStatus & zkit::WOS_SELECTED; }
// A hidden field is taken out of its group.
inline bool shown(const zkit::UI_WINDOW_OBJECT* field) { return field->parent != nullptr; }

// The text of a key of the parameter windows.
inline std::string text_of(const char* key) { return string_table().Text("WIN_TP_PARAMETERS", key, 1); }

struct Error {
    int severity;
    std::string text;
    std::string field;  // string id of the first offending field
    bool operator==(const Error&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Error& e) {
    return out << "{" << e.severity << ", \"" << e.text << "\", " << e.field << "}";
}
// A message of the key.
inline Error message(int severity, const char* key, const char* field) { return {severity, text_of(key), field}; }

// What a window or a group lists when it is stored into the record and validated, as the
// operation window does it.
inline std::vector<Error> validate(zkit::UI_WINDOW_OBJECT& target, TOOLPATH_RECORD& record) {
    ClearErrors();
    target.Information(PGA_STORE, &record);
    target.Information(PGA_VALIDATE, &record);
    std::vector<Error> errors;
    for (const INPUT_ERROR* e = input_error_list().First(); e; e = e->Next())
        errors.push_back({e->severity, e->text, e->fields.empty() ? "" : e->fields.front()->stringID});
    ClearErrors();
    return errors;
}
inline std::vector<Error> validate(TpParametersWindow& window) { return validate(window, window.WorkingRecord()); }

// The debug lines that tell of a fault of one of the groups named.
inline std::vector<std::string> faults_of(const PgDebugCapture& debug, std::initializer_list<const char*> groups) {
    std::vector<std::string> faults;
    for (const std::string& line : debug.Lines())
        for (const char* group : groups)
            if (line.find(group) != std::string::npos) {
                faults.push_back(line);
                break;
            }
    return faults;
}

}  // namespace grouptest
