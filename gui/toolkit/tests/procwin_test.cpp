/*
 * Runs real child processes behind ProcessWindow and checks what Run returns for each way a wait
 * can end: 0 when the process has ended, -1 when it could not start, -2996 after an abort and -2
 * when the window was closed. The script on env.input is queued first and played inside Run. The
 * first Advance(kPeriod) starts the command and each further one polls it, so the number of
 * Advance steps decides how far a test gets.
 */
#include "gui/toolkit/procwin.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/lists.h"
#include "gui/kit/paint.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;
// Given to every window and to every Advance, so that one Advance is one tick of the window under
// test.
constexpr int kPeriod = 50;

struct ProcessWindows : testing::Test {
    testkit::TempDir dir{true};
    testkit::FreshState fresh;
    Env env{UI_NULL_DISPLAY::Mode::Text};  // as the terminal shows it

    // Waits, without reaping it, until the child has ended, so that the next poll sees it gone.
    static void until_ended(int pid) {
        siginfo_t info{};
        // The child runs in its own time, so without this wait the next poll could still find it
        // alive. WNOWAIT leaves it to be collected by the window's own check.
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    }
    static std::vector<std::string> rows(UIW_VT_LIST& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.Count(); ++i) texts.push_back(list.Element(i)->text);
        return texts;
    }
};

TEST_F(ProcessWindows, ACommandThatEndsReturnsZeroAfterOnePoll) {
    ProcessWindow window(0, 0, 0, 0, "Cutter hook", "Running the hook...", kPeriod);
    window.SetCommand("true");
    window.SetFlags(tvk::kExecNoResolve | tvk::kExecWait);  // the wait flag is never used here
    std::vector<std::string> screen;
    // Queued ahead of the first Advance, so this step sees the window on screen with no process
    // yet. The picture is taken here because the window is gone once Run returns.
    env.input.Do([&] {
        EXPECT_EQ(window.ProcessId(), -1) << "nothing starts before the window is on screen";
        EXPECT_TRUE(env.windows.Holds(&window));
        screen = RenderScreen(env.windows, 100, 30);
    });
    env.input.Advance(kPeriod).Do([&] {
        ASSERT_GT(window.ProcessId(), 0);
        until_ended(window.ProcessId());
    });
    env.input.Advance(kPeriod);
    EXPECT_EQ(window.Run(), 0);
    // ProcessId still gives the old number after the end, which lets the tests ask about the
    // process later.
    EXPECT_EQ(tvk::TVKisalive(window.ProcessId()), 0);
    EXPECT_FALSE(env.windows.Holds(&window));
    EXPECT_FALSE(env.windows.Holds(&window.TraceWindow())) << "trace mode off: no trace window";
    std::string all;
    for (const auto& line : screen) all += line + "\n";
    EXPECT_NE(all.find("Running the hook..."), std::string::npos) << all;
    EXPECT_NE(all.find("Abort"), std::string::npos) << all;
}

TEST_F(ProcessWindows, ACommandThatCannotStartReturnsMinusOne) {
    ProcessWindow window(0, 0, 0, 0, "Hook", "Running", kPeriod);
    window.SetCommand((dir.str() + "/no-such-program").c_str());
    window.SetFlags(tvk::kExecNoResolve);
    testkit::CaptureReports reports;
    env.input.Advance(kPeriod);
    EXPECT_EQ(window.Run(), -1);

    ProcessWindow tooLong(0, 0, 0, 0, "Hook", "Running", kPeriod);
    // A command of 1024 characters leaves the stored command empty, and Run then gives -1 just as
    // for a missing program.
    EXPECT_STREQ(tooLong.SetCommand(std::string(1024, 'x').c_str()), "") << "refused, never cut";
    env.input.Advance(kPeriod);
    EXPECT_EQ(tooLong.Run(), -1);
}

TEST_F(ProcessWindows, AbortKillsAndReapsTheChild) {
    ProcessWindow window(0, 0, 0, 0, "Holder editor", "Waiting for the editor", kPeriod);
    window.SetCommand("sleep 30");
    window.SetFlags(tvk::kExecNoResolve);
    int pid = 0;
    UI_WINDOW_OBJECT* abort = window.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON); });
    ASSERT_NE(abort, nullptr);
    EXPECT_EQ(abort->text, "Abort");
    // The first period starts the process and the second polls it, so the abort hits a child that
    // has already survived a poll.
    env.input.Advance(kPeriod).Advance(kPeriod).Do([&] {
        pid = window.ProcessId();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(tvk::TVKisalive(pid), 1) << "still running after a poll";
    });
    env.input.Click(*abort);
    EXPECT_EQ(window.Run(), -2996);
    // Proves that the script step ran. With pid still 0, the kill below would address the test's
    // own process group.
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tvk::TVKisalive(pid), 0);
    // Reaped: no zombie keeps the id.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(ProcessWindows, ClosingTheWindowLeavesTheProcessRunning) {
    ProcessWindow window(0, 0, 0, 0, "Server", "Starting the queue server", kPeriod);
    window.SetCommand("sleep 30");
    window.SetFlags(tvk::kExecNoResolve);
    // Takes the window off the screen from within the script, while Run is still going.
    env.input.Advance(kPeriod).Do([&] { env.windows.Subtract(&window); }).Send(S_REDISPLAY);
    EXPECT_EQ(window.Run(), -2);
    EXPECT_EQ(tvk::TVKisalive(window.ProcessId()), 1);
    // The process outlives its window here, so the test ends it itself; otherwise the sleep would
    // run on after the test.
    EXPECT_EQ(tvk::TVKkill(window.ProcessId()), 1);
}

TEST_F(ProcessWindows, TraceShowsStartPidAndEnd) {
    ProcessWindow window(0, 0, 0, 0, "Hook", "Running", kPeriod);
    window.SetCommand("true");
    window.SetFlags(tvk::kExecNoResolve);
    window.TraceMode(1);
    bool traceShown = false;
    env.input.Advance(kPeriod).Do([&] {
        // Noted while the script runs and checked after Run, when the windows may have gone.
        traceShown = env.windows.Holds(&window.TraceWindow());
        until_ended(window.ProcessId());
    });
    env.input.Advance(kPeriod);
    EXPECT_EQ(window.Run(), 0);
    EXPECT_TRUE(traceShown);
    const std::string pid = std::to_string(window.ProcessId());
    // The trace keeps the order of events: mode, start, process id, end. The id differs on each
    // run and is therefore put into the expected lines.
    EXPECT_EQ(rows(window.TraceList()),
              (std::vector<std::string>{"TraceMode(1)", "TVKExec(\"true\",\"\",2)", "Processid=" + pid,
                                        "Process has disappeared (TVKisalive(" + pid + ")=0)"}));
    EXPECT_EQ(window.TraceWindow().text, "Pid=" + pid + " : true");
}

TEST_F(ProcessWindows, CtrlKAndCtrlClickToggleTheTrace) {
    ProcessWindow window(0, 0, 0, 0, "Hook", "Running", kPeriod);
    window.SetCommand("sleep 30");
    window.SetFlags(tvk::kExecNoResolve);
    // Switched on before the first period, so the start of the process is traced.
    env.input.Key('k', S_CTRL).Advance(kPeriod);
    env.input.Do([&] { EXPECT_TRUE(env.windows.Holds(&window.TraceWindow())); });
    UI_EVENT ctrlClick(E_MOUSE);
    // The modifier travels in the raw code with the mouse button. This click switches the trace
    // off again after the start has been recorded.
    ctrlClick.rawCode = M_LEFT_CHANGE | M_LEFT | S_CTRL;
    ctrlClick.target = &window;
    env.input.Post(ctrlClick).Advance(kPeriod).Send(PW_ABORT);
    EXPECT_EQ(window.Run(), -2996);
    const auto lines = rows(window.TraceList());
    // Guards front() and back(), which need a list that is not empty.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "TraceMode(1)");
    EXPECT_EQ(lines.back(), "Processid=" + std::to_string(window.ProcessId())) << "no kill traced once it is off";
}

}  // namespace
