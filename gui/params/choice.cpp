/*
 * Turns integer codes of a record into the state of radio buttons and back, and moves single
 * numbers between fields and the record. For the buttons, a code is first brought into range, then
 * moved to a usable button, then shown; reading back goes by the buttons' own selected state.
 * Nothing is kept here between calls, but the current edit mode decides how 0 and unset values are
 * treated.
 */
#include "gui/params/choice.h"

#include <string>
#include <vector>

#include "gui/toolkit/znctools.h"

using namespace zkit;

// With default 1 and last index 3, the codes 5 and -1 become 1, and so does 0 except in
// MULTIPLE_EDIT, where it stays 0. The default itself is not checked.
int NormalisedRadioCode(int code, int defaultCode, int lastIndex) {
    if (code < 0 || code > lastIndex || (code == 0 && EDIT_MODE() != MULTIPLE_EDIT)) return defaultCode;
    return code;
}

namespace {
// The disabled list may be shorter than the buttons; an index beyond its end counts as enabled.
bool usable(int index, std::span<UI_WINDOW_OBJECT* const> buttons, std::span<const bool> disabled) {
    const auto at = static_cast<std::size_t>(index);
    return index > 0 && at < buttons.size() && buttons[at] && !(at < disabled.size() && disabled[at]);
}
}  // namespace

// Code 0 means no choice and is not replaced. With buttons at 1 to 3 and both 1 and 3 disabled,
// code 3 becomes 2.
int EnabledRadioCode(int code, std::span<UI_WINDOW_OBJECT* const> buttons, std::span<const bool> disabled) {
    if (code == 0 || usable(code, buttons, disabled)) return code;
    for (int index = 1; static_cast<std::size_t>(index) < buttons.size(); ++index)
        if (usable(index, buttons, disabled)) return index;
    return code;
}

void ShowRadioCode(int code, std::span<UI_WINDOW_OBJECT* const> buttons, std::span<const bool> disabled) {
    constexpr int kAllBits = ZSTATUS_DISABLED | ZSTATUS_SELECTED | ZSTATUS_CLEARED;
    for (std::size_t at = 1; at < buttons.size(); ++at) {
        const bool off = at < disabled.size() && disabled[at];
        // A choice that is off is never shown chosen: with every one off, none is.
        const bool chosen = static_cast<int>(at) == code && !off;
        SetStatus(buttons[at], (off ? ZSTATUS_DISABLED : 0) | (chosen ? ZSTATUS_SELECTED : 0), kAllBits);
    }
}

int SelectedRadioCode(std::span<UI_WINDOW_OBJECT* const> buttons) {
    int code = 0;
    for (std::size_t at = 1; at < buttons.size(); ++at)
        if (ButtonSelected(buttons[at])) code = static_cast<int>(at);
    return code;
}

void LoadValue(UI_WINDOW_OBJECT* field, double value) {
    if (!field || (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsUnsetReal(value))) return;
    field->Information(I_SET_VALUE, &value);
}

namespace {
// The field's value to `put`, then the limit check; a field showing the no-value marker while a
// mask is applied is passed over.
template <typename Put>
bool store_shown(PG& group, UI_WINDOW_OBJECT* field, TPF limits, Put put) {
    if (!field || (EDIT_MODE() == EDIT_MODE_APPLY_MASK && IsNoValueText(field->text.c_str()))) return false;
    put(FieldValue(field));
    group.LimitCheck(field, limits);
    return true;
}
}  // namespace

bool StoreValue(PG& group, UI_WINDOW_OBJECT* field, UNIT_VALUE& value, TPF limits) {
    return store_shown(group, field, limits, [&](double shown) { value.SetDouble(shown); });
}

// The field works in double, so the number is rounded to the nearest float when stored.
bool StoreValue(PG& group, UI_WINDOW_OBJECT* field, float& value, TPF limits) {
    return store_shown(group, field, limits, [&](double shown) { value = static_cast<float>(shown); });
}

bool ButtonSelected(const UI_WINDOW_OBJECT* button) { return button && (button->woStatus & WOS_SELECTED); }

void ShowBound(PG& group, bool show, std::initializer_list<UI_WINDOW_OBJECT*> fields) {
    std::vector<UI_WINDOW_OBJECT*> bound;
    for (UI_WINDOW_OBJECT* field : fields)
        if (field) bound.push_back(field);
    // ShowWidgets gets no count, so a null closes the list; a null field left in the middle would
    // cut it short.
    bound.push_back(nullptr);
    group.ShowWidgets(show ? 1 : 0, bound.data());
}

double FieldValue(UI_WINDOW_OBJECT* field) {
    double value = 0;
    if (field) field->Information(I_GET_VALUE, &value);
    return value;
}

// The field's own value is read before the other one overwrites it, and the text is copied before
// the value is put back, since that changes the text again.
std::string FieldTextOf(UI_WINDOW_OBJECT* field, double value) {
    if (!field) return {};
    double own = FieldValue(field);
    field->Information(I_SET_VALUE, &value);
    std::string shown = field->text;
    field->Information(I_SET_VALUE, &own);
    return shown;
}

// The length is counted in bytes. With max 79, a text of 79 is kept whole and one of 80 gives the
// empty text, not a shortened one.
std::string BoundedText(PG& group, const char* text, std::size_t max) {
    const std::string given = text ? text : "";
    if (given.size() <= max) return given;
    PgDebugLog("%s : text '%s' is longer than %d characters", group.stringID, given, static_cast<int>(max));
    return {};
}
