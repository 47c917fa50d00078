// Task command lines along a private installation: what each kind of name becomes, and what the daemon
// refuses to start.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "batch/taskcmd.h"
#include "foundation/wsystem.h"
#include "testkit/install.h"

namespace {

// Gives each test a private tree of empty executable files; the tests compare the command lines
// built from them, so the contents do not matter.
class TaskLines : public testing::Test {
protected:
    void SetUp() override {
        // mill1 exists both as a program and as a procedure, which shows which one wins. bin/sub/x
        // exists so that refusing "sub/x" cannot be put down to a missing file.
        for (const char* name : {"bin/hostrun", "bin/cmd", "bin/shellrun01", "bin/mill1", "bin/drill2",
                                 "procedures/mill1.prc", "config/post3.bat", "bin/sub/x"})
            put(name);
    }
    void put(const std::string& name) {
        const std::string path = tree.file(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testkit::write_file(path, "");
        chmod(path.c_str(), 0755);
    }
    std::string bin(const std::string& name) const { return tree.file("bin/" + name); }
    // Declared before path, whose initializer already asks the tree for its directories.
    testkit::InstallTree tree;
    // "?/" is the search path: the command processor and the batch files are found along it.
    testkit::ScopedEnv path{"PATH", (tree.file("bin") + ":" + tree.file("config")).c_str()};
    testkit::FreshState fresh;
};

TEST_F(TaskLines, ResolutionOrderAndForms) {
    // The two prefixes differ only in -fw and -fwd; a log argument of 1 selects the second.
    const std::string hr = bin("hostrun") + " exec -fw " + bin("cmd") + " /C ";
    const std::string hrd = bin("hostrun") + " exec -fwd " + bin("cmd") + " /C ";
    struct Case {
        const char* text;
        int log;
        std::string line;
        int kind;
    } cases[] = {
        {"mill1 12", 0, bin("shellrun01") + " " + tree.file("procedures/mill1.prc") + " 12", 1},  // procedure wins
        {"drill2 3 4", 0, bin("drill2") + " 3 4", 1},
        {"post3 a", 0, hr + tree.file("config/post3.bat") + " a", 1},
        {"post3 a", 1, hrd + tree.file("config/post3.bat") + " a", 1},
        {"?EXE/drill2 5", 0, hr + bin("drill2") + " 5", 1},
        {"?EXE/drill2 5", 1, hrd + bin("drill2") + " 5", 1},
        {"nowhere x y", 0, hr + "nowhere x y", -1},
    };
    // An unknown name still returns 0: its text goes unchanged to the command processor, and only
    // the kind of -1 tells it from a resolved one.
    for (const auto& c : cases) {
        char buffer[512];
        EXPECT_EQ(task_command_line(c.text, buffer, sizeof buffer, c.log), 0) << c.text;
        EXPECT_EQ(buffer, c.line) << c.text;
        EXPECT_EQ(task_command_kind(), c.kind) << c.text;
    }
    char buffer[512];
    // With the ?EXE/ prefix a missing program is an error instead, and the kind falls back to 0.
    EXPECT_EQ(task_command_normal("?EXE/none 1", buffer, sizeof buffer), -21);
    EXPECT_EQ(task_command_kind(), 0);
}

TEST_F(TaskLines, TooLongIsRefusedNotCut) {
    char small[16] = "untouched";
    // The text itself would fit in 16 bytes, but the resolved program path makes the line too
    // long. The buffer must keep its old content, so that no cut command can be run by mistake.
    EXPECT_EQ(task_command_normal("drill2 1", small, sizeof small), -42);
    EXPECT_STREQ(small, "untouched");
    std::vector<std::string> argv;
    EXPECT_EQ(task_command_argv("drill2 " + std::string(380, 'a'), false, argv), -42);
    EXPECT_TRUE(argv.empty());
}

// The argument vector form is stricter than the command line form: a name that cannot be resolved
// is refused and not passed on to the command processor.
TEST_F(TaskLines, DaemonStartsOnlyWhatTheListsHold) {
    std::vector<std::string> argv;
    ASSERT_EQ(task_command_argv("drill2 \"two words\" x;y", false, argv), 0);
    // The quotes group two words into one argument and are removed, while the semicolon stays an
    // ordinary character within its argument.
    EXPECT_EQ(argv, (std::vector<std::string>{bin("drill2"), "two words", "x;y"}));
    ASSERT_EQ(task_command_argv("post3 a", true, argv), 0);
    EXPECT_EQ(argv, (std::vector<std::string>{bin("hostrun"), "exec", "-fwd", bin("cmd"), "/C",
                                              tree.file("config/post3.bat"), "a"}));
    // These cover shell operators, unknown names, paths in several notations and variables.
    // "nowhere" gets -13 here, although task_command_line accepts it.
    const char* refused[] = {
        "x & touch /tmp/pwned", "foo; rm -rf $HOME", "nowhere", "/bin/sh -c id", "./drill2", "../bin/drill2",
        "C:\\bin\\drill2", "sub/x", "?EXE/sub/x", "?EXE/../bin/drill2", "?EXE", "$TVKBIN/drill2", "?EXE/$X",
    };
    for (const char* text : refused) {
        EXPECT_EQ(task_command_argv(text, false, argv), -13) << text;
        // On the first round argv still holds the words of post3, so this also shows that a
        // refusal clears earlier results.
        EXPECT_TRUE(argv.empty()) << text;
    }
    // A well-formed ?EXE/ name without a program gives -21, which keeps "not found" apart from the
    // refused forms above.
    EXPECT_EQ(task_command_argv("?EXE/none", false, argv), -21);
}

}  // namespace
