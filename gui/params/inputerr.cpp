/*
 * Turns parameter mistakes into error records with finished text, keeps them in a process-wide
 * list and presents that list in a modal window. The field-based constructors build their text
 * from string-table labels, so a record needs no lookup when it is shown. ShowParameterErrors
 * creates the window on first need, has Fill rebuild its lines, and then either returns the worst
 * severity or runs the dialog. Fill must run before WorstSeverity is read, because it computes
 * that value and sets the CONTINUE button from it.
 */
#include "gui/params/inputerr.h"

#include <algorithm>

#include "foundation/modstate.h"
#include "gui/kit/window_manager.h"
#include "gui/params/winhelp.h"
#include "gui/toolkit/dtwindow.h"
#include "gui/toolkit/znctools.h"
#include "helpers/format.h"
#include "helpers/strtable.h"

using namespace zkit;

namespace {

constexpr const char* kFieldSection = "WIN_TP_PARAMETERS";
constexpr const char* kErrorSection = "WIN_TP_ERRORS";

std::string cut(std::string text, std::size_t limit) {
    if (text.size() > limit) text.resize(limit);
    return text;
}

const char* comparison_key(int comparison) {
    switch (comparison) {
    case CMP_LT: return "LT";
    case CMP_LE: return "LE";
    case CMP_EQ: return "EQ";
    case CMP_GE: return "GE";
    case CMP_GT: return "GT";
    case CMP_INVALID: return "INVALID";
    default: return "?";
    }
}

}  // namespace

INPUT_ERROR::INPUT_ERROR(int level, const char* message, UI_WINDOW_OBJECT* field)
    : severity(level), text(cut(message ? message : "", kTextMax)) {
    AddWidget(field);
}

INPUT_ERROR::INPUT_ERROR(int level, UI_WINDOW_OBJECT* field, int comparison, double value, double factor)
    : severity(level), text(FormatText(field, comparison, nullptr, value, factor)) {
    AddWidget(field);
}

// The 0 passed as value goes unprinted while other is set. With a null other, FormatText takes its
// numeric form and the text ends in 0.000000.
INPUT_ERROR::INPUT_ERROR(int level, UI_WINDOW_OBJECT* field, int comparison, UI_WINDOW_OBJECT* other, double factor)
    : severity(level), text(FormatText(field, comparison, other, 0, factor)) {
    AddWidget(field);
    AddWidget(other);
}

// Null fields are dropped here, so the constructors can pass on whatever they were given.
// Duplicates are kept and count towards the limit.
void INPUT_ERROR::AddWidget(UI_WINDOW_OBJECT* field) {
    if (field && fields.size() < kFieldsMax) fields.push_back(field);
}

std::string INPUT_ERROR::FieldLabel(const UI_WINDOW_OBJECT* field) {
    const char* key = field ? field->stringID.c_str() : "";
    return string_table().Text(kFieldSection, key, 1);
}

// A factor of 0 means no factor. With the word "<=" and factor 0.5 the result is "<= 0.5 * ",
// ready for the value or label that FormatText puts after it.
std::string INPUT_ERROR::ComparisonText(int comparison, double factor) {
    const char* word = string_table().Text(kErrorSection, comparison_key(comparison), 1);
    return factor == 0 ? toolkit::format_text("%s ", word) : toolkit::format_text("%s %0.1f * ", word, factor);
}

std::string INPUT_ERROR::FormatText(const UI_WINDOW_OBJECT* field, int comparison, const UI_WINDOW_OBJECT* other,
                                    double value, double factor) {
    const std::string label = FieldLabel(field);
    const std::string compared = ComparisonText(comparison, factor);
    const std::string text = other ? toolkit::format_text("%s %s %s", label, compared, FieldLabel(other))
                                   : toolkit::format_text("%s %s %f", label, compared, value);
    return cut(text, kTextMax);
}

INPUT_ERROR_LIST& input_error_list() {
    // Constructed on the first call, so code that runs during static initialisation can use the
    // list whatever the order of the source files.
    static INPUT_ERROR_LIST list;
    return list;
}

void ClearErrors() { input_error_list().Destroy(); }

// The severity word shares the limit with the message: a seven-letter word, a blank and a
// 99-character text make 107, so the last 7 characters are cut.
ParameterErrorLine::ParameterErrorLine(const std::string& line)
    : UIW_STRING(0, 0, kWidth, cut(line, kTextMax), kTextMax, 0, WOF_VIEW_ONLY) {}

ParameterErrorWindow::ParameterErrorWindow(const INPUT_ERROR_LIST* list)
    : DTUI_MODAL_DIALOG("PARAMETER_ERRORS", kErrorSection, DTW_WARN_ON_LOAD_ERROR) {
    SetButtons();
    SetObjectText(this, Text("TITLE"));
    woAdvancedFlags |= WOAF_NO_DESTROY | WOAF_MODAL;
    Fill(list);
}

void ParameterErrorWindow::SetButtons() {
    SetChildTextAndEvent(this, PEW_REENTER, Text("REENTER"), DTUI_CANCEL_EVENT);
    SetChildTextAndEvent(this, PEW_CONTINUE, Text("CONTINUE"), DTUI_OK_EVENT);
}

// Null when the child is absent or of another type; Fill then skips the lines but still works out
// the severity.
UIW_VT_LIST* ParameterErrorWindow::Lines() const {
    UI_WINDOW_OBJECT* lines = Get(PEW_LINES);
    return lines && lines->Inherits(ID_VT_LIST) ? static_cast<UIW_VT_LIST*>(lines) : nullptr;
}

const char* ParameterErrorWindow::SeverityText(int severity) const {
    if (severity == SEVERITY_WARNING) return Text("WARNING");
    if (severity == SEVERITY_ERROR) return Text("ERROR");
    return "<?}";
}

void ParameterErrorWindow::Fill(const INPUT_ERROR_LIST* list) {
    // Starts below SEVERITY_WARNING (2), so an empty list leaves 1, the value that also means the
    // edit may be accepted.
    worst_ = 1;
    UIW_VT_LIST* lines = Lines();
    if (lines) lines->Destroy();
    for (INPUT_ERROR* error = list ? list->First() : nullptr; error; error = error->Next()) {
        if (lines)
            lines->Add(std::make_unique<ParameterErrorLine>(std::string(SeverityText(error->severity)) + " " + error->text));
        worst_ = std::max(worst_, error->severity);
    }
    if (UI_WINDOW_OBJECT* button = Get(PEW_CONTINUE)) {
        SetStatus(button, worst_ < SEVERITY_ERROR ? 0 : ZSTATUS_DISABLED, ZSTATUS_DISABLED);
        if (button->OnScreen()) button->Event(UI_EVENT(S_REDISPLAY));
    }
    if (lines && lines->OnScreen()) {
        lines->Event(UI_EVENT(S_CREATE));
        lines->Event(UI_EVENT(S_REDISPLAY));
    }
}

int ShowParameterErrors(std::unique_ptr<ParameterErrorWindow>& window, const INPUT_ERROR_LIST* list, int interactive) {
    if (!list || !list->First()) {
        // The window leaves the screen but stays owned by the caller's pointer, ready for the next
        // list.
        if (window)
            if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(window.get());
        return 1;
    }
    if (!window) window = std::make_unique<ParameterErrorWindow>();
    window->Fill(list);
    const int worst = window->WorstSeverity();
    if (!interactive) return worst;
    // Leaving the dialog in another way returns the severity, so warnings that the user wants to
    // correct give 2.
    return window->DoModal() == 1 ? 1 : worst;
}

namespace {
const bool state_registered =
    tvk::register_module_state("gui/params/inputerr", ClearErrors, tvk::ResetOrder::program);
}  // namespace
