/*
 * Checks a lock made of a file that holds its owner's process id as text. lock_wait polls that
 * file and tells a callback the seconds waited until it takes the lock, takes over a stale one,
 * fails or is told to give up; the modification time it returns identifies the lock in later
 * calls. Most tests run on a fake clock whose sleep hook changes the file in the middle of a wait,
 * and the last one lets real processes compete. The callback and its records are global, so the
 * fixture sets them again for each test.
 */
#include "foundation/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testkit/procs.h"
#include "testkit/testkit.h"

namespace {

// The number is too large for a process id, so it cannot match the test's own. The zero byte is
// part of the file's content and has to be added explicitly.
const std::string kForeign = std::string("4000000001") + '\0';

std::string own_content() { return std::to_string(::getpid()) + '\0'; }

// A missing file gives 0, which is also what lock_wait returns when no lock could be made.
std::time_t mtime_of(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Whole seconds with no fraction, so that two files can be given exactly the same time.
void set_mtime(const std::string& path, std::time_t t) {
    struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<int> calls;  // the seconds the callback was given, in order
int give_up_after = 1 << 30;  // the callback answers non-zero once given this many seconds

// Positive values are seconds waited, and a non-zero answer asks lock_wait to stop. The last call
// of a wait gets 0 for a lock taken at once, -1 for a stale one taken over, -2 for one that cannot
// be made and -3 for giving up.
int record_call(long user, const char*, int seconds) {
    EXPECT_EQ(user, 77);
    calls.push_back(seconds);
    return seconds >= give_up_after ? 1 : 0;
}

class Locks : public ::testing::Test {
protected:
    testkit::TempDir dir;
    testkit::FakeClock clock;
    // Built from dir, so it must be declared after it.
    std::string name = dir.file("zone.lck");
    void SetUp() override {
        calls.clear();
        give_up_after = 1 << 30;
        lock_set_callbacks(record_call, 77);
    }
    void TearDown() override { tvk::lock_reset(); }
    std::time_t wait(int& status) { return lock_wait(name.c_str(), status); }
};

TEST_F(Locks, FreeLockIsTakenWithTheOwnIdAndReleased) {
    int status = -1;
    std::time_t t = wait(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testkit::read_file(name), own_content());
    EXPECT_EQ(t, mtime_of(name));
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(calls, std::vector<int>{0});
    // Verifying returns the lock's time when the id matches and 0 when it does not.
    EXPECT_EQ(lock_verify(name.c_str(), ::getpid()), t);
    EXPECT_EQ(lock_verify(name.c_str(), ::getpid() + 1), 0);
    EXPECT_EQ(lock_check_age(name.c_str(), t), 1);
    lock_remove(name.c_str(), status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(name));
    // Removing reports 1 when the file was there and 2 when it was not.
    lock_remove(name.c_str(), status);
    EXPECT_EQ(status, 2);
}

// A lock left with the process's own id counts as already held, so there is neither a wait nor a
// takeover.
TEST_F(Locks, OwnLockIsTakenAgainAtOnce) {
    testkit::write_file(name, own_content());
    int status = -1;
    wait(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(lock_try(name.c_str()), 0);
    EXPECT_EQ(testkit::read_file(name), own_content());
}

TEST_F(Locks, TryTellsAnothersLockFromOneThatCannotBeMade) {
    testkit::write_file(name, kForeign);
    EXPECT_EQ(lock_try(name.c_str()), -1);
    // An empty file names no owner, yet it counts as another's lock and not as a free one.
    testkit::write_file(name, "");
    EXPECT_EQ(lock_try(name.c_str()), -1);
    EXPECT_EQ(lock_try(dir.file("missing/zone.lck").c_str()), -2);
    // The slash and the padding bring the whole path to exactly 256 characters, the longest
    // accepted.
    std::string longest = dir.str() + "/" + std::string(256 - dir.str().size() - 1, 'n');
    ASSERT_EQ(longest.size(), 256u);
    EXPECT_EQ(lock_try(longest.c_str()), 0);
    EXPECT_EQ(lock_try((longest + "x").c_str()), -2);  // refused, not cut to the name above
    EXPECT_EQ(lock_try(""), -2);
}

// Taking a lock reads 19 bytes of it, verifying reads 256: an id written with leading zeros past 19
// digits is still ours to lock_verify but another's to lock_try.
TEST_F(Locks, TakingReadsNineteenBytesAndVerifyingTheWholeId) {
    struct Case {
        std::size_t digits;  // the own id written with leading zeros to this many digits
        int tried;
    };
    const std::string pid = std::to_string(::getpid());
    for (const Case& c : {Case{19, 0}, Case{20, -1}}) {
        // With 20 digits the first 19 bytes lose the last one: an id of 1234 would be read as 123
        // and look like another's. Verifying sees the whole text, and leading zeros do not change
        // its value.
        testkit::write_file(name, std::string(c.digits - pid.size(), '0') + pid + '\0');
        EXPECT_EQ(lock_try(name.c_str()), c.tried) << c.digits;
        EXPECT_NE(lock_verify(name.c_str(), ::getpid()), 0) << c.digits;
    }
}

// Waiting cannot help when the directory is missing, so the call ends without a single sleep and
// reports status 2.
TEST_F(Locks, MissingDirectoryEndsTheWaitAtOnce) {
    name = dir.file("missing/zone.lck");
    int status = -1;
    EXPECT_EQ(wait(status), 0);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(clock.sleeps(), 0);
    EXPECT_EQ(calls, std::vector<int>{-2});
}

TEST_F(Locks, StaleLockIsTakenOverAfterTenSeconds) {
    testkit::write_file(name, kForeign);
    // Read before the wait, because the takeover gives the file a new time and the message must
    // print the old one.
    std::time_t stale = mtime_of(name);
    std::int64_t start = clock.now_ms();
    // Runs at each sleep and checks that the foreign lock stays untouched until the full ten
    // seconds have passed.
    clock.on_sleep([&] {
        if (clock.now_ms() - start < 10000) {
            EXPECT_EQ(testkit::read_file(name), kForeign);
        }
    });
    lock_set_verbose(1);
    testing::internal::CaptureStdout();
    int status = -1;
    std::time_t t = wait(status);
    std::string printed = testing::internal::GetCapturedStdout();
    // Status 1 tells a takeover from a free lock, which gives 0.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(testkit::read_file(name), own_content());
    EXPECT_EQ(t, mtime_of(name));
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, -1}));
    EXPECT_NE(printed.find("TIME OUT [Lock " + name + "] (" + std::to_string(stale) + " , "), std::string::npos)
        << printed;
}

TEST_F(Locks, LockKeptModifiedIsNeverTakenOver) {
    testkit::write_file(name, kForeign);
    std::time_t t = 1000;
    clock.on_sleep([&] {
        // A sleep lasts 200 ms, so 15 of them make 3 s. Each touch sets a later time, which
        // restarts the ten-second count.
        if (clock.sleeps() % 15 == 0) set_mtime(name, t += 3);  // touched every 3 s
    });
    give_up_after = 1 << 30;
    std::int64_t start = clock.now_ms();
    // Counts calls instead of seconds, since the seconds start again at each touch and would not
    // reach a limit. The thirtieth call gives up, after about 30 s.
    lock_set_callbacks([](long, const char*, int seconds) {
        calls.push_back(seconds);
        return calls.size() >= 30 ? 1 : 0;
    }, 0);
    int status = -1;
    EXPECT_EQ(wait(status), t);
    EXPECT_EQ(status, 3);
    EXPECT_GE(clock.now_ms() - start, 30000);
    EXPECT_EQ(testkit::read_file(name), kForeign);
    for (int s : calls) EXPECT_LE(s, 3);
    EXPECT_EQ(calls.back(), -3);
}

TEST_F(Locks, ReplacedLockWithTheSameTimeIsNotTakenForTheStaleOne) {
    testkit::write_file(name, kForeign);
    set_mtime(name, 5000);
    std::int64_t start = clock.now_ms();
    std::string replacement = std::string("4000000002") + '\0';
    clock.on_sleep([&] {
        // One sleep short of the ten-second limit, when the old lock is about to be declared
        // stale.
        if (clock.now_ms() - start == 9800) {
            // Another waiter took the stale lock over: a new file, the same second.
            std::string other = dir.write("other.tmp", replacement);
            set_mtime(other, 5000);
            // The rename swaps the file in one step, so the waiter does not find the path free in
            // between. Path and time stay the same, and only the file itself and the id in it
            // differ.
            ASSERT_EQ(std::rename(other.c_str(), name.c_str()), 0);
        }
    });
    // Give up after 15 s: the replacement itself would only be stale 10 s after it appeared.
    lock_set_callbacks([](long, const char*, int seconds) {
        calls.push_back(seconds);
        return calls.size() >= 15 ? 1 : 0;
    }, 0);
    int status = -1;
    wait(status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(testkit::read_file(name), replacement);
    EXPECT_EQ(calls[9], 0);  // the timer started again when the other lock appeared
    EXPECT_EQ(calls.back(), -3);
}

TEST_F(Locks, CallbackGivingUpEndsTheWaitAfterAboutASecond) {
    testkit::write_file(name, kForeign);
    // Even the first report, at one second, reaches this limit.
    give_up_after = 0;
    int status = -1;
    std::time_t t = wait(status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(t, mtime_of(name));
    // Five sleeps of 200 ms make up the second before the callback is first asked.
    EXPECT_EQ(clock.sleeps(), 5);
    EXPECT_EQ(calls, (std::vector<int>{1, -3}));
    EXPECT_EQ(testkit::read_file(name), kForeign);
}

TEST_F(Locks, CheckAgeRecognisesTheLockTakenBefore) {
    int status;
    std::time_t t = wait(status);
    ASSERT_NE(t, 0);
    EXPECT_EQ(lock_check_age(name.c_str(), t), 1);
    // A time of 0 means that no lock was taken, and it matches nothing.
    EXPECT_EQ(lock_check_age(name.c_str(), 0), 0);
    set_mtime(name, t - 100);  // earlier times count too
    EXPECT_EQ(lock_check_age(name.c_str(), t), 1);
    // Up to 5 s later still counts as the same lock; at 6 s it is taken for another's.
    set_mtime(name, t + 5);
    EXPECT_EQ(lock_check_age(name.c_str(), t), 1);
    set_mtime(name, t + 6);
    EXPECT_EQ(lock_check_age(name.c_str(), t), 0);
    lock_remove(name.c_str(), status);
    EXPECT_EQ(lock_check_age(name.c_str(), t), 0);
}

TEST_F(Locks, RemovingTouchesOnlyThatPath) {
    testkit::TempDir cwd(true);
    // This file has the same last name as the missing lock but lies in the current directory.
    // Falling back to the bare name would delete it.
    testkit::write_file("zone.lck", "keep");
    int status;
    lock_remove(dir.file("missing/zone.lck").c_str(), status);
    EXPECT_EQ(status, 2);
    // The time passed is that of the local file, so an answer of 1 would show that the wrong file
    // had been looked at.
    EXPECT_EQ(lock_check_age(dir.file("missing/zone.lck").c_str(), mtime_of("zone.lck")), 0);
    EXPECT_EQ(testkit::read_file("zone.lck"), "keep");
}

TEST_F(Locks, TouchKeepsOnlyTheOwnLockAlive) {
    int status;
    wait(status);
    // Set far back so that the touch shows as a clear change.
    set_mtime(name, 1000);
    std::time_t touched = lock_touch(name.c_str());
    EXPECT_GT(touched, 1000);
    EXPECT_EQ(mtime_of(name), touched);
    EXPECT_EQ(lock_check_age(name.c_str(), touched), 1);

    testkit::write_file(name, kForeign);  // taken over by another
    set_mtime(name, 1000);
    // Touching another's lock returns 0 and leaves its time alone; otherwise a process that lost
    // its lock would keep the new owner's file fresh.
    EXPECT_EQ(lock_touch(name.c_str()), 0);
    EXPECT_EQ(mtime_of(name), 1000);
    EXPECT_EQ(lock_touch(dir.file("none.lck").c_str()), 0);
}

TEST(LockProcesses, TakeTurnsWithoutOverlap) {
    testkit::TempDir dir;
    const std::string lock = dir.file("counter.lck");
    const std::string counter = dir.write("counter", "0");
    const std::string inside = dir.file("inside");
    constexpr int kProcesses = 5, kRounds = 40;
    std::vector<int> codes = testkit::run_children(kProcesses, [&](int) {
        testkit::YieldingClock clock;
        for (int i = 0; i < kRounds; ++i) {
            int status = -1;
            lock_wait(lock.c_str(), status);
            // Anything but 0 fails, including 1: no child holds the lock for long, so none should
            // be found stale. The separate exit codes tell which step went wrong.
            if (status != 0) return 10;
            // A second holder at the same time would find the marker there.
            int marker = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            if (marker < 0) return 11;
            ::close(marker);
            // Reading and writing back are separate steps, so two holders at once could both read
            // 7 and both write 8. The final count of 5 * 40 = 200 shows that no increment was
            // lost.
            int value = std::stoi(testkit::read_file(counter));
            testkit::write_file(counter, std::to_string(value + 1));
            ::unlink(inside.c_str());
            // The marker is removed before the lock. In the other order the next holder could
            // still find it and return 11.
            lock_remove(lock.c_str(), status);
            // Status 1 confirms that the lock was still in place when its holder removed it.
            if (status != 1) return 12;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
    EXPECT_EQ(testkit::read_file(counter), std::to_string(kProcesses * kRounds));
    EXPECT_FALSE(std::filesystem::exists(lock));
}

}  // namespace
