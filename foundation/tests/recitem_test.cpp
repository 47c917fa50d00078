/*
 * Checks the typed item calls that fill and empty the current record: how items form groups, how
 * strings are trimmed and padded, and which limits are enforced. Most sequential tests write one
 * record through a callback, reopen the file and read the items back in the same order. The direct
 * tests put items against a fixed format or into record 0. Errors arrive in the fixture's status,
 * which the tests clear before they check the next call.
 */
#include "foundation/recitem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/recfile.h"
#include "foundation/recslot.h"
#include "foundation/tvkerr.h"
#include "testkit/testkit.h"

namespace {

class RecItems : public ::testing::Test {
protected:
    void TearDown() override { tvk::fb_reset(); }

    // Writes one sequential record through `put` and opens it again for reading.
    template <typename Put>
    int write_then_read(Put put) {
        path = dir.file("items.inf");
        int h = 0;
        status = 0;
        tvk::fb_open_sequential(h, path, 2, status);
        tvk::fb_next_record_f(h, status);
        put();
        // The close writes the pending record, so its result tells whether the write worked. The
        // status is cleared before the reopen, so a callback that expects an error has to check it
        // itself.
        int rc = tvk::fb_close(h);
        if (rc != 0) return rc;
        h = 0;
        status = 0;
        tvk::fb_open_sequential(h, path, 1, status);
        tvk::fb_read_current(h, status);
        return status;
    }

    testkit::TempDir dir;
    std::string path;
    // A member and not a local, because item calls made after write_then_read has returned still
    // report through it.
    int status = 0;
};

TEST_F(RecItems, GroupsAreConsumedInOrderAndChecked) {
    ASSERT_EQ(write_then_read([] {
                  const float two[] = {1.5f, 2.5f};
                  tvk::fb_put_reals_f(two);
                  tvk::fb_put_int_f(3);
              }),
              0);
    float r[3];
    // A refused get consumes nothing: both reals can still be read one by one afterwards.
    tvk::fb_get_reals_f(std::span<float>(r, 3));  // three from a group of two
    EXPECT_EQ(status, tvk::kInvalidType);
    status = 0;
    tvk::fb_get_real_f(r[0]);
    tvk::fb_get_real_f(r[1]);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r[1], 2.5f);
    std::int32_t i = 0;
    tvk::fb_get_int_f(i);
    EXPECT_EQ(i, 3);
    tvk::fb_get_int_f(i);  // no group left
    EXPECT_EQ(status, tvk::kDataFileError);
}

TEST_F(RecItems, Strings) {
    ASSERT_EQ(write_then_read([this] {
                  // The limit of 255 applies to the buffer and not to the trimmed text, so these 3
                  // characters in a buffer of 300 are refused and not stored. The next buffer has
                  // 9 + 246 = 255 characters and just fits.
                  tvk::fb_put_string_f(std::string(300, ' ').replace(0, 3, "abc"));  // buffer over 255
                  EXPECT_EQ(status, tvk::kOverrun);
                  std::string padded = "kept text" + std::string(246, ' ');
                  tvk::fb_put_string_f(padded);
                  tvk::fb_put_string_f("0123456789");
                  tvk::fb_put_char_f('Z');
              }),
              0);
    char text[12];
    tvk::fb_get_string_f(text);
    EXPECT_EQ(std::string(text, 12), "kept text   ");
    char six[6];
    status = 0;
    // The text is cut to the 6 characters that fit, and the overrun is reported.
    tvk::fb_get_string_f(six);
    EXPECT_EQ(status, tvk::kOverrun);
    EXPECT_EQ(std::string(six, 6), "012345");
    char c = 0;
    status = 0;
    tvk::fb_get_char_f(c);  // the next get starts after the whole string
    EXPECT_EQ(status, 0);
    EXPECT_EQ(c, 'Z');
}

TEST_F(RecItems, LogicalsKeepOnlyTheLowestBit) {
    ASSERT_EQ(write_then_read([this] {
                  tvk::fb_put_ints_f({});  // an empty array opens no group
                  EXPECT_EQ(status, 0);
                  // 2 is even and comes back as 0, 3 is odd and comes back as 1.
                  const std::int32_t values[] = {2, 3, 0, 1};
                  tvk::fb_put_logicals_f(values);
              }),
              0);
    std::int32_t back[4] = {9, 9, 9, 9};
    tvk::fb_get_ints_f({});
    EXPECT_EQ(tvk::fb_current_slot()->descriptor, "004L ");
    tvk::fb_get_logicals_f(back);
    EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{0, 1, 0, 1}));
}

TEST_F(RecItems, LongArraysSpanGroupsOfOneLetter) {
    std::vector<float> values(1500);
    // Multiples of one half are exact in a float, so the comparison below can be exact.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) * 0.5f;
    ASSERT_EQ(write_then_read([&] { tvk::fb_put_reals_f(values); }), 0);
    EXPECT_EQ(tvk::fb_current_slot()->descriptor, "999R 501R ");
    std::vector<float> back(1500);
    // One get covers both groups, 999 + 501 = 1500 reals, so a caller need not know about the
    // split.
    tvk::fb_get_reals_f(back);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(back, values);
}

TEST_F(RecItems, ThirteenGroupsAreRefused) {
    path = dir.file("g.inf");
    int h = 0;
    tvk::fb_open_sequential(h, path, 2, status);
    tvk::fb_next_record_f(h, status);
    // Alternating two types keeps neighbouring items from joining, so every put opens a group. The
    // thirteenth is accepted here and refused only when the record is written.
    for (int g = 0; g < 13; ++g) g % 2 ? tvk::fb_put_int_f(g) : tvk::fb_put_char_f('c');
    EXPECT_EQ(status, 0);
    tvk::fb_next_record_f(h, status);  // writing the 13-group record
    EXPECT_EQ(status, tvk::kSyntaxError);
    tvk::fb_close(h);
    EXPECT_EQ(testkit::read_file(path).size(), 160u);

    // Already the put that would open a 14th group fails.
    h = 0;
    status = 0;
    tvk::fb_open_sequential(h, path, 2, status);
    tvk::fb_next_record_f(h, status);
    for (int g = 0; g < 14; ++g) g % 2 ? tvk::fb_put_int_f(g) : tvk::fb_put_char_f('c');
    EXPECT_EQ(status, tvk::kSyntaxError);
}

TEST_F(RecItems, DirectRecordsFollowTheirFormat) {
    int h = 0;
    tvk::fb_open_direct(h, dir.file("d.bas"), 2, "2I,R", status);
    tvk::fb_next_record_f(h, status);
    const std::int32_t three[] = {1, 2, 3};
    tvk::fb_put_ints_f(three);  // the group holds two
    EXPECT_EQ(status, tvk::kOverrun);
    status = 0;
    tvk::fb_put_real_f(1.0f);  // the group in use is I
    EXPECT_EQ(status, tvk::kInvalidType);
    status = 0;
    tvk::fb_write_record_at_f(h, 0, status);
    // 33 * 4 = 132 bytes against the 128 of record 0. The format's group of two does not apply
    // there.
    std::vector<std::int32_t> record0(33, 1);
    tvk::fb_put_ints_f(record0);  // 132 bytes do not fit record 0
    EXPECT_EQ(status, tvk::kDataFileError);
}

// Record 0 follows neither the format nor its size: 34 characters go in although a record holds
// 10. It also takes a string item, a type that direct formats refuse.
TEST_F(RecItems, RecordZeroHoldsItsStringsWhateverTheRecordSize) {
    int h = 0;
    tvk::fb_open_direct(h, dir.file("z.bas"), 2, "10C", status);
    tvk::fb_write_record_at_f(h, 0, status);
    const std::string owner = "a text longer than a record of ten";
    tvk::fb_put_string_f(owner);
    ASSERT_EQ(tvk::fb_close(h), 0);
    ASSERT_EQ(status, 0);
    h = 0;
    tvk::fb_open_direct(h, dir.file("z.bas"), 1, "10C", status);
    tvk::fb_read_record_at_f(h, 0, status);
    std::vector<char> text(40, '?');
    tvk::fb_get_string_f(text);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(text.begin(), text.end()), owner + std::string(40 - owner.size(), ' '));
    tvk::fb_close(h);
}

}  // namespace
