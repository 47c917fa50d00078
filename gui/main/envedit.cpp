/*
 * Keeps a list of chosen environment variables as rows, and lets the user add a name, change a
 * value in the running process and have the rows refreshed by a timer. The rows, both fields and
 * the "Monitor" button share one callback, UserFunction, which tells them apart by their
 * userFlags. A row's stringID holds the variable's name and is its key; the row's text is derived
 * and is rebuilt from the environment at each refresh. Setting a value writes to the environment
 * first and then goes through RefreshNamed, so the row shows what was really stored.
 */
#include "gui/main/envedit.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/environ.h"
#include "gui/toolkit/dtwindow.h"

using namespace zkit;

namespace {

// A std::string must not be built from a null pointer, so an unset variable is turned into visible
// text here.
const char* shown(const char* text) { return text ? text : "<null>"; }

// The contents take 61 x 10 cells; the text display's frame and title go around them.
constexpr int kColumns = 61 + 2;
constexpr int kLines = 10 + 3;

constexpr int kNameLength = 30;
constexpr int kValueLength = 30;
constexpr unsigned kNameStringFlags = 5;

}  // namespace

ENV_EDIT_WINDOW::ENV_EDIT_WINDOW() : UIW_WINDOW(0, 0, kColumns, kLines) {
    // Captures this window, so the callback is only good while the window lives; the event is
    // dropped because UserFunction decides by object and code alone.
    const USER_FUNCTION function = [this](UI_WINDOW_OBJECT& object, const UI_EVENT&, int code) {
        return UserFunction(object, code);
    };
    Add(std::make_unique<UIW_BORDER>());
    Add(std::make_unique<UIW_SYSTEM_BUTTON>());
    Add(std::make_unique<UIW_TITLE>("EnvEdit"));
    Add(std::make_unique<UIW_PROMPT>(0, 8, "Name:"));
    Add(std::make_unique<UIW_PROMPT>(35, 8, "Value:"));
    list = Add(std::make_unique<UIW_VT_LIST>(0, 0, 60, 8));
    list->SetScrollBar(Add(std::make_unique<UIW_SCROLL_BAR>(60, 0, 1, 8, SBF_VERTICAL)));
    nameField = Add(std::make_unique<UIW_STRING>(0, 9, 30, "", kNameLength, kNameStringFlags, 0, function));
    nameField->userFlags = kNameField;
    valueField = Add(std::make_unique<UIW_STRING>(35, 9, 20, "", kValueLength, 0, 0, function));
    valueField->userFlags = kValueField;
    monitorButton = Add(std::make_unique<UIW_BUTTON>(50, 8, 10, "Monitor", BTF_CHECK_BOX, 0, function));
    monitorButton->userFlags = kMonitorButton;
    SetCurrent(nameField);

    // The timer is told which window to send its ticks to; they arrive in Event as E_TIMER. The
    // event manager gets a bare pointer, as the window stays the owner.
    timer = std::make_unique<UI_TIMER>(kMonitorMs);
    timer->Event(UI_EVENT(S_ADD_OBJECT, this));
    if (UI_EVENT_MANAGER* events = event_manager()) events->Add(timer.get());
}

// The timer leaves its event manager as it goes.
ENV_EDIT_WINDOW::~ENV_EDIT_WINDOW() = default;

int ENV_EDIT_WINDOW::Event(const UI_EVENT& event) {
    if (event.type == E_TIMER) {
        RefreshAll();
        return event.type;
    }
    return UIW_WINDOW::Event(event);
}

// A null name gives "<null> = <null>" without asking the environment; a variable set to an empty
// text gives "NAME = " with nothing behind it, which differs from an unset one.
std::string ENV_EDIT_WINDOW::RowText(const char* name) {
    return std::string(shown(name)) + " = " + shown(name ? Wgetenv(name) : nullptr);
}

UI_WINDOW_OBJECT* ENV_EDIT_WINDOW::Row(const std::string& name) const {
    for (auto* row = list->First(); row; row = static_cast<UI_WINDOW_OBJECT*>(row->Next()))
        if (row->stringID == name) return row;
    return nullptr;
}

void ENV_EDIT_WINDOW::RefreshAll() {
    // The name is taken from stringID and not cut out of the old text, so a value that itself
    // contains " = " does no harm.
    for (auto* row = list->First(); row; row = static_cast<UI_WINDOW_OBJECT*>(row->Next()))
        row->text = RowText(row->stringID.c_str());
    if (OnScreen()) list->Event(UI_EVENT(S_REDISPLAY));
}

void ENV_EDIT_WINDOW::RefreshNamed() {
    const std::string name = nameField->text;
    UI_WINDOW_OBJECT* row = Row(name);
    if (!row) {
        auto made = std::make_unique<UIW_BUTTON>(0, 0, 0, "", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER,
                                                 [this](UI_WINDOW_OBJECT& object, const UI_EVENT&, int code) {
                                                     return UserFunction(object, code);
                                                 });
        // Row finds the variable by this key later, so a name entered twice updates its row
        // instead of adding a second one.
        made->stringID = name;
        made->userFlags = kRow;
        row = list->Add(std::move(made));
    }
    row->text = RowText(name.c_str());
    if (OnScreen()) list->Event(UI_EVENT(S_REDISPLAY));
}

int ENV_EDIT_WINDOW::UserFunction(UI_WINDOW_OBJECT& object, int code) {
    switch (object.userFlags) {
    case kRow:
        nameField->DataSet(object.stringID.c_str());
        valueField->DataSet(shown(Wgetenv(object.stringID.c_str())));
        SetCurrent(valueField);
        break;
    case kNameField:
        if (code == L_SELECT) RefreshNamed();
        break;
    case kValueField:
        // setenv refuses an empty name, so nothing is set and no row is made.
        if (code != L_SELECT || nameField->text.empty()) break;
        // The environment keeps its own copy: nothing here must outlive the call.
        ::setenv(nameField->text.c_str(), valueField->text.c_str(), 1);
        RefreshNamed();
        break;
    case kMonitorButton: {
        // This is the masked status bit, not 0 or 1, so test it only for being non-zero.
        const unsigned selected = monitorButton->woStatus & WOS_SELECTED;
        std::printf("On=%u\n", selected);
        timer->Event(UI_EVENT(selected ? D_ON : D_OFF));
        break;
    }
    default: break;
    }
    return code;
}
