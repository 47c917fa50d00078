/*
 * Drives the event manager and the window manager together as a program's main loop does: Get
 * takes an event from the queue, the devices or the scripted input, and the window manager passes
 * it to its target or to the current window. The test windows record the event codes they receive,
 * and delivery is checked from those records. Time is simulated, so waits and timer periods can be
 * checked to the millisecond. The windows added to the manager belong to the tests, so taking one
 * out or closing it must not delete it.
 */
#include "gui/kit/event_manager.h"
#include "gui/kit/window_manager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// A window that notes an event's code before anything can act on it. onEvent may then answer in
// place of the base class; E_NONE from it means "not handled", and the base class still gets the
// event.
struct TestWindow : UIW_WINDOW {
    explicit TestWindow(std::string name, int width = 20, int height = 6) : UIW_WINDOW(0, 0, width, height) {
        stringID = std::move(name);
    }
    int Event(const UI_EVENT& event) override {
        seen.push_back(event.type);
        if (onEvent) {
            const int answer = onEvent(event);
            if (answer != E_NONE) return answer;
        }
        return UIW_WINDOW::Event(event);
    }
    int Count(int code) const { return static_cast<int>(std::count(seen.begin(), seen.end(), code)); }
    std::vector<int> seen;
    std::function<int(const UI_EVENT&)> onEvent;
};

// A modal loop as the dialogs run it: nests by taking events from the same manager; 10001 ends it
// with 1, leaving the screen ends it with 0.
int run_modal(Env& env, UIW_WINDOW& window) {
    env.windows.Add(&window);
    int result = 0;
    // screenID falls to 0 when the window manager takes the window off the screen, for example on
    // S_CLOSE; the loop then ends by itself with result still 0.
    while (window.screenID != 0) {
        UI_EVENT event;
        env.events.Get(event, Q_WAIT);
        // Only an untargeted 10001 ends the loop. It is used up here and does not reach the window
        // manager.
        if (event.type == 10001 && !event.target) {
            result = 1;
            break;
        }
        env.windows.Event(event);
    }
    // After a close the window is already out of the manager; subtracting a window that is not
    // held changes nothing, so both ways out of the loop can share this line.
    env.windows.Subtract(&window);
    return result;
}

TEST(KitEventManager, QueueFrontEndAndLimit) {
    Env env;
    testkit::CaptureReports reports;
    UI_EVENT carrying(5);
    carrying.text = "C:/zone/outil1.res";
    env.events.Put(carrying, Q_END);
    env.events.Put(UI_EVENT(6), Q_END);
    env.events.Put(UI_EVENT(4), Q_BEGIN);
    UI_EVENT e;
    std::vector<int> order;
    // Get answers 0 when it delivers an event and E_NONE when the queue is empty, which ends the
    // loop. Code 4 was put last but with Q_BEGIN, so it comes out first.
    while (env.events.Get(e, Q_NO_WAIT) == 0) {
        order.push_back(e.type);
        if (e.type == 5) {
            EXPECT_EQ(e.text, "C:/zone/outil1.res") << "the payload survives queuing";
        }
    }
    EXPECT_EQ(order, (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(env.events.Get(e, Q_NO_WAIT), E_NONE);

    // The queue was drained above, so these 100 puts fill it exactly.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(env.events.Put(UI_EVENT(i)), 0);
    EXPECT_EQ(env.events.Put(UI_EVENT(100)), -1) << "a queue of 100 refuses the 101st";
    // A second refusal while the queue is still full must not add a second report.
    EXPECT_EQ(env.events.Put(UI_EVENT(101)), -1);
    EXPECT_EQ(reports.errors.size(), 1u) << "one report per overflow";
    EXPECT_TRUE(reports.error_contains("Event queue full"));
    EXPECT_EQ(env.events.QueueCount(), 100);
}

TEST(KitEventManager, TimerTicksReachTheirTargetAndWaitingMovesTheClock) {
    // Declared first, so that the fake time is in force before the manager and the timer are built
    // and stays so until both are gone.
    testkit::FakeClock clock;
    UI_EVENT_MANAGER events(nullptr, 100);
    UI_TIMER timer(500);
    TestWindow target("T");
    events.Add(&timer);
    // S_ADD_OBJECT tells the timer which window its ticks are for, and D_ON starts it. The first
    // tick is then due 500 ms later.
    timer.Event(UI_EVENT(S_ADD_OBJECT, &target));
    timer.Event(UI_EVENT(D_ON));
    const auto start = clock.now_ms();
    UI_EVENT e;
    ASSERT_EQ(events.Get(e, Q_WAIT), 0);
    EXPECT_EQ(e.type, E_TIMER);
    EXPECT_EQ(e.target, &target);
    EXPECT_EQ(clock.now_ms() - start, 500) << "a wait sleeps until the next tick, no longer";
    // The first tick came at 500 ms, so the next is due at 1000: nothing at 999, one at 1000.
    clock.advance_ms(499);
    EXPECT_EQ(events.Get(e, Q_NO_WAIT), E_NONE);
    clock.advance_ms(1);
    EXPECT_EQ(events.Get(e, Q_NO_WAIT), 0);
    {
        // A handler that kept the loop away for an hour: one tick, no flood, no overflow report.
        testkit::CaptureReports reports;
        // An hour holds 7200 periods of 500 ms, far more than the queue's 100 places. The missed
        // ticks have to collapse into one.
        clock.advance_ms(3600 * 1000);
        int ticks = 0;
        while (events.Get(e, Q_NO_WAIT) == 0) ++ticks;
        EXPECT_EQ(ticks, 1);
        EXPECT_TRUE(reports.errors.empty());
        clock.advance_ms(499);
        EXPECT_EQ(events.Get(e, Q_NO_WAIT), E_NONE) << "the period goes on from the late tick";
        clock.advance_ms(1);
        EXPECT_EQ(events.Get(e, Q_NO_WAIT), 0);
    }

    // Device states as the windows send them: -1000 off, -1001 on.
    timer.Event(UI_EVENT(-1000));
    EXPECT_EQ(timer.state, D_OFF);
    // Ten periods pass without a tick, because the timer is off.
    clock.advance_ms(5000);
    EXPECT_EQ(events.Get(e, Q_NO_WAIT), E_NONE);
    EXPECT_EQ(UI_TIMER(2000).state, -1000) << "a timer is built off";
    EXPECT_EQ(events.GetDevice(DEVICE_TIMER), &timer);
    events.Subtract(&timer);
    EXPECT_EQ(events.GetDevice(DEVICE_TIMER), nullptr);
}

TEST(KitEventManager, WaitingWithNothingThatCanSendFailsInsteadOfHanging) {
    {
        testkit::FakeClock clock;
        testkit::CaptureReports reports;
        // This manager has no devices and no queued events, so a wait could not end. Get has to
        // stop the program with a fatal report, which the test kit turns into an exception.
        UI_EVENT_MANAGER events(nullptr, 100);
        UI_EVENT e;
        EXPECT_THROW(events.Get(e, Q_WAIT), testkit::FatalStop);
    }
    Env env;
    UI_EVENT e;
    env.input.Send(7);
    EXPECT_EQ(env.events.Get(e, Q_WAIT), 0);
    EXPECT_EQ(e.type, 7);
    // The single scripted event is used up, so a further wait ends with ScriptExhausted instead of
    // blocking the test.
    EXPECT_THROW(env.events.Get(e, Q_WAIT), harness::ScriptExhausted);
}

TEST(KitEventManager, ObjectsThatGoAreForgotten) {
    Env env;
    UI_TIMER timer(100);
    env.events.Add(&timer);
    auto gone = std::make_unique<TestWindow>("GONE");
    timer.Event(UI_EVENT(S_ADD_OBJECT, gone.get()));
    UI_EVENT targeted(42);
    targeted.target = gone.get();
    // The queue gets one event targeted at the window, one that carries it as its object, and one
    // that has nothing to do with it. Only the last, 43, may outlive the window.
    env.events.Put(targeted);
    env.events.Put(UI_EVENT(S_ADD_OBJECT, gone.get()));
    env.events.Put(UI_EVENT(43));
    env.windows.Add(gone.get());
    // At this point the timer, the window manager and two queued events all refer to the window.
    // Its destruction has to clear each of them, or a later tick or Get would use a dangling
    // pointer.
    gone.reset();
    EXPECT_EQ(timer.target, nullptr);
    EXPECT_EQ(env.windows.Count(), 0) << "a deleted window leaves the window manager";
    UI_EVENT e;
    ASSERT_EQ(env.events.Get(e, Q_NO_WAIT), 0);
    EXPECT_EQ(e.type, 43) << "events about the deleted window were dropped";
    {
        // A second timer that dies while still added. A lookup by device type must not find it
        // afterwards.
        UI_TIMER local(10);
        env.events.Add(&local);
    }
    EXPECT_EQ(env.events.GetDevice(DEVICE_TIMER), &timer) << "a device that goes takes itself out";
}

// A device whose polling deletes another one, as a nested loop run from a report can.
struct Deleter : UI_DEVICE {
    Deleter() : UI_DEVICE(99) {}
    // Deletes the other device from inside the poll round. Later polls find victim empty, and
    // reset then does nothing.
    void Poll(UI_EVENT_MANAGER&, std::int64_t) override { victim.reset(); }
    std::unique_ptr<UI_TIMER> victim;
};

TEST(KitEventManager, ADeviceDeletedWhileOthersArePolledIsNotTouched) {
    testkit::FakeClock clock;
    UI_EVENT_MANAGER events(nullptr, 100);
    Deleter deleter;
    deleter.victim = std::make_unique<UI_TIMER>(10);
    // The deleter goes in before its victim, so a manager that polls in the order of adding meets
    // the deletion with the timer's turn still to come.
    events.Add(&deleter);
    events.Add(deleter.victim.get());
    UI_EVENT e;
    EXPECT_EQ(events.Get(e, Q_NO_WAIT), E_NONE);
    EXPECT_EQ(events.GetDevice(DEVICE_TIMER), nullptr);
}

TEST(KitWindowManager, AddSubtractAndFocus) {
    Env env;
    TestWindow main("MAIN"), dialog("DLG");
    // With no window held, the answer is S_NO_WINDOW; a main loop can use it as its end, as the
    // nested loop test below does.
    EXPECT_EQ(env.windows.Event(UI_EVENT(123)), S_NO_WINDOW);
    env.windows.Add(&main);
    EXPECT_EQ(main.seen, (std::vector<int>{S_INITIALISE, S_CREATE}));
    EXPECT_NE(main.screenID, 0);
    env.windows.Add(&dialog);
    EXPECT_EQ(env.windows.Current(), &dialog);
    EXPECT_EQ(main.seen.back(), S_LOST_FOCUS);
    env.windows.Add(&dialog);
    EXPECT_EQ(dialog.Count(S_INITIALISE), 1) << "adding a held window only brings it to the front";

    // S_ADD_OBJECT with a held window brings it to the front, the same effect as calling Add with
    // it again. S_SUBTRACT_OBJECT further down is likewise the event form of Subtract.
    env.windows.Event(UI_EVENT(S_ADD_OBJECT, &main));
    EXPECT_EQ(env.windows.Current(), &main);
    EXPECT_EQ(dialog.seen.back(), S_LOST_FOCUS);
    env.windows.Event(UI_EVENT(77));
    EXPECT_EQ(main.seen.back(), 77) << "other events go to the current window";

    TestWindow stranger("X");
    // Neither a window that was never added nor null may disturb the two that are held.
    env.windows.Subtract(&stranger);
    env.windows.Subtract(nullptr);
    EXPECT_EQ(env.windows.Count(), 2);
    env.windows.Event(UI_EVENT(S_SUBTRACT_OBJECT, &main));
    EXPECT_EQ(main.screenID, 0);
    EXPECT_EQ(env.windows.Windows(), std::vector<UIW_WINDOW*>{&dialog});
}

TEST(KitWindowManager, ModalWindowKeepsTheFrontAndCloseEndsIt) {
    Env env;
    TestWindow main("MAIN"), modal("MODAL");
    modal.woAdvancedFlags |= WOAF_MODAL;
    env.windows.Add(&main);
    env.windows.Add(&modal);
    // A request to raise a window under a modal one is ignored, so the modal one stays current
    // until it is closed.
    env.windows.Event(UI_EVENT(S_ADD_OBJECT, &main));
    EXPECT_EQ(env.windows.Current(), &modal) << "windows below a modal one cannot become current";
    // S_CLOSE without a target acts on the current window. Taking that window out makes the one
    // below it current again.
    EXPECT_EQ(env.windows.Event(UI_EVENT(S_CLOSE)), S_CLOSE);
    EXPECT_EQ(modal.screenID, 0);
    EXPECT_EQ(env.windows.Current(), &main);
}

TEST(KitWindowManager, InputAimedBelowAModalWindowIsNotDelivered) {
    Env env;
    TestWindow main("MAIN"), modal("MODAL");
    auto* button = main.Add(std::make_unique<TestWindow>("BTN_RUN"));
    modal.woAdvancedFlags |= WOAF_MODAL;
    env.windows.Add(&main);
    env.windows.Add(&modal);
    env.input.Click(*button);
    UI_EVENT tick(E_TIMER);
    tick.target = &main;
    env.input.Post(tick);
    // The click plays as three events and the posted tick is the fourth, so four rounds empty the
    // script. A fifth Get would throw ScriptExhausted.
    for (int i = 0; i < 4; ++i) {
        UI_EVENT e;
        env.events.Get(e, Q_WAIT);
        env.windows.Event(e);
    }
    EXPECT_EQ(button->Count(E_MOUSE), 0) << "a click on a disabled window";
    EXPECT_EQ(main.Count(E_TIMER), 1) << "ticks still reach their target";

    env.windows.Subtract(&modal);
    env.input.Click(*button);
    UI_EVENT e;
    // Takes only the first event of the click, the press, so the button counts one mouse event and
    // not two.
    env.events.Get(e, Q_WAIT);
    env.windows.Event(e);
    EXPECT_EQ(button->Count(E_MOUSE), 1) << "enabled again once the modal window is gone";
}

TEST(KitWindowManager, CloseOfTheScreenWindowAsksTheExitFunction) {
    Env env;
    TestWindow main("MAIN");
    env.windows.Add(&main);
    env.windows.SetScreenWindow(&main);
    int asked = 0, answer = S_REFUSED;
    // Closing the screen window would end the program, so this function decides, and its answer
    // becomes the manager's answer. It captures answer by reference, so the assignment below
    // changes what the next close gets.
    env.windows.exitFunction = [&](UI_WINDOW_MANAGER&, const UI_EVENT&) { ++asked; return answer; };
    EXPECT_EQ(env.windows.Event(UI_EVENT(S_CLOSE)), S_REFUSED);
    EXPECT_TRUE(env.windows.Holds(&main)) << "a refused exit keeps the window";
    answer = L_EXIT;
    EXPECT_EQ(env.windows.Event(UI_EVENT(S_CLOSE)), L_EXIT);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(env.windows.Event(UI_EVENT(L_EXIT)), L_EXIT) << "an exit event ends without asking";
    EXPECT_EQ(asked, 2);
}

TEST(KitWindowManager, CenterUsesTheScreenInCells) {
    Env env;
    TestWindow window("W", 20, 5);
    // Centred on 80 columns, a width of 20 leaves 60, so 30 on the left; on 25 rows, a height of 5
    // leaves 20, so 10 above.
    env.windows.Center(&window);
    EXPECT_EQ(window.region.left, 30);
    EXPECT_EQ(window.region.top, 10);
    EXPECT_EQ(window.region.Width(), 20);
    EXPECT_EQ(window.region.Height(), 5);
}

TEST(KitWindowManager, NestedModalLoopsWithTimerTicksAndScriptedInput) {
    Env env;
    TestWindow main("MAIN"), outer("OUTER"), inner("INNER");
    outer.woAdvancedFlags = inner.woAdvancedFlags = WOAF_MODAL;
    UI_TIMER timer(500);
    env.events.Add(&timer);
    timer.Event(UI_EVENT(S_ADD_OBJECT, &main));
    timer.Event(UI_EVENT(D_ON));

    int outerResult = -1, innerResult = -1, ticksDuringInner = 0;
    // Runs the outer window's loop from inside main's own event handling. This call returns only
    // when that loop ends, so at the deepest point three loops are active, all taking events from
    // the one manager.
    main.onEvent = [&](const UI_EVENT& e) {
        if (e.type == 5001) outerResult = run_modal(env, outer);
        return E_NONE;
    };
    outer.onEvent = [&](const UI_EVENT& e) {
        if (e.type == 5002) {
            // Ticks are counted as a difference, because main may have had some before the inner
            // loop began.
            const int before = main.Count(E_TIMER);
            innerResult = run_modal(env, inner);
            ticksDuringInner = main.Count(E_TIMER) - before;
        }
        return E_NONE;
    };
    std::string during;
    // 5001 reaches main and opens outer, then 5002 reaches outer and opens inner. Advancing 1000
    // ms gives two ticks of 500 ms, and the tree is dumped while all three windows are up. S_CLOSE
    // takes inner away (result 0), 10001 ends outer's loop (result 1), and L_EXIT ends the main
    // loop.
    env.input.Send(5001)
        .Send(5002)
        .Advance(1000)
        .Do([&] { during = harness::dump_tree(env.windows); })
        .Send(S_CLOSE)
        .Send(10001)
        .Send(L_EXIT);

    env.windows.Add(&main);
    int code = 0;
    while (code != L_EXIT && code != S_NO_WINDOW) {
        UI_EVENT e;
        env.events.Get(e, Q_WAIT);
        code = env.windows.Event(e);
    }
    EXPECT_EQ(innerResult, 0) << "closed by the window manager";
    EXPECT_EQ(outerResult, 1);
    EXPECT_EQ(ticksDuringInner, 2) << "the main window's ticks reach it during nested loops";
    EXPECT_EQ(inner.Count(E_TIMER), 0);
    EXPECT_NE(during.find("UIW_WINDOW #0 INNER"), std::string::npos) << during;
    EXPECT_LT(during.find("INNER"), during.find("OUTER")) << "front first:\n" << during;
    EXPECT_LT(during.find("OUTER"), during.find("MAIN"));
    EXPECT_EQ(env.input.Pending(), 0);
    EXPECT_EQ(env.windows.Windows(), std::vector<UIW_WINDOW*>{&main});
}

TEST(KitHarness, KeysAndClicksArriveAsEventsAndTheTreeCanBeRead) {
    Env env;
    TestWindow window("WIN_TEST");
    auto* field = window.Add(std::make_unique<TestWindow>("FIELD"));
    field->numberID = 5;
    field->text = "abc";
    env.windows.Add(&window);
    env.input.Key('k', S_CTRL).Click(*field, S_CTRL);
    std::vector<UI_EVENT> got;
    // The key gives two events, down and up, and the click three, which makes five; the script is
    // empty after them.
    for (int i = 0; i < 5; ++i) {
        UI_EVENT e;
        env.events.Get(e, Q_WAIT);
        got.push_back(e);
        env.windows.Event(e);
    }
    EXPECT_EQ(got[0].type, E_KEY);
    EXPECT_EQ(got[0].key, 'k');
    EXPECT_EQ(got[0].shiftState, S_CTRL);
    EXPECT_EQ(got[1].type, E_SYSTEM);
    EXPECT_EQ(got[1].rawCode, SM_KEYUP);
    EXPECT_EQ(got[2].rawCode, M_LEFT_CHANGE | M_LEFT | S_CTRL) << "left changed, down, control";
    EXPECT_EQ(got[2].mouseFlags, MK_CONTROL);
    EXPECT_EQ(got[2].target, field);
    EXPECT_EQ(got[4].rawCode, SM_LBUTTONUP);
    EXPECT_EQ(field->Count(E_MOUSE), 2);
    // An object takes one line, and a child is indented by two blanks under its parent. The window
    // is current in the manager and the field is current in the window, so both lines end in
    // "current".
    EXPECT_EQ(harness::dump_tree(env.windows),
              "UIW_WINDOW #0 WIN_TEST \"\" flags=0x0 adv=0x0 status=0x0 current\n"
              "  UIW_WINDOW #5 FIELD \"abc\" flags=0x0 adv=0x0 status=0x0 current\n");
}

// A click on an object made after the script was written, and ticks until a state comes: the
// steps that the user's path of a program plays while real processes work.
struct Ticked {
    // Sets up a window with a running 500 ms timer aimed at it, so that a test only has to write
    // its script.
    Ticked() {
        env.windows.Add(&window);
        env.events.Add(&timer);
        timer.Event(UI_EVENT(S_ADD_OBJECT, &window));
        timer.Event(UI_EVENT(D_ON));
    }
    // Takes the timer and the window out while the environment still exists. Members are destroyed
    // in reverse order, so env, declared first, goes last.
    ~Ticked() {
        env.events.Subtract(&timer);
        env.windows.Subtract(&window);
    }
    Env env;
    TestWindow window{"WIN_TEST"};
    UI_TIMER timer{500};
};

TEST(KitHarness, AClickFindsItsObjectWhenPlayedAndTicksComeUntilTheStateDoes) {
    {
        Ticked t;
        TestWindow* later = nullptr;
        int asked = 0;
        // The object to click is given as a function because later is still null while the script
        // is written; it is looked up when the step is played. AdvanceUntil asks its condition
        // once before moving the clock and once after each 500 ms round: three ticks need three
        // rounds, so it asks four times and stays under the limit of 5. The last click finds no
        // object and makes Play throw.
        t.env.input.Do([&] { later = t.window.Add(std::make_unique<TestWindow>("LATER")); })
            .Click([&] { return static_cast<UI_WINDOW_OBJECT*>(later); })
            .AdvanceUntil(500, [&] { return ++asked, t.window.Count(E_TIMER) == 3; }, 5)
            .Click([] { return static_cast<UI_WINDOW_OBJECT*>(nullptr); });
        EXPECT_THROW(t.env.Play(), harness::ScriptFault) << "no object to click";
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->Count(E_MOUSE), 2);
        EXPECT_EQ(t.window.Count(E_TIMER), 3);
        EXPECT_EQ(asked, 4) << "before the first round and after each";
    }
    Ticked bounded;
    // The condition never holds, so after the two allowed rounds, and two ticks, the step has to
    // fail instead of going on for ever.
    bounded.env.input.AdvanceUntil(500, [] { return false; }, 2);
    EXPECT_THROW(bounded.env.Play(), harness::ScriptFault) << "the rounds are bounded";
    EXPECT_EQ(bounded.window.Count(E_TIMER), 2);
}

}  // namespace
