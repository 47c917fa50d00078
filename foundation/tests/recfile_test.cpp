/*
 * Checks the record file layer by comparing files on disk, mostly byte by byte, with images
 * assembled by hand, for sequential and direct organisation and for both byte orders. An open
 * yields a handle, a record operation on it selects the current record, and the item calls that
 * follow take no handle: they work on that record and report through the status variable given to
 * the record operation. A record being built stays pending until a later record operation or the
 * close writes it, so whole-file comparisons come after the close. Handles live in state shared by
 * the whole process, which the fixture resets after each test.
 */
#include "foundation/recfile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/recitem.h"
#include "foundation/recslot.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "testkit/bytes.h"
#include "testkit/testkit.h"

namespace {

using testkit::Bytes;

// Header of a record file, built from the format by hand.
Bytes header(bool big, int end, int first, int count, int organisation, int closed_at_exit = 0) {
    // The header takes 160 bytes: six 4-byte fields, 128 zeros, five single bytes and three of
    // padding. Tests index into this layout directly: the count starts at byte 16 and the
    // closed-at-exit flag is byte 156. For a sequential file `end` is the offset where the last
    // record starts; for a direct file it is the offset just after the last record.
    Bytes b(big);
    b.raw(big ? "KVRT" : "TRVK").i32(-1).i32(end).i32(first).i32(count).i32(0).zeros(128);
    b.u8(1).u8(1).u8(organisation).u8(1).u8(closed_at_exit).zeros(3);
    return b;
}

// The two records of the golden sequential file: "003C 001I 004R " with abc, 7, 1..4; "001S " with "xy".
void append_golden_records(Bytes& b) {
    // Each sequential record starts with its own length and the length of the record before it, 0
    // for the first. Neither length counts these 4 bytes: 15 descriptor characters + NUL + 3 + 4 +
    // 16 = 39.
    b.i16(39).i16(0).raw(std::string("003C 001I 004R ", 15)).u8(0).raw("abc").i32(7);
    b.f32(1.0f).f32(2.0f).f32(3.0f).f32(4.0f);
    // Length 9 is 5 descriptor characters, the NUL, one length byte and the two characters; 39
    // points back over the first record.
    b.i16(9).i16(39).raw("001S ").u8(0).u8(2).raw("xy");
}

std::string golden_sequential(bool big) {
    // 160 + 4 + 39 = 203 is the start of the second and last record. The whole file has 203 + 4 +
    // 9 = 216 bytes.
    Bytes b = header(big, 160 + 4 + 39, 160, 2, 1);
    append_golden_records(b);
    return b.str();
}

// Tests may leave files open, since the reset in TearDown drops the handles. Without it a later
// test could not count on getting handle 1 from its first open.
class RecFile : public ::testing::Test {
protected:
    void TearDown() override { tvk::fb_reset(); }
    testkit::TempDir dir;
};

// Puts the reals in three calls, 2 + 1 + 1, to show that neighbouring items of one type join into
// the single group 004R. The second record is still pending on return, so the caller has to close
// the handle to get it into the file.
void write_golden_records(int handle) {
    int status = 0;
    tvk::fb_next_record_f(handle, status);
    tvk::fb_put_chars_f("abc");
    tvk::fb_put_int_f(7);
    const float reals[] = {1.0f, 2.0f};
    tvk::fb_put_reals_f(reals);
    tvk::fb_put_real_f(3.0f);
    tvk::fb_put_real_f(4.0f);
    tvk::fb_next_record_f(handle, status);
    // Trailing blanks are not stored: five characters go in, and the file holds length 2 and "xy".
    tvk::fb_put_string_f("xy   ");
    ASSERT_EQ(status, 0);
}

// Reads both records in item order and then expects the end of the file, so it needs a freshly
// opened handle. The item calls set `status` only through the last fb_read_current.
void expect_golden_records(int handle) {
    int status = 0;
    tvk::fb_read_current(handle, status);
    char chars[3];
    std::int32_t i = 0;
    float reals[4] = {};
    tvk::fb_get_chars_f(chars);
    tvk::fb_get_int_f(i);
    tvk::fb_get_reals_f(reals);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(chars, 3), "abc");
    EXPECT_EQ(i, 7);
    EXPECT_EQ(reals[3], 4.0f);
    tvk::fb_read_current(handle, status);
    // The buffer is longer than the stored text, so the get fills the rest with blanks; no NUL is
    // added.
    char text[4];
    tvk::fb_get_string_f(text);
    EXPECT_EQ(std::string(text, 4), "xy  ");
    EXPECT_EQ(status, 0);
    tvk::fb_read_current(handle, status);
    EXPECT_EQ(status, tvk::kEndOfFile);
}

TEST_F(RecFile, SequentialFileMatchesTheFormatByteForByte) {
    std::string path = dir.file("seq.inf");
    int handle = 0, status = 0;
    // Handle 0 asks the library to choose one, and mode 2 creates the file. The blanks after the
    // name must be dropped, because the file is read back below under the plain path.
    tvk::fb_open_sequential(handle, path + "   ", 2, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(handle, 1);
    write_golden_records(handle);
    EXPECT_EQ(tvk::fb_close(handle), 0);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(golden_sequential(false)));

    // The handle still holds 1 here, which requests that same number again; this works because the
    // close has freed it. Mode 1 opens for reading.
    tvk::fb_open_sequential(handle, path, 1, status);
    ASSERT_EQ(status, 0);
    expect_golden_records(handle);
    tvk::fb_close(handle);

    // Reading the first item as another type is refused.
    tvk::fb_open_sequential(handle, path, 1, status);
    tvk::fb_read_current(handle, status);
    std::int32_t wrong = 0;
    tvk::fb_get_int_f(wrong);
    EXPECT_EQ(status, tvk::kInvalidType);
}

// Runs the same item checks on a big-endian image, so the values must come out in host order
// whatever the file's order. The magic characters at the start are reversed in such a file.
TEST_F(RecFile, ForeignFileIsReadAndUpdatedInItsOwnOrder) {
    std::string path = dir.file("big.inf");
    testkit::write_file(path, golden_sequential(true));
    int handle = 0, status = 0;
    tvk::fb_open_sequential(handle, path, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(tvk::fb_slot(handle)->foreign());
    expect_golden_records(handle);
    tvk::fb_close(handle);

    // An appended record goes in big-endian order and the header keeps it.
    tvk::fb_open_sequential(handle, path, 3, status);
    ASSERT_EQ(status, 0);
    tvk::fb_next_record_f(handle, status);
    tvk::fb_put_word_f(1);
    tvk::fb_put_int_f(1);
    ASSERT_EQ(tvk::fb_close(handle), 0);
    ASSERT_EQ(status, 0);
    // The end offset moves to the start of the appended record: 203 + 4 + 9 = 216. The first
    // offset stays at 160 and the count goes from 2 to 3.
    Bytes expected = header(true, 160 + 4 + 39 + 4 + 9, 160, 3, 1);
    append_golden_records(expected);
    // The new record is 10 descriptor characters + NUL + 2 + 4 = 17 bytes long, and its back
    // length is the 9 of the old last record.
    expected.i16(17).i16(9).raw("001W 001I ").u8(0).i16(1).i32(1);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

// An append has to find its place from the stored end offset and not from the slot's current
// record number; otherwise it would overwrite records that are already there.
TEST_F(RecFile, UpdateAppendsAfterTheLastRecordEvenWhenPositionedEarlier) {
    std::string path = dir.file("u.inf");
    testkit::write_file(path, golden_sequential(false));
    int handle = 0, status = 0;
    tvk::fb_open_sequential(handle, path, 3, status);
    int number = 0;
    tvk::fb_record_number_f(handle, number, status);
    // An open for update starts positioned on the last record, so the number equals the count.
    EXPECT_EQ(number, 2);
    tvk::fb_next_record_f(handle, status);
    tvk::fb_put_char_f('z');
    tvk::fb_close(handle);

    tvk::fb_open_sequential(handle, path, 3, status);
    tvk::fb_slot(handle)->record_number = 0;  // as after a walk from the first record
    tvk::fb_next_record_f(handle, status);
    tvk::fb_put_char_f('w');
    tvk::fb_close(handle);
    std::string bytes = testkit::read_file(path);
    Bytes tail;
    // Both appended records have length 5 + 1 + 1 = 7, so the last one shows 7 as its own and as
    // the previous length. With the 4 length bytes it fills the final 11 bytes of the file.
    tail.i16(7).i16(7).raw("001C ").u8(0).raw("w");
    EXPECT_EQ(bytes.substr(bytes.size() - 11), tail.str());
    // Two golden records plus 'z' and 'w'. Byte 16 is the low byte of the little-endian count.
    EXPECT_EQ(bytes[16], 4);  // count
}

TEST_F(RecFile, EmptySequentialFile) {
    std::string path = dir.file("e.inf");
    int handle = 0, status = 0;
    tvk::fb_open_sequential(handle, path, 2, status);
    tvk::fb_close(handle);
    // With no records the end offset equals the first offset, 160. One record gives the same end
    // offset, so only the count tells the two cases apart.
    EXPECT_EQ(testkit::read_file(path), header(false, 160, 160, 0, 1).str());
    // A file without records cannot be opened for reading, yet the open for update below accepts
    // it. The status is cleared in between so that the assertion sees only the second open.
    tvk::fb_open_sequential(handle, path, 1, status);
    EXPECT_EQ(status, tvk::kReadError);
    status = 0;
    tvk::fb_open_sequential(handle, path, 3, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(tvk::fb_slot(handle)->position, 160);
    // A record without items is stored with L = 1: the descriptor's NUL alone.
    tvk::fb_next_record_f(handle, status);
    tvk::fb_close(handle);
    Bytes expected = header(false, 160, 160, 1, 1);
    expected.i16(1).i16(0).u8(0);
    EXPECT_EQ(testkit::read_file(path), expected.str());
}

// Fixed-size records can be written in any order. Writing record 5 after record 2 must create
// records 3 and 4 as well, and record 0 is a separate 128-byte area ahead of record 1 that does
// not count as a record.
TEST_F(RecFile, DirectFileWithSkippedRecordsAndRecordZero) {
    std::string path = dir.file("d.bas");
    int handle = 0, status = 0;
    // Commas and blanks both separate groups; the read open further down gives the same format
    // with commas only and must match the stored descriptor.
    tvk::fb_open_direct(handle, path, 2, "2C,L W I R D", status);
    ASSERT_EQ(status, 0);
    for (int n = 1; n <= 2; ++n) {
        tvk::fb_next_record_f(handle, status);
        tvk::fb_put_chars_f("ab");
        tvk::fb_put_logical_f(0);
        tvk::fb_put_word_f(static_cast<std::int16_t>(n));
    }
    tvk::fb_write_record_at_f(handle, 5, status);
    tvk::fb_put_chars_f("zz");
    tvk::fb_write_record_at_f(handle, 0, status);
    tvk::fb_put_int_f(99);
    int count = 0;
    tvk::fb_count_records_f(handle, count, status);
    // The highest record written is 5; the pending record 0 does not change the count.
    EXPECT_EQ(count, 5);
    ASSERT_EQ(tvk::fb_close(handle), 0);
    ASSERT_EQ(status, 0);

    const char* desc = "002C 001L 001W 001I 001R 001D ";
    // Data starts after the header, the 30 descriptor characters and the NUL, at 191. Record n
    // lies at 191 + 128 + (n - 1) * 21, which puts record 5 at 403 and the end of the file at 424.
    int first = 160 + 30 + 1;
    int size = 2 + 1 + 2 + 4 + 4 + 8;
    // Items that were never put hold a marker value instead of zero. The puts stop after W, so I,
    // R and D are markers in all five records.
    auto record = [&](Bytes& b, std::string_view c, int l, int w) {
        b.raw(c).u8(l).i16(w).i32(2147483647).i32(0x7F7FFFFF).raw(std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xEF\x7F", 8));
    };
    Bytes expected = header(false, first + 128 + 5 * size, first, 5, 0);
    // Unlike the numbered records, record 0 is padded with zeros: 4 bytes of data and 124 zeros.
    expected.raw(desc).u8(0).i32(99).zeros(124);
    record(expected, "ab", 0, 1);
    record(expected, "ab", 0, 2);
    // Records 3 and 4 were skipped and consist of markers only; record 5 has its characters and
    // markers for the rest.
    record(expected, "**", 1, 32767);
    record(expected, "**", 1, 32767);
    record(expected, "zz", 1, 32767);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));

    tvk::fb_open_direct(handle, path, 1, "2C,L,W,I,R,D", status);
    ASSERT_EQ(status, 0);
    tvk::fb_read_record_at_f(handle, 2, status);
    char c[2];
    // Starts at 5 so that the 0 expected below can only have come from the file.
    std::int32_t l = 5;
    std::int16_t w = 0;
    tvk::fb_get_chars_f(c);
    tvk::fb_get_logical_f(l);
    tvk::fb_get_word_f(w);
    EXPECT_EQ(std::string(c, 2), "ab");
    EXPECT_EQ(l, 0);
    EXPECT_EQ(w, 2);
    tvk::fb_read_record_at_f(handle, 0, status);
    std::int32_t zero_value = 0;
    tvk::fb_get_int_f(zero_value);
    EXPECT_EQ(zero_value, 99);
    // The odd start value shows that the call really stores 0, the number of the record just read.
    int number = -5;
    tvk::fb_record_number_f(handle, number, status);
    EXPECT_EQ(number, 0);
    tvk::fb_read_record_at_f(handle, 6, status);
    EXPECT_EQ(status, tvk::kEndOfFile);
}

// After a read of record 0 has failed, the next record started must still be record 0. Were it
// record 1, the value would land 128 bytes too far on and the count would become 1.
TEST_F(RecFile, RecordZeroStartedAfterAFailedReadIsWrittenInItsPlace) {
    std::string path = dir.file("cut.bas");
    int first = 160 + 5 + 1;
    Bytes cut = header(false, first + 128, first, 0, 0);
    // The file ends after 58 of the 128 bytes. The open accepts that, as the count is 0, and the
    // fault shows up only when record 0 is read.
    cut.raw("001I ").u8(0).zeros(58);  // record 0 cut short
    testkit::write_file(path, cut.str());
    int handle = 0, status = 0;
    tvk::fb_open_direct(handle, path, 3, "I", status);
    ASSERT_EQ(status, 0);
    tvk::fb_read_record_at_f(handle, 0, status);
    EXPECT_EQ(status, tvk::kReadError);
    status = 0;
    tvk::fb_next_record_f(handle, status);
    tvk::fb_put_int_f(5);
    EXPECT_EQ(tvk::fb_close(handle), 0);

    Bytes expected = header(false, first + 128, first, 0, 0);
    expected.raw("001I ").u8(0).i32(5).zeros(124);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

// A header whose count or offsets lie past the end of the file is a damaged file at the open, also
// for an update, before any offset is computed from it.
TEST_F(RecFile, HeadersBeyondTheFileSizeAreRefusedAtTheOpen) {
    const int first = 160 + 5 + 1;
    struct Case {
        const char* what;
        Bytes bytes;
        bool direct;
    } cases[] = {
        {"direct count INT_MAX", header(false, first + 128, first, 2147483647, 0), true},
        {"direct first offset near INT_MAX", header(false, first + 128, 2147483600, 0, 0), true},
        {"sequential end offset past the end", header(false, 4096, 160, 1, 1), false},
        {"sequential count past the end", header(false, 160, 160, 100000, 1), false},
    };
    // The direct cases get a descriptor and a full record 0, 294 bytes in all, so that only the
    // header value under test is wrong. The sequential cases are a bare header of 160 bytes.
    for (Case& c : cases) {
        if (c.direct) c.bytes.raw("001I ").u8(0).zeros(128);
        const std::string path = dir.file("damaged.bas");
        testkit::write_file(path, c.bytes.str());
        for (int mode : {1, 3}) {
            int handle = 0, status = 0;
            if (c.direct)
                tvk::fb_open_direct(handle, path, mode, "I", status);
            else
                tvk::fb_open_sequential(handle, path, mode, status);
            EXPECT_EQ(status, tvk::kInvalidFile) << c.what << " mode " << mode;
            if (status == 0) tvk::fb_close(handle);
        }
    }
}

// Shows how a format is normalised to a descriptor: counts get three digits, neighbouring groups
// of one letter are added up and a count of 0 becomes 1. "3R, 2R,I" gives 005R 001I and 5 * 4 + 4
// = 24 bytes. Twelve groups of five characters take 60 of the 63 the descriptor may have, so a
// thirteenth is refused.
TEST_F(RecFile, RecordFormats) {
    struct Case {
        const char* format;
        int status;
        const char* descriptor;
        int size;
    } cases[] = {
        {"12R", 0, "012R ", 48},
        {"3R, 2R,I", 0, "005R 001I ", 24},
        {"3R,2R", 0, "005R ", 20},
        {"5R", 0, "005R ", 20},
        {"0C", 0, "001C ", 1},
        {"999R,501R", 0, "999R 501R ", 6000},  // a run of more than 999 goes on in a second group
        {"L C L C L C L C L C L C", 0, "001L 001C 001L 001C 001L 001C 001L 001C 001L 001C 001L 001C ", 12},
        {"L C L C L C L C L C L C L", tvk::kSyntaxError, "", 0},
        {"1234R", tvk::kSyntaxError, "", 0},
        {"3S", tvk::kSyntaxError, "", 0},
        {"  ", tvk::kSyntaxError, "", 0},
        {"3R,2", tvk::kSyntaxError, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        int handle = 0, status = 0;
        tvk::fb_open_direct(handle, dir.file("f.bas"), 2, c.format, status);
        EXPECT_EQ(status, c.status);
        if (status == 0) {
            EXPECT_EQ(tvk::fb_slot(handle)->descriptor, c.descriptor);
            EXPECT_EQ(tvk::fb_slot(handle)->data_length, c.size);
            tvk::fb_close(handle);
        }
    }
}

TEST_F(RecFile, OpenAndOperationErrors) {
    // The junk file is longer than a header, so its open fails on the content and not as a short
    // read.
    std::string seq = dir.file("s.inf"), direct = dir.file("d.bas"), junk = dir.write("junk", std::string(200, 'x'));
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, seq, 2, status);
    tvk::fb_next_record_f(h, status);
    tvk::fb_close(h);
    h = 0;
    tvk::fb_open_direct(h, direct, 2, "I", status);
    tvk::fb_close(h);
    ASSERT_EQ(status, 0);

    // Takes the handle by value and starts from a fresh status, so each check stands alone and the
    // number chosen by the library is not passed back.
    auto open_seq = [](int handle, const std::string& name, int mode) {
        int s = 0;
        tvk::fb_open_sequential(handle, name, mode, s);
        return s;
    };
    auto open_direct = [](int handle, const std::string& name, int mode, const char* format) {
        int s = 0;
        tvk::fb_open_direct(handle, name, mode, format, s);
        return s;
    };
    EXPECT_EQ(open_seq(-1, seq, 1), tvk::kBadUnit);
    EXPECT_EQ(open_seq(0, std::string(128, 'n'), 2), tvk::kInvalidOperation);
    EXPECT_EQ(open_seq(0, seq, 4), tvk::kInvalidOperation);
    EXPECT_EQ(open_seq(0, direct, 1), tvk::kInvalidOperation);
    EXPECT_EQ(open_direct(0, seq, 1, "I"), tvk::kInvalidOperation);
    EXPECT_EQ(open_seq(0, dir.file("missing"), 1), tvk::kInvalidFilename);
    EXPECT_EQ(open_seq(0, "    ", 2), tvk::kInvalidFilename);
    EXPECT_EQ(open_seq(0, junk, 1), tvk::kInvalidFile);
    EXPECT_EQ(open_direct(0, direct, 1, "R"), tvk::kInvalidType);
    // A failed open must not keep a handle: after all the refused opens above, the first success
    // still gets number 1, which the checks below use.
    EXPECT_EQ(open_direct(0, direct, 1, "I"), 0);  // handle 1

    EXPECT_EQ(open_seq(1, seq, 1), tvk::kAlreadyOpen);
    int count = 0;
    status = 0;
    tvk::fb_count_records_f(7, count, status);
    EXPECT_EQ(status, tvk::kNotOpen);
    status = 0;
    tvk::fb_next_record_f(1, status);
    EXPECT_EQ(status, tvk::kInvalidOperation);  // opened for reading
    status = 0;
    // Only an open treats 0 as a request for a new handle; for a record operation it is a bad
    // unit.
    tvk::fb_read_current(0, status);
    EXPECT_EQ(status, tvk::kBadUnit);
    EXPECT_EQ(tvk::fb_close(1), 0);
    EXPECT_EQ(tvk::fb_close(1), tvk::kNotOpen);
}

// An item call cannot return an error itself, so the slot remembers the code and later record
// operations repeat it, even if the caller has cleared the status. The close still returns 0, and
// a new open starts without the old code.
TEST_F(RecFile, AnItemFailureIsReportedByLaterRecordOperationsUntilReopen) {
    std::string path = dir.file("s.inf");
    testkit::write_file(path, golden_sequential(false));
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 1, status);
    tvk::fb_read_current(h, status);
    std::int32_t wrong;
    tvk::fb_get_int_f(wrong);
    EXPECT_EQ(status, tvk::kInvalidType);
    status = 0;
    tvk::fb_read_current(h, status);
    EXPECT_EQ(status, tvk::kInvalidType);  // succeeded, but the slot keeps its code
    EXPECT_EQ(tvk::fb_close(h), 0);
    status = 0;
    tvk::fb_open_sequential(h, path, 1, status);
    tvk::fb_read_current(h, status);
    EXPECT_EQ(status, 0);
}

TEST_F(RecFile, HandlesComeInChunksOfSixteen) {
    // Handles are numbered from 1 in blocks of 16, so asking for 40 brings in the block 33 to 48.
    // The next free handle is then 33, not 41.
    int h = 40, status = 0;
    tvk::fb_open_sequential(h, dir.file("a"), 2, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(tvk::fb_new_handle(), 33);
    EXPECT_EQ(tvk::fb_slot(0), nullptr);
    // Every slot of the chunk open: the next chunk is the lowest base not in use.
    for (int k = 33; k <= 48; ++k) {
        int handle = k;
        if (k != 40) tvk::fb_open_sequential(handle, dir.file(tvk::sformat("f%d", k)), 2, status);
    }
    int handle = 0;
    tvk::fb_new_handle_f(handle, status);
    EXPECT_EQ(handle, 17);
    EXPECT_EQ(status, 0);
}

// Works on the slot directly instead of through record operations, since those would append. The
// new record must have the same length as the old one, because record 2 follows it without a gap
// at offset 203.
TEST_F(RecFile, RewriteInPlaceKeepsCountAndEndOffset) {
    std::string path = dir.file("s.inf");
    testkit::write_file(path, golden_sequential(false));
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 3, status);
    tvk::FB_SLOT& slot = *tvk::fb_slot(h);
    // Rewrite record 1 with other values of the same shape.
    tvk::fb_position(slot, 160);
    // Emptying the descriptor and the item state makes the puts build a record from its start. The
    // letter 'X' with count 0 matches none of the item types put here, so the first put opens a
    // new group.
    slot.descriptor.clear();
    slot.item_pos = 0;
    slot.group_letter = 'X';
    slot.group_count = 0;
    tvk::fb_put_chars_f("ABC");
    tvk::fb_put_int_f(8);
    const float reals[4] = {5, 6, 7, 8};
    tvk::fb_put_reals_f(reals);
    EXPECT_EQ(tvk::fb_rewrite_current(slot), 0);
    // Offset 20 from the record start is the first data byte: 4 length bytes, 15 descriptor
    // characters and the NUL come before it. It turns the 'A' just written into 'Q'.
    EXPECT_EQ(tvk::fb_write_byte_at(slot, 160 + 20, 'Q'), 0);
    EXPECT_EQ(tvk::fb_close(h), 0);

    Bytes expected = header(false, 160 + 4 + 39, 160, 2, 1);
    expected.i16(39).i16(0).raw("003C 001I 004R ").u8(0).raw("QBC").i32(8).f32(5).f32(6).f32(7).f32(8);
    expected.i16(9).i16(39).raw("001S ").u8(0).u8(2).raw("xy");
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

// Separates damage found by the open from damage found by the first read. Where `open_status` is
// not 0 no read takes place and `read_status` goes unused.
TEST_F(RecFile, DamagedFilesAreRefused) {
    struct Case {
        const char* what;
        std::string image;
        int open_status;
        int read_status;
    };
    Bytes truncated = header(false, 160, 160, 1, 1);
    truncated.i16(39).i16(0).raw("003C 001I");
    Bytes negative = header(false, 160, 160, 1, 1);
    negative.i16(-5).i16(0).zeros(8);
    Bytes no_nul = header(false, 160, 160, 1, 1);
    // The length 8 covers exactly the 8 descriptor characters, so the record ends before any NUL.
    no_nul.i16(8).i16(0).raw("001C 001");
    Bytes long_desc = header(false, 160, 160, 1, 1);
    long_desc.i16(71).i16(0).raw(std::string(70, '1')).u8(0);
    Bytes bad_count = header(false, 160, 160, -1, 1);
    Case cases[] = {
        {"truncated record", truncated.str(), 0, tvk::kReadError},
        {"negative length", negative.str(), tvk::kInvalidFile, 0},
        {"descriptor without NUL", no_nul.str(), 0, tvk::kInvalidFile},
        {"descriptor too long", long_desc.str(), 0, tvk::kInvalidFile},
        {"negative count", bad_count.str(), tvk::kInvalidFile, 0},
        {"short header", golden_sequential(false).substr(0, 100), tvk::kReadError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("bad", c.image);
        int h = 0, status = 0;
        tvk::fb_open_sequential(h, path, 1, status);
        EXPECT_EQ(status, c.open_status);
        if (status == 0) {
            tvk::fb_read_current(h, status);
            EXPECT_EQ(status, c.read_status);
            tvk::fb_close(h);
        }
    }
    // The end offset of a file cut after its header points past the end: refused for update.
    std::string cut = golden_sequential(false);
    // Cutting 3 bytes leaves 213. The last record starts at 203 and needs 4 + 9 bytes, up to 216,
    // so it is incomplete.
    std::string path = dir.write("cut", cut.substr(0, cut.size() - 3));
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 3, status);
    EXPECT_EQ(status, tvk::kReadError);
}

TEST_F(RecFile, ARecordLongerThanTheLengthFieldIsRefused) {
    std::string path = dir.file("big.inf");
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 2, status);
    tvk::fb_next_record_f(h, status);
    // The length field is a signed 16-bit number with a maximum of 32767, and the data alone
    // exceeds it.
    std::vector<double> values(4100, 1.0);  // 32800 bytes
    tvk::fb_put_doubles_f(values);
    tvk::fb_next_record_f(h, status);
    EXPECT_EQ(status, tvk::kOverrun);
    tvk::fb_close(h);
    // Only the header is in the file: nothing of the refused record was written.
    EXPECT_EQ(testkit::read_file(path).size(), 160u);
}

// The child ends without a close, and the exit handler has to write its pending record and the
// header. A separate process is needed because the handler runs only when a process exits.
TEST_F(RecFile, ExitHandlerClosesOpenFiles) {
    std::string path = dir.file("exit.inf");
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int h = 0, status = 0;
        tvk::fb_open_sequential(h, path, 2, status);
        tvk::fb_next_record_f(h, status);
        tvk::fb_put_int_f(42);
        // std::exit runs the exit handlers, which _exit would skip. It does not run TearDown or
        // the fixture's destructor, so the child does not reset the handles first.
        std::exit(0);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    std::string bytes = testkit::read_file(path);
    ASSERT_GE(bytes.size(), 160u);
    // The flag in the header records that the exit handler closed the file; a normal close leaves
    // 0 there. Such a file opens and reads like any other.
    EXPECT_EQ(bytes[156], 1);
    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 1, status);
    tvk::fb_read_current(h, status);
    std::int32_t v = 0;
    tvk::fb_get_int_f(v);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v, 42);
}

}  // namespace

namespace {

// The names hold an environment variable and trailing blanks, and both must be resolved before the
// file system sees them. Deleting the same file a second time reports an invalid filename.
TEST_F(RecFile, NamesAreExpandedForTheDirectOpenAndTheDelete) {
    setenv("TVK_REC_TEST_DIR", dir.str().c_str(), 1);
    int h = 0, status = 0;
    tvk::fb_open_direct_f(h, "$TVK_REC_TEST_DIR/x.bas    ", 2, "I", status);
    ASSERT_EQ(status, 0);
    tvk::fb_close(h);
    EXPECT_TRUE(std::filesystem::exists(dir.file("x.bas")));
    tvk::fb_delete_file_f("$TVK_REC_TEST_DIR/x.bas", status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.bas")));
    tvk::fb_delete_file_f("$TVK_REC_TEST_DIR/x.bas", status);
    EXPECT_EQ(status, tvk::kInvalidFilename);
    unsetenv("TVK_REC_TEST_DIR");
}

}  // namespace

namespace {

TEST_F(RecFile, ForeignDirectFileGetsMarkersInItsOwnOrder) {
    // A big-endian file of format "W,D" holding one record (7, 0.5).
    int first = 160 + 10 + 1;
    // The record size is 2 + 8 = 10 and data starts at 171, so record 1 lies at 299 and the file
    // ends at 309.
    Bytes image = header(true, first + 128 + 10, first, 1, 0);
    image.raw("001W 001D ").u8(0).zeros(128).i16(7).f64(0.5);
    std::string path = dir.write("big.bas", image.str());
    int h = 0, status = 0;
    tvk::fb_open_direct(h, path, 3, "W D", status);
    ASSERT_EQ(status, 0);
    tvk::fb_read_record_at_f(h, 1, status);
    std::int16_t w = 0;
    double d = 0;
    tvk::fb_get_word_f(w);
    tvk::fb_get_double_f(d);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(d, 0.5);
    // Skips record 2, so the library has to fill it with markers, and D of record 3 too, in
    // big-endian order.
    tvk::fb_write_record_at_f(h, 3, status);
    tvk::fb_put_word_f(-2);
    ASSERT_EQ(tvk::fb_close(h), 0);
    ASSERT_EQ(status, 0);
    double largest;
    std::uint64_t bits = 0x7FEFFFFFFFFFFFFFull;
    std::memcpy(&largest, &bits, 8);
    Bytes expected = header(true, first + 128 + 30, first, 3, 0);
    expected.raw("001W 001D ").u8(0).zeros(128).i16(7).f64(0.5);
    expected.i16(32767).f64(largest).i16(-2).f64(largest);
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

// The on-disk header count of a file while it is still open.
int stored_count(const std::string& path) { return static_cast<unsigned char>(testkit::read_file(path)[16]); }

TEST_F(RecFile, HandleFunctionsOfTheEnginesAboveTheRecordFile) {
    std::string path = dir.write("s.inf", golden_sequential(false));
    EXPECT_EQ(tvk::fb_record_count(0), tvk::kBadUnit);
    EXPECT_EQ(tvk::fb_sync(0), tvk::kBadUnit);
    EXPECT_EQ(tvk::fb_write_byte_at(-1, 160, 'x'), tvk::kBadUnit);
    EXPECT_FALSE(tvk::fb_is_open(3));
    EXPECT_EQ(tvk::fb_sync(3), tvk::kNotOpen);

    int h = 0, status = 0;
    tvk::fb_open_sequential(h, path, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(tvk::fb_is_open(h));
    EXPECT_EQ(tvk::fb_record_count(h), 2);
    EXPECT_FALSE(tvk::fb_is_foreign(h));
    // The handle was opened for reading, so a write is refused, while a sync has nothing to write
    // and succeeds.
    EXPECT_EQ(tvk::fb_write_byte_at(h, 160 + 20, 'Q'), tvk::kInvalidOperation);
    EXPECT_EQ(tvk::fb_sync(h), 0);
    tvk::fb_close(h);

    // A sync writes the changed header while the file stays open; a discarded change is not written.
    tvk::fb_open_sequential(h, path, 3, status);
    tvk::fb_next_record_f(h, status);
    tvk::fb_put_char_f('z');
    tvk::fb_next_record_f(h, status);
    // The second fb_next_record_f wrote 'z' and raised the count in memory to 3; the record it
    // started is not counted yet. The header on disk still says 2 until the sync.
    EXPECT_EQ(tvk::fb_record_count(h), 3);
    EXPECT_EQ(stored_count(path), 2);
    EXPECT_EQ(tvk::fb_sync(h), 0);
    EXPECT_EQ(stored_count(path), 3);
    tvk::fb_put_char_f('w');
    int count = 0;
    tvk::fb_count_records_f(h, count, status);  // writes the pending record
    EXPECT_EQ(count, 4);
    // Drops the count of 4 held in memory, so the close leaves the header from the sync in place.
    // Single bytes can still be written afterwards.
    tvk::fb_discard_header_change(h);
    EXPECT_EQ(tvk::fb_write_byte_at(h, 160 + 20, 'Q'), 0);
    ASSERT_EQ(tvk::fb_close(h), 0);
    std::string bytes = testkit::read_file(path);
    EXPECT_EQ(stored_count(path), 3);  // the fourth record is there, the header does not know it
    EXPECT_EQ(bytes[160 + 20], 'Q');

    std::string big = dir.write("b.inf", golden_sequential(true));
    tvk::fb_open_sequential(h, big, 1, status);
    EXPECT_TRUE(tvk::fb_is_foreign(h));
    tvk::fb_close(h);
}

// The descriptor field holds 63 characters and its NUL: a longer stored descriptor is damage.
TEST_F(RecFile, StoredDescriptorsOfSixtyThreeCharactersAreTheLongest) {
    for (std::size_t length : {std::size_t{63}, std::size_t{64}}) {
        SCOPED_TRACE(length);
        Bytes image = header(false, 160, 160, 1, 1);
        // The length is the descriptor plus its NUL, 64 or 65, with no data behind it. A row of
        // digits forms no group, so the read judges only the length and the NUL.
        image.i16(static_cast<int>(length) + 1).i16(0).raw(std::string(length, '1')).u8(0);
        std::string path = dir.write("d.inf", image.str());
        int h = 0, status = 0;
        tvk::fb_open_sequential(h, path, 1, status);
        tvk::fb_read_current(h, status);
        EXPECT_EQ(status, length == 63 ? tvk::kOk : tvk::kInvalidFile);
        tvk::fb_close(h);
    }
}

}  // namespace
