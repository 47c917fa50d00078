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
// from its head. A save writes only what changed: when the tasks saved before still lead in the same
// order and state, the new ones are appended and synced, and a crash leaves at worst a last record cut
// short, which the loader passes over; any other change writes the whole file under "<name>.tmp",
// synced and renamed over the old one, so that a crash leaves the old tasks or the new ones, never none.
// Loaded tasks are held Stopped for 300 seconds, or until their daemon registers again; a task saved
// Paused comes back Paused. A file of more records than the server keeps is set aside unread, and one
// with records that cannot be taken is copied aside before the next save writes over it.
#include <fcntl.h>
#include <sys/stat.h>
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
#include "batch/queueidx.h"
#include "batch/waitlist.h"
#include "foundation/byteorder.h"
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
// Records written together in one write of the file.
constexpr std::size_t kRecordsPerWrite = 64;

using Record = std::array<std::uint8_t, kRecordSize>;

bool fits(const std::string& text, Field f) { return text.size() < f.size; }

// A text that does not fit its field is not cut: the record cannot be written.
bool fits(const task_node& n) {
    return fits(n.command, kCommand) && fits(n.zone, kZone) && fits(n.zone_id, kZoneId) && fits(n.output, kOutput) &&
           fits(n.sender, kSender) && fits(n.daemon, kDaemon);
}

void put_text(Record& r, Field f, const std::string& text) { std::memcpy(r.data() + f.offset, text.data(), text.size()); }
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

void encode(const task_node& n, int status, Record& r) {
    r.fill(0);
    put_int(r, kPriority, n.priority);
    put_int(r, kStatus, status);
    put_int(r, kFlags, n.flags);
    put_int(r, kValue, n.value);
    put_int(r, kDisplay, n.display);
    put_int(r, kSubmitted, n.submitted);
    put_int(r, kStart, n.start);
    put_text(r, kCommand, n.command);
    put_text(r, kZone, n.zone);
    put_text(r, kZoneId, n.zone_id);
    put_text(r, kOutput, n.output);
    put_text(r, kSender, n.sender);
    put_text(r, kDaemon, n.daemon);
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

// The tasks the file holds before the queue's: the running task of every zone slot, then the pending
// task of every daemon slot.
std::vector<const task_node*> held_tasks() {
    std::vector<const task_node*> tasks;
    for (const batchsrv::ZoneSlot& s : batchsrv::state().zones)
        if (s.running) tasks.push_back(s.running.get());
    for (const batchsrv::DemonSlot& d : batchsrv::state().demons)
        if (d.pending) tasks.push_back(d.pending.get());
    return tasks;
}

// Every task the server holds, in the order of the file.
std::vector<const task_node*> all_tasks() {
    std::vector<const task_node*> tasks = held_tasks();
    for (const task_node* n = task_list_next(nullptr); n; n = task_list_next(n)) tasks.push_back(n);
    return tasks;
}

// What a record of the file holds of a task that can change; the texts of a node never do.
struct Saved {
    std::uint64_t serial = 0;
    int status = 0, flags = 0, start = 0, submitted = 0;
    std::string daemon;
};

Saved saved_of(const task_node& n) { return Saved{n.links.serial, saved_status(n), n.flags, n.start, n.submitted, n.daemon}; }

// What the file holds, as far as this run wrote it; unknown until the first save of the run.
struct Image {
    bool known = false;
    std::vector<Saved> records;
    std::size_t held = 0;  // records of running and pending tasks, which lead
} image;

batchsrv::TaskFileStep step_hook = nullptr;

bool step(const char* what) {
    if (step_hook && step_hook(what) != 0) {
        errno = EIO;
        return false;
    }
    return true;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The file open for the module's operations.
struct OpenFile {
    int fd = -1;
    TaskFileUse use = TaskFileUse::read;
    std::string name;
    std::string temporary;
    off_t size_before = 0;  // appending: the size to go back to when the append fails
    std::vector<std::uint8_t> pending;  // records not written yet
    bool failed = false;  // writing: a write failed
    int line = 0;         // reading: records read
    int passed = 0;       // reading: records passed over
    bool lost = false;    // reading: one of them held something (not a hole of zero bytes)
    batch_task_request request;
} file;

bool flush_pending() {
    if (file.pending.empty()) return true;
    const bool ok = step(file.use == TaskFileUse::append ? "append records" : "write records") &&
                    write_all(file.fd, file.pending.data(), file.pending.size());
    file.pending.clear();
    if (!ok) file.failed = true;
    return ok;
}

int save_failed(const std::string& name, const char* what) {
    batchint::print("(S) Failed to save the tasks in %s : %s (%s)\n", name.c_str(), what, std::strerror(errno));
    return -26;
}

bool sync_directory(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The first name "<name>.<what>", "<name>.<what>.1", ... that is free.
std::string free_name(const std::string& name, const char* what) {
    std::string candidate = name + "." + what;
    struct stat st {};
    for (int i = 1; ::lstat(candidate.c_str(), &st) == 0 && i < 1000; ++i)
        candidate = name + "." + what + "." + std::to_string(i);
    return candidate;
}

bool copy_file(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = out >= 0;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = write_all(out, buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    if (out >= 0 && (::fsync(out) != 0 || ::close(out) != 0)) ok = false;
    return ok;
}

bool saves_held = false;
bool save_asked = false;
bool asked_since_taken = false;

int save_now();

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

int taskfile_exists() {
    const char* name = taskfile_name();
    struct stat st {};
    return name && ::stat(name, &st) == 0 ? 1 : 0;
}

int taskfile_open(TaskFileUse use) {
    taskfile_close();
    const char* name = taskfile_name();
    if (!name) return 0;
    file = OpenFile{};
    file.use = use;
    file.name = name;
    if (use == TaskFileUse::read) {
        file.fd = ::open(name, O_RDONLY | O_CLOEXEC);
    } else if (use == TaskFileUse::append) {
        if (step("open for append")) file.fd = ::open(name, O_WRONLY | O_APPEND | O_CLOEXEC);
        struct stat st {};
        if (file.fd >= 0 && ::fstat(file.fd, &st) == 0) file.size_before = st.st_size;
    } else {
        file.temporary = file.name + ".tmp";
        if (step("create temporary"))
            file.fd = ::open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    return file.fd >= 0 ? 1 : 0;
}

int taskfile_close() {
    if (file.fd < 0) return 0;
    if (file.use == TaskFileUse::read) {
        ::close(file.fd);
        file = OpenFile{};
        return 0;
    }
    bool ok = flush_pending() && !file.failed;
    const OpenFile done = std::move(file);
    file = OpenFile{};
    if (done.use == TaskFileUse::append) {
        ok = ok && step("sync file") && ::fdatasync(done.fd) == 0;
        // A failed append is taken back, so that the file holds what it held.
        if (!ok && ::ftruncate(done.fd, done.size_before) == 0) ::fdatasync(done.fd);
        ::close(done.fd);
        return ok ? 0 : -26;
    }
    ok = ok && step("sync temporary") && ::fsync(done.fd) == 0;
    const bool closing = step("close temporary");
    ok = ::close(done.fd) == 0 && closing && ok;
    ok = ok && step("rename") && std::rename(done.temporary.c_str(), done.name.c_str()) == 0;
    if (!ok) {
        std::remove(done.temporary.c_str());
        return -26;
    }
    // The rename itself must outlast a crash of the machine before the reply goes out.
    if (!step("sync directory") || !sync_directory(done.name)) return -26;
    return 0;
}

int taskfile_remove() {
    const char* name = taskfile_name();
    if (!name) return -21;
    if (!step("remove file")) return -21;
    if (std::remove(name) != 0 && errno != ENOENT) return -21;
    return 0;
}

int taskfile_write(const task_node* task, int status) {
    if (file.fd < 0 || file.use == TaskFileUse::read) return -12;
    if (!task) return -31;
    if (file.failed) return -26;
    if (!fits(*task)) return -42;
    Record r;
    encode(*task, status, r);
    file.pending.insert(file.pending.end(), r.begin(), r.end());
    if (file.pending.size() >= kRecordsPerWrite * kRecordSize && !flush_pending()) return -26;
    return 0;
}

namespace {

// Records passed over are each named in the journal, and the first few on the output too.
constexpr int kPassedOverShown = 10;

void pass_over(const std::uint8_t* bytes, std::size_t size, const char* why) {
    if (++file.passed <= kPassedOverShown)
        batchint::print("(S) %s : record %d %s : ignored\n", file.name.c_str(), file.line, why);
    batchsrv::journal("Save file %s : record %d %s : ignored\n\n", file.name.c_str(), file.line, why);
    for (std::size_t i = 0; i < size && !file.lost; ++i) file.lost = bytes[i] != 0;
}

}  // namespace

const batch_task_request* taskfile_read(char* sender, int size, int* status) {
    if (file.fd < 0 || file.use != TaskFileUse::read || !sender || size < 32) return nullptr;
    Record r;
    for (;;) {
        std::size_t got = 0;
        while (got < r.size()) {
            const ssize_t n = ::read(file.fd, r.data() + got, r.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == 0) return nullptr;
        ++file.line;
        if (got != r.size()) {
            const std::string why = "is cut short (" + std::to_string(got) + " of " + std::to_string(r.size()) + " bytes)";
            pass_over(r.data(), got, why.c_str());
            return nullptr;
        }
        char from[32];
        int saved = 0;
        if (!decode(r, file.request, from, saved)) {
            pass_over(r.data(), r.size(), "has a text without its end");
            continue;
        }
        // A hole in the file, or a record that names no task: nothing to run anywhere.
        if (!file.request.command[0] || !file.request.zone[0]) {
            pass_over(r.data(), r.size(), file.request.command[0] ? "has no zone" : "has no command");
            continue;
        }
        std::memcpy(sender, from, sizeof from);
        std::memset(sender + sizeof from, 0, static_cast<std::size_t>(size) - sizeof from);
        if (status) *status = saved;
        return &file.request;
    }
}

void batchsrv::task_saves_reset() {
    taskfile_close();
    saves_held = save_asked = asked_since_taken = false;
    image = Image{};
}

bool batchsrv::take_save_asked() {
    const bool asked = asked_since_taken;
    asked_since_taken = false;
    return asked;
}

void batchsrv::set_taskfile_step_hook(TaskFileStep hook) { step_hook = hook; }

void Server_Hold_Saves() { saves_held = true; }

int Server_Release_Saves() {
    saves_held = false;
    if (!save_asked) return 0;
    save_asked = false;
    return save_now();
}

int Server_Save_Tasks() {
    asked_since_taken = true;
    if (saves_held) {
        save_asked = true;
        return 0;
    }
    return save_now();
}

namespace {

// The record still holds what the task would write.
bool still(const Saved& saved, const task_node& n) {
    return saved.serial != 0 && saved.serial == n.links.serial && saved.status == saved_status(n) &&
           saved.flags == n.flags && saved.start == n.start && saved.submitted == n.submitted &&
           saved.daemon == n.daemon.str();
}

bool report_unfit(const task_node& n) {
    if (fits(n)) return false;
    // Only an identity longer than 8 characters, taken from a daemon's reference; kept out rather than cut.
    batchint::print("(S) Task '%s' in zone %s does not fit a saved record : not saved\n", n.command.c_str(),
                    n.zone.c_str());
    return true;
}

// Writes the records after those the file holds; the number it then holds, or a failure's code.
int append_records(const std::string& name, const std::vector<const task_node*>& added) {
    image.known = false;
    if (!taskfile_open(TaskFileUse::append)) {
        batchint::print("(S) Failed to create %s : %s\n", name.c_str(), std::strerror(errno));
        return -12;
    }
    for (const task_node* n : added)
        if (taskfile_write(n, saved_status(*n)) != 0) break;
    if (taskfile_close() != 0) return save_failed(name, "write");
    try {
        for (const task_node* n : added) image.records.push_back(saved_of(*n));
    } catch (const std::bad_alloc&) {
        return static_cast<int>(image.records.size() + added.size());
    }
    image.known = true;
    return static_cast<int>(image.records.size());
}

int save_now() {
    const char* found = taskfile_name();
    if (!found) {
        batchint::print("(S) TVKCONF is not set : the tasks cannot be saved\n");
        return -12;
    }
    const std::string name = found;
    // The queue as saved, with tasks that only came at its tail: what else the file holds is compared,
    // and the new tasks appended, without walking the queue.
    const queueidx::Changes changes = queueidx::take_changes();
    if (image.known && !changes.other) {
        std::vector<const task_node*> held;
        try {
            for (const task_node* n : held_tasks())
                if (fits(*n)) held.push_back(n);
        } catch (const std::bad_alloc&) {
            image.known = false;
            return save_failed(name, "no memory");
        }
        bool same = held.size() == image.held;
        for (std::size_t i = 0; same && i < held.size(); ++i) same = still(image.records[i], *held[i]);
        if (same) {
            std::vector<const task_node*> added;
            for (const task_node* n : changes.appended)
                if (!report_unfit(*n)) added.push_back(n);
            if (added.empty()) return static_cast<int>(image.records.size());
            if (!image.records.empty()) return append_records(name, added);
        }
    }
    std::vector<const task_node*> tasks;
    std::size_t held = 0;
    // How many of the records the file holds lead the tasks unchanged.
    std::size_t same = 0;
    bool leading = image.known;
    try {
        std::size_t held_count = held_tasks().size();
        for (const task_node* n : all_tasks()) {
            const bool holding = held_count > 0;
            if (holding) --held_count;
            if (report_unfit(*n)) continue;
            if (holding) ++held;
            if (leading && same < image.records.size() && still(image.records[same], *n))
                ++same;
            else
                leading = false;
            tasks.push_back(n);
        }
    } catch (const std::bad_alloc&) {
        image.known = false;
        return save_failed(name, "no memory");
    }
    if (tasks.empty()) {
        if (image.known && image.records.empty()) return 0;
        image.known = false;
        if (taskfile_remove() != 0) return save_failed(name, "remove");
        image = Image{true, {}, 0};
        return 0;
    }
    const bool kept_whole = image.known && same == image.records.size() && held == image.held;
    if (kept_whole && same == tasks.size()) return static_cast<int>(tasks.size());
    const bool appending = kept_whole && same > 0;
    const std::size_t from = appending ? same : 0;
    image.known = false;
    if (!taskfile_open(appending ? TaskFileUse::append : TaskFileUse::rewrite)) {
        batchint::print("(S) Failed to create %s : %s\n", appending ? name.c_str() : (name + ".tmp").c_str(),
                        std::strerror(errno));
        return -12;
    }
    for (std::size_t i = from; i < tasks.size(); ++i)
        if (taskfile_write(tasks[i], saved_status(*tasks[i])) != 0) break;
    if (taskfile_close() != 0) return save_failed(name, "write");
    try {
        image.records.resize(from);
        for (std::size_t i = from; i < tasks.size(); ++i) image.records.push_back(saved_of(*tasks[i]));
    } catch (const std::bad_alloc&) {
        return static_cast<int>(tasks.size());
    }
    image.held = held;
    image.known = true;
    return static_cast<int>(image.records.size());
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
    image = Image{};
    const char* found = taskfile_name();
    if (!found) return 0;
    const std::string name = found;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) return 0;
    if (st.st_size > static_cast<off_t>(TVK_MOST_SAVED) * static_cast<off_t>(kRecordSize)) {
        // Not read at all: it would hold the server for as long as it takes. Set aside, not saved over.
        const std::string aside = free_name(name, "refused");
        const bool moved = std::rename(name.c_str(), aside.c_str()) == 0;
        batchint::print("(S) %s holds %lld bytes, more than the %d tasks the server keeps : not loaded, %s%s\n",
                        name.c_str(), static_cast<long long>(st.st_size), TVK_MOST_SAVED,
                        moved ? "set aside as " : "and it cannot be set aside", moved ? aside.c_str() : "");
        batchsrv::journal("Save file %s not loaded : %lld bytes\n\n", name.c_str(), static_cast<long long>(st.st_size));
        return moved ? 0 : -27;
    }
    if (!taskfile_open(TaskFileUse::read)) return 0;
    struct Loaded {
        std::string command, zone, zone_id;
        bool paused;
    };
    std::vector<Loaded> loaded;
    char sender[32];
    int status = 0;
    while (const batch_task_request* q = taskfile_read(sender, sizeof sender, &status)) {
        if (queue_loaded_task(sender, q, status) != 0) break;
        try {
            loaded.push_back({q->command, q->zone, q->zone_id, status == TVK_TASK_PAUSED});
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    const int passed = file.passed;
    const bool lost = file.lost;
    taskfile_close();
    if (passed > kPassedOverShown)
        batchint::print("(S) %s : %d records ignored in all\n", name.c_str(), passed);
    // The next save writes only what was taken: what was not is kept in a copy, unless it held nothing.
    if (lost) {
        const std::string copy = free_name(name, "damaged");
        if (copy_file(name, copy))
            batchint::print("(S) %s : records not taken are kept in %s\n", name.c_str(), copy.c_str());
        else
            batchint::print("(S) %s : records not taken could not be kept in %s (%s)\n", name.c_str(), copy.c_str(),
                            std::strerror(errno));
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
