/*
 * Drives the popup calculator through scripted input and checks what it does to the field it is
 * attached to. Show ties the calculator to a field and places it below; keys and typed characters
 * then edit that field's text, and OK sends L_SELECT to the field's callback and closes the
 * calculator. Steps put on env.input do nothing until Play runs them, so checks between steps sit
 * in Do callbacks. The calculator is kept for the whole process and has to be reset between tests.
 */
#include "gui/toolkit/popcalc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/widgets.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// Looks up a button by its exact label. Callers dereference the result at once, so the label must
// exist on the calculator.
UIW_BUTTON* key_button(PopupCalculator& calc, const char* label) {
    return static_cast<UIW_BUTTON*>(
        calc.Find([label](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == label; }));
}

struct CalculatorTest : testing::Test {
    void SetUp() override {
        add_decorations(window, "Cutter");
        field = window.Add(std::make_unique<UIW_STRING>(2, 3, 12, "7", 30, 0, 0,
                                                        [this](UI_WINDOW_OBJECT& o, const UI_EVENT&, int code) {
                                                            // Keeps the text as it is at the moment of
                                                            // acceptance; the code is returned unchanged.
                                                            if (code == L_SELECT) accepted.push_back(o.text);
                                                            return code;
                                                        }));
        env.windows.Add(&window);
    }
    // TearDown runs before the fixture's members are destroyed, so the kept calculator is reset
    // while its field still exists.
    void TearDown() override { popup_calculator_reset(); }

    Env env;
    UIW_WINDOW window{5, 5, 40, 10};
    UIW_STRING* field = nullptr;
    std::vector<std::string> accepted;
};

TEST_F(CalculatorTest, KeysReplaceThenAppendAndOkHandsTheTextBack) {
    PopupCalculator& calc = popup_calculator(field);
    EXPECT_EQ(&popup_calculator(), &calc) << "one calculator per process";
    calc.Show(field);
    // Window left 5, frame 1 and field left 2 give column 8; the row below is 5 + 2 + 3 + 1 = 11.
    EXPECT_EQ(calc.region.left, 5 + 1 + 2);
    EXPECT_EQ(calc.region.top, 5 + 2 + 3 + 1) << "directly below the field";
    // Checks both sizes in one number: 17 columns and 5 rows give 17 * 100 + 5 = 1705.
    EXPECT_EQ(calc.region.Width() * 100 + calc.region.Height(), 1705);
    EXPECT_TRUE(calc.Fresh());
    EXPECT_EQ(field->selectionEnd - field->selectionStart, 1) << "the field's text is selected";

    // The key_button calls run now, while the script is being built, so the buttons must exist
    // already. Then "12" plus "3" gives "123", and "<" takes it back to "12".
    env.input.Type("12")
        .Do([&] {
            EXPECT_EQ(field->text, "12") << "the first key replaces the text";
            EXPECT_EQ(calc.Current(), calc.OkButton());
        })
        .Click(*key_button(calc, "3"))
        .Click(*key_button(calc, "<"))
        .Do([&] { EXPECT_EQ(field->text, "12"); })
        .Do([&] { key_button(calc, "<")->Event(UI_EVENT(L_DOUBLE_SELECT)); })
        .Do([&] { EXPECT_EQ(field->text, "") << "a double \"<\" clears"; })
        .Type("x")
        .Do([&] { EXPECT_EQ(field->text, "") << "not a key of the keypad"; })
        .Type("1234567890123456")
        .Do([&] { EXPECT_EQ(field->text, "123456789012345") << "16 typed characters keep 15"; })
        .Click(*calc.OkButton());
    env.Play();
    // Exactly one entry: typing and deleting send no L_SELECT, just the OK click does.
    EXPECT_EQ(accepted, std::vector<std::string>{"123456789012345"});
    EXPECT_EQ(calc.screenID, 0) << "OK closes the calculator";
    EXPECT_EQ(env.windows.Current(), &window);
}

TEST_F(CalculatorTest, EvaluateWritesTheValueOrBeeps) {
    PopupCalculator& calc = popup_calculator(field);
    calc.Show(field);
    struct Case {
        const char* text;
        const char* shown;
    };
    // A leading minus is a sign, so "-1.5" stays as it is. "4/0" has no value, keeps its text and
    // causes the single beep counted below.
    for (const Case& c : {Case{"2*3", "6"}, Case{"10/4", "2.5"}, Case{"-1.5", "-1.5"}, Case{"4/0", "4/0"}}) {
        field->DataSet(c.text);
        calc.Event(UI_EVENT(CALC_EVALUATE));
        EXPECT_EQ(field->text, c.shown) << c.text;
    }
    EXPECT_EQ(env.display.beeps, 1);

    // Shown again for another field: attached to it at once, fresh again.
    auto* other = window.Add(std::make_unique<UIW_STRING>(2, 5, 12, "40", 30));
    // Ends the fresh state on purpose, so that Fresh() being true afterwards can come from nothing
    // but the second Show.
    calc.Event(UI_EVENT(CALC_BACK));
    EXPECT_FALSE(calc.Fresh());
    calc.Show(other);
    EXPECT_EQ(calc.Target(), other);
    EXPECT_TRUE(calc.Fresh());
    EXPECT_EQ(calc.Buffer(), "40");
    EXPECT_EQ(calc.region.top, 5 + 2 + 5 + 1);
}

// Built without a field, the calculator holds one of its own as a child and is 7 rows high instead
// of the 5 above.
TEST(PopupCalculator, WithoutATargetItEditsItsOwnField) {
    Env env;
    PopupCalculator calc;
    EXPECT_EQ(calc.region.Height(), 7);
    ASSERT_TRUE(calc.Target());
    EXPECT_EQ(calc.Target()->parent, &calc);
    env.windows.Add(&calc);
    env.input.Type("2+2");
    env.Play();
    calc.Event(UI_EVENT(CALC_EVALUATE));
    EXPECT_EQ(calc.Target()->text, "4");
}

TEST(PopupCalculatorDeathTest, TheKeptCalculatorGoesCleanlyAtExit) {
    // The block runs in a child process. std::exit destroys static objects, the kept calculator
    // among them, and a crash there would give another result than code 0.
    EXPECT_EXIT(
        {
            popup_calculator();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
