// The environment editor, a debugging window: chosen variables of the running process as rows
// "name = value", a name to add, a value to set in the process environment, and a refresh of
// every row every two seconds while "Monitor" is on.
#pragma once

#include <memory>
#include <string>

#include "gui/kit/event_manager.h"
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/widgets.h"

class ENV_EDIT_WINDOW : public zkit::UIW_WINDOW {
public:
    // What each widget is to the one user function they share (its user flags).
    enum : unsigned short { kRow = 1, kNameField = 2, kValueField = 3, kMonitorButton = 4 };
    // The refresh period while monitoring.
    static constexpr int kMonitorMs = 2000;

    ENV_EDIT_WINDOW();
    ~ENV_EDIT_WINDOW() override;

    // The timer's tick refreshes every row; the rest is the kit window's.
    int Event(const zkit::UI_EVENT& event) override;
    void RefreshAll();

    // "%s = %s" of the name and its value, "<null>" for a missing one.
    static std::string RowText(const char* name);
    // The row of a variable, or null.
    zkit::UI_WINDOW_OBJECT* Row(const std::string& name) const;

    zkit::UIW_VT_LIST* list;
    zkit::UIW_STRING* nameField;
    zkit::UIW_STRING* valueField;
    zkit::UIW_BUTTON* monitorButton;
    std::unique_ptr<zkit::UI_TIMER> timer;  // held by the event manager while the window lives

private:
    int UserFunction(zkit::UI_WINDOW_OBJECT& object, int code);
    // The row of the name field's variable, made when missing, with its text again.
    void RefreshNamed();
};
