/*
 * Checks the lock file that reserves a work zone, the two-character project codes and the counter
 * that hands them out. A lock is created from a ZONE_LOCK_INFO holding directory, user and host;
 * its state then tells whether this object made the file, found one or failed. The counter reads
 * projet.num in the directory named by TVKDATAPRO, returns the next code and rewrites the file.
 * Both are also run from several processes at once, since their promise is that no two callers get
 * the same thing.
 */
#include "model/zonelock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "model/zonefns.h"
#include "testkit/install.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

namespace fs = std::filesystem;

namespace {

// Uses EXPECT and not ASSERT, because a fatal assertion can only stand in a function returning
// void.
ZONE_LOCK_INFO lock_info(const std::string& dir, const char* user = "anne", const char* host = "mill7") {
    ZONE_LOCK_INFO info;
    EXPECT_EQ(info.SetDirectory(dir.c_str()), 0);
    EXPECT_EQ(info.SetUser(user), 0);
    EXPECT_EQ(info.SetHost(host), 0);
    return info;
}

TEST(ZoneLock, TakenOnceAndRemovedOnlyByItsCreator) {
    testkit::TempDir dir;
    const std::string file = dir.file("zonedesk.lck");
    {
        // The directory is given with a closing slash here and without one for the second lock;
        // both must lead to the same file, or the second would not see the first.
        ZONE_LOCK first(lock_info(dir.str() + "/"));
        EXPECT_EQ(first.State(), ZONE_LOCK_CREATED);
        EXPECT_EQ(std::string(first.Path()), file);
        EXPECT_EQ(testkit::read_file(file), "anne\nmill7\n");

        ZONE_LOCK second(lock_info(dir.str(), "bob", "lathe"));
        EXPECT_EQ(second.State(), ZONE_LOCK_EXISTS);
        // Release on a lock that was only found must do nothing: the file belongs to the object
        // that created it.
        second.Release();
        EXPECT_EQ(testkit::read_file(file), "anne\nmill7\n") << "another's lock stays untouched";

        ZONE_LOCK_INFO seen;
        ASSERT_EQ(zone_lock_read_record(second, seen), 0);
        EXPECT_STREQ(seen.User(), "anne");
        EXPECT_STREQ(seen.Host(), "mill7");
        // Only the length is checked, as the time differs from run to run.
        EXPECT_EQ(std::string(seen.Date()).size(), 24u) << seen.Date();
        // The directory comes back with a closing slash although the second lock was given none.
        EXPECT_EQ(std::string(seen.Directory()), dir.str() + "/");
    }
    EXPECT_FALSE(fs::exists(file)) << "the creator removes it when it goes";
}

TEST(ZoneLock, ReadingRefusesWhatItCannotShow) {
    testkit::CaptureReports reports;
    testkit::TempDir dir;
    ZONE_LOCK_INFO info;
    EXPECT_EQ(zone_lock_read("", info), 5);
    EXPECT_EQ(zone_lock_read(dir.str().c_str(), info), 5) << "no lock file";
    EXPECT_EQ(zone_lock_read(dir.file("missing").c_str(), info), 5);
    // The user name has 40 characters where 31 are the most. The whole read fails, so no shortened
    // name is shown as the lock's owner.
    dir.write("zonedesk.lck", std::string(40, 'u') + "\r\nhost\r\n");
    EXPECT_EQ(zone_lock_read(dir.str().c_str(), info), 5) << "a user name longer than its field is not cut";
    EXPECT_TRUE(reports.error_contains("longer than 31"));
    // Carriage returns are dropped, and the host line needs no newline at its end.
    dir.write("zonedesk.lck", "carl\r\nbench");
    ASSERT_EQ(zone_lock_read(dir.str().c_str(), info), 0);
    EXPECT_STREQ(info.User(), "carl");
    EXPECT_STREQ(info.Host(), "bench");

    // 32 characters are one too many and 31 just fit. The refused call must leave "bench" in
    // place.
    EXPECT_EQ(info.SetHost(std::string(32, 'h').c_str()), -42);
    EXPECT_STREQ(info.Host(), "bench") << "a refused text leaves the field";
    EXPECT_EQ(info.SetHost(std::string(31, 'h').c_str()), 0);
    info.Clear();
    EXPECT_STREQ(info.Directory(), "");
}

TEST(ZoneLock, AnUnwritableDirectoryFails) {
    testkit::TempDir dir;
    // Others may list and enter the directory but not write in it, so a child without privileges
    // can look for the lock file but not create it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string where = dir.str();
    // The lock is tried in an unprivileged child because root is not held back by permission bits;
    // the test would otherwise fail when run as root.
    const int code = testkit::run_unprivileged([&] {
        ZONE_LOCK lock(lock_info(where));
        return lock.State();
    });
    EXPECT_EQ(code, ZONE_LOCK_FAILED);
    EXPECT_FALSE(fs::exists(dir.file("zonedesk.lck")));
}

TEST(ZoneLock, OfProcessesRacingOnlyOneGetsIt) {
    testkit::TempDir dir;
    const std::string where = dir.str();
    constexpr int kProcesses = 6;
    // Each child names a user of its own, so the content of the file tells which process wrote it.
    const std::vector<int> states = testkit::run_children(kProcesses, [&](int index) {
        // Never released: the child ends without destructors, so a late starter still finds it.
        auto* lock = new ZONE_LOCK(lock_info(where, ("user" + std::to_string(index)).c_str()));
        return lock->State();
    });
    EXPECT_EQ(std::count(states.begin(), states.end(), ZONE_LOCK_CREATED), 1);
    EXPECT_EQ(std::count(states.begin(), states.end(), ZONE_LOCK_EXISTS), kProcesses - 1);
    // The states are taken in the order of the child index, so the winner's position gives its
    // user name. The file must hold that name alone, with nothing from the losers.
    const int winner = int(std::find(states.begin(), states.end(), ZONE_LOCK_CREATED) - states.begin());
    EXPECT_EQ(testkit::read_file(dir.file("zonedesk.lck")), "user" + std::to_string(winner) + "\nmill7\n");
}

// Codes 0 to 99 are decimal digits; from 100 on they are two letters counted in base 26. So "aa"
// is 100, "ab" is 101 and "zz" is 100 + 25 * 26 + 25 = 775. Leading blanks are skipped, an empty
// text is 0, and the way back pads to two characters, 8 giving "08".
TEST(ProjectCodes, ConvertBothWays) {
    struct Case {
        const char* text;
        int number;
    } const cases[] = {{"  07", 7}, {"42", 42}, {"   aa", 100}, {"zz", 775}, {"", 0}, {"  ", 0}};
    for (const Case& c : cases) EXPECT_EQ(code_text_to_number(c.text), c.number) << c.text;
    EXPECT_STREQ(number_to_code_text(8), "08");
    EXPECT_STREQ(number_to_code_text(101), "ab");
    EXPECT_STREQ(number_to_code_text(775), "zz");
}

// Holds a private installation, a separate directory for the counter and the captured reports. The
// tests choose the counter's directory themselves through TVKDATAPRO.
struct ProjectCounter : testing::Test {
    testkit::InstallTree install;
    // Read while the fixture is built, so it must stay declared after install, whose file it
    // reads. It is the reference for showing that the installation's own counter was not touched.
    const std::string installed = testkit::read_file(install.file("client/tvkconf/projet.num"));
    testkit::TempDir data;
    testkit::CaptureReports reports;
};

TEST_F(ProjectCounter, UnsetOrMissingGivesNothingAndChangesNothing) {
    // The installation names a counter of its own; an empty value stands for none.
    testkit::ScopedEnv unset("TVKDATAPRO", "");
    EXPECT_STREQ(next_project_number(), "");
    EXPECT_EQ(testkit::read_file(install.file("client/tvkconf/projet.num")), installed);
    testkit::ScopedEnv set("TVKDATAPRO", data.str().c_str());
    EXPECT_STREQ(next_project_number(), "") << "no projet.num";
    EXPECT_FALSE(fs::exists(data.file("projet.num")));
}

TEST_F(ProjectCounter, CountsOnAndRewritesTheFile) {
    testkit::ScopedEnv set("TVKDATAPRO", (data.str() + "/").c_str());
    // The number is the last code given out, not the next one: 98 yields 99, then "aa". The
    // rewritten line keeps the code right-aligned in four columns and ends in a plain newline.
    data.write("projet.num", "  98\r\n");
    EXPECT_STREQ(next_project_number(), "99");
    EXPECT_STREQ(next_project_number(), "aa");
    EXPECT_EQ(testkit::read_file(data.file("projet.num")), "  aa\n");
    EXPECT_FALSE(fs::exists(data.file("projet.lck")));

    // "zz" is the last code. The call reports an error and leaves the file as it is, instead of
    // starting again at 00 and giving codes twice.
    data.write("projet.num", "zz\n");
    EXPECT_STREQ(next_project_number(), "") << "no code after the last";
    EXPECT_TRUE(reports.error_contains("given out"));
    EXPECT_EQ(testkit::read_file(data.file("projet.num")), "zz\n");
}

TEST_F(ProjectCounter, AFailedRewriteGivesNoCode) {
    testkit::ScopedEnv set("TVKDATAPRO", data.str().c_str());
    data.write("projet.num", "  05\n");
    // The counter file is writable for everybody but its directory is not. The child could open
    // the file itself, yet cannot create anything beside it.
    fs::permissions(data.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(data.file("projet.num"), fs::perms::all);
    const std::string where = data.str();
    // The child answers with 0 for an empty code. A code handed out without being recorded would
    // be given again by the next call.
    const int code = testkit::run_unprivileged([&] { return std::string(next_project_number()).empty() ? 0 : 1; });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testkit::read_file(data.file("projet.num")), "  05\n");
}

TEST_F(ProjectCounter, ProcessesRacingNeverShareACode) {
    testkit::ScopedEnv set("TVKDATAPRO", data.str().c_str());
    data.write("projet.num", "  00\n");
    constexpr int kProcesses = 4, kRounds = 10;
    const std::string out = data.str();
    const std::vector<int> codes = testkit::run_children(kProcesses, [&](int index) {
        testkit::YieldingClock clock;
        // A child returns just a number, so the codes it got go to a file of its own for the
        // parent to collect.
        std::string mine;
        for (int i = 0; i < kRounds; ++i) {
            const std::string code = next_project_number();
            if (code.empty()) return 1;
            mine += code + "\n";
        }
        testkit::write_file(out + "/given" + std::to_string(index), mine);
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>(kProcesses, 0));
    std::set<std::string> given;
    for (int i = 0; i < kProcesses; ++i) {
        const std::string text = testkit::read_file(data.file("given" + std::to_string(i)));
        // Each code takes three bytes, two characters and a newline, hence the step of 3. The set
        // swallows duplicates, so a code given twice shows as a smaller size.
        for (std::size_t at = 0; at < text.size(); at += 3) given.insert(text.substr(at, 2));
    }
    // 4 processes with 10 rounds make 40 different codes. Starting from 00 the counter must then
    // stand at 40, which shows that no code was skipped either.
    EXPECT_EQ(given.size(), std::size_t(kProcesses * kRounds));
    EXPECT_EQ(testkit::read_file(data.file("projet.num")), "  40\n");
}

}  // namespace
