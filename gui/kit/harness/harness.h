// Test harness of the kit: a scripted input device that feeds events to whatever loop waits,
// moves the fake clock so that timers fire, and fails instead of hanging when a loop waits
// with nothing left in the script; and a dump of every window's and object's state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/object.h"
#include "gui/kit/window_manager.h"
#include "testkit/testkit.h"

namespace zkit::harness {

// Thrown when an event loop waits and the script has nothing left: the test fails, never hangs.
struct ScriptExhausted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown when a step cannot be played as written.
struct ScriptFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ScriptedInput final : public UI_DEVICE {
public:
    ScriptedInput() : UI_DEVICE(DEVICE_KEYBOARD) {}

    // Each call adds one step; a step runs when a loop waits on an empty queue.
    ScriptedInput& Post(UI_EVENT event, int place = Q_END);
    ScriptedInput& Send(int code, void* data = nullptr) { return Post(UI_EVENT(code, data)); }
    // A key press (E_KEY) followed by its release (system message SM_KEYUP).
    ScriptedInput& Key(int key, int shiftState = 0);
    // One Key per character.
    ScriptedInput& Type(const std::string& text);
    // Left button down and up on an object (targeted E_MOUSE), then the system message SM_LBUTTONUP.
    // `modifiers` are key modifiers (S_CTRL, S_SHIFT).
    ScriptedInput& Click(UI_WINDOW_OBJECT& object, int modifiers = 0);
    // The same on the object that `find` gives when the step is played, for windows that are made
    // later in the script; a step that finds none throws ScriptFault.
    ScriptedInput& Click(std::function<UI_WINDOW_OBJECT*()> find, int modifiers = 0);
    // The same at a cell of the screen, aimed as the terminal aims a click: the window under the
    // cell is made current first (when it is not) and the object there gets the click; nothing
    // outside every window.
    ScriptedInput& ClickAt(int column, int line, int modifiers = 0);
    // Lets time pass on the fake clock, stopping at each timer deadline so that ticks arrive in turn.
    ScriptedInput& Advance(std::int64_t ms);
    // Rounds of `ms` on the fake clock, each played out as Advance plays it, until `done` (asked
    // before the first round and after each) answers true; more than `rounds` rounds throw
    // ScriptFault. For a poll by a timer that must see what real processes do.
    ScriptedInput& AdvanceUntil(std::int64_t ms, std::function<bool()> done, int rounds);
    // Runs a check or an action (it posts nothing unless it does so itself).
    ScriptedInput& Do(std::function<void()> action);

    int Pending() const { return static_cast<int>(steps_.size()); }

    void Poll(UI_EVENT_MANAGER&, std::int64_t) override {}
    bool Wait(UI_EVENT_MANAGER& manager, std::int64_t deadline) override;

private:
    // A step answers true when it is finished.
    using Step = std::function<bool(UI_EVENT_MANAGER&, std::int64_t deadline)>;
    std::deque<Step> steps_;
};

// One line per window (front first) and per object below it, indented by depth:
// class, number, string id, text, flags, advanced flags, status, and "current" marks.
std::string dump_tree(const UI_WINDOW_MANAGER& windows);
std::string describe(const UI_WINDOW_OBJECT& object);

// Runs the main loop as the program does (each event taken, handed to the window manager) until
// the script is played out; `seen` looks at each event before it is handed on.
void play_script(ScriptedInput& input, UI_EVENT_MANAGER& events, UI_WINDOW_MANAGER& windows,
                 const std::function<void(const UI_EVENT&)>& seen = {});

// A display, managers of the given kinds, a fake clock and the scripted input, wired together.
template <typename EventManager = UI_EVENT_MANAGER, typename WindowManager = UI_WINDOW_MANAGER>
struct KitTestEnv {
    explicit KitTestEnv(UI_NULL_DISPLAY::Mode mode = UI_NULL_DISPLAY::Mode::Graphics) : display(mode) {
        events.Add(&input);
        set_current_display(&display);
    }
    ~KitTestEnv() { set_current_display(nullptr); }
    void Play(const std::function<void(const UI_EVENT&)>& seen = {}) { play_script(input, events, windows, seen); }

    testkit::FakeClock clock;
    UI_NULL_DISPLAY display;
    EventManager events{&display, 100};
    WindowManager windows{&display, &events};
    ScriptedInput input;
};

}  // namespace zkit::harness
