// Field helpers: set and read kit fields by value whatever their class (a field changes only when
// the value differs), set the selectable, selected and cleared states, move objects between
// windows, post events to windows, deliver pending events during long work; and the popup list
// of ready-made choices that a string field opens.
//
// Setting a value of the wrong kind into a field, or reading a real from a field that holds none,
// is a programming error: the message goes to the standard output and the process ends with 1.
#pragma once

#include <string>
#include <vector>

#include "gui/kit/object.h"

namespace zkit {
class UIW_VT_LIST;
}

// Field kinds of CheckFieldType: the kit type identifiers.
enum : int {
    FIELD_INTEGER = zkit::ID_INTEGER,
    FIELD_REAL = zkit::ID_REAL,
    FIELD_STRING = zkit::ID_STRING,
};

// 1 when the field was changed, else 0. A null field is reported and left.
int QuerySetData(zkit::UI_WINDOW_OBJECT* field, double value);
int QuerySetData(zkit::UI_WINDOW_OBJECT* field, int value);
int QuerySetData(zkit::UI_WINDOW_OBJECT* field, const char* text);

// Kind 6 needs an integer or big-number field, 12 a real, big-number or numeric field (DTUI_NUMBER
// and its kinds), 13 a string, combo-box or button field; any other field ends the process through
// FieldTypeError. Answers 1.
int CheckFieldType(zkit::UI_WINDOW_OBJECT* field, int kind, int value);
int CheckFieldType(zkit::UI_WINDOW_OBJECT* field, int kind, double value);
int CheckFieldType(zkit::UI_WINDOW_OBJECT* field, int kind, const char* value);
// "Error setting field %s (type %d) " and the value by kind, then exit code 1.
[[noreturn]] void FieldTypeError(zkit::UI_WINDOW_OBJECT* field, int kind, int value);
[[noreturn]] void FieldTypeError(zkit::UI_WINDOW_OBJECT* field, int kind, double value);
[[noreturn]] void FieldTypeError(zkit::UI_WINDOW_OBJECT* field, int kind, const char* value);

// The value of an integer, real, numeric (both truncated) or big-number field, also stored in
// *out; any other field: "Trying to get int from %s (type %d)\n" and 0.
int GetFieldInt(zkit::UI_WINDOW_OBJECT* field, int* out = nullptr);
// The value of a real, numeric or big-number field in single precision, also stored in *out; any other
// field: "Trying to get real from %s (type %d)\n" and exit code 1.
float GetFieldReal(zkit::UI_WINDOW_OBJECT* field, float* out = nullptr);

// -1 for a null object, else 0 after setting the text (request 12).
int SetFieldInfoText(zkit::UI_WINDOW_OBJECT* object, const char* text);
// The data-set operation of a string field or a button; -1 for a null object.
int SetFieldText(zkit::UI_WINDOW_OBJECT* field, const char* text);
int SetButtonText(zkit::UI_WINDOW_OBJECT* button, const char* text);
// The object's text (request 11), null for a null object.
const char* GetFieldInfoText(zkit::UI_WINDOW_OBJECT* object);

// Bits of SetStatus.
enum : int {
    ZSTATUS_DISABLED = 1,   // not selectable (greyed)
    ZSTATUS_SELECTED = 2,   // selected (buttons only)
    ZSTATUS_CLEARED = 4,    // value cleared (only when set in flags)
};
// For each bit of the mask, sets the state when the bit is in flags and takes it away when not.
void SetStatus(zkit::UI_WINDOW_OBJECT* field, int flags, int mask);

// 1 after setting the bits; 0 (no change) when any of them was already set.
template <typename Word>
int SetFlagBits(Word& word, Word bits) {
    if (word & bits) return 0;
    word = static_cast<Word>(word | bits);
    return 1;
}
// 1 after clearing the bits; 0 when none of them was set.
template <typename Word>
int ClearFlagBits(Word& word, Word bits) {
    if (!(word & bits)) return 0;
    word = static_cast<Word>(word & ~bits);
    return 1;
}

// A radio button becomes the one selected radio button of the group (its parent when null), and
// of the group's sub-windows too when `intoSubWindows` is non-zero.
void SetFieldStatusInGroup(zkit::UI_WINDOW_OBJECT* button, zkit::UI_WINDOW_OBJECT* group = nullptr,
                           int intoSubWindows = 0);
// A field on the screen loses its non-selectable flag and gets all its text selected, scrolled to
// the caret; with `bringToFront` it is made current in each of its parent windows in turn.
void SelectAllText(zkit::UI_WINDOW_OBJECT* field, int bringToFront = 0);

// -401 with the object to the first window, -400 to the second (either may be null).
void MoveObject(zkit::UI_WINDOW_OBJECT* from, zkit::UI_WINDOW_OBJECT* to, zkit::UI_WINDOW_OBJECT* object);
// The same for each object of a null-terminated list, or for every child of `from` without one.
void MoveObjects(zkit::UI_WINDOW_OBJECT* from, zkit::UI_WINDOW_OBJECT* to, zkit::UI_WINDOW_OBJECT* const* list = nullptr);
// Adds (add non-zero) the objects of a null-terminated list that the window does not hold (by
// number), or subtracts those it holds; the current child stays current unless subtracted; when
// anything changed on the screen the window gets -201 and -17.
void AddSubtractObjects(zkit::UI_WINDOW_OBJECT* window, int add, zkit::UI_WINDOW_OBJECT* const* list);
// The list made of a first object and a null-terminated array.
void AddSubtractObjectList(zkit::UI_WINDOW_OBJECT* window, int add, zkit::UI_WINDOW_OBJECT* first,
                           zkit::UI_WINDOW_OBJECT* const* further);
// The list given as arguments.
template <typename... Objects>
void AddSubtractObjectArgs(zkit::UI_WINDOW_OBJECT* window, int add, Objects*... objects) {
    zkit::UI_WINDOW_OBJECT* const list[] = {objects..., nullptr};
    AddSubtractObjects(window, add, list);
}

// 0 without a window manager; -1 when it does not hold the window; else 1 after putting -400 with
// the window and then the event at the end of the queue.
int PostToWindow(zkit::UI_WINDOW_OBJECT* window, const zkit::UI_EVENT& event);
int PostToWindow(zkit::UI_WINDOW_OBJECT* window, int eventCode);
// Posts -11 to a kit window that is on the screen; 0 for any other object.
int CloseWindow(zkit::UI_WINDOW_OBJECT* window);
// Hands queued events to the window manager without waiting, dropping timer ticks, until 100 ms
// have passed since the last event handed on.
void ProcessPendingEvents();

// The object's region on the screen: its region moved by the client offset of each parent.
zkit::UI_REGION ObjectScreenRegion(const zkit::UI_WINDOW_OBJECT* object);
// Leaves of a window tree in keyboard order (through first and last children), and the leaf after
// or before an object; null at the ends.
zkit::UI_WINDOW_OBJECT* FirstLeafObject(zkit::UI_WINDOW_OBJECT* window);
zkit::UI_WINDOW_OBJECT* LastLeafObject(zkit::UI_WINDOW_OBJECT* window);
zkit::UI_WINDOW_OBJECT* NextLeafObject(zkit::UI_WINDOW_OBJECT* object);
zkit::UI_WINDOW_OBJECT* PreviousLeafObject(zkit::UI_WINDOW_OBJECT* object);
// The window's children followed by a null.
std::vector<zkit::UI_WINDOW_OBJECT*> CollectChildren(zkit::UI_WINDOW_OBJECT* window);

// Event of a popup-list choice (its button's value).
inline constexpr int kPopupChoiceEvent = 11111;

class PopupList : public zkit::UIW_WINDOW {
public:
    PopupList(zkit::UI_WINDOW_OBJECT* field, const std::vector<std::string>& choices);
    // -10 places the list below the field; a choice sets the field's text and selects the field,
    // which evaluates it; 1010 (or Escape) leaves without choosing; losing the focus takes the
    // list off the screen.
    int Event(const zkit::UI_EVENT& event) override;
    zkit::UIW_VT_LIST& List() { return *list_; }

private:
    void ReturnToField();
    zkit::UI_WINDOW_OBJECT* field_;  // not owned
    zkit::UIW_VT_LIST* list_;        // a child
    int choiceCount_;
};
