/*
 * Checks how marks and literal arguments are read and how the names in them are looked up.
 * get_keyword splits a mark into name, toolpath, index, format and separator and returns the
 * offset just behind it; get_value turns a name into a typed value. expand_text and Get_A_Value
 * are then tried on environment marks and on whole arguments. Failures are compared as pairs of
 * codes caught by failure_of. In the types used here 3 is an integer, 4 a text, 1 and 2 are single
 * reals, and 5 holds three reals per element.
 */
#include "docgen/genmark.h"

#include <gtest/gtest.h>

#include "docgen/tests/genfixture.h"

namespace {

using gentest::failure_of;
using gentest::ints;
using gentest::reals;
using gentest::texts;

struct Marks : gentest::Generator {
    // The pointer belongs to the string in gen_state and is valid only until zone_dir changes, so
    // it is fetched anew for each call.
    const char* z() const { return gen_state().zone_dir.c_str(); }
};

TEST_F(Marks, MarkTable) {
    set_user_variable("N", ints({4}), VAR_TEMPLATE);
    set_user_variable("R", reals(2, {2.6f}), VAR_TEMPLATE);
    set_user_variable("W", ints({8}), VAR_TEMPLATE);
    set_user_variable("FR", reals(2, {6.25f}), VAR_TEMPLATE);
    // Toolpath 7 is the default: the cases expect it when a mark names no toolpath or names 0.
    gen_state().current_toolpath = 7;
    struct Case {
        const char* line;
        const char* name;
        const char* format;
        const char* separator;
        int toolpath, index;
        char unit;
        // Offset from the start of the line, not from the mark: in "x &X(3) y" the mark covers
        // offsets 2 to 6, so end is 7.
        std::size_t end;
    };
    // Mark names come back in upper case, a plain word keeps its case. Blanks inside arguments and
    // formats are dropped, so "1 2" is 12 and "0 6" is "06". Arguments may be variables: &N gives
    // toolpath 4, and &r, a real of 2.6, is rounded to index 3. A format variable that does not
    // exist leaves the default "*". After a $ mark the slash starts no format, so a path can
    // follow it directly.
    const Case cases[] = {
        {"&tp_diam rest", "&TP_DIAM", "*", " ", 7, 0, 0, 8},
        {"x &X(3) y", "&X", "*", " ", 3, 0, 0, 7},
        {"&X(,2)", "&X", "*", " ", 7, 2, 0, 6},
        {"&X(3,0)", "&X", "*", " ", 3, 0, 0, 7},
        {"&X(0)", "&X", "*", " ", 7, 0, 0, 5},
        {"&X( 1 2 , 3 )", "&X", "*", " ", 12, 3, 0, 13},
        {"&X(&N,&r)", "&X", "*", " ", 4, 3, 0, 9},
        {"&A/8.3m/.", "&A", "8.3", " ", 7, 0, 'm', 8},
        {"&A/5\"/", "&A", "5", " ", 7, 0, '"', 6},
        {"&A/[, ]/", "&A", "*", ", ", 7, 0, 0, 8},
        {"&A/[\\n\\t\\]\\x]/", "&A", "*", "\n\tx", 7, 0, 0, 14},
        {"&A/ 0 6 /", "&A", "06", " ", 7, 0, 0, 9},
        {"&A/-a/", "&A", "-A", " ", 7, 0, 0, 6},
        {"&A//", "&A", "*", " ", 7, 0, 0, 4},
        {"&A/&W/", "&A", "8", " ", 7, 0, 0, 6},
        {"&A/&FR/", "&A", "6.25", " ", 7, 0, 0, 7},
        {"&A/&NONE/", "&A", "*", " ", 7, 0, 0, 9},
        {"&(a b)", "&A B", "*", " ", 7, 0, 0, 6},
        {"&P.X,", "&P.X", "*", " ", 7, 0, 0, 4},
        {"$tvkhome/gendoc/head.txt", "$TVKHOME", "*", " ", 7, 0, 0, 8},
        {"  Plain rest", "Plain", "*", " ", 7, 0, 0, 7},
    };
    for (const Case& c : cases) {
        std::string name, format, separator;
        // No case expects -1, so a result that get_keyword failed to set would show.
        int toolpath = -1, index = -1;
        std::size_t end = get_keyword(c.line, 0, name, &format, &separator, &toolpath, index, z());
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(format, c.format) << c.line;
        EXPECT_EQ(separator, c.separator) << c.line;
        EXPECT_EQ(toolpath, c.toolpath) << c.line;
        EXPECT_EQ(index, c.index) << c.line;
        // The unit has no output argument; get_keyword leaves it in gen_state, where the next mark
        // overwrites it.
        EXPECT_EQ(gen_state().mark_unit, c.unit) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
    }
}

TEST_F(Marks, BadMarks) {
    // Bad or unclosed arguments give 13 and bad or unclosed formats give 14. The 20-digit number
    // is well formed but too large even for a signed 64-bit integer, so it has a pair of its own.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"&X(a)", {-31, 13}},
        {"&X(3", {-31, 13}},
        {"&X(1,b)", {-31, 13}},
        {"&X(12345678901234567890)", {-32, 12}},
        {"&A/B", {-31, 14}},
        {"&A/[x/", {-31, 14}},
        {"&A/8.3\n/", {-31, 14}},
    };
    for (const auto& [line, pair] : cases) {
        std::string name, format, separator;
        int toolpath = 0, index = 0;
        EXPECT_EQ(failure_of([&] { get_keyword(line, 0, name, &format, &separator, &toolpath, index, z()); }), pair)
            << line;
    }
}

TEST_F(Marks, LookupOrderAndFields) {
    gen_value p = reals(5, {1, 2, 3, 4, 5, 6});
    set_user_variable("P", p, VAR_TEMPLATE);
    gen_value v;
    get_value("P.X", z(), 1, v);
    EXPECT_EQ(v.type, 1);
    // The six numbers make two points, (1,2,3) and (4,5,6), and X takes the first of each.
    EXPECT_EQ(v.reals, (std::vector<float>{1, 4}));
    get_value("P.W", z(), 1, v);
    EXPECT_EQ(v.type, 5) << "no such field: the whole value";
    EXPECT_EQ(v.count, 2);
    get_value("P.X", nullptr, 1, v);
    EXPECT_EQ(v.type, 0) << "without a zone only the variables are searched";

    set_user_variable("P.X", texts({"mine"}), VAR_TEMPLATE);
    get_value("P.X", z(), 1, v);
    EXPECT_EQ(v.texts, std::vector<std::string>{"mine"}) << "a variable with a point comes first";

    set_user_variable("S", gentest::surface("part.srf", 0.5f, {1, 2, 3, 4}), VAR_TEMPLATE);
    get_value("S.COLOUR", z(), 1, v);
    // COLOUR is the last of the four integers given to the surface.
    EXPECT_EQ(v.ints, std::vector<int>{4});
    get_value("S.NAME", z(), 1, v);
    EXPECT_EQ(v.texts, std::vector<std::string>{"part.srf"});
    get_value("S.ALLOW", z(), 1, v);
    EXPECT_EQ(v.type, 1);
    set_user_variable("IJ", ints({1, 2, 3, 4}, 15), VAR_TEMPLATE);
    get_value("IJ.J", z(), 1, v);
    // Type 15 holds integers in pairs, here (1,2) and (3,4), and J takes the second of each.
    EXPECT_EQ(v.ints, (std::vector<int>{2, 4}));

    get_value("NOTHING", z(), 1, v);
    // An unknown name is no failure; the caller has to test for type 0.
    EXPECT_EQ(v.type, 0);
    tp_var_define_int("TP_MINE", 5);
    get_value("TP_MINE", z(), 1, v);
    EXPECT_EQ(v.ints, std::vector<int>{5}) << "toolpath variables after the table";
}

TEST_F(Marks, EnvironmentMarks) {
    testkit::ScopedEnv set("DOCGEN_DIR", "/opt/x");
    testkit::ScopedEnv unset("DOCGEN_UNSET", nullptr);
    std::string out;
    expand_text("$DOCGEN_DIR", out, 4000, z());
    EXPECT_EQ(out, "/opt/x");
    // An undefined environment variable fails the expansion instead of giving an empty text.
    std::pair<int, int> pair = failure_of([&] { expand_text("$DOCGEN_UNSET", out, 4000, z()); });
    EXPECT_EQ(pair, std::make_pair(-43, 39));
    EXPECT_EQ(gen_state().caller_text, "$DOCGEN_UNSET") << "the report names the mark";
}

TEST_F(Marks, LiteralArguments) {
    testkit::ScopedEnv set("DOCGEN_DIR", "/opt/x");
    struct Case {
        const char* line;
        int type;
        const char* text;  // the value as a text
        std::size_t end;
    };
    // Quoted digits are still a number. "1-2" gives 1 but the whole word is consumed, so end is 3.
    // A second point, as in "1.2.3", makes the word a text, and an unquoted word stops before "=".
    const Case cases[] = {
        {"12", 3, "12", 2},
        {"  -1.5 next", 2, "-1.5", 6},
        {"1-2", 3, "1", 3},
        {"\"12\" x", 3, "12", 4},
        {"ABC=3", 4, "ABC", 3},
        {"\"a b\"", 4, "a b", 5},
        {"1.2.3", 4, "1.2.3", 5},
        {"x$DOCGEN_DIR", 4, "/opt/x", 12},
        {"$DOCGEN_DIR/y", 4, "/opt/x/y", 13},
    };
    for (const Case& c : cases) {
        gen_value v;
        std::size_t end = Get_A_Value(c.line, 0, z(), v);
        ASSERT_EQ(v.type, c.type) << c.line;
        std::string text = v.type == 3 ? std::to_string(v.ints[0]) : v.type == 4 ? v.texts[0] : "";
        // Only one case is a real, so its value is written out here instead of being taken from
        // the text column.
        if (v.type == 2) EXPECT_FLOAT_EQ(v.reals[0], -1.5f);
        else EXPECT_EQ(text, c.text) << c.line;
        EXPECT_EQ(end, c.end) << c.line;
    }
    gen_value v;
    // Blanks alone and an empty pair of quotes both count as a missing argument.
    EXPECT_EQ(failure_of([&] { Get_A_Value("   ", 0, z(), v); }), std::make_pair(-31, 21));
    EXPECT_EQ(failure_of([&] { Get_A_Value("\"\"", 0, z(), v); }), std::make_pair(-31, 21));
    EXPECT_EQ(failure_of([&] { Get_A_Value(std::string(256, 'a'), 0, z(), v); }), std::make_pair(-32, 12))
        << "a literal that does not fit is refused";

    int n = 0;
    get_int_argument(" 7.9", 0, z(), n);
    // The fraction is cut off, not rounded, unlike the index of a mark, where 2.6 became 3.
    EXPECT_EQ(n, 7);
    get_int_argument("\"42\"", 0, z(), n);
    EXPECT_EQ(n, 42);
}

}  // namespace
