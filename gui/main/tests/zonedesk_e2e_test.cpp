// End to end: zonedesk in a 120 x 40 tmux pane over a copy of the default installation, driven
// by keys, its screen read back (skipped where tmux is missing); and in an X window on an Xvfb of
// the test's own, driven by keys sent through the X server (skipped where the X11 display is not
// built or Xvfb does not start).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/xscene.h"
#include "gui/kit/paint.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"
#if TVK_KIT_X11
#include <X11/keysym.h>
#endif

namespace {

// The text of a row's cells from a column on, as the pane shows them (a frame character is one
// cell but several bytes), trailing blanks dropped.
std::string cells(const std::string& row, std::size_t from, std::size_t count) {
    std::string text;
    std::size_t cell = 0;
    for (std::size_t i = 0; i < row.size(); ++cell) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(row[i]);
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        if (cell >= from && cell < from + count) text += lead < 0x80 ? row.substr(i, 1) : std::string("#");
        i += length;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A copy of the installation without the start-up's assistance, and a home of the test's own,
// where the program writes its log.
struct Installed {
    Installed() {
        const std::string config = install.file("config/menu97.cfg");
        std::string text = testkit::read_file(config);
        text.replace(text.find("ASSIST = on"), 11, "ASSIST = off");
        testkit::write_file(config, text);
    }
    std::string Log() const { return testkit::read_file(home.file("zonedesk.log")); }

    testkit::InstallTree install;
    const testkit::TempDir home;
    const testkit::ScopedEnv homeVariable{"HOME", home.str().c_str()};
    const testkit::TempDir start;
};

TEST(ZonedeskInATerminal, TheMenuOpensWithF10AndClosesWithEscapeAndQuitEndsIt) {
    if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const Installed installed;
    const testkit::TempDir& start = installed.start;

    // A directory that does not exist: its message goes to the log, never onto the screen.
    const testkit::TmuxPane pane({testkit::binary_dir() + "/gui/main/zonedesk", "-z", "/no/such/zone"}, start.str());
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Run status:")) << pane.Screen();
    const auto rows = pane.Capture();
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_EQ(cells(rows[1], 57, 6), "TARVEK") << rows[1];
    EXPECT_EQ(cells(rows[2], 1, 50), " Work zone  Edit  Objects  Series  Utility  Help") << rows[2];
    EXPECT_EQ(cells(rows[4], 2, 20), "# (no work zone)") << rows[4];
    EXPECT_EQ(cells(rows[8], 11, 60), "No. Operation                    State             Comment") << rows[8];
    EXPECT_EQ(cells(rows[38], 1, 12), "Run status:") << rows[38];
    EXPECT_EQ(pane.Screen().find("Error changing"), std::string::npos) << "the pane holds nothing but the display";

    // Escape outside a menu closes nothing and ends nothing.
    pane.Keys({"Escape"});
    EXPECT_TRUE(pane.Running());

    // F10 goes to the menu line, Enter opens its first menu.
    pane.Keys({"F10"});
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.Shows("Read the states again")) << pane.Screen();
    const auto open = pane.Capture();
    std::vector<std::string> menu;
    for (int row = 4; row <= 16; ++row) menu.push_back(cells(open[static_cast<std::size_t>(row)], 2, 23));
    const std::vector<std::string> expected = {
        " New...",     " Open...",       " Save",     "-----------------------", " Reset...",
        " Destroy...", "-----------------------", " Read the states again", " Information...",
        " Settings...", " Run...",        "-----------------------", " Quit",
    };
    EXPECT_EQ(menu, expected) << pane.Screen();

    // Escape closes the menu; the window shows what lay under it again.
    pane.Keys({"Escape"});
    ASSERT_TRUE(pane.Until([](const std::string& s) { return s.find("Read the states again") == std::string::npos; }))
        << pane.Screen();
    EXPECT_TRUE(pane.Running());
    EXPECT_EQ(cells(pane.Capture()[4], 2, 20), "# (no work zone)");

    // The menu line is still current: the last item of the first menu ends the program.
    pane.Keys({"Enter"});
    ASSERT_TRUE(pane.Shows("Read the states again")) << pane.Screen();
    pane.Keys({"Up"});
    pane.Keys({"Enter"});
    const int status = pane.ExitStatus();
    const std::string log = installed.Log();
    EXPECT_EQ(status, 0) << pane.Screen() << log;
    EXPECT_NE(log.find("Error changing to directory '/no/such/zone'."), std::string::npos) << log;
}

TEST(ZonedeskInATerminal, AskedForAnXWindowThatCannotOpenItRunsInTheTerminal) {
    if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const Installed installed;
    // No server on that display.
    const testkit::TmuxPane pane({"env", "DISPLAY=:65000", testkit::binary_dir() + "/gui/main/zonedesk", "--x11"},
                                 installed.start.str());
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Run status:")) << pane.Screen();
    pane.Keys({"F10", "Enter", "Up", "Enter"});
    EXPECT_EQ(pane.ExitStatus(), 0) << pane.Screen();
    const std::string log = installed.Log();
    EXPECT_NE(log.find(zkit::harness::x11_backend_built() ? "zonedesk: cannot open the X display \":65000\""
                                                          : "zonedesk: the X11 display is not built in"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(": the windows are shown on the terminal\n"), std::string::npos) << log;
}

TEST(ZonedeskInAnXWindow, RunsThereInWholeCellsAndItsMenuEndsIt) {
    if (!zkit::harness::x11_backend_built()) GTEST_SKIP() << "the X11 back-end is not built";
    zkit::harness::PrivateXServer server;
    if (!server.Ok()) GTEST_SKIP() << "no X server for the test: " << server.Problem();
#if TVK_KIT_X11
    const Installed installed;
    zkit::harness::XInputSender sender(server.Name());
    ASSERT_TRUE(sender.Ok());
    zkit::harness::XClientProgram program(server, {testkit::binary_dir() + "/gui/main/zonedesk", "--x11", "-z",
                                                   installed.start.str()});
    ASSERT_TRUE(program.Started());
    const unsigned long window = sender.WaitForWindow("zonedesk");
    ASSERT_NE(window, 0u) << installed.Log();
    int width = 0, height = 0;
    ASSERT_TRUE(sender.Size(window, width, height));
    EXPECT_EQ(width % 120, 0) << "whole cells";
    EXPECT_EQ(height % 40, 0);
    // The menu line, its first menu, up to its last item: Quit. Each key is taken when the
    // program has handled the one before.
    // Keys that come before the main window is up go to the start-up's window: the main window
    // covers the whole screen, whose empty corner is black until then.
    ASSERT_TRUE(sender.WaitUntilShown(window, [](const zkit::harness::XScreenshot& shot) {
        return !shot.pixels.empty() && shot.pixels.back() != zkit::palette::kRgb[zkit::BLACK];
    })) << installed.Log();
    for (unsigned long key : {XK_F10, XK_Return, XK_Up, XK_Return}) sender.Key(window, key);
    sender.Sync();
    EXPECT_EQ(program.Ended(), 0) << installed.Log();
    const std::string log = installed.Log();
    EXPECT_NE(log.find("zonedesk: the windows are shown in an X window on " + server.Name() + "\n"), std::string::npos)
        << log;
#endif
}

}  // namespace
