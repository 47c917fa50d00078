// tvkbatch.inf, a typed direct-access record file in the machine's byte order (integers 4 bytes):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       160   record-file header: "TRVK", -1, end offset, first-record offset 166, record count,
//                 0, empty title, bytes 152 and 153 = 1, 154 = 0 (direct), 155 = 1 (typed), 156 = 0
//   160     6     record format "070C " and its NUL: every record is one group of 70 characters
//   166     128   record 0, unused (zeros)
//   294     70    record 1; record n at 294 + 70 (n - 1)
//
// Entry n (n = 0 is the header entry) occupies records 5n+1 to 5n+5, each a text, its NUL and zero
// filler up to 70 bytes (readers stop at the NUL, or at the record's end when a damaged record
// has none):
//
//   5n+1  "%s|%s"          cle_user|commande
//   5n+2  "%s|%s"          sous_commande|machine
//   5n+3  "%s"             zone
//   5n+4  "%d %d %d %d"    status heure_depart battement cle_libre (32-bit)
//   5n+5  "%d %d "         priorite important (a trailing blank)
//
// An empty text is stored as "NULL" and read back empty. The number of entries is the record count
// divided by 5, less 1 (-1 for an empty file). The header entry holds cle_user "$TVKZONE/tvkbatch.inf",
// every other text NULL, status 1, both times the lock's time stamp, cle_libre 1, priorite and
// important 0. Time stamps are 32-bit seconds taken from the lock file.
#include "zonefiles/batchinfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/expand.h"
#include "foundation/lock.h"
#include "foundation/openmode.h"
#include "foundation/recfields.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"

namespace {

constexpr int kRecord = 70;             // bytes of one record
constexpr int kText = 34;               // characters of a text field
constexpr int kZone = 69;               // characters of the zone
constexpr const char* kFormat = "070C ";
constexpr const char* kNull = "NULL";

using Records = std::array<std::string, 5>;  // each exactly kRecord bytes

// The field's text, or nothing when it has no NUL within its buffer.
bool field_text(const char* field, std::size_t size, std::string& out) {
    const std::size_t n = strnlen(field, size);
    if (n == size) return false;
    out.assign(field, n);
    return true;
}

std::string stored(const std::string& text) { return text.empty() ? kNull : text; }

std::string record_of(const std::string& text) {
    std::string r(kRecord, '\0');
    std::memcpy(r.data(), text.data(), text.size());
    return r;
}

// The five records of an entry; -42 for a field that does not fit its record or would be split
// at a bar that is its own.
int entry_records(const COMMAND_ENTRY& e, Records& out) {
    std::string user, command, sub, host, zone;
    if (!field_text(e.cle_user, sizeof e.cle_user, user) ||
        !field_text(e.commande, sizeof e.commande, command) ||
        !field_text(e.sous_commande, sizeof e.sous_commande, sub) ||
        !field_text(e.machine, sizeof e.machine, host) || !field_text(e.zone, sizeof e.zone, zone))
        return tvk::kTooLong;
    for (const std::string* t : {&user, &command, &sub, &host})
        if (t->size() > kText) return tvk::kTooLong;
    // A zone path longer than its record holds is refused, never cut.
    if (zone.size() > kZone) return tvk::kTooLong;
    // The reader splits at the first bar.
    if (user.find('|') != std::string::npos || sub.find('|') != std::string::npos)
        return tvk::kSyntaxError;
    char numbers[kRecord];
    out[0] = record_of(stored(user) + "|" + stored(command));
    out[1] = record_of(stored(sub) + "|" + stored(host));
    out[2] = record_of(stored(zone));
    std::snprintf(numbers, sizeof numbers, "%d %d %d %d", static_cast<int>(e.status),
                  static_cast<int>(e.heure_depart), static_cast<int>(e.battement),
                  static_cast<int>(e.cle_libre));
    out[3] = record_of(numbers);
    std::snprintf(numbers, sizeof numbers, "%d %d ", static_cast<int>(e.priorite),
                  static_cast<int>(e.important));
    out[4] = record_of(numbers);
    return tvk::kOk;
}

// The text of a record: up to its NUL, or all 70 bytes when it has none.
std::string record_text(const std::string& r) { return std::string(r.c_str(), strnlen(r.data(), r.size())); }

void set_text(char* field, std::size_t size, const std::string& text) {
    const std::string t = text == kNull ? std::string() : text;
    const std::size_t n = t.size() < size ? t.size() : size - 1;
    std::memcpy(field, t.data(), n);
    std::memset(field + n, 0, size - n);
}

void split_pair(const std::string& text, char* first, std::size_t first_size, char* second,
                std::size_t second_size) {
    const auto bar = text.find('|');
    set_text(first, first_size, text.substr(0, bar));
    set_text(second, second_size, bar == std::string::npos ? std::string() : text.substr(bar + 1));
}

COMMAND_ENTRY entry_of(const Records& r) {
    COMMAND_ENTRY e{};
    split_pair(record_text(r[0]), e.cle_user, sizeof e.cle_user, e.commande, sizeof e.commande);
    split_pair(record_text(r[1]), e.sous_commande, sizeof e.sous_commande, e.machine, sizeof e.machine);
    // The zone is kept whole, blanks included.
    set_text(e.zone, sizeof e.zone, record_text(r[2]));
    int v[4] = {0, 0, 0, 0};
    std::sscanf(record_text(r[3]).c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    e.status = v[0];
    e.heure_depart = v[1];
    e.battement = v[2];
    e.cle_libre = v[3];
    int p[2] = {0, 0};
    std::sscanf(record_text(r[4]).c_str(), "%d %d", &p[0], &p[1]);
    e.priorite = p[0];
    e.important = p[1];
    return e;
}

COMMAND_ENTRY default_entry() {
    COMMAND_ENTRY e{};
    e.status = WS_TOCALCULATE;
    e.cle_libre = 1;
    return e;
}

}  // namespace


// ---- the lock and the file ----------------------------------------------------------------------

namespace {

// What this process knows of lock.tmp between open_command_file and close_command_file.
struct LockHold {
    std::string path;        // expanded lock file name
    bool held = false;       // this process holds it
    std::int32_t stamp = 0;  // its time stamp, in seconds
};
LockHold g_lock;

// "%03dC " formatted with 70.
std::string record_format() {
    char format[16];
    std::snprintf(format, sizeof format, "%03dC ", kRecord);
    return format;
}

std::string expanded(const char* name) {
    std::string path = name;
    return tvk::expand_text(path, 128, true) == tvk::kOk ? path : std::string();
}

// The lock file's last-access time in seconds (its modification time when the file system keeps none).
std::int32_t lock_stamp(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    const auto t = st.st_atime != 0 ? st.st_atime : st.st_mtime;
    return static_cast<std::int32_t>(t);
}

// One call's access: the lock taken, the file open; closed and released at the end of the call.
class CommandFile {
public:
    CommandFile() = default;
    CommandFile(const CommandFile&) = delete;
    CommandFile& operator=(const CommandFile&) = delete;
    ~CommandFile() { close(); }

    // 0 or a result code; an update creates the file when it is missing.
    int open(tvk::OpenMode mode) {
        int lock_status = 0;
        const int st = open_command_file(unit_, tvk::mode_value(mode), lock_status);
        if (st != tvk::kOk) unit_ = 0;
        return st;
    }
    // 0, or the first failure of a record write or of the close.
    int close() {
        if (unit_ == 0) return failure_;
        const int st = close_command_file(unit_, 0);
        unit_ = 0;
        if (failure_ == tvk::kOk) failure_ = st;
        return failure_;
    }
    std::int32_t stamp() const { return g_lock.stamp; }

    // The number of entries: the record count divided by 5, less 1.
    int entries(int& count) {
        int records = 0, status = tvk::kOk;
        tvk::fb_count_records_f(unit_, records, status);
        count = records / 5 - 1;
        return note(status);
    }

    int read(int n, COMMAND_ENTRY& e) {
        Records r;
        for (int k = 0; k < 5; ++k) {
            r[k].assign(kRecord, '\0');
            int status = tvk::kOk;
            const tvk::FbField field = std::span<char>(r[k].data(), r[k].size());
            tvk::fb_read_record(unit_, 5 * n + 1 + k, status, std::span<const tvk::FbField>(&field, 1));
            if (status != tvk::kOk) return status;
        }
        e = entry_of(r);
        return tvk::kOk;
    }

    int write(int n, const COMMAND_ENTRY& e) {
        Records r;
        const int st = entry_records(e, r);
        if (st != tvk::kOk) return st;
        for (int k = 0; k < 5; ++k) {
            int status = tvk::kOk;
            const tvk::FbField field = std::span<char>(r[k].data(), r[k].size());
            tvk::fb_write_record(unit_, 5 * n + 1 + k, status, std::span<const tvk::FbField>(&field, 1));
            // The pending record is written now, so that a failure is seen by this call.
            int count = 0;
            if (status == tvk::kOk) tvk::fb_count_records_f(unit_, count, status);
            if (status != tvk::kOk) return note(status);
        }
        return tvk::kOk;
    }

private:
    int note(int status) {
        if (status != tvk::kOk && failure_ == tvk::kOk) failure_ = status;
        return status;
    }
    int unit_ = 0;
    int failure_ = tvk::kOk;
};

bool in_range(CommandFile& f, int n) {
    int count = 0;
    return f.entries(count) == tvk::kOk && n >= 1 && n <= count;
}

// Checks an entry's fields without touching the file.
int check_entry(const COMMAND_ENTRY& e) {
    Records r;
    return entry_records(e, r);
}

}  // namespace

int open_command_file(int& unit, int mode, int& lock_status) {
    const std::string lock = expanded("$TVKZONE/lock.tmp");
    const std::string path = expanded("$TVKZONE/tvkbatch.inf");
    if (lock.empty() || path.empty()) return tvk::kInvalidFilename;
    g_lock = LockHold{lock, false, 0};
    lock_status = 0;
    const char* name = lock.c_str();
    std::time_t time = lock_wait(name, lock_status);
    if (lock_status < 2 && !lock_check_age(name, time)) time = lock_wait(name, lock_status);
    const bool ours = lock_status < 2 && lock_verify(name, static_cast<unsigned long>(getpid())) != 0;
    if (!ours) {
        // Without the lock nothing is written; reading goes on only when no one else holds it
        // (the directory does not let a lock be made at all).
        struct stat st;
        const bool foreign = stat(name, &st) == 0;
        if (mode != tvk::mode_value(tvk::OpenMode::read) || lock_status == 3 || foreign) return tvk::kBusy;
    }
    g_lock.held = ours;
    g_lock.stamp = ours ? lock_stamp(lock) : 0;
    int status = tvk::kOk;
    unit = 0;
    tvk::fb_open_direct(unit, path, mode, record_format(), status);
    if (status != tvk::kOk) {
        unit = 0;
        close_command_file(0, lock_status);
        return status;
    }
    return tvk::kOk;
}

int close_command_file(int unit, int /*lock_status*/) {
    int status = tvk::kOk;
    if (unit != 0) {
        tvk::fb_close_f(unit, status);
        // A close that could not write its pending record keeps the file open: let it go.
        if (status != tvk::kOk) {
            int again = tvk::kOk;
            tvk::fb_close_f(unit, again);
        }
    }
    // Only the holder removes the lock, and only while it still holds its own process id.
    if (g_lock.held && lock_verify(g_lock.path.c_str(), static_cast<unsigned long>(getpid())) != 0) {
        int removed = 0;
        lock_remove(g_lock.path.c_str(), removed);
    }
    g_lock.held = false;
    return status;
}

int add_command(COMMAND_ENTRY entry) {
    int st = check_entry(entry);
    if (st != tvk::kOk) return st;
    CommandFile f;
    if (f.open(tvk::OpenMode::update) != tvk::kOk) return -1;
    entry.cle_libre = 0;
    entry.heure_depart = entry.battement = f.stamp();
    int count = 0;
    if (f.entries(count) != tvk::kOk) return -1;
    if (count == -1) {
        COMMAND_ENTRY header = default_entry();
        std::strcpy(header.cle_user, "$TVKZONE/tvkbatch.inf");
        header.heure_depart = header.battement = f.stamp();
        if (f.write(0, header) != tvk::kOk) return -1;
        count = 0;
    }
    const int n = count + 1;
    if (f.write(n, entry) != tvk::kOk) return -1;
    return f.close() == tvk::kOk ? n : -1;
}

int get_command(COMMAND_ENTRY& entry, int n) {
    CommandFile f;
    const int st = f.open(tvk::OpenMode::read);
    if (st != tvk::kOk) return st;
    if (!in_range(f, n)) return -1;
    COMMAND_ENTRY read{};
    const int rs = f.read(n, read);
    if (rs != tvk::kOk) return rs;
    read.numero_batch = n;
    entry = read;
    return tvk::kOk;
}

int set_command(COMMAND_ENTRY entry) {
    int st = check_entry(entry);
    if (st != tvk::kOk) return st;
    CommandFile f;
    st = f.open(tvk::OpenMode::update);
    if (st != tvk::kOk) return st;
    if (!in_range(f, entry.numero_batch)) return -1;
    st = f.write(entry.numero_batch, entry);
    const int closed = f.close();
    return st != tvk::kOk ? st : closed;
}

namespace {

// Visits entries 1 upward until the visitor answers false or an entry cannot be read; 0 or the
// open's code.
template <typename Visit>
int visit_entries(tvk::OpenMode mode, Visit&& visit) {
    CommandFile f;
    const int st = f.open(mode);
    if (st != tvk::kOk) return st;
    int count = 0;
    f.entries(count);
    for (int n = 1; n <= count; ++n) {
        COMMAND_ENTRY e{};
        if (f.read(n, e) != tvk::kOk || !visit(f, n, e)) break;
    }
    return tvk::kOk;
}

// Reads entry n, lets the change decide whether to write it back, and writes it: 0, -1 out of
// range, or the first failure.
template <typename Change>
int change_entry(int n, Change&& change) {
    CommandFile f;
    int st = f.open(tvk::OpenMode::update);
    if (st != tvk::kOk) return st;
    if (!in_range(f, n)) return -1;
    COMMAND_ENTRY e{};
    st = f.read(n, e);
    if (st != tvk::kOk || !change(f, e)) return st;
    st = f.write(n, e);
    const int closed = f.close();
    return st != tvk::kOk ? st : closed;
}

}  // namespace

int reset_commands_by_status(int status) {
    visit_entries(tvk::OpenMode::update, [status](CommandFile& f, int n, const COMMAND_ENTRY& e) {
        // Written back as it stands: the entry's values do not change.
        return !(e.cle_libre == 0 && e.status == status) || f.write(n, e) == tvk::kOk;
    });
    return 0;
}

int count_commands(int& count) {
    CommandFile f;
    const int st = f.open(tvk::OpenMode::read);
    if (st != tvk::kOk) return st;
    int entries = 0;
    const int cs = f.entries(entries);
    if (cs == tvk::kOk) count = entries;
    return cs;
}

int beat_command(int& n) {
    if (n == 0) return 0;
    return change_entry(n, [](CommandFile& f, COMMAND_ENTRY& e) {
        if (e.cle_libre == 1) return false;
        e.battement = f.stamp();
        return true;
    });
}

int release_command(int n) {
    return change_entry(n, [](CommandFile&, COMMAND_ENTRY& e) {
        e.cle_libre = 1;
        return true;
    });
}

int find_free_command(const char* user_key) {
    const std::string key = user_key ? user_key : "";
    int found = 0;
    visit_entries(tvk::OpenMode::read, [&](CommandFile&, int n, const COMMAND_ENTRY& e) {
        if (e.cle_libre == 1 && key == e.cle_user) found = n;
        return found == 0;
    });
    return found;
}

int read_command_header(COMMAND_ENTRY& entry) {
    CommandFile f;
    const int st = f.open(tvk::OpenMode::read);
    if (st != tvk::kOk) return st;
    COMMAND_ENTRY read{};
    const int rs = f.read(0, read);
    if (rs == tvk::kOk) entry = read;
    return rs;
}

void dump_command(COMMAND_ENTRY e) {
    std::printf("\n ### numero de batch ###: %d\n", static_cast<int>(e.numero_batch));
    std::printf("\n cle_libre: %d ", static_cast<int>(e.cle_libre));
    std::printf("\n cle_user : %s ", e.cle_user);
    std::printf("\n commande : %s ", e.commande);
    std::printf("\n sous commande : %s ", e.sous_commande);
    std::printf("\n zone : %s ", e.zone);
    std::printf("\n status : %d ", static_cast<int>(e.status));
    std::printf("\n heure_depart : %d ", static_cast<int>(e.heure_depart));
    std::printf("\n battement : %d ", static_cast<int>(e.battement));
    std::printf("\n machine : %s ", e.machine);
    std::printf("\n priorite : %d ", static_cast<int>(e.priorite));
    std::printf("\n important : %d \n", static_cast<int>(e.important));
    std::fflush(stdout);
}

namespace {

void ask_word(const char* prompt, char* field, std::size_t size) {
    std::printf("%s", prompt);
    std::fflush(stdout);
    char format[16];
    std::snprintf(format, sizeof format, "%%%zus", size - 1);
    char word[80] = {};
    if (std::scanf(format, word) == 1) set_text(field, size, word);
}

void ask_number(const char* prompt, std::int32_t& value) {
    std::printf("%s", prompt);
    std::fflush(stdout);
    int v = 0;
    if (std::scanf("%d", &v) == 1) value = v;
}

}  // namespace

void dump_default_command(COMMAND_ENTRY& entry) {
    entry = default_entry();
    ask_word("\n cle_user: ", entry.cle_user, sizeof entry.cle_user);
    ask_word("\n commande: ", entry.commande, sizeof entry.commande);
    ask_word("\n sous commande: ", entry.sous_commande, sizeof entry.sous_commande);
    ask_word("\n zone: ", entry.zone, sizeof entry.zone);
    ask_number("\n status: ", entry.status);
    ask_word("\n machine: ", entry.machine, sizeof entry.machine);
    ask_number("\n priorite: ", entry.priorite);
    ask_number("\n important: ", entry.important);
}
