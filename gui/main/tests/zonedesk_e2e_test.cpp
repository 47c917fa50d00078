// End to end: zonedesk in a 120 x 40 tmux pane over a copy of the default installation, driven
// by keys, its screen read back. Skipped where tmux is missing.
#include <gtest/gtest.h>

#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"

namespace {

TEST(ZonedeskInATerminal, StartsToTheMainWindowTakesKeysAndEndsByKeys) {
    if (!testkit::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::InstallTree install;
    const std::string config = install.file("config/menu97.cfg");
    std::string text = testkit::read_file(config);
    text.replace(text.find("ASSIST = on"), 11, "ASSIST = off");
    testkit::write_file(config, text);
    const testkit::TempDir home;
    const testkit::ScopedEnv homeVariable("HOME", home.str().c_str());
    const testkit::TempDir start;

    // A directory that does not exist: its message goes to the log, never onto the screen.
    const testkit::TmuxPane pane({testkit::binary_dir() + "/gui/main/zonedesk", "-z", "/no/such/zone"}, start.str());
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Quit")) << pane.Screen();
    const auto rows = pane.Capture();
    ASSERT_EQ(rows.size(), 40u);
    EXPECT_NE(rows[1].find("TARVEK"), std::string::npos) << rows[1];
    EXPECT_NE(rows[38].find("Run status:"), std::string::npos) << rows[38];
    EXPECT_EQ(pane.Screen().find("Error changing"), std::string::npos) << "the pane holds nothing but the display";

    // Escape is no close: the program goes on.
    pane.Keys({"Escape"});
    pane.Keys({"Tab"});
    EXPECT_TRUE(pane.Running());
    EXPECT_TRUE(pane.Shows("Quit"));

    pane.Keys({"Enter"});
    EXPECT_EQ(pane.ExitStatus(), 0) << pane.Screen();
    const std::string log = testkit::read_file(home.file("zonedesk.log"));
    EXPECT_NE(log.find("Error changing to directory '/no/such/zone'."), std::string::npos) << log;
}

}  // namespace
