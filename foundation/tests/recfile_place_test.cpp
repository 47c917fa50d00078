#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/recplace.h"
#include "foundation/tvkerr.h"
#include "testkit/bytes.h"
#include "testkit/testkit.h"

namespace {

using testkit::Bytes;

Bytes sequential_header(int end, int count) {
    Bytes b;
    b.raw("TRVK").i32(-1).i32(end).i32(160).i32(count).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    return b;
}

// Two records: "001C 001I " with 'a', 7 at 160; "001S " with "xy" at 160 + 4 + 16.
std::string two_records() {
    Bytes b = sequential_header(180, 2);
    b.i16(16).i16(0).raw("001C 001I ").u8(0).raw("a").i32(7);
    b.i16(9).i16(16).raw("001S ").u8(0).u8(2).raw("xy");
    return b.str();
}

class RecPlace : public ::testing::Test {
protected:
    void TearDown() override { tvk::fb_reset(); }
    int open(const std::string& path, int mode) {
        int h = 0, status = 0;
        tvk::fb_open_sequential(h, path, mode, status);
        EXPECT_EQ(status, 0);
        return h;
    }
    testkit::TempDir dir;
};

TEST_F(RecPlace, WalksReadsAndLoadsRecordsByPlace) {
    EXPECT_EQ(tvk::fb_check_open(0), tvk::kBadUnit);
    EXPECT_EQ(tvk::fb_check_open(5), tvk::kNotOpen);
    std::int64_t at = 0;
    int size = 0;
    EXPECT_EQ(tvk::fb_locate(5, 1, at, size), tvk::kNotOpen);
    int h = open(dir.write("s.inf", two_records()), 1);
    EXPECT_EQ(tvk::fb_check_open(h), 0);
    EXPECT_FALSE(tvk::fb_is_direct(h));
    EXPECT_TRUE(tvk::fb_is_read_only(h));

    struct Case {
        int n;
        int code;
        std::int64_t offset;
        int length;
    } cases[] = {{1, 0, 160, 16}, {2, 0, 180, 9}, {3, tvk::kReadError, 0, 0}};
    for (const Case& c : cases) {
        std::int64_t offset = 0;
        int length = 0;
        EXPECT_EQ(tvk::fb_locate(h, c.n, offset, length), c.code) << c.n;
        if (c.code == 0) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(length, c.length);
        }
    }
    int length = 0, previous = 0;
    EXPECT_EQ(tvk::fb_read_head(h, 180, length, previous), 0);
    EXPECT_EQ(length, 9);
    EXPECT_EQ(previous, 16);
    char magic[4];
    EXPECT_EQ(tvk::fb_read_bytes_at(h, 0, magic, 4), 0);
    EXPECT_EQ(std::string(magic, 4), "TRVK");
    EXPECT_EQ(tvk::fb_read_bytes_at(h, 190, magic, 4), tvk::kReadError);  // one byte past the end

    tvk::FbLoaded record;
    ASSERT_EQ(tvk::fb_load_record(h, 180, 9, record), 0);
    EXPECT_EQ(record.descriptor, "001S ");
    EXPECT_EQ(std::string(record.data.begin(), record.data.end()), "\x02xy");
    // A length that leaves the descriptor without its NUL is damage.
    EXPECT_EQ(tvk::fb_load_record(h, 160, 5, record), tvk::kDataFileError);
    EXPECT_EQ(tvk::fb_load_record(h, 160, 0, record), tvk::kDataFileError);

    // The record calls go on from where the place operations left the file.
    int status = 0;
    EXPECT_EQ(tvk::fb_seek_record(h, 180, 9), 0);
    tvk::fb_read_current(h, status);
    char text[2];
    tvk::fb_get_string_f(text);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(text, 2), "xy");
    // A failure stored in the slot is what the next record call reports.
    tvk::fb_set_result(h, tvk::kDataFileError);
    tvk::fb_move_to(h, 160);
    tvk::fb_read_current(h, status);
    EXPECT_EQ(status, tvk::kDataFileError);
    char c = 0;
    tvk::fb_get_char_f(c);
    EXPECT_EQ(c, 'a');

    ASSERT_EQ(tvk::fb_load_record(h, 160, 16, record), 0);
    tvk::fb_adopt_record(h, 16);
    tvk::fb_record_read(h, 1);
    int number = 0;
    tvk::fb_record_number_f(h, number, status);
    EXPECT_EQ(number, 2);
    tvk::fb_close(h);
}

TEST_F(RecPlace, DamagedWalksStop) {
    Bytes negative = sequential_header(160, 0);  // opened without reading a head
    negative.i16(-4).i16(0).zeros(8);
    Bytes empty_first = sequential_header(160, 0);
    empty_first.i16(0).i16(0).zeros(8);
    struct Case {
        const char* what;
        std::string image;
        int n;
        int code;
    } cases[] = {
        {"negative length", negative.str(), 2, tvk::kDataFileError},
        {"empty record before n", empty_first.str(), 3, tvk::kEndOfFile},
        {"empty record is n", empty_first.str(), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int h = open(dir.write("d.inf", c.image), 3);
        std::int64_t offset = 0;
        int length = 0;
        EXPECT_EQ(tvk::fb_locate(h, c.n, offset, length), c.code);
        tvk::fb_close(h);
    }
}

TEST_F(RecPlace, AppendsRewritesAndSeeksByPlace) {
    std::string path = dir.file("w.inf");
    int h = open(path, 2);
    int n = 0;
    EXPECT_EQ(tvk::fb_append_record(h, "001C ", {'a'}, n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(tvk::fb_append_record(h, "001C ", {'b'}, n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(tvk::fb_rewrite_record(h, 1, 160, "001C ", {'c'}), 0);
    EXPECT_EQ(tvk::fb_rewrite_record(h, 1, 160, "001C ", {'c', 'd'}), tvk::kOverrun);  // a rewrite keeps the size
    EXPECT_EQ(tvk::fb_seek_end(h), 0);
    int number = 0, status = 0;
    tvk::fb_record_number_f(h, number, status);
    EXPECT_EQ(number, 2);
    ASSERT_EQ(tvk::fb_close(h), 0);

    Bytes expected = sequential_header(171, 2);
    expected.i16(7).i16(0).raw("001C ").u8(0).raw("c");
    expected.i16(7).i16(7).raw("001C ").u8(0).raw("b");
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

}  // namespace
