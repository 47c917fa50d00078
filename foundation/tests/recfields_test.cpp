/*
 * Checks the calls that write and read whole records of direct-access files as lists of typed
 * fields. The format string given at opening fixes the kind and order of the fields, and each list
 * has to match it. Both tests write, close and open the file again for reading, so they compare
 * what really reached it. The status is passed through runs of calls and checked after them.
 */
#include "foundation/recfields.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/recfile.h"
#include "foundation/recitem.h"
#include "foundation/tvkerr.h"
#include "testkit/testkit.h"

namespace {

class RecFields : public ::testing::Test {
protected:
    // Neither test closes the handle it reads with, so the reset has to drop it before the next
    // test.
    void TearDown() override { tvk::fb_reset(); }
    testkit::TempDir dir;
};

TEST_F(RecFields, SeventyCharacterRecordsRoundTripWithoutNul) {
    std::string path = dir.file("batch.inf");
    int h = 0, status = 0;
    tvk::fb_open_direct(h, path, 2, "70C", status);
    std::string a(70, 'a'), b(70, 'b');
    // A different last character shows whether the 70th byte is kept and not given up for a NUL.
    a[69] = 'Z';
    tvk::fb_write_record(h, 1, status, {{std::span<char>(b)}});
    tvk::fb_write_record(h, 2, status, {{std::span<char>(b)}});
    // Record 6 of a 2-record file: records 3 to 5 become empty records, not copies of record 6.
    tvk::fb_write_record(h, 6, status, {{std::span<char>(a)}});
    int count = 0;
    tvk::fb_count_records_f(h, count, status);
    EXPECT_EQ(count, 6);
    ASSERT_EQ(tvk::fb_close(h), 0);
    ASSERT_EQ(status, 0);

    tvk::fb_open_direct(h, path, 1, "70C", status);
    char out[71];
    // A guard behind the 70 bytes: a terminating NUL or a longer read would overwrite it.
    out[70] = '#';
    tvk::fb_read_record(h, 6, status, {{std::span<char>(out, 70)}});
    EXPECT_EQ(std::string(out, 70), a);
    EXPECT_EQ(out[70], '#');
    for (int n = 3; n <= 5; ++n) {
        tvk::fb_read_record(h, n, status, {{std::span<char>(out, 70)}});
        // An empty record reads back as asterisks in a character field.
        EXPECT_EQ(std::string(out, 70), std::string(70, '*')) << n;
    }
    ASSERT_EQ(status, 0);

    // Above the count: -23 and the current record stays.
    int before = 0, after = 0;
    tvk::fb_record_number_f(h, before, status);
    tvk::fb_read_record(h, 7, status, {{std::span<char>(out, 70)}});
    EXPECT_EQ(status, tvk::kEndOfFile);
    tvk::fb_record_number_f(h, after, status);
    EXPECT_EQ(after, before);
}

TEST_F(RecFields, MixedRecordsAndRecordZero) {
    std::string path = dir.file("mixed.bas");
    int h = 0, status = 0;
    tvk::fb_open_direct(h, path, 2, "4C,I,2R,L", status);
    char name[4] = {'n', 'a', 'm', 'e'};
    std::int32_t i = 7, flag = 3;
    float x = 1.5f, y = -2.0f;
    // Five fields for "4C,I,2R,L": the 2R takes two of them, x and y.
    std::vector<tvk::FbField> fields = {std::span<char>(name), &i, &x, &y, &flag};
    tvk::fb_write_record(h, 1, status, fields);
    i = 99;
    // Record 0 is a record of its own; writing 99 there leaves the 7 in record 1.
    tvk::fb_write_record(h, 0, status, fields);
    tvk::fb_close(h);
    ASSERT_EQ(status, 0);

    tvk::fb_open_direct(h, path, 1, "4C,I,2R,L", status);
    char name2[4] = {};
    std::int32_t i2 = 0, flag2 = 0;
    float x2 = 0, y2 = 0;
    std::vector<tvk::FbField> back = {std::span<char>(name2), &i2, &x2, &y2, &flag2};
    tvk::fb_read_record(h, 1, status, back);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::string(name2, 4), "name");
    EXPECT_EQ(i2, 7);
    EXPECT_EQ(y2, -2.0f);
    // The logical field was written as 3 and comes back as 1: only zero or not zero is kept.
    EXPECT_EQ(flag2, 1);
    // The items can be taken again from the start of the record.
    char first = 0;
    tvk::fb_get_char_f(first);
    EXPECT_EQ(first, 'n');

    tvk::fb_read_record(h, 0, status, back);
    EXPECT_EQ(i2, 99);
    int number = -1;
    tvk::fb_record_number_f(h, number, status);
    EXPECT_EQ(number, 0);

    // A field of the wrong kind is refused before anything is read.
    std::vector<tvk::FbField> wrong = {std::span<char>(name2), &x2, &x2, &y2, &flag2};
    // The second field is a float where the format wants an integer.
    tvk::fb_read_record(h, 1, status, wrong);
    EXPECT_EQ(status, tvk::kInvalidType);
}

}  // namespace
