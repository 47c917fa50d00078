/*
 * Checks the byte-order loads and stores against bytes written out by hand, the layout check that
 * fields must pass, and the opening and closing of owned files. The machine's own order is found
 * at run time, so the same expected values serve on both kinds of machine.
 */
#include "foundation/byteorder.h"
#include "foundation/cfile.h"

#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace tvk {
namespace {

TEST(ByteOrder, LoadsAndStoresInBothOrders) {
    const unsigned char be[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    unsigned char native[8];
    std::uint64_t v64 = 0x0102030405060708ull;
    std::memcpy(native, &v64, 8);
    bool little = native[0] == 0x08;
    // Big-endian bytes read as swapped on a little-endian machine, and as native on a big-endian one.
    EXPECT_EQ(load_u64(be, little), 0x0102030405060708ull);
    EXPECT_EQ(load_u32(be, little), 0x01020304u);
    EXPECT_EQ(load_u16(be, little), 0x0102u);
    // Read unswapped, these bytes are 0xfeff or 0xfffe depending on the machine, so the signed
    // load is compared with the unsigned one, not with a constant.
    EXPECT_EQ(load_i16("\xff\xfe", false), static_cast<std::int16_t>(load_u16("\xff\xfe", false)));

    unsigned char out[8] = {};
    store_u32(out, 0x01020304u, little);
    EXPECT_EQ(0, std::memcmp(out, be, 4));
    store_f64(out, -2.5, true);
    EXPECT_EQ(load_f64(out, true), -2.5);
    store_f32(out, 3.25f, false);
    EXPECT_EQ(load_f32(out, false), 3.25f);
    store_i64(out, -7, true);
    EXPECT_EQ(load_i64(out, true), -7);
}

TEST(ByteOrder, TilesNeedsContiguousFieldsEndingAtTheTotal) {
    static_assert(tiles({{0, 4}, {4, 2}, {6, 2}}, 8));
    EXPECT_FALSE(tiles({{0, 4}, {5, 3}}, 8));  // gap
    EXPECT_FALSE(tiles({{0, 4}, {3, 5}}, 8));  // overlap
    EXPECT_FALSE(tiles({{0, 4}, {4, 2}}, 8));  // short of the total
}

TEST(CFile, CloseReportsAndEmptyOwnerClosesFine) {
    testkit::TempDir dir;
    std::string path = dir.file("f.txt");
    UniqueFile f = open_file(path.c_str(), "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fputs("x", f.get()) >= 0, true);
    EXPECT_TRUE(close_file(f));
    EXPECT_FALSE(f);
    // The first close has emptied the owner; closing it again must still count as success.
    EXPECT_TRUE(close_file(f));
    EXPECT_FALSE(open_file(dir.file("missing/f").c_str(), "rb"));
}

}  // namespace
}  // namespace tvk
