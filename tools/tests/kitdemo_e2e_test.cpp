// End to end: the kit's demonstration program in a 120 x 40 tmux pane, driven by keys, its screen
// read back with capture-pane (skipped where tmux is missing); and in an X window on an Xvfb of
// the test's own, driven by keys and clicks sent through the X server (skipped where the X11
// display is not built or Xvfb does not start).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "gui/kit/harness/xscene.h"
#include "testkit/testkit.h"
#if TVK_KIT_X11
#include <X11/X.h>
#include <X11/keysym.h>
#endif

extern char** environ;

namespace {

struct Run {
    int status = -1;
    std::string out;
};

// Runs a program from its argument vector, its standard output read back; a program that
// leaves a server behind (which would hold the pipe open) runs with its output discarded.
Run run(const std::vector<std::string>& args, bool capture = true) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    Run result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool have_tmux() { return run({"tmux", "-V"}).status == 0; }

class DemoPane {
public:
    // `display`: the X display the program is given (DISPLAY), with --x11 among its options.
    explicit DemoPane(const testkit::TempDir& dir, const std::string& display = {})
        : socket_("kitdemo-" + std::to_string(::getpid())), log_(dir.file("kitdemo.out")) {
        const std::string demo = testkit::binary_dir() + "/tools/kitdemo";
        std::vector<std::string> args{"tmux", "-L", socket_, "-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40"};
        if (!display.empty()) args.insert(args.end(), {"-e", "DISPLAY=" + display});
        args.insert(args.end(), {demo, "--log", log_});
        if (!display.empty()) args.push_back("--x11");
        started_ = run(args, false).status == 0;
    }
    ~DemoPane() { run({"tmux", "-L", socket_, "kill-server"}); }

    bool Started() const { return started_; }
    std::vector<std::string> Capture() const {
        std::vector<std::string> rows;
        std::istringstream in(run({"tmux", "-L", socket_, "capture-pane", "-p"}).out);
        for (std::string row; std::getline(in, row);) rows.push_back(row);
        return rows;
    }
    std::string Screen() const {
        std::string all;
        for (const auto& r : Capture()) all += r + "\n";
        return all;
    }
    void Keys(const std::vector<std::string>& keys) const {
        std::vector<std::string> args{"tmux", "-L", socket_, "send-keys"};
        args.insert(args.end(), keys.begin(), keys.end());
        run(args);
    }
    void Text(const std::string& text) const { run({"tmux", "-L", socket_, "send-keys", "-l", text}); }
    // A left click on the first cell showing a text, as the terminal reports it (X10 mouse
    // reports: press and release); false when the text is not on the screen.
    bool ClickOn(const std::string& text) const {
        const auto rows = Capture();
        for (std::size_t line = 0; line < rows.size(); ++line) {
            const std::size_t at = rows[line].find(text);
            if (at == std::string::npos) continue;
            int column = 0;  // in characters: the frame is drawn in multi-byte characters
            for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(rows[line][i]) & 0xC0) != 0x80;
            std::vector<std::string> args{"tmux", "-L", socket_, "send-keys", "-H"};
            for (int button : {0, 3})
                for (int byte : {0x1b, int{'['}, int{'M'}, 32 + button, 33 + column, 33 + static_cast<int>(line)}) {
                    char hex[3];
                    std::snprintf(hex, sizeof hex, "%02x", byte);
                    args.push_back(hex);
                }
            run(args);
            return true;
        }
        return false;
    }
    // Reads the screen again until the test holds; the program answers at its own pace.
    bool Until(const std::function<bool(const std::string&)>& test) const {
        for (int attempt = 0; attempt < 3000; ++attempt)
            if (test(Screen())) return true;
        return false;
    }
    bool Shows(const std::string& text) const {
        return Until([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    bool Running() const { return run({"tmux", "-L", socket_, "has-session"}).status == 0; }
    std::string Log() const {
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::string socket_;
    std::string log_;
    bool started_ = false;
};

TEST(KitDemo, DrivenInATerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::TempDir dir;
    DemoPane pane(dir);
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Kit demonstration")) << pane.Screen();
    const auto rows = pane.Capture();
    ASSERT_GE(rows.size(), 24u);
    EXPECT_NE(rows[3].find("File  Help"), std::string::npos) << rows[3];
    EXPECT_NE(rows[9].find("zrough 1"), std::string::npos) << rows[9];
    EXPECT_EQ(pane.Log(), "kitdemo: started\n") << "the program's output goes to its log, not the screen";

    // The name field has the focus: typing edits it.
    pane.Text(" 6mm");
    EXPECT_TRUE(pane.Shows("end mill 6mm")) << pane.Screen();

    // The numeric field evaluates what is typed.
    pane.Keys({"Tab", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace"});
    pane.Text("2*3");
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Shows("6.000")) << pane.Screen();

    // The list scrolls to its current row.
    pane.Keys({"Tab", "End"});
    EXPECT_TRUE(pane.Shows("(end)")) << pane.Screen();
    EXPECT_TRUE(pane.Until([](const std::string& s) { return s.find("zrough 1 ") == std::string::npos; }));

    // The message box over the window, answered with Enter on its default button.
    pane.Keys({"Tab", "Enter"});
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("Cancel"), std::string::npos);
    pane.Keys({"Enter"});
    EXPECT_TRUE(pane.Until([](const std::string& s) { return s.find("Hello from") == std::string::npos; }));
    EXPECT_TRUE(pane.Until([&](const std::string&) { return pane.Log().find("answered 1") != std::string::npos; }));

    // The mouse: a click on the button opens the box again, a click on its Cancel answers it.
    ASSERT_TRUE(pane.ClickOn("Message   ]")) << pane.Screen();
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Cancel"));
    EXPECT_TRUE(pane.Until([&](const std::string&) { return pane.Log().find("answered 2") != std::string::npos; }))
        << pane.Screen();

    // The menu line opens from the mouse too, and its item opens the box again.
    ASSERT_TRUE(pane.ClickOn("File")) << pane.Screen();
    ASSERT_TRUE(pane.Shows("Message \u2502")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Message \u2502"));
    ASSERT_TRUE(pane.Shows("Hello from the text display.")) << pane.Screen();
    ASSERT_TRUE(pane.ClickOn("Ok"));
    EXPECT_TRUE(pane.Until([&](const std::string&) {
        const std::string log = pane.Log();
        return log.find("answered 1") != log.rfind("answered 1");
    })) << pane.Log();

    // The menu line opens from the keyboard; its Exit ends the program.
    pane.Keys({"F10", "Enter"});
    ASSERT_TRUE(pane.Shows("Exit    ")) << pane.Screen();
    pane.Keys({"Down", "Enter"});
    EXPECT_TRUE(pane.Until([&](const std::string&) { return !pane.Running(); }));
    EXPECT_NE(pane.Log().find("kitdemo: ended"), std::string::npos);
}

TEST(KitDemo, AskedForAnXWindowThatCannotOpenItRunsInTheTerminal) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    testkit::TempDir dir;
    DemoPane pane(dir, ":65000");  // no server there
    ASSERT_TRUE(pane.Started());
    ASSERT_TRUE(pane.Shows("Kit demonstration")) << pane.Screen();
    const std::string log = pane.Log();
    EXPECT_NE(log.find(": the windows are shown on the terminal\n"), std::string::npos) << log;
    EXPECT_NE(log.find(zkit::harness::x11_backend_built() ? "cannot open the X display \":65000\""
                                                          : "the X11 display is not built in"),
              std::string::npos)
        << log;
    pane.Keys({"F10", "Enter", "Down", "Enter"});
    EXPECT_TRUE(pane.Until([&](const std::string&) { return !pane.Running(); }));
}

TEST(KitDemo, DrivenInAnXWindow) {
    if (!zkit::harness::x11_backend_built()) GTEST_SKIP() << "the X11 back-end is not built";
    zkit::harness::PrivateXServer server;
    if (!server.Ok()) GTEST_SKIP() << "no X server for the test: " << server.Problem();
#if TVK_KIT_X11
    testkit::TempDir dir;
    const std::string log = dir.file("kitdemo.out");
    auto read_file = [](const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    zkit::harness::XInputSender sender(server.Name());
    ASSERT_TRUE(sender.Ok());
    zkit::harness::XClientProgram demo(server, {testkit::binary_dir() + "/tools/kitdemo", "--log", log, "--x11"});
    ASSERT_TRUE(demo.Started());
    const unsigned long window = sender.WaitForWindow("Kit demonstration");
    ASSERT_NE(window, 0u) << read_file(log);
    int width = 0, height = 0;
    ASSERT_TRUE(sender.Size(window, width, height));
    ASSERT_EQ(width % 120, 0) << "whole cells";
    ASSERT_EQ(height % 40, 0);
    const int cw = width / 120;
    const int ch = height / 40;
    auto click = [&](int column, int line) { sender.Click(window, column * cw + cw / 2, line * ch + ch / 2); };

    // All sent at once: each key and click is taken when the program has handled the one before,
    // so a click lands on the box the previous one opened.
    // Tab to the Message button, Enter opens the box, Enter answers it with its default, Ok.
    for (unsigned long key : {XK_Tab, XK_Tab, XK_Tab, XK_Return, XK_Return}) sender.Key(window, key);
    // A click on the Message button opens it again, one on its Cancel answers it.
    click(56, 9);
    click(65, 22);
    // The menu line from the keyboard: File, down to Exit.
    for (unsigned long key : {XK_F10, XK_Return, XK_Down, XK_Return}) sender.Key(window, key);
    sender.Sync();
    EXPECT_EQ(demo.Ended(), 0) << read_file(log);
    EXPECT_EQ(read_file(log), "kitdemo: the windows are shown in an X window on " + server.Name() + "\n"
                              "kitdemo: started\n"
                              "kitdemo: message box answered 1\n"
                              "kitdemo: message box answered 2\n"
                              "kitdemo: ended\n");
#endif
}

}  // namespace
