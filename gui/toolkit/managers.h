// The program's own event and window managers, the millisecond clock and event pump that let
// the GUI breathe during long work, and the window stack.
#pragma once

#include <array>
#include <cstdint>

#include "gui/kit/event_manager.h"
#include "gui/kit/window_manager.h"

// Event code of the window manager: hand the event's data to every window, front to last.
inline constexpr int kBroadcastEvent = 9998;
// Event code of the window manager: take the window in data off the screen.
inline constexpr int kSubtractWindowEvent = 9999;

class ZEVENT_MANAGER : public zkit::UI_EVENT_MANAGER {
public:
    ZEVENT_MANAGER(zkit::UI_DISPLAY* display, int queueSize);

    // The kit's Get; a key or left button released meanwhile latches the interrupt.
    int Get(zkit::UI_EVENT& event, int flags = zkit::Q_WAIT) override;
    // The latch; a non-zero `clear` resets it after reading.
    int Interrupted(int clear);

private:
    int interrupted_ = 0;  // 1 once the user released a key or the left button
};

class ZWINDOW_MANAGER : public zkit::UI_WINDOW_MANAGER {
public:
    ZWINDOW_MANAGER(zkit::UI_DISPLAY* display, zkit::UI_EVENT_MANAGER* eventManager);

    int Event(const zkit::UI_EVENT& event) override;
    void Add(zkit::UIW_WINDOW* window) override;
    void Subtract(zkit::UIW_WINDOW* window) override;
};

// The trace handler: prints "WindowManager received signal %d." and sets the event-code trace
// switch to the number less 1. Not installed: on this platform those signal numbers mean
// something else (hang-up, power, bad system call).
int zwindow_manager_signal(int number);
// Trace switch off, last traced code 0 (tests).
void zwindow_manager_reset();

// Milliseconds from the start of the second of the first call (64 bits, monotonic).
std::int64_t ZmsClock();
void ZmsClock_reset();

// Hands queued events to the object without waiting for more, until the queue has stayed empty
// for `ms`, at most 2 * ms, or at once when the object answers 1000 or -3.
void ZPumpEvents(zkit::UI_WINDOW_OBJECT* object, int ms);

// A stack of at most 20 windows; a deleted window leaves it by itself.
class ZWINDOW_LIST {
public:
    static constexpr int kCapacity = 20;
    ZWINDOW_LIST();
    ~ZWINDOW_LIST();
    ZWINDOW_LIST(const ZWINDOW_LIST&) = delete;
    ZWINDOW_LIST& operator=(const ZWINDOW_LIST&) = delete;

    // A non-null window not yet held goes on top: 1; 0 when refused (also when full).
    int Push(zkit::UI_WINDOW_OBJECT* window);
    zkit::UI_WINDOW_OBJECT* Pop();
    // Drops closed windows from the top; the first open one, left in place, or null.
    zkit::UI_WINDOW_OBJECT* TopOpen();
    int Find(const zkit::UI_WINDOW_OBJECT* window) const;
    void Remove(const zkit::UI_WINDOW_OBJECT* window);
    // Removes every window that is no longer on the screen.
    void Purge();
    zkit::UI_WINDOW_OBJECT* At(int index);
    // The last modal window above the index / above that window; null when none.
    zkit::UI_WINDOW_OBJECT* ModalAbove(int index);
    zkit::UI_WINDOW_OBJECT* ModalAboveWindow(const zkit::UI_WINDOW_OBJECT* window);
    // Prints each entry as "%2d %s" with its index and text.
    void Dump() const;
    int Top() const { return top_; }

private:
    static void Forget(void* self, zkit::UI_WINDOW_OBJECT* object);

    std::array<zkit::UI_WINDOW_OBJECT*, kCapacity> windows_{};  // bottom first, not owned
    int top_ = -1;                                              // index of the top entry, -1 empty
};

// The program's one window stack.
ZWINDOW_LIST& zwindow_list();
