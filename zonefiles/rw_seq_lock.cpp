// Host exclusion lock of the sequential record engine: a lock file that names the host owning it.
//
// Lock file:
//   OFFSET SIZE DESCRIPTION
//        0  n+1 the owner's identity (at most 32 characters) and its NUL
// Its time stamp is its last-access time as the file-status call reports it. A lock whose time stamp
// stays the same for 10 s is stale and is taken over. Time and waits go through the foundation's clock.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/clock.h"
#include "foundation/modstate.h"
#include "foundation/tvkerr.h"
#include "zonefiles/rw_seq.h"

namespace tvk {
namespace {

constexpr std::size_t kMaxLockId = 32;
constexpr std::size_t kMaxLockRead = 256;
constexpr std::int64_t kStaleMs = 10000;
constexpr std::time_t kRecentSeconds = 6;
// A waiter looks again this often instead of spinning.
constexpr int kPollMs = 50;

std::string kept_id;  // the identity newexclusion took the lock with, for the release

// The lock file's time stamp; false when it has none.
bool stamp_of(const char* path, std::time_t& stamp) {
    struct stat st {};
    if (::stat(path, &st) != 0) return false;
    stamp = st.st_atime;
    return true;
}

// The directory part of a path is empty or does not exist: the bare name is meant, here.
bool directory_missing(const std::string& path, std::string& bare) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        bare = path;
        return true;
    }
    bare = path.substr(slash + 1);
    std::string dir = path.substr(0, slash);
    struct stat st {};
    return dir.empty() || ::stat(dir.c_str(), &st) != 0;
}

// Removes a lock file, never a directory of that name.
bool remove_lock(const char* path) { return ::unlink(path) == 0; }

}  // namespace

int seq_lock_create(const char* path, const char* id) {
    int fd = ::open(path, O_CREAT | O_EXCL | O_RDWR, S_IRUSR | S_IWUSR);
    if (fd < 0) return -1;
    std::size_t size = std::strlen(id) + 1;
    bool written = ::write(fd, id, size) == static_cast<ssize_t>(size);
    ::close(fd);
    return written ? fd : -1;
}

std::time_t seq_lock_verify(const char* path, const char* id) {
    std::time_t stamp = 0;
    if (!stamp_of(path, stamp)) {
        if (seq_lock_trace()) std::printf("\nstat error : nomfic = %s\n\n", path);
        return 0;
    }
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        if (seq_lock_trace()) std::printf("\nopen error : handle = %d , nomfic = %s\n\n", fd, path);
        return 0;
    }
    char text[kMaxLockRead + 1] = {};
    ssize_t got = ::read(fd, text, kMaxLockRead);
    ::close(fd);
    if (got <= 0) {
        if (seq_lock_trace()) std::printf("\nread error : nblu = %d\n\n", static_cast<int>(got));
        return 0;
    }
    if (std::strcmp(text, id) != 0) {
        if (seq_lock_trace()) std::printf("\nverif error : starthost = %s , lockhost = %s\n\n", id, text);
        return 0;
    }
    return stamp;
}

std::time_t newexclusion(const char* path, const char* id, int& removed) {
    removed = 0;
    if (std::strlen(id) > kMaxLockId) return kTooLong;
    kept_id = id;
    std::time_t noted = 0;
    stamp_of(path, noted);
    std::int64_t unchanged_since = clock_now_ms();
    for (;;) {
        if (seq_lock_create(path, id) >= 0 && seq_lock_verify(path, id) != 0) return noted;
        std::time_t stamp = 0;
        if (stamp_of(path, stamp)) {
            if (stamp != noted) {
                if (seq_lock_trace()) std::printf("[ID %s] %d -> %d\n", id, static_cast<int>(noted), static_cast<int>(stamp));
                noted = stamp;
                unchanged_since = clock_now_ms();
            } else if (clock_now_ms() - unchanged_since >= kStaleMs) {
                if (seq_lock_trace())
                    std::printf("TIME OUT [ID %s] (%d , %d)\n", id, static_cast<int>(stamp), static_cast<int>(clock_now()));
                if (remove_lock(path)) removed = 1;
                unchanged_since = clock_now_ms();
                continue;
            }
        }
        clock_sleep_ms(kPollMs);
    }
}

void end_newexclusion(const char* path, int& status) {
    if (seq_lock_trace() && seq_lock_verify(path, kept_id.c_str()) == 0)
        std::printf("end_newexclusion removed a lock <> %s !\n", kept_id.c_str());
    if (remove_lock(path)) {
        status = 1;
        return;
    }
    std::string bare;
    if (directory_missing(path, bare))
        status = remove_lock(bare.c_str()) ? 1 : 2;
    else
        status = 2;
}

int seq_lock_recent(const char* path, std::time_t t) {
    if (t == 0) return 0;
    std::time_t stamp = 0;
    if (!stamp_of(path, stamp)) {
        std::string bare;
        if (!directory_missing(path, bare) || !stamp_of(bare.c_str(), stamp)) return 0;
    }
    return stamp - t < kRecentSeconds ? 1 : 0;
}

void seq_lock_reset() {
    kept_id.clear();
    seq_set_lock_trace(0);
}

namespace {
const bool state_registered = register_module_state("zonefiles/rw_seq_lock", seq_lock_reset, ResetOrder::locks);
}  // namespace

}  // namespace tvk
