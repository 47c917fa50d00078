#include <gtest/gtest.h>

#include <csignal>

#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace {

TEST(RunProgram, ExitCodesAndAnEndThatCannotBeSeen) {
    testkit::TempDir dir;
    EXPECT_EQ(testkit::run_program("/bin/false", {}, dir.str(), {}).exit_code, 1);
    auto echo = testkit::run_program("/bin/sh", {"-c", "echo $GREETING"}, dir.str(), {{"GREETING", "hello"}});
    EXPECT_EQ(echo.exit_code, 0);
    EXPECT_EQ(echo.output, "hello\n");
    // Children reaped by the system leave nothing to wait for: that is no exit code 0.
    auto old = std::signal(SIGCHLD, SIG_IGN);
    int code = testkit::run_program("/bin/false", {}, dir.str(), {}).exit_code;
    std::signal(SIGCHLD, old);
    EXPECT_EQ(code, -1);
}

}  // namespace
