/*
 * Runs line_calc over short expressions and checks both of its results: the value stored through
 * the pointer, and the return, which is null on success or a pointer into the text where
 * evaluation stopped. Failing texts are checked for a stop within their bounds, and later calls
 * for a clean start after a failure.
 */
#include "helpers/linecalc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The digits after the point accumulate single-precision tenths.
const double kTenth = static_cast<double>(0.1f);

struct Case {
    const char* text;
    double value;
};

TEST(LineCalc, ExpressionsGiveTheirSinglePrecisionValues) {
    // Two numbers side by side are added, so "2 3*4" is 2 + 12 = 14. A stray ')' or '=' ends the
    // expression with the value so far.
    const Case cases[] = {
        {"1+2*3", 7},
        {"(1+2)*3", 9},
        {"-2*-3", 6},
        {"10/4", 2.5},
        {"8-2-1", 5},
        {"2 3", 5},
        {"2 3*4", 14},
        {"2)", 2},
        {"2=3", 2},
        {"5.", 5},
        {".5", 5 * kTenth},
        {".", 0},
        {"1.5", 1 + 5 * kTenth},
        {"0.3", 3 * kTenth},
        {"12.5/2", (12 + 5 * kTenth) / 2},
        {"1.25", 1 + 2 * kTenth + 5 * static_cast<double>(0.1f / 10)},
        {"", 0},
        {"   ", 0},
        {"\t3 * ( 4 - 1 )\n", 9},
    };
    for (const Case& c : cases) {
        // Starting from -1 proves that a result of 0, as for "" or ".", was really stored.
        double value = -1;
        EXPECT_EQ(line_calc(c.text, &value), nullptr) << c.text;
        EXPECT_EQ(value, c.value) << "\"" << c.text << "\"";
    }
}

TEST(LineCalc, FailuresStopWhereTheLexerStopped) {
    for (const char* text : {"4/0", "(1+2", "+1", "1+", "abc", "2*", "3 $ 4", "()"}) {
        double value = 0;
        const char* stop = line_calc(text, &value);
        ASSERT_NE(stop, nullptr) << text;
        EXPECT_GE(stop, text);
        // The terminator itself is an allowed stop, since a text such as "1+" runs out before its
        // operand.
        EXPECT_LE(stop, text + std::string(text).size());
    }
    double value = 0;
    const char* text = "1+x2";
    EXPECT_EQ(line_calc(text, &value), text + 2) << "a bad token is not consumed";
    EXPECT_EQ(line_calc("7", &value), nullptr) << "the next evaluation starts afresh";
    EXPECT_EQ(value, 7);
    // The value still holds 7 here, so the 0 below shows that a null text stores a result too.
    EXPECT_EQ(line_calc(nullptr, &value), nullptr);
    EXPECT_EQ(value, 0);
}

TEST(LineCalc, ALongBadTextIsReportedWhole) {
    testing::internal::CaptureStdout();
    const std::string text = "(" + std::string(5000, '*');
    double value = 0;
    EXPECT_NE(line_calc(text.c_str(), &value), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the trace switch is off";
    line_calc_reset();
}

}  // namespace
