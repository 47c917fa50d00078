/*
 * Runs a program in a detached tmux pane so that tests can type into it, click on it and read its
 * screen. Each pane has its own tmux server, named by a socket, and each action is a separate tmux
 * command started through run_program. The program runs under a small runner that leaves the exit
 * status in a file of a temporary directory; Running and ExitStatus look there. Waiting is done by
 * polling up to a shared deadline.
 */
#include "testkit/tmuxpane.h"

#include "testkit/testkit.h"

#include <chrono>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <cstdio>
#include <sstream>

// POSIX leaves this declaration to the program; it hands the caller's environment on to the child.
extern char** environ;

namespace testkit {

ProgramRun run_program(const std::vector<std::string>& args, bool capture) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added, so the pipe has to be
    // copied to standard output before its own descriptors are closed.
    if (capture) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    // The strings are not copied: args has to stay alive until the spawn, and must not be empty,
    // since argv[0] names the program.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ProgramRun result;
    char buffer[4096];
    // Reading ends once no write end is open, which is why the parent has just closed its own;
    // otherwise this loop would wait for ever.
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    // No child was started, so there is nothing to wait for and the status keeps its default.
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

bool have_tmux() { return run_program({"tmux", "-V"}).status == 0; }

namespace {
// One server per pane, so that panes of tests running at once never meet.
std::string next_socket() {
    // The process id keeps test programs apart, the counter the panes within one: tvk-4711-0, then
    // tvk-4711-1.
    static std::atomic<int> count{0};
    return "tvk-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
}
}  // namespace

TmuxPane::TmuxPane(const std::vector<std::string>& program, const std::string& directory, int columns, int lines)
    : socket_(next_socket()) {
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/tvkpane.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    statusDir_ = pattern;
    // The pane stays after the program's end, so that its last screen can still be read.
    std::vector<std::string> args{"tmux", "-L", socket_, "-f", "/dev/null", "start-server", ";",
                                  "set-option", "-g", "remain-on-exit", "on", ";",
                                  "new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(lines)};
    if (!directory.empty()) args.insert(args.end(), {"-c", directory});
    args.insert(args.end(), {binary_dir() + "/testkit/tvk_exitfile", statusDir_ + "/status"});
    args.insert(args.end(), program.begin(), program.end());
    // The commands go in one call, because the option must be set before a program that ends at
    // once can take its pane away. Capture is off, so the server that stays behind does not hold
    // the pipe as its standard output.
    started_ = run_program(args, false).status == 0;
}

TmuxPane::~TmuxPane() {
    run_program({"tmux", "-L", socket_, "kill-server"});
    if (!statusDir_.empty()) {
        // The directory must be empty before rmdir can remove it.
        std::remove((statusDir_ + "/status").c_str());
        ::rmdir(statusDir_.c_str());
    }
}

namespace {

// Blank rows are kept, so an index is also the line on the screen: "a\n\nb\n" gives a, an empty
// row and b.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
}

}  // namespace

std::vector<std::string> TmuxPane::Capture() const {
    return lines_of(run_program({"tmux", "-L", socket_, "capture-pane", "-p"}).out);
}

// With -e the rows contain escape sequences for colours and attributes, which can fall in the
// middle of a word.
std::vector<std::string> TmuxPane::CaptureStyled() const {
    return lines_of(run_program({"tmux", "-L", socket_, "capture-pane", "-p", "-e"}).out);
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

// With -l the text is typed letter by letter, where Keys would take a word such as Enter as the
// key.
void TmuxPane::Text(const std::string& text) const { run_program({"tmux", "-L", socket_, "send-keys", "-l", text}); }

// Clicks the first match on the screen as it is now, without waiting; a caller who expects the
// text to appear should use Shows first.
bool TmuxPane::ClickOn(const std::string& text) const {
    const auto rows = Capture();
    for (std::size_t line = 0; line < rows.size(); ++line) {
        const std::size_t at = rows[line].find(text);
        if (at == std::string::npos) continue;
        int column = 0;  // in characters: the frame is drawn in multi-byte characters
        // Continuation bytes of UTF-8 begin with the bits 10 and are skipped, so a three-byte
        // frame character counts as one column.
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

namespace {

// How long a test waits for the program in the pane: a bound on the wait, not a measure. A loaded
// machine (a sanitizer build among many tests) can take seconds to draw a screen.
bool before_deadline(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::steady_clock::now() - start < std::chrono::seconds(120);
}

}  // namespace

bool TmuxPane::Until(const std::function<bool(const std::string&)>& test) const {
    for (const auto start = std::chrono::steady_clock::now(); before_deadline(start);)
        if (test(Screen())) return true;
    return false;
}

bool TmuxPane::Shows(const std::string& text) const {
    return Until([&](const std::string& s) { return s.find(text) != std::string::npos; });
}

namespace {

// The status the runner wrote, or nullopt while there is none.
std::optional<int> written_status(const std::string& dir) {
    std::FILE* f = std::fopen((dir + "/status").c_str(), "r");
    if (!f) return std::nullopt;
    int status = -1;
    const bool read = std::fscanf(f, "%d", &status) == 1;
    std::fclose(f);
    // A file that exists but holds no number yet counts as no status, so the callers go on
    // polling.
    return read ? std::optional<int>(status) : std::nullopt;
}

}  // namespace

bool TmuxPane::Running() const {
    // The session outlives the program because the pane remains, so has-session alone would not
    // show that it ended.
    return started_ && !written_status(statusDir_) && run_program({"tmux", "-L", socket_, "has-session"}).status == 0;
}

// Waits for the program to end; -1 also stands for a pane that never started or a wait that ran
// out.
int TmuxPane::ExitStatus() const {
    if (!started_) return -1;
    for (const auto start = std::chrono::steady_clock::now(); before_deadline(start);)
        if (const std::optional<int> status = written_status(statusDir_)) return *status;
    return -1;
}

}  // namespace testkit
