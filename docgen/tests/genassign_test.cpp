/*
 * Runs short templates of assignment commands and checks the variables they leave behind. A test
 * usually seeds variables with set, passes command lines to run, expects no output text, then
 * reads the result back by name and compares it with expect_value. Variables outlive a call of run
 * within a test, so later lines see what earlier ones assigned. Failing lines are checked by their
 * message instead, through error_of or expect_errors.
 */
#include "docgen/genassign.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "docgen/tests/genfixture.h"
#include "docgen/tests/genrunner.h"
#include "foundation/environ.h"
#include "model/tpdetails.h"

namespace {

using gentest::ints;
using gentest::reals;
using gentest::texts;

using Assign = gentest::Commands;

// Compares all three item arrays as well as type and count, so a number stored in the wrong array
// or an item left from an earlier value is caught. Reals must match exactly, which is why expected
// values are ones a float holds without rounding, such as 1.5 or 12.5.
void expect_value(const gen_value& v, const gen_value& expected) {
    EXPECT_EQ(v.type, expected.type);
    EXPECT_EQ(v.count, expected.count);
    EXPECT_EQ(v.ints, expected.ints);
    EXPECT_EQ(v.reals, expected.reals);
    EXPECT_EQ(v.texts, expected.texts);
}

// The text after the "=" picks the type: 12 gives an int, 1.5 a real, and anything else a text. A
// second point (1.2.3) or a sign inside the number (1-2) makes it a text, as do quotes around
// digits. The name loses its blanks and "&" and is put in capitals, so "a b&" assigns AB.
TEST_F(Assign, SetClassifiesTheValue) {
    struct Case {
        const char* line;
        const char* name;
        gen_value expected;
    } cases[] = {
        {"SET A = 12", "A", ints({12})},
        {"SET A = \"12\"", "A", texts({"12"})},
        {"SET A = 1.5", "A", reals(2, {1.5f})},
        {"SET A = -1.5", "A", reals(2, {-1.5f})},
        {"SET A = -3", "A", ints({-3})},
        {"SET A = 1 2", "A", ints({1})},        // blanks do not count for the classification
        {"SET A =", "A", texts({""})},
        {"SET A = 1.2.3", "A", texts({"1.2.3"})},
        {"SET A = 1-2", "A", texts({"1-2"})},
        {"SET A = -", "A", texts({"-"})},       // a lone sign is no number
        {"SET A = .", "A", texts({"."})},
        {"SET DISPLAY_UNIT = \"", "DISPLAY_UNIT", texts({"\""})},  // the inch unit
        {"SET A = \"abc", "A", texts({"abc\""})},
        {"SET A = a\"b\"c d ", "A", texts({"abc d "})},
        {"SET A = &B/8.2\"/ in", "A", texts({"&B/8.2\"/ in"})},  // the unit of a mark format stays
        {"SET a b&= x", "AB", texts({"x"})},
        {"SET A=12", "A", ints({12})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(std::string(c.line) + "\n"), "");
        expect_value(value(c.name), c.expected);
        // DISPLAY_UNIT keeps class 2 when a template sets it, so a checked removal still refuses
        // it; a name first made by SET gets class 1.
        EXPECT_EQ(user_variable_class(c.name), std::string(c.name) == "DISPLAY_UNIT" ? VAR_INTERNAL : VAR_TEMPLATE);
    }
}

TEST_F(Assign, SetEvalExpandsTextsOnly) {
    set("A", ints({7}));
    // The type is settled by the line as written, not by the expanded text: "&A" in quotes expands
    // to 7 yet E stays a text, while the bare 7 of C is an int.
    EXPECT_EQ(run("SETEVAL B = &A km\nSETEVAL C = 7\nSET D = &A km\nSETEVAL E = \"&A\"\n"), "");
    expect_value(value("B"), texts({"7 km"}));
    expect_value(value("C"), ints({7}));
    expect_value(value("D"), texts({"&A km"}));
    expect_value(value("E"), texts({"7"}));
}

TEST_F(Assign, SetOfAnEnvironmentVariable) {
    testkit::ScopedEnv user("TVK_ASSIGN_USER_31", "before");
    set("A", ints({7}));
    EXPECT_EQ(run("SET $TVK_ASSIGN_USER_31 = x y\nSETEVAL $TVK_ASSIGN_NEW_31 = v&A\n"), "");
    EXPECT_STREQ(std::getenv("TVK_ASSIGN_USER_31"), "x y");
    EXPECT_STREQ(Wgetenv("TVK_ASSIGN_NEW_31"), "v7");
    EXPECT_EQ(user_variable_class("TVK_ASSIGN_USER_31"), VAR_FREE) << "the generator's variables are untouched";
    EXPECT_EQ(value("TVK_ASSIGN_NEW_31").type, 0);
    // TVK_ASSIGN_NEW_31 has no ScopedEnv to restore it, unlike TVK_ASSIGN_USER_31, so the
    // environment is reset here.
    reset_environment();
}

// The result is a real even for whole operands: with A = 7, "&A * 2" gives 14.0. A text operand
// counts by its leading number, so 12.5mm reads as 12.5, and what follows a closing quote is
// ignored.
TEST_F(Assign, SetOperEvaluatesWithTheLineCalculator) {
    set("A", ints({7}));
    set("U", texts({"12.5mm"}));
    struct Case {
        const char* line;
        float expected;
    } cases[] = {
        {"SETOPER X = (3+4)/2", 3.5f}, {"SETOPER X = 2.5", 2.5f},  {"SETOPER X = &A * 2", 14.0f},
        {"SETOPER X = \"1+2\" ignored", 3.0f}, {"SETOPER X = -&A", -7.0f}, {"SETOPER X = &U", 12.5f},
        {"SETOPER &X = 1+2 3", 6.0f},  // the calculator adds two numbers in a row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(std::string(c.line) + "\n"), "");
        expect_value(value("X"), reals(2, {c.expected}));
    }
    // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it fails like a
    // malformed expression.
    for (const char* bad : {"SETOPER X = 1+", "SETOPER X = 1/0", "SETOPER X = abc", "SETOPER X =", "SETOPER X",
                            "SETOPER X = 1e39"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(error_of(std::string(bad) + "\n").find("SETOPER Expression cannot be evaluated"), std::string::npos);
    }
}

TEST_F(Assign, UnsetAndProtection) {
    EXPECT_EQ(run("SET A = 1\nUNSET &A\n"), "");
    EXPECT_EQ(value("A").type, 0);
    // 2147483648 is one above the largest int and the sixty nines exceed a float; both are refused
    // rather than wrapped or cut.
    expect_errors({
        {"UNSET NOSUCH", "User variable not found : failed to UNSET it"},
        {"UNSET DEBUG_MODE", "Protected variable : cannot UNSET it"},
        {"SET WZ_TPLIST = 1", "Protected variable : cannot modify it"},
        {"SET WZ_07 = 1", "Protected variable : cannot modify it"},
        {"SET OUTIL_COURANT = abc", "Cannot SET current phase number with this type of data"},
        {"SET = 1", "No variable name"},
        {"SET A = 2147483648", "Number out of range"},
        {"SET A = -" + std::string(60, '9') + ".5", "Number out of range"},
        {"STRTIME", "No variable name"},
    });
    // The refused UNSET above must leave the variable in place with its class.
    EXPECT_EQ(user_variable_class("DEBUG_MODE"), VAR_INTERNAL);
}

// Separators stand in brackets before the name, blanks being the default. Empty pieces are
// dropped, so "a,b;;c" gives three items, but a source made only of separators gives one empty
// text, not an empty list. An unknown escape such as \x separates at both the backslash and the x.
TEST_F(Assign, StrtabSplitsIntoAList) {
    testkit::ScopedEnv list("TVK_ASSIGN_LIST_31", "a,b;;c");
    testkit::ScopedEnv only("TVK_ASSIGN_SEPS_31", ",;,");
    set("T", texts({"x y  z"}));
    set("LINES", texts({"a\nb\rc\td"}));
    set("TWO", texts({"a b", "c d"}));
    set("BACK", texts({"1x2\\3"}));
    set("N", ints({1, 2, 3}));
    set("MARKS", texts({"&N"}));
    struct Case {
        const char* line;
        gen_value expected;
    } cases[] = {
        {"STRTAB [,;] L = $TVK_ASSIGN_LIST_31", texts({"a", "b", "c"})},
        {"STRTAB [,;] L = $TVK_ASSIGN_SEPS_31", texts({""})},
        {"STRTAB L = &T", texts({"x", "y", "z"})},
        {"STRTAB [\\n] L = &LINES", texts({"a", "b", "c\td"})},  // "\n" holds the carriage return too
        {"STRTAB [\\t\\r] L = &LINES", texts({"a", "b", "c", "d"})},
        {"STRTAB [\\x] L = &BACK", texts({"1", "2", "3"})},
        {"STRTAB L = &TWO", texts({"a", "b", "c", "d"})},
        {"STRTAB L = &TWO(,2)", texts({"c", "d"})},
        {"STRTAB L = &TWO(,9)", texts({"c", "d"})},  // the index is lowered to the count
        {"STRTAB [;] L = &N/[;]/", texts({"1", "2", "3"})},
        {"STRTAB L = &N/[,]/", texts({"1,2,3"})},  // a "[" after the "=" is the format's
        {"STRTAB L = &MARKS", texts({"1", "2", "3"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(std::string(c.line) + "\n"), "") << geninfo_last_error();
        expect_value(value("L"), c.expected);
    }
    expect_errors({
        {"STRTAB L", "No source variable specified"},
        {"STRTAB L =", "No source variable specified"},
        {"STRTAB [, L = &T", "No source variable specified"},
        {"STRTAB L = &NOTHING", "Source variable is not a string"},
        {"STRTAB L = $TVK_ASSIGN_NONE_31", "$TVK_ASSIGN_NONE_31"},
    });
}

TEST_F(Assign, CountAndMerge) {
    set("L", ints({5, 8, 9}));
    set("S", texts({"3"}));
    set("R", reals(2, {1.5f}));
    set("P", reals(5, {1, 2, 3}));
    // Order matters: C counts L before the merge and stays 3 although L ends with four items. The
    // source is converted to the destination's type, so the text 3 joins L as an int and 1.5 joins
    // the text list T as 1.500000; a new destination takes the source's type.
    EXPECT_EQ(run("COUNT C = &L\nCOUNT Z = &NOTHING\nMERGE L = &S\nMERGE NEW = &R\nMERGE T = &S\nMERGE T = &R\n"),
              "");
    expect_value(value("C"), ints({3}));
    expect_value(value("Z"), ints({0}));
    expect_value(value("L"), ints({5, 8, 9, 3}));
    expect_value(value("NEW"), reals(2, {1.5f}));
    expect_value(value("T"), texts({"3", "1.500000"}));
    // Source and destination are the same variable here, so the items must be appended without
    // disturbing those still being read. One coord is three reals: six reals afterwards, but a
    // count of 2.
    EXPECT_EQ(run("MERGE P = &P\nCOUNT C = &P\n"), "");
    EXPECT_EQ(value("P").reals.size(), 6u);
    expect_value(value("C"), ints({2}));
    expect_errors({
        {"COUNT C", "No source variable specified"},
        {"MERGE L = &NOTHING", "Cannot MERGE unknown source variable"},
        {"MERGE L = &P", "Cannot MERGE variable : incompatible types"},
    });
}

// The six ints run from year to second, with the month counted from 1. A "$" before the name still
// means a generator variable here, and the rest of the line is ignored.
TEST_F(Assign, StrtimeTakesTheClock) {
    testkit::FakeClock clock(testkit::local_time(2026, 3, 9, 14, 5, 7));
    EXPECT_EQ(run("STRTIME $T anything after\n"), "");
    expect_value(value("T"), ints({2026, 3, 9, 14, 5, 7}));
}

TEST_F(Assign, StrtpnumGivesToolpathNumberText) {
    set("E", texts({""}));
    set("N", ints({20012}));
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"20012", "12.2"}, {"0", ""},      {"12", "12"},          {"100012", "12.1"},  // trailing zeros go
        {"12.5", "12.5"},  {"12.0", "12."}, {"\"5.20\"", "5.2"},  {"\"20005\"", "5.2"},
        {"abc", ""},       {"&N", "12.2"},  {"&E 7.5", "7.5"},    // nothing expanded: the line's digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(run(std::string("STRTPNUM T = ") + c.value + "\n"), "") << geninfo_last_error();
        expect_value(value("T"), texts({c.expected}));
    }
    EXPECT_NE(error_of("STRTPNUM T\n").find("There is no toolpath number to evaluate"), std::string::npos);
    EXPECT_NE(error_of("STRTPNUM T =\n").find("Evaluation has no result !"), std::string::npos);
}

TEST_F(Assign, SkippedLinesAssignNothingAndPicturesDoNothing) {
    // The unset environment variable makes the IF false. UNSET NOSUCH would fail if it ran, so a
    // run without error also shows that skipped lines are not executed.
    EXPECT_EQ(run("IF $TVK_ASSIGN_NONE_31\nSET A = 1\nSTRTIME B\nUNSET NOSUCH\nENDIF\n"
                  "BMPTOJPEG \"a.bmp\" = b.jpg\nJPEG x\ntext\n"),
              "text\n");
    EXPECT_EQ(user_variable_class("A"), VAR_FREE);
    EXPECT_EQ(user_variable_class("B"), VAR_FREE);
}

TEST_F(Assign, ToolpathCommentsEvaluateToTheirText) {
    // The details put SET lines before the comment; they run in the restricted mode too.
    ZM_TOOLPATH_DETAILS d;
    d.SetNumber(12);
    // The tool number set above reaches the comment through OUTIL_COURANT, and the ";" comes out
    // as a CR LF line end.
    d.comment = "Roughing T&OUTIL_COURANT;second line";
    EXPECT_STREQ(d.Evaluate(nullptr, zone.c_str()), "Roughing T12\r\nsecond line");
    d.comment = "SET $TVK_ASSIGN_HOSTILE_31 = 1";
    EXPECT_STREQ(d.Evaluate(nullptr, zone.c_str()), "");
    EXPECT_EQ(Wgetenv("TVK_ASSIGN_HOSTILE_31"), nullptr);
}

}  // namespace

namespace {

TEST_F(Assign, RandomAssignmentsFailCleanly) {
    // Whatever environment variable a line happens to name is put back.
    testkit::ScopedEnv home("TVK_ASSIGN_HOME_31", "/home/x");
    set("N", ints({7, 8}));
    set("T", texts({"a &N b", "1,2"}));
    // The fixed seed repeats the same lines on every run. Taking the remainder directly, not
    // through a library distribution, keeps them the same across standard libraries too.
    std::mt19937 random(116);
    // The last entry ends inside a name, so the atoms that follow may lengthen it (a "5" makes
    // TVK_ASSIGN_RANDOM_315); the names written cannot be listed beforehand.
    const std::vector<std::string> commands = {"SET ", "SETEVAL ", "SETOPER ", "UNSET ", "STRTAB ", "COUNT ",
                                               "MERGE ",  "STRTIME ", "STRTPNUM ", "SET $TVK_ASSIGN_RANDOM_31"};
    const std::vector<std::string> atoms = {"&N", "&T", "&X", "$TVK_ASSIGN_HOME_31", "$", "&", "/", "(", ")", ",",
                                            "[", "]", "\\", "=", " ", "a", "5", ".", "-", "\"", "+", "*", "99999999999",
                                            "1e9", "\\n", "&T(,2)/8.3/", "N", "T", "X", "0"};
    for (int round = 0; round < 1500; ++round) {
        std::string line = commands[random() % commands.size()];
        for (int n = static_cast<int>(random() % 8); n > 0; --n) line += atoms[random() % atoms.size()];
        SCOPED_TRACE(line);
        // Success and refusal are both accepted, so the result is dropped; what must hold is that
        // the nesting depth returns to 0. Variables carry over between rounds, so a failing line
        // may depend on earlier ones and not reproduce alone.
        run(line + "\n");
        EXPECT_EQ(gen_state().depth, 0);
    }
    reset_environment();
}

}  // namespace
