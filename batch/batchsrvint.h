// The queue server's tables: accessed by the server modules only (client commands, daemon dialogue,
// zone attribution, task file). One process-wide instance, reset by batch_server_state_reset.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/waitlist.h"
#include "foundation/cfile.h"

namespace batchsrv {

constexpr int kDemons = 32;
constexpr int kZones = 640;
constexpr int kDefaultAllowed = 20;
constexpr int kDefaultInterval = 115;

// Peer index of the message being handled, for trace lines.
constexpr int kPeerClient = -1;
constexpr int kPeerUnregistered = -3;

// Zone check matrix entries.
constexpr std::uint8_t kCheckUnknown = 0;
constexpr std::uint8_t kCheckUsable = 1;
constexpr std::uint8_t kCheckInvalid = 2;

struct DemonSlot {
    std::string host;           // daemon host name; a slot with a host is a registered daemon
    int socket = -1;            // connection kept open while the daemon waits in stand-by
    int used = 0;               // zone slots attributed to the daemon
    int allowed = kDefaultAllowed;  // zones the daemon accepts
    int kill = 0;               // kill-demon flag: 0 none, 1 asked, -1 told
    task_ptr pending;           // given to the daemon and not yet acknowledged
    int contact = 0;            // time of the daemon's last message
    int interval = kDefaultInterval;  // estimate of the daemon's contact interval in seconds
    std::vector<std::uint32_t> addresses;  // IPv4 addresses of the host (network order), resolved at registration
    bool registered() const { return !host.empty(); }
};

struct ZoneSlot {
    std::string zone;                    // work-zone directory; a slot with zone and identity is in use
    std::string key;                     // its directory key (tvk::directory_key)
    std::optional<std::string> command;  // command line given for the zone
    std::string zone_id;                 // work-zone identity
    int daemon = -1;                     // daemon slot the zone is attributed to
    int sent = 0;                        // 1 when the command was sent to the daemon
    int kill = 0;                        // 1 when a kill of the running task waits for the daemon
    task_ptr running;                    // the task running in the zone
    bool in_use() const { return !zone.empty() && !zone_id.empty(); }
};

struct State {
    std::array<DemonSlot, kDemons> demons;
    std::array<ZoneSlot, kZones> zones;
    std::array<std::array<std::uint8_t, kZones>, kDemons> check{};  // per daemon and zone slot
    std::unordered_map<std::string, std::vector<int>> zones_by_key;  // slots in use, ascending
    int zones_used = 0;
    int change_time = 0;  // the server's last state change, stamped into every reply to a client
    bool ending = false;  // set by kill-server and kill-all
    int end_wait_start = -1;  // when the server began to wait for its daemons before ending; -1 not yet
    int peer = kPeerClient;
    tvk::UniqueFile journal;  // batch.dbg, open while trace bit 8192 is set
};

State& state();

// Frees a zone slot: texts, running task, flags, and its column of the check matrix.
void free_zone_slot(int z);

// Forgets what the attribution pass saw of the tables (batch_server_state_reset).
void attribution_reset();

// The attribution pass and the task choice in use; nullptr: the server's own, which follow the queue's
// indexes. Tests and the benchmark set the plain walk of the queue, to compare with.
struct ChoiceRule {
    int (*unhandled_zones)();
    task_node* (*task_for_host)(const char* host);
};
void set_choice_rule(const ChoiceRule* rule);

// One look of the attribution pass at a queued task without daemon host: its zone attributed as
// AttributeZone does, and the task given the daemon's host. The daemon slot or AttributeZone's code;
// `stop` is set when the pass must end (no memory for the host).
int attribute_unhandled(task_node& task, bool& stop);

// One look of the task choice for a daemon (slot `me`) at a task: take it, go on with the next task, or
// end the search without a task.
enum class Look { take, next, end };
Look look_for_host(const char* host, int me, task_node& task, bool on_top);

// Closes a socket kept for stand-by (-1: none).
void close_socket(int& socket);

// Reads the message of an accepted connection into the received-message record; all of it must come
// within 8 seconds. A message of another protocol version becomes TVK_VERSION_ERROR, and one that may
// not be taken (a peer off the allow-list, a text that fills its field) is answered with an error
// reply: both give 0. Any other failure is returned.
int read_request(int socket);

// The reply header of the server: local magic, version, type, count and this host's name.
void reply_header(batch_header& reply, int type, int count);

// Copies the text into a fixed field, zero-filled; the callers' texts come from fields of that width.
template <std::size_t N>
void set_text(char (&field)[N], const std::string& text) {
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

// Appends the IPv4 addresses (network order) of a numeric address or a host name; false when it names none.
bool resolve_host(const std::string& name, std::vector<std::uint32_t>& out);

// Writes the message on the socket within the message deadline; the bytes written, and the message's
// size in total.
int write_message(int socket, const batch_header& message, int& total);

// A journal line in batch.dbg when it is open.
void journal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Forgets held and asked saves and what the save file holds (batch_server_state_reset).
void task_saves_reset();
// True when a save was asked for since the hold began or since the last call (Server_Serve_Ready).
bool take_save_asked();

// Called before each step of writing the save file with its name; a result other than 0 makes the step
// fail. The tests stop the server between steps or make one fail with it; nullptr: none.
using TaskFileStep = int (*)(const char* step);
void set_taskfile_step_hook(TaskFileStep hook);

}  // namespace batchsrv

// Releases every table, socket and task of the server and the queue lists (tests and server start).
void batch_server_state_reset();
