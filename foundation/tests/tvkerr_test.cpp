/*
 * Checks where error, trace and fatal messages go and which text belongs to a result code. The
 * quiet and trace switches are shared state that steers the default printers to standard output,
 * standard error or silence, while library reports pass through replaceable hook variables. Fatal
 * printing ends the process, so it runs in a death test's child.
 */
#include "foundation/tvkerr.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "testkit/testkit.h"

namespace {

struct Printed {
    std::string out, err;
};

// Runs one default printer under the given switches and returns what reached each stream.
template <typename F>
Printed print_with(bool quiet, bool trace, F&& print) {
    set_quiet(quiet);
    set_trace(trace);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    print();
    Printed p{testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
    tvk::reset_report_hooks();
    return p;
}

TEST(ReportHooks, DefaultPrintersFollowTheSwitches) {
    struct Case {
        bool quiet, trace, error_printer;
        const char* out;
        const char* err;
    } cases[] = {
        {false, false, true, "", "msg\n"},
        {true, false, true, "", ""},
        {false, true, true, "msg\n", ""},
        {true, true, true, "msg\n", ""},
        {false, false, false, "", ""},
        {true, true, false, "msg\n", ""},
    };
    for (const auto& c : cases) {
        // Trace outranks quiet: with both on, an error still appears, on standard output. With
        // trace off, quiet decides whether it reaches standard error, and trace text is dropped.
        auto p = print_with(c.quiet, c.trace, [&] {
            if (c.error_printer)
                print_error_text("msg");
            else
                print_trace_text("msg");
        });
        EXPECT_EQ(p.out, c.out) << c.quiet << c.trace << c.error_printer;
        EXPECT_EQ(p.err, c.err) << c.quiet << c.trace << c.error_printer;
    }
}

TEST(ReportHooks, MessageEndingInLineFeedGivesAnEmptyLine) {
    auto p = print_with(false, false, [] { print_error_text("no more memory\n"); });
    EXPECT_EQ(p.err, "no more memory\n\n");
}

TEST(ReportHooks, SwitchesReturnTheirPreviousState) {
    // The switch is kept as 0 or 1: after set_trace(5) the next call reports 1, not 5.
    EXPECT_EQ(set_trace(5), 0);
    EXPECT_EQ(set_trace(0), 1);
    EXPECT_EQ(set_quiet(1), 0);
    EXPECT_EQ(set_quiet(1), 1);
    tvk::reset_report_hooks();
}

TEST(ReportHooksDeathTest, FatalPrintsEvenWhenQuietAndExitsWithMinusOne) {
    // An exit status keeps the low eight bits, so -1 arrives as 255.
    EXPECT_EXIT(
        {
            set_quiet(1);
            print_fatal_text("cannot go on");
        },
        testing::ExitedWithCode(255), "cannot go on");
}

TEST(ReportHooksDeathTest, FatalGoesToStandardOutputWhenTracing) {
    EXPECT_EXIT(
        {
            // Standard output goes where the death test reads, standard error nowhere.
            int captured = dup(2);
            int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, 2);
            dup2(captured, 1);
            set_trace(1);
            print_fatal_text("traced stop");
        },
        testing::ExitedWithCode(255), "traced stop");
}

TEST(ReportHooks, LibraryReportsGoThroughTheHookVariables) {
    testkit::CaptureReports reports;
    tvk::report_error("an error");
    tvk::report_trace("a trace");
    // Under CaptureReports a fatal report throws instead of ending the process, so the recorded
    // lists can still be checked.
    EXPECT_THROW(tvk::report_fatal("a stop"), testkit::FatalStop);
    EXPECT_EQ(reports.errors, std::vector<std::string>{"an error"});
    EXPECT_EQ(reports.traces, std::vector<std::string>{"a trace"});
    EXPECT_EQ(reports.fatals, std::vector<std::string>{"a stop"});
}

TEST(ResultCodes, StandardTexts) {
    EXPECT_STREQ(tvk::result_code_text(0), "OK (no error)");
    EXPECT_STREQ(tvk::result_code_text(-32), "Overround error");
    EXPECT_STREQ(tvk::result_code_text(-43), "Undefined environment variable");
    EXPECT_STREQ(tvk::result_code_text(-44), "");
    EXPECT_STREQ(tvk::result_code_text(-99), "");
}

}  // namespace
