#include "docgen/gencmds.h"

#include <gtest/gtest.h>

#include "docgen/genrun.h"
#include "docgen/tests/genfixture.h"

namespace {

using gentest::ints;
using gentest::reals;
using gentest::texts;

struct Control : gentest::Generator {
    Control() { gen_state().silent = 1; }
    // The text of the template, with its line ends as LF; "!" and the code on failure.
    std::string run(const std::string& templ) {
        gen_state().in_context = true;  // keeps the variables the test set
        gen_state().predefined_built = true;
        char buffer[2000] = "";
        geninfo_text_to_buffer(templ.c_str(), zone.c_str(), buffer, sizeof buffer);
        gen_state().in_context = false;
        if (!geninfo_last_error().empty()) return "!";
        std::string out;
        for (const char* p = buffer; *p; ++p)
            if (*p != '\r') out += *p;
        return out;
    }
    void set(const char* name, const gen_value& v) { set_user_variable(name, v, VAR_TEMPLATE); }
};

TEST_F(Control, IfTable) {
    set("N", texts({"3"}));
    set("Z", texts({"03"}));
    set("M", ints({3}));
    set("E", texts({""}));
    set("S", texts({"abcd"}));
    set("T", texts({"zz"}));
    set("D", reals(1, {2.5f}));
    set("P", reals(5, {12.5f, 12.5f, 12.5f}));
    set("Q", reals(5, {12.5f, 1.0f, 12.5f}));
    set("R", reals(2, {3.5f}));
    struct Case {
        const char* test;
        const char* expected;  // "y", "n" or "!"
    } cases[] = {
        {"&N == 3", "y"},   {"&Z == 3", "n"},   {"&Z == &M", "y"},  {"&E", "y"},
        {"&UNDEFINED_31", "n"}, {"&S > &T", "y"},  {"&T > &S", "n"},  {"&D == &S", "!"},
        {"&P == 12.5", "y"}, {"&Q == 12.5", "n"}, {"&M >= 3", "y"},  {"&M =< 2", "n"},
        {"&R == 3.5", "y"}, {"&M <> 3", "!"},   {"&D == 2.5", "y"}, {"&M != \"3\"", "n"},
        {"$TVKZONE", "y"},  {"$NO_SUCH_VAR_31", "n"}, {"$NO_SUCH_VAR_31 == abc", "!"}, {"plain", "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        const std::string out = run(std::string("IF ") + c.test + "\ny\nELSE\nn\nENDIF\n");
        EXPECT_EQ(out, std::string(c.expected) + (c.expected[0] == '!' ? "" : "\n"));
    }
}

TEST_F(Control, SkippedRegionsAndLimits) {
    // A skipped IF neither evaluates nor checks its operands; its ELSE and ENDIF still match it.
    EXPECT_EQ(run("IF $NO_SUCH_VAR_31\nIF plain\nSTRTIME X\nELSE\nno\nENDIF\nELSE\nyes\nENDIF\n"), "yes\n");
    std::string nested;
    for (int i = 0; i < 49; ++i) nested += "IF $TVKZONE\n";
    nested += "deep\n";
    for (int i = 0; i < 49; ++i) nested += "ENDIF\n";
    EXPECT_EQ(run(nested), "deep\n");
    EXPECT_EQ(run("IF $TVKZONE\n" + nested + "ENDIF\n"), "!");
    EXPECT_NE(geninfo_last_error(), "");
    for (const char* bad : {"ENDIF\n", "ELSE\n", "IF $TVKZONE\nELSE\nELSE\nENDIF\n", "IF $TVKZONE\n", "ENDDO\n",
                            "DO &X IN &L\n", "CASE 1\n", "NOCASE\n", "ENDSWITCH\n"}) {
        SCOPED_TRACE(bad);
        set("L", ints({1}));
        EXPECT_EQ(run(bad), "!");
    }
}

TEST_F(Control, Loops) {
    set("L", ints({5, 8, 9}));
    gen_state().current_toolpath = 2;
    EXPECT_EQ(run("DO &T IN &L\nv &T\nENDDO\nafter\n"), "v 5\nv 8\nv 9\nafter\n");
    EXPECT_EQ(user_variable_class("T"), VAR_FREE);
    set("W", texts({"a", "b"}));
    EXPECT_EQ(run("DO &A IN &W\nDO &B IN &L\n&A&B\nENDDO\nENDDO\n"), "a5\na8\na9\nb5\nb8\nb9\n");
    // A list without values skips the body and its nested commands; the variable is never made.
    set("EMPTY", texts({}));
    EXPECT_EQ(run("DO &X IN &EMPTY\nbody\nDO &Y IN &L\nSTRTIME X\nENDDO\nENDDO\nend\n"), "end\n");
    EXPECT_EQ(user_variable_class("X"), VAR_FREE);
    EXPECT_EQ(gen_state().current_toolpath, 2);
    // In a template file too: the loop goes back in the file.
    const std::string templ = dir.str() + "/loop.txt";
    testkit::write_file(templ, "DO &T IN &L\r\n&T\r\nENDDO\r\n");
    char buffer[64];
    gen_state().in_context = true;
    geninfo_to_buffer(templ.c_str(), zone.c_str(), buffer, sizeof buffer);
    gen_state().in_context = false;
    EXPECT_STREQ(buffer, "5\r\n8\r\n9\r\n");
}

TEST_F(Control, Switches) {
    const std::string templ = "SWITCH &V\nCASE 2\ntwo\nCASE 3 \nthree\nNOCASE\nother\nENDSWITCH\n";
    set("V", ints({3}));
    EXPECT_EQ(run(templ), "three\n");
    set("V", ints({7}));
    EXPECT_EQ(run(templ), "other\n");
    set("V", ints({2}));
    EXPECT_EQ(run(templ), "two\n");
    set("V", reals(2, {3.5f}));
    EXPECT_EQ(run("SWITCH &V\nCASE 3.5\nyes\nENDSWITCH\n"), "yes\n");
    set("V", texts({"abc"}));
    EXPECT_EQ(run("SWITCH &V\nCASE \"abc\"\nyes\nNOCASE\nno\nENDSWITCH\n"), "yes\n");
    // Without a value no branch runs; a SWITCH inside an inactive branch opens a record all the same.
    EXPECT_EQ(run("SWITCH &NONE_31\nCASE 1\na\nNOCASE\nb\nENDSWITCH\nend\n"), "end\n");
    set("V", ints({1}));
    EXPECT_EQ(run("SWITCH &V\nCASE 2\nSWITCH &V\nCASE 1\nx\nENDSWITCH\nCASE 1\ny\nENDSWITCH\n"), "y\n");
    EXPECT_EQ(run("SWITCH &V\nCASE\nENDSWITCH\n"), "!");
}

TEST_F(Control, ValueComparison) {
    using gentest::ppercage;
    using gentest::surface;
    const char* z = zone.c_str();
    // 0 when the test holds; the ordering operators compare the lengths of texts.
    EXPECT_EQ(test_int(0, 3, 3), 0);
    EXPECT_EQ(test_int(7, 4, 3), 1);
    EXPECT_EQ(test_real(5, 2.5, 2.5), 0);
    EXPECT_EQ(test_string(2, "zz", "abc", z), 1);
    EXPECT_EQ(test_string(3, "zz", "abc", z), 0);
    EXPECT_EQ(test_string(0, "Abc", "abc", z), 1);
    EXPECT_EQ(gentest::failure_of([] { test_int(8, 1, 1); }), std::make_pair(-31, 4));
    set("A", texts({"x"}));
    EXPECT_EQ(test_string(0, "&A", "x", z), 0);  // marks expanded first

    struct Case {
        const char* what;
        gen_value a, b;
        int op, expected;
    } cases[] = {
        {"ints", ints({1, 2}), ints({1, 2}), 0, 1},
        {"one element differs", ints({1, 2}), ints({1, 3}), 0, 0},
        {"counts differ", ints({1}), ints({1, 1}), 0, 0},
        {"types differ", ints({1}), reals(2, {1.0f}), 0, 0},
        {"no type", gen_value(), gen_value(), 0, 0},
        {"every element", ints({2, 3}), ints({1, 1}), 2, 1},
        {"coords", reals(5, {1, 2, 3}), reals(5, {1, 2, 3}), 0, 1},
        {"one coordinate", reals(5, {1, 2, 3}), reals(5, {1, 2, 4}), 0, 0},
        {"2_int", ints({1, 2}, 15), ints({1, 2}, 15), 0, 1},
        {"2_int second", ints({1, 2}, 15), ints({1, 5}, 15), 0, 0},
        {"ppercage", ppercage({0, 1, 0, 1, 0, 1}, 2), ppercage({0, 1, 0, 1, 0, 1}, 2), 0, 1},
        {"ppercage type", ppercage({0, 1, 0, 1, 0, 1}, 2), ppercage({0, 1, 0, 1, 0, 1}, 3), 0, 0},
        {"surface", surface("S1", 0.5f, {1, 2, 3, 4}), surface("S1", 0.5f, {1, 2, 3, 4}), 0, 1},
        {"surface name", surface("S1", 0.5f, {1, 2, 3, 4}), surface("S2", 0.5f, {1, 2, 3, 4}), 0, 0},
        {"surface colour", surface("S1", 0.5f, {1, 2, 3, 4}), surface("S1", 0.5f, {1, 2, 3, 5}), 0, 0},
        {"loop type", ints({1}, 8), ints({1}, 8), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(values_compare(c.a, c.b, c.op), c.expected);
    }
}

TEST_F(Control, CaseValues) {
    // A mark without an index is its whole value; an index from 1 to the count takes one element.
    set("V", ints({8}));
    set("L", ints({5, 8}));
    set("ONE", ints({8}));
    EXPECT_EQ(run("SWITCH &V\nCASE &L\nwhole\nCASE &L(,2)\nsecond\nENDSWITCH\n"), "second\n");
    EXPECT_EQ(run("SWITCH &V\nCASE &ONE\nyes\nENDSWITCH\n"), "yes\n");
    // A text CASE against an int is read as an int, and an int CASE against a text as its text.
    set("V", ints({42}));
    EXPECT_EQ(run("SWITCH &V\nCASE \"42\"\nyes\nENDSWITCH\n"), "yes\n");
    set("V", texts({"42"}));
    EXPECT_EQ(run("SWITCH &V\nCASE 42\nyes\nENDSWITCH\n"), "yes\n");
    set("V", texts({"abc"}));
    EXPECT_EQ(run("SWITCH &V\nCASE abd\nno\nCASE abc\nyes\nENDSWITCH\n"), "yes\n");
    // An environment CASE: set, or set nowhere (no value, no match, no failure).
    testkit::ScopedEnv env{"TVK_CASE_31", "abc"};
    EXPECT_EQ(run("SWITCH &V\nCASE $TVK_CASE_31\nyes\nENDSWITCH\n"), "yes\n");
    EXPECT_EQ(run("SWITCH &V\nCASE $NO_SUCH_VAR_31\nno\nNOCASE\nother\nENDSWITCH\n"), "other\n");
    // No fall-through: a branch that ran ends at the next CASE, and a NOCASE after it is not taken.
    EXPECT_EQ(run("SWITCH &V\nCASE abc\none\nCASE abc\ntwo\nNOCASE\nthree\nENDSWITCH\n"), "one\n");
}

}  // namespace
