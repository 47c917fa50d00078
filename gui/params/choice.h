// What the groups whose fields follow the type and a code share: the type tests of their rules, a
// row of radio buttons that shows one integer code of the record (index = code, index 0 empty),
// and single values moved between a numeric field and the record under the rules of the edit
// modes.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "gui/params/pg.h"

// The groups' rules go by toolpath type: whether the type is one of those.
inline bool TypeIn(int type, std::initializer_list<int> types) {
    for (int t : types)
        if (t == type) return true;
    return false;
}

// The code a row of radio buttons shows. A code below 0, above the last index, or 0 outside
// MULTIPLE_EDIT becomes the default.
int NormalisedRadioCode(int code, int defaultCode, int lastIndex);
// A code (not 0) whose button is missing or disabled gives way to the first index from 1 up whose
// button is there and enabled; it stays when there is none.
int EnabledRadioCode(int code, std::span<zkit::UI_WINDOW_OBJECT* const> buttons, std::span<const bool> disabled);
// Every button gets its state: disabled as said, selected when its index is the code and it is
// not disabled (so that with every choice disabled none is selected, and 0 is stored).
void ShowRadioCode(int code, std::span<zkit::UI_WINDOW_OBJECT* const> buttons, std::span<const bool> disabled);
// The highest index whose button is selected; 0 when none is.
int SelectedRadioCode(std::span<zkit::UI_WINDOW_OBJECT* const> buttons);

// The field shows the value, except a value unset in the mask of EDIT_MODE_APPLY_MASK.
void LoadValue(zkit::UI_WINDOW_OBJECT* field, double value);
// The field's value into the record's real, followed by the standard limit check; a field showing
// the no-value marker in EDIT_MODE_APPLY_MASK is passed over. False when nothing was stored.
bool StoreValue(PG& group, zkit::UI_WINDOW_OBJECT* field, UNIT_VALUE& value, TPF limits);
// The same for a plain number of the record.
bool StoreValue(PG& group, zkit::UI_WINDOW_OBJECT* field, float& value, TPF limits);
// The button's selected state.
bool ButtonSelected(const zkit::UI_WINDOW_OBJECT* button);
// Shows (adds) or hides (takes out) the fields that are bound; null ones are passed over.
void ShowBound(PG& group, bool show, std::initializer_list<zkit::UI_WINDOW_OBJECT*> fields);
// The value a numeric field holds; 0 for a null field.
double FieldValue(zkit::UI_WINDOW_OBJECT* field);
// The field's text for another value: set, read, and set back to its own.
std::string FieldTextOf(zkit::UI_WINDOW_OBJECT* field, double value);

// A label or title kept in a buffer of the group's that holds `max` characters: a longer text is
// refused (told through the debug output) and the empty text given.
std::string BoundedText(PG& group, const char* text, std::size_t max);
