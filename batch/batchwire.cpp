// Batch message layout. Every integer is a 32-bit signed integer in the sender's byte order; the
// receiver tells the order from the magic and converts. Texts are NUL-terminated within their field,
// every byte after the text is zero.
//
// Header, 52 bytes:
//   OFFSET SIZE DESCRIPTION
//        0    4 magic: the characters "TRVK" taken as one integer (0x5452564B) of the sender's order
//        4    4 type: message type
//        8    4 count: number of payload records, or a result code
//       12    4 version: "002" and its NUL
//       16   32 host: sender's host name
//       48    4 time: server replies: time of the server's last state change (seconds since 1970)
//
// batch_task_request (EXECUTE record), 1256 bytes:
//        0    4 priority
//        4    4 flags (1 minimized, 2 log file, 4 paused, 8 stopped, 16 moved to the head)
//        8    4 value
//       12    4 display
//       16    4 submitted
//       20    4 start
//       24  128 command
//      152 1024 zone
//     1176    9 zone_id
//     1185   32 host
//     1217   36 output (35 characters, NUL at 1252 at the latest)
//     1253    3 spare
//
// batch_task_ref, 1172 bytes:
//        0    4 code
//        4    4 value
//        8  128 task
//      136 1024 zone
//     1160   12 zone_id
//
// batch_host_zone, 1076 bytes:
//        0   32 host
//       32 1024 zone
//     1056   12 zone_id
//     1068    4 a
//     1072    4 b
//
// batch_task_status, 156 bytes:
//        0   28 status, priority, flags, value, display, submitted, start (4 bytes each)
//       28  128 task
//
// batch_task_line, 1192 bytes:
//        0   28 status, priority, flags, value, display, submitted, start (4 bytes each)
//       28  128 task
//      156 1024 zone
//     1180   12 zone_id
//
// Payload per type: 1: count requests; 4, 5, 106, 109, 205, 206, 209, 210: count references;
// 7 to 11, 16, 101, 107, 108, 112: count host/zone records; 103: count task lines; 104, 105: one
// host/zone record, then count status lines; 0, 12 to 15, 100, 102, 110, 201, 203, 204, 208: nothing.
#include "batch/batchwire.h"

#include <cstring>

#include "foundation/byteorder.h"

namespace batchwire {
namespace {

using tvk::Field;
using tvk::tiles;

constexpr Field kHdrMagic{0, 4}, kHdrType{4, 4}, kHdrCount{8, 4}, kHdrVersion{12, 4}, kHdrHost{16, 32},
    kHdrTime{48, 4};
static_assert(tiles({kHdrMagic, kHdrType, kHdrCount, kHdrVersion, kHdrHost, kHdrTime}, kHeaderSize));

constexpr Field kReqPriority{0, 4}, kReqFlags{4, 4}, kReqValue{8, 4}, kReqDisplay{12, 4},
    kReqSubmitted{16, 4}, kReqStart{20, 4}, kReqCommand{24, 128}, kReqZone{152, 1024},
    kReqZoneId{1176, 9}, kReqHost{1185, 32}, kReqOutput{1217, 36}, kReqSpare{1253, 3};
static_assert(tiles({kReqPriority, kReqFlags, kReqValue, kReqDisplay, kReqSubmitted, kReqStart,
                     kReqCommand, kReqZone, kReqZoneId, kReqHost, kReqOutput, kReqSpare},
                    kRequestSize));

constexpr Field kRefCode{0, 4}, kRefValue{4, 4}, kRefTask{8, 128}, kRefZone{136, 1024},
    kRefZoneId{1160, 12};
static_assert(tiles({kRefCode, kRefValue, kRefTask, kRefZone, kRefZoneId}, kRefSize));

constexpr Field kHzHost{0, 32}, kHzZone{32, 1024}, kHzZoneId{1056, 12}, kHzA{1068, 4}, kHzB{1072, 4};
static_assert(tiles({kHzHost, kHzZone, kHzZoneId, kHzA, kHzB}, kHostZoneSize));

// The seven integers that open a status line and a task line.
constexpr Field kStStatus{0, 4}, kStPriority{4, 4}, kStFlags{8, 4}, kStValue{12, 4}, kStDisplay{16, 4},
    kStSubmitted{20, 4}, kStStart{24, 4}, kStTask{28, 128};
static_assert(tiles({kStStatus, kStPriority, kStFlags, kStValue, kStDisplay, kStSubmitted, kStStart,
                     kStTask},
                    kStatusSize));
constexpr Field kLnZone{156, 1024}, kLnZoneId{1180, 12};
static_assert(tiles({kStStatus, kStPriority, kStFlags, kStValue, kStDisplay, kStSubmitted, kStStart,
                     kStTask, kLnZone, kLnZoneId},
                    kLineSize));

// The in-memory text fields have the size of their wire field.
static_assert(sizeof(batch_header::host) == kHdrHost.size);
static_assert(sizeof(batch_task_request::command) == kReqCommand.size);
static_assert(sizeof(batch_task_request::zone) == kReqZone.size);
static_assert(sizeof(batch_task_request::zone_id) == kReqZoneId.size);
static_assert(sizeof(batch_task_request::host) == kReqHost.size);
static_assert(sizeof(batch_task_request::output) == kReqOutput.size);
static_assert(sizeof(batch_task_ref::task) == kRefTask.size);
static_assert(sizeof(batch_task_ref::zone) == kRefZone.size);
static_assert(sizeof(batch_task_ref::zone_id) == kRefZoneId.size);
static_assert(sizeof(batch_host_zone::host) == kHzHost.size);
static_assert(sizeof(batch_host_zone::zone) == kHzZone.size);
static_assert(sizeof(batch_host_zone::zone_id) == kHzZoneId.size);
static_assert(sizeof(batch_task_status::task) == kStTask.size);
static_assert(sizeof(batch_task_line::task) == kStTask.size);
static_assert(sizeof(batch_task_line::zone) == kLnZone.size);
static_assert(sizeof(batch_task_line::zone_id) == kLnZoneId.size);

constexpr std::uint32_t kMagic = 0x5452564Bu;  // 'T' 'R' 'V' 'K'

// Written in the sender's own order; read in either.
void put_i32(std::uint8_t* out, Field f, std::int32_t v) { tvk::store_i32(out + f.offset, v, false); }

std::int32_t get_i32(const std::uint8_t* in, Field f, bool swapped) { return tvk::load_i32(in + f.offset, swapped); }

// Writes the text (at most one byte less than the field) and zero-fills the rest of the field.
template <std::size_t N>
void put_text(std::uint8_t* out, Field f, const char (&text)[N]) {
    static_assert(N >= 1);
    std::size_t n = strnlen(text, N - 1);
    std::memcpy(out + f.offset, text, n);
    std::memset(out + f.offset + n, 0, f.size - n);
}

// Reads the field only up to its size. An unterminated text is terminated in its last byte, and
// noted: cut, a directory or a command would name another zone or another program.
template <std::size_t N>
void get_text(const std::uint8_t* in, Field f, char (&text)[N], bool& whole) {
    static_assert(N >= 1);
    std::memcpy(text, in + f.offset, N);
    if (std::memchr(text, '\0', N) == nullptr) whole = false;
    text[N - 1] = '\0';
}

void encode(const batch_task_request& r, std::uint8_t* out) {
    put_i32(out, kReqPriority, r.priority);
    put_i32(out, kReqFlags, r.flags);
    put_i32(out, kReqValue, r.value);
    put_i32(out, kReqDisplay, r.display);
    put_i32(out, kReqSubmitted, r.submitted);
    put_i32(out, kReqStart, r.start);
    put_text(out, kReqCommand, r.command);
    put_text(out, kReqZone, r.zone);
    put_text(out, kReqZoneId, r.zone_id);
    put_text(out, kReqHost, r.host);
    put_text(out, kReqOutput, r.output);
    std::memset(out + kReqSpare.offset, 0, kReqSpare.size);
}

void decode(const std::uint8_t* in, bool sw, batch_task_request& r, bool& whole) {
    r.priority = get_i32(in, kReqPriority, sw);
    r.flags = get_i32(in, kReqFlags, sw);
    r.value = get_i32(in, kReqValue, sw);
    r.display = get_i32(in, kReqDisplay, sw);
    r.submitted = get_i32(in, kReqSubmitted, sw);
    r.start = get_i32(in, kReqStart, sw);
    get_text(in, kReqCommand, r.command, whole);
    get_text(in, kReqZone, r.zone, whole);
    get_text(in, kReqZoneId, r.zone_id, whole);
    get_text(in, kReqHost, r.host, whole);
    get_text(in, kReqOutput, r.output, whole);
}

void encode(const batch_task_ref& r, std::uint8_t* out) {
    put_i32(out, kRefCode, r.code);
    put_i32(out, kRefValue, r.value);
    put_text(out, kRefTask, r.task);
    put_text(out, kRefZone, r.zone);
    put_text(out, kRefZoneId, r.zone_id);
}

void decode(const std::uint8_t* in, bool sw, batch_task_ref& r, bool& whole) {
    r.code = get_i32(in, kRefCode, sw);
    r.value = get_i32(in, kRefValue, sw);
    get_text(in, kRefTask, r.task, whole);
    get_text(in, kRefZone, r.zone, whole);
    get_text(in, kRefZoneId, r.zone_id, whole);
}

void encode(const batch_host_zone& r, std::uint8_t* out) {
    put_text(out, kHzHost, r.host);
    put_text(out, kHzZone, r.zone);
    put_text(out, kHzZoneId, r.zone_id);
    put_i32(out, kHzA, r.a);
    put_i32(out, kHzB, r.b);
}

void decode(const std::uint8_t* in, bool sw, batch_host_zone& r, bool& whole) {
    get_text(in, kHzHost, r.host, whole);
    get_text(in, kHzZone, r.zone, whole);
    get_text(in, kHzZoneId, r.zone_id, whole);
    r.a = get_i32(in, kHzA, sw);
    r.b = get_i32(in, kHzB, sw);
}

// Status lines and task lines open with the same seven integers and task text.
template <typename Line>
void encode_status_part(const Line& r, std::uint8_t* out) {
    put_i32(out, kStStatus, r.status);
    put_i32(out, kStPriority, r.priority);
    put_i32(out, kStFlags, r.flags);
    put_i32(out, kStValue, r.value);
    put_i32(out, kStDisplay, r.display);
    put_i32(out, kStSubmitted, r.submitted);
    put_i32(out, kStStart, r.start);
    put_text(out, kStTask, r.task);
}

template <typename Line>
void decode_status_part(const std::uint8_t* in, bool sw, Line& r, bool& whole) {
    r.status = get_i32(in, kStStatus, sw);
    r.priority = get_i32(in, kStPriority, sw);
    r.flags = get_i32(in, kStFlags, sw);
    r.value = get_i32(in, kStValue, sw);
    r.display = get_i32(in, kStDisplay, sw);
    r.submitted = get_i32(in, kStSubmitted, sw);
    r.start = get_i32(in, kStStart, sw);
    get_text(in, kStTask, r.task, whole);
}

void encode(const batch_task_status& r, std::uint8_t* out) { encode_status_part(r, out); }
void decode(const std::uint8_t* in, bool sw, batch_task_status& r, bool& whole) {
    decode_status_part(in, sw, r, whole);
}

void encode(const batch_task_line& r, std::uint8_t* out) {
    encode_status_part(r, out);
    put_text(out, kLnZone, r.zone);
    put_text(out, kLnZoneId, r.zone_id);
}

void decode(const std::uint8_t* in, bool sw, batch_task_line& r, bool& whole) {
    decode_status_part(in, sw, r, whole);
    get_text(in, kLnZone, r.zone, whole);
    get_text(in, kLnZoneId, r.zone_id, whole);
}

template <typename T>
int append_records(const std::vector<T>& records, std::size_t n, std::size_t size,
                   std::vector<std::uint8_t>& out) {
    if (records.size() < n) return -31;
    std::size_t at = out.size();
    out.resize(at + n * size);
    for (std::size_t i = 0; i < n; ++i) encode(records[i], out.data() + at + i * size);
    return 0;
}

template <typename T>
const std::uint8_t* read_records(const std::uint8_t* in, std::size_t n, std::size_t size, bool sw,
                                 std::vector<T>& records, bool& whole) {
    records.resize(n);
    for (std::size_t i = 0; i < n; ++i) decode(in + i * size, sw, records[i], whole);
    return in + n * size;
}

std::size_t record_size(Record kind) {
    switch (kind) {
        case Record::request: return kRequestSize;
        case Record::ref: return kRefSize;
        case Record::host_zone: return kHostZoneSize;
        case Record::status: return kStatusSize;
        case Record::line: return kLineSize;
        default: return 0;
    }
}

}  // namespace

Record payload_of(int type) {
    switch (type) {
        case TVK_CMD_EXECUTE:
            return Record::request;
        case TVK_CMD_SUSPEND: case TVK_CMD_RESUME: case TVK_REPLY_KILLTASK: case TVK_REPLY_CHECKZONE:
        case TVK_DMN_ENDTASK: case TVK_DMN_ACKNOWLEDGE: case TVK_DMN_CHECKZONE: case TVK_DMN_REGISTER:
            return Record::ref;
        case TVK_CMD_DEBUG: case TVK_CMD_LISTBYHOST: case TVK_CMD_LISTBYZONE: case TVK_CMD_KILLZONE:
        case TVK_CMD_KILLDEMON: case TVK_CMD_ZONEONTOP: case TVK_REPLY_EXECUTE: case TVK_REPLY_LISTHOSTS:
        case TVK_REPLY_LISTZONES: case TVK_REPLY_KILLDEMON:
            return Record::host_zone;
        case TVK_REPLY_LISTBYHOST:
            return Record::line;
        case TVK_REPLY_LISTBYZONE: case TVK_REPLY_KILLZONE:
            return Record::status;
        case 0: case TVK_CMD_KILLSERVER: case TVK_CMD_KILLALL: case TVK_CMD_LISTHOSTS:
        case TVK_CMD_LISTZONES: case TVK_REPLY_ERROR: case TVK_REPLY_OK: case TVK_REPLY_REGISTER:
        case ASKSOMETHING: case TVK_DMN_STARTING: case TVK_DMN_ENDING: case PING:
            return Record::none;
        default:
            return Record::unknown;
    }
}

std::int64_t payload_bytes(int type, int count) {
    Record kind = payload_of(type);
    if (kind == Record::none || kind == Record::unknown) return 0;
    if (count < 0) return -1;
    std::int64_t bytes = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(record_size(kind));
    if (kind == Record::status) bytes += kHostZoneSize;
    return bytes;
}

void encode_header(const batch_header& h, std::uint8_t* out) {
    put_i32(out, kHdrMagic, static_cast<std::int32_t>(kMagic));
    put_i32(out, kHdrType, h.type);
    put_i32(out, kHdrCount, h.count);
    std::memcpy(out + kHdrVersion.offset, h.version, kHdrVersion.size);
    put_text(out, kHdrHost, h.host);
    put_i32(out, kHdrTime, h.time);
}

int decode_header(const std::uint8_t* in, batch_header& h, bool& swapped) {
    std::uint32_t magic = tvk::load_u32(in + kHdrMagic.offset, false);
    if (magic == kMagic)
        swapped = false;
    else if (magic == tvk::swap32(kMagic))
        swapped = true;
    else
        return -31;
    h.magic = static_cast<std::int32_t>(kMagic);
    h.type = get_i32(in, kHdrType, swapped);
    h.count = get_i32(in, kHdrCount, swapped);
    std::memcpy(h.version, in + kHdrVersion.offset, kHdrVersion.size);
    bool whole = true;
    get_text(in, kHdrHost, h.host, whole);
    h.time = get_i32(in, kHdrTime, swapped);
    return whole ? 0 : -42;
}

int encode_payload(const batch_header& h, std::vector<std::uint8_t>& out) {
    Record kind = payload_of(h.type);
    if (kind == Record::none || kind == Record::unknown) return 0;
    if (h.count < 0) return -31;
    auto n = static_cast<std::size_t>(h.count);
    switch (kind) {
        case Record::request: return append_records(h.requests, n, kRequestSize, out);
        case Record::ref: return append_records(h.refs, n, kRefSize, out);
        case Record::host_zone: return append_records(h.host_zones, n, kHostZoneSize, out);
        case Record::line: return append_records(h.lines, n, kLineSize, out);
        case Record::status:
            if (int rc = append_records(h.host_zones, 1, kHostZoneSize, out)) return rc;
            return append_records(h.statuses, n, kStatusSize, out);
        default: return 0;
    }
}

int decode_payload(const std::uint8_t* in, bool sw, batch_header& h) {
    Record kind = payload_of(h.type);
    std::size_t n = h.count > 0 ? static_cast<std::size_t>(h.count) : 0;
    bool whole = true;
    switch (kind) {
        case Record::request: read_records(in, n, kRequestSize, sw, h.requests, whole); break;
        case Record::ref: read_records(in, n, kRefSize, sw, h.refs, whole); break;
        case Record::host_zone: read_records(in, n, kHostZoneSize, sw, h.host_zones, whole); break;
        case Record::line: read_records(in, n, kLineSize, sw, h.lines, whole); break;
        case Record::status:
            in = read_records(in, 1, kHostZoneSize, sw, h.host_zones, whole);
            read_records(in, n, kStatusSize, sw, h.statuses, whole);
            break;
        default: break;
    }
    return whole ? 0 : -42;
}

}  // namespace batchwire
