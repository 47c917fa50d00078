#include "batch/wcomms.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch/taskcmd.h"
#include "foundation/clock.h"
#include "foundation/modstate.h"

extern char** environ;

namespace {

constexpr char kKillLine[] = "@KILL@\n";
constexpr int kMaxDelta = 5;
constexpr int kKillGrace = 5;
constexpr int kEmptyWrites = 10;
constexpr std::size_t kTitleMax = 256;
constexpr int kChunk = 4096;
// A child that writes without pause must not hold the daemon in one drain.
constexpr int kDrainRounds = 16;
// A task's group gets this long to end on SIGTERM before SIGKILL, and as long again after it.
constexpr int kGroupGraceMs = 5000;
constexpr int kGroupPollMs = 20;

struct Slot {
    int state = 0;          // 1 while the slot runs a child
    int output = -1;        // daemon's read end of the child's output pipe (standard output and error)
    int input = -1;         // daemon's write end of the child's input pipe
    int terminal = -1;      // daemon's write end of the echo program's input pipe
    int pid = -1;           // child's process id (leader of its process group)
    int terminal_pid = -1;  // the echo program's process id
    int echo = -1;          // -1 free, 0 without echo program, 1 with; a console child holds 0
    std::string title;      // the task's title
};

struct Dying {
    int pid = -1;
    int countdown = 0;  // seconds left before "@KILL@"
    int output = -1;
    int input = -1;
};

std::array<Slot, TVK_CHILD_SLOTS> slots;
std::array<Dying, TVK_DYING_SLOTS> dying;
int dying_used = 0;
std::set<int> ended;         // children of ours already reaped
std::set<int> unreaped;      // children let go that may still run: ended at reset, reaped on the way
bool verbose = false;
std::int64_t last_service = -1;

bool valid(int slot) { return slot >= 0 && slot < TVK_CHILD_SLOTS; }

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void vtrace(const char* format, const char* a = "", const char* b = "") {
    if (verbose) std::printf(format, a, b);
}

// The environment of a child: the daemon's, with the variables given replaced.
std::vector<std::string> child_environment(const std::vector<std::string>& set) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = std::any_of(set.begin(), set.end(),
                                    [&](const std::string& s) { return s.compare(0, name.size() + 1, name + "=") == 0; });
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

// How a child starts: its directory and environment (none: the daemon's), its standard streams, and
// whether it is a task, which runs under a leader of its own.
struct Launch {
    std::string cwd;
    std::vector<std::string> env;
    bool own_env = false;
    int fds[3] = {-1, -1, -1};  // -1: /dev/null for input, the daemon's own for output and error
    bool lead = false;
};

// The process group of each task, by the pid of its leader, as the group file records it.
struct TaskGroup {
    int group = -1;
    unsigned long long start = 0;  // the group leader's start time, in clock ticks since boot
};
std::map<int, TaskGroup> task_groups;
std::string group_file;  // where they are recorded; empty: nowhere

// The child's side once forked, all of it async-signal-safe: its streams, its directory, the program.
// A failure to start is written to `report` as errno.
[[noreturn]] void exec_child(char** args, char** envp, const Launch& launch, int null_fd, int report) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1}) signal(s, SIG_DFL);
    int fds[3];
    for (int i = 0; i < 3; ++i) fds[i] = launch.fds[i] >= 0 ? launch.fds[i] : (i == 0 ? null_fd : i);
    // Move the sources above 2 first, so that one dup2 cannot overwrite another's source.
    for (int i = 0; i < 3; ++i)
        if (fds[i] >= 0 && fds[i] <= 2 && fds[i] != i) fds[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
    for (int i = 0; i < 3; ++i)
        if (fds[i] >= 0 && fds[i] != i) dup2(fds[i], i);
    int err = 0;
    if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) err = errno;
    if (!err) {
        if (launch.own_env) execve(args[0], args, envp);
        else execv(args[0], args);
        err = errno;
    }
    ssize_t w = write(report, &err, sizeof err);
    (void)w;
    _exit(127);
}

volatile std::sig_atomic_t leader_told = 0;
void on_leader_told(int) { leader_told = 1; }
void on_child(int) {}

bool group_exists(pid_t group) { return kill(-group, 0) == 0 || errno == EPERM; }

void reap_any() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Waits up to the time for the group to be gone, reaping what it leaves to its leader.
bool wait_group_gone(pid_t group, int ms) {
    const std::int64_t end = tvk::clock_now_ms() + ms;
    for (;;) {
        reap_any();
        if (!group_exists(group)) return true;
        if (tvk::clock_now_ms() >= end) return false;
        tvk::clock_sleep_ms(kGroupPollMs);
    }
}

// The leader of a task: it starts the task in a process group of its own and stays until the whole
// group has ended. When the daemon dies (or asks with SIGTERM) it ends the group, SIGTERM then SIGKILL
// after a grace period; when the task itself ends it ends what the task left in its group. Its exit
// status is the task's. It holds none of the daemon's descriptors, so that a connection of the daemon
// does not outlive it here. Its report to the daemon: the task's pid and the errno of a failed start.
[[noreturn]] void lead_task(char** args, char** envp, const Launch& launch, int null_fd, pid_t daemon, int report) {
    // A process of its own: its waits for the group are real time whatever clock the daemon was
    // given (a replaced clock's time stands still here, and the grace would pass at once).
    tvk::set_clock(nullptr);
    struct sigaction told {};
    told.sa_handler = on_leader_told;
    sigaction(SIGUSR1, &told, nullptr);
    sigaction(SIGTERM, &told, nullptr);
    struct sigaction child {};
    child.sa_handler = on_child;
    sigaction(SIGCHLD, &child, nullptr);
    for (int s : {SIGINT, SIGHUP, SIGPIPE}) signal(s, SIG_IGN);
    sigset_t watched, waiting;
    sigemptyset(&watched);
    for (int s : {SIGUSR1, SIGTERM, SIGCHLD}) sigaddset(&watched, s);
    sigprocmask(SIG_BLOCK, &watched, &waiting);
    for (int s : {SIGUSR1, SIGTERM, SIGCHLD}) sigdelset(&waiting, s);
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    // What the task leaves behind comes to the leader, which reaps it.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (getppid() != daemon) _exit(127);
    int started[2];
    int message[2] = {-1, 0};
    if (pipe2(started, O_CLOEXEC) != 0) {
        message[1] = errno;
        ssize_t w = write(report, message, sizeof message);
        (void)w;
        _exit(127);
    }
    const pid_t task = fork();
    if (task == 0) {
        ::close(started[0]);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        exec_child(args, envp, launch, null_fd, started[1]);
    }
    ::close(started[1]);
    message[0] = task;
    if (task < 0) {
        message[1] = errno;
    } else {
        setpgid(task, task);  // both sides, so the group exists before anyone signals it
        ssize_t n;
        while ((n = ::read(started[0], &message[1], sizeof message[1])) < 0 && errno == EINTR) {
        }
        if (n <= 0) message[1] = 0;
    }
    ::close(started[0]);
    ssize_t w = write(report, message, sizeof message);
    (void)w;
    ::close(report);
    if (null_fd >= 0) {
        for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
    }
    close_range(3, ~0U, 0);
    if (task < 0 || message[1] != 0) {
        if (task > 0) waitpid(task, nullptr, 0);
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (;;) {
        pid_t r;
        while ((r = waitpid(-1, &status, WNOHANG)) > 0)
            if (r == task) ended = true;
        if (ended || leader_told) break;
        sigsuspend(&waiting);
    }
    if (!ended) status = SIGTERM;
    if (group_exists(task)) {
        kill(-task, SIGTERM);
        if (!wait_group_gone(task, kGroupGraceMs)) {
            kill(-task, SIGKILL);
            wait_group_gone(task, kGroupGraceMs);
        }
    }
    reap_any();
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (status & 0x7f));
}

std::string boot_id() {
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// The fields of /proc/<pid>/stat after the command's closing parenthesis; empty when there is none.
std::vector<std::string> stat_fields(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(in, text);
    const auto close = text.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos) return fields;
    std::istringstream rest(text.substr(close + 1));
    for (std::string f; rest >> f;) fields.push_back(f);
    return fields;
}

// In clock ticks since boot; 0 when the process is not there.
unsigned long long process_start(int pid) {
    const std::vector<std::string> f = stat_fields(pid);
    return f.size() > 19 ? std::strtoull(f[19].c_str(), nullptr, 10) : 0;
}

// A process of the group that has not ended (zombies have).
bool group_has_live_member(int group) {
    DIR* proc = opendir("/proc");
    if (!proc) return group_exists(group);
    bool live = false;
    while (dirent* e = readdir(proc)) {
        if (!std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
        const std::vector<std::string> f = stat_fields(std::atoi(e->d_name));
        if (f.size() > 2 && std::atoi(f[2].c_str()) == group && f[0] != "Z" && f[0] != "X") {
            live = true;
            break;
        }
    }
    closedir(proc);
    return live;
}

// Rewrites the group file whole, beside it then renamed: a daemon killed at any time leaves a list.
void write_group_file() {
    if (group_file.empty()) return;
    const std::string temporary = group_file + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        const std::string boot = boot_id();
        for (const auto& [leader, g] : task_groups)
            if (g.group > 0) out << boot << ' ' << g.group << ' ' << g.start << '\n';
        if (!out) return;
    }
    std::rename(temporary.c_str(), group_file.c_str());
}

void forget_group(int leader) {
    if (task_groups.erase(leader)) write_group_file();
}

int group_of(int pid) {
    auto it = task_groups.find(pid);
    return it == task_groups.end() ? pid : it->second.group;
}

// Starts argv[0] (a resolved path) in a process group of its own, ended when the daemon dies; a task
// under its leader, whose pid is the result. The pid, or -1 with errno set.
pid_t spawn(const std::vector<std::string>& argv, const Launch& launch) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_copy = launch.own_env ? launch.env : std::vector<std::string>();
    std::vector<char*> envp;
    for (auto& e : env_copy) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t parent = getpid();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        if (null_fd >= 0) ::close(null_fd);
        return -1;
    }
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(report[0]);
        if (launch.lead) lead_task(args.data(), envp.data(), launch, null_fd, parent, report[1]);
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        exec_child(args.data(), envp.data(), launch, null_fd, report[1]);
    }
    ::close(report[1]);
    if (null_fd >= 0) ::close(null_fd);
    if (pid < 0) {
        ::close(report[0]);
        return -1;
    }
    setpgid(pid, pid);  // both sides, so the group exists before anyone signals it
    ended.erase(pid);   // a new child may carry the id of one reaped long ago
    int message[2] = {0, 0};  // a task's pid from its leader, then errno; a plain child's errno only
    char* at = reinterpret_cast<char*>(message) + (launch.lead ? 0 : sizeof message[0]);
    const std::size_t want = launch.lead ? sizeof message : sizeof message[1];
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(report[0], at + got, want - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    const bool failed = launch.lead ? (got != want || message[0] <= 0 || message[1] != 0) : got > 0;
    if (failed) {
        int status = 0;
        waitpid(pid, &status, 0);
        ended.insert(pid);
        errno = message[1] ? message[1] : ECHILD;
        return -1;
    }
    if (launch.lead) {
        task_groups[pid] = TaskGroup{message[0], process_start(message[0])};
        write_group_file();
    }
    return pid;
}

// Ends a child and its group at once (a task: its leader and the task's group) and reaps it.
void end_group(int pid) {
    if (pid <= 0) return;
    const int group = group_of(pid);
    kill(-group, SIGKILL);
    if (group != pid) kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    if (!ended.count(pid)) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ended.insert(pid);
    }
    unreaped.erase(pid);
    forget_group(pid);
}

void reap_unreaped() {
    for (auto it = unreaped.begin(); it != unreaped.end();)
        it = process_handle_state(*it) == 1 ? std::next(it) : unreaped.erase(it);
}

// Output pipe and input pipe of a pipe child; the daemon's ends close on exec and never block.
bool make_pipe(int fds[2], int daemon_end) {
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    fcntl(fds[daemon_end], F_SETFL, fcntl(fds[daemon_end], F_GETFL) | O_NONBLOCK);
    return true;
}

// The bytes waiting in a pipe, -1 when that cannot be asked.
int waiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// "The log name is a plain file name": no blank, separator, drive mark, parent or variable.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name.size() <= 35 && name.find_first_of(" \t\\/:$") == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::string task_title(const std::string& zone, int slot, const std::string& command) {
    const std::string number = std::string("[").append(std::to_string(slot + 1)).append("]");
    std::string title = zone + " " + number + " " + command;
    if (title.size() <= kTitleMax) return title;
    title = zone + " " + number;
    if (title.size() <= kTitleMax) return title;
    return zone.substr(0, kTitleMax);
}

Launch current_launch;  // set by RunClient for the children it starts

int start_console(const char* command, int slot, const char* title, const char* log_path) {
    Slot& s = slots[static_cast<std::size_t>(slot)];
    std::vector<std::string> argv;
    const int rc = task_command_argv(command ? command : "", log_path != nullptr, argv);
    if (rc != 0) {
        std::printf("CreateTermChild : %s not found\n", command ? command : "");
        return 0;
    }
    Launch launch = current_launch;
    launch.lead = true;
    int log = -1;
    if (log_path) {
        log = ::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (log < 0) {
            win32_error_text("CreateTermChild : open log");
            return 0;
        }
        launch.fds[1] = launch.fds[2] = log;
    }
    const pid_t pid = spawn(argv, launch);
    if (log >= 0) ::close(log);
    if (pid < 0) {
        std::printf("Client %d : process not created (%s)\n", slot, std::strerror(errno));
        s.state = 0;
        s.pid = -1;
        return 0;
    }
    if (verbose) std::printf("[%s] Process %d created !\n", log_path ? "LOGFILE" : "CONSOLE", pid);
    s = Slot{};
    s.state = 1;
    s.pid = pid;
    s.echo = 0;  // a console child holds its slot until it ends
    s.title = title ? title : "";
    return 1;
}

int start_pipe_child(const char* command, int slot) {
    Slot& s = slots[static_cast<std::size_t>(slot)];
    std::vector<std::string> argv;
    if (task_command_argv(command ? command : "", false, argv) != 0) {
        std::printf("CreateChild : %s not found\n", command ? command : "");
        return 0;
    }
    int out[2], in[2];
    if (!make_pipe(out, 0)) {
        verbose_error_text("CreateChild : CreatePipe (stdout)");
        return 0;
    }
    if (!make_pipe(in, 1)) {
        verbose_error_text("CreateChild : CreatePipe (stdin)");
        ::close(out[0]);
        ::close(out[1]);
        return 0;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    Launch launch = current_launch;
    launch.lead = true;
    launch.fds[0] = in[0];
    launch.fds[1] = launch.fds[2] = out[1];
    const pid_t pid = spawn(argv, launch);
    ::close(out[1]);
    ::close(in[0]);
    if (verbose) std::printf("Create Child [%s] is %s\n", command, pid > 0 ? "TRUE" : "FALSE");
    if (pid < 0) {
        ::close(out[0]);
        ::close(in[1]);
        s.state = 0;
        s.echo = -1;
        return 0;
    }
    s.state = 1;
    s.echo = 0;
    s.pid = pid;
    s.output = out[0];
    s.input = in[1];
    return 1;
}

}  // namespace

void wcomms_init(int* caller) {
    wcomms_reset();
    // A write to a child that has gone must fail, not end the daemon.
    signal(SIGPIPE, SIG_IGN);
    if (caller) std::fill(caller, caller + TVK_CHILD_SLOTS, -1);
}

int RunClient(const char* command, const char* zone, const char* log, int flags, int /*spare*/, int kind) {
    int slot = -1;
    for (int i = 0; i < TVK_CHILD_SLOTS; ++i)
        if (slots[static_cast<std::size_t>(i)].echo == -1 && slots[static_cast<std::size_t>(i)].state == 0) {
            slot = i;
            break;
        }
    if (slot < 0) return -24;
    char absolute[PATH_MAX];
    if (!zone || !realpath(zone, absolute)) {
        verbose_error_text("RunClient : zone directory");
        return -1;
    }
    std::string log_path;
    if (flags & TVK_RUN_LOGFILE) {
        if (!log || !plain_file_name(log)) {
            std::printf("RunClient : log name refused (%s)\n", log ? log : "");
            return -1;
        }
        log_path = std::string(absolute) + "/" + log;
    }
    const std::string title = task_title(zone, slot, command ? command : "");
    current_launch = Launch{};
    current_launch.cwd = absolute;
    current_launch.own_env = true;
    current_launch.env = child_environment({std::string("TVKZONE=") + absolute + "/", "TMPAUTO="});
    const char* log_arg = log_path.empty() ? nullptr : log_path.c_str();
    bool running;
    if (kind == 1) {
        running = start_console(command, slot, title.c_str(), log_arg) == 1;
        if (!running) std::printf("RunClient : CreateTermChild failed\n");
    } else {
        running = start_pipe_child(command, slot) == 1;
        if (!running) {
            std::printf("RunClient : CreateChild failed\n");
        } else if (CreateTermProcess("ttyshow", title.c_str(), slot, flags & 3, log_arg) != 1) {
            std::printf("RunClient : CreateTerm failed\n");
        }
    }
    current_launch = Launch{};
    vtrace("%s is %s\n", command ? command : "", running ? "running" : "not running");
    if (!running) return -1;
    slots[static_cast<std::size_t>(slot)].title = title;
    return slot;
}

int CreateTermChild(const char* command, int slot, const char* title, int /*minimized*/, const char* log_path) {
    return valid(slot) ? start_console(command, slot, title, log_path) : 0;
}

int CreateChild(const char* command, int slot) { return valid(slot) ? start_pipe_child(command, slot) : 0; }

int CreateTermProcess(const char* echo_command, const char* title, int slot, int /*minimized*/,
                      const char* log_path) {
    if (!valid(slot)) return 0;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    std::vector<std::string> argv;
    if (task_command_argv(echo_command ? echo_command : "", false, argv) != 0) return 0;
    if (log_path) argv.emplace_back(log_path);
    int in[2];
    if (!make_pipe(in, 1)) {
        verbose_error_text("CreateTermProcess : CreatePipe");
        return 0;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    Launch launch = current_launch;
    launch.fds[0] = in[0];
    const pid_t pid = spawn(argv, launch);
    ::close(in[0]);
    if (verbose) std::printf("Create Term [%s] is %s\n", title ? title : "", pid > 0 ? "TRUE" : "FALSE");
    if (pid < 0) {
        ::close(in[1]);
        s.echo = 0;
        return 0;
    }
    s.terminal = in[1];
    s.terminal_pid = pid;
    s.echo = 1;
    return 1;
}

int SendMessage(int slot, const char* text) {
    if (!child_has_pipes(slot)) return -13;
    std::string line = text ? text : "";
    if (line.empty() || line.back() != '\n') line += '\n';
    const int n = handle_write_all(slots[static_cast<std::size_t>(slot)].input, line.data(),
                                   static_cast<int>(line.size()));
    return n > 0 ? n : -26;
}

int child_read_output(int slot, char* buffer, int size) {
    if (!child_has_pipes(slot)) return -13;
    if (!buffer || size <= 0) return -13;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    buffer[0] = '\0';
    const int available = waiting(s.output);
    if (available < 0) {
        s.state = 0;
        return -1;
    }
    const int want = std::min(available, size - 1);
    if (want == 0) return 0;
    ssize_t n;
    while ((n = ::read(s.output, buffer, static_cast<std::size_t>(want))) < 0 && errno == EINTR) {
    }
    if (n < 0) return -25;
    buffer[n] = '\0';
    if (s.terminal >= 0 && handle_write_all(s.terminal, buffer, static_cast<int>(n)) != n) {
        buffer[0] = '\0';
        return -26;
    }
    return static_cast<int>(n);
}

// Ends the echo program's input with the kill line; the program goes to the unreaped list.
int close_terminal(Slot& s) {
    int rc = 0;
    if (s.terminal >= 0) {
        if (handle_write_all(s.terminal, kKillLine, sizeof kKillLine - 1) != sizeof kKillLine - 1) {
            verbose_error_text("EndClient : write KILLMSG to hTerm");
            rc = -1;
        }
        if (::close(s.terminal) != 0) {
            verbose_error_text("EndClient : Close hTerm");
            rc = -1;
        }
        s.terminal = -1;
    }
    if (s.terminal_pid > 0) unreaped.insert(s.terminal_pid);
    return rc;
}

int EndClient(int slot) {
    if (!valid(slot)) return -1;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    int rc = 0;
    if (s.output >= 0 && ::close(s.output) != 0) {
        verbose_error_text("EndClient : Close hRead");
        rc = -1;
    }
    if (s.input >= 0 && ::close(s.input) != 0) {
        verbose_error_text("EndClient : Close hWrite");
        rc = -1;
    }
    s.output = s.input = -1;
    if (close_terminal(s) != 0) rc = -1;
    if (s.pid > 0) unreaped.insert(s.pid);
    s = Slot{};
    reap_unreaped();
    return rc;
}

int WaitTermOut(int slot, int seconds) {
    if (!valid(slot)) return 0;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    if (s.terminal_pid <= 0 || process_handle_state(s.terminal_pid) != 1) return 0;
    if (s.terminal >= 0) {
        if (handle_write_all(s.terminal, kKillLine, sizeof kKillLine - 1) != sizeof kKillLine - 1)
            std::printf("(WaitTermOut) Failed to send KILL message to client %d [code = %d]\n", slot, errno);
        close_fd(s.terminal);
        for (int i = 0; i < seconds && process_handle_state(s.terminal_pid) == 1; ++i) tvk::clock_sleep_ms(1000);
        if (process_handle_state(s.terminal_pid) != 1) return 0;
    }
    end_group(s.terminal_pid);
    return 1;
}

int kill_console_child(int slot) {
    if (!valid(slot)) return -1;
    const int pid = slots[static_cast<std::size_t>(slot)].pid;
    if (pid > 0 && process_handle_state(pid) == 1) kill(-group_of(pid), SIGTERM);
    return EndClient(slot);
}

int child_to_dying(int slot, int countdown) {
    if (!valid(slot)) return 0;
    Slot& s = slots[static_cast<std::size_t>(slot)];
    if (s.pid <= 0 || process_handle_state(s.pid) != 1) return 0;
    auto free_entry = std::find_if(dying.begin(), dying.end(), [](const Dying& d) { return d.pid < 0; });
    if (free_entry == dying.end()) {
        free_entry = std::min_element(dying.begin(), dying.end(),
                                      [](const Dying& a, const Dying& b) { return a.countdown < b.countdown; });
        close_fd(free_entry->output);
        close_fd(free_entry->input);
        end_group(free_entry->pid);
        *free_entry = Dying{};
        --dying_used;
    }
    free_entry->pid = s.pid;
    free_entry->countdown = countdown;
    free_entry->output = s.output;
    free_entry->input = s.input;
    ++dying_used;
    s.output = s.input = -1;
    s.pid = -1;
    close_terminal(s);
    s = Slot{};
    return 1;
}

int Dying_Process() {
    const std::int64_t now = tvk::clock_now();
    const int delta = last_service < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(now - last_service, kMaxDelta));
    if (last_service < 0 || delta > 0) last_service = now;
    int active = 0;
    for (std::size_t i = 0; i < dying.size(); ++i) {
        Dying& d = dying[i];
        if (d.pid < 0) continue;
        // The drained output goes nowhere: never back into the child's own input.
        const int drained = d.output >= 0 ? Communication_Active(d.output, -1, d.output) : 0;
        if (drained) active = 1;
        if (delta == 0) continue;
        if (process_handle_state(d.pid) != 1) {
            if (verbose) std::printf("process %zu with pid %d died by itself\n", i, d.pid);
            close_fd(d.output);
            close_fd(d.input);
            end_group(d.pid);
            d = Dying{};
            --dying_used;
            continue;
        }
        if (drained) continue;
        d.countdown -= delta;
        if (d.countdown > 0) continue;
        if (d.output < 0) {
            if (verbose) std::printf("killing updated process %zu with pid = %d\n", i, d.pid);
            close_fd(d.input);
            end_group(d.pid);
            d = Dying{};
            --dying_used;
            continue;
        }
        close_fd(d.output);
        if (d.input >= 0) {
            if (handle_write_all(d.input, kKillLine, sizeof kKillLine - 1) == sizeof kKillLine - 1) {
                if (verbose) std::printf("Sending KILL message to dying process %zu\n", i);
            } else if (verbose) {
                std::printf("Failed to send KILL message to dying process %zu [code = %d]\n", i, errno);
            }
            close_fd(d.input);
        }
        d.countdown = kKillGrace;
    }
    reap_unreaped();
    return active;
}

void dying_kill_all() {
    for (Dying& d : dying) {
        if (d.pid < 0) continue;
        close_fd(d.output);
        close_fd(d.input);
        end_group(d.pid);
        d = Dying{};
    }
    dying_used = 0;
}

int Communication_Active(int output, int target, int /*descriptor*/) {
    int any = 0;
    char buffer[kChunk];
    for (int round = 0; round < kDrainRounds; ++round) {
        const int available = waiting(output);
        if (available < 0) {
            if (verbose) std::printf("Communication_Active : fstat error\n");
            break;
        }
        if (available == 0) break;
        const ssize_t n = ::read(output, buffer, static_cast<std::size_t>(std::min(available, kChunk)));
        if (n <= 0) break;
        any = 1;
        if (verbose) std::printf("Communication_Active : %d octets\n", static_cast<int>(n));
        if (target >= 0) {
            const int w = handle_write_all(target, buffer, static_cast<int>(n));
            if (w != n) std::printf("Comm Active : Echec du transfert [code = %d, %d octets]\n", w, static_cast<int>(n));
        }
    }
    return any;
}

int handle_write_all(int handle, const char* data, int length) {
    if (handle < 0) return -11;
    int done = 0, empty = 0;
    while (done < length) {
        const ssize_t n = ::write(handle, data + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return -24;
        if (n <= 0) {
            if (++empty >= kEmptyWrites) return -26;
            tvk::clock_sleep_ms(10);
            continue;
        }
        done += static_cast<int>(n);
    }
    return length;
}

int process_handle_state(int pid) {
    if (pid <= 0) return -1;
    if (ended.count(pid)) return 0;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return 1;
    if (r == pid) {
        ended.insert(pid);
        // A leader that died before it could end its task's group (killed itself) leaves the rest of
        // the task running: it ends here, or it would run on unwatched beside the task given again.
        const int group = group_of(pid);
        if (group != pid && group_has_live_member(group)) kill(-group, SIGKILL);
        forget_group(pid);
        return 0;
    }
    return -1;
}

void child_wait(int slot) {
    while (child_alive(slot) == 1) tvk::clock_sleep_ms(1000);
}

int child_wait_or_kill(int slot, int seconds) {
    for (int i = 0; i < seconds && child_alive(slot) == 1; ++i) tvk::clock_sleep_ms(1000);
    if (child_alive(slot) != 1) return 0;
    end_group(slots[static_cast<std::size_t>(slot)].pid);
    return 1;
}

int child_alive(int slot) { return valid(slot) ? process_handle_state(slots[static_cast<std::size_t>(slot)].pid) : -1; }

int child_active(int slot) {
    if (!valid(slot)) return 0;
    const Slot& s = slots[static_cast<std::size_t>(slot)];
    return s.echo == 1 || (s.output >= 0 && s.input >= 0);
}

int child_has_pipes(int slot) {
    if (!valid(slot)) return 0;
    const Slot& s = slots[static_cast<std::size_t>(slot)];
    return s.output >= 0 && s.input >= 0;
}

int child_state(int slot) { return valid(slot) ? slots[static_cast<std::size_t>(slot)].state : 0; }

void child_set_state(int slot, int value) {
    if (valid(slot)) slots[static_cast<std::size_t>(slot)].state = value;
}

int child_pid(int slot) { return valid(slot) ? slots[static_cast<std::size_t>(slot)].pid : -1; }

int dying_count() { return dying_used; }

void wcomms_verbose(int flag) { verbose = flag != 0; }

void win32_error_text(const char* text) {
    const int e = errno;
    if (text) std::printf("\n%s (error %d) :\n\t%s\n\n", text, e, std::strerror(e));
    else std::printf("\nError %d :\n\t%s\n\n", e, std::strerror(e));
}

void verbose_error_text(const char* text) {
    if (verbose) std::fprintf(stderr, "%s -> %s\n", text, std::strerror(errno));
}

int child_group(int slot) {
    if (!valid(slot)) return -1;
    const int pid = slots[static_cast<std::size_t>(slot)].pid;
    return pid > 0 ? group_of(pid) : -1;
}

int wcomms_group_file(const char* path) {
    group_file = path ? path : "";
    write_group_file();
    if (group_file.empty()) return 0;
    struct stat st {};
    return ::stat(group_file.c_str(), &st) == 0 ? 0 : -21;
}

int end_left_groups(const char* path) {
    if (!path || !*path) return 0;
    std::ifstream in(path);
    const std::string boot = boot_id();
    int done = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string recorded_boot;
        long long group = 0;
        unsigned long long start = 0;
        if (!(fields >> recorded_boot >> group >> start) || group <= 1 || group > INT_MAX) continue;
        // Groups of an earlier boot are gone; a pid in use again by another process means that the
        // group had ended before (a pid is not given out while a group bears it).
        if (recorded_boot != boot) continue;
        const int g = static_cast<int>(group);
        const unsigned long long now_start = process_start(g);
        if (now_start != 0 && now_start != start) continue;
        if (!group_has_live_member(g)) continue;
        kill(-g, SIGTERM);
        const std::int64_t grace_end = tvk::clock_now_ms() + kGroupGraceMs;
        while (group_has_live_member(g) && tvk::clock_now_ms() < grace_end) tvk::clock_sleep_ms(kGroupPollMs);
        if (group_has_live_member(g)) {
            kill(-g, SIGKILL);
            const std::int64_t kill_end = tvk::clock_now_ms() + kGroupGraceMs;
            while (group_has_live_member(g) && tvk::clock_now_ms() < kill_end) tvk::clock_sleep_ms(kGroupPollMs);
        }
        ++done;
    }
    in.close();
    if (std::ofstream(path, std::ios::trunc)) return done;
    return done;
}

void wcomms_reset() {
    for (Slot& s : slots) {
        close_fd(s.output);
        close_fd(s.input);
        close_fd(s.terminal);
        end_group(s.pid);
        end_group(s.terminal_pid);
        s = Slot{};
    }
    dying_kill_all();
    for (int pid : std::set<int>(unreaped)) end_group(pid);
    unreaped.clear();
    ended.clear();
    task_groups.clear();
    write_group_file();
    group_file.clear();
    last_service = -1;
    verbose = false;
    current_launch = Launch{};
}

namespace {
const bool state_registered = tvk::register_module_state("batch/wcomms", wcomms_reset, tvk::ResetOrder::program);
}  // namespace
