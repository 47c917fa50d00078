/*
 * Checks how typed values are stored as records of a sequential file and read back. A descriptor
 * such as "001C 002C 001S " gives the layout of a record; writes build it from loosely written
 * words, while reads expect the finished form. A test usually opens a unit, appends or rewrites
 * records through it and closes it before looking at the raw bytes. Hand-built files cover what
 * the writer does not produce here, the other byte order and damaged lengths. Units are
 * process-wide state, which the fixture resets around each test.
 */
#include "zonefiles/rw_seq.h"

#include <gtest/gtest.h>

#include "foundation/recfile.h"
#include "foundation/tvkerr.h"
#include "testkit/bytes.h"
#include "testkit/testkit.h"

namespace {

using tvk::SeqTarget;
using tvk::SeqValue;

// A group is three digits, a letter and a blank. kPP stands for three characters, one 32-bit
// integer and four floats; kText for a status character, a key of two and a text.
constexpr const char* kPP = "003C 001I 004R ";
constexpr const char* kText = "001C 002C 001S ";

class RwSeq : public ::testing::Test {
protected:
    void SetUp() override { tvk::fb_reset(); }
    void TearDown() override { tvk::fb_reset(); }

    // The tests use mode 2 to start a new file, 3 to change an existing one and 1 to read. Writing
    // under mode 1 gives -13.
    int open(int mode) {
        int unit = 0, status = 0;
        tvk::fb_open_sequential(unit, path, mode, status);
        EXPECT_EQ(status, 0);
        return unit;
    }
    void close(int unit) {
        int status = 0;
        tvk::fb_close_f(unit, status);
        EXPECT_EQ(status, 0);
    }
    // Appends a text record and returns its number.
    int append_text(int unit, const std::string& key, std::string_view text) {
        // Number 0 asks for a new record at the end, and the write puts the number it got into n.
        // Any other number rewrites that record.
        int n = 0, status = 0;
        SeqValue items[] = {' ', key[0], key[1], text};
        tvk::seq_write(unit, n, "C 2C S", status, items);
        EXPECT_EQ(status, 0);
        return n;
    }
    // The pointers follow the groups of kText in order and type. The text is returned whatever
    // happens, so the caller has to look at status.
    std::string read_text(int unit, int n, int& status) {
        char s = 0, k1 = 0, k2 = 0;
        std::string text;
        SeqTarget items[] = {&s, &k1, &k2, &text};
        tvk::seq_read(unit, n, kText, status, items);
        return text;
    }

    // Declared before path, which is built from it: members are initialised in this order.
    testkit::TempDir dir;
    std::string path = dir.file("f.inf");
};

TEST(RwSeqDescriptor, BuildsGroupsFromWords) {
    // A missing or zero count becomes 1, a comma separates like a blank, and "12x7W" keeps only
    // the 12 and the W. Twelve groups take 12 * 5 = 60 of the 63 characters; a thirteenth would
    // need 65 and gives -32. An unknown letter or a count of four digits gives -31.
    struct Case {
        const char* words;
        int code;
        const char* descriptor;
    } cases[] = {
        {"3C 1I,4R", 0, "003C 001I 004R "},
        {"0R", 0, "001R "},
        {"C 2C S", 0, "001C 002C 001S "},
        {"12x7W", 0, "012W "},
        {"2 X", -31, ""},
        {"1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C", 0,
         "001C 001C 001C 001C 001C 001C 001C 001C 001C 001C 001C 001C "},
        {"1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C", -32, ""},
        {"1000I", -31, ""},
        // The words fill at most a descriptor's room of 63 characters.
        {"12C                                                            ", 0, "012C "},
        {"12C                                                             ", -32, ""},
        // A word after a descriptor already full is not reached.
        {"1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C 1C X", -32, ""},
    };
    for (const Case& c : cases) {
        // The junk shows that a failed build empties the string instead of leaving the old
        // content.
        std::string out = "junk";
        EXPECT_EQ(tvk::seq_build_descriptor(c.words, out), c.code) << c.words;
        EXPECT_EQ(out, c.descriptor) << c.words;
        char buffer[65];
        EXPECT_STREQ(tvk::seq_descriptor(c.words, buffer), c.descriptor) << c.words;
    }
}

TEST_F(RwSeq, AppendsRewritesInPlaceAndAppendsAfterTheLastRecord) {
    int unit = open(2);
    EXPECT_EQ(append_text(unit, "00", "one"), 1);
    // 3 + 77 = 80 characters, so the rewrite below can use all 80 without changing the record's
    // size.
    EXPECT_EQ(append_text(unit, "00", std::string("two") + std::string(77, '\x01')), 2);
    EXPECT_EQ(append_text(unit, "00", "three"), 3);
    close(unit);

    unit = open(3);
    int n = 2, status = 0;
    std::string longer = std::string(80, 'z');  // the whole reserved room
    SeqValue items[] = {' ', '0', '0', std::string_view(longer)};
    tvk::seq_write(unit, n, "C 2C S", status, items);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(n, 2);
    // The unit has just rewritten record 2, yet the new record must go after record 3, not over
    // it.
    EXPECT_EQ(append_text(unit, "00", "four"), 4);
    close(unit);

    unit = open(1);
    int count = 0;
    tvk::fb_count_records_f(unit, count, status);
    EXPECT_EQ(count, 4);
    std::string expected[] = {"one", longer, "three", "four"};
    for (int k = 1; k <= 4; ++k) {
        status = 0;
        EXPECT_EQ(read_text(unit, k, status), expected[k - 1]) << k;
        EXPECT_EQ(status, 0);
    }
    int size = 0;
    tvk::seq_record_text_size(unit, 2, size);
    EXPECT_EQ(size, 81);  // status, key, length byte and 80 characters less the 4 of the head
    status = 0;
    // One past the last record gives -25.
    read_text(unit, 5, status);
    EXPECT_EQ(status, -25);
    close(unit);
}

TEST_F(RwSeq, FailedRewritesLeaveTheFileAsItWas) {
    int unit = open(2);
    append_text(unit, "00", "abc");
    append_text(unit, "01", "def");
    close(unit);
    std::string before = testkit::read_file(path);

    unit = open(3);
    int n = 1, status = 0;
    // Record 1 has room for the three characters of "abc"; a fourth does not fit and gives -32.
    SeqValue longer[] = {' ', '0', '0', std::string_view("abcd")};
    tvk::seq_write(unit, n, "C 2C S", status, longer);
    EXPECT_EQ(status, -32);
    // The five values agree with their own descriptor, but that descriptor is not the one stored
    // in record 1. This gives -33 even though the data would also be too long, so the layout is
    // compared before the size.
    SeqValue other[] = {' ', '0', '0', std::string_view("abc"), std::int32_t{1}};
    tvk::seq_write(unit, n, "C 2C S I", status, other);
    EXPECT_EQ(status, -33);
    // An integer where the descriptor has a text is also -33.
    SeqValue wrong_kind[] = {' ', '0', '0', std::int32_t{1}};
    tvk::seq_write(unit, n, "C 2C S", status, wrong_kind);
    EXPECT_EQ(status, -33);
    SeqValue bad[] = {' ', '0', '0', std::string_view("ab")};
    tvk::seq_write(unit, n, "C 2C X", status, bad);
    EXPECT_EQ(status, -31);
    n = 7;
    SeqValue fits[] = {' ', '0', '0', std::string_view("ab")};
    tvk::seq_write(unit, n, "C 2C S", status, fits);
    EXPECT_EQ(status, -25);
    close(unit);
    EXPECT_EQ(testkit::read_file(path), before);

    unit = open(1);
    n = 0;
    tvk::seq_write(unit, n, "C 2C S", status, fits);
    EXPECT_EQ(status, -13);
    status = 0;
    char s, k1, k2;
    std::string text;
    SeqTarget items[] = {&s, &k1, &k2, &text};
    // The words a write accepts are not enough for a read: "1C" must be spelled "001C ".
    tvk::seq_read(unit, 1, "1C 2C 1S", status, items);
    EXPECT_EQ(status, -31);
    close(unit);
}

TEST_F(RwSeq, ShorterRewriteKeepsTheRecordSize) {
    int unit = open(2);
    append_text(unit, "00", "abcdef");
    append_text(unit, "00", "next");
    // Record 1 keeps its room for six characters, since record 2 starts right behind it. The
    // length byte alone says that the text is now two long.
    int n = 1, status = 0;
    SeqValue items[] = {' ', '0', '0', std::string_view("xy")};
    tvk::seq_write(unit, n, "C 2C S", status, items);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_text(unit, 1, status), "xy");
    EXPECT_EQ(read_text(unit, 2, status), "next");
    EXPECT_EQ(status, 0);
    close(unit);
}

TEST_F(RwSeq, RecordsLongerThanTheFirstBufferAreStoredWhole) {
    int unit = open(2);
    std::vector<SeqValue> values;
    for (int i = 0; i < 100; ++i) values.emplace_back(std::int32_t{i * 7});
    int n = 0, status = 0;
    tvk::seq_write(unit, n, "100I", status, values);
    EXPECT_EQ(status, 0);
    close(unit);
    unit = open(1);
    // No value i * 7 is negative, so a -1 left over shows an element that was not read.
    std::vector<std::int32_t> got(100, -1);
    std::vector<SeqTarget> targets;
    // The targets point into got, which must not be resized from here on.
    for (auto& g : got) targets.emplace_back(&g);
    tvk::seq_read(unit, 1, "100I ", status, targets);
    EXPECT_EQ(status, 0);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[i], i * 7);
    close(unit);
}

// A record of another machine's byte order: type 3, X 1.5, Y 2.5, Zmax 10, Zmin 2.
std::string big_endian_pp_file() {
    // The file head takes 160 bytes and starts with KVRT where a native file has TRVK. The record
    // length 39 is 16 for the descriptor with its zero byte, 3 for the status and key, and 20 for
    // the integer and four floats.
    testkit::Bytes b(true);
    b.raw("KVRT").i32(-1).i32(160).i32(160).i32(1).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    b.i16(39).i16(0).raw(kPP).u8(0).raw(" PP").i32(3).f32(1.5f).f32(2.5f).f32(10.f).f32(2.f);
    return b.str();
}

TEST_F(RwSeq, ForeignFileReadsTheSameValuesAndStaysForeign) {
    testkit::write_file(path, big_endian_pp_file());
    int unit = open(3);
    char s = 0, k1 = 0, k2 = 0;
    std::int32_t type = 0;
    float x = 0, y = 0, zmax = 0, zmin = 0;
    SeqTarget targets[] = {&s, &k1, &k2, &type, &x, &y, &zmax, &zmin};
    int status = 0;
    tvk::seq_read(unit, 1, kPP, status, targets);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(type, 3);
    EXPECT_FLOAT_EQ(x, 1.5f);
    EXPECT_FLOAT_EQ(y, 2.5f);
    EXPECT_FLOAT_EQ(zmax, 10.f);
    EXPECT_FLOAT_EQ(zmin, 2.f);

    int n = 1;
    SeqValue values[] = {' ', 'P', 'P', std::int32_t{4}, 1.5f, 2.5f, 10.f, 2.f};
    // These words build the descriptor already stored, so the record is rewritten in place, and
    // its numbers must go out in the file's byte order rather than the machine's.
    tvk::seq_write(unit, n, "3C 1I 4R", status, values);
    EXPECT_EQ(status, 0);
    close(unit);

    std::string expected = big_endian_pp_file();
    expected[160 + 4 + 16 + 3 + 3] = 4;  // the big-endian type's low byte
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected));
}

// A stored descriptor holds at most 63 characters; a longer one is damage, not a size.
TEST_F(RwSeq, StoredDescriptorsOfSixtyThreeCharactersAreTheLongest) {
    for (std::size_t length : {std::size_t{63}, std::size_t{64}}) {
        SCOPED_TRACE(length);
        testkit::Bytes b;
        b.raw("TRVK").i32(-1).i32(160).i32(160).i32(1).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
        // The length covers the descriptor, its zero byte and three characters, hence the 4. For
        // 63 that is 67, and 67 - 63 - 4 leaves a text size of 0; with 64 the descriptor itself is
        // refused with -34.
        b.i16(static_cast<int>(length) + 4).i16(0).raw(std::string(length, '1')).u8(0).raw("abc");
        testkit::write_file(path, b.str());
        int unit = open(1);
        int size = 0;
        tvk::seq_record_text_size(unit, 1, size);
        EXPECT_EQ(size, length == 63 ? 0 : -34);
        close(unit);
    }
}

TEST_F(RwSeq, DamagedLengthsAreRefused) {
    testkit::Bytes b;
    b.raw("TRVK").i32(-1).i32(160).i32(160).i32(1).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    // The text's length byte claims 200 characters in a record of 8 data bytes.
    b.i16(24).i16(0).raw(kText).u8(0).raw(" 00").u8(200).raw("abcd");
    testkit::write_file(path, b.str());
    int unit = open(1);
    int status = 0;
    read_text(unit, 1, status);
    // Only 4 characters follow the length byte, so believing its 200 would read far beyond the
    // record.
    EXPECT_EQ(status, -34);
    close(unit);
}

}  // namespace
