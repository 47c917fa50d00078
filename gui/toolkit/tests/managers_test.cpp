/*
 * Exercises the interrupt latch of the event queue, the window manager's broadcast, subtract and
 * trace handling, the millisecond clock, the event pump and the window list. Env supplies the
 * queue, the manager, the display and a fake clock, while Window is a scripted window that records
 * its events and can answer them through a handler. Clock base and trace state live outside Env,
 * so the tests that touch them reset them before they end.
 */
#include "gui/toolkit/managers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/sformat.h"
#include "gui/kit/harness/harness.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<ZEVENT_MANAGER, ZWINDOW_MANAGER>;

struct Window : UIW_WINDOW {
    explicit Window(std::string title) { text = std::move(title); }
    int Event(const UI_EVENT& event) override {
        seen.push_back(event);
        // A handler replaces the base class's handling altogether; it is not called in addition to
        // it.
        return handler ? handler(event) : UIW_WINDOW::Event(event);
    }
    std::vector<UI_EVENT> seen;
    std::function<int(const UI_EVENT&)> handler;
};

UI_EVENT system_message(int raw) {
    UI_EVENT e(E_SYSTEM);
    e.rawCode = raw;
    return e;
}

TEST(ZEventManager, InterruptLatchesOnReleaseOnly) {
    Env env;
    UI_EVENT e;
    // An empty queue answers E_NONE, while 0 means that an event was taken.
    EXPECT_EQ(env.events.Get(e, Q_NO_WAIT), E_NONE);
    EXPECT_EQ(env.events.Interrupted(0), 0) << "no event leaves the latch as it was";
    UI_EVENT down(E_KEY);
    down.key = 'a';
    env.events.Put(down);
    env.events.Put(system_message(SM_KEYDOWN));
    // Two events were put, the key and the system message, so two calls are needed to take both
    // off the queue.
    env.events.Get(e);
    env.events.Get(e);
    EXPECT_EQ(env.events.Interrupted(0), 0) << "a key going down does not interrupt";
    env.events.Put(system_message(SM_KEYUP));
    env.events.Get(e);
    EXPECT_EQ(e.rawCode, SM_KEYUP) << "the event itself is delivered unchanged";
    // The argument tells whether reading clears the latch: 0 leaves it set, so it can be read
    // again, and 1 answers it once more and then clears it. That gives 1, 1, 1, 0.
    EXPECT_EQ(env.events.Interrupted(0), 1);
    EXPECT_EQ(env.events.Interrupted(0), 1);
    EXPECT_EQ(env.events.Interrupted(1), 1);
    EXPECT_EQ(env.events.Interrupted(0), 0);
    env.events.Put(system_message(SM_LBUTTONUP));
    env.events.Get(e);
    EXPECT_EQ(env.events.Interrupted(1), 1);
}

TEST(ZWindowManager, BroadcastAndSubtractEvents) {
    Env env;
    Window back("back"), front("front"), stranger("x");
    // The window added last is in front, and a broadcast travels from front to back.
    env.windows.Add(&back);
    env.windows.Add(&front);
    int payload = 7;
    std::vector<std::string> order;
    // w is captured by value because the loop variable changes with each round; order and payload
    // are shared by both handlers. The pointer check shows that the event's data reaches each
    // window unchanged.
    for (Window* w : {&back, &front})
        w->handler = [w, &order, &payload](const UI_EVENT& e) {
            if (e.type == kBroadcastEvent) {
                EXPECT_EQ(e.data, &payload);
                order.push_back(w->text);
            }
            return e.type;
        };
    EXPECT_EQ(env.windows.Event(UI_EVENT(kBroadcastEvent, &payload)), kBroadcastEvent);
    EXPECT_EQ(order, (std::vector<std::string>{"front", "back"}));

    // The event's data names the window to take out. The answer is the event's own type whether or
    // not the window was held.
    EXPECT_EQ(env.windows.Event(UI_EVENT(kSubtractWindowEvent, &stranger)), kSubtractWindowEvent);
    EXPECT_EQ(env.windows.Count(), 2) << "a window not held changes nothing";
    EXPECT_EQ(env.windows.Event(UI_EVENT(kSubtractWindowEvent, &front)), kSubtractWindowEvent);
    EXPECT_EQ(env.windows.Windows(), std::vector<UIW_WINDOW*>{&back});
    // The low two bits of the field hold the pitch, and 1 is FIXED_PITCH.
    EXPECT_EQ(env.display.Font(FNT_FIXED_FONT).pitchAndFamily & 3, 1) << "font 3 is a fixed font";
}

TEST(ZWindowManager, TraceOfEventCodesAfterTheSignalHandler) {
    Env env;
    Window w("w");
    env.windows.Add(&w);
    testing::internal::CaptureStdout();
    // Tracing is still off here, so this 5 must not appear in the output.
    env.windows.Event(UI_EVENT(5));
    EXPECT_EQ(zwindow_manager_signal(2), 1);
    // The first 5 is printed, the second is a repeat, 3 is skipped, 6 is printed, 3 is skipped
    // again, and the last 5 is printed because 6 was traced in between.
    for (int code : {5, 5, 3, 6, 3, 5}) env.windows.Event(UI_EVENT(code));
    const std::string out = testing::internal::GetCapturedStdout();
    zwindow_manager_reset();
    EXPECT_EQ(out, "WindowManager received signal 2.\n5\n6\n5\n") << "3 is never traced, repeats once";
}

TEST(ZTiming, MsClockCountsFromTheStartOfTheFirstSecond) {
    testkit::FakeClock clock;
    ZmsClock_reset();
    // No reading is taken before the clock moves, so the 250 below shows that counting does not
    // begin at the first call.
    clock.advance_ms(250);
    EXPECT_EQ(ZmsClock(), 250);
    clock.advance_ms(1500);
    EXPECT_EQ(ZmsClock(), 1750);
    // 40 days are 3,456,000,000 ms, more than a signed 32-bit number can hold. The LL suffix keeps
    // the product itself from overflowing int.
    clock.advance_ms(40LL * 24 * 3600 * 1000);
    EXPECT_EQ(ZmsClock(), 1750 + 40LL * 24 * 3600 * 1000) << "no overflow after weeks";
    ZmsClock_reset();
}

TEST(ZTiming, PumpEventsStopsOnIdleTimeTheBoundOrAnAnswer) {
    Env env;
    ZmsClock_reset();
    Window target("t");
    // Empty queue: back after T.
    std::int64_t start = ZmsClock();
    ZPumpEvents(&target, 200);
    EXPECT_GE(ZmsClock() - start, 200);
    EXPECT_LE(ZmsClock() - start, 202);

    // A steady stream: every event takes 10 ms and brings the next one.
    int handled = 0;
    // The queue never runs empty here, so idle time cannot end the pump. The answer 0 does not end
    // it either, which leaves only the bound.
    target.handler = [&](const UI_EVENT& e) {
        ++handled;
        env.clock.advance_ms(10);
        env.events.Put(UI_EVENT(e.type));
        return 0;
    };
    env.events.Put(UI_EVENT(50));
    start = ZmsClock();
    ZPumpEvents(&target, 200);
    EXPECT_GE(ZmsClock() - start, 400);
    EXPECT_LE(ZmsClock() - start, 410);
    // The bound is twice the idle time: 2 x 200 = 400 ms at 10 ms an event makes 40 events.
    EXPECT_EQ(handled, 40);

    // A quit answer ends it at once.
    for (int answer : {L_EXIT, S_NO_WINDOW}) {
        handled = 0;
        target.handler = [&](const UI_EVENT&) { ++handled; return answer; };
        env.events.Put(UI_EVENT(51));
        // This second event must stay in the queue, since the first answer already ends the pump.
        env.events.Put(UI_EVENT(52));
        start = ZmsClock();
        ZPumpEvents(&target, 200);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(ZmsClock(), start);
        UI_EVENT e;
        // Takes out what the pump left behind, so that the next round starts with an empty queue.
        while (env.events.Get(e, Q_NO_WAIT) == 0) {}
    }
    ZmsClock_reset();
}

TEST(ZWindowList, PushPopAndClosedWindows) {
    Env env;
    testkit::CaptureReports reports;
    ZWINDOW_LIST list;
    Window a("a"), b("b"), c("c");
    env.windows.Add(&a);
    env.windows.Add(&b);
    EXPECT_EQ(list.Push(nullptr), 0);
    EXPECT_EQ(list.Push(&a), 1);
    EXPECT_EQ(list.Push(&a), 0) << "a window already held is refused";
    EXPECT_EQ(list.Push(&b), 1);
    EXPECT_EQ(list.Find(&b), 1);
    // c was never added to the window manager, yet Push takes it; only the following At notices
    // that it is not open and drops it.
    EXPECT_EQ(list.Push(&c), 1);
    EXPECT_EQ(list.At(2), nullptr) << "the closed window is dropped by the next marked operation";

    b.woAdvancedFlags |= WOAF_MODAL;
    // The search starts above the given position and leaves that position out. That is why b,
    // although modal itself, finds nothing above it two lines further down.
    EXPECT_EQ(list.ModalAbove(0), &b);
    EXPECT_EQ(list.ModalAboveWindow(&a), &b);
    EXPECT_EQ(list.ModalAboveWindow(&b), nullptr);

    env.windows.Subtract(&b);
    EXPECT_EQ(list.TopOpen(), &a) << "closed windows are dropped from the top";
    EXPECT_EQ(list.Top(), 0);
    EXPECT_EQ(list.Pop(), &a);
    EXPECT_EQ(list.Pop(), nullptr);

    std::vector<std::unique_ptr<Window>> many;
    // The list was emptied above and holds 20 windows: w0 to w19 are taken, w20 is refused with a
    // report.
    for (int i = 0; i < 21; ++i) {
        many.push_back(std::make_unique<Window>(tvk::sformat("w%d", i)));
        env.windows.Add(many.back().get());
        EXPECT_EQ(list.Push(many.back().get()), i < 20 ? 1 : 0);
    }
    EXPECT_TRUE(reports.error_contains("Window stack full"));
    // Deleting w5 leaves 19 windows, so the top position becomes 18 and w6 moves down to position
    // 5.
    many[5].reset();
    EXPECT_EQ(list.Top(), 18) << "a deleted window leaves the stack";
    EXPECT_EQ(list.At(5), many[6].get());
    EXPECT_EQ(list.At(19), nullptr);

    testing::internal::CaptureStdout();
    ZWINDOW_LIST small;
    small.Push(&a);
    small.Dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " 0 a\n");
}

}  // namespace
