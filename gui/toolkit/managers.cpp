/*
 * Adds program-specific events to the kit's managers, and supplies a millisecond clock, a
 * time-limited event pump and a stack of windows. ZPumpEvents takes events through the current
 * event manager; when that is a ZEVENT_MANAGER, a key or button release seen by Get is latched for
 * long-running work to ask about through Interrupted. Trace and clock are file-wide state with a
 * registered reset. The stack only borrows its windows.
 */
#include "gui/toolkit/managers.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/clock.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "gui/kit/display.h"

using namespace zkit;

namespace {

int trace_switch = 0;       // event-code trace, 0 = off
int last_traced = 0;        // last code printed
std::int64_t clock_base = -1;  // start of the second of the first ZmsClock call

// The stock fixed font of the window manager.
UI_FONT fixed_font() {
    UI_FONT font;
    font.height = 12;
    font.width = 8;
    font.weight = 400;
    font.pitchAndFamily = 1 | 0x30;  // fixed pitch, modern family
    font.faceName = "Monospace";
    return font;
}

}  // namespace

ZEVENT_MANAGER::ZEVENT_MANAGER(UI_DISPLAY* display, int queueSize) : UI_EVENT_MANAGER(display, queueSize) {}

int ZEVENT_MANAGER::Get(UI_EVENT& event, int flags) {
    const int result = UI_EVENT_MANAGER::Get(event, flags);
    // The event is still handed to the caller; the latch merely remembers it until Interrupted is
    // called with a non-zero argument.
    if (result == 0 && event.type == E_SYSTEM && (event.rawCode == SM_KEYUP || event.rawCode == SM_LBUTTONUP))
        interrupted_ = 1;
    return result;
}

int ZEVENT_MANAGER::Interrupted(int clear) {
    const int was = interrupted_;
    if (clear) interrupted_ = 0;
    return was;
}

ZWINDOW_MANAGER::ZWINDOW_MANAGER(UI_DISPLAY* display, UI_EVENT_MANAGER* events) : UI_WINDOW_MANAGER(display, events) {
    if (display) display->SetFont(FNT_FIXED_FONT, fixed_font());
}

int ZWINDOW_MANAGER::Event(const UI_EVENT& event) {
    // Type 3 is left out, and a run of equal codes prints once.
    if (trace_switch && event.type != 3 && event.type != last_traced) {
        std::printf("%d\n", event.type);
        last_traced = event.type;
    }
    if (event.type == kBroadcastEvent) {
        // Handlers may change the windows: walk a copy, skipping any that left meanwhile.
        const std::vector<UIW_WINDOW*> held = Windows();
        for (UIW_WINDOW* window : held)
            if (Holds(window)) window->Event(UI_EVENT(kBroadcastEvent, event.data));
        return kBroadcastEvent;
    }
    if (event.type == kSubtractWindowEvent) {
        auto* window = static_cast<UI_WINDOW_OBJECT*>(event.data);
        // The pointer is looked up before it is cast, so null or a window this manager does not
        // hold is ignored.
        if (Holds(window)) Subtract(static_cast<UIW_WINDOW*>(window));
        return kSubtractWindowEvent;
    }
    return UI_WINDOW_MANAGER::Event(event);
}

void ZWINDOW_MANAGER::Add(UIW_WINDOW* window) { UI_WINDOW_MANAGER::Add(window); }
void ZWINDOW_MANAGER::Subtract(UIW_WINDOW* window) { UI_WINDOW_MANAGER::Subtract(window); }

int zwindow_manager_signal(int number) {
    std::printf("WindowManager received signal %d.\n", number);
    // Number 1 switches the trace off (1 - 1 = 0) and number 2 switches it on.
    trace_switch = number - 1;
    return number - 1;
}

void zwindow_manager_reset() {
    trace_switch = 0;
    last_traced = 0;
}

std::int64_t ZmsClock() {
    const std::int64_t now = tvk::clock_now_ms();
    // The base is rounded down to a whole second: a first call at 12345 sets it to 12000 and
    // returns 345, so the first result is not necessarily 0.
    if (clock_base < 0) clock_base = now - now % 1000;
    return now - clock_base;
}

void ZmsClock_reset() { clock_base = -1; }

// The variable exists for its initialiser, which registers the reset during static initialisation.
const bool state_registered = tvk::register_module_state(
    "gui/toolkit/managers",
    [] {
        zwindow_manager_reset();
        ZmsClock_reset();
    },
    tvk::ResetOrder::program);

// With ms = 50 the pump stops once the queue has been empty for 50 ms, or after 100 ms under a
// steady flow of events. The body runs at least once, even for ms = 0.
void ZPumpEvents(UI_WINDOW_OBJECT* object, int ms) {
    UI_EVENT_MANAGER* events = event_manager();
    if (!object || !events) return;
    const std::int64_t start = ZmsClock();
    std::int64_t emptySince = -1;
    int result = 0;
    bool taken = false;
    std::int64_t now = start;
    do {
        UI_EVENT event;
        taken = events->Get(event, Q_NO_WAIT) == 0;
        if (taken) {
            // Each event restarts the quiet period. The -1 never enters the subtraction in the
            // loop condition, because taken is tested first.
            emptySince = -1;
            result = object->Event(event);
        } else {
            if (emptySince < 0) emptySince = ZmsClock();
            // A short nap instead of spinning: the queue is polled every millisecond.
            tvk::clock_sleep_ms(1);
        }
        now = ZmsClock();
    } while ((taken || now - emptySince < ms) && now - start < 2 * static_cast<std::int64_t>(ms) &&
             result != L_EXIT && result != S_NO_WINDOW);
}

// The kit keeps this pointer to call Forget with, so the destructor must withdraw it.
ZWINDOW_LIST::ZWINDOW_LIST() { detail::watch_objects(this, &ZWINDOW_LIST::Forget); }
ZWINDOW_LIST::~ZWINDOW_LIST() { detail::unwatch_objects(this); }

void ZWINDOW_LIST::Forget(void* self, UI_WINDOW_OBJECT* object) {
    static_cast<ZWINDOW_LIST*>(self)->Remove(object);
}

namespace {
bool closed(const UI_WINDOW_OBJECT* window) { return window && window->screenID == 0; }
}  // namespace

int ZWINDOW_LIST::Push(UI_WINDOW_OBJECT* window) {
    // Purging first frees the slots of closed windows before the duplicate and capacity checks. A
    // window pushed while its screenID is still 0 is dropped by the next purge.
    Purge();
    if (!window || Find(window) >= 0) return 0;
    if (top_ + 1 >= kCapacity) {
        tvk::report_error("Window stack full: window not pushed");
        return 0;
    }
    windows_[++top_] = window;
    return 1;
}

// Takes the top entry as it is, even a closed window; TopOpen is the one that skips those.
UI_WINDOW_OBJECT* ZWINDOW_LIST::Pop() {
    if (top_ < 0) return nullptr;
    UI_WINDOW_OBJECT* window = windows_[top_];
    windows_[top_--] = nullptr;
    return window;
}

UI_WINDOW_OBJECT* ZWINDOW_LIST::TopOpen() {
    while (top_ >= 0 && (closed(windows_[top_]) || !windows_[top_])) windows_[top_--] = nullptr;
    return top_ >= 0 ? windows_[top_] : nullptr;
}

// Compares addresses only and never looks inside the object, so Forget can use it for one that is
// going away.
int ZWINDOW_LIST::Find(const UI_WINDOW_OBJECT* window) const {
    if (!window) return -1;
    for (int i = 0; i <= top_; ++i)
        if (static_cast<const void*>(windows_[i]) == static_cast<const void*>(window)) return i;
    return -1;
}

void ZWINDOW_LIST::Remove(const UI_WINDOW_OBJECT* window) {
    const int at = Find(window);
    if (at < 0) return;
    // Entries above move down one place, so the order holds: removing B from A, B, C leaves A, C
    // and a null slot.
    for (int i = at; i < top_; ++i) windows_[i] = windows_[i + 1];
    windows_[top_--] = nullptr;
}

// Compacts in place. kept never runs ahead of i, so no entry is overwritten before it is read; if
// none survives, top_ becomes -1.
void ZWINDOW_LIST::Purge() {
    int kept = 0;
    for (int i = 0; i <= top_; ++i)
        if (windows_[i] && !closed(windows_[i])) windows_[kept++] = windows_[i];
    for (int i = kept; i <= top_; ++i) windows_[i] = nullptr;
    top_ = kept - 1;
}

// The purge can shift entries, so an index obtained earlier may now name another window.
UI_WINDOW_OBJECT* ZWINDOW_LIST::At(int index) {
    Purge();
    return index >= 0 && index <= top_ ? windows_[index] : nullptr;
}

UI_WINDOW_OBJECT* ZWINDOW_LIST::ModalAbove(int index) {
    Purge();
    UI_WINDOW_OBJECT* found = nullptr;
    // The last match wins, which is the topmost modal window. An index of -1 or less searches the
    // whole stack.
    for (int i = std::max(0, index + 1); i <= top_; ++i)
        if (windows_[i]->woAdvancedFlags & WOAF_MODAL) found = windows_[i];
    return found;
}

UI_WINDOW_OBJECT* ZWINDOW_LIST::ModalAboveWindow(const UI_WINDOW_OBJECT* window) {
    // Purged before Find, so that the index is still right after the purge inside ModalAbove.
    Purge();
    const int at = Find(window);
    return at < 0 ? nullptr : ModalAbove(at);
}

void ZWINDOW_LIST::Dump() const {
    for (int i = 0; i <= top_; ++i) {
        if (windows_[i])
            std::printf("%2d %s\n", i, static_cast<const char*>(windows_[i]->Information(I_GET_TEXT, nullptr)));
        else
            std::printf("%2d %s\n", i, "NULL object");
    }
}

ZWINDOW_LIST& zwindow_list() {
    static ZWINDOW_LIST list;
    return list;
}
