/*
 * Receives batch messages into one process-wide record and moves bytes over sockets under a
 * deadline. A read goes header first: its bytes are decoded into the record, the payload size
 * implied by type and count is checked, the arrays are sized by Initialiser_Message, and only then
 * is the payload read and decoded. The next message, or a call that prepares one, overwrites the
 * same record, so a caller must take out what it needs before that. Failures come back as negative
 * codes, or as a short byte count from the transfer loops.
 */
#include "batch/batchmsg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/socket.h>
#include <string>

#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchwire.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"

namespace {

// Transfers of zero bytes allowed in one call of a loop before it gives up. The count is not set
// back by progress, so the tenth empty transfer ends the call even when bytes moved in between.
constexpr int kRetries = 10;

int trace_mask = 0;
batch_header received;

void release_arrays(batch_header& h) {
    h.requests = {};
    h.refs = {};
    h.host_zones = {};
    h.statuses = {};
    h.lines = {};
}

void trace_received(const batch_header& h) {
    if (h.type == 0) {
        batchint::trace(3072, "(Lecture_Message) unknown type %d from %s\n", h.type, h.host);
        return;
    }
    if (h.type == TVK_DMN_STARTING) {
        batchint::trace(32, "(S) recv TVK_DMN_STARTING from %s : %d zones allowed\n", h.host, h.count);
        return;
    }
    const batchint::TypeTrace* t = batchint::type_trace(h.type);
    if (!t) return;
    // Without payload records the count may be a result code, so the line leaves it out.
    if (batchwire::payload_of(h.type) == batchwire::Record::none)
        batchint::trace(t->recv_bits, "(%s) recv %s from %s\n", t->recv_side, t->name, h.host);
    else
        batchint::trace(t->recv_bits, "(%s) recv %d %s from %s\n", t->recv_side, h.count, t->name, h.host);
}

// Every received directory is held in one spelling: '\' taken as '/', runs of separators as one, so
// that "/a//zone" and "/a/zone" name one zone.
template <std::size_t N>
void normalise_dir(char (&dir)[N]) {
    // Text without a separator has nothing to change and is left alone. N - 1 leaves room for the
    // terminator: 1023 characters for a 1024-byte zone.
    if (std::strpbrk(dir, "/\\")) batch_path_normalise(dir, N - 1);
}

// Status records are not visited because they hold no directory; the zone of a status message is
// in its one host_zones record.
void normalise_received_dirs(batch_header& h) {
    for (auto& r : h.requests) normalise_dir(r.zone);
    for (auto& r : h.refs) normalise_dir(r.zone);
    for (auto& r : h.host_zones) normalise_dir(r.zone);
    for (auto& r : h.lines) normalise_dir(r.zone);
}

void vprint(const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

}  // namespace

namespace batchint {

namespace {
// Received by: S the server, C a client, D a daemon, ? either. Sent by: C a client, D a daemon.
constexpr TypeTrace kTypeTraces[] = {
    {TVK_CMD_EXECUTE, "TVK_CMD_EXECUTE", "?", 48, "C", 64},
    {TVK_CMD_SUSPEND, "TVK_CMD_SUSPEND", "S", 16, "C", 64},
    {TVK_CMD_RESUME, "TVK_CMD_RESUME", "S", 16, "C", 64},
    {TVK_CMD_DEBUG, "TVK_CMD_DEBUG", "S", 16, "C", 64},
    {TVK_CMD_LISTBYHOST, "TVK_CMD_LISTBYHOST", "S", 1, "C", 4},
    {TVK_CMD_LISTBYZONE, "TVK_CMD_LISTBYZONE", "S", 1, "C", 4},
    {TVK_CMD_KILLZONE, "TVK_CMD_KILLZONE", "S", 16, "C", 64},
    {TVK_CMD_KILLDEMON, "TVK_CMD_KILLDEMON", "S", 16, "C", 64},
    {TVK_CMD_KILLSERVER, "TVK_CMD_KILLSERVER", "S", 16, "C", 64},
    {TVK_CMD_KILLALL, "TVK_CMD_KILLALL", "S", 16, "C", 64},
    {TVK_CMD_LISTHOSTS, "TVK_CMD_LISTHOSTS", "S", 1, "C", 4},
    {TVK_CMD_LISTZONES, "TVK_CMD_LISTZONES", "S", 1, "C", 4},
    {TVK_CMD_ZONEONTOP, "TVK_CMD_ZONEONTOP", "S", 16, "C", 16},
    {TVK_REPLY_ERROR, "ERROR", "?", 3, nullptr, 0},
    {TVK_REPLY_EXECUTE, "TVK_REPLY_EXECUTE", "C", 1, nullptr, 0},
    {TVK_REPLY_OK, "OK", "?", 3, nullptr, 0},
    {TVK_REPLY_LISTBYHOST, "TVK_REPLY_LISTBYHOST", "C", 1, nullptr, 0},
    {TVK_REPLY_LISTBYZONE, "TVK_REPLY_LISTBYZONE", "C", 1, nullptr, 0},
    {TVK_REPLY_KILLZONE, "TVK_REPLY_KILLZONE", "C", 17, nullptr, 0},
    {TVK_REPLY_KILLTASK, "TVK_REPLY_KILLTASK", "D", 32, nullptr, 0},
    {TVK_REPLY_LISTHOSTS, "TVK_REPLY_LISTHOSTS", "C", 1, nullptr, 0},
    {TVK_REPLY_LISTZONES, "TVK_REPLY_LISTZONES", "C", 1, nullptr, 0},
    {TVK_REPLY_CHECKZONE, "TVK_REPLY_CHECKZONE", "D", 32, nullptr, 0},
    {TVK_REPLY_REGISTER, "TVK_REPLY_REGISTER", "D", 32, nullptr, 0},
    {TVK_REPLY_KILLDEMON, "TVK_REPLY_KILLDEMON", "D", 32, nullptr, 0},
    {ASKSOMETHING, "ASKSOMETHING", "S", 2, "D", 8},
    {TVK_DMN_STARTING, "TVK_DMN_STARTING", "S", 32, "D", 128},
    {TVK_DMN_ENDING, "TVK_DMN_ENDING", "S", 32, "D", 128},
    {TVK_DMN_ENDTASK, "TVK_DMN_ENDTASK", "S", 32, "D", 128},
    {TVK_DMN_ACKNOWLEDGE, "TVK_DMN_ACKNOWLEDGE", "S", 2, "D", 8},
    {PING, "PING", "S", 2, "D", 8},
    {TVK_DMN_CHECKZONE, "TVK_DMN_CHECKZONE", "S", 32, "D", 128},
    {TVK_DMN_REGISTER, "TVK_DMN_REGISTER", "S", 32, "D", 128},
};
}  // namespace

const TypeTrace* type_trace(int type) {
    for (const TypeTrace& t : kTypeTraces)
        if (t.type == type) return &t;
    return nullptr;
}

void trace(int bits, const char* format, ...) {
    if (!batch_trace(bits)) return;
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

void print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

// A short count is the only sign of failure, so a caller compares the result with length. The
// deadline covers the whole buffer, not each piece: 100 bytes may go out as 60 and then 40, both
// before the same moment.
int send_all_until(int socket, const void* buffer, int length, int peer_id, std::int64_t deadline_ms) {
    if (length <= 0) return 0;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    int sent = 0;
    int empty = 0;
    while (sent < length) {
        int ready = wait_until(socket, POLLOUT, deadline_ms);
        if (ready == 0) {
            trace(2048, "\n\n(Send) time-out on socket %d [id %d] : sent %d bytes\n\n", socket, peer_id, sent);
            break;
        }
        // MSG_DONTWAIT keeps all waiting inside wait_until, which knows the deadline; a plain send
        // could block past it. A failed wait is turned into a send error so that both leave by the
        // same path.
        int n = ready < 0 ? -26 : sock_send(socket, p + sent, length - sent, MSG_DONTWAIT);
        if (n < 0) {
            trace(2048, "\n\n(Send) signal error on socket %d [id %d] : sent %d bytes\n\n", socket, peer_id,
                  sent);
            break;
        }
        if (n > 0) {
            sent += n;
        } else if (++empty >= kRetries) {
            trace(2048, "\n\n(Send) unknown error on socket %d [id %d] : sent %d bytes [retry = %d]\n\n",
                  socket, peer_id, sent, empty);
            break;
        }
    }
    return sent;
}

int recv_all_until(int socket, void* buffer, int length, std::int64_t deadline_ms) {
    if (length <= 0) return 0;
    auto* p = static_cast<std::uint8_t*>(buffer);
    int got = 0;
    int empty = 0;
    while (got < length) {
        int ready = wait_until(socket, POLLIN, deadline_ms);
        if (ready == 0) {
            trace(2048, "\n\n(Receive) time-out on socket %d : received %d bytes\n\n", socket, got);
            break;
        }
        int n = ready < 0 ? -25 : sock_recv(socket, p + got, length - got, MSG_DONTWAIT);
        if (n < 0) {
            trace(2048, "\n\n(Receive) signal error on socket %d : received %d bytes\n\n", socket, got);
            break;
        }
        // A peer that closed its end reads as nothing, again and again.
        if (n > 0) {
            got += n;
        } else if (++empty >= kRetries) {
            trace(2048, "\n\n(Receive) unknown error on socket %d : received %d bytes [retry = %d]\n\n",
                  socket, got, empty);
            break;
        }
    }
    return got;
}

}  // namespace batchint

int batch_magic() { return 0x5452564B; }

void batch_header_init() { batch_header_clear(&received, 1); }

// Without reset the version, type, count, time and host stay as they are. read_message relies on
// this: it has decoded the header into the record before the arrays are sized.
int batch_header_clear(batch_header* header, int reset) {
    if (!header) return -31;
    header->magic = batch_magic();
    release_arrays(*header);
    if (reset) {
        std::memcpy(header->version, TVK_BATCH_VERSION, sizeof header->version);
        header->type = TVK_REPLY_ERROR;
        header->count = 0;
        header->time = 0;
        header->host[0] = '\0';
    }
    return 0;
}

batch_header* batch_header_get() { return &received; }

void batch_header_reset() { batch_header_clear(&received, 1); }

const bool state_registered =
    tvk::register_module_state("batch/batchmsg", batch_header_reset, tvk::ResetOrder::program);

// Type and count serve only to size the arrays and are not stored in the header, so after a reset
// the caller must set both fields. A negative count gives empty arrays.
int Initialiser_Message(int type, int count, int reset) {
    batch_header_clear(&received, reset);
    batchwire::Record kind = batchwire::payload_of(type);
    if (kind == batchwire::Record::unknown) {
        batchint::trace(3072, "(Initialiser_Message) : unknown type %d\n", type);
        return -31;
    }
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    try {
        switch (kind) {
            case batchwire::Record::request: received.requests.resize(n); break;
            case batchwire::Record::ref: received.refs.resize(n); break;
            case batchwire::Record::host_zone: received.host_zones.resize(n); break;
            case batchwire::Record::line: received.lines.resize(n); break;
            case batchwire::Record::status:
                // A status message has one host_zones record and count status lines: count 3 gives
                // one zone and three lines, count 0 still gives the zone.
                received.host_zones.resize(1);
                try {
                    received.statuses.resize(n);
                } catch (const std::bad_alloc&) {
                    received.host_zones = {};
                    throw;
                }
                break;
            default: break;
        }
    } catch (const std::bad_alloc&) {
        return -41;
    }
    return 0;
}

namespace batchint {

// One deadline covers header and payload together. The return code keeps an order of precedence: a
// short header, bad magic or bad size ends the read at once, then a version mismatch outranks a
// payload failure, and an overfull text is reported last.
int read_message(int socket, std::int64_t deadline) {
    std::uint8_t raw[batchwire::kHeaderSize];
    int got = batchint::recv_all_until(socket, raw, sizeof raw, deadline);
    if (got != static_cast<int>(sizeof raw)) {
        batchint::trace(2048, "recu %d / %d octets\n", got, static_cast<int>(sizeof raw));
        return -25;
    }
    bool swapped = false;
    // A result other than -31 is kept until the end, so that a text problem in the header does not
    // leave the payload unread on the socket.
    int texts = batchwire::decode_header(raw, received, swapped);
    if (texts == -31) {
        batchint::trace(2048, "(Lecture_Message) unknown magic from socket %d\n", socket);
        return -31;
    }
    // The count decides what is allocated and read: refuse one that no sound message carries.
    std::int64_t bytes = batchwire::payload_bytes(received.type, received.count);
    if (bytes < 0 || bytes > batchwire::kMaxPayloadBytes) {
        batchint::trace(2048, "(Lecture_Message) invalid count %d for type %d from %s\n", received.count,
                        received.type, received.host);
        return -31;
    }

    int result = Initialiser_Message(received.type, received.count, 0);
    std::vector<std::uint8_t> payload;
    if (result == 0 && bytes > 0) {
        try {
            payload.resize(static_cast<std::size_t>(bytes));
        } catch (const std::bad_alloc&) {
            // The payload is not read in this case, so the next bytes on the socket are not the
            // start of a message.
            result = -41;
        }
    }
    if (result == 0 && bytes > 0) {
        got = batchint::recv_all_until(socket, payload.data(), static_cast<int>(bytes), deadline);
        if (got != static_cast<int>(bytes)) {
            batchint::trace(2048, "recu %d / %d octets\n", got, static_cast<int>(bytes));
            result = -25;
        } else {
            if (int rc = batchwire::decode_payload(payload.data(), swapped, received)) texts = rc;
            normalise_received_dirs(received);
        }
    }
    if (result == 0) {
        // An error reply with count -13 is the peer's refusal of the local version. It gives -13
        // even if the version fields happen to match.
        if (received.type == TVK_REPLY_ERROR && received.count == -13) {
            batchint::trace(2048,
                            "(?) recv PROTOCOL version error !\nlocal protocol is %s, received a server "
                            "protocol version %.3s\n\n",
                            TVK_BATCH_VERSION, received.version);
            return -13;
        }
        trace_received(received);
    }
    // Compared even after a failed payload: a short read from a peer of another version gives -13,
    // not -25.
    if (std::memcmp(received.version, TVK_BATCH_VERSION, sizeof received.version) != 0) {
        char version[sizeof received.version + 1] = {};
        std::memcpy(version, received.version, sizeof received.version);
        batchint::trace(2048, "\nProtocol version error : server version is %s, received a %s version\n\n",
                        TVK_BATCH_VERSION, version);
        return -13;
    }
    // By now the whole message has been read, so the socket stands at the next message and the
    // record is filled in.
    if (result == 0 && texts != 0) {
        batchint::trace(2048, "(Lecture_Message) type %d from %s : a text fills its field\n", received.type,
                        received.host);
        return texts;
    }
    return result;
}

}  // namespace batchint

// The seconds bound only the wait for the first byte; the message then has kMessageMs to arrive.
// With seconds 5 a call can therefore last about 13 seconds.
int Lecture_Message(int socket, int seconds) {
    int ready = sock_wait_readable(socket, seconds);
    if (ready == 0) return -24;
    if (ready < 0) return -25;
    return batchint::read_message(socket, batchint::now_ms() + batchint::kMessageMs);
}

int batch_send_all(int socket, const void* buffer, int length, int peer_id) {
    return batchint::send_all_until(socket, buffer, length, peer_id, batchint::now_ms() + batchint::kMessageMs);
}

int batch_recv_all(int socket, void* buffer, int length) {
    return batchint::recv_all_until(socket, buffer, length, batchint::now_ms() + batchint::kMessageMs);
}

void batch_trace_set(int mask) { trace_mask = mask; }
int batch_trace_get() { return trace_mask; }
// One common bit is enough: bits 17 are traced under mask 16, but not under mask 32.
bool batch_trace(int bits) { return (trace_mask & bits) != 0; }

int batch_strcpy(char* destination, std::size_t size, const char* source) {
    if (!destination || !source) return -31;
    // A count equal to size means there is no room for the terminator: with size 4, "abc" is
    // copied as four bytes and "abcd" gives -42. Size 0 gives -42 too.
    std::size_t n = strnlen(source, size);
    if (n >= size) return -42;
    std::memcpy(destination, source, n + 1);
    return 0;
}

int batch_path_normalise(char* path, std::size_t capacity) {
    if (!path) return -31;
    // The capacity does not include the terminator, so the buffer must hold capacity + 1 bytes.
    // Looking one character further tells a text that just fits from one that is too long.
    std::size_t length = strnlen(path, capacity + 1);
    if (length > capacity) return -42;
    // The result is never longer than the text, so it goes back in place.
    std::string normal = tvk::normalise_path(std::string(path, length));
    std::memcpy(path, normal.c_str(), normal.size() + 1);
    return 0;
}
