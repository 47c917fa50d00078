// The event manager: a bounded queue of events fed by devices (timers, input), taken one at a time
// by every event loop, nested ones included.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "gui/kit/event.h"

namespace zkit {

class UI_DISPLAY;
class UI_EVENT_MANAGER;
class UI_WINDOW_OBJECT;

// Places of Put and flags of Get.
enum : int {
    Q_BEGIN = 0,     // at the front of the queue
    Q_END = 2,       // at the end
    Q_WAIT = 0,      // Get waits for the next event
    Q_NO_WAIT = 1,   // Get answers at once
};

// Device types.
enum : int {
    DEVICE_KEYBOARD = E_KEY,
    DEVICE_MOUSE = E_MOUSE,
    DEVICE_TIMER = E_TIMER,
};

class UI_DEVICE {
public:
    explicit UI_DEVICE(int deviceType) : type(deviceType) {}
    virtual ~UI_DEVICE();
    UI_DEVICE(const UI_DEVICE&) = delete;
    UI_DEVICE& operator=(const UI_DEVICE&) = delete;

    // D_ON and D_OFF switch the device; other codes are the device's own.
    virtual int Event(const UI_EVENT& event);
    // Queues on the manager what is due at `now` (ms of the kit clock).
    virtual void Poll(UI_EVENT_MANAGER& manager, std::int64_t now) = 0;
    // The time at which the device next has something to queue; -1 when it cannot tell.
    virtual std::int64_t NextDeadline() const { return -1; }
    // Blocks until input arrives or the deadline passes (-1: none); false when it cannot wait.
    virtual bool Wait(UI_EVENT_MANAGER& manager, std::int64_t deadline);
    // The object is going: forget it.
    virtual void ObjectGone(UI_WINDOW_OBJECT*) {}

    const int type;               // DEVICE_*
    int state = D_OFF;            // D_ON or D_OFF, or a device-specific state
    UI_EVENT_MANAGER* manager = nullptr;  // the manager that holds the device, not owned
};

// A periodic timer: while on, it queues E_TIMER for its target every `interval` ms; periods missed
// while nobody took events give one tick, not one each.
class UI_TIMER final : public UI_DEVICE {
public:
    explicit UI_TIMER(int intervalMs) : UI_DEVICE(DEVICE_TIMER), interval(intervalMs) {}

    // D_ON starts the period from now; S_ADD_OBJECT with an object in data sets the target.
    int Event(const UI_EVENT& event) override;
    void Poll(UI_EVENT_MANAGER& manager, std::int64_t now) override;
    std::int64_t NextDeadline() const override;
    void ObjectGone(UI_WINDOW_OBJECT* object) override;

    int interval;                           // period in ms
    UI_WINDOW_OBJECT* target = nullptr;     // receives the ticks; null: the current window

private:
    std::int64_t next_ = 0;                 // time of the next tick
};

class UI_EVENT_MANAGER {
public:
    UI_EVENT_MANAGER(UI_DISPLAY* display, int queueSize = 100);
    virtual ~UI_EVENT_MANAGER();
    UI_EVENT_MANAGER(const UI_EVENT_MANAGER&) = delete;
    UI_EVENT_MANAGER& operator=(const UI_EVENT_MANAGER&) = delete;

    // Holds a device (not owned; a device that goes takes itself out).
    void Add(UI_DEVICE* device);
    void Subtract(UI_DEVICE* device);
    // True while the device is held here.
    bool Holds(const UI_DEVICE* device) const;
    // The first device of a type, or null.
    UI_DEVICE* GetDevice(int type) const;
    // Sends a state event (D_ON, D_OFF, D_WAIT_CURSOR, ...) to every device of a type.
    void DeviceState(int type, int state);

    // Takes the next event: 0 when one was taken, E_NONE when Q_NO_WAIT found none.
    virtual int Get(UI_EVENT& event, int flags = Q_WAIT);
    // Queues an event at Q_BEGIN or Q_END: 0, or -1 when the queue is full (the event is dropped).
    virtual int Put(const UI_EVENT& event, int place = Q_END);

    int QueueCount() const { return static_cast<int>(queue_.size()); }
    int QueueSize() const { return queueSize_; }
    UI_DISPLAY* display;          // not owned

private:
    static void Forget(void* self, UI_WINDOW_OBJECT* object);
    void PollDevices();

    std::deque<UI_EVENT> queue_;       // front is taken first
    int queueSize_;                    // at most this many events wait
    std::vector<UI_DEVICE*> devices_;  // in the order added, not owned
    bool overflowReported_ = false;    // a refused Put was reported since the last accepted one
};

// Milliseconds of the kit clock (the foundation's replaceable clock).
std::int64_t kit_now_ms();

// The event manager that windows post to: the one built last that still exists, or null.
UI_EVENT_MANAGER* event_manager();

}  // namespace zkit
