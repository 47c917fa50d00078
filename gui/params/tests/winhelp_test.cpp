/*
 * Checks the helpers that set a child's text and event value, set an object's text and destroy a
 * window, including null objects, a null text and a child number that does not exist.
 */
#include "gui/params/winhelp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"

namespace {

using namespace zkit;

TEST(WindowHelpers, ChildTextEventAndDestruction) {
    auto* window = new UIW_WINDOW(0, 0, 20, 5);
    auto* button = window->Add(std::make_unique<UIW_BUTTON>(1, 1, 10, "old"));
    button->numberID = 7;

    SetChildTextAndEvent(window, 7, "new", 11084);
    EXPECT_EQ(std::string(static_cast<const char*>(button->Information(I_GET_TEXT, nullptr))), "new");
    EXPECT_EQ(button->value, 11084);
    SetChildTextAndEvent(window, 8, "none", 1);   // no such child: nothing
    SetChildTextAndEvent(nullptr, 7, "none", 1);

    SetObjectText(button, "again");
    // A null text leaves "again" in place instead of emptying the button.
    SetObjectText(button, nullptr);
    SetObjectText(nullptr, "x");
    EXPECT_EQ(std::string(static_cast<const char*>(button->Information(I_GET_TEXT, nullptr))), "again");

    UI_WINDOW_MANAGER manager(nullptr, nullptr);
    manager.Add(window);
    ASSERT_TRUE(manager.Holds(window));
    // The manager is asked for its count afterwards, since the window pointer is no longer to be
    // used.
    DestroyWindowObject(window);
    EXPECT_EQ(manager.Count(), 0) << "a destroyed window leaves the manager";
    DestroyWindowObject(nullptr);
}

}  // namespace
