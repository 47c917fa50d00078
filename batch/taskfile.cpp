// The queue server's task save file, "$TVKCONF/<server host>.<port>". It holds records of 1292 bytes
// and nothing else: no header, no count; the number of records follows from the size. Integers are
// 32-bit in this machine's byte order; every record is zero-filled, its texts NUL-terminated.
//
//   OFFSET SIZE DESCRIPTION
//        0  128 command
//      128 1024 zone
//     1152    9 zone_id
//     1161   36 output
//     1197   32 sender host (the client that submitted the task)
//     1229   35 daemon host; empty when none
//     1264    4 priority
//     1268    4 status as saved: 5 Paused, else 6 with a start time, else 2
//     1272    4 flags
//     1276    4 value
//     1280    4 display
//     1284    4 submitted
//     1288    4 start
//
// Order: the running task of every zone slot, the pending task of every daemon slot, then the queue
// from its head. The file is written under "<name>.tmp", synced and renamed over the old one, so that
// a crash leaves the old tasks or the new ones, never none. Loaded tasks are held Stopped for 300
// seconds, or until their daemon registers again; a task saved Paused comes back Paused.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch/batchatt.h"
#include "batch/batchint.h"
#include "batch/batchsock.h"
#include "batch/batchsrv.h"
#include "batch/batchsrvint.h"
#include "batch/waitlist.h"
#include "foundation/byteorder.h"
#include "foundation/cfile.h"
#include "foundation/clock.h"
#include "foundation/environ.h"
#include "foundation/expand.h"

namespace {

using tvk::Field;
using tvk::tiles;

constexpr std::size_t kRecordSize = 1292;
constexpr Field kCommand{0, 128}, kZone{128, 1024}, kZoneId{1152, 9}, kOutput{1161, 36}, kSender{1197, 32},
    kDaemon{1229, 35}, kPriority{1264, 4}, kStatus{1268, 4}, kFlags{1272, 4}, kValue{1276, 4}, kDisplay{1280, 4},
    kSubmitted{1284, 4}, kStart{1288, 4};
static_assert(tiles({kCommand, kZone, kZoneId, kOutput, kSender, kDaemon, kPriority, kStatus, kFlags, kValue,
                     kDisplay, kSubmitted, kStart},
                    kRecordSize));

constexpr int kLoadHoldSeconds = 300;

using Record = std::array<std::uint8_t, kRecordSize>;

// A text that does not fit its field is not cut: the record cannot be written.
bool put_text(Record& r, Field f, const std::string& text) {
    if (text.size() >= f.size) return false;
    std::memcpy(r.data() + f.offset, text.data(), text.size());
    return true;
}

void put_int(Record& r, Field f, int v) { tvk::store_i32(r.data() + f.offset, v, false); }
int get_int(const Record& r, Field f) { return tvk::load_i32(r.data() + f.offset, false); }

// Copies a text field into the destination of size bytes; false when it has no terminator within the
// field or does not fit.
bool get_text(const Record& r, Field f, char* destination, std::size_t size) {
    const auto* begin = reinterpret_cast<const char*>(r.data() + f.offset);
    const std::size_t n = strnlen(begin, f.size);
    if (n == f.size || n >= size) return false;
    std::memcpy(destination, begin, n);
    std::memset(destination + n, 0, size - n);
    return true;
}

int saved_status(const task_node& n) {
    if (n.status == TVK_TASK_PAUSED) return TVK_TASK_PAUSED;
    return n.start ? TVK_TASK_DELAYED : TVK_TASK_READY;
}

bool encode(const task_node& n, Record& r) {
    r.fill(0);
    put_int(r, kPriority, n.priority);
    put_int(r, kStatus, saved_status(n));
    put_int(r, kFlags, n.flags);
    put_int(r, kValue, n.value);
    put_int(r, kDisplay, n.display);
    put_int(r, kSubmitted, n.submitted);
    put_int(r, kStart, n.start);
    return put_text(r, kCommand, n.command) && put_text(r, kZone, n.zone) && put_text(r, kZoneId, n.zone_id) &&
           put_text(r, kOutput, n.output) && put_text(r, kSender, n.sender) && put_text(r, kDaemon, n.daemon);
}

bool decode(const Record& r, batch_task_request& q, char (&sender)[32], int& status) {
    q = batch_task_request{};
    q.priority = get_int(r, kPriority);
    q.flags = get_int(r, kFlags);
    q.value = get_int(r, kValue);
    q.display = get_int(r, kDisplay);
    q.submitted = get_int(r, kSubmitted);
    q.start = get_int(r, kStart);
    status = get_int(r, kStatus);
    return get_text(r, kCommand, q.command, sizeof q.command) && get_text(r, kZone, q.zone, sizeof q.zone) &&
           get_text(r, kZoneId, q.zone_id, sizeof q.zone_id) && get_text(r, kOutput, q.output, sizeof q.output) &&
           get_text(r, kSender, sender, sizeof sender) && get_text(r, kDaemon, q.host, sizeof q.host);
}

// Every task the server holds, in the order of the file.
std::vector<const task_node*> all_tasks() {
    std::vector<const task_node*> tasks;
    for (const batchsrv::ZoneSlot& s : batchsrv::state().zones)
        if (s.running) tasks.push_back(s.running.get());
    for (const batchsrv::DemonSlot& d : batchsrv::state().demons)
        if (d.pending) tasks.push_back(d.pending.get());
    for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) tasks.push_back(n);
    return tasks;
}

int save_failed(const std::string& name, const char* what) {
    batchint::print("(S) Failed to save the tasks in %s : %s (%s)\n", name.c_str(), what, std::strerror(errno));
    return -26;
}

}  // namespace

// The text stays valid until the next call; nullptr when TVKCONF is not set, as the tasks would
// otherwise go to whatever directory the server was started in.
const char* taskfile_name() {
    static char name[1024];
    const char* conf = Wgetenv("TVKCONF");
    if (!conf || !*conf) return nullptr;
    std::string text = "$TVKCONF/" + std::string(batch_server_host()) + "." + std::to_string(batch_server_port());
    if (text.size() >= sizeof name) return nullptr;
    std::memcpy(name, text.c_str(), text.size() + 1);
    if (expchaine_str(name, sizeof name) != 0) return nullptr;
    return name;
}

namespace {

bool saves_held = false;
bool save_asked = false;

int save_now();

}  // namespace

void batchsrv::task_saves_reset() { saves_held = save_asked = false; }

void Server_Hold_Saves() { saves_held = true; }

int Server_Release_Saves() {
    saves_held = false;
    if (!save_asked) return 0;
    save_asked = false;
    return save_now();
}

int Server_Save_Tasks() {
    if (saves_held) {
        save_asked = true;
        return 0;
    }
    return save_now();
}

namespace {

int save_now() {
    const char* found = taskfile_name();
    if (!found) {
        batchint::print("(S) TVKCONF is not set : the tasks cannot be saved\n");
        return -12;
    }
    const std::string name = found;
    const std::string temporary = name + ".tmp";
    std::vector<const task_node*> tasks;
    try {
        tasks = all_tasks();
    } catch (const std::bad_alloc&) {
        return save_failed(name, "no memory");
    }
    if (tasks.empty()) {
        std::remove(name.c_str());
        return 0;
    }
    tvk::UniqueFile file = tvk::open_file(temporary.c_str(), "wbe");
    if (!file) {
        batchint::print("(S) Failed to create %s : %s\n", temporary.c_str(), std::strerror(errno));
        return -12;
    }
    Record r;
    int written = 0;
    for (const task_node* n : tasks) {
        if (!encode(*n, r)) {
            // Only an identity longer than 8 characters, taken from a daemon's reference; kept out
            // rather than cut.
            batchint::print("(S) Task '%s' in zone %s does not fit a saved record : not saved\n", n->command.c_str(),
                            n->zone.c_str());
            continue;
        }
        if (std::fwrite(r.data(), 1, r.size(), file.get()) != r.size()) {
            file.reset();
            std::remove(temporary.c_str());
            return save_failed(name, "write");
        }
        ++written;
    }
    const bool synced = std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
    if (!tvk::close_file(file) || !synced || std::rename(temporary.c_str(), name.c_str()) != 0) {
        std::remove(temporary.c_str());
        return save_failed(name, "write");
    }
    return written;
}

}  // namespace

int queue_loaded_task(const char* sender, const batch_task_request* request, int /*status*/) {
    if (!request) return -31;
    const int d = Attribute_For_Host(request->host, request->zone, request->zone_id);
    // Without its daemon the task keeps the daemon's host, so that it waits for that daemon instead
    // of running a second time elsewhere while the first run may still go on.
    const char* host = d >= 0 ? batchsrv::state().demons[static_cast<std::size_t>(d)].host.c_str() : request->host;
    return queue_task(*request, sender, *host ? host : nullptr);
}

int Server_Load_Tasks() {
    const char* found = taskfile_name();
    if (!found) return 0;
    const std::string name = found;
    tvk::UniqueFile file = tvk::open_file(name.c_str(), "rbe");
    if (!file) return 0;
    struct Loaded {
        std::string command, zone, zone_id;
        bool paused;
    };
    std::vector<Loaded> loaded;
    Record r;
    int line = 0;
    for (;;) {
        const std::size_t got = std::fread(r.data(), 1, r.size(), file.get());
        if (got == 0) break;
        ++line;
        if (got != r.size()) {
            batchint::print("(S) %s : record %d is cut short (%d of %d bytes) : ignored\n", name.c_str(), line,
                            static_cast<int>(got), static_cast<int>(r.size()));
            break;
        }
        batch_task_request q;
        char sender[32];
        int status = 0;
        if (!decode(r, q, sender, status)) {
            batchint::print("(S) %s : record %d has a text without its end : ignored\n", name.c_str(), line);
            continue;
        }
        if (queue_loaded_task(sender, &q, status) != 0) break;
        try {
            loaded.push_back({q.command, q.zone, q.zone_id, status == TVK_TASK_PAUSED});
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    const int hold = static_cast<int>(tvk::clock_now()) + kLoadHoldSeconds;
    for (const Loaded& l : loaded) {
        for (task_node* n = task_list_find(l.command.c_str(), l.zone.c_str(), l.zone_id.c_str(), nullptr); n;
             n = task_list_find(l.command.c_str(), l.zone.c_str(), l.zone_id.c_str(), n)) {
            if (n->status == TVK_TASK_STOPPED || n->status == TVK_TASK_PAUSED) continue;
            // The user paused it: a restart of the server does not run it.
            if (l.paused) {
                task_set_status(*n, TVK_TASK_PAUSED);
            } else {
                task_set_status(*n, TVK_TASK_STOPPED);
                n->restart = hold;
            }
            break;
        }
    }
    return static_cast<int>(loaded.size());
}
