/*
 * Tests how a report is formatted and where it then goes: to Display, to Log, to both or to
 * neither. Report takes flags that choose the route, and the TVKDEBUG variable chooses it for
 * debug reports. A recording subclass captures what reaches the two overridable operations, while
 * the base class is used where real console or file output matters. Exit behaviour is checked in a
 * child process.
 */
#include "gui/toolkit/errsys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

// Records what the overridable operations received.
struct Recording : ERROR_SYSTEM {
    using ERROR_SYSTEM::ERROR_SYSTEM;
    int Display(int, int buttons, const char* title, const char* text) override {
        shown.push_back(std::string(title) + "|" + text + "|" + std::to_string(buttons));
        return 16;
    }
    // Records the call and then lets the base class write the file, so a test can check both the
    // call and the log's contents.
    int Log(int flags, const char* title, const char* text) override {
        logged.push_back(std::string(title) + "|" + text);
        return ERROR_SYSTEM::Log(flags, title, text);
    }
    std::vector<std::string> shown, logged;
};

// Sets or removes TVKDEBUG for one scope. The destructor removes it rather than restoring an
// earlier value, so it is unset afterwards in any case.
struct DebugVar {
    explicit DebugVar(const char* value) {
        if (value) setenv("TVKDEBUG", value, 1); else unsetenv("TVKDEBUG");
    }
    ~DebugVar() { unsetenv("TVKDEBUG"); }
};

TEST(ErrorSystem, RoutingByFlags) {
    testkit::TempDir dir;
    Recording errors(dir.file("zonedesk.log").c_str());
    ASSERT_NE(errors.LogName(), nullptr);
    // The 16 is Display's answer passed through; when display is suppressed below, Report returns
    // 0 instead.
    EXPECT_EQ(errors.Report(ERS_ERROR, 1, "Error", "File %s missing", "a.txt"), 16);
    EXPECT_EQ(errors.shown, std::vector<std::string>{"Error|File a.txt missing|1"});
    EXPECT_TRUE(errors.logged.empty()) << "no log without flag 8";

    EXPECT_EQ(errors.Report(ERS_LOG | ERS_NO_DISPLAY, 1, "Warning", "quiet"), 0);
    EXPECT_EQ(errors.logged, std::vector<std::string>{"Warning|quiet"});
    EXPECT_EQ(errors.shown.size(), 1u);

    EXPECT_EQ(errors.Report(ERS_CRITICAL | ERS_LOG, 1, "Critical", "goes on"), 16)
        << "a critical report with other bits does not end the process";
    EXPECT_EQ(errors.logged.back(), "Critical|goes on");
    // Each entry is title, dash, text and an empty line. The first report is absent because it
    // lacked the log flag.
    EXPECT_EQ(testkit::read_file(dir.file("zonedesk.log")), "Warning - quiet\n\nCritical - goes on\n\n");
}

TEST(ErrorSystem, DebugMessagesFollowTvkdebug) {
    testkit::TempDir dir;
    // The variable overrides the log flag given to Report: "1" and "7" go to the log, "2" to the
    // console, "3" to Display, and unset or "0" goes nowhere. The return value stays 0 even for
    // "3", although Display answers 16.
    struct Case {
        const char* value;
        int shown, logged;
        bool console;
    } cases[] = {
        {nullptr, 0, 0, false}, {"0", 0, 0, false}, {"1", 0, 1, false},
        {"2", 0, 0, true},      {"3", 1, 0, false}, {"7", 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        DebugVar debug(c.value);
        Recording errors(dir.file("debug.log").c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(errors.Report(ERS_DEBUG | ERS_LOG, 1, "Debug", "n=%d", 5), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<int>(errors.shown.size()), c.shown);
        EXPECT_EQ(static_cast<int>(errors.logged.size()), c.logged);
        EXPECT_EQ(err, c.console ? "Debug\nn=5\n\n" : "") << "2 uses the console even when overridden";
    }
}

TEST(ErrorSystem, PercentSignsAndMalformedTextsArePrintedPlainly) {
    testkit::TempDir dir;
    ERROR_SYSTEM errors(dir.file("log").c_str());
    testing::internal::CaptureStderr();
    // Neither the title nor an inserted argument is treated as a format, so their percent signs
    // come out unchanged.
    errors.Report(ERS_ERROR | ERS_LOG, 1, "Title %d", "%s", "100% sure %n");
    // Two conversions but one argument: the text is printed unformatted instead of reading an
    // argument that was not passed.
    errors.Report(ERS_ERROR, 1, "T", "Bad %s text %d", "only one");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title %d\n100% sure %n\n\nT\nBad %s text %d\n\n");
    EXPECT_EQ(testkit::read_file(dir.file("log")), "Title %d - 100% sure %n\n\n");
}

TEST(ErrorSystem, LogFiles) {
    testkit::TempDir dir;
    testkit::write_file(dir.file("old.log"), "previous run");
    ERROR_SYSTEM errors;
    EXPECT_EQ(errors.LogName(), nullptr);
    EXPECT_EQ(errors.SetLogFile(dir.file("old.log").c_str()), 1);
    EXPECT_EQ(testkit::read_file(dir.file("old.log")), "") << "an existing log is emptied";
    // A failed switch also drops the old log, so later reports are not written to the previous
    // file.
    EXPECT_EQ(errors.SetLogFile(dir.file("no/such/dir.log").c_str()), 0);
    EXPECT_EQ(errors.LogName(), nullptr);
    EXPECT_EQ(errors.Report(ERS_ERROR | ERS_LOG | ERS_NO_DISPLAY, 1, "t", "x"), 0) << "goes on without a log";
    EXPECT_EQ(errors.SetLogFile(""), 1);
}

TEST(ErrorSystemDeath, ExactlyCriticalEndsTheProcessAfterTheDisplay) {
    EXPECT_EXIT(
        {
            ERROR_SYSTEM errors;
            errors.Report(ERS_CRITICAL, 1, "Critical Error", "Program file not found: %s", "menu97-1.en");
        },
        testing::ExitedWithCode(1), "Critical Error\nProgram file not found: menu97-1.en");
}

}  // namespace
