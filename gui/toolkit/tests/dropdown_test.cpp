/*
 * Checks a drop-down button in a test environment, from splitting text into choices to telling a
 * receiver what was picked. Sizes and contents are read straight from the button and its list
 * window. Behaviour is driven by a script: clicks and keys are collected in env.input and take
 * effect while env.Play runs. A pick comes back as event 6004 whose data is the button itself, so
 * the receiver has to ask the button for its current choice at that moment.
 */
#include "gui/toolkit/dropdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/lists.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// Reads rows up to ChoiceCount, so an empty-choice entry is counted and returned like the other
// rows.
std::vector<std::string> entries(ZDROPDOWN_BUTTON& button) {
    std::vector<std::string> out;
    for (int row = 0; row < button.ChoiceCount(); ++row) out.push_back(button.List().List().Element(row)->text);
    return out;
}

// Records the events the drop-down tells it, with the choice at that moment.
struct Target : UIW_WINDOW {
    int Event(const UI_EVENT& event) override {
        if (event.type == 6004) {
            auto* button = static_cast<ZDROPDOWN_BUTTON*>(event.data);
            const char* choice = button->CurrentChoice();
            // CurrentChoice is null on the empty-choice entry, and a std::string cannot be made
            // from a null pointer.
            told.push_back(choice ? choice : "(none)");
        }
        return UIW_WINDOW::Event(event);
    }
    std::vector<std::string> told;
};

TEST(DropDown, FillSplitsAtAnySeparator) {
    ZDROPDOWN_BUTTON button(ZDROPDOWN_DESCRIPTION{});
    // The comma and the space after "/zones/b" are two separators in a row, yet they leave no
    // empty entry between them.
    button.Fill("/zones/a;/zones/b, /zones/c", ";, ");
    EXPECT_EQ(entries(button), (std::vector<std::string>{"/zones/a", "/zones/b", "/zones/c"}));
    button.Fill(nullptr, ";");
    EXPECT_EQ(button.ChoiceCount(), 3) << "a null text changes nothing";
    button.Fill(";;", ";");
    EXPECT_EQ(button.ChoiceCount(), 0);
    EXPECT_EQ(button.CurrentChoice(), nullptr);
    std::string many;
    // Makes p0 to p100, one more than the list takes, so p100 is dropped and p99 ends it.
    for (int i = 0; i < 101; ++i) many.append("p").append(std::to_string(i)).append(";");
    button.Fill(many.c_str(), ";");
    EXPECT_EQ(button.ChoiceCount(), 100);
    EXPECT_EQ(entries(button).back(), "p99");
}

TEST(DropDown, ChoosingFromTheListTellsTheTarget) {
    Env env;
    UIW_WINDOW window(0, 0, 60, 20);
    Target target;
    ZDROPDOWN_DESCRIPTION d;
    d.left = 3;
    d.top = 2;
    d.text = "...";
    d.event = 6004;
    d.target = &target;
    d.choices = {"/home/mill", "/tmp", "", "/never"};
    d.emptyChoice = "(none)";
    auto* button = window.Add(std::make_unique<ZDROPDOWN_BUTTON>(d));
    env.windows.Add(&window);
    EXPECT_EQ(entries(*button), (std::vector<std::string>{"(none)", "/home/mill", "/tmp"}))
        << "the empty-choice entry first; choices end at the first empty text";
    ZDROPDOWN_WINDOW& list = button->List();
    EXPECT_TRUE(list.woFlags & WOF_PIXEL);
    // "/home/mill" has 10 characters against 6 for "(none)", and without a scroll bar nothing is
    // added to that.
    EXPECT_EQ(list.region.Width(), 10 * env.display.cellWidth) << "the longest choice";
    EXPECT_EQ(list.region.Height(), 3 * (env.display.cellHeight + 4));

    env.input.Click(*button)
        .Do([&] {
            EXPECT_NE(list.screenID, 0) << "the list is shown, modal";
            EXPECT_EQ(list.region.left, 3 * env.display.cellWidth);
            EXPECT_EQ(list.region.top, 3 * env.display.cellHeight + 8) << "8 pixels below the button";
        })
        .Click(*list.List().Element(2))
        .Click(*button)
        .Key(K_UP)
        .Key(K_UP)
        .Key(K_ENTER)
        .Click(*button)
        .Key(K_ESCAPE);
    env.Play();
    // Row 2 is "/tmp". Two K_UP steps from there reach row 0, whose choice is null, and Escape
    // then reports that same choice once more.
    EXPECT_EQ(target.told, (std::vector<std::string>{"/tmp", "(none)", "(none)"}))
        << "the empty-choice entry is no choice; closing keeps the choice and still tells";
    EXPECT_EQ(list.screenID, 0);
}

TEST(DropDown, SixRowsGetAScrollBarAndShowFive) {
    Env env;
    ZDROPDOWN_DESCRIPTION d;
    d.choices = {"a", "bb", "c", "d", "e"};
    d.emptyChoice = "-";
    ZDROPDOWN_BUTTON button(d);
    EXPECT_TRUE(button.List().HasScrollBar()) << "5 choices and the empty entry make 6 rows";
    EXPECT_EQ(button.List().Rows(), 5);
    EXPECT_EQ(button.List().region.Height(), 5 * (env.display.cellHeight + 4));
    // The longest text, "bb", takes 2 cells, and a list with a scroll bar is 5 cells wider than
    // its text.
    EXPECT_EQ(button.List().region.Width(), (2 + 5) * env.display.cellWidth);
    d.emptyChoice.reset();
    // Setting the description again rebuilds the list: without the empty entry 5 rows remain,
    // which fit with no scroll bar.
    button.SetDescription(d);
    EXPECT_FALSE(button.List().HasScrollBar());
    EXPECT_EQ(button.List().Rows(), 5);

    // Built directly rather than through a button, the list window keeps its size in cells.
    ZDROPDOWN_WINDOW cells({{"x", "y"}, std::nullopt, 6, 2, 0});
    EXPECT_FALSE(cells.woFlags & WOF_PIXEL);
    EXPECT_EQ(cells.region.Width(), 6) << "in cells";
}

TEST(DropDown, OneChoiceOpensNoListButTellsTheTarget) {
    Env env;
    UIW_WINDOW window(0, 0, 60, 20);
    ZDROPDOWN_DESCRIPTION d;
    d.event = 6004;
    d.choices = {"/only"};
    d.emptyChoice = "(none)";
    auto* button = window.Add(std::make_unique<ZDROPDOWN_BUTTON>(d));
    env.windows.Add(&window);
    EXPECT_EQ(button->ChoiceCount(), 1) << "no empty entry for a single choice";
    int told = 0;
    env.input.Click(*button);
    // The callback sees the events Play takes from the queue, which is where 6004 lands when the
    // description names no target.
    env.Play([&](const UI_EVENT& event) {
        if (event.type == 6004) {
            ++told;
            EXPECT_STREQ(static_cast<ZDROPDOWN_BUTTON*>(event.data)->CurrentChoice(), "/only");
        }
    });
    EXPECT_EQ(told, 1) << "without a target the event goes to the queue";
    // Only the window itself is left, so the click opened no list window.
    EXPECT_EQ(env.windows.Count(), 1);
}

}  // namespace
