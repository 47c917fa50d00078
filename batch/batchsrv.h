// The queue server: its cycle of entry points, the dispatch of every received message and the client
// commands. The server program calls Server_Init once; then, per accepted connection, Server_Accept,
// Server_Make_Message and, unless the daemon was put in stand-by, Server_Send_Message; Server_End at
// the end.
//
// Trust: the server answers only peers on its allow-list, TVK_BATCH_ALLOW (addresses or host names
// separated by blanks, commas or semicolons; unset: the loopback addresses and the addresses of this
// host's name). Any other peer gets a TVK_REPLY_ERROR with -31, whatever it asked, and is logged. Received flags are masked to those a client may set, and
// negative priorities (the listings mark a running task with -1) are raised to 0.
#pragma once

#include <csignal>

#include "batch/batchmsg.h"

// Results of Server_Make_Message.
constexpr int TVK_SERVER_SEND = 0;     // send the reply
constexpr int TVK_SERVER_STANDBY = 1;  // the daemon waits in stand-by: the daemon table holds the socket
constexpr int TVK_SERVER_END = 2;      // kill-server or kill-all: answer, then end

// Works out the address, opens the listening socket (its result), resets every table and loads the
// task save file.
int Server_Init();
// Accepts one connection and reads its message within 8 seconds. The socket, or a negative code.
int Server_Accept(int listening);
// Builds the reply to the message received on the socket.
int Server_Make_Message(int socket, batch_header* reply);
// Sends the reply and closes the socket. 0, or -26 when a part failed to go out.
int Server_Send_Message(int socket, batch_header* reply);
// Saves the tasks, releases every table and closes the listening socket.
int Server_End(int listening);
// The server program's cycle between Server_Init and Server_End: the connections that wait, up to 64 at
// a time with one save before their replies, and the daemons in stand-by at least once a second, until
// a kill-server or kill-all has been answered and the daemons had their time, or *stop is set.
void Server_Serve(int listening, const volatile std::sig_atomic_t* stop);

// The client commands (every type but the daemon messages 201 to 210).
int Server_Client_Command(int socket, batch_header* reply);
// Their work, each 0 or the code of the error reply: a queued task paused or resumed; the task lines
// of a host; the task list of a zone; a zone's tasks deleted, its running task killed with `kill`; the
// registered daemons; the zones; the server's end, with every daemon's for kill-all; a message of
// another protocol version (-13) or of no known type (-31).
int Suspend_Task(const batch_task_ref& reference);
int Resume_Task(const batch_task_ref& reference);
int ListTaskByHost(const char* host, batch_header& reply);
int Server_ListByZone(const batch_host_zone& zone, batch_header& reply);
int Server_Delete_Zone(const char* zone, const char* identity, int kill, batch_header& reply);
int Make_DemonList(batch_header& reply);
int Make_ZoneList(batch_header& reply);
int Server_KillServer(batch_header& reply);
int Server_KillAll(batch_header& reply);
int Server_Version_Error(batch_header& reply);
int Server_Unknown_Message(const batch_header& message, batch_header& reply);
// The daemon messages 201 to 210; the result as Server_Make_Message's, or a negative code.
int Server_Demon_Message(int socket, batch_header* reply, const char* sender);

// Writes TVK_REPLY_KILLTASK on the daemon's stand-by connection and closes it. 1 written, -26.
int Demon_Stand_By_KillTask(int demon, const char* zone, const char* identity, const char* command);
// Writes TVK_REPLY_KILLDEMON on the daemon's stand-by connection and closes it. 1 written, else 0.
int Demon_Stand_By_KillDemon(int demon);
// The first zone slot of the daemon whose kill waits and whose zone, identity and command are set; -1.
int Zone_Kill_Pending(int demon);
// Makes the reply the task to run (TVK_CMD_EXECUTE with one record). 0, -41.
int Demon_Give_Command(batch_header* reply, const struct task_node* task);
// Re-activates the host's Stopped tasks, then those without daemon; how many.
int Restart_Task(const char* host);

// Serves every registered daemon once: notices the ones gone, answers those in stand-by with a kill,
// a zone to check or the end of the stand-by. The number of answers written. Called between messages.
int Server_Stand_By_Service();
// While the server is ending: 0 while daemons told to stop may still answer, 1 when it may end.
int Server_End_Timeout();

// The task save file "$TVKCONF/<server host>.<port>": records of 1292 bytes and nothing else.
const char* taskfile_name();
// The most tasks the server holds and saves (queued, pending at a daemon, running in a zone); a save
// file of more records is not read but set aside, and an execute beyond it is refused.
constexpr int TVK_MOST_QUEUED = 100000;
constexpr int TVK_MOST_SAVED = TVK_MOST_QUEUED + 640 + 32;

// The file's own operations. A file opened to be rewritten is written as a temporary beside it, which
// the close syncs and renames over it, so that a crash leaves the old tasks or the new ones; a file
// opened to append is written in place, and the close syncs it. Reading starts at the file's first
// record.
enum class TaskFileUse { read, rewrite, append };
// 1 when the file exists.
int taskfile_exists();
// 1 opened, 0 not.
int taskfile_open(TaskFileUse use = TaskFileUse::rewrite);
// 0, or -26 when what was written could not be made safe (the file is then as it was).
int taskfile_close();
// 0, or -21 when the file could not be removed.
int taskfile_remove();
// Writes one record of the task with the status to save. 0, -26 write failure, -12 not open, -31 no
// task, -42 a text of the task does not fit its field (the record is not written).
int taskfile_write(const struct task_node* task, int status);
// The next record that holds a task, its sender copied into the buffer (at least 32 bytes) and its
// saved status into `status` when given; records that hold none are passed over with a line each.
// nullptr at the end of the file, on a read error, when the file is not open or the buffer too small.
const struct batch_task_request* taskfile_read(char* sender, int size, int* status = nullptr);

// Saves every task: the number the file holds, or -12 (TVKCONF unset or no file), -26 when a write
// failed. Only what changed is written: records that only came behind the ones saved are appended,
// anything else rewrites the file; a save that would write what the file holds writes nothing.
int Server_Save_Tasks();
// While held, a save asked for is made once at the release, which gives its result (0 when none was
// asked). The server holds the saves while it handles messages that came in together, and answers
// them after the release, so that no reply tells of a change that is not saved yet.
void Server_Hold_Saves();
int Server_Release_Saves();
// Accepts and handles the connections waiting on the listening socket, at most `most` of them, saves
// once, then replies to each; TVK_SERVER_END when one asked the server to end, else 0. When the save
// fails, a client's command that changed tasks is answered with TVK_REPLY_ERROR -26.
int Server_Serve_Ready(int listening, int most);
// Reads the file back into the queue: the number of tasks loaded, or -27 when a file too large to read
// could not be set aside (the server must not save over it).
int Server_Load_Tasks();
// Queues one read record, keeping its daemon host until the hold of a restart ends. 0, -41.
int queue_loaded_task(const char* sender, const struct batch_task_request* request, int status);

// Spreading rules over the queue; a missing zone applies the rule to every zone that needs it.
void zone_pause_spread(const char* zone, const char* identity, const struct task_node* task);
void zone_resume_spread(const char* zone, const char* identity, const struct task_node* task);
void zone_stop_spread(const char* zone, const char* identity);
void zone_release_held(const char* zone, const char* identity);

// 2 running task; 3, 4, 5 all queued tasks Delayed, Stopped or Paused; 1 with a zone slot, 0 without;
// 6 neither slot nor tasks.
int Zone_State(const char* zone, const char* identity);

// True when the peer of the socket is on the allow-list.
bool Server_Peer_Allowed(int socket);
