// Screenshots of kit windows through the X11 back-end, for tests: an X server of the test's own
// (Xvfb), a scene rendered in an X window there and taken back as pixels, its comparison with
// the terminal's render of the same screen cell by cell, and keys and clicks sent to a window
// as another X client sends them. Built with and without the back-end: without it, or without
// Xvfb, a scene says why it was skipped. No Xlib type shows here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/kit/paint.h"
#include "testkit/testkit.h"

namespace zkit {
class UI_EVENT_MANAGER;
class UI_WINDOW_MANAGER;
class UI_X11_DISPLAY;
struct UI_EVENT;
}  // namespace zkit

namespace zkit::harness {

// True when the X11 back-end is built in.
bool x11_backend_built();

// Xvfb on a display number it picks itself among the free ones; ended, and waited for, with the
// object. Its messages go to a log in a directory of its own.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Ok() const { return !name_.empty(); }
    // The display's name (":N"); empty when the server did not start.
    const std::string& Name() const { return name_; }
    // Why it did not start.
    const std::string& Problem() const { return problem_; }

private:
    testkit::TempDir dir_;
    int pid_ = -1;
    std::string name_;
    std::string problem_;
};

// A program started as a client of the server (DISPLAY names it), its input from /dev/null and
// its output to a file; killed, and waited for, with the object unless it ended.
class XClientProgram {
public:
    XClientProgram(const PrivateXServer& server, const std::vector<std::string>& args,
                   const std::string& output = "/dev/null");
    ~XClientProgram();
    XClientProgram(const XClientProgram&) = delete;
    XClientProgram& operator=(const XClientProgram&) = delete;

    bool Started() const { return pid_ > 0; }
    // Waits for the program to end, a minute at most: its exit code, or -1 (also when it ended
    // abnormally or is still running).
    int Ended();

private:
    int pid_ = -1;
};

// Pixels of a window as red, green and blue (0xRRGGBB), row by row.
struct XScreenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // A binary portable pixmap (P6); false when it cannot be written.
    bool WritePpm(const std::string& path) const;
};

// The pixels of the back-end's window as they are on the server now.
XScreenshot take_screenshot(const UI_X11_DISPLAY& display);
// Waits until the back-end's window is on the screen (its first exposure); false when it is not
// within half a minute.
bool wait_until_shown(UI_X11_DISPLAY& display);

// Runs the main loop as the program does (each event taken, handed to the window manager) on
// every event the X server holds for the back-end's window by now, such as the keys and clicks an
// XInputSender sent and synchronised, and returns once none is left: it never waits for more, so
// no modal loop may open. `seen` looks at each event before it is handed on.
void play_x_events(UI_X11_DISPLAY& display, UI_EVENT_MANAGER& events, UI_WINDOW_MANAGER& windows,
                   const std::function<void(const UI_EVENT&)>& seen = {});

struct XScene {
    std::string skipped;          // why no scene was rendered: no back-end, no X server
    std::string error;            // the back-end failed on a server that runs
    XScreenshot shot;
    int cellWidth = 0;            // pixels of one cell
    int cellHeight = 0;
    int viewColumn = 0;           // the cell of the screen in the window's top-left corner
    int viewLine = 0;
    UI_CHAR_GRID drawn{0, 0};     // the cells the back-end drew
    UI_CHAR_GRID terminal{0, 0};  // the terminal's render of the same screen
};

// Shows the screen of the window manager (its display's size in cells) in a window of the X11
// back-end on the server, takes it back as a screenshot, writes it to `picture` as PPM when a
// path is given, and renders the same screen as the terminal shows it.
XScene render_x_scene(const PrivateXServer& server, UI_WINDOW_MANAGER& windows, const std::string& picture = {});

// Where the scene's screenshot differs from the terminal's render, cell by cell of the window:
// the cells drawn against the terminal's, each cell's background (its most frequent colour)
// against the palette's colour of the terminal's cell, and ink in the colour of the cell's
// character on every cell that shows one and on no blank cell. One text per difference, the
// first `limit` of them; empty when the two agree.
std::vector<std::string> compare_with_terminal(const XScene& scene, int limit = 20);

// Keys and clicks sent to a window of an X server as another client sends them (XSendEvent),
// and the windows the server maps, watched from the moment the sender is made.
class XInputSender {
public:
    explicit XInputSender(const std::string& displayName);
    ~XInputSender();
    XInputSender(const XInputSender&) = delete;
    XInputSender& operator=(const XInputSender&) = delete;

    bool Ok() const { return connection_ != nullptr; }
    // The next window mapped with this title; 0 when none is within half a minute.
    unsigned long WaitForWindow(const std::string& title);
    // The window's size in pixels; false for no such window.
    bool Size(unsigned long window, int& width, int& height);
    // A key press and release: an X key symbol and the modifier masks held (Shift is added where
    // the keyboard has the symbol on its shifted level).
    void Key(unsigned long window, unsigned long keysym, unsigned int state = 0);
    // A press and release of a button (1 left, 3 right) at a pixel of the window.
    void Click(unsigned long window, int x, int y, unsigned int button = 1, unsigned int state = 0);
    // A window manager's request to close the window (WM_DELETE_WINDOW).
    void Close(unsigned long window);
    // Everything sent has reached the server.
    void Sync();
    // The window's pixels as they are on the server now; none for no such window.
    XScreenshot Shot(unsigned long window);
    // Waits until the window's pixels pass the test, half a minute at most: false when they do not.
    bool WaitUntilShown(unsigned long window, const std::function<bool(const XScreenshot&)>& shown);

private:
    void* connection_ = nullptr;  // Display*
    unsigned long time_ = 1;      // the events' times: a second apart, so no two clicks are a double click
};

}  // namespace zkit::harness
