// The window manager: the windows on the screen in z-order (front first), the current window,
// modal windows, the screen window whose close is an exit request, and event delivery.
#pragma once

#include <functional>
#include <vector>

#include "gui/kit/object.h"

namespace zkit {

class UI_DISPLAY;
class UI_EVENT_MANAGER;

class UI_WINDOW_MANAGER : public UI_WINDOW_OBJECT {
public:
    UI_WINDOW_MANAGER(UI_DISPLAY* display, UI_EVENT_MANAGER* eventManager);
    ~UI_WINDOW_MANAGER() override;

    const char* ClassName() const override { return "UIW_WINDOW"; }
    // Delivery: a targeted event to its target (input only while no modal window lies above the
    // target's window); S_ADD_OBJECT makes the window in data current
    // (adds it when not held); S_SUBTRACT_OBJECT takes it off; S_CLOSE closes the current window
    // (for the screen window: an exit request); L_HELP goes to the help system when one is
    // installed; L_EXIT ends; S_NO_WINDOW when no window is held;
    // anything else goes to the current window.
    int Event(const UI_EVENT& event) override;

    // Puts a window on the screen in front and makes it current, sending S_INITIALISE then S_CREATE;
    // a window already held only comes to the front. Windows are never owned or deleted here.
    virtual void Add(UIW_WINDOW* window);
    // Takes a held window off the screen; nothing for a null or absent window.
    virtual void Subtract(UIW_WINDOW* window);
    // Centres a window on the screen (cells).
    void Center(UIW_WINDOW* window);

    UIW_WINDOW* First() const { return windows_.empty() ? nullptr : windows_.front(); }
    UIW_WINDOW* Last() const { return windows_.empty() ? nullptr : windows_.back(); }
    // The current window: the front one.
    UIW_WINDOW* Current() const { return First(); }
    int Count() const { return static_cast<int>(windows_.size()); }
    bool Holds(const UI_WINDOW_OBJECT* window) const;
    // The held windows, front first.
    const std::vector<UIW_WINDOW*>& Windows() const { return windows_; }

    // The window whose close request asks the exit function (the program's main window).
    void SetScreenWindow(UIW_WINDOW* window) { screenWindow_ = window; }
    UIW_WINDOW* ScreenWindow() const { return screenWindow_; }

    // Asked on an exit request; L_EXIT agrees, anything else refuses. Empty: always agrees.
    std::function<int(UI_WINDOW_MANAGER&, const UI_EVENT&)> exitFunction;

    UI_DISPLAY* display;              // not owned
    UI_EVENT_MANAGER* eventManager;   // not owned

private:
    static void Forget(void* self, UI_WINDOW_OBJECT* object);
    // True when the object's window is held here below a modal window.
    bool Disabled(const UI_WINDOW_OBJECT* object) const;
    // Brings a held window to the front unless a modal window lies above it.
    bool MakeCurrent(UIW_WINDOW* window);
    void FocusMoved(UIW_WINDOW* previous);

    std::vector<UIW_WINDOW*> windows_;  // front first, not owned
    UIW_WINDOW* screenWindow_ = nullptr;
    int nextScreenID_ = 1;
};

// The window manager that windows are shown by: the one built last that still exists, or null.
UI_WINDOW_MANAGER* window_manager();

// Where a mouse event at a cell of the screen goes: the object drawn last on the cell (a list
// row, a menu item, a row of an open drop list; the window itself on its frame, title and
// background) and the held window it belongs to; both null outside every window.
struct UI_MOUSE_TARGET {
    UIW_WINDOW* window = nullptr;
    UI_WINDOW_OBJECT* object = nullptr;
};
UI_MOUSE_TARGET mouse_target(UI_WINDOW_MANAGER& windows, int column, int line);

// A display's mouse report at a cell, aimed as every display aims it: the window under the cell
// is made current first (S_ADD_OBJECT queued when it is not) and the object there is the target.
// Nothing is queued, and both are null, outside every window or without a window manager.
UI_MOUSE_TARGET aim_mouse(UI_EVENT_MANAGER& manager, int column, int line);
// The modifier flags of a click (MK_CONTROL, MK_SHIFT) from key modifiers (S_CTRL, S_SHIFT).
int mouse_flags(int modifiers);
// Queues one report for an aimed target: E_MOUSE with rawCode the buttons held and changed
// (M_LEFT | M_LEFT_CHANGE, ...) and the modifiers, or another type such as L_DOUBLE_SELECT.
void put_mouse(UI_EVENT_MANAGER& manager, const UI_MOUSE_TARGET& at, int column, int line, int buttons,
               int modifiers, int type = E_MOUSE);

}  // namespace zkit
