/*
 * Checks the operations that find, read and write records of sequential files by byte offset, and
 * how they mix with the ordinary record calls on the same handle. Some tests build a file image
 * byte by byte and open it; others let the library write and compare the bytes. In both, records
 * start at offset 160, each with a four-byte head holding its own length and that of the record
 * before it. A descriptor, a NUL and the data follow, and the length covers these three.
 */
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

// Builds the 160-byte header: 24 bytes of mark and numbers, 128 zeros and 8 closing bytes. The end
// argument is the offset where the last record starts, not the end of the file.
Bytes sequential_header(int end, int count) {
    Bytes b;
    b.raw("TRVK").i32(-1).i32(end).i32(160).i32(count).i32(0).zeros(128).u8(1).u8(1).u8(1).u8(1).u8(0).zeros(3);
    return b;
}

// Two records: "001C 001I " with 'a', 7 at 160; "001S " with "xy" at 160 + 4 + 16.
std::string two_records() {
    Bytes b = sequential_header(180, 2);
    // Length 16 = 10 for the descriptor, 1 for the NUL, 1 for the character and 4 for the integer.
    // The previous length is 0, as this is the first record.
    b.i16(16).i16(0).raw("001C 001I ").u8(0).raw("a").i32(7);
    // Length 9 = 5 + 1 + 1 + 2, where a string carries its own length byte. The image therefore
    // ends at 180 + 4 + 9 = 193.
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
    // 0 is not a valid handle at all, while 5 is valid but has no file open, hence the two codes.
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
        // Offset and length are compared only after success, as a failed search promises nothing
        // about them.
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
    // The data begins behind the NUL of the descriptor and keeps the string's length byte, 2.
    EXPECT_EQ(std::string(record.data.begin(), record.data.end()), "\x02xy");
    // A length that leaves the descriptor without its NUL is damage.
    EXPECT_EQ(tvk::fb_load_record(h, 160, 5, record), tvk::kDataFileError);
    EXPECT_EQ(tvk::fb_load_record(h, 160, 0, record), tvk::kDataFileError);

    // The record calls go on from where the place operations left the file.
    int status = 0;
    // Takes both the offset and the length, because the record read next is the one placed here.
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
    // The stored failure is reported, yet the record is loaded all the same: its "a" can be taken
    // below.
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
    // A length of -4 cancels the four bytes of the head, so a walk that believed it would stay on
    // this record for ever.
    negative.i16(-4).i16(0).zeros(8);
    Bytes empty_first = sequential_header(160, 0);
    // A record of length 0 marks the end. Walking past it is an error, but locating it as the
    // wanted record is not.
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
    // One character replaces one character, so the record behind it keeps its place.
    EXPECT_EQ(tvk::fb_rewrite_record(h, 1, 160, "001C ", {'c'}), 0);
    EXPECT_EQ(tvk::fb_rewrite_record(h, 1, 160, "001C ", {'c', 'd'}), tvk::kOverrun);  // a rewrite keeps the size
    EXPECT_EQ(tvk::fb_seek_end(h), 0);
    int number = 0, status = 0;
    tvk::fb_record_number_f(h, number, status);
    // Moving to the end leaves the last record, 2, as the current one.
    EXPECT_EQ(number, 2);
    ASSERT_EQ(tvk::fb_close(h), 0);

    // The second record starts at 160 + 4 + 7 = 171, and the header has to name that offset.
    Bytes expected = sequential_header(171, 2);
    expected.i16(7).i16(0).raw("001C ").u8(0).raw("c");
    expected.i16(7).i16(7).raw("001C ").u8(0).raw("b");
    EXPECT_EQ(testkit::hex(testkit::read_file(path)), testkit::hex(expected.str()));
}

// The plain walk: offset and length of every record, from the bytes of the file.
std::vector<std::pair<std::int64_t, int>> walk_bytes(const std::string& bytes) {
    std::vector<std::pair<std::int64_t, int>> places;
    std::size_t at = 160;
    while (at + 4 <= bytes.size()) {
        // The length is stored low byte first. The casts to unsigned char keep bytes above 127
        // from turning negative.
        int length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        places.emplace_back(static_cast<std::int64_t>(at), length);
        // The length does not include the four bytes of the head.
        at += 4 + static_cast<std::size_t>(length);
    }
    return places;
}

// Records of many sizes, past the walk's widest window: every place found, in any order, after
// appends and rewrites, is where the plain walk finds it.
TEST_F(RecPlace, PlacesFoundFromTheLastOneAreThoseOfThePlainWalk) {
    std::string path = dir.file("many.inf");
    int h = open(path, 2);
    constexpr int kCount = 3000;
    for (int k = 1; k <= kCount; ++k) {
        int n = 0;
        // Sizes run from 1 to 61 bytes in no steady order (k = 1 gives 8, k = 9 gives 3), so a
        // place cannot be computed from the number alone.
        std::vector<unsigned char> data(static_cast<std::size_t>(k * 7 % 61 + 1), static_cast<unsigned char>(k));
        ASSERT_EQ(tvk::fb_append_record(h, "001C ", data, n), 0);
        ASSERT_EQ(n, k);
        // Now and then an earlier record is located and rewritten, which moves the handle away
        // from the end. The next append must still go behind the last record.
        if (k % 500 == 0) {
            std::int64_t offset = 0;
            int length = 0;
            ASSERT_EQ(tvk::fb_locate(h, k / 2, offset, length), 0);
            // length - 6 removes the five descriptor bytes and the NUL, so the new data has
            // exactly the old size, as a rewrite requires.
            ASSERT_EQ(tvk::fb_rewrite_record(h, k / 2, offset, "001C ", std::vector<unsigned char>(length - 6, 'r')), 0);
        }
    }
    ASSERT_EQ(tvk::fb_close(h), 0);
    // Read only after the close, so that the file is complete when it is walked.
    const auto places = walk_bytes(testkit::read_file(path));
    ASSERT_EQ(places.size(), static_cast<std::size_t>(kCount));

    h = open(path, 3);
    std::vector<int> order;
    // For k = 1 this asks for 1, 3000, 1 and 2: near the start, near the end, back again, and one
    // step on from the last place.
    for (int k = 1; k <= kCount; k += 37) order.insert(order.end(), {k, kCount + 1 - k, k, k + 1});
    for (int n : order) {
        if (n > kCount) continue;
        std::int64_t offset = 0;
        int length = 0;
        ASSERT_EQ(tvk::fb_locate(h, n, offset, length), 0) << n;
        EXPECT_EQ(offset, places[static_cast<std::size_t>(n - 1)].first) << n;
        EXPECT_EQ(length, places[static_cast<std::size_t>(n - 1)].second) << n;
    }
    std::int64_t offset = 0;
    int length = 0;
    EXPECT_EQ(tvk::fb_locate(h, kCount + 1, offset, length), tvk::kReadError);
    tvk::fb_close(h);
}

// The header's last record is taken only where it ends the file; elsewhere the records are walked,
// and the append goes after the record the count names.
TEST_F(RecPlace, AnAppendGoesAfterTheLastRecordWhateverTheHeaderSays) {
    Bytes wrong_end = sequential_header(160, 2);  // names the first record as the last
    // Keeps the two good records and replaces only the header in front of them.
    wrong_end.raw(two_records().substr(160));
    Bytes trailing;
    trailing.raw(two_records()).raw("zz");
    struct Case {
        const char* what;
        std::string image;
    } cases[] = {{"sound", two_records()}, {"end offset of the first record", wrong_end.str()},
                 {"bytes after the last record", trailing.str()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = dir.write("e.inf", c.image);
        int h = open(path, 3);
        int n = 0;
        ASSERT_EQ(tvk::fb_append_record(h, "001C ", {'q'}, n), 0);
        // The count in the header is 2 in each image, so the new record is number 3.
        EXPECT_EQ(n, 3);
        ASSERT_EQ(tvk::fb_close(h), 0);
        std::string bytes = testkit::read_file(path);
        Bytes third;
        // The length before it is 9, that of the real second record, even where the header points
        // to the first.
        third.i16(7).i16(9).raw("001C ").u8(0).raw("q");
        // The new record must start at 193, right behind the second one, and be the rest of the
        // file. Its 11 bytes cover the stray "zz".
        EXPECT_EQ(testkit::hex(bytes.substr(193)), testkit::hex(third.str()));
    }
}

}  // namespace
