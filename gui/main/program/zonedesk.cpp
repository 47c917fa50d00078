// zonedesk [--x11] [-z DIR] [-zf0|-zf1|-zf2 FONT] [DIR | FILE]: the work-zone manager, shown in
// the terminal it is started in (the layouts are made for 120 x 40; a smaller terminal scrolls),
// or with --x11 in an X window on the display DISPLAY names. Where the X11 display is not built
// in, or the X display does not open, the log says so and the terminal shows the windows.
//
// The terminal belongs to the display: what the program and its children print goes to the log
// file ($HOME/zonedesk.log, else zonedesk.log in the start directory), and standard input reads
// nothing. Until the log is known, the console is held in a file of its own, copied in after.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/curses/terminal.h"
#include "gui/kit/screen/screen.h"
#include "gui/main/wintro.h"

using namespace zkit;

namespace {

// The display outlives everything: a critical report ends the process with exit(), and the
// terminal must be given back all the same. A copy of its descriptor stays open until the process
// is gone, so that the terminal sees the program's end and not the close of its last descriptor
// (which hangs up what is still running of the exit).
UI_SCREEN* screen = nullptr;
void give_screen_back() {
    if (screen && screen->TerminalDescriptor() >= 0) static_cast<void>(::dup(screen->TerminalDescriptor()));
    delete screen;
    screen = nullptr;
}

// The console output before the log is known, in a file that nothing else can reach.
int held_console = -1;

bool hold_console() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zonedesk-console-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    const bool redirected = redirect_console(name.data());
    held_console = redirected ? ::open(name.data(), O_RDONLY | O_CLOEXEC) : -1;
    ::unlink(name.data());
    ::close(fd);
    return redirected;
}

// The console goes to the log from now on, what it held first.
bool attach_console(const std::string& log) {
    if (!redirect_console(log)) return false;
    if (held_console >= 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(held_console, buffer, sizeof buffer)) > 0) std::fwrite(buffer, 1, static_cast<std::size_t>(n), stderr);
        std::fflush(stderr);
        ::close(held_console);
        held_console = -1;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!app_home_set()) return 1;
    // The display's option is the program's own; the start-up sees the rest.
    std::vector<std::string> arguments(argv, argv + argc);
    const auto options = arguments.begin() + (arguments.empty() ? 0 : 1);
    const auto x11 = std::remove(options, arguments.end(), std::string(kX11Option));
    const bool inX11 = x11 != arguments.end();
    arguments.erase(x11, arguments.end());
    screen = new UI_SCREEN(inX11, "zonedesk");
    std::atexit(give_screen_back);
    if (!screen->Ok()) {
        if (!screen->note.empty()) std::fprintf(stderr, "zonedesk: %s\n", screen->note.c_str());
        std::fprintf(stderr, "zonedesk: no terminal to show the windows on\n");
        return 1;
    }
    // From here on nothing the program prints reaches the screen.
    if (!hold_console() && !redirect_console("/dev/null")) {
        std::fprintf(stderr, "zonedesk: the console cannot be taken off the terminal\n");
        return 1;
    }
    if (!screen->note.empty()) std::fprintf(stderr, "zonedesk: %s\n", screen->note.c_str());
    UI_DISPLAY* display = &screen->Display();
    set_current_display(display);
    auto events = std::make_unique<UI_EVENT_MANAGER>(display, 100);
    auto windows = std::make_unique<UI_WINDOW_MANAGER>(display, events.get());
    // The start-up replaces the managers: the screen shows the application's current ones.
    UI_APPLICATION* running = nullptr;
    const auto repaint = [&running] {
        if (running && running->windowManager) screen->Show(*running->windowManager);
    };
    UI_DEVICE& input = screen->Input(repaint);
    input.Event(UI_EVENT(D_ON));
    events->Add(&input);

    UI_APPLICATION application(display, std::move(events), std::move(windows), std::move(arguments));
    running = &application;
    application.attachConsole = attach_console;
    application.repaint = repaint;
    const int status = application.Main();
    set_current_display(nullptr);
    return status;
}
