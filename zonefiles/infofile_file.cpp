// File mode of the information files: every operation opens the file under its lock (unless it
// is kept open), works on the records in place and closes it again.

#include <cstdio>
#include <cstring>

#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"
#include "zonefiles/rw_seq.h"

namespace tvk {
namespace {

// Carries out gets, sets, deletes and finds on the records of the file itself, or hands them to
// the memory image while one is loaded. A public method settles which applies, opens a Session,
// works on the open unit and passes the result through finish; remove_file closes for itself
// instead. Deleting a record only overwrites its status byte, so the numbers of the others stay
// valid and a later set with a negative record number can take its room. The text slot's digits
// are shared state, so write_slot runs before a key is searched or written. A failure code comes
// back in rec.
template <typename T>
void append(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

}  // namespace

// One operation on the file: opens it (unless it is kept open) and closes it again at finish.
// An image read without write-back keeps its file open under it, for the changes that go there.
class InfoEngine::Session {
public:
    // There is no destructor to close the file: after a successful open each path must reach
    // finish or, as in remove_file, close the unit and release the lock itself.
    Session(InfoEngine& e, const InfoName& name, bool for_write, bool create)
        : rc(e.open_file(name, for_write, create, e.state_ == State::kKeptOpen || e.state_ == State::kReading)),
          e_(e) {}
    // The operation's result merged with the close's.
    int finish(int result) {
        if (rc != kOk) return result;
        if (e_.state_ == State::kKeptOpen || e_.state_ == State::kReading) {
            e_.flush_header();
            return result;
        }
        // The operation's own error wins over one from the close. A close that fails after a good
        // write is still reported, so the caller does not take the set for done.
        int closed = e_.close_file();
        return result < 0 ? result : (closed < 0 ? closed : result);
    }

    const int rc;  // the open's result

private:
    InfoEngine& e_;
};

// Finds the first record after number `after` that carries the key, so 0 starts at record 1 and 2
// at record 3. Passing the last hit back in walks through all records of a key. A read error ends
// the search with kEndOfFile, the same as no match.
int InfoEngine::search(int position, int after, int& found) {
    found = 0;
    if (after < 0) return kEndOfFile;
    std::int64_t offset = 0;
    int length = 0;
    int k = after + 1;
    int rc = seq_locate(unit_, k, offset, length);
    while (rc == kOk) {
        // Preset anew for each record: one too short for a status byte and two key characters is
        // not read, and is judged as deleted with a zero key rather than by the bytes of the
        // record before it.
        unsigned char p[3] = {status_byte(RecordStatus::kDeleted), 0, 0};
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
    const int count = fb_record_count(unit_);
    if (count == kBadUnit || after < 0) return 0;
    const char* descriptor = descriptor_of(kind_.keys[static_cast<std::size_t>(position)].shape);
    std::int64_t offset = 0;
    int length = 0;
    int k = after + 1;
    if (k > count || seq_locate(unit_, k, offset, length) != kOk) return 0;
    for (;; ++k) {
        unsigned char head[kDescriptorLength + 2];
        // The length does not count the 4 bytes in front of the descriptor. Taking off 15 for the
        // descriptor and 4 for its NUL, the status and the two key characters leaves the payload:
        // an int needs a length of at least 23, a text of 3 characters (capacity 81) at least 100.
        if (length >= kDescriptorLength + 2 && seq_read_bytes(unit_, offset + 4, head, sizeof head) == kOk &&
            std::memcmp(head, descriptor, kDescriptorLength) == 0 && head[kDescriptorLength] == 0 &&
            head[kDescriptorLength + 1] == status_byte(RecordStatus::kDeleted) &&
            length - kDescriptorLength - 4 >= capacity) {
            // Claimed at once, so that it is never offered again even if the rewrite fails.
            if (write_status(unit_, offset, RecordStatus::kClaimed) != kOk) return 0;
            return k;
        }
        if (k >= count || seq_next(unit_, offset, length) != kOk) return 0;
    }
}

// Marks the record at offset (of length L) deleted when it is live, whatever its key.
int InfoEngine::mark_deleted(std::int64_t offset, int length) {
    if (fb_record_count(unit_) == kBadUnit) return kBadUnit;
    unsigned char status = 0;
    if (length < kStatusOffset - 1 || seq_read_bytes(unit_, offset + kStatusOffset, &status, 1) != kOk) return kReadError;
    // A claimed record keeps its 'x' here; turning it into 'X' would offer it for reuse again.
    if (status != status_byte(RecordStatus::kLive)) return kOk;
    return write_status(unit_, offset, RecordStatus::kDeleted) == kOk ? kOk : kWriteError;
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
    // A start record that cannot be reached gives its own error here, where the search alone would
    // report kEndOfFile.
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
        // The record holds the type first and the callers want it last: the value becomes four
        // floats in bytes 0 to 15, then the type in bytes 16 to 19.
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
        // Filled up to the next multiple of 80, always with at least one filler character: 3
        // characters become 80, 80 become 160, and the longest text of 239 becomes 240.
        stored.resize(text_room(value.size()), '\x01');
    } else if (value.size() != static_cast<std::size_t>(info_value_size(shape))) {
        return kOverrun;
    }
    // Tested before reusable is called, since claiming a record already writes to the file.
    if (read_only_) return kBusy;
    write_slot(t);
    const char* key = t.position == text_slot() ? slot_digits_.c_str() : kind_.keys[static_cast<std::size_t>(t.position)].key;
    // A negative record asks for the room of a deleted one, searched from record -rec on: -1
    // starts at record 1, -5 at record 5. When none fits, rec becomes 0.
    if (rec < 0) rec = reusable(t.position, needed_capacity(shape, value.size()), -rec - 1);

    const std::string v(value);
    const char live = static_cast<char>(RecordStatus::kLive);
    int st = kOk;
    int n = rec;
    switch (shape) {
    case InfoShape::kText: {
        SeqValue items[] = {live, key[0], key[1], std::string_view(stored)};
        seq_write(unit_, n, "C 2C S", st, items);
        break;
    }
    case InfoShape::kPP: {
        SeqValue items[] = {live, key[0], key[1], int_at(v, 4), float_at(v, 0),
                            float_at(v, 1), float_at(v, 2), float_at(v, 3)};
        seq_write(unit_, n, "3C I 4R", st, items);
        break;
    }
    case InfoShape::kPair: {
        SeqValue items[] = {live, key[0], key[1], int_at(v, 0), int_at(v, 1)};
        seq_write(unit_, n, "C 2C 2I", st, items);
        break;
    }
    case InfoShape::kInt: {
        SeqValue items[] = {live, key[0], key[1], int_at(v, 0)};
        seq_write(unit_, n, "C 2C I", st, items);
        break;
    }
    default: {
        SeqValue items[] = {live, key[0], key[1], float_at(v, 0)};
        seq_write(unit_, n, "C 2C R", st, items);
        break;
    }
    }
    if (st != kOk) return st;
    rec = n;
    return kOk;
}

// Record 0 deletes every live record of the key and a positive number deletes that one record,
// provided its shape and key match the target. On success rec is left as it was.
int InfoEngine::do_remove(int& rec, const InfoTarget& t) {
    if (shape_of(t) == InfoShape::kNone) return kInvalidType;
    if (fb_record_count(unit_) == kBadUnit) return kBadUnit;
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
                write_status(unit_, offset, RecordStatus::kDeleted) != kOk)
                return kWriteError;
            // Going on from the last hit takes the whole file in one pass; starting again from 0
            // would read the earlier records each time.
            after = found;
        }
        return kOk;
    }
    if (rec < 0) return kEndOfFile;
    int rc = seq_locate(unit_, rec, offset, length);
    if (rc != kOk) return rc == kEndOfFile ? kReadError : rc;
    // 19 bytes from the descriptor on: 0 to 14 the descriptor, 15 its NUL, 16 the status, 17 and
    // 18 the key.
    unsigned char head[kDescriptorLength + 4];
    if (length < kDescriptorLength + 4 || seq_read_bytes(unit_, offset + 4, head, sizeof head) != kOk) return kReadError;
    if (std::memcmp(head, descriptor_of(shape_of(t)), kDescriptorLength) != 0 || head[kDescriptorLength] != 0)
        return kSyntaxError;
    const unsigned char* p = head + kDescriptorLength + 1;
    // Tested before the key, so deleting a record a second time succeeds whatever key is asked
    // for.
    if (is_deleted(p[0])) return kOk;
    if (key_position(p) != t.position) return kInvalidType;
    return write_status(unit_, offset, RecordStatus::kDeleted) == kOk ? kOk : kWriteError;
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
    // A failed close lands here too: the value already read is dropped, and the caller never gets
    // a value together with an error code.
    if (rc != kOk) {
        rec = rc;
        value.clear();
    }
}

void InfoEngine::set(const InfoName& name, int& rec, const InfoTarget& t, std::string_view value) {
    if (state_ == State::kMemory) {
        if (use_image_for_change(name, rec)) mem_set(rec, t, value);
        return;
    }
    // With an image loaded for reads, the name must pass use_image, but the value then goes to the
    // file; nothing here changes the image.
    if (state_ == State::kReading && !use_image(name, rec)) return;
    InfoShape shape = shape_of(t);
    // Refused before anything is opened or created.
    if (shape == InfoShape::kNone) return void(rec = kInvalidType);
    if (shape == InfoShape::kText && value.size() > kMaxText) return void(rec = kTooLong);
    // The one operation here that lets the open create a missing file.
    Session s(*this, name, true, true);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = do_set(rec, t, value);
    rc = s.finish(rc);
    if (rc != kOk) rec = rc;
}

void InfoEngine::remove(const InfoName& name, int& rec, const InfoTarget& t) {
    if (state_ == State::kMemory) {
        if (use_image_for_change(name, rec)) mem_remove(rec, t);
        return;
    }
    if (state_ == State::kReading && !use_image(name, rec)) return;
    Session s(*this, name, true, false);
    // Nothing to delete in a file that does not exist: as for an empty one.
    if (s.rc == kMissing) return void(rec = kReadError);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = do_remove(rec, t);
    rc = s.finish(rc);
    if (rc != kOk) rec = rc;
}

void InfoEngine::remove_file(const InfoName& name, int& rec) {
    // An image read without write-back is freed unwritten; the file then goes as in file mode.
    if (state_ == State::kReading) {
        int rc = end_memory();
        if (rc != kOk) return void(rec = rc);
    }
    // In memory mode the disk is not touched yet: an empty image takes the place of the old one,
    // and recreate_ has the write-back make a new file.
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
    // The lock is held until the file is gone, so no process that waits for it opens the file in
    // between. The lock and the state are given up even when the close or the removal fails, and
    // also for a file that was kept open.
    int status = close_unit();
    if (status == kOk && std::remove(name.file.c_str()) != 0) status = kInvalidFilename;
    release_lock();
    open_name_ = InfoName{};
    move_to(State::kIdle);
    created_ = read_only_ = false;
    rec = status;
}

void InfoEngine::remove_after(const InfoName& name, int& rec) {
    if (rec < 0) return void(rec = kEndOfFile);
    if (state_ == State::kMemory) {
        if (!use_image_for_change(name, rec)) return;
        // Index rec is record rec + 1, as the image counts from 0: with rec 3 the first entry
        // dropped is record 4, with rec 0 the whole image goes.
        for (std::size_t i = static_cast<std::size_t>(rec); i < image_.size(); ++i)
            if (!image_[i].opaque && !image_[i].deleted) drop(image_[i]);
        return;
    }
    if (state_ == State::kReading && !use_image(name, rec)) return;
    Session s(*this, name, true, false);
    if (s.rc == kMissing) return void(rec = kEndOfFile);
    if (s.rc != kOk) return void(rec = s.rc);
    int rc = read_only_ ? kBusy : kOk;
    std::int64_t offset = 0;
    int length = 0;
    // Record by record, until the first that cannot be reached.
    if (rc == kOk && seq_locate(unit_, rec + 1, offset, length) == kOk) {
        do {
            // Only a failed write stops the loop; a record too short to hold a status and key
            // yields kReadError and is passed over.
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
    // The search starts after rec, so a caller steps through the records of a key by handing back
    // the number found. A negative rec gives kEndOfFile.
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
    // A negative size is an error code. It goes through finish so that the file is still closed,
    // and then ends up in both rec and size.
    int rc = s.finish(size < 0 ? size : kOk);
    if (rc < 0) rec = size = rc;
}

}  // namespace tvk
