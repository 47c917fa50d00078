/*
 * Checks how marks such as &D/6.2/ become text, with a table of exact results, formats that are no
 * width and precision, and random formats. mark() joins the two steps: get_keyword splits a mark
 * into name, format, separator, toolpath and index, and format_value writes the value. Only the
 * name is handed on, so a variable has to be set before its mark is formatted. DISPLAY_UNIT
 * changes the results as well, which is why it is set after the table has been checked.
 */
#include "docgen/genformat.h"

#include <gtest/gtest.h>

#include <random>

#include "docgen/genmark.h"
#include "docgen/tests/genfixture.h"

namespace {

using gentest::ints;
using gentest::reals;
using gentest::texts;

struct Formatting : gentest::Generator {
    // The text of the first mark of the line, read and formatted as a text line does.
    std::string mark(const std::string& line) {
        std::string name, format, separator, out;
        int toolpath = 0, index = 0;
        get_keyword(line, 0, name, &format, &separator, &toolpath, index, gen_state().zone_dir.c_str());
        format_value(name, format, separator, gen_state().zone_dir.c_str(), toolpath, index, out);
        return out;
    }
    void set(const char* name, const gen_value& v) { set_user_variable(name, v, VAR_TEMPLATE); }
};

TEST_F(Formatting, MarksAndFormatsAgainstTheirText) {
    testkit::write_file(zone + "/workzone.dat", "1:model\n");  // a work zone without toolpaths
    set("D", reals(1, {12.5f}));
    set("N", reals(1, {-12.34f}));
    set("R", reals(2, {2.7f}));
    set("I", ints({42}));
    set("M", ints({-42}));
    set("L", ints({1, 2, 3}));
    set("T", texts({"abcdef"}));
    set("S", texts({"one two three"}));
    set("C", reals(5, {1, -2, 3}));
    set("IJ", ints({3, 4}, 15));
    set("W", ints({7}));
    set("B", gentest::ppercage({1, 4, 2, 5, 3, 6}, 9));
    set("F", gentest::surface("face", 0.5f, {1, 2, 3, 4}));

    // For a real, the width counts the places before the point: 6.2 gives 6 + 1 + 2 = 9
    // characters, and -12.34 under 2.2 is cut to 5. For an integer, the precision is the least
    // number of digits, so -42 under 5.3 is -042. A text is first cut to the width and then broken
    // into rows of the precision: 9.5 keeps "one two t" and makes three rows of 5. An index past
    // the end gives the last item, and a width may itself be a mark, as in &D/&W/.
    const std::pair<const char*, const char*> cases[] = {
        {"&D/6.2\"/", "     0.49"},
        {"&D/6.2/", "    12.50"},
        {"&D", "12.500000"},
        {"&N/2.2/", "-12.3"},
        {"&N/2.1/", " -12"},
        {"&N/3.2/", "-12.34"},
        {"&R/5/", "    3"},
        {"&R/5.0/", "    2"},
        {"&I/05/", "00042"},
        {"&I/+5/", "  +42"},
        {"&I/-5/", "42   "},
        {"&M/05/", "  -42"},
        {"&M/5.3/", " -042"},
        {"&L", "1 2 3"},
        {"&L/[, ]/", "1, 2, 3"},
        {"&L(,2)", "2"},
        {"&L(,9)", "3"},
        {"&T/8/", "abcdef  "},
        {"&T/3/", "abc"},
        {"&T/10.4[\\n]/", "abcd\nef  \n    "},
        {"&S(,2)", "two"},
        {"&S/15.5[|]/", "one  |two  |three"},
        {"&S/9.5[|]/", "one  |two  |t    "},
        {"&C", "1.000000 -2.000000 3.000000"},
        {"&C/5/", "    1   -2     3"},
        {"&C/4.1/", "   1.0   -2.0    3.0"},
        {"&IJ", "3 4"},
        {"&IJ/3/", "  3   4"},
        {"&B", "9 1.000000 2.000000 3.000000 4.000000 5.000000 6.000000"},
        {"&B/2.0/", " 9  1  2  3  4  5  6"},
        {"&F", "1 face 0.500000 2 3 4"},
        {"&F/2.1/", " 1 face  0.5  2  3  4"},
        {"&D/&W/", "     12"},
        {"&Foo", "&foo"},
        {"&WZ_TPLIST", ""},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(mark(line), expected) << line;

    // The inch sign divides by 25.4, so 12.5 prints as 0.49.
    set_user_variable("DISPLAY_UNIT", texts({"\""}), VAR_TEMPLATE);
    EXPECT_EQ(mark("&D/6.2/"), "     0.49") << "the display unit";
    EXPECT_EQ(mark("&D/6.2m/"), "    12.50") << "the mark's letter over the display unit";
    // The m does not bring back 1, -2 and 3 here: they are still divided by 25.4, giving 0.04,
    // -0.08 and 0.12 before rounding.
    EXPECT_EQ(mark("&C/4.1m/"), "   0.0   -0.1    0.1") << "a coord follows the display unit only";
}

TEST_F(Formatting, FormatsThatAreNotWidthAndPrecisionPrintAsPlain) {
    set("I", ints({42}));
    set("D", reals(2, {1.5f}));
    set("B", gentest::ppercage({0, 0, 0, 0, 0, 0}, 7));
    for (const char* format : {"S", "N", "5S", "5.2X", "%", "'5", "5.2.1", "L5", "*5"}) {
        std::string line = std::string("&I/") + format + "/";
        EXPECT_EQ(mark(line), "42") << line;
        EXPECT_EQ(mark(std::string("&D/") + format + "/"), "1.500000") << format;
        // Only the leading type and its separator are compared; the six reals after it are left
        // out.
        EXPECT_EQ(mark(std::string("&B/") + format + "/").substr(0, 2), "7 ") << format;
    }
    // Widths and precisions are held to 3999.
    EXPECT_EQ(mark("&I/99999999999/").size(), 3999u);
    // One digit, the point and 3999 decimals.
    EXPECT_EQ(mark("&D/1.99999999/").size(), 1u + 1 + 3999);
    // The precision alone sets the length here, as zeros fill the integer up to 3999 digits.
    EXPECT_EQ(mark("&I/1.99999/").size(), 3999u);
}

TEST_F(Formatting, RandomFormatsNeverBreakTheFormatter) {
    set("I", ints({-7, 8}));
    set("D", reals(1, {-3.25f, 1e30f}));
    set("T", texts({"a word or two", ""}));
    set("C", reals(5, {1, -2, 3}));
    set("IJ", ints({3, 4}, 15));
    std::mt19937 random(30);
    // The alphabet includes %, *, s and n, which would make a printf call look for arguments it
    // was not given if they reached it unfiltered.
    const std::string alphabet = "0123456789.-+ #*%sSdnmx[]\\\"&$/,";
    for (int round = 0; round < 3000; ++round) {
        std::string format;
        for (int n = static_cast<int>(random() % 12); n > 0; --n) format += alphabet[random() % alphabet.size()];
        for (const char* name : {"&I", "&D", "&T", "&C", "&IJ"}) {
            std::string out;
            try {
                format_value(name, format, " ", gen_state().zone_dir.c_str(), 1, static_cast<int>(random() % 3), out);
            } catch (const geninfo_failure&) {
            }
            // Three coordinates of 3999 + 1 + 3999 characters with two separators come to 23999,
            // so the bound leaves room for the longest coord and still catches runaway output.
            EXPECT_LT(out.size(), 40000u) << name << " /" << format << "/";
        }
    }
}

}  // namespace
