// Process execution: TVKexec finds what a command names along the installation's path lists and starts
// it; small services tell whether a process is alive, end it, and name the display. Processes are
// started from argument vectors, never through a shell; each gets its own process group, so that ending
// it ends everything it started.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tvk {

// Flags of TVKexec, process_wait and process_start (combinable).
enum ExecFlags : int {
    kExecWait = 0x0001,              // wait for the end; the result is still the process id
    kExecNoResolve = 0x0002,         // start the command line unchanged
    kExecNewConsole = 0x0004,        // a console of its own titled by the title argument
    kExecMinimized = 0x0008,         // shown minimized without activation; also a new console
    kExecDetached = 0x0010,          // no console; clears the two flags above
    kExecCommandProcessor = 0x0020,  // ignore the command, start the command processor through hostrun
    kExecInheritHandles = 0x0040,    // the caller's standard input, output and error
    kExecExitCode = 0x8000,          // wait and return the exit code instead of the process id
};

// Start-up information handed to the start hook; kept for the callers that size a console window.
struct StartupRecord {
    int x = 0, y = 0;                 // window position
    int width = 0, height = 0;        // window size
    int buffer_columns = 0;           // console screen buffer size
    int buffer_rows = 0;
    int fill_attribute = 0;           // text and background colours
    unsigned use_flags = 0;           // StartupUse bits: which fields above are meant
    std::string title;                // console title (new console only)
    bool minimized = false;           // shown minimized without activation
};
enum StartupUse : unsigned {
    kUsePosition = 1,
    kUseSize = 2,
    kUseBuffer = 4,
    kUseFillAttribute = 8,
};
// Called once, just before the next process is created, then cleared.
using process_start_hook_fn = void (*)(const char* command_line, StartupRecord& record);
void set_process_start_hook(process_start_hook_fn hook);

int TVKexec(const char* command, const char* title, int flags);
int process_wait(const char* command_line, const char* title, int flags);
int process_start(const char* command_line, const char* title, int flags);
// 1 while the process runs, 0 when it has ended, -1 when it cannot be told.
int TVKisalive(int pid);
// 1 when the process (and its process group) was ended, 0 otherwise.
int TVKkill(int pid);
// 0 when the process exists, -1 otherwise; there are no windows to raise.
int bring_window_to_front(const char* window_class, int pid);
// The display name ($DISPLAY, else the controlling terminal), or "Windows"; found once.
const char* display_id();

// How TVKexec finds things: the path search of a text such as "?EXE/x.exe" (the resolved path, or
// nothing), and the three helper programs.
enum class ExecProgram { kHostrun, kCommandProcessor, kInterpreter };
struct ExecLookup {
    std::function<std::optional<std::string>(const std::string& text)> find;
    std::function<std::optional<std::string>(ExecProgram program)> locate;
};
// The command line TVKexec runs for a command, with the reports it makes on the way.
struct ExecPlan {
    bool ok = false;                    // false: nothing is started, TVKexec gives -1
    int kind = 0;                       // 1 found; -1 found nowhere, handed whole to the command processor
    std::string line;                   // the command line to start
    std::vector<std::string> traces;    // lines for the trace hook
    std::vector<std::string> errors;    // lines for the error hook
};
// hostrun_option is hostrun's run option: "fw" runs in the foreground, "fwd" with the output going to a
// log (the batch daemon's form).
ExecPlan build_exec_line(const std::string& command, int flags, const ExecLookup& lookup,
                         const std::string& hostrun_option = "fw");
// The lookup TVKexec uses: find_in_path along the installation's path lists, the helper programs
// located once and kept ("?EXE/hostrun.exe", "?/cmd.exe", "$TVKCMD" or "?EXE/shellrun01.exe").
ExecLookup installation_lookup();

// Words of a command line: blanks separate, double quotes group (and are removed); nothing else is
// special. Shared with the stand-in programs.
std::vector<std::string> split_command_line(const std::string& line);
// Starts argv in the caller's process group and waits: its exit status, 128 + signal when killed, or
// 127 (with a message on standard error) when it cannot be started.
int run_and_wait(const std::vector<std::string>& argv);
// A standard stream of the child sent to a file instead of the caller's.
struct StreamRedirection {
    int fd = 1;            // 1 output, 2 errors
    std::string path;      // "/dev/null" for the null device
    bool append = false;   // written after the file's end, else the file is replaced
};
// The same with the child's streams redirected; a file that cannot be opened is a start failure.
int run_and_wait(const std::vector<std::string>& argv, const std::vector<StreamRedirection>& redirections);

// Forgets the located programs, the display name, the start hook and the children (tests).
void reset_wsystem();

}  // namespace tvk
