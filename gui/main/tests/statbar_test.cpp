/*
 * Checks the status bar alone, then as a child of the main window, then as an object read from a
 * resource file. The bar adds and removes its optional children: the scale prompt and field appear
 * for a scale other than 1, the stop button while a run is active. Tests therefore look at child
 * counts and Shows as well as at values, and repeat calls to prove that nothing is added twice.
 * The last test covers the number field on its own.
 */
#include "gui/main/statbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"
#include "gui/toolkit/dtfields.h"

namespace {

using namespace zkit;

// Registering in the constructor puts it ahead of each test's body, so the classes are known
// before a window or resource file is made.
struct StatusBar : WindowFixture {
    StatusBar() { register_main_window_classes(); }
};

TEST_F(StatusBar, ShowsThePromptTheStatusAndTheUnitsPromptAtFirst) {
    DTUI_TVKSTATBAR bar;
    for (UI_WINDOW_OBJECT* shown : std::vector<UI_WINDOW_OBJECT*>{bar.prompt, bar.statusText, bar.unitsPrompt, bar.unitsText})
        EXPECT_TRUE(bar.Shows(shown)) << harness::describe(*shown);
    for (UI_WINDOW_OBJECT* hidden : std::vector<UI_WINDOW_OBJECT*>{bar.scalePrompt, bar.scaleField, bar.stopButton})
        EXPECT_FALSE(bar.Shows(hidden)) << harness::describe(*hidden);
    EXPECT_EQ(bar.unitsPrompt->text, "Units:");
    EXPECT_EQ(bar.unitsText->text, "");
    EXPECT_EQ(bar.scalePrompt->text, "Scale:");
}

TEST_F(StatusBar, AScaleOtherThanOneIsShownOnce) {
    DTUI_TVKSTATBAR bar;
    const int plain = bar.ChildCount();
    bar.SetScale(2.5f);
    EXPECT_TRUE(bar.Shows(bar.scalePrompt));
    EXPECT_TRUE(bar.Shows(bar.scaleField));
    EXPECT_DOUBLE_EQ(bar.scaleField->GetValue(), 2.5);
    EXPECT_EQ(bar.scaleField->text.rfind("2.5", 0), 0u) << bar.scaleField->text;
    bar.SetScale(2.5f);
    // The prompt and the field count as two children, and the repeated call must leave it at two;
    // going back to 1 takes both away again.
    EXPECT_EQ(bar.ChildCount(), plain + 2) << "set twice, added once";
    bar.SetScale(1.0f);
    EXPECT_FALSE(bar.Shows(bar.scalePrompt));
    EXPECT_FALSE(bar.Shows(bar.scaleField));
    EXPECT_EQ(bar.ChildCount(), plain);
    EXPECT_FLOAT_EQ(bar.Scale(), 1.0f);
}

// Units 1 and 3 both show "mm" while Unit() still tells them apart, so the unit cannot be worked
// back from the text.
TEST_F(StatusBar, UnitTexts) {
    const struct {
        int unit;
        const char* shown;
    } cases[] = {{0, ""}, {1, "mm"}, {2, "inch"}, {3, "mm"}};
    DTUI_TVKSTATBAR bar;
    for (const auto& c : cases) {
        bar.SetUnits(c.unit);
        EXPECT_EQ(bar.unitsText->text, c.shown) << c.unit;
        EXPECT_EQ(bar.Unit(), c.unit);
    }
}

TEST_F(StatusBar, TheMainWindowsBarIsOursAndItsStopButtonShowsWhileARunIsActive) {
    MAIN_WINDOW main;
    ASSERT_NE(main.statusBar, nullptr) << "child 221 made through the object table's row 3517";
    DTUI_TVKSTATBAR& bar = *main.statusBar;
    EXPECT_EQ(bar.prompt->text, "Run status:");
    env.windows.Add(&main);
    EXPECT_FALSE(Shows("[X]")) << ScreenText();

    bar.ShowStop(1);
    // Called twice but undone below by a single ShowStop(0): the calls are not counted.
    bar.ShowStop(1);
    EXPECT_TRUE(bar.Shows(bar.stopButton));
    EXPECT_TRUE(Shows("[X]")) << "its bitmap's face\n" << ScreenText();
    std::vector<int> seen;
    env.input.Click(*bar.stopButton);
    // The click is only queued until Play runs the events, and the callback notes each type that
    // passes, the stop command among them.
    env.Play([&](const UI_EVENT& event) { seen.push_back(event.type); });
    EXPECT_NE(std::find(seen.begin(), seen.end(), CMD_STOP_RUN), seen.end()) << "the stop button sends 11091";

    bar.ShowStop(0);
    EXPECT_FALSE(bar.Shows(bar.stopButton));
    EXPECT_FALSE(Shows("[X]"));
}

TEST_F(StatusBar, StoredFieldsOfRows3516And3517AreTheProgramsClasses) {
    const std::string file = root.write("bar.zrc", R"(zrc 1
window W class=1007 size=40,6 {
  object 3516 id=7 at=1,1 width=10 text="4.25"
  object 3517 id=221
}
)");
    DTUI_ResourceFile(file.c_str(), DTW_WARN_ON_LOAD_ERROR);
    DTUI_WINDOW window("W", nullptr, DTW_WARN_ON_LOAD_ERROR);
    ASSERT_EQ(window.woStatus & WOS_READ_ERROR, 0u);
    auto* number = dynamic_cast<DTUI_BIGNUM*>(window.Get(7));
    ASSERT_NE(number, nullptr);
    EXPECT_DOUBLE_EQ(number->GetValue(), 4.25);
    EXPECT_STREQ(number->ClassName(), "UIW_BIGNUM");
    auto* bar = dynamic_cast<DTUI_TVKSTATBAR*>(window.Get(221));
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->ClassName(), "UIW_STATUS_BAR");
    EXPECT_EQ(bar->searchID, 3517);
}

TEST_F(StatusBar, ABigNumberChangesItsFieldOnlyForAnotherValue) {
    DTUI_BIGNUM number(0, 0, 10, 1.5f);
    EXPECT_DOUBLE_EQ(number.GetValue(), 1.5);
    // What the user is typing stays while the value is the one shown.
    number.text = "1.5+";
    number.SetValue(1.5f);
    EXPECT_EQ(number.text, "1.5+");
    // A different value does overwrite what was being typed, so the unfinished "1.5+" is lost
    // here.
    number.SetValue(2.0f);
    EXPECT_DOUBLE_EQ(number.GetValue(), 2.0);
    EXPECT_NE(number.text, "1.5+");
}

}  // namespace
