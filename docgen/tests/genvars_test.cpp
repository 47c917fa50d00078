/*
 * Checks the store of the generator's template variables: assignment, type conversion, name and
 * class protection, capacity and the predefined set. Values go in through set_user_variable and
 * come back through the helper get, while gen_state holds the modes and current numbers that some
 * names write to directly, so many tests check both sides. Refusals are compared as the pair of
 * codes from failure_of, with 0, 0 for a call that went through. Tests without the Generator
 * fixture either reset the shared state themselves or touch only plain values.
 */
#include "docgen/genvars.h"

#include <gtest/gtest.h>

#include <cstring>

#include "docgen/tests/genfixture.h"

namespace {

using gentest::failure_of;
using gentest::Generator;
using gentest::ints;
using gentest::reals;
using gentest::texts;

// Reads at the current toolpath, so the result can depend on earlier OUTIL_COURANT assignments. A
// name with no value leaves v at type 0, which the tests use as the sign of absence.
gen_value get(const char* name) {
    gen_value v;
    GetUserVariable(name, gen_state().current_toolpath, v);
    return v;
}

using Variables = Generator;

TEST_F(Variables, CurrentToolpathReadsRealsAsToolpathAndSubToolpath) {
    // The digit after the point is the sub-toolpath and is stored as ten thousands: 3.2 gives 2 *
    // 10000 + 3 = 20003. Reading returns that combined integer (type 3), not the real that was
    // assigned.
    set_user_variable("OUTIL_COURANT", reals(2, {3.2f}), VAR_TEMPLATE);
    EXPECT_EQ(gen_state().current_toolpath, 20003);
    gen_value v = get("OUTIL_COURANT");
    ASSERT_EQ(v.type, 3);
    EXPECT_EQ(v.ints[0], 20003);

    set_user_variable("OUTIL_COURANT", texts({"12"}), VAR_TEMPLATE);
    EXPECT_EQ(gen_state().current_toolpath, 12);
    // A batch has no sub-number, so the fraction is dropped and 4.9 selects batch 4.
    set_user_variable("BATCH_COURANT", reals(2, {4.9f}), VAR_TEMPLATE);
    EXPECT_EQ(gen_state().current_batch, 4);

    EXPECT_EQ(failure_of([] { set_user_variable("OUTIL_COURANT", texts({"0"}), VAR_TEMPLATE); }),
              std::make_pair(-31, 31));
    EXPECT_EQ(failure_of([] { set_user_variable("BATCH_COURANT", texts({"x"}), VAR_TEMPLATE); }),
              std::make_pair(-31, 57));
    EXPECT_EQ(gen_state().current_toolpath, 12) << "a refused assignment changes nothing";
}

TEST_F(Variables, ModeVariablesAreCheckedAndStoredInTheirOwnType) {
    struct Case {
        const char* name;
        gen_value value;
        std::pair<int, int> fails;
    };
    // The cases run in order on one state, so the checks after the loop see the last accepted
    // value of each name. The bounds show in PS_MODE, where -1 and 3 are refused and 2 is taken,
    // and in PS_GBG, where 1.5 is refused.
    const Case cases[] = {
        {"PS_MODE", ints({3}), {-31, 60}},
        {"PS_MODE", ints({-1}), {-31, 60}},
        {"PS_MODE", ints({2}), {0, 0}},
        {"PS_GBG", reals(2, {1.5f}), {-31, 72}},
        {"PS_GBG", texts({"0.25"}), {0, 0}},
        {"PS_TFG", ints({7, 8}, 15), {-31, 71}},
        {"CMT_CHAR", ints({1}), {-31, 73}},
        {"CMT_CHAR", texts({""}), {-31, 73}},
        {"CMT_CHAR", texts({"%%"}), {0, 0}},
        {"CMT_USE", reals(5, {1, 2, 3}), {-31, 74}},
        {"DEBUG_MODE", reals(5, {1, 2, 3}), {-31, 41}},
        {"SILENT_MODE", texts({"1"}), {0, 0}},
        {"PS_BEGIN", ints({1}), {-31, 70}},
        {"PS_VERTICAL", reals(2, {1}), {-31, 58}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failure_of([&] { set_user_variable(c.name, c.value, VAR_TEMPLATE); }), c.fails) << c.name;
    EXPECT_EQ(gen_state().ps_mode, 2);
    EXPECT_FLOAT_EQ(gen_state().ps_gray[1], 0.25f);
    EXPECT_EQ(get("PS_GBG").type, 2);
    // Of the accepted text "%%" just one character is kept in the state.
    EXPECT_EQ(gen_state().comment_char, '%');
    EXPECT_EQ(gen_state().silent, 1);

    set_user_variable("DEBUG_MODE", texts({"2"}), VAR_TEMPLATE);
    // Standard output is captured while debug mode is 2, so anything the read prints stays out of
    // the test log. The mode goes back to 0 before the remaining assignments.
    testing::internal::CaptureStdout();
    gen_value v = get("DEBUG_MODE");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(v.type, 3);
    EXPECT_EQ(v.ints[0], 2);
    set_user_variable("DEBUG_MODE", ints({0}), VAR_TEMPLATE);

    // The flag is an integer, so 0.5 turns comments off instead of counting as non-zero.
    set_user_variable("CMT_USE", reals(2, {0.5f}), VAR_TEMPLATE);
    EXPECT_EQ(gen_state().comments_in_use, 0);
    set_user_variable("FILE_TYPE", texts({"UNIX"}), VAR_TEMPLATE);
    EXPECT_TRUE(gen_state().file_type_changed);
}

TEST_F(Variables, ConversionTable) {
    struct Case {
        gen_value from;
        int to;
        int converted;
        gen_value expected;
    };
    // Converting a real to an integer does not cut toward zero (-1.5 gives -2), and 3e20 is
    // clamped to 2147483647. A text that is no number becomes 0. Types 5 and 15 hold several
    // numbers per item, so they return 0 and come back untouched.
    const Case cases[] = {
        {reals(2, {-1.5f}), 3, 1, ints({-2})},
        {reals(1, {2.5f}), 2, 1, reals(2, {2.5f})},
        {reals(2, {2.5f}), 1, 1, reals(1, {2.5f})},
        {texts({"12", "x"}), 3, 1, ints({12, 0})},
        {texts({"1.25"}), 1, 1, reals(1, {1.25f})},
        {ints({7}), 4, 1, texts({"7"})},
        {reals(2, {0.5f}), 4, 1, texts({"0.500000"})},
        {ints({7}), 2, 1, reals(2, {7})},
        {reals(2, {3e20f}), 3, 1, ints({2147483647})},
        {reals(5, {1, 2, 3}), 2, 0, reals(5, {1, 2, 3})},
        {ints({1, 2}, 15), 3, 0, ints({1, 2}, 15)},
    };
    for (const Case& c : cases) {
        // value_convert works in place, so each case converts a copy and the table stays constant.
        gen_value v = c.from;
        EXPECT_EQ(value_convert(v, c.to), c.converted);
        EXPECT_EQ(v.type, c.expected.type);
        EXPECT_EQ(v.count, c.expected.count);
        EXPECT_EQ(v.ints, c.expected.ints);
        EXPECT_EQ(v.reals, c.expected.reals);
        EXPECT_EQ(v.texts, c.expected.texts);
    }
    gen_value keyword;
    // A count of -1 marks a keyword value, which is refused although its text "5" would convert.
    keyword.type = 4;
    keyword.count = -1;
    keyword.texts = {"5"};
    EXPECT_EQ(value_convert(keyword, 3), 0) << "a keyword value keeps its type";
}

// A text whose number an int or a real cannot hold is refused, never cut or left to the conversion.
TEST_F(Variables, NumbersOfTextsThatDoNotFitAreRefused) {
    // A float ends near 3.4e38, so 1e39 is too large for both real types, and 99999999999 exceeds
    // the largest int, 2147483647. Real values are clamped in the conversion table, but texts
    // fail.
    for (const auto& [text, type] : {std::pair{"1e39", 1}, {"-1e39", 2}, {"99999999999", 3}, {"inf", 1}}) {
        gen_value v = texts({text});
        EXPECT_EQ(failure_of([&] { value_convert(v, type); }), std::make_pair(-32, 39)) << text;
    }
    gen_value fits = texts({"3e38"});
    EXPECT_EQ(value_convert(fits, 1), 1);
    EXPECT_EQ(text_to_int("2147483647"), 2147483647);
    EXPECT_EQ(text_to_real("abc"), 0.0f);
}

TEST_F(Variables, ReservedNames) {
    // After WZ_, JO_ or BA_ two digits make a name reserved: WZ_12 is refused, while WZ_1A and
    // WZ_123 are free. The other reserved entries are particular words, so a prefix alone reserves
    // nothing.
    const std::pair<const char*, bool> cases[] = {
        {"WZ_12", true},     {"WZ_A", false},      {"WZ_1A", false},  {"WZ_TPLIST", true},
        {"WZ_PMINX", true},  {"WZ_COMMENT", true}, {"WZ_xx", true},   {"WZ_123", false},
        {"JO_07", true},     {"JO_INFOPER", true}, {"JO_OTHER", false}, {"BA_xx", true},
        {"BA_99", true},     {"BA_NAME", false},   {"TP_NOSUCH", false}, {"UNIT", false},
        {"MY_VAR", false},
    };
    for (const auto& [name, reserved] : cases)
        EXPECT_EQ(failure_of([&] { set_user_variable(name, ints({1}), VAR_TEMPLATE); }),
                  reserved ? std::make_pair(-13, 48) : std::make_pair(0, 0))
            << name;
    // A variable the generator keeps for itself skips the check.
    set_user_variable("WZ_PMINX", reals(1, {1}), VAR_INTERNAL_UNCHECKED);
    // The unchecked class affects only the assignment; the variable is stored as VAR_INTERNAL.
    EXPECT_EQ(user_variable_class("WZ_PMINX"), VAR_INTERNAL);
}

TEST_F(Variables, ClassesAndProtection) {
    set_user_variable("A", ints({1}), VAR_TEMPLATE);
    set_user_variable("a", ints({2}), VAR_TEMPLATE);
    EXPECT_EQ(get("A").ints, std::vector<int>{1});
    EXPECT_EQ(get("a").ints, std::vector<int>{2});

    // A VAR_LIST variable refuses assignment even with the unchecked class that gets past reserved
    // names.
    InitUserVariable(-1, "LIST", ints({1, 2}), VAR_LIST);
    EXPECT_EQ(failure_of([] { set_user_variable("LIST", ints({3}), VAR_INTERNAL_UNCHECKED); }),
              std::make_pair(-13, 48));
    EXPECT_EQ(failure_of([] { unset_user_variable("DEBUG_MODE", true); }), std::make_pair(-13, 47));
    // The result tells whether something was removed: 1 the first time, 0 once the name is gone.
    EXPECT_EQ(unset_user_variable("A", true), 1);
    EXPECT_EQ(unset_user_variable("A", true), 0);
    EXPECT_EQ(unset_user_variable("DEBUG_MODE", false), 1) << "an unchecked removal takes any class";
    EXPECT_EQ(get("A").type, 0);

    // The class is fixed by the first assignment.
    set_user_variable("B", ints({1}), VAR_INTERNAL);
    set_user_variable("B", ints({2}), VAR_TEMPLATE);
    EXPECT_EQ(user_variable_class("B"), VAR_INTERNAL);
}

TEST_F(Variables, MachiningDimensionsNeverComeFromTheTable) {
    // The assignment is accepted, yet reading looks to the toolpath and finds none, so the stored
    // "XY" never shows.
    set_user_variable("MACH_DIR", texts({"XY"}), VAR_TEMPLATE);
    EXPECT_EQ(get("MACH_DIR").type, 0) << "no toolpath 1 in the zone";
}

TEST_F(Variables, TheTableHoldsTwoHundredAndFiftyVariables) {
    // The 22 predefined variables plus 6 make 28, so with 250 slots the loop adds V28 to V249 and
    // fills the table exactly. This number must change whenever a predefined variable is added or
    // removed.
    int used = 28;  // the predefined variables and the six of the part box
    for (int i = used; i < kUserVariables; ++i)
        set_user_variable(std::string("V").append(std::to_string(i)).c_str(), ints({i}), VAR_TEMPLATE);
    EXPECT_EQ(failure_of([] { set_user_variable("ONE_TOO_MANY", ints({1}), VAR_TEMPLATE); }),
              std::make_pair(-32, 3));
    set_user_variable("V30", ints({5}), VAR_TEMPLATE);  // an existing one is still replaced
    EXPECT_EQ(get("V30").ints, std::vector<int>{5});
}

TEST_F(Variables, PredefinedVariables) {
    const std::pair<const char*, int> expected[] = {
        {"DATE_TIME", 4},     {"DISPLAY_UNIT", 4},  {"DEFAULT_UNIT", 4}, {"OS_HOST", 4},   {"FILE_TYPE", 4},
        {"GEOM_REPERE", 4},   {"PS_VERTICAL", 4},   {"PS_HORIZONTAL", 4}, {"PS_BEGIN", 4}, {"PS_END", 4},
        {"CMT_CHAR", 4},      {"OUTIL_COURANT", 3}, {"BATCH_COURANT", 3}, {"EXPAND_LEVEL", 3},
        {"DEBUG_MODE", 3},    {"SILENT_MODE", 3},   {"PS_MODE", 3},      {"CMT_USE", 3},   {"PS_GFG", 2},
        {"PS_GBG", 2},        {"PS_TFG", 2},        {"PS_TBG", 2},
    };
    for (const auto& [name, type] : expected) {
        gen_value v = get(name);
        EXPECT_EQ(v.type, type) << name;
        EXPECT_EQ(v.count, 1) << name;
        EXPECT_EQ(user_variable_class(name), VAR_INTERNAL) << name;
    }
    EXPECT_EQ(get("DATE_TIME").texts[0].size(), 24u);
    EXPECT_EQ(get("DISPLAY_UNIT").texts[0], "mm");
    EXPECT_EQ(get("OS_HOST").texts[0], "WINDOWS");
    EXPECT_EQ(get("FILE_TYPE").texts[0], "DOS");
    EXPECT_EQ(expand_level(), 10);
    set_user_variable("EXPAND_LEVEL", texts({"3"}), VAR_TEMPLATE);
    EXPECT_EQ(expand_level(), 10) << "only an integer counts";
}

TEST(PredefinedUnits, InchesUnlessTheUnitsSayMillimetres) {
    testkit::InstallTree install;
    for (const char* units : std::initializer_list<const char*>{"mm", "inch", nullptr}) {
        // The state is reset before each setting so that the unit is worked out afresh from
        // TVKUNITS. Only "inch" gives the inch mark; "mm" and an unset variable both give "mm".
        reset_geninfo_state_for_tests();
        testkit::ScopedEnv env("TVKUNITS", units);
        init_predefined_variables();
        gen_value v;
        GetUserVariable("DISPLAY_UNIT", 1, v);
        EXPECT_EQ(v.texts.at(0), units && std::strcmp(units, "inch") == 0 ? "\"" : "mm");
    }
    reset_geninfo_state_for_tests();
}

TEST_F(Variables, ModesOutliveTheVariables) {
    set_user_variable("DEBUG_MODE", ints({0}), VAR_TEMPLATE);
    set_user_variable("PS_TBG", reals(2, {0.5f}), VAR_TEMPLATE);
    set_user_variable("CMT_CHAR", texts({"!"}), VAR_TEMPLATE);
    // Freeing empties the table, but the gray level lives in gen_state and the rebuilt PS_TBG
    // takes 0.5 from there. The comment character is set back to # by the same two calls.
    free_user_variables();
    init_predefined_variables();
    EXPECT_EQ(get("PS_TBG").reals, std::vector<float>{0.5f});
    EXPECT_EQ(get("CMT_CHAR").texts[0], "#");
    EXPECT_EQ(gen_state().comment_char, '#');
}

TEST(ValueLayout, ItemSizesAndSplitting) {
    // Sizes are in bytes at 4 per number, so type 5 with its three reals takes 12. An unknown type
    // such as 9 fails instead of returning 0, which belongs to the empty type 0.
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 4}, {4, 4}, {5, 12}, {13, 28}, {14, 24}, {15, 8}, {16, 24}};
    for (auto [type, size] : sizes) EXPECT_EQ(value_item_size(type), size);
    EXPECT_EQ(failure_of([] { value_item_size(9); }), std::make_pair(-33, 1));

    gen_value v;
    // Runs of blanks separate items and those at the ends add none, but a text of blanks alone
    // stays whole as one item.
    split_string_value("  one two  three ", v);
    EXPECT_EQ(v.texts, (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(v.count, 3);
    split_string_value("   ", v);
    EXPECT_EQ(v.texts, std::vector<std::string>{"   "});

    gen_value keyword;
    keyword.type = 3;
    keyword.count = -1;
    keyword.ints = {4};
    // Freeing clears the type but leaves the keyword mark of -1 in the count.
    value_free(keyword);
    EXPECT_EQ(keyword.type, 0);
    EXPECT_EQ(keyword.count, -1);
}

}  // namespace
