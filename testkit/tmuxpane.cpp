#include "testkit/tmuxpane.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testkit {

ProgramRun run_program(const std::vector<std::string>& args, bool capture) {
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
    ProgramRun result;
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

bool have_tmux() { return run_program({"tmux", "-V"}).status == 0; }

namespace {
// One server per pane, so that panes of tests running at once never meet.
std::string next_socket() {
    static std::atomic<int> count{0};
    return "tvk-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}
}  // namespace

TmuxPane::TmuxPane(const std::vector<std::string>& program, const std::string& directory, int columns, int lines)
    : socket_(next_socket()) {
    // The pane stays after the program's end, with its exit status: set before the program starts.
    std::vector<std::string> args{"tmux", "-L", socket_, "-f", "/dev/null", "start-server", ";",
                                  "set-option", "-g", "remain-on-exit", "on", ";",
                                  "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(lines)};
    if (!directory.empty()) args.insert(args.end(), {"-c", directory});
    args.insert(args.end(), program.begin(), program.end());
    started_ = run_program(args, false).status == 0;
}

TmuxPane::~TmuxPane() { run_program({"tmux", "-L", socket_, "kill-server"}); }

std::vector<std::string> TmuxPane::Capture() const {
    std::vector<std::string> rows;
    std::istringstream in(run_program({"tmux", "-L", socket_, "capture-pane", "-p"}).out);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

std::string TmuxPane::Screen() const {
    std::string all;
    for (const auto& r : Capture()) all += r + "\n";
    return all;
}

void TmuxPane::Keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args{"tmux", "-L", socket_, "send-keys"};
    args.insert(args.end(), keys.begin(), keys.end());
    run_program(args);
}

void TmuxPane::Text(const std::string& text) const { run_program({"tmux", "-L", socket_, "send-keys", "-l", text}); }

bool TmuxPane::ClickOn(const std::string& text) const {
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
        run_program(args);
        return true;
    }
    return false;
}

bool TmuxPane::Until(const std::function<bool(const std::string&)>& test) const {
    for (int attempt = 0; attempt < 3000; ++attempt)
        if (test(Screen())) return true;
    return false;
}

bool TmuxPane::Shows(const std::string& text) const {
    return Until([&](const std::string& s) { return s.find(text) != std::string::npos; });
}

std::string TmuxPane::Pane(const std::string& format) const {
    std::string out = run_program({"tmux", "-L", socket_, "display-message", "-p", format}).out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

void TmuxPane::Reap() const {
    // Now and then the server misses the SIGCHLD of the pane's program, which then stays a zombie
    // and its pane alive: the server, ours alone, is told again.
    const std::string pid = Pane("#{pane_pid}");
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (pid.empty() || !std::getline(stat, line)) return;
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos || line.compare(end, 3, ") Z") != 0) return;
    const std::string server = Pane("#{pid}");
    if (!server.empty()) ::kill(static_cast<pid_t>(std::stol(server)), SIGCHLD);
}

bool TmuxPane::Running() const {
    if (run_program({"tmux", "-L", socket_, "has-session"}).status != 0) return false;
    Reap();
    return Pane("#{pane_dead}") == "0";
}

int TmuxPane::ExitStatus() const {
    // The pane is dead once the terminal is closed; its status follows when the process is reaped.
    for (int attempt = 0; attempt < 3000; ++attempt) {
        if (Pane("#{pane_dead}") == "1") {
            if (const std::string status = Pane("#{pane_dead_status}"); !status.empty()) return std::stoi(status);
            if (!Pane("#{pane_dead_signal}").empty()) return -1;
        }
        Reap();
    }
    return -1;
}

}  // namespace testkit
