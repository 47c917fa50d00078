/*
 * Checks that the numtext functions read and write numbers as the C library does. The scanners
 * report success as a bool and move a position past what they have read, so both the value and the
 * stopping place are compared.
 */
#include "model/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The tests run in the C locale, where sscanf and printf are the reference. Left out: "1e" and "0x",
// where the C library's one-character push-back consumes or refuses what no number completes.
TEST(NumberText, ScanAgreesWithTheCLibrary) {
    const char* inputs[] = {"1",     " \t\n-2.5",  "+3.", ".5",     "1e3",    "1.5.3", "-",
                            "- 5",   "+-5",        "x",   "",       "nan",    "-inf", "1e60", "1e-60",
                            "0x1p3", "7,5", "12abc",  "\r\n4",  "-0",   "3e+2", "0X10"};
    for (const char* text : inputs) {
        float expected = -1, got = -1;
        int n = 0;
        // %n stores the number of characters consumed and does not count as a match, so success is
        // 1, while a mismatch gives 0 and an empty text EOF. For "1.5.3" the scan stops after
        // three characters, and pos must agree.
        int matched = std::sscanf(text, "%f%n", &expected, &n);
        std::size_t pos = 0;
        bool ok = numtext::scan_float(text, pos, got);
        EXPECT_EQ(ok, matched == 1) << "'" << text << "'";
        if (!ok || matched != 1) continue;
        EXPECT_EQ(pos, static_cast<std::size_t>(n)) << "'" << text << "'";
        // NaN is unequal even to itself, so it needs a check of its own.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << text;
        } else {
            EXPECT_EQ(got, expected) << "'" << text << "'";
        }
    }
}

TEST(NumberText, IntegersAndFixedForms) {
    struct {
        const char* text;
        bool ok;
        int value;
    } ints[] = {{"0", true, 0}, {" 12x", true, 12}, {"-3", true, -3}, {"+4", true, 4}, {"a", false, 0}, {"", false, 0}};
    for (const auto& c : ints) {
        int v = 0;
        std::size_t pos = 0;
        EXPECT_EQ(numtext::scan_int(c.text, pos, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // The second argument is the number of decimals and the third the minimum width: 1.5 gives six
    // blanks and "1.5000". Without them the form is that of %f, six decimals and no padding.
    for (double v : {0.0, -0.0, 1.5, -1234.56789, 1e10, 0.00004, 123456.5}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%12.4f", v);
        EXPECT_EQ(numtext::fixed(v, 4, 12), expected) << v;
        std::snprintf(expected, sizeof expected, "%f", v);
        EXPECT_EQ(numtext::fixed(v), expected) << v;
    }
}

}  // namespace
