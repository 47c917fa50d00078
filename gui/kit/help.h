// The kit's help system hook: the help key and help buttons (L_HELP) reach the window manager,
// which asks the installed help system to show the topic of the current window's help context.
#pragma once

#include <memory>

namespace zkit {

class UI_WINDOW_OBJECT;

class UI_HELP_SYSTEM {
public:
    virtual ~UI_HELP_SYSTEM() = default;
    // Shows the help of a context (0: the system's default) for the asking object (may be null).
    virtual void DisplayHelp(UI_WINDOW_OBJECT* object, int helpContext) = 0;
};

// The installed help system, or null; it lives until replaced.
UI_HELP_SYSTEM* help_system();
void set_help_system(std::unique_ptr<UI_HELP_SYSTEM> system);
// Takes the help system away (tests).
void reset_help_system();

}  // namespace zkit
