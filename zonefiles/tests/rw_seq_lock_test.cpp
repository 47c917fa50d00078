/*
 * Checks the lock file that guards a zone file, from its creation with an owner id through
 * takeover and waiting to its release. Each test puts a lock file of known content and age in a
 * temporary directory, calls one lock function and looks at the return code and at what is left on
 * disk. Age is simulated: the stamp is written to the file, and waits advance a fake clock whose
 * sleep hook can play the other owner. The trace switch is process-wide, so the fixture turns it
 * off after each test.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/testkit.h"
#include "zonefiles/rw_seq.h"

namespace {

// The lock's time stamp is its last-access time: the tests set it themselves, so neither the mount's
// access-time policy nor the real clock decides what the code sees. Waits run on the fake clock.
void set_stamp(const std::string& path, std::time_t stamp) {
    // UTIME_OMIT leaves the modification time alone, so only the access time carries the stamp.
    struct timespec times[2] = {{stamp, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A lock file holds the id and one closing zero byte. The explicit count of 1 is needed because a
// plain "\0" literal would add nothing to the string.
std::string lock_of(const std::string& id) { return id + std::string(1, '\0'); }

class SeqLock : public ::testing::Test {
protected:
    void TearDown() override { tvk::seq_set_lock_trace(0); }
    testkit::TempDir dir;
    std::string path = dir.file("host.lck");
};

TEST_F(SeqLock, CreateRefusesAnExistingFile) {
    EXPECT_GE(tvk::seq_lock_create(path.c_str(), "alpha"), 0);
    EXPECT_EQ(testkit::read_file(path), lock_of("alpha"));
    // Only the owner may read or write the lock, mode 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(tvk::seq_lock_create(path.c_str(), "beta"), -1);
    EXPECT_EQ(testkit::read_file(path), lock_of("alpha"));
    // Create needs an existing directory; it does not fall back to the bare name.
    EXPECT_EQ(tvk::seq_lock_create(dir.file("no/such.lck").c_str(), "alpha"), -1);
}

TEST_F(SeqLock, VerifyGivesTheTimeStampOnlyForItsOwnId) {
    testkit::write_file(path, lock_of("alpha"));
    // The whole id must match: "alph" is a prefix of the stored "alpha" and "alphabet" extends it,
    // and both give 0 like a foreign id.
    struct Case {
        const char* id;
        std::time_t expected;
    } cases[] = {{"alpha", 1234567}, {"alph", 0}, {"alphabet", 0}, {"beta", 0}};
    for (const Case& c : cases) {
        // Verifying reads the file, which can move its access time, so the stamp is set again for
        // each case.
        set_stamp(path, 1234567);
        EXPECT_EQ(tvk::seq_lock_verify(path.c_str(), c.id), c.expected) << c.id;
    }
    EXPECT_EQ(tvk::seq_lock_verify(dir.file("missing.lck").c_str(), "alpha"), 0);
}

TEST_F(SeqLock, AStaleLockIsTakenOver) {
    testkit::write_file(path, lock_of("other"));
    set_stamp(path, 5000);
    testkit::FakeClock clock;
    const std::int64_t start = clock.now_ms();
    int removed = -1;
    EXPECT_EQ(tvk::newexclusion(path.c_str(), "me", removed), 5000);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(testkit::read_file(path), lock_of("me"));
    // The stamp stays at 5000, so the lock counts as abandoned after about 10 s of fake time; the
    // result is that old stamp and removed becomes 1.
    EXPECT_GE(clock.now_ms() - start, 10000);
    EXPECT_LT(clock.now_ms() - start, 10200);
}

TEST_F(SeqLock, ALockRefreshedByItsOwnerIsWaitedFor) {
    testkit::write_file(path, lock_of("other"));
    set_stamp(path, 5000);
    testkit::FakeClock clock;
    const std::int64_t start = clock.now_ms();
    std::time_t refreshed = 5000;
    // The owner touches its lock every 8 s and lets it go after 30 s.
    clock.on_sleep([&] {
        // The stamp goes up by one per full 8 s: 5001 at 8 s, 5002 at 16 s, 5003 at 24 s. Each
        // gap, and the last 6 s before the removal, stays under the 10 s after which a lock is
        // taken over, so the wait goes on and returns 5003, the last stamp seen.
        std::int64_t waited = clock.now_ms() - start;
        if (waited >= 30000) {
            std::filesystem::remove(path);
        } else if (waited / 8000 != (refreshed - 5000)) {
            refreshed = 5000 + waited / 8000;
            set_stamp(path, refreshed);
        }
    });
    int removed = -1;
    EXPECT_EQ(tvk::newexclusion(path.c_str(), "me", removed), 5003);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(testkit::read_file(path), lock_of("me"));
    EXPECT_GE(clock.now_ms() - start, 30000);
}

TEST_F(SeqLock, NewExclusionOnAFreeLockReturnsAtOnce) {
    testkit::FakeClock clock;
    int removed = -1;
    EXPECT_EQ(tvk::newexclusion(path.c_str(), "me", removed), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(clock.sleeps(), 0);
    // An id of 33 characters is refused with -42 before a lock file is made.
    std::string long_id(33, 'h');
    EXPECT_EQ(tvk::newexclusion(dir.file("other.lck").c_str(), long_id.c_str(), removed), -42);
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.lck")));
}

TEST_F(SeqLock, ReleaseRemovesOnlyALockFile) {
    int status = 0;
    testkit::write_file(path, lock_of("me"));
    tvk::end_newexclusion(path.c_str(), status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists(path));
    tvk::end_newexclusion(path.c_str(), status);
    // Status 1 means a lock was removed, 2 that there was none to remove. A directory under that
    // name also gives 2 and stays.
    EXPECT_EQ(status, 2);

    std::filesystem::create_directory(dir.file("sub"));
    tvk::end_newexclusion(dir.file("sub").c_str(), status);
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

TEST(SeqLockHere, AMissingDirectoryMeansTheBareNameHere) {
    testkit::TempDir here(true);
    testkit::write_file("host.lck", lock_of("me"));
    // The bare names are relative to the current directory, where the calls for nowhere/host.lck
    // must end up as well.
    set_stamp("host.lck", 1000);
    EXPECT_EQ(tvk::seq_lock_recent("nowhere/host.lck", 995), 1);
    int status = 0;
    tvk::end_newexclusion("nowhere/host.lck", status);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(std::filesystem::exists("host.lck"));
    tvk::end_newexclusion("nowhere/host.lck", status);
    EXPECT_EQ(status, 2);
}

TEST_F(SeqLock, RecentIsWithinSixSeconds) {
    testkit::write_file(path, lock_of("me"));
    set_stamp(path, 1000);
    // With the stamp at 1000, 995 is 5 s back and recent, while 994 is 6 s back and no longer so.
    // A time later than the stamp, such as 2000, counts as recent.
    struct Case {
        std::time_t t;
        int recent;
    } cases[] = {{0, 0}, {995, 1}, {994, 0}, {1000, 1}, {2000, 1}};
    for (const Case& c : cases) EXPECT_EQ(tvk::seq_lock_recent(path.c_str(), c.t), c.recent) << c.t;
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_EQ(tvk::seq_lock_recent(dir.file("sub/none.lck").c_str(), 995), 0);
}

TEST_F(SeqLock, TraceNamesTheOtherOwner) {
    testkit::write_file(path, lock_of("other"));
    tvk::seq_set_lock_trace(1);
    testing::internal::CaptureStdout();
    // The trace adds a message with both ids, but the result is still 0.
    EXPECT_EQ(tvk::seq_lock_verify(path.c_str(), "me"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nverif error : starthost = me , lockhost = other\n\n");
}

}  // namespace
