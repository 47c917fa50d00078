/*
 * Runs EXECUTE lines and checks the exit status they store, where the program's output goes and
 * which lines are refused. Most tests go through status(), which evaluates one line and then reads
 * the variable meant to hold the result, RET_CODE unless told otherwise. The programs named, such
 * as sh, printf and ls, have to exist on the host.
 */
#include "docgen/genexec.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "docgen/tests/genfixture.h"
#include "docgen/tests/genrunner.h"

namespace {

using gentest::texts;

struct Execute : gentest::Commands {
    // The status the line stored in the variable; -1000 when the evaluation failed.
    int status(const std::string& line, const char* name = "RET_CODE") {
        // Neither -1000 nor -2000 can be an exit status, so a failed line and a variable without
        // an integer stay distinct from a program's result.
        if (run(line + "\n") == "!") return -1000;
        gen_value v;
        GetUserVariable(name, 0, v);
        return v.type == 3 && !v.ints.empty() ? v.ints[0] : -2000;
    }
    testkit::TempDir out;
};

TEST_F(Execute, ExitStatusGoesToTheVariable) {
    EXPECT_EQ(status("EXECUTE true"), 0);
    EXPECT_EQ(status("EXECUTE false"), 1);
    EXPECT_EQ(status("EXECUTE R = false", "R"), 1);
    EXPECT_EQ(status("EXECUTE &R = sh -c \"exit 7\"", "R"), 7);
    // 127 is the shell's usual status for a command that is not found.
    EXPECT_EQ(status("EXECUTE no_such_program_31"), 127);
    // A '=' anywhere names the variable: the text before it, the command after it.
    EXPECT_EQ(status("EXECUTE false a=true", "FALSEA"), 0);
}

TEST_F(Execute, OutputGoesToTheNullDeviceUnlessRedirected) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(status("EXECUTE echo visible"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::string file = out.file("list.txt");
    EXPECT_EQ(status("EXECUTE R = echo one > " + file, "R"), 0);
    // The order matters: this line appends to the file made above, and the later single '>'
    // empties it again.
    EXPECT_EQ(status("EXECUTE R = echo two >>" + file, "R"), 0);
    EXPECT_EQ(testkit::read_file(file), "one\ntwo\n");
    EXPECT_EQ(status("EXECUTE R = echo three >\"" + file + "\"", "R"), 0);
    EXPECT_EQ(testkit::read_file(file), "three\n");
    const std::string errors = out.file("err.txt");
    EXPECT_EQ(status("EXECUTE R = ls /no_such_dir_31 2> " + errors, "R"), 2);
    EXPECT_NE(testkit::read_file(errors), "");
}

TEST_F(Execute, ExpandedMarksStayOneArgument) {
    const std::string file = out.file("args.txt");
    set_user_variable("V", texts({"a b > c \"q\""}), VAR_TEMPLATE);
    // printf repeats its format for each argument, so the colons count them: one for the whole
    // value of V, one for x.
    EXPECT_EQ(status("EXECUTE R = printf %s: &V x > " + file, "R"), 0);
    EXPECT_EQ(testkit::read_file(file), "a b > c \"q\":x:");
    // Without a '>' as written, a '>' of a value redirects nothing.
    const std::string made = "> " + out.file("made");
    set_user_variable("T", texts({made.c_str()}), VAR_TEMPLATE);
    // test gives 0 only if each &T arrives as a single argument.
    EXPECT_EQ(status("EXECUTE R = test &T = &T", "R"), 0);
    EXPECT_FALSE(std::filesystem::exists(out.file("made")));
    // Escaped marks reach the program as written.
    set_user_variable("E", texts({""}), VAR_TEMPLATE);
    EXPECT_EQ(status("EXECUTE R = test \\&V&E = \\&V", "R"), 0);
}

TEST_F(Execute, CommandsThatCannotBeRunAreRefused) {
    expect_errors({
        {"EXECUTE", "No execution specified"},
        {"EXECUTE R =  ", "No execution specified"},
        {"EXECUTE ls | sort", "EXECUTE runs no pipe"},
        {"EXECUTE sort < x", "EXECUTE runs no pipe"},
        {"EXECUTE echo >", "no file after '>'"},
        {"EXECUTE = true", "No variable name"},
    });
    EXPECT_EQ(status("EXECUTE R = test \"a|b\" = \"a|b\"", "R"), 0) << "quoted, they are arguments";
}

}  // namespace
