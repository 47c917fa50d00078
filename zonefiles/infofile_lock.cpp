// The lock of an information file and the open file it guards: the lock is taken at the open and
// touched at every access; an access that finds it lost closes the file without rewriting its
// header and waits for the lock again before it reopens the file.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "foundation/lock.h"
#include "foundation/openmode.h"
#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "zonefiles/infofile_engine.h"

namespace tvk {
namespace {

// What lock_wait reports in its status.
enum class LockWait : int {
    kTaken = 0,         // the lock is ours
    kStaleRemoved = 1,  // the lock is ours, after a stale one was removed on the way
    kCannotCreate = 2,  // the lock cannot be created, or a stale one removed
    kGaveUp = 3,        // the waiting callback gave up
};

}  // namespace

bool info_engine::exists_exactly(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

int InfoEngine::take_lock(const InfoName& name, bool& read_only) {
    read_only = false;
    if (!lock_file_.empty() && lock_file_ == name.lock && lock_touch(name.lock.c_str()) != 0) return kOk;
    lock_file_.clear();
    int status = 0;
    LockWait waited;
    for (;;) {
        lock_wait(name.lock.c_str(), status);
        waited = static_cast<LockWait>(status);
        if (waited != LockWait::kTaken && waited != LockWait::kStaleRemoved) break;
        if (lock_verify(name.lock.c_str(), static_cast<unsigned long>(getpid())) != 0) {
            lock_file_ = name.lock;
            return kOk;
        }
        // Taken over by another between the wait and this check: waited for again, as a lock lost
        // later is, so that the operation is not refused for a lock that is only busy.
    }
    // A lock that cannot be made where none exists (a read-only directory) still allows reading.
    if (waited == LockWait::kCannotCreate && !exists_exactly(name.lock)) {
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
        // The lock was lost: wait for it again.
        close_unit_lost();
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
    const OpenMode mode = !exists ? OpenMode::create : (read_only ? OpenMode::read : OpenMode::update);
    int unit = 0, status = 0;
    fb_open_sequential(unit, name.file, mode_value(mode), status);
    // An existing file is never opened in create mode, which would empty it.
    if (status != kOk && mode == OpenMode::update) {
        status = 0;
        fb_open_sequential(unit, name.file, mode_value(OpenMode::read), status);
    }
    if (status != kOk) {
        release_lock();
        return status;
    }
    register_at_exit();
    unit_ = unit;
    open_name_ = name;
    // An image loaded keeps its mode: the file under it was reopened.
    if (!image_loaded()) move_to(keep ? State::kKeptOpen : State::kOperation);
    created_ = !exists;
    read_only_ = read_only;
    return kOk;
}

void InfoEngine::flush_header() {
    if (unit_) fb_sync(unit_);
}

int InfoEngine::close_unit() {
    int status = 0;
    fb_close_f(unit_, status);
    unit_ = 0;
    return status;
}

// The lock was lost: what this process knows of the header may be stale, so it is not written.
void InfoEngine::close_unit_lost() {
    fb_discard_header_change(unit_);
    close_unit();
}

int InfoEngine::close_file() {
    if (!unit_) return kNotOpen;
    const int count = std::max(fb_record_count(unit_), 0);
    const int status = close_unit();
    // A file that this open created and that holds nothing goes again: looking leaves nothing behind.
    // Not when the lock was lost meanwhile: whoever took it over may have written there.
    if (created_ && count == 0 && still_locked()) std::remove(open_name_.file.c_str());
    release_lock();
    open_name_ = InfoName{};
    if (!image_loaded()) move_to(State::kIdle);
    created_ = false;
    read_only_ = false;
    return status;
}

int InfoEngine::open(const InfoName& name) {
    if (image_loaded() && image_file_ != name.file) {
        int rc = end_memory();
        if (rc != kOk) return rc;
    }
    return open_file(name, false, true, true);
}

int InfoEngine::close() {
    if (!image_loaded()) move_to(State::kIdle);
    if (!unit_) return kNotOpen;
    return close_file();
}

}  // namespace tvk
