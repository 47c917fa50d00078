// Information files: keyed records of a sequential typed record file (see rw_seq.cpp for the
// record heads and foundation/recfile.cpp for the 160-byte file header), guarded by a lock file
// of the same name with ".lck" (foundation/lock.h).
//
// Every record, in the file's byte order:
//   OFFSET SIZE DESCRIPTION
//        0    2 int16 L: 16 + 3 + payload size
//        2    2 int16 L of the record before it
//        4   15 descriptor, one of
//                 "001C 002C 001S " text      "001C 002C 001I " one int   "001C 002C 001R " one real
//                 "001C 002C 002I " two ints  "003C 001I 004R " plunge point (PP)
//       19    1 NUL
//       20    1 status: ' ' live, 'X' deleted (its room may be reused), 'x' deleted and claimed by a
//               set about to rewrite it (never offered again)
//       21    2 key: two upper-case letters for a typed key, two digits "00"-"99" for a text line
//       23    * payload:
//                 text   length byte n, then the text and 0x01 bytes up to its room of
//                        80 * (n / 80 + 1) characters (80, 160 or 240; 240 characters or more are
//                        refused); a stored text that begins with 0x01 is the empty text
//                 int    int32 · real float32 · two ints int32 int32
//                 PP     int32 type, float32 X, Y, Zmax, Zmin (callers see X, Y, Zmax, Zmin, type)
// L is 100, 180 or 260 for a text, 23 for an int or a real, 27 for two ints and 39 for PP. A
// record's capacity is L less 19. Deleting a record overwrites its status byte and nothing else.
//
// The lock is held from the open to the close of the file, and for as long as the file is kept
// open or in memory mode; every access touches it, and an access that finds it lost waits for it
// again before it touches the file. A memory image is written back to a copy of the file that is
// renamed over it, after a check that the file did not change since the image was read. Entry i of
// the image is record i + 1 of the file written back, so the numbers handed out in memory mode
// hold: an entry added and deleted again goes to the file as a deleted record.

#include "zonefiles/infofile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/expand.h"
#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "zonefiles/rw_seq.h"

namespace tvk {
namespace {

constexpr int kMissing = 1;           // a read of a file that does not exist (no error of its own)
constexpr int kNoCode = -1000;        // image code of the text slot as it stands
constexpr int kStatusOffset = 20;     // status byte from the start of a record
constexpr int kDescriptorLength = 15;
constexpr std::size_t kMaxText = 239;

const char* descriptor_of(InfoShape shape) {
    switch (shape) {
    case InfoShape::kText: return "001C 002C 001S ";
    case InfoShape::kInt: return "001C 002C 001I ";
    case InfoShape::kReal: return "001C 002C 001R ";
    case InfoShape::kPair: return "001C 002C 002I ";
    case InfoShape::kPP: return "003C 001I 004R ";
    default: return "";
    }
}

std::size_t text_room(std::size_t n) { return 80 * (n / 80 + 1); }

// Payload bytes a value of the shape needs in a record.
int needed_capacity(InfoShape shape, std::size_t text_length) {
    return shape == InfoShape::kText ? static_cast<int>(text_room(text_length)) + 1 : info_value_size(shape);
}

// A value of the shape that fills a record of the capacity (texts: 0x01 bytes, read as the empty text).
std::string filler(InfoShape shape, int capacity) {
    if (shape != InfoShape::kText) return std::string(static_cast<std::size_t>(info_value_size(shape)), '\0');
    int room = std::clamp(capacity - 1, 80, 240);
    return std::string(static_cast<std::size_t>(room - 80), '\x01');
}

bool exists_exactly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

void (*write_back_hook)(const char*) = nullptr;

void write_back_step(const char* step) {
    if (write_back_hook) write_back_hook(step);
}

std::vector<InfoEngine*>& engines() {
    static std::vector<InfoEngine*> list;
    return list;
}

void close_all_at_exit() {
    for (InfoEngine* e : engines()) e->close_at_exit();
}

void register_at_exit() {
    // Registered after the record files' own handler, so that it runs before it.
    static bool registered = false;
    if (!registered) {
        std::atexit(close_all_at_exit);
        registered = true;
    }
}

float float_at(const std::string& v, std::size_t i) {
    float f;
    std::memcpy(&f, v.data() + 4 * i, 4);
    return f;
}
std::int32_t int_at(const std::string& v, std::size_t i) {
    std::int32_t x;
    std::memcpy(&x, v.data() + 4 * i, 4);
    return x;
}
template <typename T>
void append(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

}  // namespace

int info_value_size(InfoShape shape) {
    switch (shape) {
    case InfoShape::kInt:
    case InfoShape::kReal: return 4;
    case InfoShape::kPair: return 8;
    case InfoShape::kPP: return 20;
    default: return 0;
    }
}

// One operation on the file: opens it (unless it is kept open) and closes it again at finish.
class InfoEngine::Session {
public:
    Session(InfoEngine& e, const InfoName& name, bool for_write, bool create)
        : rc(e.open_file(name, for_write, create, e.kept_open_)), e_(e) {}
    // The operation's result merged with the close's.
    int finish(int result) {
        if (rc != kOk) return result;
        if (e_.kept_open_) {
            e_.flush_header();
            return result;
        }
        int closed = e_.close_file();
        return result < 0 ? result : (closed < 0 ? closed : result);
    }

    const int rc;  // the open's result

private:
    InfoEngine& e_;
};

InfoEngine::InfoEngine(const InfoKind& kind) : kind_(kind) {
    engines().push_back(this);
}

// An engine made after the exit handler was registered goes before the handler runs: it closes
// its file itself, before the record files' own handler would.
InfoEngine::~InfoEngine() {
    close_at_exit();
    auto& list = engines();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

InfoShape InfoEngine::shape_of(const InfoTarget& t) const {
    if (t.position < 0 || t.position >= static_cast<int>(kind_.keys.size())) return InfoShape::kNone;
    return kind_.keys[static_cast<std::size_t>(t.position)].shape;
}

int InfoEngine::memory_code(const InfoTarget& t) const {
    if (t.position == text_slot()) return t.line >= 0 ? t.line : kNoCode;
    return 100 + t.position;
}

void InfoEngine::write_slot(const InfoTarget& t) {
    if (t.position == text_slot() && t.line >= 0) {
        slot_digits_[0] = static_cast<char>('0' + t.line / 10 % 10);
        slot_digits_[1] = static_cast<char>('0' + t.line % 10);
    }
}

// Key position of a record from its status byte and key; deleted records have position 0.
int InfoEngine::key_position(const unsigned char* p) const {
    if (p[0] == 'X' || p[0] == 'x') return 0;
    for (std::size_t i = 1; i + 1 < kind_.keys.size(); ++i)
        if (p[1] == kind_.keys[i].key[0] && p[2] == kind_.keys[i].key[1]) return static_cast<int>(i);
    if (p[1] == slot_digits_[0] && p[2] == slot_digits_[1]) return text_slot();
    return 0;
}

// ---- Locks and the open file -------------------------------------------------------------

int InfoEngine::take_lock(const InfoName& name, bool& read_only) {
    read_only = false;
    if (!lock_file_.empty() && lock_file_ == name.lock && lock_touch(name.lock.c_str()) != 0) return kOk;
    lock_file_.clear();
    int status = 0;
    lock_wait(name.lock.c_str(), status);
    if ((status == 0 || status == 1) && lock_verify(name.lock.c_str(), static_cast<unsigned long>(getpid())) != 0) {
        lock_file_ = name.lock;
        return kOk;
    }
    // A lock that cannot be made where none exists (a read-only directory) still allows reading.
    if (status == 2 && !exists_exactly(name.lock)) {
        read_only = true;
        return kOk;
    }
    return kBusy;
}

void InfoEngine::release_lock() {
    if (lock_file_.empty()) return;
    // Only a lock that still holds this process's id is ours to remove.
    if (lock_verify(lock_file_.c_str(), static_cast<unsigned long>(getpid())) != 0) {
        int status = 0;
        lock_remove(lock_file_.c_str(), status);
    }
    lock_file_.clear();
}

bool InfoEngine::still_locked() {
    if (lock_file_.empty()) return read_only_;
    return lock_touch(lock_file_.c_str()) != 0;
}

void InfoEngine::keep_lock_alive() {
    if (!lock_file_.empty()) lock_touch(lock_file_.c_str());
}

int InfoEngine::open_file(const InfoName& name, bool for_write, bool create, bool keep) {
    if (unit_ && open_name_.file == name.file) {
        if (still_locked()) return for_write && read_only_ ? kBusy : kOk;
        // The lock was lost: what this process knows of the header may be stale. Close without
        // writing it and wait for the lock again.
        if (FB_SLOT* slot = fb_slot(unit_)) slot->header_changed = false;
        int status = 0;
        fb_close_f(unit_, status);
        unit_ = 0;
        lock_file_.clear();
    } else if (unit_) {
        close_file();
    }
    bool exists = exists_exactly(name.file);
    if (!exists && !create) return kMissing;
    bool read_only = false;
    int rc = take_lock(name, read_only);
    if (rc != kOk) return rc;
    if (read_only && (for_write || !exists)) return kBusy;
    // The existence test is repeated under the lock: another process may have removed the file.
    exists = exists_exactly(name.file);
    if (!exists && !create) {
        release_lock();
        return kMissing;
    }
    int mode = !exists ? 2 : (read_only ? 1 : 3);
    int unit = 0, status = 0;
    fb_open_sequential(unit, name.file, mode, status);
    // An existing file is never opened in create mode, which would empty it.
    if (status != kOk && mode == 3) {
        status = 0;
        fb_open_sequential(unit, name.file, 1, status);
    }
    if (status != kOk) {
        release_lock();
        return status;
    }
    register_at_exit();
    unit_ = unit;
    open_name_ = name;
    kept_open_ = keep;
    created_ = !exists;
    read_only_ = read_only;
    return kOk;
}

void InfoEngine::flush_header() {
    FB_SLOT* slot = unit_ ? fb_slot(unit_) : nullptr;
    if (!slot || !(slot->flags & kFbOpen)) return;
    if (slot->header_changed && slot->mode != 1) {
        fb_rewrite_header(*slot);
        slot->header_changed = false;
    }
    if (slot->stream) std::fflush(slot->stream.get());
}

int InfoEngine::close_file() {
    if (!unit_) return kNotOpen;
    int count = 0;
    if (FB_SLOT* slot = fb_slot(unit_)) count = slot->header.count;
    int status = 0;
    fb_close_f(unit_, status);
    // A file that this open created and that holds nothing goes again: looking leaves nothing behind.
    // Not when the lock was lost meanwhile: whoever took it over may have written there.
    if (created_ && count == 0 && still_locked()) std::remove(open_name_.file.c_str());
    release_lock();
    unit_ = 0;
    open_name_ = InfoName{};
    kept_open_ = false;
    created_ = false;
    read_only_ = false;
    return status;
}

int InfoEngine::open(const InfoName& name) {
    if (image_loaded() && image_file_ != name.file) {
        int rc = end_memory();
        if (rc != kOk) return rc;
    }
    int rc = open_file(name, false, true, true);
    if (rc == kOk) kept_open_ = true;
    return rc;
}

int InfoEngine::close() {
    kept_open_ = false;
    if (!unit_) return kNotOpen;
    return close_file();
}

void InfoEngine::close_at_exit() {
    free_image();
    kept_open_ = false;
    if (unit_) close_file();
}

void InfoEngine::reset() {
    close_at_exit();
    slot_digits_ = "00";
    lock_file_.clear();
}

// ---- File mode ----------------------------------------------------------------------------

int InfoEngine::search(int position, int after, int& found) {
    found = 0;
    if (after < 0) return kEndOfFile;
    std::int64_t offset = 0;
    int length = 0;
    int k = after + 1;
    int rc = seq_locate(unit_, k, offset, length);
    while (rc == kOk) {
        unsigned char p[3] = {'X', 0, 0};
        if (length >= kStatusOffset - 1 && seq_read_bytes(unit_, offset + kStatusOffset, p, 3) != kOk) break;
        if (key_position(p) == position) {
            found = k;
            return kOk;
        }
        rc = seq_next(unit_, offset, length);
        ++k;
    }
    return kEndOfFile;
}

// The first deleted record after `after` of the position's shape that holds `capacity` bytes,
// claimed; 0 when there is none.
int InfoEngine::reusable(int position, int capacity, int after) {
    FB_SLOT* slot = fb_slot(unit_);
    if (!slot || after < 0) return 0;
    const char* descriptor = descriptor_of(kind_.keys[static_cast<std::size_t>(position)].shape);
    std::int64_t offset = 0;
    int length = 0;
    int k = after + 1;
    if (k > slot->header.count || seq_locate(unit_, k, offset, length) != kOk) return 0;
    for (;; ++k) {
        unsigned char head[kDescriptorLength + 2];
        if (length >= kDescriptorLength + 2 && seq_read_bytes(unit_, offset + 4, head, sizeof head) == kOk &&
            std::memcmp(head, descriptor, kDescriptorLength) == 0 && head[kDescriptorLength] == 0 &&
            head[kDescriptorLength + 1] == 'X' && length - kDescriptorLength - 4 >= capacity) {
            // Claimed at once, so that it is never offered again even if the rewrite fails.
            if (fb_write_byte_at(*slot, offset + kStatusOffset, 'x') != kOk) return 0;
            return k;
        }
        if (k >= slot->header.count || seq_next(unit_, offset, length) != kOk) return 0;
    }
}

// Marks the record at offset (of length L) deleted when it is live, whatever its key.
int InfoEngine::mark_deleted(std::int64_t offset, int length) {
    FB_SLOT* slot = fb_slot(unit_);
    if (!slot) return kBadUnit;
    unsigned char status = 0;
    if (length < kStatusOffset - 1 || seq_read_bytes(unit_, offset + kStatusOffset, &status, 1) != kOk) return kReadError;
    if (status != ' ') return kOk;
    return fb_write_byte_at(*slot, offset + kStatusOffset, 'X') == kOk ? kOk : kWriteError;
}

// Marks record n deleted whatever its key; a record already deleted is left as it is.
int InfoEngine::delete_record(int n) {
    std::int64_t offset = 0;
    int length = 0;
    int rc = seq_locate(unit_, n, offset, length);
    if (rc != kOk) return rc == kEndOfFile ? kReadError : rc;
    return mark_deleted(offset, length);
}

int InfoEngine::do_get(int& rec, const InfoTarget& t, std::string& value) {
    value.clear();
    InfoShape shape = shape_of(t);
    if (shape == InfoShape::kNone) return kInvalidType;
    write_slot(t);
    int found = 0;
    int rc;
    if (rec >= 1) {
        int st = kOk;
        seq_seek_record(unit_, rec, st);
        if (st != kOk) return st;
    }
    rc = search(t.position, rec, found);
    if (rc != kOk) return rc;

    char status = 0, k1 = 0, k2 = 0;
    int st = kOk;
    if (shape == InfoShape::kText) {
        std::string text;
        SeqTarget items[] = {&status, &k1, &k2, &text};
        seq_read(unit_, found, descriptor_of(shape), st, items);
        if (st != kOk) return st;
        while (!text.empty() && text.back() == '\x01') text.pop_back();
        value = text;
    } else if (shape == InfoShape::kPP) {
        std::int32_t type = 0;
        float x = 0, y = 0, zmax = 0, zmin = 0;
        SeqTarget items[] = {&status, &k1, &k2, &type, &x, &y, &zmax, &zmin};
        seq_read(unit_, found, descriptor_of(shape), st, items);
        if (st != kOk) return st;
        append(value, x);
        append(value, y);
        append(value, zmax);
        append(value, zmin);
        append(value, type);
    } else if (shape == InfoShape::kPair) {
        std::int32_t a = 0, b = 0;
        SeqTarget items[] = {&status, &k1, &k2, &a, &b};
        seq_read(unit_, found, descriptor_of(shape), st, items);
        if (st != kOk) return st;
        append(value, a);
        append(value, b);
    } else if (shape == InfoShape::kInt) {
        std::int32_t a = 0;
        SeqTarget items[] = {&status, &k1, &k2, &a};
        seq_read(unit_, found, descriptor_of(shape), st, items);
        if (st != kOk) return st;
        append(value, a);
    } else {
        float r = 0;
        SeqTarget items[] = {&status, &k1, &k2, &r};
        seq_read(unit_, found, descriptor_of(shape), st, items);
        if (st != kOk) return st;
        append(value, r);
    }
    rec = found;
    return kOk;
}

int InfoEngine::do_set(int& rec, const InfoTarget& t, std::string_view value) {
    InfoShape shape = shape_of(t);
    if (shape == InfoShape::kNone) return kInvalidType;
    std::string stored;
    if (shape == InfoShape::kText) {
        if (value.size() > kMaxText) return kTooLong;
        stored.assign(value);
        stored.resize(text_room(value.size()), '\x01');
    } else if (value.size() != static_cast<std::size_t>(info_value_size(shape))) {
        return kOverrun;
    }
    if (read_only_) return kBusy;
    write_slot(t);
    const char* key = t.position == text_slot() ? slot_digits_.c_str() : kind_.keys[static_cast<std::size_t>(t.position)].key;
    if (rec < 0) rec = reusable(t.position, needed_capacity(shape, value.size()), -rec - 1);

    const std::string v(value);
    int st = kOk;
    int n = rec;
    switch (shape) {
    case InfoShape::kText: {
        SeqValue items[] = {' ', key[0], key[1], std::string_view(stored)};
        seq_write(unit_, n, "C 2C S", st, items);
        break;
    }
    case InfoShape::kPP: {
        SeqValue items[] = {' ', key[0], key[1], int_at(v, 4), float_at(v, 0),
                            float_at(v, 1), float_at(v, 2), float_at(v, 3)};
        seq_write(unit_, n, "3C I 4R", st, items);
        break;
    }
    case InfoShape::kPair: {
        SeqValue items[] = {' ', key[0], key[1], int_at(v, 0), int_at(v, 1)};
        seq_write(unit_, n, "C 2C 2I", st, items);
        break;
    }
    case InfoShape::kInt: {
        SeqValue items[] = {' ', key[0], key[1], int_at(v, 0)};
        seq_write(unit_, n, "C 2C I", st, items);
        break;
    }
    default: {
        SeqValue items[] = {' ', key[0], key[1], float_at(v, 0)};
        seq_write(unit_, n, "C 2C R", st, items);
        break;
    }
    }
    if (st != kOk) return st;
    rec = n;
    return kOk;
}

int InfoEngine::do_remove(int& rec, const InfoTarget& t) {
    if (shape_of(t) == InfoShape::kNone) return kInvalidType;
    FB_SLOT* slot = fb_slot(unit_);
    if (!slot) return kBadUnit;
    if (read_only_) return kBusy;
    write_slot(t);
    std::int64_t offset = 0;
    int length = 0;
    if (rec == 0) {
        int rc = seq_locate(unit_, 1, offset, length);
        if (rc != kOk) return rc;
        int found = 0, after = 0;
        while (search(t.position, after, found) == kOk) {
            if (seq_locate(unit_, found, offset, length) != kOk ||
                fb_write_byte_at(*slot, offset + kStatusOffset, 'X') != kOk)
                return kWriteError;
            after = found;
        }
        return kOk;
    }
    if (rec < 0) return kEndOfFile;
    int rc = seq_locate(unit_, rec, offset, length);
    if (rc != kOk) return rc == kEndOfFile ? kReadError : rc;
    unsigned char head[kDescriptorLength + 4];
    if (length < kDescriptorLength + 4 || seq_read_bytes(unit_, offset + 4, head, sizeof head) != kOk) return kReadError;
    if (std::memcmp(head, descriptor_of(shape_of(t)), kDescriptorLength) != 0 || head[kDescriptorLength] != 0)
        return kSyntaxError;
    const unsigned char* p = head + kDescriptorLength + 1;
    if (p[0] == 'X' || p[0] == 'x') return kOk;  // already deleted
    if (key_position(p) != t.position) return kInvalidType;
    return fb_write_byte_at(*slot, offset + kStatusOffset, 'X') == kOk ? kOk : kWriteError;
}

void InfoEngine::get(const InfoName& name, int& rec, const InfoTarget& t, std::string& value) {
    value.clear();
    if (image_loaded()) {
        if (use_image(name, rec)) mem_get(rec, t, value);
        return;
    }
    Session s(*this, name, false, false);
    if (s.rc == kMissing) return void(rec = kEndOfFile);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = do_get(rec, t, value);
    rc = s.finish(rc);
    if (rc != kOk) {
        rec = rc;
        value.clear();
    }
}

void InfoEngine::set(const InfoName& name, int& rec, const InfoTarget& t, std::string_view value) {
    if (image_loaded()) {
        if (use_image_for_change(name, rec)) mem_set(rec, t, value);
        return;
    }
    InfoShape shape = shape_of(t);
    // Refused before anything is opened or created.
    if (shape == InfoShape::kNone) return void(rec = kInvalidType);
    if (shape == InfoShape::kText && value.size() > kMaxText) return void(rec = kTooLong);
    Session s(*this, name, true, true);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = do_set(rec, t, value);
    rc = s.finish(rc);
    if (rc != kOk) rec = rc;
}

void InfoEngine::remove(const InfoName& name, int& rec, const InfoTarget& t) {
    if (image_loaded()) {
        if (use_image_for_change(name, rec)) mem_remove(rec, t);
        return;
    }
    Session s(*this, name, true, false);
    // Nothing to delete in a file that does not exist: as for an empty one.
    if (s.rc == kMissing) return void(rec = kReadError);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = do_remove(rec, t);
    rc = s.finish(rc);
    if (rc != kOk) rec = rc;
}

void InfoEngine::remove_file(const InfoName& name, int& rec) {
    if (image_loaded()) {
        if (!use_image_for_change(name, rec)) return;
        free_image();
        image_file_ = name.file;
        image_name_ = name;
        modified_ = recreate_ = true;
        rec = kOk;
        return;
    }
    if (unit_ && open_name_.file != name.file) close_file();
    Session s(*this, name, true, false);
    if (s.rc == kMissing) return void(rec = kOk);
    if (s.rc != kOk) return void(rec = s.rc);
    int status = 0;
    fb_close_f(unit_, status);
    unit_ = 0;
    if (status == kOk && std::remove(name.file.c_str()) != 0) status = kInvalidFilename;
    release_lock();
    open_name_ = InfoName{};
    kept_open_ = created_ = read_only_ = false;
    rec = status;
}

void InfoEngine::remove_after(const InfoName& name, int& rec) {
    if (rec < 0) return void(rec = kEndOfFile);
    if (image_loaded()) {
        if (!use_image_for_change(name, rec)) return;
        for (std::size_t i = static_cast<std::size_t>(rec); i < image_.size(); ++i)
            if (!image_[i].opaque && image_[i].code != -1) drop(image_[i]);
        return;
    }
    Session s(*this, name, true, false);
    if (s.rc == kMissing) return void(rec = kEndOfFile);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = read_only_ ? kBusy : kOk;
    std::int64_t offset = 0;
    int length = 0;
    // Record by record, until the first that cannot be reached.
    if (rc == kOk && seq_locate(unit_, rec + 1, offset, length) == kOk) {
        do {
            if (mark_deleted(offset, length) == kWriteError) {
                rc = kWriteError;
                break;
            }
        } while (seq_next(unit_, offset, length) == kOk);
    }
    rc = s.finish(rc);
    if (rc != kOk) rec = rc;
}

void InfoEngine::find(const InfoName& name, int& rec, const InfoTarget& t) {
    if (image_loaded()) {
        if (use_image(name, rec)) mem_find(rec, t);
        return;
    }
    Session s(*this, name, false, false);
    if (s.rc == kMissing) return void(rec = kEndOfFile);
    if (s.rc != kOk) return void(rec = s.rc);
    write_slot(t);
    int found = 0;
    int rc = search(t.position, rec, found);
    rc = s.finish(rc);
    rec = rc != kOk ? rc : found;
}

void InfoEngine::record_size(const InfoName& name, int& rec, int& size) {
    if (image_loaded()) {
        if (use_image(name, rec)) mem_record_size(rec, size);
        else size = rec;
        return;
    }
    Session s(*this, name, false, false);
    if (s.rc == kMissing) return void(rec = size = kReadError);
    if (s.rc != kOk) return void(rec = size = s.rc);
    seq_record_text_size(unit_, rec, size);
    int rc = s.finish(size < 0 ? size : kOk);
    if (rc < 0) rec = size = rc;
}

// ---- Memory mode --------------------------------------------------------------------------

void InfoEngine::free_image() {
    image_.clear();
    image_file_.clear();
    image_name_ = InfoName{};
    image_count_ = 0;
    modified_ = recreate_ = false;
}

int InfoEngine::load(const InfoName& name) {
    if (image_loaded()) {
        if (image_file_ == name.file) return kOk;
        int rc = end_memory();
        if (rc != kOk) return rc;
    }
    int rc = open_file(name, false, true, true);
    if (rc != kOk) return rc;
    image_name_ = name;
    rc = read_image();
    if (rc != kOk) {
        free_image();
        close_file();
        return rc;
    }
    image_file_ = name.file;
    return kOk;
}

int InfoEngine::read_image() {
    FB_SLOT* slot = fb_slot(unit_);
    if (!slot) return kBadUnit;
    image_.clear();
    image_count_ = slot->header.count;
    // What the open wrote (a new file's header) reaches the file before its size and time are noted.
    if (slot->stream) std::fflush(slot->stream.get());
    struct stat st;
    if (::stat(open_name_.file.c_str(), &st) != 0) return kReadError;
    image_size_ = st.st_size;
    image_mtime_ = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    if (image_count_ == 0) return kOk;
    std::int64_t offset = 0;
    int length = 0;
    int rc = seq_locate(unit_, 1, offset, length);
    const bool foreign = slot->foreign();
    for (int k = 1; k <= image_count_; ++k) {
        if (k > 1 && rc == kOk) rc = seq_next(unit_, offset, length);
        if (rc != kOk) return kReadError;
        // The longest record the engine writes is a text of 239 characters: 260 bytes.
        if (length < 1 || length > 32767) return kReadError;
        std::string body(static_cast<std::size_t>(length), '\0');
        if (seq_read_bytes(unit_, offset + 4, body.data(), body.size()) != kOk) return kReadError;
        InfoEntry e;
        std::size_t d = body.find('\0');
        if (d == std::string::npos) return kReadError;
        e.capacity = length - static_cast<int>(d) - 4;
        std::string descriptor = body.substr(0, d);
        const auto* p = reinterpret_cast<const unsigned char*>(body.data()) + d + 1;
        std::size_t data_size = body.size() - d - 1;
        if (d != kDescriptorLength || data_size < 3) {
            e.opaque = true;
        } else if (p[0] == 'X' || p[0] == 'x') {
            e.code = -1;
        } else {
            int position = -1;
            for (std::size_t i = 1; i + 1 < kind_.keys.size(); ++i)
                if (p[1] == kind_.keys[i].key[0] && p[2] == kind_.keys[i].key[1]) position = static_cast<int>(i);
            bool digits = p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9';
            InfoShape shape = position > 0 ? kind_.keys[static_cast<std::size_t>(position)].shape
                                           : (digits ? InfoShape::kText : InfoShape::kNone);
            // A record of an unknown key or of another shape than its key's is kept as it stands.
            if (shape == InfoShape::kNone || descriptor != descriptor_of(shape)) {
                e.opaque = true;
            } else {
                e.code = position > 0 ? 100 + position : (p[1] - '0') * 10 + (p[2] - '0');
                const unsigned char* v = p + 3;
                std::size_t have = data_size - 3;
                auto word = [&](std::size_t i) {
                    unsigned char b[4];
                    std::memcpy(b, v + 4 * i, 4);
                    if (foreign) std::reverse(b, b + 4);
                    return std::string(reinterpret_cast<char*>(b), 4);
                };
                if (shape == InfoShape::kText) {
                    std::size_t n = have ? v[0] : 0;
                    if (have == 0 || 1 + n > have) return kDataFileError;
                    std::string text(reinterpret_cast<const char*>(v + 1), n);
                    if (!text.empty() && text[0] == '\x01') text.clear();
                    e.value = text;
                } else {
                    std::size_t size = static_cast<std::size_t>(info_value_size(shape));
                    if (have < size) return kDataFileError;
                    if (shape == InfoShape::kPP)
                        e.value = word(1) + word(2) + word(3) + word(4) + word(0);
                    else
                        for (std::size_t i = 0; i < size / 4; ++i) e.value += word(i);
                }
                e.has_value = true;
            }
        }
        image_.push_back(std::move(e));
    }
    return kOk;
}

bool InfoEngine::use_image(const InfoName& name, int& rec) {
    if (image_file_ == name.file) {
        keep_lock_alive();
        return true;
    }
    int rc = end_memory();
    if (rc == kOk) rc = load(name);
    if (rc != kOk) {
        rec = rc;
        return false;
    }
    return true;
}

// An image read where no lock could be made is for reading only.
bool InfoEngine::use_image_for_change(const InfoName& name, int& rec) {
    if (!use_image(name, rec)) return false;
    if (!read_only_) return true;
    rec = kBusy;
    return false;
}

void InfoEngine::mem_get(int& rec, const InfoTarget& t, std::string& value) const {
    value.clear();
    int code = memory_code(t);
    int from = std::max(rec, 0);
    if (!image_loaded() || from >= static_cast<int>(image_.size())) return void(rec = kEndOfFile);
    for (std::size_t i = static_cast<std::size_t>(from); i < image_.size(); ++i)
        if (!image_[i].opaque && image_[i].code == code && image_[i].has_value) {
            value = image_[i].value;
            rec = static_cast<int>(i) + 1;
            return;
        }
    rec = kEndOfFile;
}

void InfoEngine::mem_find(int& rec, const InfoTarget& t) const {
    std::string value;
    mem_get(rec, t, value);
}

void InfoEngine::mem_record_size(int& rec, int& size) const {
    std::size_t i = rec < 1 ? 0 : static_cast<std::size_t>(rec - 1);
    if (i >= image_.size()) return void(rec = size = kReadError);
    size = image_[i].capacity;
}

void InfoEngine::mem_set(int& rec, const InfoTarget& t, std::string_view value) {
    InfoShape shape = shape_of(t);
    if (shape == InfoShape::kNone || t.position == 0) return void(rec = kInvalidType);
    if (t.position == text_slot() && t.line < 0) return void(rec = kInvalidType);
    if (shape == InfoShape::kText && value.size() > kMaxText) return void(rec = kTooLong);
    if (shape != InfoShape::kText && value.size() != static_cast<std::size_t>(info_value_size(shape)))
        return void(rec = kOverrun);
    int s = needed_capacity(shape, value.size());
    int code = memory_code(t);
    std::size_t index = image_.size();
    if (rec < 0) {
        int wanted = -rec;
        for (std::size_t i = 0; i < image_.size(); ++i)
            if (!image_[i].opaque && image_[i].code == -1 && image_[i].capacity >= s && --wanted == 0) {
                index = i;
                break;
            }
    } else if (rec >= 1 && rec <= static_cast<int>(image_.size())) {
        index = static_cast<std::size_t>(rec - 1);
        if (image_[index].capacity < s) return void(rec = kOverrun);
    }
    if (index == image_.size()) {
        InfoEntry e;
        e.capacity = s;
        e.pending = -2;
        image_.push_back(std::move(e));
    }
    InfoEntry& e = image_[index];
    e.code = code;
    e.opaque = false;
    // A rewritten record keeps the room it has in the file.
    e.capacity = std::max(e.capacity, s);
    if (e.pending != -2) e.pending = code;
    e.value.assign(value);
    e.has_value = true;
    modified_ = true;
    rec = static_cast<int>(index) + 1;
}

// A deleted entry keeps in pending the code it held, so that write-back knows the record's key.
void InfoEngine::drop(InfoEntry& e) {
    e.pending = e.code;
    e.code = -1;
    e.has_value = false;
    e.value.clear();
    modified_ = true;
}

void InfoEngine::mem_remove(int& rec, const InfoTarget& t) {
    int code = memory_code(t);
    if (rec == 0) {
        for (InfoEntry& e : image_)
            if (!e.opaque && e.code == code && e.code != -1) drop(e);
        return;
    }
    if (rec < 0) return void(rec = kEndOfFile);
    if (rec > static_cast<int>(image_.size())) return void(rec = kReadError);
    InfoEntry& e = image_[static_cast<std::size_t>(rec - 1)];
    if (e.opaque) return void(rec = kInvalidType);
    if (e.code == -1) return void(rec = 0);
    if (e.code != code) return void(rec = kInvalidType);
    drop(e);
}

int InfoEngine::end_memory() {
    if (!image_loaded()) return unit_ ? kInvalidOperation : kNotOpen;
    int rc = kOk;
    if (modified_) rc = write_image_back();
    free_image();
    kept_open_ = false;
    if (unit_) {
        int closed = close_file();
        if (rc == kOk) rc = closed;
    } else {
        release_lock();
        open_name_ = InfoName{};
        created_ = read_only_ = false;
    }
    return rc;
}

// Writes the image to a copy of the file and renames the copy over it.
int InfoEngine::write_image_back() {
    const InfoName name = image_name_;
    // Whoever took the lock over meanwhile may have changed the file: then nothing is written.
    if (!still_locked()) {
        if (unit_) {
            if (FB_SLOT* slot = fb_slot(unit_)) slot->header_changed = false;
            int status = 0;
            fb_close_f(unit_, status);
            unit_ = 0;
        }
        bool read_only = false;
        int rc = take_lock(name, read_only);
        if (rc != kOk || read_only) return kBusy;
    }
    struct stat st;
    bool exists = ::stat(name.file.c_str(), &st) == 0;
    bool unchanged = exists && st.st_size == image_size_ &&
                     static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == image_mtime_;
    // A file removed meanwhile has changed too, unless the image is to remove it anyway.
    if (!unchanged && (exists || !recreate_ || !image_.empty())) return kBusy;
    if (read_only_) return kBusy;

    // The original stays untouched until the rename.
    if (unit_) {
        int status = 0;
        fb_close_f(unit_, status);
        unit_ = 0;
    }
    created_ = false;
    if (recreate_ && image_.empty()) {
        if (exists && std::remove(name.file.c_str()) != 0) return kInvalidFilename;
        return kOk;
    }
    const std::string temp = name.file + "~";
    int mode = 2;
    if (!recreate_ && exists) {
        std::ifstream in(name.file, std::ios::binary);
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.flush();
        if (!in || !out) {
            std::remove(temp.c_str());
            return kWriteError;
        }
        mode = 3;
    }
    int unit = 0, status = 0;
    fb_open_sequential(unit, temp, mode, status);
    if (status != kOk) {
        std::remove(temp.c_str());
        return status;
    }
    unit_ = unit;
    read_only_ = false;
    int first = kOk;
    // Entry i is record i + 1, in the file and in the image alike: the numbers handed out in memory hold.
    for (std::size_t i = 0; i < image_.size(); ++i) {
        InfoEntry& e = image_[i];
        const bool in_file = !recreate_ && static_cast<int>(i) < image_count_;
        if (in_file && e.pending == -1) continue;
        const bool live = e.has_value && e.code != -1;
        const int code = live ? e.code : std::max(e.pending, 0);
        const InfoTarget t = code >= 100 ? InfoTarget{code - 100, -1} : InfoTarget{text_slot(), code};
        int rec = in_file ? static_cast<int>(i) + 1 : 0;
        int rc;
        if (live) {
            rc = do_set(rec, t, e.value);
        } else if (in_file) {
            // The record is deleted whatever key it carries now: the image says what it is.
            rc = delete_record(rec);
        } else {
            // Added and deleted again before it reached the file: it goes there deleted, as in file mode.
            rc = do_set(rec, t, filler(shape_of(t), e.capacity));
            if (rc == kOk) rc = delete_record(rec);
        }
        if (rc != kOk && first == kOk) first = rc;
    }
    status = 0;
    fb_close_f(unit_, status);
    unit_ = 0;
    if (status != kOk) {
        std::remove(temp.c_str());
        return first != kOk ? first : status;
    }
    {
        // The copy reaches the disk before it replaces the original.
        std::FILE* f = std::fopen(temp.c_str(), "rb");
        if (f) {
            ::fsync(fileno(f));
            std::fclose(f);
        }
    }
    write_back_step("written");
    if (std::rename(temp.c_str(), name.file.c_str()) != 0) {
        std::remove(temp.c_str());
        return first != kOk ? first : kWriteError;
    }
    write_back_step("renamed");
    return first;
}

void InfoEngine::dump() const {
    std::printf("\n%s.inf : %d records\n\n", image_name_.label.c_str(), static_cast<int>(image_.size()));
    for (std::size_t i = 0; i < image_.size(); ++i) {
        const InfoEntry& e = image_[i];
        int n = static_cast<int>(i) + 1;
        if (e.code == -1 || e.opaque) {
            if (e.opaque)
                std::printf("[%3d] '%s' (%d)\n", n, "??", e.code);
            else if (e.capacity == 0) std::printf("[%3d]  --  : -\n", n);
            else std::printf("[%3d]  --  : (%d bytes)\n", n, e.capacity);
            continue;
        }
        if (e.code < 100) {
            std::printf("[%3d] '%.2d' : %s\n", n, e.code, e.value.c_str());
            continue;
        }
        const InfoKey& key = kind_.keys[static_cast<std::size_t>(e.code - 100)];
        switch (key.shape) {
        case InfoShape::kText: std::printf("[%3d] '%s' : %s\n", n, key.key, e.value.c_str()); break;
        case InfoShape::kPair: std::printf("[%3d] '%s' : %d %d\n", n, key.key, int_at(e.value, 0), int_at(e.value, 1)); break;
        case InfoShape::kInt: std::printf("[%3d] '%s' : %d\n", n, key.key, int_at(e.value, 0)); break;
        case InfoShape::kReal:
            std::printf("[%3d] '%s' : %.4f\n", n, key.key, static_cast<double>(float_at(e.value, 0)));
            break;
        default: std::printf("[%3d] '%s' (%d)\n", n, "??", e.code); break;
        }
    }
}

void info_set_write_back_hook(void (*hook)(const char* step)) { write_back_hook = hook; }

void info_keep_locks_alive() {
    for (InfoEngine* e : engines()) e->keep_lock_alive();
}

}  // namespace tvk

namespace tvk {

std::string info_trimmed(const char* text, int length) {
    if (!text || length <= 0) return {};
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(length) && text[n] != '\0') ++n;
    std::string_view v(text, n);
    if (n == static_cast<std::size_t>(length))
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    return std::string(v);
}

int info_get_into(InfoEngine& e, const InfoName* name, int& rec, const InfoTarget& t, char* buffer, int length,
                  bool padded, std::size_t* text_length) {
    const bool memory = e.image_loaded();
    const InfoShape shape = e.shape_of(t);
    const std::size_t size = buffer && length > 0 ? static_cast<std::size_t>(length) : 0;
    auto blank = [&](std::size_t from) {
        if (padded && from < size) std::memset(buffer + from, ' ', size - from);
    };
    if (!memory && size) std::memset(buffer, 0, size);
    if (shape != InfoShape::kText && shape != InfoShape::kNone) {
        int minimum = info_value_size(shape);
        if (!memory) {
            const InfoKind& k = e.kind();
            minimum = shape == InfoShape::kPP ? k.pp_get_minimum
                      : shape == InfoShape::kPair ? k.pair_get_minimum : k.value_get_minimum;
        }
        if (length < minimum) {
            rec = memory ? kTooLong : kOverrun;
            blank(0);
            return 0;
        }
    }
    std::string value;
    if (name)
        e.get(*name, rec, t, value);
    else
        e.mem_get(rec, t, value);
    if (rec < 1) {
        blank(0);
        return 0;
    }
    if (shape != InfoShape::kText) {
        std::memcpy(buffer, value.data(), value.size());
        return static_cast<int>(value.size());
    }
    std::size_t n = value.size();
    if (text_length) *text_length = n;
    if (memory && n >= size) {
        // The text comes back terminated, or not at all.
        rec = kTooLong;
        blank(0);
        return 0;
    }
    if (n >= size) n = size ? size - 1 : 0;
    if (n) std::memcpy(buffer, value.data(), n);
    if (n < size) buffer[n] = '\0';
    blank(n);
    return static_cast<int>(n);
}

void info_set_from(InfoEngine& e, const InfoName& name, int& rec, const InfoTarget& t, const char* data, int length) {
    InfoShape shape = e.shape_of(t);
    if (shape == InfoShape::kText) return e.set(name, rec, t, info_trimmed(data, length));
    int size = info_value_size(shape);
    if (!data || length < size) return void(rec = kOverrun);
    e.set(name, rec, t, std::string_view(data, static_cast<std::size_t>(size)));
}

std::string info_directory(const std::string& set_dir) {
    if (!set_dir.empty()) return set_dir;
    const char* zone = std::getenv("TVKZONE");
    std::string dir = zone ? info_trimmed(zone, static_cast<int>(std::strlen(zone))) : std::string();
    return dir.empty() ? std::string(".") : dir;
}

int info_names(const std::string& dir, const std::string& base, const std::string& lock_base, InfoName& out) {
    constexpr int kNameSize = 128;
    auto build = [&](const std::string& name, std::string& path) -> int {
        std::string text = dir + "/" + name;
        if (text.size() > kNameSize - 2) return kTooLong;
        char buffer[kNameSize];
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        int rc = expchaine_str(buffer, kNameSize);
        if (rc != kOk && rc != kUndefinedVariable) return rc;
        path = buffer;
        return kOk;
    };
    int rc = build(base + ".inf", out.file);
    if (rc == kOk) rc = build(lock_base + ".lck", out.lock);
    out.label = base;
    return rc;
}

}  // namespace tvk
