// End to end: the kit's demonstration program in a 120 x 40 tmux pane, driven by keys, its screen
// read back with capture-pane (skipped where tmux is missing); and in an X window on an Xvfb of
// the test's own, driven by keys and clicks sent through the X server (skipped where the X11
// display is not built or Xvfb does not start).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "gui/kit/harness/xscene.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"
#if TVK_KIT_X11
#include <X11/X.h>
#include <X11/keysym.h>
#endif

namespace {

std::string read_log(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(KitDemo, DrivenInATerminal) {
    if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::TempDir dir;
    const std::string log = dir.file("kitdemo.out");
    const testkit::TmuxPane pane({testkit::binary_dir() + "/tools/kitdemo", "--log", log});
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Kit demonstration")) << pane.Screen();
    const auto rows = pane.Capture();
    ASSERT_GE(rows.size(), 24u);
    EXPECT_NE(rows[3].find("File  Help"), std::string::npos) << rows[3];
    EXPECT_NE(rows[9].find("zrough 1"), std::string::npos) << rows[9];
    EXPECT_EQ(read_log(log), "kitdemo: started\n") << "the program's output goes to its log, not the screen";

    // The name field has the focus: typing edits it.
    pane.Text(" 6mm");
    EXPECT_TRUE(pane.Shows("end mill 6mm")) << pane.Screen();

    // The numeric field evaluates what is typed.
    pane.Keys({"Tab", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    pane.Text("2*3");
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Shows("6.000")) << pane.Screen();

    // The list scrolls to its current row.
    pane.Keys({"Tab", "End"});
    EXPECT_TRUE(pane.Shows("(end)")) << pane.Screen();
    EXPECT_TRUE(pane.Until([](const std::string& s) { return s.find("zrough 1 ") == std::string::npos; }));

    // The message box over the window, answered with Enter on its default button.
    pane.Keys({"Tab", "Enter"});
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("Cancel"), std::string::npos);
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Until([](const std::string& s) { return s.find("Hello from") == std::string::npos; }));
    EXPECT_TRUE(pane.Until([&](const std::string&) { return read_log(log).find("answered 1") != std::string::npos; }));

    // The mouse: a click on the button opens the box again, a click on its Cancel answers it.
    ASSERT_TRUE(pane.ClickOn("Message   ]")) << pane.Screen();
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Cancel"));
    EXPECT_TRUE(pane.Until([&](const std::string&) { return read_log(log).find("answered 2") != std::string::npos; }))
        << pane.Screen();

    // The menu line opens from the mouse too, and its item opens the box again.
    ASSERT_TRUE(pane.ClickOn("File")) << pane.Screen();
    ASSERT_TRUE(pane.Shows("Message \u2502")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Message \u2502"));
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Ok"));
    EXPECT_TRUE(pane.Until([&](const std::string&) {
        const std::string said = read_log(log);
        return said.find("answered 1") != said.rfind("answered 1");
    })) << read_log(log);

    // The menu line opens from the keyboard; its Exit ends the program.
    pane.Keys({"F10", "Enter"});
    ASSERT_TRUE(pane.Shows("Exit    ")) << pane.Screen();
    pane.Keys({"Down", "Enter"});
    EXPECT_TRUE(pane.Until([&](const std::string&) { return !pane.Running(); }));
    EXPECT_NE(read_log(log).find("kitdemo: ended"), std::string::npos);
}

TEST(KitDemo, AskedForAnXWindowThatCannotOpenItRunsInTheTerminal) {
    if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::TempDir dir;
    const std::string out = dir.file("kitdemo.out");
    // No server on that display.
    const testkit::TmuxPane pane({"env", "DISPLAY=:65000", testkit::binary_dir() + "/tools/kitdemo", "--log", out, "--x11"});
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Kit demonstration")) << pane.Screen();
    const std::string log = read_log(out);
    EXPECT_NE(log.find(": the windows are shown on the terminal\n"), std::string::npos) << log;
    EXPECT_NE(log.find(zkit::harness::x11_backend_built() ? "cannot open the X display \":65000\""
                                                          : "the X11 display is not built in"),
              std::string::npos)
        << log;
    pane.Keys({"F10", "Enter", "Down", "Enter"});
    EXPECT_TRUE(pane.Until([&](const std::string&) { return !pane.Running(); }));
}

TEST(KitDemo, DrivenInAnXWindow) {
    if (!zkit::harness::x11_backend_built()) GTEST_SKIP() << "the X11 back-end is not built";
    zkit::harness::PrivateXServer server;
    if (!server.Ok()) GTEST_SKIP() << "no X server for the test: " << server.Problem();
#if TVK_KIT_X11
    testkit::TempDir dir;
    const std::string log = dir.file("kitdemo.out");
    zkit::harness::XInputSender sender(server.Name());
    ASSERT_TRUE(sender.Ok());
    zkit::harness::XClientProgram demo(server, {testkit::binary_dir() + "/tools/kitdemo", "--log", log, "--x11"});
    ASSERT_TRUE(demo.Started());
    const unsigned long window = sender.WaitForWindow("Kit demonstration");
    ASSERT_NE(window, 0u) << read_log(log);
    int width = 0, height = 0;
    ASSERT_TRUE(sender.Size(window, width, height));
    ASSERT_EQ(width % 120, 0) << "whole cells";
    ASSERT_EQ(height % 40, 0);
    const int cw = width / 120;
    const int ch = height / 40;
    auto click = [&](int column, int line) { sender.Click(window, column * cw + cw / 2, line * ch + ch / 2); };

    // All sent at once: each key and click is taken when the program has handled the one before,
    // so a click lands on the box the previous one opened.
    // Tab to the Message button, Enter opens the box, Enter answers it with its default, Ok.
    for (unsigned long key : {XK_Tab, XK_Tab, XK_Tab, XK_Return, XK_Return}) sender.Key(window, key);
    // A click on the Message button opens it again, one on its Cancel answers it.
    click(56, 9);
    click(65, 22);
    // The menu line from the keyboard: File, down to Exit.
    for (unsigned long key : {XK_F10, XK_Return, XK_Down, XK_Return}) sender.Key(window, key);
    sender.Sync();
    EXPECT_EQ(demo.Ended(), 0) << read_log(log);
    EXPECT_EQ(read_log(log), "kitdemo: the windows are shown in an X window on " + server.Name() + "\n"
                              "kitdemo: started\n"
                              "kitdemo: message box answered 1\n"
                              "kitdemo: message box answered 2\n"
                              "kitdemo: ended\n");
#endif
}

}  // namespace
