// End to end: zonedesk in a 120 x 40 tmux pane over a copy of the default installation, driven
// by keys, its screen read back. Skipped where tmux is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/install.h"
#include "testkit/testkit.h"
#include "testkit/tmuxpane.h"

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

TEST(ZonedeskInATerminal, TheMenuOpensWithF10AndClosesWithEscapeAndQuitEndsIt) {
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
    const std::string log = testkit::read_file(home.file("zonedesk.log"));
    EXPECT_EQ(status, 0) << pane.Screen() << log;
    EXPECT_NE(log.find("Error changing to directory '/no/such/zone'."), std::string::npos) << log;
}

}  // namespace
