/*
 * Moves events from devices to the loops that take them: Get polls the held devices, which Put
 * what is due into one bounded queue, and then hands out the front event. When the queue is empty,
 * Get looks for the earliest deadline and lets a device wait for input, or sleeps until that
 * deadline. A device and its manager point at each other, so Add, Subtract and both destructors
 * keep the two sides in step. Device code may change the device list while it runs, which is why
 * the loops that call Event, Poll and Wait walk a copy.
 */
#include "gui/kit/event_manager.h"

#include <algorithm>
#include <string>

#include "foundation/clock.h"
#include "foundation/tvkerr.h"
#include "gui/kit/object.h"

namespace zkit {

std::int64_t kit_now_ms() { return tvk::clock_now_ms(); }

namespace {
UI_EVENT_MANAGER* active_event_manager = nullptr;
}

UI_EVENT_MANAGER* event_manager() { return active_event_manager; }

UI_DEVICE::~UI_DEVICE() {
    if (manager) manager->Subtract(this);
}

int UI_DEVICE::Event(const UI_EVENT& event) {
    if (event.type == D_ON || event.type == D_OFF) state = event.type;
    return event.type;
}

bool UI_DEVICE::Wait(UI_EVENT_MANAGER&, std::int64_t) { return false; }

int UI_TIMER::Event(const UI_EVENT& event) {
    switch (event.type) {
    case D_ON:
        state = D_ON;
        // An interval of 0 or less counts as 1 ms, so the next tick lies after now. D_ON sent to a
        // running timer starts its period again.
        next_ = kit_now_ms() + std::max(1, interval);
        return event.type;
    case S_ADD_OBJECT:
        // The cast is unchecked: data must hold a UI_WINDOW_OBJECT pointer, or null to clear the
        // target.
        target = static_cast<UI_WINDOW_OBJECT*>(event.data);
        return event.type;
    default:
        return UI_DEVICE::Event(event);
    }
}

void UI_TIMER::Poll(UI_EVENT_MANAGER& events, std::int64_t now) {
    if (state != D_ON || now < next_) return;
    const int period = std::max(1, interval);
    UI_EVENT tick(E_TIMER);
    tick.target = target;
    events.Put(tick, Q_END);
    // Periods missed while no loop took events (a long handler) are not made up: one tick for
    // them all, so that a stall never floods the queue with ticks.
    next_ += period;
    // With a period of 100 and a tick due at 1000, a poll at 1030 sets 1100 and keeps the rhythm.
    // A poll at 1350 finds 1100 already past and sets 1450.
    if (next_ <= now) next_ = now + period;
}

std::int64_t UI_TIMER::NextDeadline() const { return state == D_ON ? next_ : -1; }

void UI_TIMER::ObjectGone(UI_WINDOW_OBJECT* object) {
    if (target == object) target = nullptr;
}

UI_EVENT_MANAGER::UI_EVENT_MANAGER(UI_DISPLAY* displayUsed, int queueSize)
    : display(displayUsed), queueSize_(std::max(1, queueSize)) {
    // Forget gets this manager back as `self`, so the destructor has to end the watch.
    detail::watch_objects(this, &UI_EVENT_MANAGER::Forget);
    active_event_manager = this;
}

UI_EVENT_MANAGER::~UI_EVENT_MANAGER() {
    detail::unwatch_objects(this);
    if (active_event_manager == this) active_event_manager = nullptr;
    // Devices are not owned and may outlive the manager; with the pointer cleared, their
    // destructors do not call Subtract on it.
    for (UI_DEVICE* device : devices_) device->manager = nullptr;
}

void UI_EVENT_MANAGER::Forget(void* self, UI_WINDOW_OBJECT* object) {
    auto* events = static_cast<UI_EVENT_MANAGER*>(self);
    // Events about an object that is gone must never reach anyone.
    std::erase_if(events->queue_, [object](const UI_EVENT& e) { return e.target == object || e.data == object; });
    for (UI_DEVICE* device : events->devices_) device->ObjectGone(object);
}

void UI_EVENT_MANAGER::Add(UI_DEVICE* device) {
    if (!device || device->manager == this) return;
    // A device has one manager at a time, and the test above keeps it from being listed twice.
    if (device->manager) device->manager->Subtract(device);
    devices_.push_back(device);
    device->manager = this;
}

bool UI_EVENT_MANAGER::Holds(const UI_DEVICE* device) const {
    return std::find(devices_.begin(), devices_.end(), device) != devices_.end();
}

void UI_EVENT_MANAGER::Subtract(UI_DEVICE* device) {
    if (!device || device->manager != this) return;
    std::erase(devices_, device);
    device->manager = nullptr;
}

UI_DEVICE* UI_EVENT_MANAGER::GetDevice(int type) const {
    for (UI_DEVICE* device : devices_)
        if (device->type == type) return device;
    return nullptr;
}

void UI_EVENT_MANAGER::DeviceState(int type, int state) {
    const auto held = devices_;
    // Holds compares pointers without following them, so it must come before device->type: an
    // earlier Event may have deleted this device.
    for (UI_DEVICE* device : held)
        if (Holds(device) && device->type == type) device->Event(UI_EVENT(state));
}

int UI_EVENT_MANAGER::Put(const UI_EVENT& event, int place) {
    if (static_cast<int>(queue_.size()) >= queueSize_) {
        // Told once per overflow: the report itself may run a loop that posts again.
        if (!overflowReported_) {
            overflowReported_ = true;
            tvk::report_error(("Event queue full: event " + std::to_string(event.type) + " dropped").c_str());
        }
        return -1;
    }
    overflowReported_ = false;
    // Events put at Q_BEGIN one after another come out in reverse order.
    if (place == Q_BEGIN) queue_.push_front(event); else queue_.push_back(event);
    return 0;
}

void UI_EVENT_MANAGER::PollDevices() {
    const std::int64_t now = kit_now_ms();
    // A copy: what a device does may take devices out, or delete them (a report run as a
    // message box runs a loop of its own), so each is looked up again before it is used.
    const auto held = devices_;
    for (UI_DEVICE* device : held)
        if (Holds(device)) device->Poll(*this, now);
}

int UI_EVENT_MANAGER::Get(UI_EVENT& event, int flags) {
    for (;;) {
        // Polling comes before the look at the queue, so a tick that is due is found even with
        // Q_NO_WAIT.
        PollDevices();
        if (!queue_.empty()) {
            event = std::move(queue_.front());
            queue_.pop_front();
            return 0;
        }
        if (flags & Q_NO_WAIT) return E_NONE;

        std::int64_t deadline = -1;
        for (UI_DEVICE* device : devices_) {
            const std::int64_t d = device->NextDeadline();
            // A negative deadline means none: answers of -1, 500 and 300 give 300.
            if (d >= 0 && (deadline < 0 || d < deadline)) deadline = d;
        }
        bool waited = false;
        const auto held = devices_;
        for (UI_DEVICE* device : held)
            if (Holds(device) && device->Wait(*this, deadline)) {
                waited = true;
                break;
            }
        // A finished wait does not promise an event, so the devices are polled and the queue is
        // looked at again.
        if (waited) continue;
        if (deadline < 0)
            tvk::report_fatal("Event manager: waiting for an event that no device can send");
        const std::int64_t rest = deadline - kit_now_ms();
        // The cap, about 12 days, keeps the cast inside int; a longer rest is slept in several
        // passes of the loop.
        if (rest > 0) tvk::clock_sleep_ms(static_cast<int>(std::min<std::int64_t>(rest, 1 << 30)));
    }
}

}  // namespace zkit
