// The kit's modal message window: once shown it runs its own event loop, nested in whatever loop
// is running, until an event code from -2999 to -2000 arrives or the window is closed.
#pragma once

#include <functional>
#include <optional>

#include "gui/kit/object.h"

namespace zkit {

// The codes that end a message window's loop.
inline constexpr int kFirstMessageResult = -2999;
inline constexpr int kLastMessageResult = -2000;

// The loop of a modal window, nested in whatever loop is running: shows the window in front, then
// takes one event after another; `decide` ends the loop with a result, or (nullopt) hands the
// event to the window manager. Ends with 0 when the window leaves the screen; an exit (L_EXIT)
// seen meanwhile is put back for the outer loop and ends this one with 0. The window is taken off
// the screen at the end.
int modal_loop(UIW_WINDOW& window, const std::function<std::optional<int>(const UI_EVENT&)>& decide);

class ZAF_MESSAGE_WINDOW : public UIW_WINDOW {
public:
    ZAF_MESSAGE_WINDOW(int left, int top, int width, int height);
    // Shows the window in front and runs the loop: the code that ended it, or 0 when the window
    // was closed. An exit (L_EXIT) seen meanwhile is put back for the outer loop and ends this one.
    int Control();
    // Escape closes the window.
    int Event(const UI_EVENT& event) override;
};

}  // namespace zkit
