// The terminal back-end of the text display: ncurses on the controlling terminal. It shows the
// painter's grid (scrolled when the terminal is smaller than the screen the layouts are made
// for) and reads keys and the mouse as kit events. The terminal belongs to the display: the
// process's own standard output and error go to a console log, and its standard input reads
// nothing, so that no text of the program or of a child process lands on the screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/paint.h"

namespace zkit {

class UI_WINDOW_MANAGER;

// Points standard output and error at the log (appended) and standard input at /dev/null.
// False, with nothing changed, when the log cannot be opened.
bool redirect_console(const std::string& logPath);

// A key code of the terminal library as a kit key: the key value and its modifiers; false for
// codes the kit has no key for.
struct TerminalKey {
    int key = 0;
    int shiftState = 0;
};
bool translate_key(int code, TerminalKey& out);

class UI_TERMINAL_DISPLAY final : public UI_CELL_DISPLAY {
public:
    // Opens the terminal device (the controlling terminal by default) for the display alone.
    // Only the character-type locale is set; numbers keep "." as decimal separator.
    explicit UI_TERMINAL_DISPLAY(const char* device = "/dev/tty", int screenColumns = 120, int screenLines = 40);
    ~UI_TERMINAL_DISPLAY() override;

    bool Ok() const { return screen_ != nullptr; }
    void Beep() override;

    // Paints the windows and shows the grid.
    void Show(UI_WINDOW_MANAGER& windows);
    void Show(const UI_CHAR_GRID& grid);
    // The file descriptor of the terminal, for waiting on input.
    int InputDescriptor() const;
    // The top-left cell of the screen shown in the terminal's top-left corner.
    int viewColumn = 0;
    int viewLine = 0;

private:
    FILE* tty_ = nullptr;
    void* screen_ = nullptr;  // the terminal library's screen
    int pairs_ = 0;           // colour pairs available
};

// Keys and the mouse of the terminal as events. A key press stands in for the key-up a terminal
// does not send: each key is followed by the system message SM_KEYUP.
class UI_TERMINAL_INPUT final : public UI_DEVICE {
public:
    explicit UI_TERMINAL_INPUT(UI_TERMINAL_DISPLAY& display) : UI_DEVICE(DEVICE_KEYBOARD), display_(display) {}

    void Poll(UI_EVENT_MANAGER& manager, std::int64_t now) override;
    // Runs the idle hook (the repaint), then waits for input until the deadline.
    bool Wait(UI_EVENT_MANAGER& manager, std::int64_t deadline) override;

    std::function<void()> idle;

private:
    UI_TERMINAL_DISPLAY& display_;
    int buttons_ = 0;  // M_LEFT / M_RIGHT / M_MIDDLE held
};

}  // namespace zkit
