/*
 * Tests the batch command list kept in tvkbatch.inf, from the bytes of its records to its use by
 * two processes at once. Commands go in with add_command, which returns their number, and are then
 * read, changed, released or given a heartbeat by that number; entry 0 is the file's own header.
 * These calls work under lock.tmp in the same zone, so many tests also check that it is gone
 * afterwards, or that one belonging to somebody else is still there. Failures are made real, with
 * a foreign lock, a file size limit or a directory that cannot be written.
 */
#include "zonefiles/batchinfo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/lock.h"
#include "testkit/partbase.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

namespace {

// Builds a command that waits to be calculated, with the remaining fields zero or empty. Lengths
// are not checked, so the texts must fit their fields with the closing zero.
COMMAND_ENTRY entry(const char* command, const char* zone, const char* host = "") {
    COMMAND_ENTRY e{};
    std::strcpy(e.commande, command);
    std::strcpy(e.zone, zone);
    std::strcpy(e.machine, host);
    e.status = WS_TOCALCULATE;
    return e;
}

class BatchInfo : public testing::Test {
protected:
    BatchInfo() { setenv("TVKZONE", zone_.str().c_str(), 1); }
    ~BatchInfo() override { unsetenv("TVKZONE"); }
    std::string file(const char* name) const { return zone_.file(name); }
    bool has(const char* name) const { return std::filesystem::exists(file(name)); }
    std::string info() const { return testkit::read_file(file("tvkbatch.inf")); }

    testkit::TempDir zone_;
};

// One record of the file as stored: the text, then zero bytes up to 70. The text must be no longer
// than that.
std::string record(const std::string& text) {
    std::string r(70, '\0');
    std::memcpy(r.data(), text.data(), text.size());
    return r;
}

TEST_F(BatchInfo, FirstCommandCreatesHeaderEntryAndEntryOne) {
    EXPECT_EQ(add_command(entry("calc 5", "/w/z1")), 1);
    EXPECT_FALSE(has("lock.tmp"));
    const std::string bytes = info();
    // An entry takes five records of 70 bytes after a preamble of 294, so entry n starts at 294 +
    // 350 * n. The header entry's fourth record, three records in, holds its status, two times and
    // free key; the string ends at the first zero byte.
    ASSERT_GT(bytes.size(), 294u + 3 * 70);
    // The time stamp is the lock file's, whatever the file system said; both entries share it.
    const std::string stamp_record(bytes.c_str() + 294 + 3 * 70);
    int status = 0, t1 = 0, t2 = 0, free_key = 0;
    ASSERT_EQ(std::sscanf(stamp_record.c_str(), "%d %d %d %d", &status, &t1, &t2, &free_key), 4);
    EXPECT_EQ(t1, t2);
    EXPECT_GT(t1, 1600000000);
    const std::string T = std::to_string(t1);
    // The first command writes ten records: the header entry, marked free with a 1, and entry 1,
    // in use with a 0. Empty texts are stored as NULL, and two texts that share a record are
    // parted by a bar.
    EXPECT_EQ(bytes, testkit::direct_file_bytes(
                         "070C ", {record("$TVKZONE/tvkbatch.inf|NULL"), record("NULL|NULL"), record("NULL"),
                                   record("1 " + T + " " + T + " 1"), record("0 0 "),
                                   record("NULL|calc 5"), record("NULL|NULL"), record("/w/z1"),
                                   record("1 " + T + " " + T + " 0"), record("0 0 ")}));
    EXPECT_EQ(add_command(entry("calc 6", "/w/z1")), 2);
    int count = -1;
    // The count leaves out the header entry.
    EXPECT_EQ(count_commands(count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(has("lock.tmp"));
}

TEST_F(BatchInfo, EntriesReadBackWithEmptyTextsAndTheirNumber) {
    COMMAND_ENTRY e = entry("calc 5", "/w/my zone", "");
    std::strcpy(e.cle_user, std::string(34, 'u').c_str());
    e.priorite = -3;
    e.important = 7;
    ASSERT_EQ(add_command(e), 1);
    COMMAND_ENTRY got;
    // Filled with a pattern so that a field get_command does not set shows up as wrong instead of
    // as a lucky zero.
    std::memset(&got, 0x55, sizeof got);
    ASSERT_EQ(get_command(got, 1), 0);
    EXPECT_STREQ(got.cle_user, std::string(34, 'u').c_str());
    EXPECT_STREQ(got.commande, "calc 5");
    EXPECT_STREQ(got.sous_commande, "");
    EXPECT_STREQ(got.machine, "");
    // A zone with a blank is stored and read whole.
    EXPECT_STREQ(got.zone, "/w/my zone");
    EXPECT_EQ(got.status, WS_TOCALCULATE);
    EXPECT_EQ(got.cle_libre, 0);
    EXPECT_EQ(got.priorite, -3);
    EXPECT_EQ(got.important, 7);
    // The command was added with number 0, so this value comes from the number asked for.
    EXPECT_EQ(got.numero_batch, 1);
    EXPECT_NE(got.heure_depart, 0);

    got.status = WS_CALCULATED;
    std::strcpy(got.machine, "host2");
    // set_command takes the entry to overwrite from numero_batch, which the read above filled in.
    ASSERT_EQ(set_command(got), 0);
    COMMAND_ENTRY again{};
    ASSERT_EQ(get_command(again, 1), 0);
    EXPECT_EQ(again.status, WS_CALCULATED);
    EXPECT_STREQ(again.machine, "host2");

    // Releasing keeps the entry and its texts and just marks it free, so it can be found again by
    // its user key. A search without a match gives 0, which no command has as its number.
    EXPECT_EQ(release_command(1), 0);
    ASSERT_EQ(get_command(again, 1), 0);
    EXPECT_EQ(again.cle_libre, 1);
    EXPECT_EQ(find_free_command(std::string(34, 'u').c_str()), 1);
    EXPECT_EQ(find_free_command("other"), 0);
    COMMAND_ENTRY header{};
    EXPECT_EQ(read_command_header(header), 0);
    EXPECT_STREQ(header.cle_user, "$TVKZONE/tvkbatch.inf");
    EXPECT_EQ(header.cle_libre, 1);
    EXPECT_FALSE(has("lock.tmp"));
}

TEST_F(BatchInfo, OutOfRangeAndMissingFileLeaveTheEntryUntouched) {
    COMMAND_ENTRY e = entry("keep", "/z");
    e.numero_batch = 1;
    // A missing file gives a negative result other than -1, which is kept for a number out of
    // range, so callers can tell the two apart.
    EXPECT_LT(get_command(e, 1), 0);
    EXPECT_NE(get_command(e, 1), -1);
    int count = 5;
    EXPECT_LT(count_commands(count), 0);
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(has("tvkbatch.inf"));
    EXPECT_EQ(set_command(e), -1);
    ASSERT_EQ(add_command(entry("calc", "/z")), 1);
    // With one command in the file, 0 is the header entry, 2 is one past the end and -1 is below
    // the range. The entry passed in must keep its contents in each case.
    for (int n : {0, 2, -1}) {
        EXPECT_EQ(get_command(e, n), -1) << n;
        EXPECT_STREQ(e.commande, "keep");
        e.numero_batch = n;
        EXPECT_EQ(set_command(e), -1) << n;
    }
    EXPECT_EQ(release_command(2), -1);
    EXPECT_FALSE(has("lock.tmp"));
}

TEST_F(BatchInfo, FieldsThatDoNotFitAreRefusedAndNothingIsWritten) {
    ASSERT_EQ(add_command(entry("calc", "/z")), 1);
    const std::string before = info();
    struct Case {
        const char* name;
        void (*spoil)(COMMAND_ENTRY&);
    } cases[] = {
        {"command without room for its end", [](COMMAND_ENTRY& e) { std::memset(e.commande, 'c', 35); }},
        {"host without room for its end", [](COMMAND_ENTRY& e) { std::memset(e.machine, 'h', 35); }},
        {"zone of 70 characters", [](COMMAND_ENTRY& e) { std::strcpy(e.zone, std::string(70, 'z').c_str()); }},
        {"bar in the user key", [](COMMAND_ENTRY& e) { std::strcpy(e.cle_user, "a|b"); }},
        {"bar in the sub-command", [](COMMAND_ENTRY& e) { std::strcpy(e.sous_commande, "a|b"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        COMMAND_ENTRY e = entry("calc", "/z");
        c.spoil(e);
        EXPECT_LT(add_command(e), 0);
        e.numero_batch = 1;
        EXPECT_LT(set_command(e), 0);
        // Compared after both calls, so a refusal that comes after part of the entry was written
        // would be noticed.
        EXPECT_EQ(info(), before);
    }
    // The longest fields that fit.
    COMMAND_ENTRY e = entry(std::string(34, 'c').c_str(), std::string(69, 'z').c_str());
    std::strcpy(e.cle_user, std::string(34, 'u').c_str());
    ASSERT_EQ(add_command(e), 2);
    COMMAND_ENTRY got{};
    ASSERT_EQ(get_command(got, 2), 0);
    EXPECT_EQ(std::string(got.zone), std::string(69, 'z'));
    EXPECT_EQ(std::string(got.commande), std::string(34, 'c'));
}

TEST_F(BatchInfo, ResetByStatusChangesNothing) {
    ASSERT_EQ(add_command(entry("a", "/z")), 1);
    COMMAND_ENTRY e = entry("b", "/z");
    e.status = WS_CALCULATED;
    ASSERT_EQ(add_command(e), 2);
    const std::string before = info();
    // Entry 2 has the very status asked for, so the unchanged file is not just the result of
    // finding no match.
    EXPECT_EQ(reset_commands_by_status(WS_CALCULATED), 0);
    EXPECT_EQ(info(), before);
    EXPECT_FALSE(has("lock.tmp"));
}

TEST_F(BatchInfo, ForeignLockIsWaitedForAndNeverRemoved) {
    testkit::FakeClock clock;
    ASSERT_EQ(add_command(entry("a", "/z")), 1);
    const std::string foreign = "1";
    testkit::write_file(file("lock.tmp"), foreign + std::string(1, '\0'));
    // The owner lets go after a few polls; the waiter then goes on.
    clock.on_sleep([&] {
        // The first two polls find the lock still in place and the third removes it, so the add
        // can only go through after three sleeps. The fake clock lets the test drive the wait from
        // inside the sleep.
        if (clock.sleeps() < 3) {
            EXPECT_TRUE(has("lock.tmp"));
        } else if (clock.sleeps() == 3) {
            std::filesystem::remove(file("lock.tmp"));
        }
    });
    EXPECT_EQ(add_command(entry("b", "/z")), 2);
    EXPECT_GE(clock.sleeps(), 3);
    EXPECT_FALSE(has("lock.tmp"));
}

TEST_F(BatchInfo, WaitThatGivesUpTouchesNothing) {
    ASSERT_EQ(add_command(entry("a", "/z")), 1);
    const std::string before = info();
    testkit::write_file(file("lock.tmp"), std::string("1") + '\0');
    testkit::FakeClock clock;
    // The owner stays; the waiter's callback gives up.
    lock_set_callbacks([](long, const char*, int seconds) { return seconds >= 0 ? 1 : 0; }, 0);
    EXPECT_LT(add_command(entry("b", "/z")), 0);
    COMMAND_ENTRY e{};
    EXPECT_LT(get_command(e, 1), 0);
    // Puts the lock module back to its initial state; the foreign lock file must survive this too.
    tvk::lock_reset();
    EXPECT_TRUE(has("lock.tmp"));
    EXPECT_EQ(testkit::read_file(file("lock.tmp")), std::string("1") + '\0');
    EXPECT_EQ(info(), before);
}

TEST_F(BatchInfo, FailedRecordWriteIsReported) {
    ASSERT_EQ(add_command(entry("a", "/z")), 1);
    const auto size = std::filesystem::file_size(file("tvkbatch.inf"));
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // The limit is the present size, so existing records can be rewritten but the file cannot grow
    // by a second entry. Just the soft limit is lowered, which allows it to be raised again.
    small.rlim_cur = size;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = add_command(entry("b", "/z"));
    // Restored before any check, so that the test's own output and later tests are not held to the
    // limit.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(has("lock.tmp"));
}

// Each child adds 15 commands with texts of its own and changes each one by the number it was
// given. If two adds ever got the same number, one text would overwrite the other, and the set at
// the end would hold fewer than 30.
TEST_F(BatchInfo, TwoProcessesAddAndChangeEntriesWithNothingLost) {
    testkit::YieldingClock clock;
    constexpr int kEach = 15;
    const std::vector<int> codes = testkit::run_children(2, [](int who) {
        for (int i = 0; i < kEach; ++i) {
            const std::string command = std::to_string(who) + " " + std::to_string(i);
            const int n = add_command(entry(command.c_str(), "/z"));
            // Checks made in a child do not reach the parent's test result, so the return code
            // says which step failed.
            if (n < 1) return 1;
            COMMAND_ENTRY e{};
            if (get_command(e, n) != 0 || command != e.commande) return 2;
            e.status = WS_CALCULATED;
            if (set_command(e) != 0) return 3;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>({0, 0}));

    int count = 0;
    ASSERT_EQ(count_commands(count), 0);
    EXPECT_EQ(count, 2 * kEach);
    std::set<std::string> commands;
    for (int n = 1; n <= count; ++n) {
        COMMAND_ENTRY e{};
        ASSERT_EQ(get_command(e, n), 0);
        EXPECT_EQ(e.status, WS_CALCULATED) << n;
        commands.insert(e.commande);
    }
    EXPECT_EQ(commands.size(), static_cast<size_t>(2 * kEach));
    EXPECT_FALSE(has("lock.tmp"));
}

}  // namespace

namespace {

// A zone where no lock can be made at all: reading goes on, writing is refused.
TEST_F(BatchInfo, ZoneWithoutRoomForTheLockIsReadOnly) {
    ASSERT_EQ(add_command(entry("calc 5", "/w/z1")), 1);
    // Others may enter and read the directory but not create files in it. The child runs without
    // privileges because the owner, or root, could still make the lock.
    std::filesystem::permissions(zone_.path(), std::filesystem::perms::owner_all |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::group_exec |
                                                   std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
    const std::string before = info();
    const int code = testkit::run_unprivileged([] {
        COMMAND_ENTRY e{};
        if (get_command(e, 1) != 0 || std::string(e.commande) != "calc 5") return 1;
        // Both writers must refuse, while the read above works without a lock. The file is
        // compared afterwards from the parent.
        if (add_command(entry("b", "/z")) != -1) return 2;
        e.status = WS_CALCULATED;
        if (set_command(e) >= 0) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(info(), before);
    EXPECT_FALSE(has("lock.tmp"));
}

}  // namespace

namespace {

TEST_F(BatchInfo, HeartbeatOnlyForEntriesInUse) {
    ASSERT_EQ(add_command(entry("a", "/z")), 1);
    ASSERT_EQ(add_command(entry("b", "/z")), 2);
    for (int n : {1, 2}) {
        COMMAND_ENTRY e{};
        ASSERT_EQ(get_command(e, n), 0);
        // Stored by hand as a small known value, so that a heartbeat, which writes a much later
        // time, is easy to tell from none.
        e.battement = 5;
        ASSERT_EQ(set_command(e), 0);
    }
    ASSERT_EQ(release_command(2), 0);
    // Named variables, since beat_command is called with objects here and not with literals.
    int one = 1, two = 2, zero = 0, past = 3;
    EXPECT_EQ(beat_command(one), 0);
    // A released entry is no error: the call returns 0 but leaves the heartbeat at 5. Number 0 is
    // accepted too, and just a number past the end gives -1.
    EXPECT_EQ(beat_command(two), 0);
    EXPECT_EQ(beat_command(zero), 0);
    EXPECT_EQ(beat_command(past), -1);
    COMMAND_ENTRY e{};
    ASSERT_EQ(get_command(e, 1), 0);
    EXPECT_GT(e.battement, 5);
    ASSERT_EQ(get_command(e, 2), 0);
    EXPECT_EQ(e.battement, 5);
}

}  // namespace
