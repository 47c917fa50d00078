/*
 * Checks the tree of window objects: finding children by number or name, choosing the current
 * child and sending input to it, and the general Information and UserFunction calls. Children that
 * record event codes are added to a window by unique_ptr, and the raw pointers that Add returns
 * are kept to compare with later. Those pointers stay valid while the window, or a pointer taken
 * back by Subtract, holds the object.
 */
#include "gui/kit/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zkit;

// Answers with the event's own code and does not call the base class, so it only records what its
// parent sends.
struct Recorder : UI_WINDOW_OBJECT {
    explicit Recorder(int number, std::string name = "") {
        numberID = number;
        stringID = std::move(name);
    }
    int Event(const UI_EVENT& event) override {
        seen.push_back(event.type);
        return event.type;
    }
    std::vector<int> seen;
};

TEST(KitObjects, FindByNumberAndNameThroughTheTree) {
    UIW_WINDOW window;
    auto* a = window.Add(std::make_unique<Recorder>(1, "BTN_OK"));
    auto* group = window.Add(std::make_unique<UIW_WINDOW>());
    group->numberID = 2;
    // Sits one level down, so finding 30 from the outer window proves that the search goes into
    // nested windows.
    auto* inner = group->Add(std::make_unique<Recorder>(30, "PMT_NAME"));

    EXPECT_EQ(window.Get(1), a);
    EXPECT_EQ(window.Get(30), inner);
    EXPECT_EQ(window.Get("PMT_NAME"), inner);
    EXPECT_EQ(window.Get(99), nullptr);
    EXPECT_EQ(window.Get("NONE"), nullptr);
    int number = 30;
    EXPECT_EQ(window.Information(I_GET_NUMBERID_OBJECT, &number), inner);
    // Information takes an untyped, non-const pointer whose meaning depends on the request, hence
    // the cast; a number is passed as a pointer to int.
    EXPECT_EQ(window.Information(I_GET_STRINGID_OBJECT, const_cast<char*>("BTN_OK")), a);
    EXPECT_EQ(inner->Parent(), group);
    EXPECT_EQ(window.Information(I_GET_FIRST, nullptr), a);
    EXPECT_EQ(window.Information(I_GET_LAST, nullptr), group);
}

TEST(KitObjects, CurrentChildSkipsObjectsThatCannotBeCurrentAndTellsTheLoser) {
    UIW_WINDOW window;
    auto greyed = std::make_unique<Recorder>(1);
    greyed->woFlags = WOF_NON_SELECTABLE;
    window.Add(std::move(greyed));
    auto* b = window.Add(std::make_unique<Recorder>(2));
    auto* c = window.Add(std::make_unique<Recorder>(3));
    EXPECT_EQ(window.Current(), b) << "the first child that can be current";
    EXPECT_FALSE(window.SetCurrent(window.Get(1)));
    EXPECT_TRUE(window.SetCurrent(c));
    EXPECT_EQ(b->seen, std::vector<int>{S_LOST_FOCUS});
    // S_ADD_OBJECT with a child makes it current; input goes to the current child.
    window.Event(UI_EVENT(S_ADD_OBJECT, b));
    EXPECT_EQ(window.Current(), b);
    UI_EVENT key(E_KEY);
    key.key = 'x';
    window.Event(key);
    EXPECT_EQ(b->seen.back(), E_KEY);

    auto taken = window.Subtract(b);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->Parent(), nullptr);
    // No other child is made current in its place, although c could be.
    EXPECT_EQ(window.Current(), nullptr);
    EXPECT_FALSE(window.Subtract(b));
    EXPECT_EQ(window.ChildCount(), 2);
}

TEST(KitObjects, InformationFlagsAndText) {
    UI_WINDOW_OBJECT object;
    unsigned bits = 0x410;
    object.Information(I_SET_FLAGS, &bits);
    EXPECT_EQ(object.woFlags, 0x410u);
    // Clears only the bits given: 0x410 without 0x10 leaves 0x400.
    bits = 0x10;
    object.Information(I_CLEAR_FLAGS, &bits);
    unsigned read = 0;
    object.Information(I_GET_FLAGS, &read);
    EXPECT_EQ(read, 0x400u);
    object.Information(I_SET_TEXT, const_cast<char*>("Name"));
    std::string text;
    // I_GET_TEXT gives the text in two ways, copied into the string and as the returned pointer.
    EXPECT_STREQ(static_cast<const char*>(object.Information(I_GET_TEXT, &text)), "Name");
    EXPECT_EQ(text, "Name");
    EXPECT_EQ(object.Information(9999, nullptr), nullptr);
    EXPECT_TRUE(UIW_WINDOW().Inherits(ID_WINDOW));
    EXPECT_TRUE(UIW_WINDOW().Inherits(ID_WINDOW_OBJECT));
    EXPECT_FALSE(object.Inherits(ID_WINDOW));
}

TEST(KitObjects, UserFunctionGetsTheLogicalCode) {
    UI_WINDOW_OBJECT object;
    // Without a user function the logical code comes back unchanged; with one, the function's own
    // answer does.
    EXPECT_EQ(object.UserFunction(UI_EVENT(E_MOUSE), L_SELECT), L_SELECT);
    int got = 0;
    object.userFunction = [&got](UI_WINDOW_OBJECT&, const UI_EVENT&, int code) { got = code; return 0; };
    EXPECT_EQ(object.UserFunction(UI_EVENT(E_MOUSE), L_DOUBLE_SELECT), 0);
    EXPECT_EQ(got, L_DOUBLE_SELECT);
}

}  // namespace
