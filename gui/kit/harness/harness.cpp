/*
 * Plays a scripted session against the kit's event loops. The builder calls queue steps, and the
 * event manager calls Wait when its own queue is empty, which runs the front step with the next
 * timer deadline. A step puts events on the manager, lets clock time pass or runs a callback, and
 * it stays at the front until it answers true. play_script adds an end mark as the last step and
 * hands events to the window manager until that mark comes out of the queue. describe and
 * dump_tree write the state of objects and windows as text.
 */
#include "gui/kit/harness/harness.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/clock.h"

namespace zkit::harness {

ScriptedInput& ScriptedInput::Post(UI_EVENT event, int place) {
    // The event is copied now but put when the step is played, so whatever its pointers name must
    // still exist then.
    steps_.push_back([event = std::move(event), place](UI_EVENT_MANAGER& manager, std::int64_t) {
        manager.Put(event, place);
        return true;
    });
    return *this;
}

ScriptedInput& ScriptedInput::Key(int key, int shiftState) {
    steps_.push_back([key, shiftState](UI_EVENT_MANAGER& manager, std::int64_t) {
        UI_EVENT press(E_KEY);
        press.key = press.rawCode = key;
        press.shiftState = shiftState;
        manager.Put(press);
        // Press and release belong to one step, so a loop that takes the press finds the release
        // queued and does not wait between them.
        UI_EVENT release(E_SYSTEM);
        release.rawCode = SM_KEYUP;
        release.key = key;
        release.shiftState = shiftState;
        manager.Put(release);
        return true;
    });
    return *this;
}

ScriptedInput& ScriptedInput::Type(const std::string& text) {
    // As unsigned char, a character above 127 gives a code from 128 to 255, which UIW_STRING
    // inserts, and not a negative one.
    for (unsigned char c : text) Key(c);
    return *this;
}

namespace {
// Left button down and up on the target, then the system message of the release.
void put_click(UI_EVENT_MANAGER& manager, UI_WINDOW_OBJECT* target, int column, int line, int modifiers) {
    UI_EVENT mouse(E_MOUSE);
    mouse.target = target;
    mouse.shiftState = modifiers & 0xFF;
    mouse.mouseFlags = mouse_flags(modifiers);
    mouse.column = column;
    mouse.line = line;
    // M_LEFT_CHANGE with M_LEFT is the button going down; the same without M_LEFT, below, is it
    // coming up. The low byte carries the shift state in both.
    mouse.rawCode = M_LEFT_CHANGE | M_LEFT | mouse.shiftState;
    manager.Put(mouse);
    mouse.rawCode = M_LEFT_CHANGE | mouse.shiftState;
    manager.Put(mouse);
    // This event names no target, unlike the two mouse events.
    UI_EVENT release(E_SYSTEM);
    release.rawCode = SM_LBUTTONUP;
    release.shiftState = mouse.shiftState;
    manager.Put(release);
}
}  // namespace

ScriptedInput& ScriptedInput::Click(UI_WINDOW_OBJECT& object, int modifiers) {
    // The object must live until the step is played. Its region is read at that time, so a click
    // follows an object that has moved.
    UI_WINDOW_OBJECT* target = &object;
    steps_.push_back([target, modifiers](UI_EVENT_MANAGER& manager, std::int64_t) {
        put_click(manager, target, target->region.left, target->region.top, modifiers);
        return true;
    });
    return *this;
}

ScriptedInput& ScriptedInput::Click(std::function<UI_WINDOW_OBJECT*()> find, int modifiers) {
    steps_.push_back([find = std::move(find), modifiers](UI_EVENT_MANAGER& manager, std::int64_t) {
        UI_WINDOW_OBJECT* target = find();
        if (!target) throw ScriptFault("a click finds no object");
        put_click(manager, target, target->region.left, target->region.top, modifiers);
        return true;
    });
    return *this;
}

ScriptedInput& ScriptedInput::ClickAt(int column, int line, int modifiers) {
    steps_.push_back([column, line, modifiers](UI_EVENT_MANAGER& manager, std::int64_t) {
        const UI_MOUSE_TARGET at = aim_mouse(manager, column, line);
        // A cell outside the windows posts nothing, yet the step counts as played and the loop
        // goes on to the next one.
        if (at.window) put_click(manager, at.object, column, line, modifiers);
        return true;
    });
    return *this;
}

namespace {
// Time passed on the clock: `ms`, but no further than the next timer deadline, so that ticks
// arrive in turn; the time that passed.
std::int64_t sleep_toward(std::int64_t ms, std::int64_t deadline) {
    std::int64_t step = ms;
    // With 250 ms to pass and a timer of period 100 just started, the steps are 100, 100 and 50. A
    // deadline already reached still gives 1 ms, so that the remaining time shrinks on each call.
    if (deadline >= 0) step = std::min(step, std::max<std::int64_t>(1, deadline - tvk::clock_now_ms()));
    if (step > 0) tvk::clock_sleep_ms(static_cast<int>(step));
    return step;
}
}  // namespace

ScriptedInput& ScriptedInput::Advance(std::int64_t ms) {
    // The rest is shared state because the step runs several times: while time remains it answers
    // false, Wait puts it back, and the manager polls its timers before the next run.
    auto remaining = std::make_shared<std::int64_t>(ms);
    steps_.push_back([remaining](UI_EVENT_MANAGER&, std::int64_t deadline) {
        *remaining -= sleep_toward(*remaining, deadline);
        return *remaining <= 0;
    });
    return *this;
}

ScriptedInput& ScriptedInput::AdvanceUntil(std::int64_t ms, std::function<bool()> done, int rounds) {
    struct State {
        std::int64_t remaining;
        int rounds = 0;
    };
    auto state = std::make_shared<State>(State{ms});
    steps_.push_back([state, ms, done = std::move(done), rounds](UI_EVENT_MANAGER&, std::int64_t deadline) {
        // A round begins: what the last one brought is seen first.
        if (state->remaining == ms) {
            if (done()) return true;
            if (++state->rounds > rounds) throw ScriptFault("the awaited state did not come within the rounds");
        }
        state->remaining -= sleep_toward(state->remaining, deadline);
        if (state->remaining <= 0) state->remaining = ms;
        // False even at the end of a round: the loop first takes the events which that time
        // brought, and `done` is asked when the queue is empty again.
        return false;
    });
    return *this;
}

ScriptedInput& ScriptedInput::Do(std::function<void()> action) {
    steps_.push_back([action = std::move(action)](UI_EVENT_MANAGER&, std::int64_t) {
        action();
        return true;
    });
    return *this;
}

bool ScriptedInput::Wait(UI_EVENT_MANAGER& manager, std::int64_t deadline) {
    // Throwing ends the wait here; an answer of false would let Get go on to sleep or to its fatal
    // report.
    if (steps_.empty()) throw ScriptExhausted("an event loop waits and the script has nothing left");
    // The step is taken off before it runs: an action may start a nested loop of its own.
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // An unfinished step returns to the front, ahead of the steps written after it.
    if (!step(manager, deadline)) steps_.push_front(std::move(step));
    return true;
}

void play_script(ScriptedInput& input, UI_EVENT_MANAGER& events, UI_WINDOW_MANAGER& windows,
                 const std::function<void(const UI_EVENT&)>& seen) {
    // The script's last step: the loop ends when it is taken.
    constexpr int kScriptDone = 9990;
    // The mark goes behind the steps present now, so the script has to be written before this
    // call; steps that an action adds later stand behind the mark.
    input.Send(kScriptDone);
    for (;;) {
        UI_EVENT event;
        events.Get(event, Q_WAIT);
        // The same code sent to a target is an ordinary event and does not end the loop.
        if (event.type == kScriptDone && !event.target) return;
        if (seen) seen(event);
        windows.Event(event);
    }
}

std::string describe(const UI_WINDOW_OBJECT& object) {
    char flags[96];
    std::snprintf(flags, sizeof flags, " flags=0x%X adv=0x%X status=0x%X", object.woFlags,
                  object.woAdvancedFlags, object.woStatus);
    std::string line = object.ClassName();
    line += " #" + std::to_string(object.numberID);
    if (!object.stringID.empty()) line += " " + object.stringID;
    line += " \"" + object.text + "\"" + flags;
    return line;
}

namespace {
void dump_children(const UIW_WINDOW& window, int depth, std::string& out) {
    for (auto* child = window.First(); child; child = static_cast<UI_WINDOW_OBJECT*>(child->Next())) {
        out += std::string(depth * 2, ' ') + describe(*child);
        if (child == window.Current()) out += " current";
        out += "\n";
        // The cast relies on Inherits(ID_WINDOW); other children are written as a single line
        // without a look below them.
        if (child->Inherits(ID_WINDOW)) dump_children(static_cast<const UIW_WINDOW&>(*child), depth + 1, out);
    }
}
}  // namespace

std::string dump_tree(const UI_WINDOW_MANAGER& windows) {
    std::string out;
    for (const UIW_WINDOW* window : windows.Windows()) {
        out += describe(*window);
        if (window == windows.Current()) out += " current";
        out += "\n";
        dump_children(*window, 1, out);
    }
    return out;
}

}  // namespace zkit::harness
