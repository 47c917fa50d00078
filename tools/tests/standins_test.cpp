/*
 * Runs the built cmd, hostrun and zrccheck programs as child processes and compares their exit
 * status and printed text with expected values. The tests go through one helper that starts a
 * program, waits for it and hands back both results. Input files are written into a temporary
 * folder of the test, except for the resource file taken from the source tree. Error output is
 * looked at only where the nesting limit is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "testkit/testkit.h"

namespace {

std::string tool(const char* name) { return testkit::binary_dir() + "/tools/" + name; }

struct Outcome {
    int status;
    std::string out;
};

// The capture redirects the descriptor itself, so what the child writes to its inherited standard
// output lands in it too. Only one capture of standard output can be open at a time, so a caller
// must not hold its own; one of standard error can stay open around the call.
Outcome run(const std::vector<std::string>& argv) {
    testing::internal::CaptureStdout();
    int status = tvk::run_and_wait(argv);
    return {status, testing::internal::GetCapturedStdout()};
}

TEST(CommandProcessor, BatchLines) {
    testkit::TempDir dir;
    std::string next = dir.write("next.bat", "@echo off\necho in next\n");
    // The status is that of the last command run: in the variable case the final printenv finds
    // TVK_CASE gone and gives 1. In the quoted case printf repeats its format for three words, a
    // b, c and an empty one, which gives "a b|c||".
    struct Case {
        const char* what;
        std::string text;
        int status;
        std::string out;
    } cases[] = {
        {"echo shows lines until it is turned off", "echo one\n@rem hidden\necho off\necho two\n", 0,
         "echo one\none\necho off\ntwo\n"},
        {"blank lines, remarks and labels", "@echo off\n\n   \nrem x\n:label\r\necho.\n", 0, "\n"},
        {"status of the last command", "@echo off\ncall /bin/sh -c \"exit 4\"\n", 4, ""},
        {"a batch file named without call does not come back",
         "@echo off\n" + next + "\necho not reached\n", 0, "in next\n"},
        {"call comes back", "@echo off\ncall " + next + "\necho back\n", 0, "in next\nback\n"},
        {"unknown program", "@echo off\nno-such-program-here a b\n", 127, ""},
        {"quoted words", "@echo off\nprintf \"%s|\" \"a b\" c \"\"\n", 0,
         "a b|c||"},
        {"set gives the programs after it a variable, an empty value takes it away",
         "@echo off\nset TVK_CASE=a b\nprintenv TVK_CASE\nset \"TVK_CASE=c\"\nprintenv TVK_CASE\nset TVK_CASE=\n"
         "printenv TVK_CASE\n", 1, "a b\nc\n"},
        {"set without a name", "@echo off\nset =x\n", 1, ""},
        {"%~dp0 is the batch file's own directory", "@echo off\necho %~dp0next\n", 0, dir.str() + "/next\n"},
    };
    for (const auto& c : cases) {
        std::string batch = dir.write("case.bat", c.text);
        Outcome r = run({tool("cmd"), "/C", batch});
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

// A batch file that runs itself, with or without call, is stopped at a fixed depth with a message.
TEST(CommandProcessor, SelfCallsStopAtTheDepthLimit) {
    testkit::TempDir dir;
    const std::string self = dir.file("self.bat");
    // The file's own first run counts: 64 runs print "in", and the 65th is refused.
    for (const std::string& line : {"call " + self, self}) {
        testkit::write_file(self, "@echo off\necho in\n" + line + "\n");
        testing::internal::CaptureStderr();
        Outcome r = run({tool("cmd"), "/C", self});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, 1) << line;
        EXPECT_EQ(err, "Batch files nested deeper than 64: " + self + " is not run\n") << line;
        std::size_t ins = 0;
        for (std::size_t at = r.out.find("in\n"); at != std::string::npos; at = r.out.find("in\n", at + 1)) ++ins;
        EXPECT_EQ(ins, 64u) << line;
    }
}

TEST(CommandProcessor, CommandAfterSlashC) {
    EXPECT_EQ(run({tool("cmd"), "/c", "/bin/sh", "-c", "exit 3"}).status, 3);
    EXPECT_EQ(run({tool("cmd"), "/C", "echo", "hello"}).status, 0);
    EXPECT_EQ(run({tool("cmd"), "/C", "/nowhere/x.bat"}).status, 1);
    EXPECT_EQ(run({tool("cmd"), "x.bat"}).status, 1);
}

TEST(Hostrun, RunsTheProgramAndEndsWithItsStatus) {
    // The shell takes the word after its script as $0, so "one word" printed whole shows that the
    // argument was not split on the way.
    Outcome r = run({tool("hostrun"), "exec", "-fw", "/bin/sh", "-c", "printf '%s' \"$0\"; exit 6", "one word"});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, "one word");
    EXPECT_EQ(run({tool("hostrun"), "exec", "/bin/true"}).status, 2);
    EXPECT_EQ(run({tool("hostrun"), "exec", "-fw", "no-such-program-here"}).status, 127);
}

}  // namespace

namespace {

TEST(ResourceChecker, ReportsFindingsAndPassesTheInstalledFile) {
    if (!TVK_GUI_BUILT) GTEST_SKIP() << "built without the GUI";
    testkit::TempDir dir;
    const std::string bad = dir.write("bad.zrc", "zrc 1\nwindow W {\n  object 3520\n  object 11 id=1\n  object 13 id=1\n}\n");
    Outcome found = run({tool("zrccheck"), bad});
    EXPECT_EQ(found.status, 1);
    EXPECT_NE(found.out.find(bad + ":3: unknown class 3520\n"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find(bad + ":5: id 1 given twice (also line 4)\n"), std::string::npos) << found.out;

    const std::string shipped = testkit::source_dir() + "/install/texts/zonedesk.dat";
    Outcome sound = run({tool("zrccheck"), shipped});
    EXPECT_EQ(sound.status, 0) << sound.out;
    // A finding has a line number right after the colon; here a space follows it, so this matches
    // a line about the file as a whole.
    EXPECT_NE(sound.out.find(shipped + ": "), std::string::npos) << sound.out;
    EXPECT_EQ(run({tool("zrccheck")}).status, 2);
}

}  // namespace
