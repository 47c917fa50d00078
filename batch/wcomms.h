// A daemon's child processes: each task runs as a child in one of 20 slots. A console child writes
// where the daemon writes (or, with a log, appends to the log in its zone); a pipe child's standard
// input, output and error are pipes held by the daemon, and the echo program ttyshow shows its output.
// The daemon sends lines to a pipe child, copies its output to the echo program, stops it with the
// line "@KILL@", and lets a stopping child finish within a countdown before it is ended.
//
// Every child starts from an argument vector (task_command_argv), in its zone with TVKZONE and TMPAUTO
// set in its own environment, in a process group of its own, and ends when the daemon dies, so that no
// run goes on in a zone the server may give to another daemon. A task's whole group ends with it: the
// task runs under a small leader, the daemon's direct child, that ends the group (SIGTERM, then SIGKILL
// after a grace period) when the daemon dies, and what the task left in it when the task ends; the
// leader ends once its group has. The daemon records the groups in a file of its own, so that a run
// of it that starts can end the groups of an earlier one that nothing ended.
#pragma once

constexpr int TVK_CHILD_SLOTS = 20;
constexpr int TVK_DYING_SLOTS = 20;

// Flags of RunClient.
constexpr int TVK_RUN_MINIMIZED = 1;
constexpr int TVK_RUN_LOGFILE = 2;

// Resets the slots and the dying list; an array of 20 integers, when given, is set to -1.
void wcomms_init(int* caller);
// The slot the task runs in; -24 when no slot is free, -1 when it could not start (refused command,
// zone that is not a directory, log name that is not a plain file name). Kind 1: console child.
int RunClient(const char* command, const char* zone, const char* log, int flags, int spare, int kind);
// 1 started, 0 not. Both run in the daemon's current directory and environment.
int CreateTermChild(const char* command, int slot, const char* title, int minimized, const char* log_path);
int CreateChild(const char* command, int slot);
int CreateTermProcess(const char* echo_command, const char* title, int slot, int minimized, const char* log_path);

// Bytes written, -13 without pipes, -26 nothing written. A newline is added when the text has none.
int SendMessage(int slot, const char* text);
// Reads what waits (at most size - 1 bytes) into the buffer and copies it to the echo program. The
// number of bytes; -13 without pipes; -1 when the waiting size cannot be read; -25; -26.
int child_read_output(int slot, char* buffer, int size);
// Closes the pipes, sends "@KILL@" to the echo program, frees the slot. 0, or -1 when a step failed.
int EndClient(int slot);
// Ends the echo program within the seconds; 1 when it had to be killed, else 0.
int WaitTermOut(int slot, int seconds);
// Asks the child to end (SIGTERM to its group), then EndClient.
int kill_console_child(int slot);
// 1 when the running child moved to the dying list with the countdown, else 0.
int child_to_dying(int slot, int countdown);
// Serves the dying list; 1 when a dying child still produced output.
int Dying_Process();
void dying_kill_all();
// While bytes wait on the output, copies them to the target (-1: discarded). 1 when anything was read.
int Communication_Active(int output, int target, int descriptor);
// The length, -11 no handle, -24 a write failed, -26 at the tenth write that wrote nothing.
int handle_write_all(int handle, const char* data, int length);
// 1 running, 0 ended, -1 not a child of ours.
int process_handle_state(int pid);
void child_wait(int slot);
int child_wait_or_kill(int slot, int seconds);

int child_alive(int slot);
int child_active(int slot);
int child_has_pipes(int slot);
int child_state(int slot);
void child_set_state(int slot, int value);
// The pid of the slot's child: a task's leader, which ends once the task's group has.
int child_pid(int slot);
// The process group of the slot's task; -1 without child.
int child_group(int slot);
int dying_count();

void wcomms_verbose(int flag);
// Prints the text with errno's text.
void win32_error_text(const char* text);
void verbose_error_text(const char* text);

// Ends every child, echo program and dying child, and forgets them (daemon exit, tests).
void wcomms_reset();

// Records the process groups of the tasks from now on in the file ("<boot id> <group> <start>" a
// line), rewritten at every start and end; nullptr: nowhere. 0, or -21 when it cannot be written.
int wcomms_group_file(const char* path);
// Ends every group the file names that is still there and is the one recorded (SIGTERM, then SIGKILL
// after the grace period) and empties the file: the groups a killed run of the daemon left. How many.
int end_left_groups(const char* path);
