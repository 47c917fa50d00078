/*
 * Keeps the windows on the screen as a list of borrowed pointers, front first, and routes events
 * by it: an event with a target goes to that object unless a modal window bars it, and the rest
 * are handled here or passed to the front window. Mouse input is prepared outside the class:
 * aim_mouse finds the object on a cell and queues the raise of its window, and put_mouse then
 * queues the report. A hook on the destruction of objects takes dying windows out of the list, so
 * no pointer there outlives its window.
 */
#include "gui/kit/window_manager.h"

#include <algorithm>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/help.h"
#include "gui/kit/paint.h"
#include "foundation/modstate.h"

namespace zkit {

namespace {
UI_WINDOW_MANAGER* active_window_manager = nullptr;

// Built on first use, so a call during the static initialisation of another file still finds the
// slot constructed.
std::unique_ptr<UI_HELP_SYSTEM>& help_slot() {
    static std::unique_ptr<UI_HELP_SYSTEM> slot;
    return slot;
}
}  // namespace

UI_HELP_SYSTEM* help_system() { return help_slot().get(); }
// The slot takes ownership and destroys the system it held, so a pointer got from help_system()
// must not be kept across this call.
void set_help_system(std::unique_ptr<UI_HELP_SYSTEM> system) { help_slot() = std::move(system); }
void reset_help_system() { help_slot().reset(); }

UI_WINDOW_MANAGER* window_manager() { return active_window_manager; }

UI_MOUSE_TARGET mouse_target(UI_WINDOW_MANAGER& windows, int column, int line) {
    // The screen as it is drawn now: what a click reaches is what shows on the cell.
    const int columns = windows.display ? windows.display->columns : 120;
    const int lines = windows.display ? windows.display->lines : 40;
    UI_WINDOW_OBJECT* object = render_grid(windows, columns, lines).OwnerAt(column, line);
    if (!object) return {};
    UI_WINDOW_OBJECT* top = object;
    while (top->parent) top = top->parent;
    // Holds also guards the cast below: what is in the list is a UIW_WINDOW, while another
    // outermost object need not be one.
    if (!windows.Holds(top)) return {};
    return {static_cast<UIW_WINDOW*>(top), object};
}

UI_MOUSE_TARGET aim_mouse(UI_EVENT_MANAGER& manager, int column, int line) {
    UI_WINDOW_MANAGER* windows = window_manager();
    const UI_MOUSE_TARGET at = windows ? mouse_target(*windows, column, line) : UI_MOUSE_TARGET{};
    // The raise is only queued, so Current() is unchanged on return and the caller has to queue
    // its report after this call.
    if (at.window && at.window != windows->Current()) manager.Put(UI_EVENT(S_ADD_OBJECT, at.window));
    return at;
}

int mouse_flags(int modifiers) {
    return ((modifiers & S_CTRL) ? MK_CONTROL : 0) | ((modifiers & S_SHIFT) ? MK_SHIFT : 0);
}

void put_mouse(UI_EVENT_MANAGER& manager, const UI_MOUSE_TARGET& at, int column, int line, int buttons,
               int modifiers, int type) {
    UI_EVENT e(type);
    e.rawCode = buttons | modifiers;
    e.mouseFlags = mouse_flags(modifiers);
    e.column = column;
    e.line = line;
    e.target = at.object;
    manager.Put(e);
}

UI_WINDOW_MANAGER::UI_WINDOW_MANAGER(UI_DISPLAY* displayUsed, UI_EVENT_MANAGER* events)
    : display(displayUsed), eventManager(events) {
    detail::watch_objects(this, &UI_WINDOW_MANAGER::Forget);
    active_window_manager = this;
}

UI_WINDOW_MANAGER::~UI_WINDOW_MANAGER() {
    // Unhooked first, since a later call of Forget would reach a list already destroyed.
    detail::unwatch_objects(this);
    // A manager built later has taken the pointer over and must keep it.
    if (active_window_manager == this) active_window_manager = nullptr;
    for (UIW_WINDOW* window : windows_) window->screenID = 0;
}

void UI_WINDOW_MANAGER::Forget(void* self, UI_WINDOW_OBJECT* object) {
    auto* manager = static_cast<UI_WINDOW_MANAGER*>(self);
    // The manager is a window object too, and its own end concerns no window in the list.
    if (manager == object) return;
    // Compared by address: the object is already partly destroyed.
    const void* gone = object;
    std::erase_if(manager->windows_, [gone](const UIW_WINDOW* w) { return static_cast<const void*>(w) == gone; });
    if (static_cast<const void*>(manager->screenWindow_) == gone) manager->screenWindow_ = nullptr;
}

bool UI_WINDOW_MANAGER::Holds(const UI_WINDOW_OBJECT* window) const {
    return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

// Call it after the list has changed: it compares previous with the new front window.
void UI_WINDOW_MANAGER::FocusMoved(UIW_WINDOW* previous) {
    if (previous && previous != Current() && Holds(previous)) previous->Event(UI_EVENT(S_LOST_FOCUS));
}

// With the list A, M (modal), B, a call for A or M succeeds, since no modal window is in front of
// them, and one for B returns false.
bool UI_WINDOW_MANAGER::MakeCurrent(UIW_WINDOW* window) {
    auto at = std::find(windows_.begin(), windows_.end(), window);
    if (at == windows_.end()) return false;
    // A modal window disables the windows below it.
    if (std::any_of(windows_.begin(), at, [](const UIW_WINDOW* w) { return w->woAdvancedFlags & WOAF_MODAL; }))
        return false;
    UIW_WINDOW* previous = Current();
    // Erased before the insert, which would invalidate the iterator.
    windows_.erase(at);
    windows_.insert(windows_.begin(), window);
    FocusMoved(previous);
    return true;
}

void UI_WINDOW_MANAGER::Add(UIW_WINDOW* window) {
    if (!window) return;
    if (Holds(window)) {
        MakeCurrent(window);
        return;
    }
    UIW_WINDOW* previous = Current();
    // No modal test here: a new window goes in front even of a modal one, so a dialog can open
    // another.
    windows_.insert(windows_.begin(), window);
    window->screenID = nextScreenID_++;
    FocusMoved(previous);
    window->Event(UI_EVENT(S_INITIALISE));
    // The S_INITIALISE handler may have taken the window off or destroyed it, so it is looked up
    // again before it is used.
    if (Holds(window)) window->Event(UI_EVENT(S_CREATE));
}

void UI_WINDOW_MANAGER::Subtract(UIW_WINDOW* window) {
    if (!Holds(window)) return;
    std::erase(windows_, window);
    window->screenID = 0;
}

void UI_WINDOW_MANAGER::Center(UIW_WINDOW* window) {
    if (!window || !display) return;
    const int width = window->region.Width();
    const int height = window->region.Height();
    // A window 50 wide on 120 columns gets left 35 and right 84, both inclusive. One 130 wide
    // starts at 0 and runs over the right edge.
    window->region.left = std::max(0, (display->columns - width) / 2);
    window->region.top = std::max(0, (display->lines - height) / 2);
    window->region.right = window->region.left + width - 1;
    window->region.bottom = window->region.top + height - 1;
}

bool UI_WINDOW_MANAGER::Disabled(const UI_WINDOW_OBJECT* object) const {
    while (object->parent) object = object->parent;
    const auto at = std::find(windows_.begin(), windows_.end(), object);
    return at != windows_.end() &&
           std::any_of(windows_.begin(), at, [](const UIW_WINDOW* w) { return w->woAdvancedFlags & WOAF_MODAL; });
}

int UI_WINDOW_MANAGER::Event(const UI_EVENT& event) {
    if (event.target) {
        // The windows below a modal one are disabled: input aimed at them goes nowhere. Other
        // targeted events (timer ticks) still reach their target.
        const bool input = event.type == E_KEY || event.type == E_MOUSE || event.type == E_SYSTEM;
        if (input && Disabled(event.target)) return E_NONE;
        return event.target->Event(event);
    }
    // Tested before the empty list, so an exit gets through with no window held.
    if (event.type == L_EXIT) return L_EXIT;
    if (windows_.empty()) return S_NO_WINDOW;

    switch (event.type) {
    case S_ADD_OBJECT: {
        auto* object = static_cast<UI_WINDOW_OBJECT*>(event.data);
        // Inherits is called on the object, so data must still point to a live one on delivery.
        // The event type is returned even when a modal window prevents the raise.
        if (object && object->Inherits(ID_WINDOW)) {
            auto* window = static_cast<UIW_WINDOW*>(object);
            if (Holds(window)) MakeCurrent(window); else Add(window);
        }
        return event.type;
    }
    case S_SUBTRACT_OBJECT: {
        auto* object = static_cast<UI_WINDOW_OBJECT*>(event.data);
        if (Holds(object)) Subtract(static_cast<UIW_WINDOW*>(object));
        return event.type;
    }
    case S_CLOSE: {
        UIW_WINDOW* window = Current();
        if (window == screenWindow_) {
            const int answer = exitFunction ? exitFunction(*this, event) : L_EXIT;
            return answer == L_EXIT ? L_EXIT : S_REFUSED;
        }
        Subtract(window);
        return event.type;
    }
    case L_HELP:
        // The help of the current window; without a help system the window sees the request.
        if (UI_HELP_SYSTEM* help = help_system()) {
            UIW_WINDOW* window = Current();
            help->DisplayHelp(window, window->helpContext);
            return event.type;
        }
        return Current()->Event(event);
    default:
        return Current()->Event(event);
    }
}

}  // namespace zkit

namespace {
// The constant exists for its initialiser, which registers the reset of the help system at load.
const bool state_registered =
    tvk::register_module_state("gui/kit/window_manager", zkit::reset_help_system, tvk::ResetOrder::program);
}  // namespace
