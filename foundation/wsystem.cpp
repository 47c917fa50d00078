/*
 * Turns a command text into a command line and runs it as a child process. TVKexec hands the text
 * to build_exec_line, which finds programs through an ExecLookup and gathers the line, traces and
 * errors in a plan; process_wait and process_start then split that line into words and spawn it.
 * Started children stay in one shared map, because a child can be reaped only once and its status
 * must be known afterwards to waiting, TVKisalive and TVKkill. run_and_wait stands apart: it
 * spawns and waits by itself and leaves the map alone.
 */
#include "foundation/wsystem.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

#include "foundation/environ.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"

extern char** environ;

namespace tvk {

namespace {

// "The command line built is at most 384 characters."
constexpr std::size_t kLineMax = 384;
// Located programs are kept in buffers of 128 characters.
constexpr std::size_t kLocatedMax = 127;
// find_in_path takes at most 381 characters.
constexpr std::size_t kFindMax = 381;
// Display names: a window station and a desktop of at most 40 characters each.
constexpr std::size_t kDisplayMax = 81;

const char* const kHostrunText = "?EXE/hostrun.exe";
const char* const kCommandProcessorText = "?/cmd.exe";
const char* const kInterpreterText = "?EXE/shellrun01.exe";

// A child this process started; kept so that "alive" ends with the child and nothing stays a zombie.
struct Child {
    bool ended = false;  // reaped
    int status = 0;      // its wait status once reaped
};

// Keyed by process id. An entry outlives its child and goes away only on reset, or is overwritten
// when process_start is given the same id again.
std::map<pid_t, Child> children;
// Serves one start: process_start clears it before calling it.
process_start_hook_fn start_hook = nullptr;
std::optional<std::string> located[3];  // by ExecProgram; empty until found
// Empty until display_id works it out; it then owns the text whose pointer display_id returns.
std::optional<std::string> display_name;

// Puts quotes around the empty word and around words with a blank or tab, so that
// split_command_line gives each back as one word: /opt/my app/x comes back whole instead of as
// /opt/my and app/x.
std::string quoted(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t") == std::string::npos) return word;
    return "\"" + word + "\"";
}

std::string with_arguments(std::string line, const std::string& arguments) {
    if (!arguments.empty()) line += " " + arguments;
    return line;
}

const char* program_text(ExecProgram p) {
    switch (p) {
        case ExecProgram::kHostrun: return kHostrunText;
        case ExecProgram::kCommandProcessor: return kCommandProcessorText;
        case ExecProgram::kInterpreter: return kInterpreterText;
    }
    return "";
}

// An unset lookup function counts as not found. The error is added to the plan here, so callers
// need only give up.
std::optional<std::string> locate(const ExecLookup& lookup, ExecProgram p, ExecPlan& plan) {
    auto found = lookup.locate ? lookup.locate(p) : std::nullopt;
    if (!found) plan.errors.push_back(std::string("TVKexec : could not locate '") + program_text(p) + "'.\n");
    return found;
}

// "%s exec -%s %s /C %s": hostrun runs the command processor on the target.
bool through_hostrun(const ExecLookup& lookup, const std::string& option, const std::string& target,
                     const std::string& arguments, ExecPlan& plan) {
    auto hostrun = locate(lookup, ExecProgram::kHostrun, plan);
    if (!hostrun) return false;
    auto processor = locate(lookup, ExecProgram::kCommandProcessor, plan);
    if (!processor) return false;
    // The target goes in as it stands, so a caller passing a path must quote it first. With option
    // fw, target a.bat and arguments "1 2" the line ends in: exec -fw, the processor, /C a.bat 1
    // 2.
    plan.line = with_arguments(quoted(*hostrun) + " exec -" + option + " " + quoted(*processor) + " /C " + target,
                               arguments);
    return true;
}

// Tells a path from a bare name by its first characters, for example ?EXE/x, ./x or C:\x. The
// empty name must be turned away first, since compare at position 1 would throw on it.
bool is_path(const std::string& name) {
    if (name.empty()) return false;
    char c = name[0];
    return c == '?' || c == '.' || c == '/' || c == '\\' || name.compare(1, 2, ":\\") == 0;
}

// Tries in this order: a path, a procedure, an executable, a batch file, and last the command
// processor with the whole command. The first match wins, so a procedure hides an executable of
// the same name.
bool resolve(const std::string& command, const ExecLookup& lookup, const std::string& option, ExecPlan& plan) {
    if (command.size() > kLineMax) {
        plan.errors.push_back("TVKexec : command longer than 384 characters refused");
        return false;
    }
    // Only the first blank separates: "copy a b" gives the name copy and the arguments "a b",
    // which are passed on uncut.
    auto blank = command.find(' ');
    std::string name = command.substr(0, blank);
    std::string arguments = blank == std::string::npos ? std::string() : command.substr(blank + 1);
    auto find = [&](const std::string& text) { return lookup.find ? lookup.find(text) : std::nullopt; };

    if (is_path(name)) {
        auto path = find(name);
        if (!path) {
            plan.errors.push_back("TVKexec : could not find '" + name + "'\n");
            return false;
        }
        if (!through_hostrun(lookup, option, quoted(*path), arguments, plan)) return false;
        plan.traces.push_back("TVKexec : " + plan.line + "\n");
        return true;
    }
    if (auto procedure = find("?PROCDATA/" + name + ".prc")) {
        auto interpreter = locate(lookup, ExecProgram::kInterpreter, plan);
        if (!interpreter) return false;
        std::string base = quoted(*interpreter) + " " + quoted(*procedure);
        plan.line = with_arguments(base, arguments);
        plan.traces.push_back("TVKexec : " + base + " " + arguments + "\n");
        return true;
    }
    if (auto program = find("?EXE/" + name + ".exe")) {
        plan.line = with_arguments(quoted(*program), arguments);
    } else if (auto batch = find("?/" + name + ".bat")) {
        if (!through_hostrun(lookup, option, quoted(*batch), arguments, plan)) return false;
    } else {
        plan.traces.push_back("TVKexec : could not find an executable file for '" + command + "'\n");
        // The whole command is the target, unquoted and with its arguments still in it, so the
        // arguments parameter stays empty. Kind -1 marks this fallback for the caller.
        if (!through_hostrun(lookup, option, command, {}, plan)) return false;
        plan.kind = -1;
    }
    plan.traces.push_back("TVKexec : " + plan.line + "\n");
    return true;
}

void record_exit(pid_t pid, int status) {
    Child& c = children[pid];
    c.ended = true;
    c.status = status;
}

// Reaps the children that have ended, so none stays a zombie.
void reap_ended() {
    for (auto& [pid, child] : children) {
        if (child.ended) continue;
        int status = 0;
        // Asks for each known id instead of any child, so that statuses other code is waiting for
        // are not taken away. A child still running gives 0 and keeps its entry unchanged.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            child.ended = true;
            child.status = status;
        }
    }
}

// Waits for a child of ours; false when it cannot be waited for.
bool wait_child(pid_t pid, int& status) {
    auto it = children.find(pid);
    // A reaped child cannot be waited for again, so its kept status answers.
    if (it != children.end() && it->second.ended) {
        status = it->second.status;
        return true;
    }
    pid_t r;
    // A signal handler may interrupt the wait while the child still runs; only that error repeats
    // the call.
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r != pid) return false;
    record_exit(pid, status);
    return true;
}

// posix_spawn attributes and file actions, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attr_);
        posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attr_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    // A copy would destroy the same attributes and actions twice.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Default signal handling and an empty mask in the child; `own_group`: a process group of its own;
    // `detached`: a session of its own and no standard streams.
    void configure(bool own_group, bool detached, bool null_streams) {
        // The flags are collected here and set once below; a mask, signal set or group stored in
        // the attributes has no effect without its flag.
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        // Ignored signals stay ignored across exec, so a parent that ignores SIGPIPE would
        // otherwise pass that on to the child.
        for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        if (detached) {
            // A new session also makes the child the leader of a new process group, so the group
            // need not be set separately.
            flags |= POSIX_SPAWN_SETSID;
        } else if (own_group) {
            flags |= POSIX_SPAWN_SETPGROUP;
            // Group 0 means a group numbered like the child itself, which is what lets TVKkill
            // reach it as -pid.
            posix_spawnattr_setpgroup(&attr_, 0);
        }
        posix_spawnattr_setflags(&attr_, flags);
        if (null_streams)
            for (int fd : {0, 1, 2})
                posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                                 0);
    }

    // Actions run in the order they were added, so the last redirection of a stream wins.
    void redirect(const StreamRedirection& r) {
        posix_spawn_file_actions_addopen(&actions_, r.fd, r.path.c_str(),
                                         O_WRONLY | O_CREAT | (r.append ? O_APPEND : O_TRUNC), 0666);
    }

    // The child's id, or -1 with errno's text in `error`.
    pid_t spawn(const std::vector<std::string>& argv, std::string& error) {
        // The pointers refer to the strings in argv, which must stay unchanged during the call.
        // argv must not be empty, as its first word names the program; both callers check this.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = -1;
        int rc = posix_spawnp(&pid, args[0], &actions_, &attr_, args.data(), environ);
        // posix_spawnp returns the error number itself instead of setting errno.
        if (rc != 0) {
            error = std::strerror(rc);
            return -1;
        }
        return pid;
    }

private:
    posix_spawnattr_t attr_;
    posix_spawn_file_actions_t actions_;
};

// A child ended by a signal has no exit code and gives -1; one that called exit(3) gives 3.
int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Signal 0 delivers nothing and only tests the id. EPERM means the process exists but may not be
// signalled by us.
bool process_exists(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// A process that has ended but is not yet reaped by its parent ("Z" in its status).
bool is_zombie(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The program name stands in parentheses and may contain some itself, so the last one counts:
    // in "42 (a) b) Z 1" the state Z lies two characters after it. An unreadable file leaves the
    // text empty and gives false.
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// find_in_path of a text: the path when the file exists.
std::optional<std::string> find_existing(const std::string& text) {
    if (text.size() > kFindMax) return std::nullopt;
    std::vector<char> buffer(text.begin(), text.end());
    // find_in_path writes its result over the text, so the buffer gets its full 385 characters,
    // zero-filled, whatever the length of the text.
    buffer.resize(kLineMax + 1, '\0');
    if (find_in_path(buffer.data(), static_cast<int>(buffer.size())) != 0) return std::nullopt;
    return std::string(buffer.data());
}

// Executables have no suffix here: a name that ends in ".exe" is also looked up without it.
std::optional<std::string> find_file(const std::string& text) {
    if (auto found = find_existing(text)) return found;
    if (text.size() > 4) {
        std::string suffix = text.substr(text.size() - 4);
        for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // "?EXE/hostrun.exe" is thus tried as written first and then as "?EXE/hostrun".
        if (suffix == ".exe") return find_existing(text.substr(0, text.size() - 4));
    }
    return std::nullopt;
}

std::optional<std::string> locate_program(ExecProgram p) {
    // A reference into the table, so that setting it below keeps the path for later calls. The
    // enumerator's value is the index and must lie in 0 to 2.
    auto& kept = located[static_cast<int>(p)];
    if (kept) return kept;
    std::optional<std::string> found;
    if (p == ExecProgram::kInterpreter) {
        // "$TVKCMD" wins only when it names an existing file.
        if (const char* configured = Wgetenv("TVKCMD"); configured && *configured)
            found = find_existing(configured);
    }
    if (!found) found = find_file(program_text(p));
    // A failed search keeps nothing, so the next call searches again.
    if (found && found->size() <= kLocatedMax) kept = found;
    // A path above 127 characters is not kept either, so it is reported as not found.
    return kept;
}

}  // namespace

ExecLookup installation_lookup() { return ExecLookup{find_file, locate_program}; }

void set_process_start_hook(process_start_hook_fn hook) { start_hook = hook; }

// Reports nothing itself: traces and errors wait in the plan for the caller. Check ok before using
// the line, since a line refused for its length is still in the plan.
ExecPlan build_exec_line(const std::string& command, int flags, const ExecLookup& lookup,
                         const std::string& hostrun_option) {
    ExecPlan plan;
    if (flags & kExecNoResolve) {
        plan.line = command;
        plan.ok = true;
        return plan;
    }
    if (flags & kExecCommandProcessor) {
        auto hostrun = locate(lookup, ExecProgram::kHostrun, plan);
        auto processor = hostrun ? locate(lookup, ExecProgram::kCommandProcessor, plan) : std::nullopt;
        if (!processor) return plan;
        plan.line = quoted(*hostrun) + " exec -fw " + quoted(*processor);
        plan.ok = true;
        return plan;
    }
    if (!resolve(command, lookup, hostrun_option, plan)) return plan;
    // Only an unset kind becomes 1; the -1 of the fallback stays.
    if (plan.kind == 0) plan.kind = 1;
    // A cut command line would run something else: refuse it.
    if (plan.line.size() > kLineMax) {
        plan.errors.push_back("TVKexec : command line longer than 384 characters refused");
        return plan;
    }
    plan.ok = true;
    return plan;
}

// Quotes group characters and are dropped, even in mid-word: a "b c"d "" gives the three words a,
// b cd and an empty one. An unclosed quote runs to the end of the line.
std::vector<std::string> split_command_line(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, in_quotes = false;
    for (char c : line) {
        if (c == '"') {
            in_quotes = !in_quotes;
            // A quote alone already starts a word; otherwise "" would vanish instead of giving an
            // empty argument.
            in_word = true;
        } else if (!in_quotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word.push_back(c);
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

int run_and_wait(const std::vector<std::string>& argv) { return run_and_wait(argv, {}); }

int run_and_wait(const std::vector<std::string>& argv, const std::vector<StreamRedirection>& redirections) {
    if (argv.empty()) return 0;
    SpawnSetup setup;
    // The child stays in the caller's process group and keeps its streams, apart from the
    // redirections added next.
    setup.configure(false, false, false);
    for (const StreamRedirection& r : redirections) setup.redirect(r);
    std::string error;
    pid_t pid = setup.spawn(argv, error);
    if (pid < 0) {
        std::fprintf(stderr, "%s: cannot run (%s)\n", argv[0].c_str(), error.c_str());
        return 127;
    }
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (r != pid) return 127;
    // Follows the shell's convention: a child ended by SIGKILL, signal 9, gives 137, and 127 above
    // stands for a program that could not be run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int process_start(const char* command_line, const char* title, int flags) {
    reap_ended();
    std::string line = command_line ? command_line : "";
    StartupRecord record;
    bool detached = flags & kExecDetached;
    if (!detached && (flags & (kExecNewConsole | kExecMinimized))) {
        record.title = title ? title : "";
        record.minimized = flags & kExecMinimized;
    }
    if (start_hook) {
        // The hook is cleared before the call, so it may install a new hook for the next start
        // without losing it. It runs even when the line turns out empty.
        process_start_hook_fn hook = start_hook;
        start_hook = nullptr;
        hook(line.c_str(), record);
    }
    auto argv = split_command_line(line);
    if (argv.empty()) return -1;
    SpawnSetup setup;
    setup.configure(true, detached, detached && !(flags & kExecInheritHandles));
    std::string error;
    pid_t pid = setup.spawn(argv, error);
    if (pid < 0) return -1;
    // A fresh entry replaces one left by an earlier child with the same id, whose ended mark would
    // otherwise be taken for this one's.
    children[pid] = Child{};
    return static_cast<int>(pid);
}

int process_wait(const char* command_line, const char* title, int flags) {
    if (flags & kExecDetached) flags &= ~(kExecNewConsole | kExecMinimized);
    int pid = process_start(command_line, title, flags);
    if (pid < 0) return -1;
    // The exit code takes precedence over plain waiting. Here -1 can mean a failed start, a failed
    // wait or an end by signal.
    if (flags & kExecExitCode) {
        int status = 0;
        return wait_child(pid, status) ? exit_code(status) : -1;
    }
    // The status is dropped; the caller gets the id of a child that has already ended. Without
    // either flag the id is returned at once.
    if (flags & kExecWait) {
        int status = 0;
        wait_child(pid, status);
    }
    return pid;
}

int TVKexec(const char* command, const char* title, int flags) {
    ExecPlan plan = build_exec_line(command ? command : "", flags, installation_lookup());
    // Traces and errors go out before the plan is judged, so a refused command still leaves its
    // messages.
    for (const auto& t : plan.traces) report_trace(t.c_str());
    for (const auto& e : plan.errors) report_error(e.c_str());
    if (!plan.ok) return -1;
    return process_wait(plan.line.c_str(), title, flags);
}

// Returns 1 for a running process, 0 for one that has ended and -1 when there is no such process.
// Asking about a child of ours may reap it, and its status is then kept in the map.
int TVKisalive(int pid) {
    if (pid <= 0) return -1;
    auto it = children.find(pid);
    if (it != children.end()) {
        // Must come before any system call: once reaped, the id may belong to another process.
        if (it->second.ended) return 0;
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == 0) return 1;
        // Reaped now, or reaped by someone else: either way our child has ended.
        record_exit(pid, status);
        return 0;
    }
    if (!process_exists(pid)) return -1;
    return is_zombie(pid) ? 0 : 1;
}

int TVKkill(int pid) {
    // To kill, 0 means the caller's own group and negative numbers mean whole groups, so such ids
    // must not get through.
    if (pid <= 0) return 0;
    auto it = children.find(pid);
    if (it != children.end()) {
        bool running = !it->second.ended && TVKisalive(pid) == 1;
        // The whole process group: hostrun, the command processor and the program it runs.
        bool group = kill(-pid, SIGKILL) == 0;
        if (running) {
            // Reaches the child even if the group could not be signalled; the wait then reaps it,
            // so no zombie remains.
            kill(pid, SIGKILL);
            int status = 0;
            wait_child(pid, status);
        }
        // Also 1 when the child had ended but other members of its group were still there to be
        // signalled.
        return running || group ? 1 : 0;
    }
    // A process we did not start is killed with its group only if it leads that group and the
    // group is not ours, as that signal would end this process too.
    bool leader = getpgid(pid) == pid && pid != getpgrp();
    return kill(leader ? -pid : pid, SIGKILL) == 0 ? 1 : 0;
}

// Moves no window; it only tells whether the process exists.
int bring_window_to_front(const char* /*window_class*/, int pid) {
    if (pid <= 0 || !process_exists(pid)) return -1;
    return 0;
}

// Takes DISPLAY, else the terminal of the first standard stream that has one, else a fixed name,
// which also replaces names above 81 characters. The pointer stays valid until reset_wsystem.
const char* display_id() {
    if (!display_name) {
        std::string name;
        if (const char* d = std::getenv("DISPLAY"); d && *d) {
            name = d;
        } else {
            for (int fd : {0, 1, 2})
                if (const char* tty = ttyname(fd)) {
                    name = tty;
                    break;
                }
        }
        if (name.empty() || name.size() > kDisplayMax) name = "Windows";
        display_name = name;
    }
    return display_name->c_str();
}

void reset_wsystem() {
    // Ended children must be reaped before the map is cleared, because their ids are lost
    // afterwards. Those still running are forgotten and from then on treated like processes of
    // others.
    reap_ended();
    children.clear();
    start_hook = nullptr;
    for (auto& l : located) l.reset();
    display_name.reset();
}

const bool state_registered =
    tvk::register_module_state("foundation/wsystem", reset_wsystem, tvk::ResetOrder::settings);

}  // namespace tvk
