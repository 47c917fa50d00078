/*
 * Runs the program from start to end on scripted input, then tests the start-up window and the
 * directory change on their own. A test queues clicks, keys, events and callbacks on env.input
 * before it calls Run, so checks on the live main window sit in the callbacks and checks after Run
 * see what is left behind. A script has to end the loop itself, with the Quit button or L_EXIT,
 * for Run to return. Where the program is expected to end the process, Run is called in a death
 * test's child and the exit status carries the result.
 */
#include "gui/main/wintro.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/tvkerr.h"
#include "gui/kit/help.h"
#include "gui/main/mainwin.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/zdfixture.h"
#include "helpers/filefns.h"
#include "helpers/strtable.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

std::string current_dir() { return fs::current_path().string(); }

// A window on top of the others that notes every key it is given.
struct KeyRecorder : UIW_WINDOW {
    KeyRecorder() : UIW_WINDOW(0, 0, 20, 5) {}
    int Event(const UI_EVENT& event) override {
        if (event.type == E_KEY) keys.push_back(event.key);
        // The event is passed on after it is noted, so the recorder otherwise behaves as a plain
        // window.
        return UIW_WINDOW::Event(event);
    }
    std::vector<int> keys;
};

TEST_F(Zonedesk, StartsThroughItsStepsToTheEmptyMainWindowAndEndsWithItsQuitButton) {
    SetConfig("ASSIST", "off");
    // ASSERT_NE leaves only the lambda, and a callback that is never played reports nothing. The
    // flag, checked after Run, proves that it was reached.
    bool checked = false;
    env.input.Do([&] {
        checked = true;
        ASSERT_NE(main_window(), nullptr);
        EXPECT_EQ(window_manager()->Count(), 1) << "the start-up window is gone, no control panel";
        EXPECT_EQ(window_manager()->Current(), main_window());
        EXPECT_TRUE(Shows("Quit")) << ScreenText();
        EXPECT_TRUE(Shows("Run status:"));
        EXPECT_EQ(window_manager()->ScreenWindow(), main_window());
    });
    // The Quit button, at the main window's lower right.
    env.input.ClickAt(108, 36);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(checked);
    EXPECT_EQ(main_window(), nullptr) << "deleted at the end";
    EXPECT_EQ(consoleLog, home.file("zonedesk.log")) << "the console joins the log";
    EXPECT_TRUE(fs::exists(home.file("zonedesk.log")));
}

TEST_F(Zonedesk, EscapeReachesNoWindowAndTheExitEventEndsTheLoop) {
    KeyRecorder recorder;
    // Added from a callback, because by then the main window is up and the recorder lands on top
    // of it. It would get the Escape if that were still sent as a key.
    env.input.Do([&] { window_manager()->Add(&recorder); })
        .Key(K_ESCAPE)
        .Key('a')
        .Do([&] {
            EXPECT_EQ(recorder.keys, std::vector<int>{'a'}) << "Escape became the main window's command 11084";
            EXPECT_EQ(window_manager()->exitFunction(*window_manager(), UI_EVENT(S_CLOSE)), L_EXIT);
            // The recorder is a local of the test, so it leaves the window manager before the
            // program shuts down.
            window_manager()->Subtract(&recorder);
        })
        .Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
}

TEST_F(Zonedesk, EscapeClosesAnOpenMenuOfTheMainWindowAndOnlyThen) {
    SetConfig("ASSIST", "off");
    // A pending drop, which the cancel ends.
    const auto cancelled = [] { return main_window()->pasteKind == 0; };
    // The value 1 stands for a pending drop and has to survive the first Escape, which closes the
    // menu opened by F10 and Enter. The second Escape finds no menu and brings pasteKind back to
    // 0.
    env.input.Do([] { main_window()->pasteKind = 1; })
        .Key(K_F10)
        .Key(K_ENTER)
        .Do([&] { EXPECT_TRUE(main_window()->MenuOpen()) << ScreenText(); })
        .Key(K_ESCAPE)
        .Do([&] {
            EXPECT_FALSE(main_window()->MenuOpen()) << "the menu took the Escape";
            EXPECT_FALSE(cancelled());
        })
        .Key(K_ESCAPE)
        .Do([&] { EXPECT_TRUE(cancelled()) << "with no menu open it is the cancel again"; })
        .Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
}

TEST_F(Zonedesk, ArgumentsSetTheStartDirectory) {
    const std::string root = start.str();
    fs::create_directories(start.file("zones/job1"));
    fs::create_directories(start.file("zones/job2"));
    testkit::write_file(start.file("zones/job1/workzone.dat"), "1\n");
    // A relative argument is resolved against the directory reached so far. After "-z zones/job1"
    // the second "zones/job2" would be zones/job1/zones/job2, which does not exist, so job1 stays
    // and the error is printed; the absolute form of the same pair ends in job2. In the last case
    // a plain argument that names nothing is passed over silently, and "-zf1" must not be taken
    // for "-z".
    const struct {
        std::vector<std::string> args;
        std::string directory;  // under the start directory
        std::string said;       // on the standard error stream
    } cases[] = {
        {{"-z", root + "/zones/job1"}, "zones/job1", ""},
        {{root + "/zones/job1/workzone.dat"}, "zones/job1", ""},
        {{"zones/job2"}, "zones/job2", ""},
        {{"-z"}, "", "Directory argument needed for -z option.\n"},
        {{"-z", root + "/zones/job1", "-z", root + "/zones/job2"}, "zones/job2", ""},
        {{"-z", "zones/job1", "-z", "zones/job2"}, "zones/job1", "Error changing to directory 'zones/job2'.\n"},
        {{"-z", "zones/job1", "-z", "nowhere"}, "zones/job1", "Error changing to directory 'nowhere'.\n"},
        {{"nowhere", "-zf1", "8x16x400x1@Fixed"}, "", ""},
    };
    for (const auto& c : cases) {
        // Run moves the whole process to another directory, so each case goes back to the root
        // that its relative arguments count from.
        ASSERT_EQ(::chdir(root.c_str()), 0);
        std::string seen;
        env.input.Do([&] { seen = current_dir(); }).Send(L_EXIT);
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(c.args), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen, c.directory.empty() ? root : start.file(c.directory)) << c.args[0];
        // An empty text is found at position 0, so this check holds by itself for the quiet cases.
        // They are checked below for the absence of the option's message.
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        if (c.said.empty()) {
            EXPECT_EQ(said.find("-z"), std::string::npos) << said;
        }
    }
}

TEST_F(Zonedesk, WithoutHomeTheLogAndTheMenuLogAreInTheStartDirectory) {
    const testkit::ScopedEnv noHome("HOME", nullptr);
    const testkit::ScopedEnv level("TVK_MENU_LOG_LEVEL", "2");
    fs::create_directories(start.file("job"));
    env.input.Do([&] {
        EXPECT_STREQ(app_error_system().LogName(), start.file("job/zonedesk.log").c_str());
        // Moving away while the program runs shows that the log name is already a full path: both
        // logs are expected in job, and menu990.dbg not in the directory changed to.
        ASSERT_EQ(::chdir(start.str().c_str()), 0);  // as a work zone opened later would
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", "job"}), 0);
    EXPECT_EQ(consoleLog, start.file("job/zonedesk.log"));
    EXPECT_TRUE(fs::exists(start.file("job/zonedesk.log")));
    EXPECT_TRUE(fs::exists(start.file("job/menu990.dbg"))) << "the menu log's first line is written in the start directory";
    EXPECT_FALSE(fs::exists(start.file("menu990.dbg")));
}

TEST_F(Zonedesk, WithoutTvkhomeNothingStarts) {
    const testkit::ScopedEnv noHome("TVKHOME", nullptr);
    testing::internal::CaptureStderr();
    // The missing variable is found before any window is added or error_hook is replaced, so the
    // caller's state is as it was.
    EXPECT_EQ(Run(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TVKHOME"), std::string::npos);
    EXPECT_EQ(env.windows.Count(), 0);
    EXPECT_EQ(error_hook, &print_error_text) << "the hooks are not touched";
}

TEST_F(Zonedesk, TheHelpSystemExistsOnlyWithTvkusehelpAndAMissingHelpFileIsNoFault) {
    const struct {
        const char* useHelp;
        bool helpFile;
        bool help;
    } cases[] = {{nullptr, true, false}, {"off", true, false}, {"on", true, true}, {"on", false, false}};
    for (const auto& c : cases) {
        const testkit::ScopedEnv useHelp("TVKUSEHELP", c.useHelp);
        // The file is not put back, so the case without it has to be the last one.
        if (!c.helpFile) fs::remove(install.file("texts/menuhelp.en"));
        // Starts as the opposite of the expected value, so a callback that is never played fails
        // the case.
        bool help = !c.help;
        env.input.Do([&] { help = help_system() != nullptr; }).Send(L_EXIT);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(help, c.help) << (c.useHelp ? c.useHelp : "unset") << " " << c.helpFile;
        // Clears the help system so that the next case cannot find the one made here.
        reset_help_system();
    }
}

TEST_F(Zonedesk, LibraryErrorsShowABoxAndReturn) {
    bool returned = false;
    env.input.Do([&] {
        // The call waits in its box while the rest of the queue is played: the next callback sees
        // the box, Enter answers it, and then returned is set.
        tvk::report_error("The disk is full");
        returned = true;
    });
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK Menu - System Error")) << ScreenText();
        EXPECT_TRUE(Shows("The disk is full"));
        EXPECT_TRUE(Shows("Continue"));
    });
    env.input.Key(K_ENTER).Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(returned);
}

using ZonedeskDeathTest = Zonedesk;

// A child's own check: a status other than the one expected tells the parent what went wrong.
void expect_box(const std::string& title, const std::string& text) {
    if (!Zonedesk::Shows(title) || !Zonedesk::Shows(text)) {
        std::fprintf(stderr, "no box \"%s\" / \"%s\":\n%s", title.c_str(), text.c_str(), Zonedesk::ScreenText().c_str());
        // Status 3 differs from the expected 1 and from 4, which the children use when Run comes
        // back. _Exit runs no destructors or exit handlers, so the child leaves the parent's test
        // set-up alone.
        std::_Exit(3);
    }
}

TEST_F(ZonedeskDeathTest, AMissingFileEndsStartUpWithOneAfterItsCriticalBox) {
    const struct {
        const char* file;
        const char* title;
        const char* text;
    } cases[] = {
        {"texts/menu97-1.en", "Critical Error", "Program file not found: menu97-1.en"},
        {"texts/menu97-2.en", "Critical Error", "Program file not found: menu97-2.en"},
        {"config/menu97.cfg", "Critical error", "The file menu97.cfg cannot be found."},
        {"texts/zonedesk.dat", "Critical error", "The file zonedesk.dat cannot be found."},
        {"config/tpinfo97.cfg", "Critical error", "The file tpinfo97.cfg cannot be found."},
    };
    for (const auto& c : cases) {
        // Away for this case only: the child shares the files.
        const std::string path = install.file(c.file);
        // Renamed in the parent before the child starts, and renamed back once it has ended, so
        // each case lacks exactly one file.
        fs::rename(path, path + ".away");
        // The block runs in the child, so the input queued there never reaches the parent's queue
        // and the next case starts with an empty one. The empty pattern accepts whatever the child
        // prints; only the status counts.
        EXPECT_EXIT(
            {
                env.input.Do([&] { expect_box(c.title, c.text); }).Key(K_ENTER);
                Run();
                std::_Exit(4);
            },
            testing::ExitedWithCode(1), "")
            << c.file;
        fs::rename(path + ".away", path);
    }
}

TEST_F(ZonedeskDeathTest, AFatalErrorShowsItsBoxAndEndsWithOne) {
    // The first callback does not come back: the two checks and the Enter are played while its box
    // is up, and Enter ends the process with 1. Two checks are needed because expect_box takes one
    // text at a time.
    EXPECT_EXIT(
        {
            env.input.Do([] { tvk::report_fatal("The memory is gone"); });
            env.input.Do([] { expect_box("TARVEK Menu - Fatal Error", "The memory is gone"); });
            env.input.Do([] { expect_box("TARVEK Menu - Fatal Error", "Abort"); }).Key(K_ENTER);
            Run();
            std::_Exit(4);
        },
        testing::ExitedWithCode(1), "");
}

struct StartupWindow : Zonedesk {
    // These tests build the windows without going through Run, so the window classes are
    // registered here.
    StartupWindow() { register_main_window_classes(); }
};

TEST_F(StartupWindow, RunsItsStepsInOrderOnEverySecondStepEvent) {
    const testkit::ScopedEnv useHelp("TVKUSEHELP", "on");
    STARTUP_WINDOW startup;
    env.windows.Add(&startup);
    // Entry n - 1 is the line shown after the nth call of Step. The text changes on even calls and
    // stays through the odd call that follows: calls 2 and 3 both show the system parameters, and
    // call 18 shows the last entry, index 17.
    const char* const texts[] = {
        "",
        "Setting system parameters...",
        "Setting system parameters...",
        "Initialising the error system...",
        "Initialising the error system...",
        "Loading strings #1...",
        "Loading strings #1...",
        "Loading strings #2...",
        "Loading strings #2...",
        "Initialising application data...",
        "Initialising application data...",
        "Setting default storage...",
        "Setting default storage...",
        "Initialising toolpath database...",
        "Initialising toolpath database...",
        "Initialising the help system...",
        "Initialising the help system...",
        "Creating application main window...",
    };
    for (int step = 1; step <= 17; ++step) {
        // S_REFUSED means that more steps follow; E_NONE, from call 18, means that the work is
        // done.
        EXPECT_EQ(startup.Step(), S_REFUSED) << step;
        EXPECT_EQ(startup.stepLine->text, texts[step - 1]) << step;
    }
    EXPECT_NE(string_table().FileName(), nullptr);
    EXPECT_EQ(main_window(), nullptr);
    EXPECT_EQ(startup.Step(), E_NONE) << "the last step ends the steps";
    EXPECT_EQ(startup.stepLine->text, texts[17]);
    ASSERT_NE(main_window(), nullptr);
    EXPECT_TRUE(env.windows.Holds(main_window()));
    UI_EVENT queued;
    // The last step leaves a start command in the queue, addressed to the new main window.
    // Q_NO_WAIT keeps the test from hanging if nothing was queued.
    ASSERT_EQ(env.events.Get(queued, Q_NO_WAIT), 0);
    EXPECT_EQ(queued.type, CMD_START);
    EXPECT_EQ(queued.target, main_window());
    EXPECT_NE(help_system(), nullptr);
    reset_help_system();
}

TEST_F(StartupWindow, EachStepEventRunsOneStepAndTheLastTakesTheWindowAway) {
    struct Counted : SPLASH_WINDOW {
        Counted() : SPLASH_WINDOW("tarvek", nullptr) {}
        // The count goes up before the comparison, so the third call returns E_NONE. A total of
        // exactly 3 shows both that step events keep coming after S_REFUSED and that they stop
        // after E_NONE.
        int Step() override { return ++steps == 3 ? E_NONE : S_REFUSED; }
        int steps = 0;
    } splash;
    splash.Show();
    EXPECT_TRUE(env.windows.Holds(&splash));
    env.input.Do([&] { EXPECT_EQ(splash.steps, 3); });
    env.Play();
    EXPECT_FALSE(env.windows.Holds(&splash));
}

TEST_F(StartupWindow, ShowsThePictureOrWithoutItTheVersionIn30By3Cells) {
    {
        STARTUP_WINDOW startup;
        ASSERT_NE(startup.picture, nullptr);
        EXPECT_EQ(startup.picture->region.Width(), 56) << "a cell a pixel on the text display";
        env.windows.Add(&startup);
        EXPECT_NE(RenderScreen(env.windows)[startup.region.top + 1].find("TARVEK"), std::string::npos) << "its title";
    }
    // The picture is looked for in the constructor, so the file has to be gone before plain is
    // built.
    fs::remove(install.file("texts/tarvek.bmp"));
    STARTUP_WINDOW plain;
    EXPECT_EQ(plain.picture, nullptr);
    UI_REGION client;
    plain.Information(I_GET_CLIENT_OFFSET, &client);
    EXPECT_EQ(client.Width(), 30);
    EXPECT_EQ(client.Height(), 3);
    env.windows.Add(&plain);
    std::string screen;
    for (const std::string& line : RenderScreen(env.windows)) screen += line + "\n";
    EXPECT_NE(screen.find("TARVEK V 96.1"), std::string::npos) << screen;
}

TEST(AppChangeDir, ADirectoryOrTheDirectoryOfAFile) {
    const testkit::TempDir root(true);
    fs::create_directories(root.file("a/b"));
    testkit::write_file(root.file("a/b/f.dat"), "x");
    testkit::write_file(root.file("here.dat"), "x");
    // A file argument leads to the directory that holds it, and backslashes count as separators. A
    // missing file gives 12 even where its parent exists: for a/missing.dat the current directory
    // stays at the root and does not become a.
    const struct {
        std::string argument;
        int result;
        std::string directory;  // under the root; empty: unchanged
    } cases[] = {
        {root.file("a/b"), 0, "a/b"},
        {root.file("a/b/f.dat"), 0, "a/b"},
        {"a\\b\\f.dat", 0, "a/b"},
        {"here.dat", 0, ""},
        {"missing", 12, ""},
        {root.file("a/missing.dat"), 12, ""},
    };
    for (const auto& c : cases) {
        // Relative arguments count from the root, and the case before may have moved away from it.
        ASSERT_EQ(::chdir(root.str().c_str()), 0);
        EXPECT_EQ(app_change_dir(c.argument.c_str()), c.result) << c.argument;
        EXPECT_EQ(current_dir(), c.directory.empty() ? root.str() : root.file(c.directory)) << c.argument;
    }
    EXPECT_EQ(app_change_dir(nullptr), 12);
}

}  // namespace
