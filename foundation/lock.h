// Lock files: cross-process exclusion by files created exclusively that hold their owner's
// process id. A waiter polls every 200 ms and takes over a lock whose modification time has not
// changed for 10 s or more; a holder keeps a long hold alive with lock_touch. The file's bytes are
// described in lock.cpp.
#pragma once

#include <ctime>

// Progress of a wait: (user value, lock name, seconds the lock has been seen unchanged), then
// once more with minus the wait status. A non-zero answer while waiting gives up.
using lock_callback = int (*)(long user_value, const char* name, int seconds);

// Takes the lock, waiting as long as needed, and returns its modification time (when not taken,
// the last one seen of the other's lock, or 0). Status: 0 taken, 1 a stale lock was removed on
// the way, 2 the lock cannot be created or a stale one removed, 3 the callback gave up.
std::time_t lock_wait(const char* name, int& status);

// 0 when the lock is ours now (created, or already holding our process id); -1 when another's
// (or unreadable); -2 when it cannot be created for another reason than its existence.
int lock_try(const char* name);

// The lock's modification time when it exists and holds the process id, else 0.
std::time_t lock_verify(const char* name, unsigned long pid);

// Removes exactly this lock file: status 1 when removed, 2 when not.
void lock_remove(const char* name, int& status);

// 1 when the lock exists and was modified less than 6 s after lock_time (or before it);
// 0 otherwise, and always for a lock_time of 0.
int lock_check_age(const char* name, std::time_t lock_time);

// Sets the lock's modification time to now when it holds our process id, so that waiters do not
// take a long hold for stale. Returns the new modification time, or 0 when the lock is not ours
// (taken over, or gone): the holder must wait for it again.
std::time_t lock_touch(const char* name);

// Installs the progress callback of lock_wait (null removes it) and the user value given to it.
void lock_set_callbacks(lock_callback callback, long user_value);

// Diagnostics of the waits and checks on standard output.
void lock_set_verbose(int on);

namespace tvk {

// Removes the callback and the verbose switch (tests).
void lock_reset();

}  // namespace tvk
