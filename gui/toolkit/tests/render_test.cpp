// Golden text renders of the toolkit's windows on the 120 x 40 screen of the text display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/harness/harness.h"
#include "gui/kit/paint.h"
#include "gui/kit/widgets.h"
#include "gui/toolkit/msgbox.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// The rows of the screen that hold something other than blanks, trailing blanks cut.
std::string drawn(const std::vector<std::string>& rows) {
    std::string out;
    for (std::string row : rows) {
        row.erase(row.find_last_not_of(' ') + 1);
        if (!row.empty()) out += row + "\n";
    }
    return out;
}

TEST(Renders, MessageBoxCentredWithItsButtons) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    env.display.columns = 120;
    env.display.lines = 40;
    std::string shown;
    env.input.Do([&] {
        shown = drawn(RenderScreen(env.windows));
        auto* ok = env.windows.Current()->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == "Ok"; });
        ASSERT_NE(ok, nullptr);
        static_cast<UIW_BUTTON*>(ok)->Select();
    });
    EXPECT_EQ(ZMsgBox("Zone", "The work zone is locked.", ZMB_OK | ZMB_CANCEL), ZMB_OK);
    // The box's own layout puts its button row on the frame's last line in a character display.
    EXPECT_EQ(shown, "                                           +-------------------------------+\n"
                     "                                           |             Zone              |\n"
                     "                                           |                               |\n"
                     "                                           |  The work zone is locked.     |\n"
                     "                                           |                               |\n"
                     "                                           |                               |\n"
                     "                                           +---[    Ok    ]--[  Cancel  ]--+\n");
}

}  // namespace
