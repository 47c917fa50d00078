/*
 * Checks what the menu log writes to menu990.dbg for different values of TVK_MENU_LOG_LEVEL. A
 * test sets the variable, resets the log so that the threshold is read again, writes messages and
 * closes the log before it looks at the file. The threshold and the open file belong to the
 * process, so the fixture resets them around each test.
 */
#include "helpers/menulog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The constructor body runs after the members are made and the destructor body before they go, so
// both resets happen while the temporary directory exists.
struct MenuLog : testing::Test {
    MenuLog() { menu_log_reset(); }
    ~MenuLog() override {
        menu_log_reset();
        unsetenv("TVK_MENU_LOG_LEVEL");
    }
    // Null unsets the variable. The reset must follow the change, or the threshold read earlier
    // would stay in force.
    void level(const char* value) {
        if (value) setenv("TVK_MENU_LOG_LEVEL", value, 1); else unsetenv("TVK_MENU_LOG_LEVEL");
        menu_log_reset();
    }
    void all_levels() {
        for (int l = 1; l <= 5; ++l) menu_logf(l, "level %d\n", l);
        menu_log_close();
    }
    std::string log() const { return testkit::read_file(dir.file("menu990.dbg")); }
    testkit::InstallTree install;
    testkit::TempDir dir{true};
    testkit::FakeClock clock{1000000000};
};

TEST_F(MenuLog, NothingIsWrittenWithoutAPositiveThreshold) {
    // The cast gives the list a single element type; a bare nullptr beside string literals would
    // not compile.
    for (const char* value : {static_cast<const char*>(nullptr), "0", "-3"}) {
        level(value);
        all_levels();
        EXPECT_FALSE(std::filesystem::exists(dir.file("menu990.dbg"))) << (value ? value : "unset");
        EXPECT_EQ(menu_log_level(), 0);
    }
}

TEST_F(MenuLog, ThresholdLevelsAndLabels) {
    level("1");
    all_levels();
    const std::string one = log();
    EXPECT_NE(one.find("  DEBUG-"), std::string::npos) << one;
    EXPECT_EQ(one.find("level 2"), std::string::npos);

    // The log appends, so the first run's file has to go before the new lines are counted.
    std::filesystem::remove(dir.file("menu990.dbg"));
    level("5");
    all_levels();
    const std::regex line(R"(^ *([A-Z]*)-\d\d:\d\d:\d\d level (\d)$)");
    std::string text = log();
    // The heading is 22 dashes and a newline, 23 characters, which the next line skips.
    EXPECT_EQ(text.substr(0, 23), "----------------------\n");
    std::istringstream lines(text.substr(23));
    std::string l;
    std::vector<std::string> labels;
    while (std::getline(lines, l)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, line)) << l;
        // "DEBUG" gets two spaces in front, 2 + 5 = 7; the empty label of level 5 is seven spaces.
        EXPECT_EQ(l.find('-'), 7u) << "the label is right-aligned in 7 characters";
        labels.push_back(m[1]);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"DEBUG", "INFO", "WARNING", "ERROR", ""}));
}

TEST_F(MenuLog, ContinuedLinesAndRunsAppend) {
    level("1");
    // No newline ends this message, so the next one continues the line without a label or time of
    // its own: "ab".
    menu_debugf("a");
    menu_debugf("b\n");
    menu_debugf("%s=%d\n", "n", 3);
    menu_log_reset();  // the next run
    setenv("TVK_MENU_LOG_LEVEL", "1", 1);
    menu_debugf("second run\n");
    menu_log_close();
    const std::string text = log();
    const std::regex whole(
        "----------------------\n  DEBUG-\\d\\d:\\d\\d:\\d\\d ab\n  DEBUG-\\d\\d:\\d\\d:\\d\\d n=3\n"
        "----------------------\n  DEBUG-\\d\\d:\\d\\d:\\d\\d second run\n");
    EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

TEST_F(MenuLog, LostMessagesWhenTheFileCannotBeOpened) {
    level("1");
    // A directory of the log's name makes the open fail. Once it is removed the next message gets
    // through, so a failed open is tried again rather than remembered.
    std::filesystem::create_directory(dir.file("menu990.dbg"));
    menu_debugf("lost\n");
    std::filesystem::remove(dir.file("menu990.dbg"));
    menu_debugf("kept\n");
    menu_log_close();
    EXPECT_EQ(log().find("lost"), std::string::npos);
    EXPECT_NE(log().find("kept"), std::string::npos);
}

}  // namespace
