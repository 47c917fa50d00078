// Batch messages: the header, the five payload records, the message types, receiving one message,
// the send and receive loops and the trace mask shared by clients, the queue server and daemons.
// The wire layout of every record is in batch/batchwire.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Message types (the header's type field).
constexpr int TVK_CMD_EXECUTE = 1;        // client -> server; server -> daemon as the task to run
constexpr int TVK_CMD_SUSPEND = 4;        // client -> server
constexpr int TVK_CMD_RESUME = 5;         // client -> server
constexpr int TVK_CMD_DEBUG = 7;          // client -> server: trace mask of a host or a zone
constexpr int TVK_CMD_LISTBYHOST = 8;     // client -> server
constexpr int TVK_CMD_LISTBYZONE = 9;     // client -> server
constexpr int TVK_CMD_KILLZONE = 10;      // client -> server
constexpr int TVK_CMD_KILLDEMON = 11;     // client -> server
constexpr int TVK_CMD_KILLSERVER = 12;    // client -> server
constexpr int TVK_CMD_KILLALL = 13;       // client -> server
constexpr int TVK_CMD_LISTHOSTS = 14;     // client -> server
constexpr int TVK_CMD_LISTZONES = 15;     // client -> server
constexpr int TVK_CMD_ZONEONTOP = 16;     // client -> server
constexpr int TVK_REPLY_ERROR = 100;      // count = result code
constexpr int TVK_REPLY_EXECUTE = 101;    // server -> client
constexpr int TVK_REPLY_OK = 102;         // count = 0 or a code
constexpr int TVK_REPLY_LISTBYHOST = 103; // server -> client
constexpr int TVK_REPLY_LISTBYZONE = 104; // server -> client
constexpr int TVK_REPLY_KILLZONE = 105;   // server -> client
constexpr int TVK_REPLY_KILLTASK = 106;   // server -> daemon
constexpr int TVK_REPLY_LISTHOSTS = 107;  // server -> client
constexpr int TVK_REPLY_LISTZONES = 108;  // server -> client
constexpr int TVK_REPLY_CHECKZONE = 109;  // server -> daemon
constexpr int TVK_REPLY_REGISTER = 110;   // server -> daemon: register again
constexpr int TVK_VERSION_ERROR = 111;    // inside the server only
constexpr int TVK_REPLY_KILLDEMON = 112;  // server -> daemon
constexpr int ASKSOMETHING = 201;         // daemon -> server
constexpr int TVK_DMN_STARTING = 203;     // daemon -> server; count = zones accepted
constexpr int TVK_DMN_ENDING = 204;       // daemon -> server
constexpr int TVK_DMN_ENDTASK = 205;      // daemon -> server
constexpr int TVK_DMN_ACKNOWLEDGE = 206;  // daemon -> server
constexpr int PING = 208;                 // daemon -> server
constexpr int TVK_DMN_CHECKZONE = 209;    // daemon -> server
constexpr int TVK_DMN_REGISTER = 210;     // daemon -> server

// Bits of a task request's flags.
constexpr int TVK_FLAG_MINIMIZED = 1;  // start the task's console minimized
constexpr int TVK_FLAG_LOGFILE = 2;    // output goes to the log file named by output, else to a display
constexpr int TVK_FLAG_PAUSED = 4;     // queue the task paused
constexpr int TVK_FLAG_STOPPED = 8;    // queue the task stopped
constexpr int TVK_FLAG_ONTOP = 16;     // set by the server when the zone was moved to the head of the queue

// Task status codes.
constexpr int TVK_TASK_NONE = 0;
constexpr int TVK_TASK_RUNNING = 1;
constexpr int TVK_TASK_READY = 2;
constexpr int TVK_TASK_FINISHED = 3;
constexpr int TVK_TASK_STOPPED = 4;
constexpr int TVK_TASK_PAUSED = 5;
constexpr int TVK_TASK_DELAYED = 6;

// The protocol version carried by every header.
inline constexpr char TVK_BATCH_VERSION[4] = "002";

// An EXECUTE record: one task to queue.
struct batch_task_request {
    std::int32_t priority = 0;   // higher runs first among ready tasks
    std::int32_t flags = 0;      // TVK_FLAG_* bits
    std::int32_t value = 0;      // user value carried unchanged
    std::int32_t display = 0;    // display code carried unchanged
    std::int32_t submitted = 0;  // submission time, seconds since 1970 (the server stores the run start here)
    std::int32_t start = 0;      // 0 none; 1 to 86400 time of day in seconds; larger: seconds since 1970
    char command[128] = {};      // the task's command line
    char zone[1024] = {};        // absolute work-zone directory
    char zone_id[9] = {};        // work-zone identity, 8 characters ("@@@@@@@@" matches any)
    char host[32] = {};          // daemon host wanted; empty: any daemon
    char output[36] = {};        // log file name or display name, at most 35 characters
};

// A task reference.
struct batch_task_ref {
    std::int32_t code = 0;  // the message type the reference belongs to
    std::int32_t value = 0; // check zone: 1 when the daemon can use the zone; elsewhere 0
    char task[128] = {};    // command line of the task
    char zone[1024] = {};   // work-zone directory
    char zone_id[12] = {};  // work-zone identity
};

// A host or zone record.
struct batch_host_zone {
    char host[32] = {};     // daemon host name
    char zone[1024] = {};   // work-zone directory
    char zone_id[12] = {};  // work-zone identity
    std::int32_t a = 0;     // per use: task status, zones used, zone state, trace mask, kill flag, refusal code
    std::int32_t b = 0;     // per use: zones allowed, number of daemons, else 0
};

// A task status line.
struct batch_task_status {
    std::int32_t status = 0;     // TVK_TASK_* code
    std::int32_t priority = 0;   // as in the request
    std::int32_t flags = 0;      // as in the request
    std::int32_t value = 0;      // as in the request
    std::int32_t display = 0;    // as in the request
    std::int32_t submitted = 0;  // as in the request
    std::int32_t start = 0;      // as in the request
    char task[128] = {};         // command line
};

// A task line of a host listing.
struct batch_task_line {
    std::int32_t status = 0;     // TVK_TASK_* code
    std::int32_t priority = 0;   // as in the request
    std::int32_t flags = 0;      // as in the request
    std::int32_t value = 0;      // as in the request
    std::int32_t display = 0;    // as in the request
    std::int32_t submitted = 0;  // as in the request
    std::int32_t start = 0;      // as in the request
    char task[128] = {};         // command line
    char zone[1024] = {};        // work-zone directory
    char zone_id[12] = {};       // work-zone identity
};

// A message: the header fields and the payload arrays it owns.
struct batch_header {
    std::int32_t magic = 0;   // batch_magic() of the sender's byte order
    std::int32_t type = 0;    // message type
    std::int32_t count = 0;   // number of payload records, or a result code
    char version[4] = {};     // "002"
    char host[32] = {};       // sender's host name
    std::int32_t time = 0;    // server replies: time of the server's last state change; 0 in requests
    std::vector<batch_task_request> requests;  // EXECUTE records
    std::vector<batch_task_ref> refs;          // task references
    std::vector<batch_host_zone> host_zones;   // host or zone records
    std::vector<batch_task_status> statuses;   // task status lines
    std::vector<batch_task_line> lines;        // task lines by host
};

// The local magic: the characters "TRVK" as an integer of this machine's byte order.
int batch_magic();

// Resets the received-message record.
void batch_header_init();
// Sets the local magic and releases the arrays; with reset also version "002", type 100, count and time 0.
// -31 for a missing record.
int batch_header_clear(batch_header* header, int reset);
// The record of the last message received.
batch_header* batch_header_get();
void batch_header_reset();

// Clears the received-message record and sizes its zero-filled arrays for a message of that type and count.
// 0; -41 out of memory; -31 unknown type.
int Initialiser_Message(int type, int count, int reset);

// Waits up to seconds (negative: without limit) for one message and reads it into the received-message
// record. 0; -24 nothing arrived in time; -25 wait error or short read; -13 protocol version error;
// -31 unrecognised type or malformed message; -41 no memory.
int Lecture_Message(int socket, int seconds);

// Send and receive loops; each returns the number of bytes transferred.
int batch_send_all(int socket, const void* buffer, int length, int peer_id);
int batch_recv_all(int socket, void* buffer, int length);

// The trace mask: trace lines go to standard output when any of their bits is set.
void batch_trace_set(int mask);
int batch_trace_get();
bool batch_trace(int bits);

// Copies source into a destination of size bytes when both are given. 0; -31 missing text; -42 too long
// (the destination is left unchanged).
int batch_strcpy(char* destination, std::size_t size, const char* source);
template <std::size_t N>
int batch_strcpy(char (&destination)[N], const char* source) {
    return batch_strcpy(destination, N, source);
}

// Replaces every run of '/' and '\' by one '/'. 0; -42 when the text is longer than capacity; -31 without a text.
int batch_path_normalise(char* path, std::size_t capacity);
