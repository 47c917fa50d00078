/*
 * Builds request messages for the queue server and exchanges each one over a connection of its
 * own. The public send functions put their texts into a batch_header through small helpers, which
 * stop at the first text that does not fit, and hand it to Client_Send_Message. That function
 * encodes the message, connects, writes, and lets Lecture_Message take the reply, which callers
 * then find through batch_header_get. The state kept here between calls is the execute table:
 * batch_request_begin sizes it, batch_request_add fills its records in order, and
 * batch_request_send sends it and clears it.
 */
#include "batch/batchcli.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "batch/batchfct.h"
#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchwire.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/expand.h"

namespace {

constexpr int kFreeRecord = -99;  // flags of an execute record not filled yet
constexpr int kPeerId = -2;
constexpr int kOutputExpandCapacity = 256;
constexpr char kDefaultLog[] = "qbatch.log";

// The execute table.
struct ExecuteTable {
    batch_header header;  // TVK_CMD_EXECUTE with its records
    int fill = 0;         // next record to fill
    int n = -1;           // records in the table; -1 when there is none
} table;

void trace_sent(const batchint::TypeTrace& t, const batch_header& h) {
    if (t.send_side[0] == 'D' && batchwire::payload_of(h.type) != batchwire::Record::none)
        batchint::trace(t.send_bits, "(%s) send %d %s\n", t.send_side, h.count, t.name);
    else
        batchint::trace(t.send_bits, "(%s) send %s\n", t.send_side, t.name);
}

// A request header: local magic, version "002", the local host name, time 0.
void request_header(batch_header& h, int type, int count) {
    batch_header_clear(&h, 1);
    h.type = type;
    h.count = count;
    sock_host_name(h.host, sizeof h.host);
}

// Copies a text into its field; a missing text gives an empty field. -42 when it does not fit.
template <std::size_t N>
int set_text(char (&field)[N], const char* text) {
    return batch_strcpy(field, text ? text : "");
}

// The absolute zone directory and its identity.
template <std::size_t N, std::size_t M>
int set_zone(char (&zone)[N], char (&zone_id)[M], const char* directory) {
    if (int rc = set_text(zone, batch_full_dir(directory))) return rc;
    // The identity is read from the field just filled, not from the caller's text, so it belongs
    // to the absolute directory; the two steps cannot be swapped.
    return set_text(zone_id, workzone_number_read(zone));
}

// A host field: the given host, or the local host name for an empty one.
template <std::size_t N>
int set_host_or_local(char (&field)[N], const char* host) {
    if (host && *host) return set_text(field, host);
    sock_host_name(field, N);
    return 0;
}

std::string local_display() {
    char name[128];
    sock_host_name(name, sizeof name);
    return std::string(name) + ":0.0";
}

// The output field of an execute record: a log file name with flag 2, else a display name.
std::string output_text(const char* output, int flags) {
    std::string text = output ? output : "";
    // For a log file the default name stands in whenever the given one cannot be resolved: empty,
    // 256 characters or more with a '$' in it, failed expansion, or a '$' still left afterwards. A
    // name without '$' is returned whatever its length.
    if (flags & TVK_FLAG_LOGFILE) {
        if (text.empty()) return kDefaultLog;
        if (text.find('$') == std::string::npos) return text;
        if (text.size() >= static_cast<std::size_t>(kOutputExpandCapacity)) return kDefaultLog;
        char buffer[kOutputExpandCapacity];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        int rc = expchaine_str(buffer, kOutputExpandCapacity);
        if (rc != 0 || std::strchr(buffer, '$')) return kDefaultLog;
        return buffer;
    }
    // A text that does not start with a colon is taken as a host: "alpha" becomes "alpha:0.0",
    // while "alpha:1" stays. An empty text or one such as ":1" is not used itself; DISPLAY
    // replaces it, or the local display when DISPLAY is unset, empty or starts with '.' or '$'.
    if (!text.empty() && text[0] != ':') return text.find(':') != std::string::npos ? text : text + ":0.0";
    const char* display = Wgetenv("DISPLAY");
    if (!display || !*display || display[0] == '.' || display[0] == '$') return local_display();
    return display;
}

// Fills an execute record by the rules of the table; the record is left as it was on failure.
int fill_request(batch_task_request& out, const char* command, const char* zone, const char* host,
                 const char* output, int priority, int start, int value, int flags, int display) {
    // The values are gathered in a local record and copied out only when all texts fit, so a
    // failed batch_request_add leaves the slot marked free and can be repeated with other texts.
    batch_task_request r;
    r.priority = priority;
    r.flags = flags;
    r.value = value;
    r.display = display;
    r.start = start;
    r.submitted = static_cast<std::int32_t>(tvk::clock_now());
    if (int rc = set_text(r.command, command)) return rc;
    if (int rc = set_zone(r.zone, r.zone_id, zone)) return rc;
    if (int rc = set_text(r.output, output_text(output, flags).c_str())) return rc;
    if (int rc = set_text(r.host, host)) return rc;
    out = r;
    return 0;
}

// A non-null zone selects the zone form and host is then ignored; a null zone selects the host
// form, which carries the any-zone identity and the given or local host. Callers that mean a zone
// must therefore not pass null here.
int send_host_zone(int type, const char* host, const char* zone, int a, int seconds) {
    batch_header h;
    request_header(h, type, 1);
    h.host_zones.resize(1);
    batch_host_zone& r = h.host_zones[0];
    r.a = a;
    if (zone) {
        if (int rc = set_zone(r.zone, r.zone_id, zone)) return rc;
    } else {
        if (int rc = set_host_or_local(r.host, host)) return rc;
        set_text(r.zone_id, TVK_ANY_ZONE_ID);
    }
    return Client_Send_Message(&h, TVK_ROLE_CLIENT, seconds);
}

// Sends a header without records. count is only a number for the server here: batch_send_starting
// uses it to tell how many places the daemon has.
int send_bare(int type, int count, int role, int seconds) {
    batch_header h;
    request_header(h, type, count);
    return Client_Send_Message(&h, role, seconds);
}

int send_task_ref(int type, const char* task, const char* zone, int seconds) {
    batch_header h;
    request_header(h, type, 1);
    h.refs.resize(1);
    h.refs[0].code = type;
    if (int rc = set_text(h.refs[0].task, task)) return rc;
    if (int rc = set_zone(h.refs[0].zone, h.refs[0].zone_id, zone)) return rc;
    return Client_Send_Message(&h, TVK_ROLE_CLIENT, seconds);
}

// Unlike send_task_ref, this copies zone and identity as given instead of deriving them from a
// directory, so a daemon can return the very texts it received from the server. value is used by
// the check-zone message; the others pass 0.
int send_daemon_ref(int type, const char* task, const char* zone, const char* identity, int value,
                    int seconds) {
    batch_header h;
    request_header(h, type, 1);
    h.refs.resize(1);
    batch_task_ref& r = h.refs[0];
    r.code = type;
    r.value = value;
    if (int rc = set_text(r.task, task)) return rc;
    if (int rc = set_text(r.zone, zone)) return rc;
    if (int rc = set_text(r.zone_id, identity)) return rc;
    return Client_Send_Message(&h, TVK_ROLE_DAEMON, seconds);
}

}  // namespace

int Client_Send_Message(batch_header* header, int role, int seconds) {
    if (!header) return -31;
    const std::int64_t start = batchint::now_ms();
    if (int rc = batch_server_address()) return rc;

    // The whole message is encoded before connecting, so an encoding error returns without a
    // connection to close.
    std::vector<std::uint8_t> message(batchwire::kHeaderSize);
    batchwire::encode_header(*header, message.data());
    const batchint::TypeTrace* known = batchint::type_trace(header->type);
    // A type without a send_side counts as unknown: its header is still sent, but no payload is
    // encoded and no send is traced.
    if (known && !known->send_side) known = nullptr;
    if (!known) {
        batchint::trace(3072, "(Client_Send_Message) unknown type %d\n", header->type);
    } else if (int rc = batchwire::encode_payload(*header, message)) {
        return rc;
    }

    int s = sock_connect(batch_server_host(), batch_server_port(), role, seconds);
    if (s < 0) return s;
    const int length = static_cast<int>(message.size());
    int sent = batch_send_all(s, message.data(), length, kPeerId);
    if (sent != length) {
        batchint::trace(204, "Write error : %d / %d sent !\n", sent, length);
        sock_close(s);
        return -26;
    }
    if (known) trace_sent(*known, *header);

    int wait = -1;
    // The reply gets what the earlier steps left of the limit: with 10 seconds and 3400 ms gone, 7
    // remain. At least 1 second is kept, so with a limit of 2 and 2500 ms gone the wait is 1 and
    // the total can run slightly over. A negative limit keeps wait at -1.
    if (seconds >= 0) wait = std::max<int>(1, seconds - static_cast<int>((batchint::now_ms() - start) / 1000));
    int result = Lecture_Message(s, wait);
    // Also after a time-out: a socket handed back would be one more thing for every caller to close.
    sock_close(s);
    return result;
}

int batch_request_begin(int n) {
    // An earlier table is discarded even when n is then refused. The new n is stored last, so
    // after a failed allocation it is still -1 and both batch_request_add and batch_request_send
    // refuse to work.
    batch_request_clear();
    if (n <= 0) return -31;
    request_header(table.header, TVK_CMD_EXECUTE, n);
    try {
        batch_task_request free_record;
        free_record.flags = kFreeRecord;
        table.header.requests.assign(static_cast<std::size_t>(n), free_record);
    } catch (const std::bad_alloc&) {
        return -41;
    }
    table.n = n;
    return 0;
}

int batch_request_add(const char* command, const char* zone, const char* host, const char* output,
                      int priority, int start, int value, int flags, int display) {
    if (table.fill < 0 || table.fill >= table.n) {
        batchint::trace(1024, "Indice %d / %d invalide !\n", table.fill, table.n);
        return -31;
    }
    batch_task_request& r = table.header.requests[static_cast<std::size_t>(table.fill)];
    if (r.flags != kFreeRecord) return -24;
    if (int rc = fill_request(r, command, zone, host, output, priority, start, value, flags, display)) return rc;
    ++table.fill;
    return 0;
}

int batch_request_send(int seconds) {
    if (table.n <= 0) return -31;
    // A table with a free record is refused with -43 and kept, so the missing records can still be
    // added. Once sending has been tried the table is cleared whatever the result, and a retry
    // must start from batch_request_begin.
    for (const batch_task_request& r : table.header.requests)
        if (r.flags == kFreeRecord) return -43;
    int result = Client_Send_Message(&table.header, TVK_ROLE_CLIENT, seconds);
    batch_request_clear();
    return result;
}

void batch_request_clear() {
    batch_header_clear(&table.header, 1);
    table.fill = 0;
    table.n = -1;
}

int batch_send_execute(const char* command, const char* zone, const char* host, const char* output,
                       int priority, int start, int value, int flags, int seconds, int display) {
    batch_header h;
    request_header(h, TVK_CMD_EXECUTE, 1);
    h.requests.resize(1);
    if (int rc = fill_request(h.requests[0], command, zone, host, output, priority, start, value, flags, display))
        return rc;
    return Client_Send_Message(&h, TVK_ROLE_CLIENT, seconds);
}

int batch_send_listhosts(int seconds) { return send_bare(TVK_CMD_LISTHOSTS, 1, TVK_ROLE_CLIENT, seconds); }

int batch_server_running(const char* host, int seconds) {
    if (int rc = batch_send_listhosts(seconds)) return rc;
    const batch_header& reply = *batch_header_get();
    // The exchange itself worked, so a reply of another type, an error reply included, gives 0 and
    // not a negative code. The same goes for a list without entries.
    if (reply.type != TVK_REPLY_LISTHOSTS || reply.host_zones.empty()) return 0;
    if (!host || !*host) return 1;
    for (const batch_host_zone& r : reply.host_zones)
        if (std::strcmp(r.host, host) == 0) return 1;
    return 0;
}

int batch_send_listzones(int seconds) { return send_bare(TVK_CMD_LISTZONES, 1, TVK_ROLE_CLIENT, seconds); }

int batch_send_listbyhost(const char* host, int seconds) {
    batch_header h;
    request_header(h, TVK_CMD_LISTBYHOST, 1);
    h.host_zones.resize(1);
    if (int rc = set_text(h.host_zones[0].host, host)) return rc;
    set_text(h.host_zones[0].zone_id, TVK_ANY_ZONE_ID);
    return Client_Send_Message(&h, TVK_ROLE_CLIENT, seconds);
}

int batch_send_listbyzone(const char* zone, int seconds) {
    // A null zone becomes an empty text to stay in the zone form of send_host_zone; passed on as
    // null it would address the local host.
    return send_host_zone(TVK_CMD_LISTBYZONE, nullptr, zone ? zone : "", 0, seconds);
}

int batch_send_killzone(const char* zone, int kill_running, int seconds) {
    return send_host_zone(TVK_CMD_KILLZONE, nullptr, zone ? zone : "", kill_running, seconds);
}

int batch_send_zoneontop(const char* zone, int seconds) {
    return send_host_zone(TVK_CMD_ZONEONTOP, nullptr, zone ? zone : "", 0, seconds);
}

int batch_send_suspend(const char* task, const char* zone, int seconds) {
    return send_task_ref(TVK_CMD_SUSPEND, task, zone, seconds);
}

int batch_send_resume(const char* task, const char* zone, int seconds) {
    return send_task_ref(TVK_CMD_RESUME, task, zone, seconds);
}

int batch_send_debug_host(const char* host, int mask, int seconds) {
    return send_host_zone(TVK_CMD_DEBUG, host, nullptr, mask, seconds);
}

int batch_send_debug_zone(const char* zone, int mask, int seconds) {
    return send_host_zone(TVK_CMD_DEBUG, nullptr, zone ? zone : "", mask, seconds);
}

int batch_send_killdemon(const char* host, int seconds) {
    return send_host_zone(TVK_CMD_KILLDEMON, host, nullptr, 0, seconds);
}

int batch_send_killserver(int all, int seconds) {
    return send_bare(all ? TVK_CMD_KILLALL : TVK_CMD_KILLSERVER, 1, TVK_ROLE_CLIENT, seconds);
}

int batch_send_starting(int zones, int seconds) {
    return send_bare(TVK_DMN_STARTING, zones, TVK_ROLE_DAEMON, seconds);
}

int batch_send_ending(int seconds) { return send_bare(TVK_DMN_ENDING, 0, TVK_ROLE_DAEMON, seconds); }

int batch_send_asksomething(int seconds) { return send_bare(ASKSOMETHING, 0, TVK_ROLE_DAEMON, seconds); }

int batch_send_ping(int seconds) { return send_bare(PING, 0, TVK_ROLE_DAEMON, seconds); }

int batch_send_endtask(const char* task, const char* zone, const char* identity, int seconds) {
    return send_daemon_ref(TVK_DMN_ENDTASK, task, zone, identity, 0, seconds);
}

int batch_send_acknowledge(const char* task, const char* zone, const char* identity, int seconds) {
    return send_daemon_ref(TVK_DMN_ACKNOWLEDGE, task, zone, identity, 0, seconds);
}

int batch_send_checkzone(const char* zone, const char* identity, int usable, int seconds) {
    // Any non-zero usable is sent as 1, because the server takes 1 alone as usable.
    return send_daemon_ref(TVK_DMN_CHECKZONE, "", zone, identity, usable ? 1 : 0, seconds);
}

int batch_send_register(const char* const* tasks, const char* const* zones, const char* const* identities,
                        int n, int seconds) {
    batch_header h;
    // A negative n counts as 0 and sends a registration without places. A place whose zone field
    // stays empty is one the daemon is not using; the server counts it as allowed but not as used.
    request_header(h, TVK_DMN_REGISTER, std::max(n, 0));
    try {
        h.refs.resize(static_cast<std::size_t>(std::max(n, 0)));
    } catch (const std::bad_alloc&) {
        return -41;
    }
    for (int i = 0; i < n; ++i) {
        batch_task_ref& r = h.refs[static_cast<std::size_t>(i)];
        r.code = TVK_DMN_REGISTER;
        if (int rc = set_text(r.task, tasks ? tasks[i] : nullptr)) return rc;
        if (int rc = set_text(r.zone, zones ? zones[i] : nullptr)) return rc;
        if (int rc = set_text(r.zone_id, identities ? identities[i] : nullptr)) return rc;
    }
    return Client_Send_Message(&h, TVK_ROLE_DAEMON, seconds);
}
