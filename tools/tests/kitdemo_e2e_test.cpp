// End to end: the kit's demonstration program in a 120 x 40 tmux pane, driven by keys, its screen
// read back with capture-pane. Skipped where tmux is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"

namespace {

std::string read_log(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(KitDemo, DrivenInATerminal) {
    if (!TVK_GUI_BUILT) GTEST_SKIP() << "built without the GUI";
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

}  // namespace
