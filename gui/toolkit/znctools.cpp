/*
 * Gives one way to set, read and move kit fields whatever their class, and opens a popup list of
 * choices for a field. Setters first settle which class they face through the kit's type
 * identifiers or a dynamic cast, then compare with the current value, so that an unchanged field
 * is normally left alone. A value of the wrong kind goes through CheckFieldType to FieldTypeError,
 * which ends the process, so the casts after that check rely on it. Windows are changed by sending
 * them add and subtract events, either directly or through the event manager's queue. PopupList
 * relies on the same events to give control back to the window of its field.
 */
#include "gui/toolkit/znctools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/clock.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"
#include "gui/toolkit/dtfields.h"

using namespace zkit;

namespace {

// A null field matches no kind, so callers need no null test of their own before asking.
bool is_any(const UI_WINDOW_OBJECT* field, std::initializer_list<int> kinds) {
    return field && std::any_of(kinds.begin(), kinds.end(), [field](int k) { return field->Inherits(k); });
}

// The program's numeric fields hold a double of their own and stand where kit real fields stand;
// they are string fields to the kit.
DTUI_NUMBER* number_field(UI_WINDOW_OBJECT* field) { return dynamic_cast<DTUI_NUMBER*>(field); }
const DTUI_NUMBER* number_field(const UI_WINDOW_OBJECT* field) { return dynamic_cast<const DTUI_NUMBER*>(field); }

// The dynamic cast is needed beside the kit identifiers because a DTUI_NUMBER does not report
// itself as a real field.
bool holds_real(const UI_WINDOW_OBJECT* field) { return is_any(field, {ID_REAL, ID_BIGNUM}) || number_field(field); }

// A big-number field fits both the integer and the real kind, so it accepts either overload of
// QuerySetData. Combo boxes and buttons count as strings because their text can be set by request.
// A null field or an unlisted kind fits nothing, which makes CheckFieldType end the process.
bool kind_fits(const UI_WINDOW_OBJECT* field, int kind) {
    switch (kind) {
    case FIELD_INTEGER: return is_any(field, {ID_INTEGER, ID_BIGNUM});
    case FIELD_REAL: return holds_real(field);
    case FIELD_STRING: return is_any(field, {ID_STRING, ID_COMBO_BOX, ID_BUTTON});
    default: return false;
    }
}

const char* name_of(const UI_WINDOW_OBJECT* field) { return field ? field->stringID.c_str() : "(null)"; }
int type_of(const UI_WINDOW_OBJECT* field) { return field ? field->searchID : -1; }

// The type printed is the field's own, not the kind that was asked for; a null field shows as
// "(null)" with type -1. std::exit does not unwind the stack, so destructors of the callers' local
// objects do not run.
[[noreturn]] void field_type_error(UI_WINDOW_OBJECT* field, const char* valueText) {
    std::printf("Error setting field %s (type %d) %s\n", name_of(field), type_of(field), valueText);
    std::fflush(stdout);
    std::exit(1);
}

// Needs a non-null field. The field writes a double through the pointer, so integer, real and
// numeric fields are all read the same way; the result stays 0 if the field writes nothing.
double real_value(UI_WINDOW_OBJECT* field) {
    double v = 0;
    field->Information(I_GET_VALUE, &v);
    return v;
}

}  // namespace

void FieldTypeError(UI_WINDOW_OBJECT* field, int, int value) {
    field_type_error(field, ("to integer value " + std::to_string(value)).c_str());
}

void FieldTypeError(UI_WINDOW_OBJECT* field, int, double value) {
    // Large enough for any double under %f: the largest has 309 digits before the point, and with
    // the sign, the point, six decimals and the 14 leading characters that makes 331.
    char text[400];
    std::snprintf(text, sizeof text, "to real value %f", value);
    field_type_error(field, text);
}

// A null value is printed as an empty pair of brackets, since building a std::string from a null
// pointer is undefined.
void FieldTypeError(UI_WINDOW_OBJECT* field, int, const char* value) {
    field_type_error(field, (std::string("to string value [") + (value ? value : "") + "]").c_str());
}

// Returns only when the kind fits, so the answer is 1 in every case that comes back. Unlike
// QuerySetData, which reports a null field and goes on, a null field here ends the process.
int CheckFieldType(UI_WINDOW_OBJECT* field, int kind, int value) {
    if (!kind_fits(field, kind)) FieldTypeError(field, kind, value);
    return 1;
}

int CheckFieldType(UI_WINDOW_OBJECT* field, int kind, double value) {
    if (!kind_fits(field, kind)) FieldTypeError(field, kind, value);
    return 1;
}

int CheckFieldType(UI_WINDOW_OBJECT* field, int kind, const char* value) {
    if (!kind_fits(field, kind)) FieldTypeError(field, kind, value);
    return 1;
}

int QuerySetData(UI_WINDOW_OBJECT* field, double value) {
    if (!field) {
        std::printf("QSD-double(%f) object NULL!!\n", value);
        return 0;
    }
    // Past this line the field is a DTUI_NUMBER, a real or a big number, the same three cases that
    // the branches below tell apart. A kind added to holds_real needs a branch here too.
    CheckFieldType(field, FIELD_REAL, value);
    // Fields hold single precision: the current value is compared as such.
    if (narrow_to_float(real_value(field)) == value) return 0;
    // The numeric field receives the full double, while the real field in the next branch receives
    // it narrowed to single precision.
    if (DTUI_NUMBER* number = number_field(field)) {
        number->SetValue(value);
    } else if (field->Inherits(ID_REAL)) {
        static_cast<UIW_REAL*>(field)->DataSet(narrow_to_float(value));
    } else if (field->Inherits(ID_BIGNUM)) {
        // The field's own number object is loaded with the value first and then handed to DataSet,
        // so that the field itself takes part in the change.
        auto* big = static_cast<UIW_BIGNUM*>(field);
        big->DataGet()->Import(value);
        big->DataSet(*big->DataGet());
    } else {
        std::printf("Error in QuerySetData(double), %s\n", name_of(field));
        return 0;
    }
    return 1;
}

int QuerySetData(UI_WINDOW_OBJECT* field, int value) {
    if (!field) {
        std::printf("QSD-int(%d) object NULL!!\n", value);
        return 0;
    }
    // Lets through integer and big-number fields only, which is why the else branch below can cast
    // to UIW_BIGNUM without a further test.
    CheckFieldType(field, FIELD_INTEGER, value);
    if (field->Inherits(ID_INTEGER)) {
        auto* integer = static_cast<UIW_INTEGER*>(field);
        if (integer->DataGet() == value) return 0;
        integer->DataSet(value);
    } else {
        auto* big = static_cast<UIW_BIGNUM*>(field);
        // A big number cannot be compared with an int directly, so its value is exported to one
        // first.
        int current = 0;
        big->DataGet()->Export(&current);
        if (current == value) return 0;
        big->DataGet()->Import(value);
        big->DataSet(*big->DataGet());
    }
    return 1;
}

// Equal text returns 0 without touching the field. A null text never counts as equal, so it is
// always set and answers 1.
int QuerySetData(UI_WINDOW_OBJECT* field, const char* text) {
    if (!field) {
        std::printf("QSD-char*(%s) object NULL!!\n", text ? text : "(null)");
        return 0;
    }
    CheckFieldType(field, FIELD_STRING, text);
    const char* current = static_cast<const char*>(field->Information(I_GET_TEXT, nullptr));
    if (current && text && std::strcmp(current, text) == 0) return 0;
    // String fields take the text through their own DataSet; combo boxes and buttons that are not
    // string fields take it by request, with null turned into an empty text.
    if (field->Inherits(ID_STRING)) static_cast<UIW_STRING*>(field)->DataSet(text);
    else field->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
    return 1;
}

// Reads every kind as a double and cuts the fraction off, so 3.9 gives 3. A wrong or null field is
// reported but does not end the process as it does in GetFieldReal; *out is written in that case
// as well.
int GetFieldInt(UI_WINDOW_OBJECT* field, int* out) {
    int value = 0;
    if (field && (field->Inherits(ID_INTEGER) || holds_real(field))) {
        value = truncate_to_int(real_value(field));
    } else {
        // Never an undefined value: 0 after the message.
        std::printf("Trying to get int from %s (type %d)\n", name_of(field), type_of(field));
    }
    if (out) *out = value;
    return value;
}

// A null field fails holds_real and so ends the process like a field of the wrong kind. No return
// value stands for failure.
float GetFieldReal(UI_WINDOW_OBJECT* field, float* out) {
    if (!holds_real(field)) {
        std::printf("Trying to get real from %s (type %d)\n", name_of(field), type_of(field));
        std::fflush(stdout);
        std::exit(1);
    }
    const float value = narrow_to_float(real_value(field));
    if (out) *out = value;
    return value;
}

int SetFieldInfoText(UI_WINDOW_OBJECT* object, const char* text) {
    if (!object) return -1;
    object->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
    return 0;
}

// Sets the text without comparing it first and without checking the kind, so it never ends the
// process, and 0 does not tell whether the text differed. QuerySetData is the one that answers
// that.
int SetFieldText(UI_WINDOW_OBJECT* field, const char* text) {
    if (!field) return -1;
    if (field->Inherits(ID_STRING)) static_cast<UIW_STRING*>(field)->DataSet(text);
    else field->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
    return 0;
}

int SetButtonText(UI_WINDOW_OBJECT* button, const char* text) {
    if (!button) return -1;
    if (button->Inherits(ID_BUTTON)) static_cast<UIW_BUTTON*>(button)->DataSet(text);
    else button->Information(I_SET_TEXT, const_cast<char*>(text ? text : ""));
    return 0;
}

const char* GetFieldInfoText(UI_WINDOW_OBJECT* object) {
    return object ? static_cast<const char*>(object->Information(I_GET_TEXT, nullptr)) : nullptr;
}

// The three bits of the mask are handled independently and in this order. A bit in flags has no
// effect unless it is in the mask too: flags 2 with mask 3 selects a button and also makes it
// selectable again, because bit 1 is in the mask but not in flags.
void SetStatus(UI_WINDOW_OBJECT* field, int flags, int mask) {
    if (!field) return;
    if (mask & ZSTATUS_DISABLED) {
        if (is_any(field, {ID_BUTTON, ID_REAL, ID_STRING, ID_INTEGER, ID_COMBO_BOX, ID_GROUP})) {
            const bool changed = (flags & ZSTATUS_DISABLED) ? SetFlagBits(field->woFlags, unsigned{WOF_NON_SELECTABLE})
                                                            : ClearFlagBits(field->woFlags, unsigned{WOF_NON_SELECTABLE});
            // The field is told only about a real change, so repeating the same status causes no
            // further notice.
            if (changed) field->Information(I_CHANGED_FLAGS, nullptr);
        } else {
            std::printf("SetStatus - type %d unhandled\n", field->searchID);
        }
    }
    if ((mask & ZSTATUS_SELECTED) && field->Inherits(ID_BUTTON)) {
        const bool changed = (flags & ZSTATUS_SELECTED) ? SetFlagBits(field->woStatus, unsigned{WOS_SELECTED})
                                                        : ClearFlagBits(field->woStatus, unsigned{WOS_SELECTED});
        if (changed) field->Information(I_CHANGED_STATUS, nullptr);
    }
    if ((mask & ZSTATUS_CLEARED) && (flags & ZSTATUS_CLEARED)) {
        // The order matters: numeric fields are string fields to the kit, so they must be caught
        // here and set to 0 before the string test would give them an empty text. The literals
        // 0.0, 0 and "" pick the overload of QuerySetData.
        if (holds_real(field)) QuerySetData(field, 0.0);
        else if (field->Inherits(ID_INTEGER)) QuerySetData(field, 0);
        else if (field->Inherits(ID_STRING)) QuerySetData(field, "");
    }
}

namespace {
// Visits all children and sets each radio button's state by comparing pointers, so the old
// selection is cleared in the same pass. If the chosen button is not among those visited, no radio
// button there stays selected.
void select_radio_in(UI_WINDOW_OBJECT* chosen, UI_WINDOW_OBJECT* group, bool intoSubWindows) {
    if (!group || !group->Inherits(ID_WINDOW)) return;
    for (auto* o = static_cast<UIW_WINDOW*>(group)->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
        if (o->Inherits(ID_BUTTON) && (static_cast<UIW_BUTTON*>(o)->btFlags & BTF_RADIO_BUTTON))
            SetStatus(o, o == chosen ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
        else if (intoSubWindows && o->Inherits(ID_WINDOW))
            select_radio_in(chosen, o, true);
    }
}
}  // namespace

// Anything but a radio button is ignored. Without a group and without a parent, the walk gets a
// null window and does nothing.
void SetFieldStatusInGroup(UI_WINDOW_OBJECT* button, UI_WINDOW_OBJECT* group, int intoSubWindows) {
    if (!button || !button->Inherits(ID_BUTTON) || !(static_cast<UIW_BUTTON*>(button)->btFlags & BTF_RADIO_BUTTON))
        return;
    select_radio_in(button, group ? group : button->parent, intoSubWindows != 0);
}

void SelectAllText(UI_WINDOW_OBJECT* field, int bringToFront) {
    if (!field || !field->OnScreen()) return;
    // The flag goes first, so the field is already selectable when its text is selected and it is
    // made current.
    if (ClearFlagBits(field->woFlags, unsigned{WOF_NON_SELECTABLE})) field->Information(I_CHANGED_FLAGS, nullptr);
    if (auto* string = dynamic_cast<UIW_STRING*>(field)) string->SelectAll();
    if (!bringToFront) return;
    // Climbs from the field upwards, telling each parent to add the child on the path. Adding a
    // child that is already held makes it current. The climb ends at the object without a parent,
    // which is not itself sent to the window manager.
    for (UI_WINDOW_OBJECT* o = field; o->parent; o = o->parent) o->parent->Event(UI_EVENT(S_ADD_OBJECT, o));
}

// The subtraction comes before the addition so that the object has left its old window when the
// new one takes it. With a null source this is a plain add, with a null target a plain removal.
void MoveObject(UI_WINDOW_OBJECT* from, UI_WINDOW_OBJECT* to, UI_WINDOW_OBJECT* object) {
    if (!object) return;
    if (from) from->Event(UI_EVENT(S_SUBTRACT_OBJECT, object));
    if (to) to->Event(UI_EVENT(S_ADD_OBJECT, object));
}

// The caller's list must end with a null, which is what stops the loop. The list from
// CollectChildren also ends with one, hence the test in the second loop.
void MoveObjects(UI_WINDOW_OBJECT* from, UI_WINDOW_OBJECT* to, UI_WINDOW_OBJECT* const* list) {
    if (list) {
        for (; *list; ++list) MoveObject(from, to, *list);
        return;
    }
    // Every child: collected first, since moving changes the list walked.
    for (UI_WINDOW_OBJECT* o : CollectChildren(from))
        if (o) MoveObject(from, to, o);
}

void AddSubtractObjects(UI_WINDOW_OBJECT* window, int add, UI_WINDOW_OBJECT* const* list) {
    if (!window || !list) return;
    // Remembered before the loop, because each object added becomes the current one.
    auto* current = static_cast<UI_WINDOW_OBJECT*>(window->Information(I_GET_CURRENT, nullptr));
    bool changed = false;
    for (; *list; ++list) {
        UI_WINDOW_OBJECT* object = *list;
        // Whether an object is held is decided by its number, not by its pointer: another object
        // in the window with the same number counts as held. Numbers must therefore be distinct
        // within a window.
        const bool held = window->Information(I_GET_NUMBERID_OBJECT, &object->numberID) != nullptr;
        if (add && !held) {
            window->Event(UI_EVENT(S_ADD_OBJECT, object));
            changed = true;
        } else if (!add && held) {
            window->Event(UI_EVENT(S_SUBTRACT_OBJECT, object));
            // Forgotten, so that the step after the loop does not add the subtracted object back.
            if (object == current) current = nullptr;
            changed = true;
        }
    }
    // Adding a child the window already holds makes it current again, which undoes the shift
    // caused by the additions above.
    if (current && current->parent == window) window->Event(UI_EVENT(S_ADD_OBJECT, current));
    if (changed && window->OnScreen()) {
        window->Event(UI_EVENT(S_CHANGED));
        window->Event(UI_EVENT(S_REDISPLAY));
    }
}

// A null first object is left out rather than stored, since a null would end the list early and
// hide the further objects. The list lives only for the duration of the call.
void AddSubtractObjectList(UI_WINDOW_OBJECT* window, int add, UI_WINDOW_OBJECT* first, UI_WINDOW_OBJECT* const* further) {
    std::vector<UI_WINDOW_OBJECT*> list;
    if (first) list.push_back(first);
    for (; further && *further; ++further) list.push_back(*further);
    list.push_back(nullptr);
    AddSubtractObjects(window, add, list.data());
}

// Both events go to the end of the queue in this order: the first makes the window current, so
// that the second finds it current when it is read. Nothing is handled before the queue is next
// read.
int PostToWindow(UI_WINDOW_OBJECT* window, const UI_EVENT& event) {
    UI_WINDOW_MANAGER* windows = window_manager();
    if (!windows || !windows->eventManager) return 0;
    if (!windows->Holds(window)) return -1;
    windows->eventManager->Put(UI_EVENT(S_ADD_OBJECT, window), Q_END);
    windows->eventManager->Put(event, Q_END);
    return 1;
}

int PostToWindow(UI_WINDOW_OBJECT* window, int eventCode) { return PostToWindow(window, UI_EVENT(eventCode)); }

// A zero screenID means the window is not on the screen. The close is only queued, so the window
// still exists on return; the answer is that of PostToWindow and can be -1 for a window the
// manager does not hold.
int CloseWindow(UI_WINDOW_OBJECT* window) {
    if (!window || !window->Inherits(ID_WINDOW) || window->screenID == 0) return 0;
    return PostToWindow(window, S_CLOSE);
}

// Handlers run inside this call and may change or close windows, so a caller must not rely on
// earlier window state afterwards. The loop has no overall limit: events that keep arriving less
// than 100 ms apart keep it running.
void ProcessPendingEvents() {
    UI_WINDOW_MANAGER* windows = window_manager();
    if (!windows || !windows->eventManager) return;
    constexpr std::int64_t kQuietMs = 100;
    std::int64_t last = tvk::clock_now_ms();
    for (;;) {
        UI_EVENT event;
        if (windows->eventManager->Get(event, Q_NO_WAIT) == 0) {
            // A dropped tick does not renew the quiet period; otherwise a regular timer could keep
            // the loop from ending.
            if (event.type == E_TIMER) continue;
            windows->Event(event);
            // Taken after the handler returns, so the time a slow handler needs does not use up
            // the quiet period.
            last = tvk::clock_now_ms();
            continue;
        }
        // With the last event at 1000 ms, a look at 1050 leaves 50 and sleeps 10, a look at 1095
        // leaves 5 and sleeps 5, and from 1100 on the loop ends. The short sleeps let a new event
        // be noticed soon.
        const std::int64_t rest = last + kQuietMs - tvk::clock_now_ms();
        if (rest <= 0) return;
        tvk::clock_sleep_ms(static_cast<int>(std::min<std::int64_t>(rest, 10)));
    }
}

UI_REGION ObjectScreenRegion(const UI_WINDOW_OBJECT* object) { return object ? screen_region(*object) : UI_REGION{}; }

namespace {
// Goes down through first or last children until it meets something that is not a window or a
// window without children; such an empty window counts as a leaf itself.
UI_WINDOW_OBJECT* leaf_below(UI_WINDOW_OBJECT* object, bool first) {
    while (object && object->Inherits(ID_WINDOW)) {
        auto* child = static_cast<UI_WINDOW_OBJECT*>(object->Information(first ? I_GET_FIRST : I_GET_LAST, nullptr));
        if (!child) break;
        object = child;
    }
    return object;
}

// Climbs until an ancestor has a sibling on the wanted side, then goes down into that sibling from
// the near end: its first leaf when moving forward, its last when moving back. From the last field
// of one group this leads to the first field of the next. Siblings of the topmost object are not
// visited.
UI_WINDOW_OBJECT* leaf_beside(UI_WINDOW_OBJECT* object, bool next) {
    for (UI_WINDOW_OBJECT* o = object; o && o->parent; o = o->parent) {
        UI_ELEMENT* e = next ? o->Next() : o->Previous();
        if (e) return leaf_below(static_cast<UI_WINDOW_OBJECT*>(e), next);
    }
    return nullptr;
}
}  // namespace

// The window is never its own leaf: an empty window, an object that is not a window and a null all
// give null.
UI_WINDOW_OBJECT* FirstLeafObject(UI_WINDOW_OBJECT* window) {
    UI_WINDOW_OBJECT* leaf = leaf_below(window, true);
    return leaf == window ? nullptr : leaf;
}

UI_WINDOW_OBJECT* LastLeafObject(UI_WINDOW_OBJECT* window) {
    UI_WINDOW_OBJECT* leaf = leaf_below(window, false);
    return leaf == window ? nullptr : leaf;
}

UI_WINDOW_OBJECT* NextLeafObject(UI_WINDOW_OBJECT* object) { return leaf_beside(object, true); }
UI_WINDOW_OBJECT* PreviousLeafObject(UI_WINDOW_OBJECT* object) { return leaf_beside(object, false); }

// The closing null is always there, even for a null or childless window, so data() can be passed
// as a null-terminated list; size() is one more than the number of children.
std::vector<UI_WINDOW_OBJECT*> CollectChildren(UI_WINDOW_OBJECT* window) {
    std::vector<UI_WINDOW_OBJECT*> list;
    if (window && window->Inherits(ID_WINDOW))
        for (auto* o = static_cast<UIW_WINDOW*>(window)->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
            list.push_back(o);
    list.push_back(nullptr);
    return list;
}

// The window owns its border and list through Add, while list_ is only a pointer to the child.
// Every choice button sends the same event, and the handler tells them apart by the button carried
// in the event's data. The field is not owned and must outlive the popup.
PopupList::PopupList(UI_WINDOW_OBJECT* field, const std::vector<std::string>& choices)
    : UIW_WINDOW(20, 12, 10, 10), field_(field), choiceCount_(static_cast<int>(choices.size())) {
    Add(std::make_unique<UIW_BORDER>());
    list_ = Add(std::make_unique<UIW_VT_LIST>(0, 0, 8, 8));
    for (const std::string& choice : choices)
        list_->Add(std::make_unique<UIW_BUTTON>(0, 0, 8, choice, BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, USER_FUNCTION{},
                                                kPopupChoiceEvent));
}

// Climbs to the topmost parent because that is what is looked up in the window manager. That
// window is made current before the popup is taken off; if the manager no longer holds it, only
// the popup goes.
void PopupList::ReturnToField() {
    UI_WINDOW_OBJECT* top = field_;
    while (top && top->parent) top = top->parent;
    if (UI_WINDOW_MANAGER* windows = window_manager()) {
        if (top && windows->Holds(top)) windows->Event(UI_EVENT(S_ADD_OBJECT, top));
        windows->Subtract(this);
    }
}

int PopupList::Event(const UI_EVENT& event) {
    switch (event.type) {
    case S_CREATE:
        if (field_) {
            // One cell below the field's top and one to the right of its left edge.
            const UI_REGION at = ObjectScreenRegion(field_);
            // Regions are set before the base class handles the creation. For a field 20 wide at
            // left 5 and top 3, a narrower popup and 4 choices, the window becomes {6, 4, 25, 8}
            // and the list {0, 0, 17, 3}, one row for each choice.
            const int width = std::max(region.Width(), at.Width());
            region = {at.left + 1, at.top + 1, at.left + width, at.top + choiceCount_ + 1};
            list_->region = {0, 0, width - 3, choiceCount_ - 1};
        }
        return UIW_WINDOW::Event(event);
    case kPopupChoiceEvent: {
        auto* button = static_cast<UI_WINDOW_OBJECT*>(event.data);
        if (field_ && button) {
            // The text belongs to a button inside this popup, so it is handed to the field before
            // ReturnToField takes the popup off.
            field_->Information(I_SET_TEXT, const_cast<char*>(button->text.c_str()));
            field_->Event(UI_EVENT(L_SELECT));
        }
        ReturnToField();
        return event.type;
    }
    case L_CANCEL:
        ReturnToField();
        return event.type;
    // Stops here without reaching the base class.
    case L_CONTINUE:
        return event.type;
    case S_LOST_FOCUS:
        // A popup goes as soon as another window is current.
        if (UI_WINDOW_MANAGER* windows = window_manager()) windows->Subtract(this);
        return event.type;
    case E_KEY:
        // Handled as a cancel event so that the key and L_CANCEL leave by the same path.
        if (event.key == K_ESCAPE) return Event(UI_EVENT(L_CANCEL));
        return UIW_WINDOW::Event(event);
    default:
        return UIW_WINDOW::Event(event);
    }
}
