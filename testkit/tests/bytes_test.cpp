/*
 * Checks the byte builder by running the same writing step on a little-endian and a big-endian
 * builder and comparing the hex text of each with a literal.
 */
#include "testkit/bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each value in both orders, against bytes written out by hand: the builder must not follow the
// machine's order.
TEST(BytesTest, WritesEachWidthInTheOrderAsked) {
    struct Case {
        const char* name;
        std::function<void(testkit::Bytes&)> put;
        std::string little, big;
    };
    // The u8 value is wider than a byte on purpose: 0x1FE must keep only its low eight bits, FE.
    // Text and zero bytes have no order, so their two columns are equal.
    const Case cases[] = {
        {"u8", [](testkit::Bytes& b) { b.u8(0x1FE); }, "FE", "FE"},
        {"i16", [](testkit::Bytes& b) { b.i16(-2); }, "FE FF", "FF FE"},
        {"i32", [](testkit::Bytes& b) { b.i32(0x01020304); }, "04 03 02 01", "01 02 03 04"},
        {"f32", [](testkit::Bytes& b) { b.f32(1.0f); }, "00 00 80 3F", "3F 80 00 00"},
        {"f64", [](testkit::Bytes& b) { b.f64(-2.0); }, "00 00 00 00 00 00 00 C0", "C0 00 00 00 00 00 00 00"},
        {"raw and zeros", [](testkit::Bytes& b) { b.raw("TR").zeros(2); }, "54 52 00 00", "54 52 00 00"},
    };
    for (const Case& c : cases) {
        testkit::Bytes little(false), big(true);
        c.put(little);
        c.put(big);
        EXPECT_EQ(testkit::hex(little.str()), c.little) << c.name;
        EXPECT_EQ(testkit::hex(big.str()), c.big) << c.name;
    }
}

}  // namespace
