// Task command lines: how a daemon turns the command of a task into the process it starts. The
// resolution is the process start's own (tvk::build_exec_line along the installation's path lists),
// with hostrun's option "fwd" when the output goes to a log.
//
// The daemon runs commands that come over the network, so it starts only what the resolution finds:
// a procedure, a program or a batch file of the path lists, or a path-list reference ("?X/name"). A
// name found nowhere, and a path given outright, are refused; nothing is handed to a shell.
#pragma once

#include <string>
#include <vector>

// Kinds of the last line built.
constexpr int TVK_TASK_LINE_ERROR = 0;     // a needed file was not found
constexpr int TVK_TASK_LINE_FOUND = 1;
constexpr int TVK_TASK_LINE_NOWHERE = -1;  // found nowhere: the text would go to the command processor

// Builds the command line of the text into the buffer. 0 (also for kind -1); -21 when a needed file
// cannot be found; -42 when the line does not fit the buffer (nothing is cut).
int task_command_line(const char* text, char* buffer, int size, int log);
int task_command_normal(const char* text, char* buffer, int size);
int task_command_log(const char* text, char* buffer, int size);
// The kind of the last line built.
int task_command_kind();

// The argument vector the daemon starts for a task: 0; -21 when something needed is not found; -13 when
// the daemon may not run it (found nowhere, or a path outside the path lists); -42 too long.
int task_command_argv(const std::string& text, bool log, std::vector<std::string>& argv);

// Forgets the kind of the last line (tests).
void task_command_reset();
