// Lock file (any name; callers use the guarded file's name with ".lck"):
//
//   OFFSET  SIZE  DESCRIPTION
//   0       n     the owner's process id in decimal ("%lu"), digits only; n is at most 10, the
//                 digits of the largest process id
//   n       1     a 0 byte
//
// Nothing follows. Readers take the decimal number at the start of what they read, up to 19
// bytes when taking a lock and up to 256 when verifying one; anything else is another's lock.
#include "foundation/lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/byteorder.h"
#include "foundation/clock.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"

namespace {

constexpr std::size_t kMaxNameLength = 256;
constexpr int kPollMs = 200;
constexpr std::int64_t kStaleMs = 10000;  // unchanged this long: the owner is gone
constexpr std::time_t kAgeSeconds = 6;
constexpr std::size_t kTryReadBytes = 19;
constexpr std::size_t kVerifyReadBytes = 256;

// The table above for the longest owner. Both readers must see the whole of it, or a long id would
// read as another's.
constexpr std::size_t kMaxOwnerDigits = std::numeric_limits<pid_t>::digits10 + 1;
constexpr tvk::Field kOwnerDigits{0, kMaxOwnerDigits}, kOwnerEnd{kOwnerDigits.end(), 1};
constexpr std::size_t kMaxLockBytes = kOwnerEnd.end();
static_assert(tvk::tiles({kOwnerDigits, kOwnerEnd}, kMaxLockBytes));
static_assert(kMaxLockBytes <= kTryReadBytes && kMaxLockBytes <= kVerifyReadBytes);

// What lock_try answers.
enum class Try : int {
    ours = 0,     // created now, or already holding our process id
    others = -1,  // held by another process, or unreadable
    failed = -2,  // cannot be created for another reason than its existence
};

// The status lock_wait gives (its callback's last call gets it negated).
enum class Wait : int {
    taken = 0,          // the lock is ours
    stale_removed = 1,  // the lock is ours, and a stale one was removed on the way
    failed = 2,         // the lock cannot be created, or a stale one removed
    gave_up = 3,        // the callback asked to stop waiting
};

// The status lock_remove gives.
enum class Remove : int {
    removed = 1,      // the file was unlinked
    not_removed = 2,  // no such file, a bad name, or the unlink failed
};

struct LockSettings {
    lock_callback callback = nullptr;  // progress of the waits, or none
    long user_value = 0;               // handed back to the callback
    bool verbose = false;              // diagnostics on standard output
} settings;

void verbose_print(const std::string& text) {
    if (!settings.verbose) return;
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Longer names are refused rather than cut: a cut name would lock another file.
bool valid_name(const char* name) { return name && *name && std::strlen(name) <= kMaxNameLength; }

unsigned long own_pid() { return static_cast<unsigned long>(::getpid()); }

// Which file a lock is and when it was last modified: a lock replaced by another has another
// inode even when both carry the same second.
struct LockIdentity {
    dev_t device;
    ino_t inode;
    std::time_t mtime;
    bool operator==(const LockIdentity&) const = default;
};

bool examine(const char* name, LockIdentity& id) {
    struct stat st;
    if (::stat(name, &st) != 0) return false;
    id = LockIdentity{st.st_dev, st.st_ino, st.st_mtime};
    return true;
}

// The decimal number at the start of the bytes, up to a 0 byte; false when there is none.
bool parse_owner(const std::string& text, unsigned long& pid) {
    std::size_t digits = 0;
    unsigned long value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + static_cast<unsigned long>(text[digits++] - '0');
    pid = value;
    return digits > 0;
}

// Up to `limit` bytes of an open lock file as text (stopping at a 0 byte); -1 on a read error.
long read_text(int fd, std::size_t limit, std::string& text) {
    std::string buffer(limit, '\0');
    ssize_t n = ::read(fd, buffer.data(), limit);
    if (n <= 0) return static_cast<long>(n);
    buffer.resize(static_cast<std::size_t>(n));
    text = buffer.substr(0, buffer.find('\0'));
    return static_cast<long>(n);
}

// The owner recorded in an existing lock file; an unreadable or empty one has none.
struct Owner {
    bool known = false;      // the file could be read and began with a number
    unsigned long pid = 0;   // that number
    bool operator==(const Owner&) const = default;
};

Owner read_owner(const char* name) {
    Owner owner;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return owner;
    std::string text;
    long n = read_text(fd, kTryReadBytes, text);
    ::close(fd);
    owner.known = n > 0 && parse_owner(text, owner.pid);
    return owner;
}

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// lock_try, also giving the owner read from another's lock.
Try try_lock(const char* name, Owner& owner) {
    owner = Owner{};
    if (!valid_name(name)) return Try::failed;
    int fd = ::open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        std::string content = std::to_string(own_pid());
        content += '\0';
        bool written = write_all(fd, content);
        if (::close(fd) != 0) written = false;
        if (!written) {
            // A lock without its owner would be taken for another's until it went stale.
            ::unlink(name);
            return Try::failed;
        }
        owner = Owner{true, own_pid()};
        return Try::ours;
    }
    if (errno != EEXIST) return Try::failed;
    owner = read_owner(name);
    return owner.known && owner.pid == own_pid() ? Try::ours : Try::others;
}

enum class Removal { kRemoved, kChanged, kGone, kFailed };

// Removes a lock judged stale only when it still is that lock: same file, same modification time,
// same owner. Another waiter may have removed it and taken the lock in between.
Removal remove_stale(const char* name, const LockIdentity& judged, const Owner& judged_owner) {
    LockIdentity now;
    if (!examine(name, now)) return Removal::kGone;
    if (!(now == judged) || !(read_owner(name) == judged_owner)) return Removal::kChanged;
    if (::unlink(name) == 0) return Removal::kRemoved;
    return errno == ENOENT ? Removal::kGone : Removal::kFailed;
}

}  // namespace

int lock_try(const char* name) {
    Owner owner;
    return static_cast<int>(try_lock(name, owner));
}

std::time_t lock_verify(const char* name, unsigned long pid) {
    if (!valid_name(name)) return 0;
    struct stat st;
    if (::stat(name, &st) != 0) {
        verbose_print(tvk::sformat("\nstat error : nomfic = %s\n\n", name));
        return 0;
    }
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        verbose_print(tvk::sformat("\nopen error : handle = %d , nomfic = %s\n\n", fd, name));
        return 0;
    }
    std::string text;
    long n = read_text(fd, kVerifyReadBytes, text);
    ::close(fd);
    if (n <= 0) {
        verbose_print(tvk::sformat("\nread error : nblu = %ld\n\n", n));
        return 0;
    }
    unsigned long owner = 0;
    if (!parse_owner(text, owner) || owner != pid) {
        verbose_print(tvk::sformat("\nverif error : startpid = %lu , lockpid = %s\n\n", pid, text.c_str()));
        return 0;
    }
    return st.st_mtime;
}

std::time_t lock_wait(const char* name, int& status) {
    auto set = [&status](Wait w) { status = static_cast<int>(w); };
    set(Wait::taken);
    const std::int64_t start_ms = tvk::clock_now_ms();
    std::int64_t stale_since_ms = start_ms;  // when the lock was last seen to change
    std::int64_t next_callback_ms = start_ms + 1000;
    LockIdentity seen{};
    bool have_seen = valid_name(name) && examine(name, seen);
    std::time_t result = 0;
    bool taken = false;
    bool retried_at_once = false;

    for (;;) {
        Owner owner;
        const Try tried = try_lock(name, owner);
        if (tried == Try::failed) {
            set(Wait::failed);
            break;
        }
        if (tried == Try::ours) {
            // Someone may have removed our fresh file as stale and made their own in between.
            if (std::time_t mtime = lock_verify(name, own_pid())) {
                result = mtime;
                taken = true;
                break;
            }
            if (!retried_at_once) {
                retried_at_once = true;
                continue;
            }
        } else {
            LockIdentity now;
            if (examine(name, now)) {
                if (!have_seen) {
                    seen = now;
                    have_seen = true;
                }
                if (now == seen) {
                    if (tvk::clock_now_ms() - stale_since_ms >= kStaleMs) {
                        verbose_print(tvk::sformat("TIME OUT [Lock %s] (%lld , %lld)\n", name,
                                                   static_cast<long long>(seen.mtime),
                                                   static_cast<long long>(tvk::clock_now())));
                        Removal removal = remove_stale(name, seen, owner);
                        if (removal == Removal::kRemoved) {
                            set(Wait::stale_removed);
                        } else if (removal == Removal::kFailed) {
                            set(Wait::failed);
                            break;
                        } else if (removal == Removal::kChanged && examine(name, now)) {
                            seen = now;
                            stale_since_ms = tvk::clock_now_ms();
                        }
                    }
                } else {
                    verbose_print(tvk::sformat("[Lock %s] %lld -> %lld\n", name, static_cast<long long>(seen.mtime),
                                               static_cast<long long>(now.mtime)));
                    seen = now;
                    stale_since_ms = tvk::clock_now_ms();
                }
            }
        }
        retried_at_once = false;
        if (settings.callback && tvk::clock_now_ms() >= next_callback_ms) {
            std::int64_t now_ms = tvk::clock_now_ms();
            next_callback_ms = start_ms + ((now_ms - start_ms) / 1000 + 1) * 1000;
            std::int64_t unchanged = now_ms - stale_since_ms;
            int seconds = unchanged > 0 ? static_cast<int>(unchanged / 1000) : 0;
            if (settings.callback(settings.user_value, name, seconds) != 0) {
                set(Wait::gave_up);
                break;
            }
        }
        tvk::clock_sleep_ms(kPollMs);
    }
    if (settings.callback) settings.callback(settings.user_value, name, -status);
    if (taken) return result;
    return have_seen ? seen.mtime : 0;
}

void lock_remove(const char* name, int& status) {
    status = static_cast<int>(valid_name(name) && ::unlink(name) == 0 ? Remove::removed : Remove::not_removed);
}

int lock_check_age(const char* name, std::time_t lock_time) {
    if (lock_time == 0 || !valid_name(name)) return 0;
    struct stat st;
    if (::stat(name, &st) != 0) return 0;
    return st.st_mtime - lock_time < kAgeSeconds ? 1 : 0;
}

std::time_t lock_touch(const char* name) {
    if (!valid_name(name)) return 0;
    // Read and touch through one descriptor, so that only the file that holds our id is touched.
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::string text;
    unsigned long owner = 0;
    std::time_t mtime = 0;
    struct stat st;
    if (read_text(fd, kVerifyReadBytes, text) > 0 && parse_owner(text, owner) && owner == own_pid() &&
        ::futimens(fd, nullptr) == 0 && ::fstat(fd, &st) == 0)
        mtime = st.st_mtime;
    ::close(fd);
    return mtime;
}

void lock_set_callbacks(lock_callback callback, long user_value) {
    settings.callback = callback;
    settings.user_value = user_value;
}

void lock_set_verbose(int on) { settings.verbose = on != 0; }

namespace tvk {

void lock_reset() { settings = LockSettings{}; }

const bool state_registered =
    tvk::register_module_state("foundation/lock", lock_reset, tvk::ResetOrder::locks);

}  // namespace tvk
