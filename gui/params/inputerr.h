// Input errors: the records that group handlers append while a parameter window is validated, the
// one process-wide list that holds them in the order added, and the parameter-error window that
// shows the list and lets the user go back to the fields or, with warnings only, continue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/list.h"
#include "gui/kit/lists.h"
#include "gui/toolkit/dtwindow.h"

namespace zkit {
class UI_WINDOW_OBJECT;
}

// Severities.
enum : int {
    SEVERITY_WARNING = 2,
    SEVERITY_ERROR = 3,
};

// Comparison codes of limit and comparison errors.
enum : int {
    CMP_LT = 1,
    CMP_LE = 2,
    CMP_EQ = 3,
    CMP_GE = 4,
    CMP_GT = 5,
    CMP_INVALID = 7,
};

class INPUT_ERROR : public zkit::UI_ELEMENT {
public:
    static constexpr std::size_t kTextMax = 99;
    static constexpr std::size_t kFieldsMax = 10;

    // The text as given; the field becomes the first offending field.
    INPUT_ERROR(int severity, const char* text, zkit::UI_WINDOW_OBJECT* field);
    // A limit error: "<label> <comparison> <value>".
    INPUT_ERROR(int severity, zkit::UI_WINDOW_OBJECT* field, int comparison, double value, double factor);
    // A comparison of two fields: "<label> <comparison> <other label>"; both offend, the first first.
    INPUT_ERROR(int severity, zkit::UI_WINDOW_OBJECT* field, int comparison, zkit::UI_WINDOW_OBJECT* other,
                double factor);

    // Ignored once 10 fields are held.
    void AddWidget(zkit::UI_WINDOW_OBJECT* field);
    INPUT_ERROR* Next() const { return static_cast<INPUT_ERROR*>(UI_ELEMENT::Next()); }

    // The field's label: its string id's text in WIN_TP_PARAMETERS (the key when missing).
    static std::string FieldLabel(const zkit::UI_WINDOW_OBJECT* field);
    // The code's text of WIN_TP_ERRORS and a blank; with a factor, "%s %0.1f * ".
    static std::string ComparisonText(int comparison, double factor);
    // "%s %s %s" with another field, "%s %s %f" without; at most 99 characters.
    static std::string FormatText(const zkit::UI_WINDOW_OBJECT* field, int comparison,
                                  const zkit::UI_WINDOW_OBJECT* other, double value, double factor);

    int severity = 0;
    std::string text;                                 // at most 99 characters
    std::vector<zkit::UI_WINDOW_OBJECT*> fields;      // offending fields, not owned, at most 10
};

class INPUT_ERROR_LIST : public zkit::UI_LIST {
public:
    INPUT_ERROR* First() const { return static_cast<INPUT_ERROR*>(UI_LIST::First()); }
    void Append(std::unique_ptr<INPUT_ERROR> error) { Add(std::move(error)); }
};

// The global list, for the life of the process.
INPUT_ERROR_LIST& input_error_list();
// Destroys every element of the global list.
void ClearErrors();

// A line of the error window: a string field 60 wide of at most 100 characters.
class ParameterErrorLine : public zkit::UIW_STRING {
public:
    static constexpr int kWidth = 60;
    static constexpr int kTextMax = 100;
    explicit ParameterErrorLine(const std::string& text);
};

// Children of PARAMETER_ERRORS.
enum : int {
    PEW_REENTER = 1,
    PEW_CONTINUE = 2,
    PEW_LINES = 3,
};

class ParameterErrorWindow : public DTUI_MODAL_DIALOG {
public:
    // Loads "PARAMETER_ERRORS" (texts of WIN_TP_ERRORS) and shows the list (null: none).
    explicit ParameterErrorWindow(const INPUT_ERROR_LIST* list = nullptr);
    // REENTER sends Cancel (10002), CONTINUE sends OK (10001); their texts.
    void SetButtons() override;
    // The lines replaced by those of the list; CONTINUE only while no error is severe.
    void Fill(const INPUT_ERROR_LIST* list);
    int WorstSeverity() const { return worst_; }
    // "WARNING" and "ERROR" texts, "<?}" for anything else.
    const char* SeverityText(int severity) const;
    zkit::UIW_VT_LIST* Lines() const;

private:
    int worst_ = 1;
};

// What WOP::ShowErrors does with the window it keeps (made on first need): 1 when the edit may be
// accepted (no error at all, or only warnings and CONTINUE chosen); otherwise the worst severity.
// A null or empty list takes a shown window off the screen and answers 1.
int ShowParameterErrors(std::unique_ptr<ParameterErrorWindow>& window, const INPUT_ERROR_LIST* list,
                        int interactive);
