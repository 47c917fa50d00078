/*
 * Tests how a command text becomes a running process: splitting it into words, resolving it to the
 * line that is really run, then starting, waiting for and killing the process. The resolution
 * tests first use a table in place of the file system and start nothing; later ones search real
 * directories and path variables. Tests that start processes use small helper programs from the
 * tools directory beside the test binaries. The library keeps some answers between calls, such as
 * the display name and the interpreter, so the fixtures reset it around each test.
 */
#include "foundation/wsystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

using tvk::ExecLookup;
using tvk::ExecProgram;

std::string tool(const char* name) { return testkit::binary_dir() + "/tools/" + name; }

// Quotes group but do not delimit: a quoted part joins the characters touching it, and an empty
// pair of quotes still makes a word. Shell characters such as ; | > and $( have no meaning and
// stay in the words, and a CR LF at the end counts as blanks.
TEST(CommandLine, WordsSplitAtBlanksAndQuotesGroup) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  \"two words\" x", {"two words", "x"}},
        {"pre\"fix post\"fix", {"prefix postfix"}},
        {"\"\" x", {"", "x"}},
        {"a;b $(rm -rf x) `y` | z > w", {"a;b", "$(rm", "-rf", "x)", "`y`", "|", "z", ">", "w"}},
        {"tab\tsep\r\n", {"tab", "sep"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(tvk::split_command_line(c.line), c.words) << c.line;
}

// A lookup over a table of what exists; the helper programs are all found unless told otherwise.
struct FakeLookup {
    // The key is the exact text the resolver asks for, with prefix and extension, such as
    // "?EXE/mill1.exe"; the value is the path it is told.
    std::map<std::string, std::string> files;
    bool have_hostrun = true;

    // Both functions capture this, so the FakeLookup must outlive the ExecLookup it returns.
    ExecLookup lookup() {
        return ExecLookup{
            [this](const std::string& text) -> std::optional<std::string> {
                auto it = files.find(text);
                if (it == files.end()) return std::nullopt;
                return it->second;
            },
            [this](ExecProgram p) -> std::optional<std::string> {
                switch (p) {
                    case ExecProgram::kHostrun:
                        if (!have_hostrun) return std::nullopt;
                        return std::string("/opt/t/bin/hostrun");
                    case ExecProgram::kCommandProcessor: return std::string("/usr/bin/cmd");
                    case ExecProgram::kInterpreter: return std::string("/opt/t/bin/shellrun01");
                }
                return std::nullopt;
            }};
    }
};

// The cases pin the order: a procedure beats a program, a program beats a batch file, and a bare
// name found nowhere is still handed to the command processor as it was typed. In the first case
// both mill1.prc and mill1.exe exist, so the interpreter is put before the procedure and " 12" is
// carried over. A command written as a path skips this search and goes through the command
// processor, even for an .exe.
TEST(CommandLine, ResolutionOrderGivesTheBuiltLines) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* command;
        const char* line;
    } cases[] = {
        {"procedure", {{"?PROCDATA/mill1.prc", "/z/proc/mill1.prc"}, {"?EXE/mill1.exe", "/x/mill1"}},
         "mill1 12", "/opt/t/bin/shellrun01 /z/proc/mill1.prc 12"},
        {"program", {{"?EXE/mill1.exe", "/x/mill1"}, {"?/mill1.bat", "/b/mill1.bat"}}, "mill1 12",
         "/x/mill1 12"},
        {"batch file", {{"?/mill1.bat", "/b/mill1.bat"}}, "mill1 12",
         "/opt/t/bin/hostrun exec -fw /usr/bin/cmd /C /b/mill1.bat 12"},
        {"nothing found", {}, "mill1 12", "/opt/t/bin/hostrun exec -fw /usr/bin/cmd /C mill1 12"},
        {"path", {{"/tools/x.exe", "/tools/x.exe"}}, "/tools/x.exe -a",
         "/opt/t/bin/hostrun exec -fw /usr/bin/cmd /C /tools/x.exe -a"},
        {"path with a blank", {{"?EXE/run.bat", "/my dir/run.bat"}}, "?EXE/run.bat",
         "/opt/t/bin/hostrun exec -fw /usr/bin/cmd /C \"/my dir/run.bat\""},
        {"no arguments", {{"?EXE/mill1.exe", "/x/mill1"}}, "mill1", "/x/mill1"},
    };
    for (const auto& c : cases) {
        // Only the table is given, so have_hostrun keeps its default of true.
        FakeLookup fake{c.files};
        tvk::ExecPlan plan = tvk::build_exec_line(c.command, 0, fake.lookup());
        EXPECT_TRUE(plan.ok) << c.what;
        EXPECT_EQ(plan.line, c.line) << c.what;
        EXPECT_TRUE(plan.errors.empty()) << c.what;
    }
    // The report lines carry their own line end, as the console shows them.
    FakeLookup procedure{{{"?PROCDATA/mill1.prc", "/z/proc/mill1.prc"}}};
    EXPECT_EQ(tvk::build_exec_line("mill1 12", 0, procedure.lookup()).traces,
              std::vector<std::string>{"TVKexec : /opt/t/bin/shellrun01 /z/proc/mill1.prc 12\n"});
    FakeLookup none;
    // A bare name that is not found is no error: it leaves one trace saying so and a second with
    // the line that will be tried.
    auto plan = tvk::build_exec_line("mill1 12", 0, none.lookup());
    ASSERT_EQ(plan.traces.size(), 2u);
    EXPECT_EQ(plan.traces[0], "TVKexec : could not find an executable file for 'mill1 12'\n");
    EXPECT_EQ(plan.traces[1], "TVKexec : " + plan.line + "\n");

    // A path that is not found is refused, unlike a bare name. The message holds only the path,
    // without its arguments.
    plan = tvk::build_exec_line("C:\\tools\\x.exe -a", 0, none.lookup());
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"TVKexec : could not find 'C:\\tools\\x.exe'\n"});

    // With this flag the command text is dropped and the line ends at the command processor.
    plan = tvk::build_exec_line("ignored", tvk::kExecCommandProcessor, none.lookup());
    EXPECT_EQ(plan.line, "/opt/t/bin/hostrun exec -fw /usr/bin/cmd");
    plan = tvk::build_exec_line("left as it is", tvk::kExecNoResolve, none.lookup());
    EXPECT_EQ(plan.line, "left as it is");

    // An unknown name needs hostrun to reach the command processor, so without hostrun no line can
    // be built.
    none.have_hostrun = false;
    plan = tvk::build_exec_line("mill1 12", 0, none.lookup());
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.errors, std::vector<std::string>{"TVKexec : could not locate '?EXE/hostrun.exe'.\n"});
}

TEST(CommandLine, OverlongLinesAreRefusedNotCut) {
    FakeLookup fake{{{"?EXE/mill1.exe", "/x/mill1"}}};
    std::string args(384 - 9, 'a');  // "/x/mill1 " + args is exactly 384
    // The limit holds for the built line: the command has 6 + 375 = 381 characters, but the line
    // has 9 + 375 = 384, the longest accepted.
    auto plan = tvk::build_exec_line("mill1 " + args, 0, fake.lookup());
    EXPECT_TRUE(plan.ok);
    EXPECT_EQ(plan.line.size(), 384u);
    plan = tvk::build_exec_line("mill1 " + args + "a", 0, fake.lookup());
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(plan.errors.size(), 1u);
    // Here the command alone is already over the limit.
    plan = tvk::build_exec_line(std::string(385, 'm'), 0, fake.lookup());
    EXPECT_FALSE(plan.ok);
}

class Processes : public testing::Test {
protected:
    void SetUp() override { tvk::reset_wsystem(); }
    void TearDown() override { tvk::reset_wsystem(); }
    testkit::TempDir dir;
};

TEST_F(Processes, BatchFileRunsThroughHostrunAndTheCommandProcessor) {
    std::string inner = dir.write("inner.bat", "@echo off\r\necho inner\r\n");
    // printf repeats its format for each argument, so the brackets in the output show where every
    // word began and ended. The "; touch" text and $(id) would act only if a shell read them, and
    // the file "hit" would then exist. The last command sets the exit code of the whole run.
    std::string batch = dir.write(
        "run.bat", "@echo off\r\nrem the computations\r\n\r\ncall printf \"[%s]\" \"two words\" \"; touch " +
                       dir.file("hit") + "\" $(id)\r\necho done\r\ncall " + tool("cmd") + " /C " + inner +
                       "\r\nPAUSE\r\ncall sh -c \"exit 7\"\r\n");
    std::string line = tool("hostrun") + " exec -fw " + tool("cmd") + " /C " + batch;
    testing::internal::CaptureStdout();
    // kExecExitCode makes the call return the exit code instead of the process number, and the
    // inherited handles let the output reach the captured stream.
    int code = tvk::process_wait(line.c_str(), "", tvk::kExecExitCode | tvk::kExecInheritHandles);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 7);
    // printf writes no line end, so "done" follows the last bracket directly. PAUSE prints its
    // prompt but does not hold up the run.
    EXPECT_EQ(out, "[two words][; touch " + dir.file("hit") + "][$(id)]done\ninner\n"
                   "Press any key to continue . . .\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("hit")));
}

TEST_F(Processes, WaitAndNoWaitStarts) {
    // kExecWait waits too, but returns the process number; the exit code 3 is not handed back.
    int pid = tvk::process_wait("sh -c \"exit 3\"", "", tvk::kExecWait);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tvk::TVKisalive(pid), 0);  // already waited for

    pid = tvk::process_wait("true", "", 0);
    ASSERT_GT(pid, 0);
    siginfo_t info{};
    // Until it has ended, without reaping it: a zombie must not count as alive.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(tvk::TVKisalive(pid), 0);
    // Asked a second time because the answer must stay 0 even if the first call collected the
    // ended child.
    EXPECT_EQ(tvk::TVKisalive(pid), 0);

    EXPECT_EQ(tvk::process_wait("no-such-program-here", "", tvk::kExecExitCode), -1);
    EXPECT_EQ(tvk::process_wait("", "", 0), -1);
    // The number is above the highest process number Linux gives out, so the answer is -1 for an
    // unknown process, not 0 for one that has ended.
    EXPECT_EQ(tvk::TVKisalive(0x7ffffff0), -1);
    EXPECT_EQ(tvk::TVKisalive(0), -1);
    // To the system call kill, 0 means the caller's own process group and -1 every process it may
    // signal, so passing these on could end the test run itself.
    EXPECT_EQ(tvk::TVKkill(0), 0);
    EXPECT_EQ(tvk::TVKkill(-1), 0);
}

TEST_F(Processes, AliveUntilKilled) {
    int pid = tvk::process_start("sleep 60", "", 0);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tvk::TVKisalive(pid), 1);
    // The result follows the process: 0 while it runs, -1 once it has been killed.
    EXPECT_EQ(tvk::bring_window_to_front("PathViewGraphics", pid), 0);
    EXPECT_EQ(tvk::TVKkill(pid), 1);
    EXPECT_EQ(tvk::TVKisalive(pid), 0);
    EXPECT_EQ(tvk::bring_window_to_front("PathViewGraphics", pid), -1);
}

TEST_F(Processes, KillEndsTheChildrenOfTheChild) {
    // Orphans of the run come to this process, so the grandchild can be reaped here.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string fifo = dir.file("ready");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The shell writes its own process number and then becomes sleep through exec, so the number
    // read from the FIFO is that of the sleeping process.
    std::string batch = dir.write("tree.bat", "@echo off\ncall sh -c \"echo $$ > " + fifo +
                                                  "; exec sleep 60\"\n");
    // Without O_NONBLOCK this open would wait for a writer that has not been started yet. Opening
    // the read end first also means the shell does not block when it opens the other end.
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string line = tool("hostrun") + " exec -fw " + tool("cmd") + " /C " + batch;
    int pid = tvk::process_start(line.c_str(), "run", tvk::kExecMinimized);
    ASSERT_GT(pid, 0);
    pollfd ready{reader, POLLIN, 0};
    // Data in the FIFO proves that the whole chain of hostrun, cmd and sh is up before the kill;
    // the wait is limited to 60 seconds.
    ASSERT_EQ(poll(&ready, 1, 60000), 1);
    char text[32] = {};
    ASSERT_GT(read(reader, text, sizeof text - 1), 0);
    close(reader);
    pid_t grandchild = std::atoi(text);
    ASSERT_GT(grandchild, 0);
    // The run leads a process group numbered like its first process, and its descendants belong to
    // it; that is how all of them can be reached from one number.
    EXPECT_EQ(getpgid(grandchild), pid);

    EXPECT_EQ(tvk::TVKkill(pid), 1);
    // Stays -1 if the grandchild's status was collected elsewhere; the signal checks below are
    // then left out.
    int grandchild_status = -1;
    // Signal 0 only asks whether the group still has members. Ended processes count until they are
    // reaped, so the loop has to collect them itself or the group would never look empty; the spin
    // limit keeps a failure from hanging the test.
    for (long spins = 0; kill(-pid, 0) == 0 && spins < 50000000; ++spins) {
        int status = 0;
        pid_t r = waitpid(-1, &status, WNOHANG);
        if (r == grandchild) grandchild_status = status;
        if (r <= 0) sched_yield();
    }
    EXPECT_NE(kill(-pid, 0), 0);  // nothing of the run is left
    if (grandchild_status != -1) {
        EXPECT_TRUE(WIFSIGNALED(grandchild_status));
        EXPECT_EQ(WTERMSIG(grandchild_status), SIGKILL);
    }
    EXPECT_EQ(tvk::TVKisalive(pid), 0);
}

// Kept at file level because remember_start, a plain function, has nowhere else to leave what it
// saw.
std::vector<std::string> hook_calls;
tvk::StartupRecord hook_record;
void remember_start(const char* line, tvk::StartupRecord& record) {
    hook_calls.push_back(line);
    // Copied, so that the record can be examined after the start has returned.
    hook_record = record;
}

TEST_F(Processes, StartHookIsCalledOnceAndDetachedRunsHaveNoStreams) {
    hook_calls.clear();
    tvk::set_process_start_hook(remember_start);
    testing::internal::CaptureStdout();
    EXPECT_EQ(tvk::process_wait("sh -c \"echo hidden\"", "Calculation", 0x0014 | tvk::kExecExitCode), 0);
    EXPECT_EQ(tvk::process_wait("sh -c \"echo shown\"", "Calculation",
                                tvk::kExecMinimized | tvk::kExecExitCode),
              0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
    // Two processes were started but the hook ran for the first only: a start uses it up, which is
    // why it is set again below.
    ASSERT_EQ(hook_calls.size(), 1u);
    EXPECT_EQ(hook_calls[0], "sh -c \"echo hidden\"");
    EXPECT_EQ(hook_record.title, "");  // detached: no console, no title
    EXPECT_FALSE(hook_record.minimized);

    tvk::set_process_start_hook(remember_start);
    EXPECT_EQ(tvk::process_wait("true", "Calculation", tvk::kExecMinimized | tvk::kExecExitCode), 0);
    EXPECT_EQ(hook_record.title, "Calculation");
    EXPECT_TRUE(hook_record.minimized);
}

TEST_F(Processes, DisplayNameIsFoundOnceAndKept) {
    std::string first = tvk::display_id();
    EXPECT_FALSE(first.empty());
    setenv("DISPLAY", "host:7.0", 1);
    // The changed variable has no effect until reset_wsystem drops the kept name.
    EXPECT_EQ(std::string(tvk::display_id()), first);
    tvk::reset_wsystem();
    EXPECT_STREQ(tvk::display_id(), "host:7.0");
    unsetenv("DISPLAY");
}

}  // namespace

namespace {

// An installation: procedures, programs and a system path holding the command processor.
class Installation : public Processes {
protected:
    void SetUp() override {
        Processes::SetUp();
        for (const char* d : {"proc", "exe", "bin"}) std::filesystem::create_directories(dir.file(d));
        setenv("PROCDATAPATH", dir.file("proc").c_str(), 1);
        // The list is separated by semicolons and searched from the left, so files a test puts in
        // exe come before the tools.
        setenv("EXEPATH", (dir.file("exe") + ";" + testkit::binary_dir() + "/tools").c_str(), 1);
        old_path_ = getenv("PATH") ? getenv("PATH") : "";
        // The system's own search splits PATH at colons, so it does not find ordinary programs
        // through this value; the batch file below therefore names /bin/sh in full.
        setenv("PATH", (dir.file("bin") + ";" + testkit::binary_dir() + "/tools").c_str(), 1);
        // An inherited value could name another interpreter than the one the tests expect.
        unsetenv("TVKCMD");
    }
    void TearDown() override {
        setenv("PATH", old_path_.c_str(), 1);
        Processes::TearDown();
    }
    std::string line_for(const char* command) {
        return tvk::build_exec_line(command, 0, tvk::installation_lookup()).line;
    }
    testkit::InstallTree install_;
    std::string old_path_;
};

// Files are added in rising order of precedence, so each new mill1 displaces the one before: first
// the batch file on PATH, then the program, then the procedure. Empty files are enough, as the
// lines are built but not run.
TEST_F(Installation, NamesAreFoundAlongThePathLists) {
    std::string hostrun = tool("hostrun"), cmd = tool("cmd");
    dir.write("bin/mill1.bat", "@echo off\n");
    EXPECT_EQ(line_for("mill1 12"), hostrun + " exec -fw " + cmd + " /C " + dir.file("bin/mill1.bat") + " 12");
    dir.write("exe/mill1", "");
    EXPECT_EQ(line_for("mill1 12"), dir.file("exe/mill1") + " 12");
    dir.write("proc/mill1.prc", "");
    dir.write("exe/shellrun01", "");
    EXPECT_EQ(line_for("mill1 12"), dir.file("exe/shellrun01") + " " + dir.file("proc/mill1.prc") + " 12");
    // "$TVKCMD" names the interpreter only when that file exists; the first answer is kept.
    setenv("TVKCMD", dir.file("exe/other").c_str(), 1);
    dir.write("exe/other", "");
    EXPECT_EQ(line_for("mill1 12"), dir.file("exe/shellrun01") + " " + dir.file("proc/mill1.prc") + " 12");
    // Forgets the interpreter found earlier, so TVKCMD is looked at again.
    tvk::reset_wsystem();
    EXPECT_EQ(line_for("mill1"), dir.file("exe/other") + " " + dir.file("proc/mill1.prc"));
    // Written as a reference, the name is resolved as it stands, and the procedure of the same
    // name is not considered.
    EXPECT_EQ(line_for("?EXE/mill1.exe -a"), hostrun + " exec -fw " + cmd + " /C " + dir.file("exe/mill1") + " -a");
}

TEST_F(Installation, MissingThingsAreReported) {
    testkit::CaptureReports reports;
    EXPECT_EQ(tvk::TVKexec((dir.file("nowhere") + " -a").c_str(), "", 0), -1);
    EXPECT_TRUE(reports.error_contains("TVKexec : could not find '" + dir.file("nowhere") + "'"));
    // Leaves out the tools directory, so hostrun cannot be found, while mill1 exists nowhere and
    // needs it.
    setenv("EXEPATH", dir.file("exe").c_str(), 1);
    EXPECT_EQ(tvk::TVKexec("mill1", "", 0), -1);
    EXPECT_TRUE(reports.error_contains("TVKexec : could not locate '?EXE/hostrun.exe'."));
}

TEST_F(Installation, BatchFileFoundAlongThePathRunsToItsExitCode) {
    testkit::CaptureReports reports;
    dir.write("bin/mill1.bat", "@echo off\r\ncall /bin/sh -c \"exit 5\"\r\n");
    // The 5 passes from sh through the batch file, cmd and hostrun to the caller.
    EXPECT_EQ(tvk::TVKexec("mill1 12", "", tvk::kExecExitCode), 5);
    EXPECT_TRUE(reports.trace_contains("TVKexec : " + tool("hostrun")));
    int pid = tvk::TVKexec("mill1", "", tvk::kExecWait);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(tvk::TVKisalive(pid), 0);
}

}  // namespace
