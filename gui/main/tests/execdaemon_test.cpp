// The daemon execution dialog: the machine choice from the server's host list, the checks of its
// answer, and the query of a server that does not answer; and a queued run over loopback with the
// queue's own programs.
#include "gui/main/execdaemon.h"

#include <gtest/gtest.h>


#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchcli.h"
#include "batch/batchmsg.h"
#include "batch/batchsock.h"
#include "foundation/clock.h"
#include "gui/fixture/windowfixture.h"
#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/main/mainhelp.h"
#include "gui/toolkit/msgbox.h"
#include "gui/main/tests/menuconfig.h"
#include "gui/main/tests/queuetools.h"
#include "testkit/procs.h"

namespace {

using namespace zkit;

struct ExecDaemon : WindowFixture {
    // The own host is "here" for the test.
    ExecDaemon() : ownName(sock_host_name(nullptr, 0) ? sock_host_name(nullptr, 0) : "") { sock_host_name_set("here"); }
    // The host name set for the test outlives the fixture, so the name read at construction is put
    // back for the tests that follow.
    ~ExecDaemon() override { sock_host_name_set(ownName.c_str()); }

    // Builds the reply a server would give, with count equal to the number of records, so the
    // machine choice can be filled without any server running.
    static batch_header HostList(const std::vector<std::string>& hosts) {
        batch_header reply;
        reply.type = TVK_REPLY_LISTHOSTS;
        reply.count = static_cast<int>(hosts.size());
        for (const std::string& host : hosts) {
            batch_host_zone record;
            batch_strcpy(record.host, host.c_str());
            reply.host_zones.push_back(record);
        }
        return reply;
    }
    static std::vector<std::string> Entries(EXEC_DAEMON_WINDOW& window) {
        std::vector<std::string> texts;
        UIW_VT_LIST& list = window.Machines()->List();
        for (auto* o = list.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) texts.push_back(o->text);
        return texts;
    }
    // A loopback port that is free at this moment: nothing answers there until a test starts a
    // qserver of its own.
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(testkit::free_port())).c_str()};
    testkit::TempDir conf;
    // Needs the path of conf, so it must stay declared after it; it is also destroyed first, while
    // the directory object still exists.
    testkit::ScopedEnv conf_env{"TVKCONF", conf.str().c_str()};
    testkit::ScopedEnv daemons{"TVK_BATCH_CLIENT", "4"};
    ProgramClasses classes;
    const std::string ownName;
};

TEST_F(ExecDaemon, OneHostIsAPlainFieldSeveralAListThatPrefersAnotherHost) {
    EXEC_DAEMON_WINDOW window;
    ASSERT_NE(window.Machines(), nullptr);
    // With several hosts "(any machine)" is added at the end and a host other than the own one is
    // selected: beta out of here, alpha, beta, and alpha out of alpha, here.
    const struct {
        std::vector<std::string> hosts;
        bool plain;
        std::vector<std::string> entries;
        std::string selected;
    } cases[] = {
        {{}, true, {}, ""},
        {{"alpha"}, true, {"alpha"}, "alpha"},
        {{"here"}, true, {"here"}, "here"},  // the own host is there when it is the only one
        {{"here", "alpha", "beta"}, false, {"here", "alpha", "beta", "(any machine)"}, "beta"},
        {{"alpha", "here"}, false, {"alpha", "here", "(any machine)"}, "alpha"},
    };
    // One window takes all the cases in turn, so each filling must also clear the entries of the
    // one before and swap the plain field and the list when the number of hosts calls for it.
    for (const auto& c : cases) {
        window.FillMachines(HostList(c.hosts));
        EXPECT_EQ(window.PlainShown(), c.plain) << c.hosts.size();
        EXPECT_EQ(Entries(window), c.entries);
        EXPECT_EQ(window.SelectedMachine(), c.selected);
        EXPECT_NE(static_cast<UIW_WINDOW*>(GetChildByNumber(&window, XD_GROUP_MACHINE))
                      ->Find([&](const UI_WINDOW_OBJECT& o) {
                          return c.plain ? &o == window.PlainField() : &o == window.Machines();
                      }),
                  nullptr)
            << "the group shows the one in use";
    }
    // The last case left alpha, here and "(any machine)", so the last entry is the one for any
    // machine. Its name is given as empty, and only the flag tells it from having no host at all.
    window.Machines()->Choose(window.Machines()->List().Last());
    bool any = false;
    EXPECT_EQ(window.SelectedMachine(&any), "");
    EXPECT_TRUE(any);
}

TEST_F(ExecDaemon, TheAnswerIsCheckedAndGiven) {
    EXEC_DAEMON_WINDOW window;
    window.FillMachines(HostList({}));
    // No box system is installed in this test, so the refusals are read from standard output.
    testing::internal::CaptureStdout();
    EXPECT_EQ(window.CanClose(), 0);
    window.FillMachines(HostList({"alpha"}));
    EXPECT_EQ(window.CanClose(), 0) << "no server lists alpha";
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("Choose a daemon host."), std::string::npos) << said;
    EXPECT_NE(said.find("No daemon runs on alpha."), std::string::npos) << said;

    EXEC_OPTIONS options;
    window.Event(UI_EVENT(XD_CMD_FILE));
    window.Event(UI_EVENT(XD_CMD_LATER));
    auto* time = dynamic_cast<UIW_TIME*>(GetChildByNumber(&window, XD_TIME));
    ASSERT_NE(time, nullptr);
    // A time of day already past (midnight is, but for its first second): the same time tomorrow.
    const std::time_t now = tvk::clock_now();
    std::tm local{};
    localtime_r(&now, &local);
    // At exactly midnight the chosen time is not yet past, so the range check below is skipped for
    // that second.
    const bool midnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
    time->DataSet(UI_TIME{0, 0, 0});
    window.Get(options);
    EXPECT_EQ(options.machine, "alpha");
    EXPECT_EQ(options.display, 2);
    EXPECT_EQ(options.display_text, "qbatch.log");
    if (!midnight) {
        // At 15:00:00, for example, today's midnight is past and the next one is 9 hours away, so
        // the start is now + 32400, inside the one-day range.
        EXPECT_GT(options.start_time, now);
        EXPECT_LE(options.start_time, now + 86400);
    }
    // The same options are filled again, so Get must overwrite the earlier start time and display;
    // a start time of 0 stands for now.
    window.Event(UI_EVENT(XD_CMD_NOW));
    window.Event(UI_EVENT(XD_CMD_ICON));
    window.Get(options);
    EXPECT_EQ(options.start_time, 0);
    EXPECT_EQ(options.display, 1);
}

// The next box shown is answered with the button of that label; its title is noted.
void Press(zkit::harness::KitTestEnv<ZEVENT_MANAGER, ZWINDOW_MANAGER>& env, std::vector<std::string>& titles,
           const std::string& label) {
    // The box does not exist yet when Press is called, so the work is queued as an input step. The
    // label is copied because the caller's temporary is gone by then; env and titles are held by
    // reference and must outlive the step.
    env.input.Do([&env, &titles, label] {
        UIW_WINDOW* box = env.windows.Current();
        ASSERT_NE(box, nullptr);
        if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); })) titles.push_back(t->text);
        UI_WINDOW_OBJECT* pressed = box->Find([&](const UI_WINDOW_OBJECT& o) {
            // System buttons are left out, so only an ordinary button of the box can match the
            // label.
            return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
        });
        ASSERT_NE(pressed, nullptr) << label;
        static_cast<UIW_BUTTON*>(pressed)->Select();
    });
}

TEST_F(ExecDaemon, WithoutAServerItsStartIsOfferedInAProcessWindow) {
    MSGBOX_ERROR_SYSTEM boxes(nullptr, &env.windows);
    // This static pointer refers to a local object, so it is cleared before the test ends. The
    // check in between is an EXPECT, which does not leave the function and skip the clearing.
    DTUI_WINDOW::errorSystem = &boxes;
    // The server's command runs in the process window until the user aborts it; then the server is
    // asked again, and No ends the query.
    std::vector<std::string> titles;
    EXEC_DAEMON_WINDOW window;
    // The answers are queued before the query because QueryDaemons returns only after the boxes
    // are dealt with. They are used in order: Yes to the start, Abort in the process window, No to
    // the repeated question.
    Press(env, titles, "Yes");
    Press(env, titles, "Abort");
    Press(env, titles, "No");
    EXPECT_EQ(window.QueryDaemons((testkit::binary_dir() + "/tools/qserver -a").c_str()), 0);
    DTUI_WINDOW::errorSystem = nullptr;
    EXPECT_EQ(titles, (std::vector<std::string>{"Error", "Batch queue server", "Error"}));
}

TEST_F(ExecDaemon, NoServerAndNoStartGivesZero) {
    EXEC_DAEMON_WINDOW window;
    // Without a box system the question is only printed and counts as not agreed to, so the query
    // ends with 0.
    testing::internal::CaptureStdout();
    EXPECT_EQ(window.QueryDaemons(""), 0) << "the question is not answered Yes";
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("No batch queue server answers. Start it?"), std::string::npos) << said;
}

TEST_F(ExecDaemon, TheServerIsAskedForItsDaemonsAndAgainOnOk) {
    testkit::YieldingClock clock;  // the programs take real time
    queuetest::Tool qserver("qserver", {});
    // The daemons register with the server, so it must be answering before they are started.
    ASSERT_TRUE(testkit::wait_for_process_work([] { return batch_send_listhosts(1) == 0; })) << "the server listens";
    // The server takes a daemon only under a name of the address it comes from.
    queuetest::Tool first("qdaemon", {"-n", "localhost"});
    queuetest::Tool second("qdaemon", {});
    // The request comes first in the condition because batch_header_get() is read for the reply it
    // brought. Waiting for both daemons keeps the window from seeing a list of one, which would
    // show the plain field.
    ASSERT_TRUE(testkit::wait_for_process_work([] { return batch_send_listhosts(1) == 0 && batch_header_get()->count == 2; }));

    EXEC_DAEMON_WINDOW window;
    EXPECT_EQ(window.QueryDaemons(""), 1);
    EXPECT_FALSE(window.PlainShown());
    // The two daemons and "(any machine)".
    EXPECT_EQ(Entries(window).size(), 3u);
    EXPECT_EQ(window.CanClose(), 1) << "the chosen daemon is registered";

    window.Event(UI_EVENT(XD_CMD_FILE));
    testing::internal::CaptureStdout();
    // An empty name, a blank, either kind of slash and a colon are each refused.
    for (const char* bad : {"", "my log", "a/b", "a\\b", "c:x"}) {
        GetChildByNumber(&window, XD_LOG_FILE)->Information(I_SET_TEXT, const_cast<char*>(bad));
        EXPECT_EQ(window.CanClose(), 0) << bad;
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said.find("plain file name") != std::string::npos, true) << said;
    // With a good name the dialog closes again, which shows that the refusals came from the names
    // and not from the chosen daemon.
    GetChildByNumber(&window, XD_LOG_FILE)->Information(I_SET_TEXT, const_cast<char*>("qbatch.log"));
    EXPECT_EQ(window.CanClose(), 1);
}

// A server without daemons is asked again after each pause, and the event loop goes on in the
// pauses: the screen is never frozen while the query waits.
struct KeyTaker : UIW_WINDOW {
    KeyTaker() : UIW_WINDOW(0, 0, 20, 5) {}
    // Counts the key and still passes it on, so the window otherwise behaves as usual.
    int Event(const UI_EVENT& event) override {
        if (event.type == E_KEY) ++keys;
        return UIW_WINDOW::Event(event);
    }
    int keys = 0;
};

TEST_F(ExecDaemon, AServerWithoutDaemonsIsAskedAgainWhileTheEventsGoOn) {
    testkit::YieldingClock clock;
    queuetest::Tool qserver("qserver", {});
    ASSERT_TRUE(testkit::wait_for_process_work([] { return batch_send_listhosts(1) == 0; }));
    KeyTaker taker;
    env.windows.Add(&taker);
    EXEC_DAEMON_WINDOW window;
    // A short pause keeps the repeated rounds from slowing the test.
    window.roundPauseMs = 2;
    UI_EVENT key(E_KEY);
    key.key = 'k';
    // Queued before the query starts, so the key can reach the window only if QueryDaemons handles
    // events itself.
    env.events.Put(key);
    // A server that answers gives 1 even with no daemon to offer; 0 is what the tests above get
    // when no server answers.
    EXPECT_EQ(window.QueryDaemons(""), 1);
    EXPECT_EQ(taker.keys, 1) << "the key was handled during a pause";
    EXPECT_TRUE(window.PlainShown());
    EXPECT_STREQ(window.PlainField()->DataGet(), "") << "no daemon: nothing to choose";
    // The manager was given a pointer to a local window, so it is taken out before that window
    // goes out of scope.
    env.windows.Subtract(&taker);
}

}  // namespace
