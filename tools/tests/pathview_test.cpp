// The viewer stand-in draws a zone's toolpath results as the summary draws them and stays until it is
// ended, or until the program that started it ends; either way it removes the viewer's running file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "testkit/zonerun.h"
#include "tools/partgen.h"

namespace {

namespace fs = std::filesystem;

using Env = std::map<std::string, std::optional<std::string>>;

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;)
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR) break;
    ::close(fd);
    return text;
}

// pathview started in the zone with its output and errors going to the descriptors: its process id.
pid_t start_viewer(const std::string& program, const std::string& zone, const Env& env, int out, int err,
                   const char* toolpath = nullptr) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const auto& [name, value] : env)
        value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Only the descriptors it was given: its output ends where it closes it.
    for (int fd = 3; fd < 256; ++fd) ::close(fd);
    if (::chdir(zone.c_str()) == 0) ::execl(program.c_str(), program.c_str(), toolpath, static_cast<char*>(nullptr));
    ::_exit(127);
}

struct Pipe {
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    int fd[2] = {-1, -1};
};

class Viewer : public ::testing::Test {
protected:
    Viewer() {
        testkit::lay_out_installation(dir.str());
        const std::string part = dir.file("pocket_island.stl");
        EXPECT_TRUE(tvk::write_stl_file(part, tvk::example_part("pocket_island"), "pocket_island"));
        auto made = testkit::run_program(dir.file("install/bin/zmkzone"), {part, zone, "-d", "10", "-t", "0.5", "-p"},
                                         dir.str(), env);
        EXPECT_EQ(made.exit_code, 0) << made.output;
        env["TVKZONE"] = zone;
        // A result of toolpath 1 only: a rapid, a plunge and a cut at one level.
        testkit::write_file(zone + "/outil1.res",
                            "6.0 1 0 0\n10 10 60 -1001\n10 10 20 -1003\n50 10 20 -1003\n50 40 20 -1003\n");
        testkit::write_file(zone + "/visu.run", "");  // as the manager leaves it once the viewer started
    }

    testkit::TempDir dir;
    std::string zone = dir.file("zone");
    Env env = testkit::zone_env(dir.str());
    std::string program = dir.file("install/bin/pathview");
};

TEST_F(Viewer, DrawsAsTheSummaryDrawsAndStaysUntilEnded) {
    Pipe out, err;
    const pid_t pid = start_viewer(program, zone, env, out.fd[1], err.fd[1]);
    ::close(out.fd[1]);
    ::close(err.fd[1]);
    // It closes its output once it has drawn.
    EXPECT_EQ(read_all(out.fd[0]), "pathview: toolpath 1 drawn in " + zone + "/outil1.svg\n");
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "it stays open";
    EXPECT_TRUE(fs::exists(zone + "/visu.run"));
    auto summary = testkit::run_program(dir.file("install/bin/zsummary"), {"1", dir.file("summary.svg")}, zone, env);
    ASSERT_EQ(summary.exit_code, 0) << summary.output;
    EXPECT_EQ(testkit::read_file(zone + "/outil1.svg"), testkit::read_file(dir.file("summary.svg")));
    EXPECT_FALSE(fs::exists(zone + "/outil2.svg")) << "toolpath 2 has no result";

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_all(err.fd[0]), "");
    EXPECT_FALSE(fs::exists(zone + "/visu.run"));
}

TEST_F(Viewer, EndsWithTheProgramThatStartedIt) {
    Pipe err;
    // A parent that starts the viewer, waits until it has drawn, and ends.
    const pid_t parent = ::fork();
    if (parent == 0) {
        Pipe out;
        start_viewer(program, zone, env, out.fd[1], err.fd[1]);
        ::close(out.fd[1]);
        read_all(out.fd[0]);
        ::_exit(0);
    }
    ::close(err.fd[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(parent, &status, 0), parent);
    // Its errors end when it does.
    EXPECT_EQ(read_all(err.fd[0]), "");
    EXPECT_FALSE(fs::exists(zone + "/visu.run"));
    EXPECT_TRUE(fs::exists(zone + "/outil1.svg"));
}

TEST_F(Viewer, SaysWhatItCannotDraw) {
    Pipe out, err;
    const pid_t pid = start_viewer(program, zone, env, out.fd[1], err.fd[1], "2");
    ::close(out.fd[1]);
    ::close(err.fd[1]);
    EXPECT_EQ(read_all(out.fd[0]), "");
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(read_all(err.fd[0]).find("pathview: toolpath 2: no result"), std::string::npos);
    EXPECT_FALSE(fs::exists(zone + "/visu.run"));
}

}  // namespace
