/*
 * Tests windows and dialogs built from a named resource, from loading through showing to closing.
 * The fixture makes a small resource file current; constructors load from it by name, and the last
 * constructor argument decides whether a failure only warns or ends the process. Button presses
 * are simulated by sending their event codes, either queued through the harness or passed straight
 * to Event. The current resource file, string table, help system and error system pointer are
 * shared by the whole process, so whatever a test sets must be put back before the next one.
 */
#include "gui/toolkit/dtwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/catalogues.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/help.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/objtable.h"
#include "helpers/strtable.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

const char* const kResources = R"(zrc 1
window WIN_DLG size=40,10 help=1201 {
  object 1
  object 7
  object 8
  object 1006
  object 17 text="Dialog"
  object 13 id=3 name=STR_NAME at=2,1 width=20
  object 2 id=1 name=BTN_OK at=2,7 width=10 text="?"
  object 2 id=2 name=BTN_CANCEL at=14,7 width=10 text="?"
  object 2 id=4 name=BTN_HELP at=26,7 width=10 text="?"
}
window WIN_PLAIN size=20,5 {
  object 11 text="only a prompt"
}
window WIN_BROKEN {
  object 3520
}
)";

struct RecordingHelp : UI_HELP_SYSTEM {
    explicit RecordingHelp(std::vector<int>* seen) : contexts(seen) {}
    void DisplayHelp(UI_WINDOW_OBJECT*, int context) override { contexts->push_back(context); }
    std::vector<int>* contexts;
};

struct Windows : testing::Test {
    Windows() { DTUI_ResourceFile(dir.write("zonedesk.dat", kResources).c_str(), 1); }
    // errorSystem is a plain pointer that one test aims at a local object. Clearing it here keeps
    // a later test from calling an object that is gone.
    ~Windows() override {
        DTUI_ResourceFile_reset();
        reset_help_system();
        DTUI_WINDOW::errorSystem = nullptr;
    }
    testkit::TempDir dir;
};

// Refuses to close until the ask numbered closeOnAsk: with 2, the first call compares 1 >= 2 and
// refuses, the second 2 >= 2 and agrees. With helpEnds set, HelpPressed returns 1, which ends the
// dialog; otherwise the base class passes the request to the help system.
struct Dialog : DTUI_MODAL_DIALOG {
    Dialog() : DTUI_MODAL_DIALOG("WIN_DLG", "WIN_DLG", 1) {}
    int CanClose() override { return ++asked >= closeOnAsk; }
    int HelpPressed() override { return helpEnds ? 1 : DTUI_MODAL_DIALOG::HelpPressed(); }
    int asked = 0;
    int closeOnAsk = 1;
    bool helpEnds = false;
};

TEST_F(Windows, LoadsByNameWithDialogButtonsAndWithoutMaximizeOrSystemButton) {
    Dialog dialog;
    EXPECT_EQ(dialog.woStatus & WOS_READ_ERROR, 0u);
    EXPECT_EQ(dialog.stringID, "WIN_DLG");
    EXPECT_EQ(dialog.Get(NUMID_MAXIMIZE), nullptr);
    EXPECT_EQ(dialog.Get(NUMID_SYSTEM), nullptr);
    EXPECT_NE(dialog.Get(NUMID_MINIMIZE), nullptr);
    EXPECT_TRUE(dialog.woAdvancedFlags & WOAF_MODAL);
    EXPECT_TRUE(dialog.woAdvancedFlags & WOAF_NO_DESTROY);
    EXPECT_TRUE(dialog.wnFlags & WNF_SELECT_MULTIPLE);
    EXPECT_STREQ(dialog.genericGroup, "GENERIC");
    const struct {
        const char* name;
        int value;
    } buttons[] = {{"BTN_OK", 10001}, {"BTN_CANCEL", 10002}, {"BTN_HELP", 10003}};
    for (const auto& b : buttons) {
        // The static_cast is unchecked and relies on these names belonging to button entries in
        // kResources. A missing name stays null through the cast and is caught by the assertion.
        auto* button = static_cast<UIW_BUTTON*>(dialog.Get(std::string(b.name)));
        ASSERT_NE(button, nullptr);
        // The value is not 10000 plus the stored id: BTN_HELP has id 4 but must send 10003.
        EXPECT_EQ(button->value, b.value);
        EXPECT_TRUE(button->btFlags & BTF_SEND_MESSAGE);
        EXPECT_EQ(button->text, b.name) << "no string table: the key itself";
    }
    ASSERT_NE(default_storage(), nullptr) << "the first load sets the default storage";
    EXPECT_EQ(default_storage()->Path(), DTUI_ResourceFile(nullptr, 0));
}

// The result of DoModal for each way of ending it.
TEST_F(Windows, DoModalResults) {
    // Each button has its own bit in the result: 10001 gives 1, 10002 gives 2, 10003 gives 4 and
    // 10004 gives 8, while 0 means closed without a button. The asked column counts CanClose
    // calls, which only OK makes; Cancel, Help and the window manager's close skip the question.
    struct Case {
        const char* what;
        std::vector<int> events;
        int closeOnAsk;
        bool helpEnds;
        int result;
        int asked;
    };
    const Case cases[] = {
        {"OK", {10001}, 1, false, 1, 1},
        {"OK refused, then accepted", {10001, 10001}, 2, false, 1, 2},
        {"Cancel", {10002}, 1, false, 2, 0},
        {"Help stays open", {10003, 10002}, 1, false, 2, 0},
        {"Help that ends it", {10003}, 1, true, 4, 0},
        {"fourth button", {10004}, 1, false, 8, 0},
        {"closed by the window manager", {S_CLOSE}, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        // A new environment per case keeps events or windows left by one case out of the next.
        Env env;
        std::vector<int> helped;
        set_help_system(std::make_unique<RecordingHelp>(&helped));
        Dialog dialog;
        dialog.closeOnAsk = c.closeOnAsk;
        dialog.helpEnds = c.helpEnds;
        // Queued before DoModal, which handles events itself and returns only once one of them
        // ends the dialog. That is why "Help stays open" needs a Cancel after the help event.
        for (int code : c.events) env.input.Send(code);
        EXPECT_EQ(dialog.DoModal(), c.result) << c.what;
        EXPECT_EQ(dialog.asked, c.asked) << c.what;
        // The dialog is a local object that outlives its time on screen, so a zero screenID is how
        // the test sees that it was taken down.
        EXPECT_EQ(dialog.screenID, 0) << c.what;
        EXPECT_EQ(env.windows.Count(), 0) << c.what;
        if (std::string(c.what) == "Help stays open") {
            // 1201 is the help number on the WIN_DLG line of kResources.
            EXPECT_EQ(helped, std::vector<int>{1201});
        }
        reset_help_system();
    }
}

TEST_F(Windows, CloseQueuesTheWindowThenTheClose) {
    Env env;
    DTUI_WINDOW other("WIN_PLAIN", nullptr, 1);
    DTUI_WINDOW window("WIN_PLAIN", nullptr, 1);
    env.windows.Add(&window);
    // Added last, so this one is in front when the window behind it is closed. A close event sent
    // without naming its window first would hit this one instead.
    env.windows.Add(&other);
    window.Close();
    // Close only queues events; nothing leaves the screen until they are played.
    env.Play();
    EXPECT_EQ(window.screenID, 0);
    EXPECT_NE(other.screenID, 0) << "the window in front is not the one closed";
}

struct Watched : DTUI_WINDOW {
    Watched() : DTUI_WINDOW("WIN_PLAIN", nullptr, 1) {}
    void Created() override { ++created; }
    int created = 0;
};

TEST_F(Windows, CreatedFollowsTheCreateEvent) {
    Env env;
    Watched window;
    // Construction alone must not call Created, since the window is not on screen yet. ZAddObject
    // delivers the create event itself, so no Play is needed before the count reaches 1.
    EXPECT_EQ(window.created, 0);
    EXPECT_EQ(ZAddObject(&env.windows, &window), 1);
    EXPECT_EQ(window.created, 1);
}

TEST_F(Windows, ALoadThatFailsSetsTheReadErrorAndIsRefusedByZAddObject) {
    Env env;
    // Capturing starts before the constructors because they do the loading and print the messages.
    testing::internal::CaptureStdout();
    DTUI_WINDOW missing("WIN_NONE", nullptr, 1);
    DTUI_WINDOW broken("WIN_BROKEN", nullptr, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Error loading: WIN_NONE from: "), std::string::npos) << out;
    EXPECT_NE(out.find("zonedesk.dat:17: no class 3520 in the object table"), std::string::npos) << out;
    // The two fail differently: one name is not in the file, the other is found but holds an
    // unknown class. Both must end in the same state, where loading again still returns 0 and the
    // window cannot be added.
    for (DTUI_WINDOW* window : {&missing, &broken}) {
        EXPECT_TRUE(window->woStatus & WOS_READ_ERROR);
        EXPECT_EQ(window->Load(window->stringID.c_str()), 0);
        EXPECT_EQ(ZAddObject(&env.windows, window), 0);
    }
    EXPECT_EQ(env.windows.Count(), 0);
    EXPECT_EQ(ZAddObject(nullptr, &missing), 0);
    EXPECT_EQ(ZAddObject(&env.windows, nullptr), 0);
    // Shows that the same manager accepts a window that loaded properly, so the refusals above
    // come from the read error or the null arguments.
    DTUI_WINDOW good("WIN_PLAIN", nullptr, 1);
    EXPECT_EQ(ZAddObject(&env.windows, &good), 1);
}

TEST_F(Windows, WithoutAResourceFileLoadingWarnsOrEnds) {
    // Undoes the fixture's setup, so no resource path is current and the message below ends with
    // an empty file name.
    DTUI_ResourceFile_reset();
    testing::internal::CaptureStdout();
    DTUI_WINDOW window("WIN_DLG", nullptr, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error loading: WIN_DLG from: \n");
    EXPECT_TRUE(window.woStatus & WOS_READ_ERROR);
    EXPECT_EQ(default_storage(), nullptr);
    // EXPECT_EXIT runs the statement in a child process, so the exit with code 1 does not stop
    // this test program.
    EXPECT_EXIT(DTUI_WINDOW("WIN_DLG", nullptr, 6), testing::ExitedWithCode(1), "");
}

TEST_F(Windows, ResourceFileIsOpenedOnceAndAMissingFileWarnsOrEnds) {
    // A null path changes nothing and just returns the current one.
    const std::string current = DTUI_ResourceFile(nullptr, 0);
    EXPECT_EQ(current, dir.file("zonedesk.dat"));
    // Damaged on disk after opening: the same path is not read again.
    testkit::write_file(current, "damaged");
    // Mode 2 ends the process when a file cannot be read, so getting past this call already shows
    // the damaged file was not opened again.
    EXPECT_EQ(DTUI_ResourceFile(current.c_str(), 2), current);
    DTUI_WINDOW window("WIN_PLAIN", nullptr, 1);
    EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u);

    const std::string missing = dir.file("none.dat");
    testing::internal::CaptureStdout();
    EXPECT_EQ(DTUI_ResourceFile(missing.c_str(), 1), missing) << "the path is current after a warning";
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 equal to 0 means "starts with": further output may follow the warning
    // line.
    EXPECT_EQ(out.rfind("Warning - error finding file '" + missing + "'\n", 0), 0u) << out;
    // The earlier file does hold WIN_PLAIN, but it is no longer current and is not used as a
    // fallback.
    DTUI_WINDOW after("WIN_PLAIN", nullptr, 0);
    EXPECT_TRUE(after.woStatus & WOS_READ_ERROR);
    testkit::write_file(missing, kResources);
    EXPECT_EQ(DTUI_ResourceFile(missing.c_str(), 2), missing) << "a file that could not be read is tried again";
    DTUI_WINDOW found("WIN_PLAIN", nullptr, 2);
    EXPECT_EQ(found.woStatus & WOS_READ_ERROR, 0u);
    EXPECT_EXIT(DTUI_ResourceFile(dir.file("other.dat").c_str(), 2), testing::ExitedWithCode(1),
                "");
}

TEST_F(Windows, TextFallsBackThroughTheGroupsToTheKey) {
    testkit::InstallTree install;
    testkit::TempDir texts;
    testkit::ScopedEnv txt("TXTPATH", texts.str().c_str());
    DTUI_WINDOW window("WIN_PLAIN", "WIN_T", 1);
    EXPECT_STREQ(window.Text("ERT_ERROR"), "ERT_ERROR") << "before the table is loaded";
    // Duplicate keys reveal the search order: BTN_OK is in the window's own group and in GENERIC,
    // GEN is in GENERIC and ERROR SYSTEM. The earlier group must win, and a key found in no group
    // is returned itself.
    texts.write("strings.en", "[WIN_T]\nTTL = Own\nBTN_OK = Own OK\n[GENERIC]\nBTN_OK = OK\nGEN = Generic\n"
                              "[ERROR SYSTEM]\nERR = Error %s\nGEN = not this\n");
    ASSERT_EQ(string_table().Open("strings.en"), 0);
    EXPECT_STREQ(window.Text("TTL"), "Own");
    EXPECT_STREQ(window.Text("BTN_OK"), "Own OK");
    EXPECT_STREQ(window.Text("GEN"), "Generic");
    EXPECT_STREQ(window.Text("ERR"), "Error %s");
    EXPECT_STREQ(window.Text("NOWHERE"), "NOWHERE");
    // A window with a null group starts at GENERIC, so it gets "OK" where the WIN_T window got
    // "Own OK".
    DTUI_WINDOW generic("WIN_PLAIN", nullptr, 1);
    EXPECT_STREQ(generic.Text("BTN_OK"), "OK");
    // The table is shared, and other tests expect bare keys as button texts and box titles, so it
    // has to be emptied again.
    string_table() = STRING_TABLE();
    reset_catalogues();
}

struct Recorder : ERROR_SYSTEM {
    int Display(int flags, int buttons, const char* title, const char* text) override {
        seen.push_back(std::to_string(flags) + "|" + std::to_string(buttons) + "|" + title + "|" + text);
        // An arbitrary fixed answer, so the test can see that Message and the box functions hand
        // the error system's result back.
        return 16;
    }
    std::vector<std::string> seen;
};

TEST_F(Windows, MessagesGoThroughTheCheckedFormatterToTheErrorSystem) {
    DTUI_WINDOW window("WIN_PLAIN", nullptr, 1);
    testing::internal::CaptureStdout();
    // With no error system set, the text goes to standard output and -1 tells the caller that
    // nobody answered.
    EXPECT_EQ(window.Message(2, 1, "T", "no system %d", 5), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ErrorSystem: no system 5\n");

    Recorder errors;
    DTUI_WINDOW::errorSystem = &errors;
    // Buttons are combined as bits, so 8 | 16 is recorded as 24.
    EXPECT_EQ(window.Message(1, 8 | 16, "Title", "%d files", 3), 16);
    EXPECT_EQ(window.Message(2, 1, "Title", nullptr), 16);
    // A translated text whose conversions do not match the arguments is shown as it stands.
    EXPECT_EQ(DTUI_ErrorBox(&window, "The file %s of %d bytes", 12), 16);
    EXPECT_EQ(DTUI_WarningBoxEx(&window, 3, "Missing %s", "zone.inf"), 16);
    // Only the text is cut, not the flags, buttons or title: the recorded entry is 9 characters of
    // prefix plus 1023, 1032 in all.
    window.Message(2, 1, "Long", std::string(2000, 'x').c_str());
    ASSERT_EQ(errors.seen.size(), 5u);
    EXPECT_EQ(errors.seen[0], "1|24|Title|3 files");
    EXPECT_EQ(errors.seen[1], "2|1|Title|!! Internal error - null format given !!");
    EXPECT_EQ(errors.seen[2], "2|1|ERT_ERROR|The file %s of %d bytes");
    EXPECT_EQ(errors.seen[3], "1|3|ERT_WARNING|Missing zone.inf");
    EXPECT_EQ(errors.seen[4].size(), std::string("2|1|Long|").size() + 1023) << "cut to 1023 characters";
}

TEST_F(Windows, ObjectStatesAndMessages) {
    struct Case {
        int state;
        unsigned flags;
        unsigned advanced;
    };
    const Case cases[] = {
        {0, WOF_NON_SELECTABLE, 0},
        {4, WOF_NON_SELECTABLE, 0},
        {1, 0, 0},
        {2, WOF_NON_SELECTABLE | WOF_VIEW_ONLY, WOAF_NON_CURRENT},
        {3, WOF_NON_SELECTABLE | WOF_VIEW_ONLY, WOAF_NON_CURRENT},
    };
    for (const Case& c : cases) {
        UIW_BUTTON button(0, 0, 10, "b");
        button.woFlags = WOF_NON_SELECTABLE;
        // States 2 and 3 start with the view-only and non-current flags set and must leave them
        // so. The other states start with just the non-selectable flag, which state 1 clears and 0
        // and 4 keep.
        if (c.state == 2 || c.state == 3) {
            button.woFlags |= WOF_VIEW_ONLY;
            button.woAdvancedFlags |= WOAF_NON_CURRENT;
        }
        ZSetState(&button, c.state);
        EXPECT_EQ(button.woFlags, c.flags) << c.state;
        EXPECT_EQ(button.woAdvancedFlags & WOAF_NON_CURRENT, c.advanced) << c.state;
    }
    // A null object must be tolerated; returning at all is the check.
    ZSetState(nullptr, 1);

    UIW_BUTTON button(0, 0, 10, "b");
    EXPECT_EQ(ZSetMessage(&button, 10004, 1), 1);
    EXPECT_EQ(button.value, 10004);
    EXPECT_TRUE(button.btFlags & BTF_SEND_MESSAGE);
    // The value is stored whether or not sending is switched on; the last argument controls just
    // the flag.
    EXPECT_EQ(ZSetMessage(&button, 7, 0), 1);
    EXPECT_FALSE(button.btFlags & BTF_SEND_MESSAGE);
    EXPECT_EQ(ZSetMessage(nullptr, 7, 1), 0);
    EXPECT_EQ(DTUI_WINDOW::SetObjectMessage(&button, "Go", 10001, 2), &button);
    EXPECT_EQ(button.text, "Go");
    EXPECT_EQ(button.value, 10001);
    EXPECT_TRUE(button.woFlags & WOF_NON_SELECTABLE);
    // A null text means "leave the text alone", so "Go" survives while the state changes.
    EXPECT_EQ(DTUI_WINDOW::SetObjectState(&button, nullptr, 1), &button);
    EXPECT_EQ(button.text, "Go");
    EXPECT_EQ(DTUI_WINDOW::SetObjectState(nullptr, "x", 1), nullptr);
}

TEST_F(Windows, APositionedWindowHasItsDecorationsAndIsCentredOnRequest) {
    Env env;
    DTUI_MODAL_DIALOG dialog(0, 0, 20, 5, "WIN_X", DTW_CENTER);
    EXPECT_NE(dialog.Get(NUMID_MINIMIZE), nullptr);
    EXPECT_EQ(dialog.Get(NUMID_SYSTEM), nullptr) << "a modal dialog has no system button";
    // With 80 columns, for example, a 20 wide dialog would start at column 30.
    EXPECT_EQ(dialog.region.left, (env.display.columns - 20) / 2);
    EXPECT_EQ(dialog.woStatus & WOS_READ_ERROR, 0u) << "nothing is loaded";
}

struct PlainDialog : DTUI_DIALOG {
    PlainDialog() : DTUI_DIALOG("WIN_DLG", "WIN_DLG", 1) {}
};

TEST_F(Windows, TheDialogHandlesItsButtonsInItsEventHandler) {
    Env env;
    std::vector<int> helped;
    set_help_system(std::make_unique<RecordingHelp>(&helped));
    PlainDialog dialog;
    EXPECT_EQ(dialog.Get(NUMID_SYSTEM), nullptr);
    env.windows.Add(&dialog);
    // Called directly, without the queue, so the return value can be checked: the handler acts on
    // the code and also returns it.
    EXPECT_EQ(dialog.Event(UI_EVENT(10003)), 10003);
    EXPECT_EQ(helped, std::vector<int>{1201});
    EXPECT_EQ(dialog.Event(UI_EVENT(10001)), 10001);
    // OK has only asked for the close; the dialog leaves the screen when the queued events are
    // played.
    env.Play();
    EXPECT_EQ(dialog.screenID, 0) << "OK closes it";
}

}  // namespace
