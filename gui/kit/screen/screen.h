// The display a program shows its windows on, with its keys and mouse: the terminal, or an X window
// when the program is started with the option that asks for one (kX11Option). Where the X11
// back-end is not built, or the X display does not open, the terminal stands in and `note` says
// so, for the program's log.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"

namespace zkit {

class UI_WINDOW_MANAGER;

// The command-line option of the programs that asks for an X window.
inline constexpr const char* kX11Option = "--x11";

// True when the X11 back-end is built in.
bool x11_built();

class UI_SCREEN {
public:
    // x11: an X window titled `title` on the X display DISPLAY names; else the terminal.
    // `columns` x `lines`: the screen the layouts are made for.
    UI_SCREEN(bool x11, const std::string& title, int columns = 120, int lines = 40);
    ~UI_SCREEN();
    UI_SCREEN(const UI_SCREEN&) = delete;
    UI_SCREEN& operator=(const UI_SCREEN&) = delete;

    // False when neither the X window nor the terminal opened.
    bool Ok() const { return display_ != nullptr; }
    bool InX11() const { return inX11_; }
    UI_DISPLAY& Display() const { return *display_; }
    // The keys and the mouse; whenever a loop waits, the windows of the manager are shown first.
    UI_DEVICE& Input(UI_WINDOW_MANAGER& windows);
    // The same with a hook of the program's own run whenever a loop waits (a program whose
    // managers change while it runs shows the current ones).
    UI_DEVICE& Input(std::function<void()> idle);
    // The windows of the manager shown now.
    void Show(UI_WINDOW_MANAGER& windows);
    // The descriptor of the terminal the windows are shown on; -1 in an X window.
    int TerminalDescriptor() const;

    // Which display opened, or why the X window did not: empty for the terminal when no X window
    // was asked for.
    std::string note;

private:
    struct Backends;
    std::unique_ptr<Backends> backends_;
    UI_DISPLAY* display_ = nullptr;
    bool inX11_ = false;
};

}  // namespace zkit
