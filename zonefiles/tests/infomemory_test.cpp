// Memory mode of the information files, through the journal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"
#include "zonefiles/infofile.h"
#include "zonefiles/journal.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a zone directory of its own and wraps the journal calls. Those take the record
// number by reference and hand the result back in it: a record number, 0, or a negative error
// code. The wrappers take or return it by value so that it fits into one expectation. They are
// static, so lambdas run in a child process can call them without a capture.
class InfoMemory : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("TVKZONE", dir.str().c_str(), 1); }
    // The hook and the environment variable belong to the whole process and would otherwise reach
    // into the next test.
    void TearDown() override {
        tvk::info_set_write_back_hook(nullptr);
        ::unsetenv("TVKZONE");
    }
    std::string file(int n = 5) const { return testkit::read_file(dir.file("outil" + std::to_string(n) + ".inf")); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
    static int set(int code, const std::string& text, int rec = 0, int n = 5) {
        journal_set_c(n, rec, code, text.c_str());
        return rec;
    }
    static int del(int code, int rec, int n = 5) {
        journal_delete(n, rec, code);
        return rec;
    }
    // The search begins after the record handed in, so 0 finds the first match and 4 can find
    // record 5. The buffer is only looked at when a record was found.
    static std::string get(int code, int& rec, int n = 5) {
        char buffer[256];
        journal_get(n, rec, code, buffer, sizeof buffer);
        return rec > 0 ? std::string(buffer) : std::string();
    }
    static void load(int n = 5) {
        int err = 0;
        journal_load(n, err);
        // In a helper, ASSERT leaves only the helper: the calling test goes on after a failed
        // load.
        ASSERT_EQ(err, 0);
    }
    static int end() {
        int err = 0;
        journal_end_memory(err);
        return err;
    }

    testkit::TempDir dir;
    testkit::FreshState fresh;  // after the zone: its files are closed before it goes
};

// The same sets and deletes, with the record numbers they give.
std::vector<int> script() {
    std::vector<int> recs;
    auto note = [&](int rec) { recs.push_back(rec); };
    int rec = 0;
    // The assignment inside the call yields rec itself, so the journal gets the starting number
    // and writes its result into the same variable. For a set, 0 appends, -1 reuses a deleted
    // record with enough room, and a positive number rewrites that record.
    journal_set_c(5, rec = 0, 0, "b"), note(rec);
    journal_delete(5, rec = 0, 4), note(rec);
    journal_set_c(5, rec = -1, 4, "2"), note(rec);
    journal_co_delete(5, rec = 0), note(rec);
    journal_co_set(5, rec = -1, 3, 0), note(rec);
    journal_set_c(5, rec = 4, 29, "x"), note(rec);
    journal_pp_set(5, rec = 0, 1.5f, 2.5f, 10.f, 2.f, 3), note(rec);
    journal_delete(5, rec = 1, 0), note(rec);
    journal_set_c(5, rec = 0, 7, std::string(150, 's').c_str()), note(rec);
    journal_set_c(5, rec = 5, 0, "bb"), note(rec);
    journal_delete(5, rec = 2, 0), note(rec);  // another key: refused
    return recs;
}

// Gives records 1 to 4: two short texts, a co record and a text of 100 characters. Tests that
// start from here count on the next appended record being number 5.
void initial_records() {
    int rec = 0;
    journal_set_c(5, rec = 0, 0, "a");
    journal_set_c(5, rec = 0, 4, "state");
    journal_co_set(5, rec = 0, 1, 0);
    journal_set_c(5, rec = 0, 29, std::string(100, 'p').c_str());
}

TEST_F(InfoMemory, MemoryModeWritesTheSameFileAsFileMode) {
    testkit::TempDir other;
    // Sends journal 5 to a second directory, so that the same number can be written once in file
    // mode and once in memory mode and the two files compared.
    journal_set_dir(other.str().c_str());
    initial_records();
    std::vector<int> in_file = script();
    journal_reset_dir();

    initial_records();
    std::string before = file();
    load();
    std::vector<int> in_memory = script();
    EXPECT_EQ(file(), before);  // nothing reaches the file before the end
    EXPECT_EQ(end(), 0);

    EXPECT_EQ(in_memory, in_file);
    EXPECT_EQ(in_file, std::vector<int>({5, 0, 2, 0, 3, 4, 6, 1, 7, 5, -33}));
    EXPECT_EQ(testkit::read_file(other.file("outil5.inf")), file());
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_FALSE(exists("outil5.inf~"));
}

// A long generated run over records of every room, reaching far past the first records: plunge
// points and texts appended, then appends, rewrites by number, deletes and reuse. Each record of the
// first part is rewritten or deleted once at most, so that both modes must write the same bytes.
// untouched: the plunge points of the first part not yet rewritten or deleted.
std::vector<int> long_script(int steps, bool first_part, std::vector<int>& untouched) {
    std::vector<int> recs;
    // Fixed seeds make the two modes go through the same steps. The draws also depend on the size
    // of untouched, so that list has to develop alike in both runs.
    unsigned seed = first_part ? 12345u : 6789u;
    auto next = [&](std::size_t range) {
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, as the low bits of such a generator repeat after short periods.
        // The range must not be 0, hence the tests for an empty list below.
        return static_cast<std::size_t>(seed >> 16) % range;
    };
    if (first_part) untouched.clear();
    for (int k = 0; k < steps; ++k) {
        int rec = 0;
        // The first part only appends (0 to 2). Steps 4 and 5 need a plunge point to work on and
        // are drawn only while the list has one.
        std::size_t what = first_part ? next(3) : next(untouched.empty() ? 4 : 6);
        const std::size_t pick = untouched.empty() ? 0 : next(untouched.size());
        switch (what) {
        case 0:
        case 1: journal_pp_set(5, rec = 0, float(k), 1.f, 2.f, 0.f, k % 3); break;
        case 2: journal_set_c(5, rec = 0, static_cast<int>(next(100)), std::string(next(239), 't').c_str()); break;
        case 3: journal_pp_set(5, rec = -1, float(k), 3.f, 4.f, 0.f, 1); break;
        case 4: journal_pp_delete(5, rec = untouched[pick]); break;
        default: journal_pp_set(5, rec = untouched[pick], float(k), 5.f, 6.f, 0.f, 2);
        }
        // Taking the record off the list is what keeps it from being rewritten or deleted a second
        // time.
        if (what >= 4) untouched.erase(untouched.begin() + static_cast<std::ptrdiff_t>(pick));
        if (first_part && what < 2) untouched.push_back(rec);
        recs.push_back(rec);
    }
    return recs;
}

std::vector<float> plunge_points() {
    std::vector<float> xs;
    float x, y, zmax, zmin;
    int type;
    // rec is fed back into the next call, which goes on behind it, until a result of 0 or less
    // ends the walk. The x values suffice for a comparison, since long_script stores the step
    // number there.
    for (int rec = 0;;) {
        journal_get_pp(5, rec, x, y, zmax, zmin, type);
        if (rec <= 0) return xs;
        xs.push_back(x);
    }
}

TEST_F(InfoMemory, ALongRunWritesTheSameFileInBothModes) {
    constexpr int kSteps = 1000;
    std::vector<int> untouched;
    testkit::TempDir other;
    journal_set_dir(other.str().c_str());
    long_script(kSteps, true, untouched);
    std::vector<int> in_file = long_script(kSteps, false, untouched);
    std::vector<float> read_in_file = plunge_points();
    journal_reset_dir();

    // The first part is done in file mode here too and fills untouched again, which the run above
    // has used up in part. Only the second part works on the image.
    long_script(kSteps, true, untouched);
    load();
    std::vector<int> in_memory = long_script(kSteps, false, untouched);
    std::vector<float> read_in_memory = plunge_points();
    EXPECT_EQ(end(), 0);

    EXPECT_EQ(in_memory, in_file);
    // Two runs refused in the same way would compare equal, so no step may have returned an error.
    EXPECT_EQ(std::count_if(in_file.begin(), in_file.end(), [](int rec) { return rec < 0; }), 0);
    EXPECT_EQ(read_in_memory, read_in_file);
    EXPECT_GT(read_in_file.size(), 500u);
    const std::string written_in_file = testkit::read_file(other.file("outil5.inf")), written_in_memory = file();
    EXPECT_GT(written_in_file.size(), 64u * 1024);
    // Compared outside EXPECT_EQ so that a failure prints a short message and not the bytes of
    // both files.
    EXPECT_TRUE(written_in_file == written_in_memory) << "the two modes wrote other bytes";
    load();
    EXPECT_EQ(plunge_points(), read_in_file);
    EXPECT_EQ(end(), 0);
}

TEST_F(InfoMemory, ReadsComeFromTheImage) {
    initial_records();
    int rec = 0;
    journal_pp_set(5, rec, 1.5f, 2.5f, 10.f, 2.f, 3);
    load();
    char buffer[20];
    rec = 0;
    EXPECT_EQ(journal_get(5, rec, 104, buffer, 8), 8);  // no spare byte needed in memory
    EXPECT_EQ(rec, 3);
    rec = 0;
    // A plunge point is 20 bytes: four floats and an int. They are copied out with memcpy because
    // a char buffer need not be aligned for them.
    EXPECT_EQ(journal_get(5, rec, 101, buffer, 20), 20);
    float pp[4];
    int type;
    std::memcpy(pp, buffer, 16);
    std::memcpy(&type, buffer + 16, 4);
    EXPECT_EQ(std::vector<float>(pp, pp + 4), std::vector<float>({1.5f, 2.5f, 10.f, 2.f}));
    EXPECT_EQ(type, 3);
    float x, y, zmax, zmin;
    rec = 0;
    journal_get_pp(5, rec, x, y, zmax, zmin, type);
    EXPECT_EQ(rec, 5);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(zmin, 2.f);

    // A text comes back with its NUL, or not at all.
    char five[5];
    // "state" needs 6 bytes with its NUL. With 5 the call returns 0 and sets rec to -42; with 6 it
    // returns the length, 5.
    rec = 0;
    EXPECT_EQ(journal_get(5, rec, 4, five, 5), 0);
    EXPECT_EQ(rec, -42);
    char six[6];
    rec = 0;
    EXPECT_EQ(journal_mem_get(rec, 4, six, 6), 5);
    EXPECT_STREQ(six, "state");
    rec = -4;
    EXPECT_EQ(get(0, rec), "a");  // a negative rec counts as 0
    rec = 9;
    get(0, rec);
    EXPECT_EQ(rec, -23);
    int size = 0;
    rec = 4;
    journal_record_size(5, rec, size);
    // Texts are stored in rooms of 80 characters plus a NUL: 100 characters take two rooms, 2 * 80
    // + 1 = 161.
    EXPECT_EQ(size, 161);
    rec = 0;
    journal_find(5, rec, 107);
    EXPECT_EQ(rec, -23);
    EXPECT_EQ(end(), 0);
    EXPECT_EQ(end(), -12);
}

TEST_F(InfoMemory, WholeFileDeletes) {
    initial_records();
    load();
    int rec = 0;
    // Code -1 stands for the whole file. Under an image the file goes only when end_memory carries
    // the change out.
    journal_delete(5, rec, -1);
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(end(), 0);
    EXPECT_FALSE(exists("outil5.inf"));
    EXPECT_FALSE(exists("outil5.lck"));

    initial_records();
    load();
    journal_delete(5, rec = 0, -1);
    // After the delete the numbering starts again at 1. The file then holds its 160-byte head and
    // one short text record of 104 bytes.
    EXPECT_EQ(set(41, "12.5"), 1);
    EXPECT_EQ(end(), 0);
    rec = 0;
    EXPECT_EQ(get(41, rec), "12.5");
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(file().size(), 160u + 104u);
}

TEST_F(InfoMemory, DeletedRecordsKeepTheirNumbers) {
    initial_records();
    load();
    int rec = 0;
    for (int code : {0, 4, 29}) journal_delete(5, rec = 0, code);
    journal_co_delete(5, rec = 0);
    // Four deleted records are free, yet a set with 0 appends behind them, and the write-back must
    // not close the gaps or the number 5 would no longer hold.
    EXPECT_EQ(set(9, "holder"), 5);
    EXPECT_EQ(end(), 0);
    rec = 0;
    EXPECT_EQ(get(9, rec), "holder");
    EXPECT_EQ(rec, 5);  // the number handed out in memory
}

TEST_F(InfoMemory, AppendedDeletedAndSetAgainReachesTheFileOnce) {
    initial_records();
    load();
    EXPECT_EQ(set(8, "one"), 5);
    EXPECT_EQ(del(8, 5), 5);
    EXPECT_EQ(del(8, 5), 0);  // already deleted
    EXPECT_EQ(del(8, 9), -25);
    EXPECT_EQ(del(8, 1), -33);
    EXPECT_EQ(set(8, "two", -1), 5);
    // Record 5 has room for 80 characters, so 90 are refused with -32 and "two" stays.
    EXPECT_EQ(set(8, std::string(90, 'l'), 5), -32);
    EXPECT_EQ(end(), 0);
    std::string f = file();
    std::int32_t count;
    // The record count is a 32-bit integer at byte 16 of the head. It is 5 and not 6, since the
    // second text took the place of the first.
    std::memcpy(&count, f.data() + 16, 4);
    EXPECT_EQ(count, 5);
    int rec = 0;
    EXPECT_EQ(get(8, rec), "two");
    EXPECT_EQ(rec, 5);
}

TEST_F(InfoMemory, AnotherNumberEndsMemoryModeForTheFirst) {
    initial_records();
    load(5);
    set(0, "more");
    set(0, "six", 0, 6);  // writes journal 5 back, then works on journal 6 in memory
    EXPECT_TRUE(exists("outil6.lck"));
    EXPECT_FALSE(exists("outil5.lck"));
    // Journal 6 is still in memory: on the disk there is either no file or no more than the
    // 160-byte head.
    EXPECT_FALSE(exists("outil6.inf") && file(6).size() > 160);
    EXPECT_EQ(end(), 0);
    // Searching behind record 4 passes over the "a" in record 1 and finds the appended "more".
    int rec = 4;
    EXPECT_EQ(get(0, rec), "more");
    rec = 0;
    EXPECT_EQ(get(0, rec, 6), "six");
}

TEST_F(InfoMemory, NothingIsWrittenBackOverAChangedFile) {
    initial_records();
    load();
    set(0, "from memory");
    // The lock was taken for stale and another process wrote meanwhile.
    fs::remove(dir.file("outil5.lck"));
    std::string changed = file() + "more";
    testkit::write_file(dir.file("outil5.inf"), changed);
    // The file has grown by four bytes since it was loaded. Writing the image would wipe out the
    // other writer's work, so the end is refused with -24, and the image is dropped along with its
    // lock.
    EXPECT_EQ(end(), -24);
    EXPECT_EQ(file(), changed);
    EXPECT_FALSE(exists("outil5.lck"));
}

TEST_F(InfoMemory, AtExitTheImageIsNotWrittenBack) {
    initial_records();
    std::string before = file();
    int code = testkit::run_in_child([] {
        int err = 0;
        journal_load(5, err);
        int rec = 0;
        journal_set_c(5, rec, 0, "lost");
        // std::exit runs the exit handlers, unlike _exit. The lock is gone afterwards, but the
        // change made in memory is lost. The exit code is the result of the load, so 0 shows that
        // there was an image.
        std::exit(err);
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(exists("outil5.lck"));
}

// _exit skips exit handlers and destructors, so the process ends in the middle of the write-back
// as if it had been killed. The codes 7 and 8 tell the parent which step was reached.
void stop_when_written(const char* step) {
    if (std::strcmp(step, "written") == 0) ::_exit(7);
}
void stop_when_renamed(const char* step) {
    if (std::strcmp(step, "renamed") == 0) ::_exit(8);
}

TEST_F(InfoMemory, AWriteBackStoppedMidwayLeavesTheOldFileOrTheNew) {
    initial_records();
    std::string before = file();
    auto run = [](void (*hook)(const char*)) {
        return testkit::run_in_child([hook] {
            tvk::info_set_write_back_hook(hook);
            int err = 0;
            journal_load(5, err);
            int rec = 0;
            // Deleting the whole file first makes the write-back build a new file with one record,
            // easy to tell from the old one by its size of 160 + 104.
            journal_delete(5, rec, -1);
            journal_set_c(5, rec = 0, 0, "new");
            journal_end_memory(err);
            return 0;
        });
    };
    EXPECT_EQ(run(stop_when_written), 7);
    // At "written" the new contents do not yet stand under the journal's name. At "renamed" they
    // do, so the second run finds the new record.
    EXPECT_EQ(file(), before);
    // The stopped process left its lock behind: it is taken over when stale.
    testkit::FakeClock clock;
    int rec = 0;
    EXPECT_EQ(get(0, rec), "a");
    EXPECT_FALSE(exists("outil5.lck"));

    EXPECT_EQ(run(stop_when_renamed), 8);
    EXPECT_EQ(file().size(), 160u + 104u);
    rec = 0;
    EXPECT_EQ(get(0, rec), "new");
}

}  // namespace

namespace {

TEST_F(InfoMemory, RecordsOfUnknownKeysAreLeftAsTheyAre) {
    initial_records();
    // Record 4 gets a key no module knows.
    std::string f = file();
    // Offset of record 4: the 160-byte head, two short texts of 104 bytes and a co record of 31.
    // Each record has 23 bytes before its data, and the last two of them are the key, hence at +
    // 21.
    std::size_t at = 160 + 104 + 104 + 31;
    ASSERT_EQ(f.substr(at + 21, 2), "29");
    f[at + 21] = 'Z';
    f[at + 22] = 'Z';
    testkit::write_file(dir.file("outil5.inf"), f);
    load();
    EXPECT_EQ(del(0, 0), 0);
    int rec = 0;
    journal_find(5, rec, 29);
    EXPECT_EQ(rec, -23);
    // The unknown key matches no line, so the record can be neither found nor deleted by one. The
    // set with -1 takes record 1, just deleted, and leaves record 4 alone.
    EXPECT_EQ(del(0, 4), -33);
    EXPECT_EQ(set(0, "reused", -1), 1);
    testing::internal::CaptureStdout();
    journal_dump();
    std::string dump = testing::internal::GetCapturedStdout();
    // The backslash keeps the two question marks and the quote from being read as a trigraph.
    EXPECT_NE(dump.find("[  4] '?\?' (-1)\n"), std::string::npos) << dump;
    EXPECT_EQ(end(), 0);
    std::string after = file();
    EXPECT_EQ(after.substr(at, 180), f.substr(at, 180));
}

}  // namespace

namespace {

TEST_F(InfoMemory, ARecordReusedForAnotherLineAndDeletedAgainStaysDeleted) {
    initial_records();
    load();
    int rec = 0;
    journal_delete(5, rec = 0, 4);                    // record 2, line 04
    EXPECT_EQ(set(8, "x", -1), 2);                    // takes its room
    journal_delete(5, rec = 0, 8);
    EXPECT_EQ(end(), 0);
    rec = 0;
    get(4, rec);
    EXPECT_EQ(rec, -23);  // not back from the dead
    rec = 0;
    get(8, rec);
    EXPECT_EQ(rec, -23);
    rec = 0;
    EXPECT_EQ(get(0, rec), "a");
}

TEST_F(InfoMemory, RecordNumbersHandedOutInMemoryHoldInTheFile) {
    initial_records();
    load();
    EXPECT_EQ(set(8, "kept for a moment"), 5);
    EXPECT_EQ(set(9, "holder"), 6);
    // Record 5 is deleted before it was ever in the file. Its place must still be written, or
    // "holder" would move from 6 to 5 and the number already handed out would be wrong.
    EXPECT_EQ(del(8, 5), 5);
    EXPECT_EQ(end(), 0);
    int rec = 0;
    EXPECT_EQ(get(9, rec), "holder");
    EXPECT_EQ(rec, 6);

    // Likewise in a file written anew after the whole file was deleted.
    load();
    journal_delete(5, rec = 0, -1);
    EXPECT_EQ(set(8, "a"), 1);
    EXPECT_EQ(set(9, "b"), 2);
    EXPECT_EQ(del(8, 1), 1);
    EXPECT_EQ(end(), 0);
    rec = 0;
    EXPECT_EQ(get(9, rec), "b");
    EXPECT_EQ(rec, 2);
    rec = 0;
    get(8, rec);
    EXPECT_EQ(rec, -23);
}

TEST_F(InfoMemory, NothingIsWrittenBackWhereTheFileWentMeanwhile) {
    initial_records();
    load();
    set(0, "from memory");
    // The lock was taken for stale and another process deleted the journal.
    fs::remove(dir.file("outil5.lck"));
    fs::remove(dir.file("outil5.inf"));
    // A missing file counts as a changed one: the image is refused and must not bring the deleted
    // journal back.
    EXPECT_EQ(end(), -24);
    EXPECT_FALSE(exists("outil5.inf"));
    EXPECT_FALSE(exists("outil5.lck"));
}

}  // namespace

namespace {

TEST_F(InfoMemory, WhereNoLockCanBeMadeTheImageIsReadOnly) {
    initial_records();
    const std::string before = file();
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir.file("outil5.inf"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                fs::perms::others_read);
    // Without root the test runs as the owner of the directory, so the owner's write permission
    // has to go for the lock to fail.
    if (::geteuid() != 0) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    // Each return code names the step that failed, and 0 means that the whole sequence held.
    int code = testkit::run_unprivileged([] {
        int err = 0;
        journal_load(5, err);
        if (err != 0) return 1;
        int rec = 0;
        if (get(4, rec) != "state") return 2;
        // Changes are refused at once, not taken in memory and lost at the end.
        if (set(0, "not kept") != -24 || del(0, 0) != -24) return 3;
        journal_delete(5, rec = 0, -1);
        if (rec != -24) return 4;
        rec = 0;
        if (get(0, rec) != "a") return 5;
        // Nothing was changed, so ending the image succeeds although the file could not be
        // written.
        journal_end_memory(err);
        return err == 0 ? 0 : 6;
    });
    // Permissions are restored before the checks, so that the directory can be cleaned up even if
    // one of them fails.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(file(), before);
}

}  // namespace
