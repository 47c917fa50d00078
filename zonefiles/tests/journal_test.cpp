/*
 * Checks the numbered journal files from two sides: what the journal calls return, and which bytes
 * and lock files they leave in a temporary directory. The calls take a record number by reference
 * and hand back through it either the record reached or a negative code, so it is set again before
 * a fresh search. An open journal is state of the whole process, so the fixture resets it around
 * each test. The tests on locking add a second writer, as a child process or a lock file planted
 * by hand.
 */
#include "zonefiles/journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "testkit/bytes.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"
#include "zonefiles/infofile.h"

namespace {

namespace fs = std::filesystem;

class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        tvk::journal_reset();
        ::setenv("TVKZONE", dir.str().c_str(), 1);
    }
    // The journal goes first because it stands on the record files, and those stand on the locks:
    // resetting a lower layer earlier would leave an open journal without what it needs to close.
    void TearDown() override {
        tvk::journal_reset();
        tvk::fb_reset();
        tvk::lock_reset();
        ::unsetenv("TVKZONE");
    }
    std::string inf(const std::string& name = "outil5.inf") const { return dir.file(name); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }
    std::string bytes(const std::string& name = "outil5.inf") const { return testkit::read_file(inf(name)); }
    // Bytes 16 to 19 of the header hold the number of records, deleted ones included, copied here
    // in the machine's own byte order.
    static std::int32_t count_of(const std::string& file) {
        std::int32_t c;
        std::memcpy(&c, file.data() + 16, 4);
        return c;
    }
    // The record number decides what a set does: 0 appends, a number above 0 rewrites that record,
    // and -1 looks for a deleted record to reuse before it appends. The result is the record
    // written or a negative code.
    int set_line(int code, const char* text, int rec = 0, int n = 5) {
        journal_set_c(n, rec, code, text);
        return rec;
    }
    // A get searches after the record given, so passing the same variable again walks through the
    // lines with one code. An absent line and an empty text both give an empty string; only the
    // record number tells them apart.
    std::string get_line(int code, int& rec, int n = 5) {
        char buffer[256];
        journal_get(n, rec, code, buffer, sizeof buffer);
        return rec > 0 ? std::string(buffer) : std::string();
    }

    testkit::TempDir dir;
};

// The header of a sequential typed record file, built from its layout.
testkit::Bytes header(int end, int count) {
    // The end field is the offset at which the last record starts, not the size of the file, and
    // is 160 while there is no record. With two text records, at 160 and 264, it is 264, or 0x108.
    testkit::Bytes b;
    b.raw("TRVK").i32(-1).i32(end).i32(160).i32(count).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    return b;
}

// Both lengths leave out the 4 bytes they occupy: a room of 80 gives a length of 100 in a record
// of 104 bytes. The second repeats the length of the record before, 0 for the first. The blank
// before the key is the deletion mark, at offset 20 of the record; the key follows at 21, the
// text's length byte at 23 and the text at 24, filled up to the room with 0x01.
void text_record(testkit::Bytes& b, int previous, const char* key, const std::string& text, int room = 80) {
    b.i16(20 + room).i16(previous).raw("001C 002C 001S ").u8(0).raw(" ").raw(key);
    b.u8(static_cast<int>(text.size())).raw(text).raw(std::string(room - text.size(), '\x01'));
}

TEST_F(Journal, WritesTheRecordLayoutByteForByte) {
    EXPECT_EQ(set_line(0, "hello"), 1);
    EXPECT_EQ(set_line(31, "     1.500              gap"), 2);
    int rec = 0;
    journal_co_set(5, rec, 2, 0);
    EXPECT_EQ(rec, 3);
    rec = 0;
    journal_pp_set(5, rec, 1.5f, 2.5f, 10.f, 2.f, 3);
    EXPECT_EQ(rec, 4);

    // The four records start at 160, 264, 368 and 399, and 399 is 0x18f. The last one takes 43
    // bytes, which makes the 442 checked below.
    testkit::Bytes b = header(0x18f, 4);
    text_record(b, 0, "00", "hello");
    text_record(b, 100, "31", "     1.500              gap");
    b.i16(27).i16(100).raw("001C 002C 002I ").u8(0).raw(" CO").i32(2).i32(0);
    b.i16(39).i16(27).raw("003C 001I 004R ").u8(0).raw(" PP").i32(3).f32(1.5f).f32(2.5f).f32(10.f).f32(2.f);
    ASSERT_EQ(b.size(), 442u);
    EXPECT_EQ(testkit::hex(bytes()), testkit::hex(b.str()));
    EXPECT_FALSE(exists("outil5.lck"));
}

TEST_F(Journal, ReadsAHandBuiltJournal) {
    testkit::Bytes b = header(0x108, 2);
    text_record(b, 0, "41", "12.5");
    b.i16(39).i16(100).raw("003C 001I 004R ").u8(0).raw(" PP").i32(7).f32(1.f).f32(2.f).f32(3.f).f32(4.f);
    testkit::write_file(inf(), b.str());
    int rec = 0;
    EXPECT_EQ(get_line(41, rec), "12.5");
    EXPECT_EQ(rec, 1);
    float x = 0, y = 0, zmax = 0, zmin = 0;
    int type = 0;
    rec = 0;
    journal_get_pp(5, rec, x, y, zmax, zmin, type);
    EXPECT_EQ(rec, 2);
    EXPECT_EQ(std::vector<float>({x, y, zmax, zmin}), std::vector<float>({1.f, 2.f, 3.f, 4.f}));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(bytes(), b.str());  // reading changes nothing
}

// Codes 101 to 106 have letter keys; the other accepted ones use the last two digits of the code,
// so 205 gives 05 and 9999 gives 99. Each pass ends without a file, which is why the next record
// written is number 1 again.
TEST_F(Journal, KeyTable) {
    struct Case {
        int code;
        const char* key;  // key stored, or null when the code is refused
        int length;       // L of the record written
    } cases[] = {
        {101, "PP", 39}, {102, "IP", 100}, {103, "ER", 100}, {104, "CO", 27}, {105, "CS", 27},
        {106, "CR", 27}, {107, nullptr, 0}, {100, "00", 100}, {0, "00", 100}, {41, "41", 100},
        {205, "05", 100}, {9999, "99", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        char data[24] = "abc";
        int rec = 0;
        journal_set(5, rec, c.code, data, c.code >= 101 && c.code <= 106 ? 24 : 4);
        if (!c.key) {
            EXPECT_EQ(rec, -31);
            rec = 0;
            EXPECT_EQ(journal_get(5, rec, c.code, data, sizeof data), 0);
            EXPECT_EQ(rec, -31);
            rec = 0;
            journal_delete(5, rec, c.code);
            EXPECT_EQ(rec, -31);
            continue;
        }
        ASSERT_EQ(rec, 1);
        std::string file = bytes();
        EXPECT_EQ(file.substr(160 + 21, 2), c.key);
        EXPECT_EQ(static_cast<unsigned char>(file[160]), c.length);
        char back[24] = {};
        rec = 0;
        int size = journal_get(5, rec, c.code, back, sizeof back);
        EXPECT_EQ(rec, 1);
        EXPECT_EQ(size, c.code == 101 ? 20 : (c.code >= 104 && c.code <= 106 ? 8 : 3));
        rec = 0;
        // Code -1 from record 0 deletes whatever the key is, and here the file itself goes with
        // its last record.
        journal_delete(5, rec, -1);
        EXPECT_EQ(rec, 0);
        EXPECT_FALSE(exists("outil5.inf"));
    }
}

TEST_F(Journal, RecordNumbersOfGetAndFind) {
    EXPECT_EQ(set_line(0, "first"), 1);
    EXPECT_EQ(set_line(0, "second"), 2);
    int rec = 0;
    journal_pp_set(5, rec, 1.5f, 2.5f, 10.f, 2.f, 3);
    EXPECT_EQ(rec, 3);

    rec = 0;
    EXPECT_EQ(get_line(0, rec), "first");
    EXPECT_EQ(rec, 1);
    EXPECT_EQ(get_line(0, rec), "second");
    EXPECT_EQ(rec, 2);
    get_line(0, rec);
    EXPECT_EQ(rec, -23);
    rec = -1;
    get_line(0, rec);
    EXPECT_EQ(rec, -23);

    int expected[] = {1, 2, -23};
    rec = 0;
    for (int e : expected) {
        journal_find(5, rec, 0);
        EXPECT_EQ(rec, e);
    }
    rec = 0;
    journal_find(5, rec, 101);
    EXPECT_EQ(rec, 3);
    // 107 finds the line last named.
    rec = 0;
    // This get names code 0, and 107 then stands for it: after record 1 the next such line is
    // record 2.
    get_line(0, rec);
    rec = 1;
    journal_find(5, rec, 107);
    EXPECT_EQ(rec, 2);

    int size = 0;
    rec = 3;
    journal_record_size(5, rec, size);
    EXPECT_EQ(size, 20);
    rec = 1;
    journal_record_size(5, rec, size);
    EXPECT_EQ(size, 81);
    rec = 4;
    journal_record_size(5, rec, size);
    EXPECT_EQ(size, -25);
    EXPECT_EQ(rec, -25);
}

// The room grows in steps of 80 and stays at least one character larger than the text: 79 fit in
// 80, but 80 take 160. The record length is 20 more than the room. A text of 240 is refused
// without leaving a file.
TEST_F(Journal, TextRoomsAndRewrites) {
    struct Case {
        std::size_t length;
        int record_length;  // 0: refused with -42
    } cases[] = {{0, 100}, {79, 100}, {80, 180}, {159, 180}, {160, 260}, {239, 260}, {240, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 't');
        int rec = set_line(7, text.c_str());
        if (c.record_length == 0) {
            EXPECT_EQ(rec, -42);
            EXPECT_FALSE(exists("outil5.inf"));
            continue;
        }
        ASSERT_EQ(rec, 1);
        std::string file = bytes();
        EXPECT_EQ(static_cast<unsigned char>(file[160]) | static_cast<unsigned char>(file[161]) << 8, c.record_length);
        rec = 0;
        EXPECT_EQ(get_line(7, rec), text);
        rec = 0;
        journal_delete(5, rec, -1);
    }

    set_line(7, "short");
    std::string before = bytes();
    // A record keeps its room when rewritten. The 80 characters would need the next step, so the
    // call is refused and no byte changes, while 79 still fit.
    EXPECT_EQ(set_line(7, std::string(80, 'l').c_str(), 1), -32);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(set_line(7, std::string(79, 'f').c_str(), 1), 1);
    // An empty text occupies one 0x01 byte with a length byte of 1, yet reads back as empty, and
    // as blanks only in the padded form.
    EXPECT_EQ(set_line(7, "", 1), 1);
    int rec = 0;
    EXPECT_EQ(get_line(7, rec), "");
    EXPECT_EQ(rec, 1);
    char padded[12];
    rec = 0;
    EXPECT_EQ(journal_get_f(5, rec, 7, padded, sizeof padded), 0);
    EXPECT_EQ(std::string(padded, sizeof padded), std::string(12, ' '));
    std::string file = bytes();
    EXPECT_EQ(static_cast<unsigned char>(file[160 + 23]), 1);  // length byte of the empty text
    EXPECT_EQ(static_cast<unsigned char>(file[160 + 24]), 1);
}

TEST_F(Journal, ByReferenceTextsAreBlankPadded) {
    int rec = 0;
    journal_ip_set_f(5, rec, "origin    ", 10);
    EXPECT_EQ(rec, 1);
    char buffer[10];
    rec = 0;
    journal_ip_get_f(5, rec, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, 10), "origin    ");
    rec = 0;
    journal_er_get_f(5, rec, buffer, sizeof buffer);
    EXPECT_EQ(rec, -23);
    EXPECT_EQ(std::string(buffer, 10), std::string(10, ' '));
    // A text as long as the buffer loses its last character to the NUL.
    rec = 0;
    journal_er_set(5, rec, "0123456789");
    rec = 0;
    journal_er_get(5, rec, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "012345678");
}

// A typed value needs a buffer one byte larger than itself: the 8 bytes of CO are refused in 8 and
// returned in 9, and PP needs 21 for its 20. The refusal is -32 with size 0, not a shortened
// value.
TEST_F(Journal, BufferSizesOfTypedValuesByCode) {
    int rec = 0;
    journal_co_set(5, rec, 2, 0);
    rec = 0;
    journal_pp_set(5, rec, 1.5f, 2.5f, 10.f, 2.f, 3);
    char buffer[32];
    struct Case {
        int code, length, rec, size;
    } cases[] = {{104, 8, -32, 0}, {104, 9, 1, 8}, {101, 20, -32, 0}, {101, 21, 2, 20}};
    for (const Case& c : cases) {
        rec = 0;
        EXPECT_EQ(journal_get(5, rec, c.code, buffer, c.length), c.size) << c.code << " " << c.length;
        EXPECT_EQ(rec, c.rec);
    }
    float pp[4];
    int type;
    rec = 0;
    journal_get(5, rec, 101, buffer, 21);
    // The buffer holds the four floats first and the type after them, unlike the record in the
    // file, where the type leads.
    std::memcpy(pp, buffer, 16);
    std::memcpy(&type, buffer + 16, 4);
    EXPECT_EQ(std::vector<float>(pp, pp + 4), std::vector<float>({1.5f, 2.5f, 10.f, 2.f}));
    EXPECT_EQ(type, 3);
    int a = 0, b = 0;
    rec = 0;
    journal_co_get(5, rec, a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    a = 999;
    rec = 0;
    journal_cs_get(5, rec, a, b);
    EXPECT_EQ(rec, -23);
    EXPECT_EQ(a, 999);  // left alone when absent
}

// Deleting marks a record with X; its number, place and room stay, so the other records keep their
// numbers and a later set can reuse it. Records 1 and 3 have key 04, record 2 has 05, and 4 is a
// CO pair.
TEST_F(Journal, DeletesAndReuse) {
    set_line(4, "1");   // 1
    set_line(5, "2");   // 2
    set_line(4, "3");   // 3
    int rec = 0;
    journal_co_set(5, rec, 1, 0);  // 4
    std::int32_t count = count_of(bytes());
    EXPECT_EQ(count, 4);

    rec = 2;
    journal_delete(5, rec, 4);
    EXPECT_EQ(rec, -33);  // record 2 holds line 05
    rec = 2;
    journal_delete(5, rec, 104);
    EXPECT_EQ(rec, -31);  // another shape
    // From record 0 the deletion takes the live records with this key, here 1 and 3, which start
    // at 160 and 160 + 2 x 104 = 368.
    rec = 0;
    journal_delete(5, rec, 4);
    EXPECT_EQ(rec, 0);
    EXPECT_EQ(bytes()[160 + 20], 'X');
    EXPECT_EQ(bytes()[368 + 20], 'X');
    rec = 3;
    journal_delete(5, rec, 4);
    EXPECT_EQ(rec, 3);  // already deleted
    rec = 9;
    journal_delete(5, rec, 4);
    EXPECT_EQ(rec, -25);

    // rec = -1: the first deleted record of the shape with room enough.
    EXPECT_EQ(set_line(4, "again", -1), 1);
    EXPECT_EQ(set_line(4, "and again", -1), 3);
    EXPECT_EQ(set_line(4, "appended", -1), 5);
    // rec = -23 (a failed get passed on): only after record 22.
    rec = 0;
    journal_delete(5, rec, 4);
    EXPECT_EQ(set_line(4, "late", -23), 6);
    // A deleted pair is not reused for a text, and a text that outgrows a room is not put in it.
    rec = 0;
    journal_co_delete(5, rec);
    // 100 characters need a room of 160. The deleted texts have 80 and record 4 has another shape,
    // so this becomes record 7; the pair set next does match record 4.
    EXPECT_EQ(set_line(9, std::string(100, 'w').c_str(), -1), 7);
    rec = -1;
    journal_co_set(5, rec, 7, 0);
    EXPECT_EQ(rec, 4);
    EXPECT_EQ(count_of(bytes()), 7);
    rec = 0;
    EXPECT_EQ(get_line(4, rec), "late");
    EXPECT_EQ(rec, 6);
}

TEST_F(Journal, DeleteAllAfterARecord) {
    for (const char* t : {"1", "2", "3"}) set_line(0, t);
    int rec = 1;
    journal_delete_all_after(5, rec);
    EXPECT_EQ(rec, 1);
    std::string file = bytes();
    EXPECT_EQ(std::string({file[160 + 20], file[264 + 20], file[368 + 20]}), " XX");
    EXPECT_EQ(count_of(file), 3);
}

// A failed search must not create a journal, and one opened but never written is removed on
// closing together with its lock. In a missing file a get or find answers -23, a delete -25.
TEST_F(Journal, MissingFileLeavesNothingBehind) {
    int rec = 0;
    get_line(0, rec);
    EXPECT_EQ(rec, -23);
    rec = 0;
    journal_find(5, rec, 104);
    EXPECT_EQ(rec, -23);
    rec = 0;
    journal_delete(5, rec, 4);
    EXPECT_EQ(rec, -25);
    int err = 0;
    journal_open(5, err);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(exists("outil5.lck"));
    journal_close_unit(err);
    EXPECT_EQ(err, 0);
    journal_close_unit(err);
    EXPECT_EQ(err, -12);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(Journal, ExistingEmptyFileIsNotRemovedByReading) {
    testkit::write_file(inf(), header(160, 0).str());
    int rec = 0;
    get_line(0, rec);
    EXPECT_EQ(rec, -23);
    EXPECT_TRUE(exists("outil5.inf"));
}

TEST_F(Journal, DirectoryAndNames) {
    testkit::TempDir other;
    journal_set_dir((other.str() + "   ").c_str());
    EXPECT_EQ(std::string(journal_get_dir()), other.str());
    int err = 0;
    journal_open(20005, err);
    ASSERT_EQ(err, 0);
    int rec = 0;
    // The number 20005 is split for the journal, outil5.2.inf, but kept whole in the name of the
    // lock.
    journal_set_c(20005, rec, 0, "sub");
    EXPECT_TRUE(fs::exists(other.file("outil5.2.inf")));
    EXPECT_TRUE(fs::exists(other.file("outil20005.lck")));
    journal_close_unit(err);
    EXPECT_FALSE(fs::exists(other.file("outil20005.lck")));
    journal_reset_dir();
    EXPECT_EQ(std::string(journal_get_dir()), dir.str());
    rec = 0;
    get_line(0, rec, 20005);
    EXPECT_EQ(rec, -23);
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // A directory with a blank keeps it.
    fs::create_directory(dir.file("a b"));
    journal_set_dir(dir.file("a b").c_str());
    rec = 0;
    set_line(0, "x", 0);
    EXPECT_TRUE(fs::exists(dir.file("a b/outil5.inf")));
    // A name beyond 126 characters is refused.
    journal_set_dir((dir.str() + "/" + std::string(130, 'd')).c_str());
    EXPECT_EQ(set_line(0, "x"), -42);
    ::unsetenv("TVKZONE");
    journal_reset_dir();
    EXPECT_EQ(std::string(journal_get_dir()), ".");
}

// A lock file of another process that never goes away.
void foreign_lock(const std::string& path) { testkit::write_file(path, std::string("1") + '\0'); }

// A result of 1 ends the wait, and the journal call then returns -24. With seconds below 0 there
// is nothing to give up, and the answer is 0.
int give_up(long, const char*, int seconds) { return seconds >= 0 ? 1 : 0; }

TEST_F(Journal, BusyLockRefusesTheOperation) {
    testkit::FakeClock clock;
    set_line(0, "kept");
    std::string before = bytes();
    foreign_lock(inf("outil5.lck"));
    lock_set_callbacks(give_up, 0);
    int rec = 0;
    EXPECT_EQ(set_line(0, "lost?"), -24);
    get_line(0, rec);
    EXPECT_EQ(rec, -24);
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(exists("outil5.lck"));  // another's lock stays
}

// Having the journal open does not prove that its lock is still held. After the takeover the next
// write must wait like a newcomer and be refused; once the foreign lock is gone it takes a new one
// and appends as record 2.
TEST_F(Journal, KeptOpenHolderThatLostItsLockWaitsAgain) {
    testkit::FakeClock clock;
    int err = 0;
    journal_open(5, err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(set_line(0, "mine"), 1);
    // Another process took the lock over as stale.
    fs::remove(inf("outil5.lck"));
    foreign_lock(inf("outil5.lck"));
    lock_set_callbacks(give_up, 0);
    EXPECT_EQ(set_line(0, "while lost"), -24);
    EXPECT_TRUE(exists("outil5.lck"));
    // The other one is done: the next access takes the lock again.
    fs::remove(inf("outil5.lck"));
    EXPECT_EQ(set_line(0, "after"), 2);
    journal_close_unit(err);
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_EQ(count_of(bytes()), 2);
}

// Another process takes the lock over as stale right after the wait took it (the last call of
// the wait's callback comes just then): the operation waits for it again instead of being refused.
TEST_F(Journal, ALockTakenOverJustAfterTheWaitIsWaitedForAgain) {
    testkit::FakeClock clock;
    // The callback captures nothing, so what it shares with the test has to be static, and is set
    // again below for a repeated run in one process.
    static std::string lock;
    static int calls;
    lock = inf("outil5.lck");
    calls = 0;
    lock_set_callbacks([](long, const char*, int) {
        // Only the first call swaps the lock. The first wait takes the lock and loses it here; the
        // second finds the foreign one, sleeps, sees it gone and takes it, which makes the second
        // call.
        if (calls++ == 0) {
            fs::remove(lock);
            foreign_lock(lock);
        }
        return 0;
    }, 0);
    // The other one is done at the first poll of the new wait.
    clock.on_sleep([&] { fs::remove(lock); });
    EXPECT_EQ(set_line(0, "kept"), 1);
    EXPECT_EQ(calls, 2) << "waited twice";
    EXPECT_FALSE(exists("outil5.lck"));
    int rec = 0;
    EXPECT_EQ(get_line(0, rec), "kept");
}

// Using number 6 closes 5 and releases its lock; the unit then stays open on 6 until it is closed.
TEST_F(Journal, KeptOpenFileIsWrittenThroughAndSwitchesWithTheNumber) {
    int err = 0;
    journal_open(5, err);
    set_line(0, "five");
    // What is written while kept open is on disk with its header.
    EXPECT_EQ(count_of(bytes()), 1);
    EXPECT_TRUE(exists("outil5.lck"));
    set_line(0, "six", 0, 6);
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_TRUE(exists("outil6.lck"));
    journal_close_unit(err);
    EXPECT_FALSE(exists("outil6.lck"));
}

TEST_F(Journal, AtExitClosesTheKeptOpenJournalAndReleasesItsLock) {
    int code = testkit::run_in_child([&] {
        int err = 0;
        journal_open(5, err);
        int rec = 0;
        journal_set_c(5, rec, 0, "from the child");
        // The child closes nothing itself: std::exit runs the exit handlers, and those have to
        // release the lock.
        std::exit(err == 0 && rec == 1 ? 0 : 1);
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_EQ(count_of(bytes()), 1);
    int rec = 0;
    EXPECT_EQ(get_line(0, rec), "from the child");
}

// Two writers working from the same count would put their records in the same place, so an append
// has to be done wholly under the lock. The texts run from 0-0 to 1-39, all different: 80 distinct
// ones and a count of 80 mean that none was overwritten or written twice.
TEST_F(Journal, TwoProcessesAppendingLoseNoRecord) {
    constexpr int kEach = 40;
    std::vector<int> codes = testkit::run_children(2, [&](int index) {
        testkit::YieldingClock clock;
        for (int k = 0; k < kEach; ++k) {
            std::string text = std::to_string(index) + "-" + std::to_string(k);
            int rec = 0;
            journal_set_c(5, rec, 0, text.c_str());
            if (rec < 1) return 1;
        }
        return 0;
    });
    EXPECT_EQ(codes, std::vector<int>({0, 0}));
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_EQ(count_of(bytes()), 2 * kEach);
    std::set<std::string> seen;
    int rec = 0;
    for (;;) {
        std::string text = get_line(0, rec);
        if (rec < 0) break;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(2 * kEach));
}

}  // namespace

namespace {

// Without write permission on the directory no lock file can be created. Reading then goes on
// without one, but writing is refused with -24.
TEST_F(Journal, WhereNoLockCanBeMadeReadingStillWorks) {
    set_line(41, "12.5");
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(inf(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
    // An ordinary user owns the directory, so the owner's write right has to go as well; root
    // ignores these bits and depends on the child running with lower rights.
    if (::geteuid() != 0) fs::permissions(dir.path(), fs::perms::owner_write, fs::perm_options::remove);
    int code = testkit::run_unprivileged([] {
        char buffer[16];
        int rec = 0;
        journal_get(5, rec, 41, buffer, sizeof buffer);
        if (rec != 1 || std::strcmp(buffer, "12.5") != 0) return 1;
        rec = 0;
        journal_set_c(5, rec, 41, "13");
        return rec == -24 ? 0 : 2;
    });
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(exists("outil5.lck"));
}

// The holder last saw a journal with one record. After losing the lock it must look at the file
// again, or holder 2 would land on the other writer's record; the result 3 shows that it counted
// that record.
TEST_F(Journal, AHolderThatLostItsLockKeepsTheRecordsOfTheOtherWriter) {
    int err = 0;
    journal_open(5, err);
    ASSERT_EQ(set_line(0, "holder 1"), 1);
    // The lock was taken over as stale; the other process appends and goes.
    fs::remove(inf("outil5.lck"));
    int code = testkit::run_in_child([] {
        int rec = 0;
        journal_set_c(5, rec, 0, "other");
        tvk::journal_reset();
        return rec == 2 ? 0 : 1;
    });
    ASSERT_EQ(code, 0);
    EXPECT_FALSE(exists("outil5.lck"));
    EXPECT_EQ(set_line(0, "holder 2"), 3);
    journal_close_unit(err);
    EXPECT_EQ(count_of(bytes()), 3);
    int rec = 1;
    EXPECT_EQ(get_line(0, rec), "other");
}

TEST_F(Journal, KeepingLocksAlive) {
    int err = 0;
    journal_open(5, err);
    // The lock's time is set far back, to second 1000, so that a refresh shows without waiting.
    struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, inf("outil5.lck").c_str(), old, 0), 0);
    tvk::info_keep_locks_alive();
    struct stat st;
    ::stat(inf("outil5.lck").c_str(), &st);
    EXPECT_GT(st.st_mtime, 1000);
    journal_close_unit(err);
}

// The file is in the opposite byte order, marked by KVRT in place of TRVK, and both ways of access
// have to convert it. The file pass comes first because the memory pass changes the CO pair to 4
// and 0, after which the values expected at the top would be gone.
TEST_F(Journal, ForeignJournalInFileAndMemoryMode) {
    testkit::Bytes b(true);
    b.raw("KVRT").i32(-1).i32(160 + 31).i32(160).i32(2).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    b.i16(27).i16(0).raw("001C 002C 002I ").u8(0).raw(" CO").i32(2).i32(-1);
    b.i16(39).i16(27).raw("003C 001I 004R ").u8(0).raw(" PP").i32(3).f32(1.5f).f32(2.5f).f32(10.f).f32(2.f);
    testkit::write_file(inf(), b.str());
    for (bool memory : {false, true}) {
        SCOPED_TRACE(memory);
        int err = 0;
        if (memory) journal_load(5, err);
        int a = 0, c = 0, rec = 0;
        journal_co_get(5, rec, a, c);
        EXPECT_EQ(rec, 1);
        EXPECT_EQ(a, 2);
        EXPECT_EQ(c, -1);
        float x, y, zmax, zmin;
        int type = 0;
        rec = 0;
        journal_get_pp(5, rec, x, y, zmax, zmin, type);
        EXPECT_EQ(rec, 2);
        EXPECT_EQ(std::vector<float>({x, y, zmax, zmin}), std::vector<float>({1.5f, 2.5f, 10.f, 2.f}));
        EXPECT_EQ(type, 3);
        if (memory) {
            journal_co_set(5, rec = 1, 4, 0);
            journal_end_memory(err);
            EXPECT_EQ(err, 0);
        }
    }
    std::string file = bytes();
    // Writing back keeps the file's own order: the mark is still KVRT and 4 is stored as 0 0 0 4,
    // at offset 23 of the first record.
    EXPECT_EQ(file.substr(0, 4), "KVRT");
    EXPECT_EQ(testkit::hex(file.substr(160 + 23, 8)), testkit::hex(std::string("\0\0\0\4\0\0\0\0", 8)));
}

}  // namespace

namespace {

// A journal created by an open is removed on closing if nothing was written, and this holder wrote
// nothing. It must not act on that after losing the lock, because the file now holds the other
// process's record.
TEST_F(Journal, AHolderThatLostItsLockLeavesTheFileItCreatedToTheOtherWriter) {
    int err = 0;
    journal_open(5, err);  // creates the empty journal
    ASSERT_EQ(err, 0);
    // The lock was taken over as stale; the other process writes into the new file and goes.
    fs::remove(inf("outil5.lck"));
    int code = testkit::run_in_child([] {
        int rec = 0;
        journal_set_c(5, rec, 0, "other");
        tvk::journal_reset();
        return rec == 1 ? 0 : 1;
    });
    ASSERT_EQ(code, 0);
    journal_close_unit(err);
    ASSERT_TRUE(exists("outil5.inf"));
    int rec = 0;
    EXPECT_EQ(get_line(0, rec), "other");
}

}  // namespace
