/*
 * Exercises the numbered stream table, the local date and time calls and a few constant lookups.
 * Files are written and read through integer handles, and what reaches the disk is compared byte
 * for byte. The outcome of a stream call comes back in its status argument. Text calls ending in
 * _f work on blank-padded text, their counterparts on null-terminated text. Handles come from one
 * shared table, which the fixture resets after each test.
 */
#include "foundation/streams.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "foundation/tvkerr.h"
#include "testkit/testkit.h"

namespace {

class StreamTable : public ::testing::Test {
protected:
    // Without the reset, streams left open by one test would keep their slots and shift the handle
    // numbers the next test expects.
    void TearDown() override { tvk::stream_table_reset(); }
    testkit::TempDir dir;
};

TEST_F(StreamTable, HandlesStartAtZeroAndAFullTableFails) {
    std::string path = dir.write("a.txt", "x\r\n");
    int handle = 7, status = 9;
    tvk::stream_open(handle, path.c_str(), 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(handle, 0);
    // Handle 0 is taken, so this fills slots 1 to 99 and uses up the hundred entries.
    for (int k = 1; k < 100; ++k) {
        tvk::stream_open(handle, path.c_str(), 1, status);
        ASSERT_EQ(handle, k);
    }
    tvk::stream_open(handle, path.c_str(), 1, status);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(status, tvk::kNoMemory);
    tvk::stream_close(42, status);
    EXPECT_EQ(status, 0);
    tvk::stream_close(42, status);
    EXPECT_EQ(status, tvk::kBadUnit);  // an empty entry
    tvk::stream_open(handle, path.c_str(), 1, status);
    EXPECT_EQ(handle, 42);

    // The table is full again here, yet these failures get their own codes: the mode and the file
    // are checked before a free slot is looked for.
    tvk::stream_open(handle, path.c_str(), 4, status);
    EXPECT_EQ(status, tvk::kInvalidOperation);
    tvk::stream_open(handle, dir.file("missing").c_str(), 1, status);
    EXPECT_EQ(status, tvk::kNotOpen);
    tvk::stream_open(handle, dir.file("no/dir").c_str(), 2, status);
    EXPECT_EQ(status, tvk::kCreationFailed);
    EXPECT_EQ(handle, -1);
    tvk::stream_write_line(100, "x", status);
    EXPECT_EQ(status, tvk::kBadUnit);
    tvk::stream_write_line(-1, "x", status);
    EXPECT_EQ(status, tvk::kBadUnit);
}

TEST_F(StreamTable, LinesEndWithCrLf) {
    std::string path = dir.file("w.txt");
    int h = 0, status = 0;
    tvk::stream_open_f(h, path + "      ", 2, status);
    ASSERT_EQ(status, 0);
    // Trailing blanks are dropped, but a text of blanks keeps one: five blanks become one, "ab  "
    // becomes "ab".
    tvk::stream_write_line_f(h, "     ", status);
    tvk::stream_write_line_f(h, "ab  ", status);
    tvk::stream_write_line(h, "c d", status);
    tvk::stream_close_f(h, status);
    EXPECT_EQ(testkit::read_file(path), " \r\nab\r\nc d\r\n");
    tvk::stream_open(h, path.c_str(), 3, status);
    tvk::stream_write_line(h, "more", status);
    tvk::stream_close(h, status);
    EXPECT_EQ(testkit::read_file(path), " \r\nab\r\nc d\r\nmore\r\n");
}

TEST_F(StreamTable, ReadingLines) {
    std::string path = dir.write("r.txt", "one\r\n" + std::string(1030, 'x') + "\ntwo\r\r\nlast");
    int h = 0, status = 0;
    tvk::stream_open(h, path.c_str(), 1, status);
    char text[8];
    tvk::stream_read_line_f(h, text, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(text, 8), "one     ");
    char line[2000];
    std::string long_text(1200, '?');
    // One read takes at most 1023 characters. Of the 1030 x's this one returns 1023 with kTooLong,
    // and the next returns the remaining 7. The caller's text is padded with blanks, so its last
    // non-blank is at index 1022.
    tvk::stream_read_line_f(h, std::span<char>(long_text), status);
    EXPECT_EQ(status, tvk::kTooLong);
    EXPECT_EQ(long_text.find_last_not_of(' '), 1022u);  // 1023 characters
    tvk::stream_read_line(h, line, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(line), std::string(7, 'x'));  // the rest of the line
    tvk::stream_read_line(h, line, status);
    EXPECT_EQ(std::string(line), "two");
    tvk::stream_read_line(h, line, status);
    EXPECT_EQ(status, tvk::kReadError);  // a last line without line end
    EXPECT_EQ(std::string(line), "last");
    tvk::stream_read_line(h, line, status);
    EXPECT_EQ(status, tvk::kEndOfFile);
    tvk::stream_close(h, status);

    // A line longer than the caller's text is reported.
    tvk::stream_open(h, path.c_str(), 1, status);
    char two[2];
    tvk::stream_read_line_f(h, two, status);
    EXPECT_EQ(status, tvk::kTooLong);
    EXPECT_EQ(std::string(two, 2), "on");
}

TEST(Dates, LocalDateAndTimeComeFromTheClock) {
    testkit::FakeClock clock(testkit::local_time(2001, 3, 5, 14, 7, 9));
    std::int32_t date[3], time[3];
    tvk::current_date_f(date);
    tvk::current_time_f(time);
    EXPECT_EQ(date[0], 5);
    EXPECT_EQ(date[1], 3);
    EXPECT_EQ(date[2], 2001);
    EXPECT_EQ(time[0], 14);
    EXPECT_EQ(time[1], 7);
    EXPECT_EQ(time[2], 9);
}

TEST(Constants, CodeClassesAndFlags) {
    std::int32_t v = 0;
    tvk::word_size_f(v);
    EXPECT_EQ(v, 4);
    tvk::constant_960_f(v);
    EXPECT_EQ(v, 960);
    tvk::constant_one_f(v);
    EXPECT_EQ(v, 1);
    const int classes[] = {0, 1, 2, 3, 3, 3, 3, 3, 3, 0, 1, 0};
    const int flags[] = {0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
    for (std::int32_t code = 0; code < 12; ++code) {
        // No code has class -1, so a call that leaves its output untouched fails.
        std::int32_t cls = -1;
        tvk::code_class_f(code, cls);
        EXPECT_EQ(cls, classes[code]) << code;
        EXPECT_EQ(tvk::code_flag_f(code), flags[code]) << code;
    }
}

}  // namespace
