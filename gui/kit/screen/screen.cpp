/*
 * Opens one display back-end, an X window or the terminal, and passes later calls on to whichever
 * opened. The constructor makes the choice once; Input builds the matching input device on first
 * use and afterwards only replaces its idle hook. When neither opens, display_ stays null, so
 * callers check Ok() before Input or Display.
 */
#include "gui/kit/screen/screen.h"

#include "gui/kit/curses/terminal.h"
#include "gui/kit/window_manager.h"
#if TVK_KIT_X11
#include "gui/kit/x11/xdisplay.h"
#endif

namespace zkit {

bool x11_built() {
#if TVK_KIT_X11
    return true;
#else
    return false;
#endif
}

// Each display is declared before the input built on it, because members are destroyed in reverse
// order and the input has to go first.
struct UI_SCREEN::Backends {
    std::unique_ptr<UI_TERMINAL_DISPLAY> terminal;
    std::unique_ptr<UI_TERMINAL_INPUT> terminalInput;
#if TVK_KIT_X11
    std::unique_ptr<UI_X11_DISPLAY> x11;
    std::unique_ptr<UI_X11_INPUT> x11Input;
#endif
};

UI_SCREEN::UI_SCREEN(bool x11, const std::string& title, int columns, int lines)
    : backends_(std::make_unique<Backends>()) {
    const std::string onTerminal = ": the windows are shown on the terminal";
    if (x11) {
#if TVK_KIT_X11
        auto window = std::make_unique<UI_X11_DISPLAY>(nullptr, columns, lines, title);
        if (window->Ok()) {
            note = "the windows are shown in an X window on " + window->Name();
            display_ = window.get();
            inX11_ = true;
            // display_ only borrows the object; moving the unique_ptr leaves the object's address
            // unchanged.
            backends_->x11 = std::move(window);
            return;
        }
        note = window->Problem() + onTerminal;
#else
        (void)title;
        note = "the X11 display is not built in" + onTerminal;
#endif
    }
    auto terminal = std::make_unique<UI_TERMINAL_DISPLAY>("/dev/tty", columns, lines);
    if (!terminal->Ok()) return;
    display_ = terminal.get();
    backends_->terminal = std::move(terminal);
}

UI_SCREEN::~UI_SCREEN() = default;

UI_DEVICE& UI_SCREEN::Input(UI_WINDOW_MANAGER& windows) {
    // The hook keeps a reference to windows, so the manager must outlive the waits on this device,
    // or a later Input call must replace the hook.
    return Input([this, &windows] { Show(windows); });
}

UI_DEVICE& UI_SCREEN::Input(std::function<void()> idle) {
#if TVK_KIT_X11
    if (backends_->x11) {
        if (!backends_->x11Input) backends_->x11Input = std::make_unique<UI_X11_INPUT>(*backends_->x11);
        backends_->x11Input->idle = std::move(idle);
        return *backends_->x11Input;
    }
#endif
    if (!backends_->terminalInput)
        backends_->terminalInput = std::make_unique<UI_TERMINAL_INPUT>(*backends_->terminal);
    backends_->terminalInput->idle = std::move(idle);
    return *backends_->terminalInput;
}

void UI_SCREEN::Show(UI_WINDOW_MANAGER& windows) {
#if TVK_KIT_X11
    if (backends_->x11) {
        backends_->x11->Show(windows);
        return;
    }
#endif
    if (backends_->terminal) backends_->terminal->Show(windows);
}

int UI_SCREEN::TerminalDescriptor() const {
    return backends_->terminal ? backends_->terminal->InputDescriptor() : -1;
}

}  // namespace zkit
