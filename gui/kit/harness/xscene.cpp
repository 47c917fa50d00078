/*
 * Runs kit windows on a private Xvfb server, reads their pixels back and checks them against the
 * terminal's render of the same cells. render_x_scene opens a window there, waits until it is
 * viewable, draws, grabs the pixels and keeps both cell grids in an XScene, which
 * compare_with_terminal then walks. XInputSender works over a connection of its own: the events it
 * sends reach the back-end through the server, and play_x_events drains them there. Without
 * TVK_KIT_X11 the functions that need Xlib become stubs with empty results, while the process and
 * comparison code stays.
 */
#include "gui/kit/harness/xscene.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "gui/kit/event_manager.h"
#include "gui/kit/window_manager.h"
#if TVK_KIT_X11
#include "gui/kit/x11/xdisplay.h"
// Xlib last: its macros must not reach the kit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

// POSIX leaves the declaration of environ to the program.
extern char** environ;

namespace zkit::harness {

namespace {
// How long a test waits for the server to map a window before it gives up: it never hangs.
constexpr int kWaitMs = 30000;

// A file that cannot be opened gives an empty string.
std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

bool x11_backend_built() {
#if TVK_KIT_X11
    return true;
#else
    return false;
#endif
}

// --- the server and its clients ---------------------------------------------------------------------

namespace {
// Starts a program from its argument vector (found on PATH) with the environment given, its
// input from /dev/null and its output and errors to a file: its process id, or -1 with the reason.
int start_program(const std::vector<std::string>& args, char* const* envp, const std::string& output,
                  std::string& problem) {
    // posix_spawnp wants pointers to writable characters, so the arguments are copied. argv points
    // into these copies, which must not change until the spawn has returned.
    std::vector<std::string> words = args;
    std::vector<char*> argv;
    for (auto& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // An existing file is appended to, not truncated, so programs given the same path add to one
    // another's output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // The actions run in the order they were added, so standard output is already the file when it
    // is duplicated here.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    // The error is the return value, not errno, hence strerror(spawned) below.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        problem = args[0] + " cannot be started: " + std::strerror(spawned);
        return -1;
    }
    return pid;
}
}  // namespace

PrivateXServer::PrivateXServer() {
    // Xvfb picks a free display number itself and writes it to this pipe once it takes clients.
    int fds[2];
    if (::pipe(fds) != 0) {
        problem_ = std::string("no pipe: ") + std::strerror(errno);
        return;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string log = dir_.file("xvfb.log");
    // The write end stays inheritable, because Xvfb must find it open under the very number given
    // to -displayfd. The read end was marked close-on-exec and stays with the test.
    pid_ = start_program({"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                         environ, log, problem_);
    ::close(fds[1]);
    // Our copy of the write end is closed by now, so a server that dies gives end of file here and
    // the read does not block for good. For a server that writes "7" and a newline, the loop stops
    // with "7" and the name becomes ":7".
    std::string number;
    char c;
    while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (pid_ > 0 && number.empty()) {
        ::waitpid(pid_, nullptr, 0);
        // The process has been waited for, so the destructor must not signal its number again.
        pid_ = -1;
        problem_ = "Xvfb ended before it took clients: " + read_all(log);
    }
    if (pid_ > 0) name_ = ":" + number;
}

PrivateXServer::~PrivateXServer() {
    // A failed start leaves -1 here, and kill(-1, ...) would signal every process the user may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

XClientProgram::XClientProgram(const PrivateXServer& server, const std::vector<std::string>& args,
                               const std::string& output) {
    // pid_ keeps its -1, so Started() is false.
    if (!server.Ok() || args.empty()) return;
    // The inherited DISPLAY is left out below: with two entries of the same name, the program
    // might take the wrong one.
    std::vector<std::string> env{"DISPLAY=" + server.Name()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    // The pointers are taken only once env is complete, since growing the vector moves its
    // strings.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string problem;
    pid_ = start_program(args, envp.data(), output, problem);
}

XClientProgram::~XClientProgram() {
    // SIGKILL cannot be caught or ignored, so the wait after it does not depend on the program's
    // cooperation.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

int XClientProgram::Ended() {
    if (pid_ <= 0) return -1;
    // The process's own descriptor turns readable when it ends.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    // pid_ stays set here, so the destructor still ends the program and waits for it.
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, 60000);
    ::close(fd);
    // A timeout (0) or a failed poll (-1) also leaves pid_ set, and a later call may wait again.
    if (ready <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once waited for, the number may be given to another process, which the destructor would then
    // kill. It also means that the exit code is returned once: a second call gives -1.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// --- screenshots ---------------------------------------------------------------------------------

bool XScreenshot::WritePpm(const std::string& path) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // The maximum of 255 in the header makes each sample one byte, so a row is width * 3 bytes
    // without padding.
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = At(x, y);
            // The conversion keeps the low 8 bits of each shift: 0x336699 is written as the bytes
            // 0x33, 0x66, 0x99.
            row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    // The error flag is read before fclose ends the stream. fclose counts as well, since it writes
    // what is still buffered and can fail in doing so.
    const bool written = !std::ferror(f);
    return std::fclose(f) == 0 && written;
}

#if TVK_KIT_X11
namespace {
// One colour channel of a pixel as 8 bits, from the image's mask of it.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // With no bit set, the search for the lowest one below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // Scales the channel's own range to 0..255, rounding down. With mask 0xF800 the shift is 11
    // and top is 31, so pixel 0x8000 has the value 16 and gives 16 * 255 / 31 = 131.
    return static_cast<std::uint32_t>(value * 255 / top);
}

// Blocks on the connection until an event of the window matches or the time runs out.
bool wait_for_event(Display* d, Window w, long mask, int type, XEvent& e) {
    // Only polls that ran a full second without data count towards the limit, so a quiet
    // connection is given up after 30 of them.
    for (int waited = 0;;) {
        // The queue is searched before the poll, because Xlib may already have read the event from
        // the socket, and poll would then not report it. Events that fit the mask but not the type
        // are taken out and dropped.
        while (XCheckWindowEvent(d, w, mask, &e))
            if (e.type == type) return true;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (::poll(&p, 1, 1000) == 0 && (waited += 1000) >= kWaitMs) return false;
    }
}
}  // namespace

namespace {
// The pixels of a window of the server as they are now; none while it is not viewable.
XScreenshot grab(Display* d, Window w) {
    XScreenshot shot;
    if (!d) return shot;
    // The round trip makes the server carry out what this connection has buffered, so the pixels
    // include the latest drawing.
    XSync(d, False);
    XWindowAttributes attributes;
    // XGetImage on a window that is not viewable is a protocol error, and Xlib's default handler
    // ends the program on one.
    if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) return shot;
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Packs the channels as 0xRRGGBB whatever the layout of the server's pixels, so that
            // shots compare directly with the palette's colours.
            shot.pixels[static_cast<std::size_t>(y) * shot.width + x] =
                channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 | channel(p, image->blue_mask);
        }
    // Frees the pixel data along with the image.
    XDestroyImage(image);
    return shot;
}
}  // namespace

XScreenshot take_screenshot(const UI_X11_DISPLAY& display) {
    return grab(static_cast<Display*>(display.Connection()), display.WindowId());
}

bool wait_until_shown(UI_X11_DISPLAY& display) {
    auto* d = static_cast<Display*>(display.Connection());
    if (!d) return false;
    XWindowAttributes attributes;
    // A window already on the screen may have had its Expose event taken earlier, and waiting for
    // another could run out the whole time.
    if (XGetWindowAttributes(d, display.WindowId(), &attributes) && attributes.map_state == IsViewable) return true;
    XEvent e;
    // The event found is taken off the display's queue, so the back-end's own loop does not see
    // this exposure. render_x_scene draws with Show afterwards.
    return wait_for_event(d, display.WindowId(), ExposureMask, Expose, e);
}

void play_x_events(UI_X11_DISPLAY& display, UI_EVENT_MANAGER& events, UI_WINDOW_MANAGER& windows,
                   const std::function<void(const UI_EVENT&)>& seen) {
    auto* d = static_cast<Display*>(display.Connection());
    for (;;) {
        UI_EVENT event;
        if (events.Get(event, Q_NO_WAIT) == E_NONE) {
            // A round trip: whatever the server held for the window has been read.
            if (d) XSync(d, False);
            // An event found by this second try is played like one from the first. Only two misses
            // with a round trip between them end the loop.
            if (events.Get(event, Q_NO_WAIT) == E_NONE) return;
        }
        if (seen) seen(event);
        windows.Event(event);
    }
}

XScene render_x_scene(const PrivateXServer& server, UI_WINDOW_MANAGER& windows, const std::string& picture) {
    XScene scene;
    if (!server.Ok()) {
        scene.skipped = "no X server: " + server.Problem();
        return scene;
    }
    // The X window and the terminal grid below get the same size, so a column and line mean the
    // same cell in both. Without a display the size is 120 by 40.
    const int columns = windows.display ? windows.display->columns : 120;
    const int lines = windows.display ? windows.display->lines : 40;
    UI_X11_DISPLAY display(server.Name().c_str(), columns, lines, "scene");
    if (!display.Ok()) {
        scene.error = display.Problem();
        return scene;
    }
    if (!wait_until_shown(display)) {
        scene.error = "the window was not mapped";
        return scene;
    }
    // X keeps no drawing made into an unmapped window, so this has to follow the wait.
    display.Show(windows);
    scene.shot = take_screenshot(display);
    // The remaining fields are still filled in, so the cell grids can be compared even though
    // there are no pixels.
    if (scene.shot.pixels.empty()) scene.error = "no screenshot of the window";
    scene.cellWidth = display.CellPixelWidth();
    scene.cellHeight = display.CellPixelHeight();
    scene.viewColumn = display.viewColumn;
    scene.viewLine = display.viewLine;
    scene.drawn = display.Shown();
    scene.terminal = render_grid(windows, columns, lines);
    if (!picture.empty() && !scene.shot.WritePpm(picture)) scene.error = "cannot write " + picture;
    return scene;
}
#else
XScreenshot take_screenshot(const UI_X11_DISPLAY&) { return {}; }

void play_x_events(UI_X11_DISPLAY&, UI_EVENT_MANAGER&, UI_WINDOW_MANAGER&, const std::function<void(const UI_EVENT&)>&) {}

bool wait_until_shown(UI_X11_DISPLAY&) { return false; }

XScene render_x_scene(const PrivateXServer&, UI_WINDOW_MANAGER&, const std::string&) {
    XScene scene;
    // cellWidth stays 0, so compare_with_terminal reports this text as its only line.
    scene.skipped = "the X11 back-end is not built";
    return scene;
}
#endif

// --- the comparison --------------------------------------------------------------------------------

namespace {
std::string hex(std::uint32_t rgb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(rgb));
    return text;
}

std::string describe_cell(const UI_CELL& c) {
    char text[64];
    std::snprintf(text, sizeof text, "'%c' fg %d bg %d attr 0x%X", c.ch, c.fg, c.bg, c.attr);
    return text;
}

// Cells that must show ink: a frame line, a printable character or an underline.
bool shows_ink(const UI_CELL& c) {
    // Plain char may be signed, and codes above 127 would then compare as negative.
    const unsigned char ch = static_cast<unsigned char>(c.ch);
    return (c.attr & (CA_LINE | CA_UNDERLINE)) || (ch > 32 && ch < 127) || ch > 160;
}
// Cells that must show none: blank, not underlined.
bool blank(const UI_CELL& c) {
    const unsigned char ch = static_cast<unsigned char>(c.ch);
    // Codes 127 to 159 are neither here nor in shows_ink, so without a line or underline such a
    // cell may show ink or not.
    return !(c.attr & (CA_LINE | CA_UNDERLINE)) && (ch <= 32 || ch == 160);
}
}  // namespace

std::vector<std::string> compare_with_terminal(const XScene& scene, int limit) {
    std::vector<std::string> out;
    auto differs = [&](int x, int y, const std::string& what) {
        // Differences past the limit are dropped, though the walk goes on to the last cell.
        if (static_cast<int>(out.size()) < limit)
            out.push_back("cell " + std::to_string(x) + "," + std::to_string(y) + ": " + what);
    };
    // Also keeps the divisions below from dividing by zero.
    if (scene.cellWidth <= 0 || scene.cellHeight <= 0) return {"no scene: " + scene.skipped + scene.error};
    // Rounds down, so a strip narrower than a cell at the right or bottom edge is not compared:
    // 805 pixels at 8 a cell are 100 columns, with 5 pixels left out.
    const int viewColumns = scene.shot.width / scene.cellWidth;
    const int viewLines = scene.shot.height / scene.cellHeight;
    for (int cy = 0; cy < viewLines; ++cy) {
        for (int cx = 0; cx < viewColumns; ++cx) {
            // The grids are indexed by screen cell, the pixels by window cell. With viewColumn 10,
            // window column 2 is screen column 12, but its pixels start at 2 * cellWidth.
            const int x = cx + scene.viewColumn;
            const int y = cy + scene.viewLine;
            const UI_CELL& want = scene.terminal.At(x, y);
            if (!(scene.drawn.At(x, y) == want))
                differs(x, y, "drawn " + describe_cell(scene.drawn.At(x, y)) + ", the terminal shows " +
                                  describe_cell(want));
            std::map<std::uint32_t, int> counts;
            for (int py = 0; py < scene.cellHeight; ++py)
                for (int px = 0; px < scene.cellWidth; ++px)
                    ++counts[scene.shot.At(cx * scene.cellWidth + px, cy * scene.cellHeight + py)];
            std::uint32_t background = 0;
            int most = 0;
            // The map runs in ascending order and only a greater count replaces the choice, so of
            // two equally frequent colours the lower value is the background.
            for (const auto& [colour, n] : counts)
                if (n > most) {
                    most = n;
                    background = colour;
                }
            const std::uint32_t paper = palette::Paper(want);
            const std::uint32_t ink = palette::Ink(want);
            if (background != paper) {
                differs(x, y, "background " + hex(background) + ", the palette's " + hex(paper) + " for " +
                                  describe_cell(want));
                // With the wrong background nearly every pixel would count as ink, so the ink
                // checks are left out for this cell.
                continue;
            }
            // The cursor may put ink on a blank cell, which is then no difference.
            const bool cursor = x == scene.terminal.cursorColumn && y == scene.terminal.cursorLine;
            int inked = 0;
            for (const auto& [colour, n] : counts) {
                if (colour == paper) continue;
                // Any third colour is a difference, so blended edge pixels of smoothed text would
                // be reported too, once for each colour in the cell.
                if (colour != ink) differs(x, y, "a pixel of " + hex(colour) + ", the character's " + hex(ink));
                // Pixels of a wrong colour count as well, so a character drawn in the wrong colour
                // is not also reported as missing.
                inked += n;
            }
            if (inked == 0 && shows_ink(want)) differs(x, y, "no ink for " + describe_cell(want));
            if (inked > 0 && blank(want) && !cursor) differs(x, y, "ink on a blank cell");
        }
    }
    return out;
}

// --- input from another client ---------------------------------------------------------------------

#if TVK_KIT_X11
XInputSender::XInputSender(const std::string& displayName) {
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) return;
    connection_ = d;
    // Asks for the mapping of the root's child windows. Those mapped earlier are not reported, so
    // the sender must exist before the program whose window it waits for.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    // When the constructor returns, the server has the selection, and a window mapped from then on
    // is not missed.
    XSync(d, False);
}

XInputSender::~XInputSender() {
    if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
}

unsigned long XInputSender::WaitForWindow(const std::string& title) {
    auto* d = static_cast<Display*>(connection_);
    if (!d) return 0;
    XEvent e;
    // Each pass takes one MapNotify off the queue and starts a new time limit. Windows with other
    // titles are passed over for good, so several windows have to be waited for in the order they
    // are mapped.
    while (wait_for_event(d, DefaultRootWindow(d), SubstructureNotifyMask, MapNotify, e)) {
        char* name = nullptr;
        // The title is read once, when the event is handled, so the program must set it before it
        // maps the window. It is compared before the name is freed.
        const bool match = XFetchName(d, e.xmap.window, &name) && name && title == name;
        if (name) XFree(name);
        if (match) return e.xmap.window;
    }
    return 0;
}

bool XInputSender::Size(unsigned long window, int& width, int& height) {
    auto* d = static_cast<Display*>(connection_);
    XWindowAttributes attributes;
    // width and height are left as they were on failure.
    if (!d || !XGetWindowAttributes(d, window, &attributes)) return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

namespace {
// The window, the place and the modifiers of a key or button event sent to a window.
template <typename Event>
void address(Event& e, Display* d, Window window, int x, int y, unsigned int state) {
    // XKeyEvent and XButtonEvent name these fields alike, so one template fills both.
    e.display = d;
    e.window = window;
    e.root = DefaultRootWindow(d);
    e.subwindow = 0;
    // The root position simply repeats the window position; where the window lies on the screen is
    // not looked up.
    e.x = e.x_root = x;
    e.y = e.y_root = y;
    e.state = state;
    e.same_screen = True;
}

// A press and its release (`part`: the key or button event of `e`), each a second after the
// last event sent.
template <typename Event>
void send_press_and_release(Display* d, Window window, XEvent& e, Event& part, int press, long pressMask,
                            int release, long releaseMask, unsigned int releaseState, unsigned long& time) {
    part.type = press;
    // time refers to the sender's time_, so the count runs on across calls: from 1, the first
    // press is at 1001, its release at 2001 and the next press at 3001.
    part.time = time += 1000;
    XSendEvent(d, window, False, pressMask, &e);
    part.type = release;
    part.time = time += 1000;
    // part lies inside e and XSendEvent has already put the press into the request, so the same
    // event can be changed for the release.
    part.state = releaseState;
    XSendEvent(d, window, False, releaseMask, &e);
    // Sends the requests without waiting for the server to handle them; Sync does that.
    XFlush(d);
}
}  // namespace

void XInputSender::Key(unsigned long window, unsigned long keysym, unsigned int state) {
    auto* d = static_cast<Display*>(connection_);
    if (!d) return;
    const KeyCode code = XKeysymToKeycode(d, keysym);
    int perCode = 0;
    KeySym* syms = XGetKeyboardMapping(d, code, 1, &perCode);
    if (syms) {
        // Where the key gives "a" plain and "A" shifted, asking for "A" adds Shift, and asking for
        // "a" matches the first level and adds nothing.
        if (perCode > 1 && syms[0] != keysym && syms[1] == keysym) state |= ShiftMask;
        XFree(syms);
    }
    XEvent e{};
    address(e.xkey, d, window, 1, 1, state);
    e.xkey.keycode = code;
    send_press_and_release(d, window, e, e.xkey, KeyPress, KeyPressMask, KeyRelease, KeyReleaseMask, state, time_);
}

void XInputSender::Click(unsigned long window, int x, int y, unsigned int button, unsigned int state) {
    auto* d = static_cast<Display*>(connection_);
    if (!d) return;
    XEvent e{};
    address(e.xbutton, d, window, x, y, state);
    e.xbutton.button = button;
    // The release comes with the button held, as the server reports it.
    const unsigned int held = button == 1 ? Button1Mask : button == 3 ? Button3Mask : 0;
    // A left click with Shift is pressed with ShiftMask and released with ShiftMask | Button1Mask.
    send_press_and_release(d, window, e, e.xbutton, ButtonPress, ButtonPressMask, ButtonRelease, ButtonReleaseMask, state | held,
                           time_);
}

void XInputSender::Close(unsigned long window) {
    auto* d = static_cast<Display*>(connection_);
    if (!d) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 makes the data count as longs, which is why data.l is filled.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = static_cast<long>(time_ += 1000);
    // With an empty mask the event goes to the client that created the window, whatever events it
    // has selected.
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

void XInputSender::Sync() {
    // False keeps the queued events, so a MapNotify that has arrived is still there for
    // WaitForWindow.
    if (connection_) XSync(static_cast<Display*>(connection_), False);
}

XScreenshot XInputSender::Shot(unsigned long window) { return grab(static_cast<Display*>(connection_), window); }

bool XInputSender::WaitUntilShown(unsigned long window, const std::function<bool(const XScreenshot&)>& shown) {
    const auto start = std::chrono::steady_clock::now();
    do {
        // The test runs at least once and must cope with a shot without pixels, which is what an
        // unviewable window gives. There is no pause between tries; the round trips of each shot
        // set the pace.
        if (shown(Shot(window))) return true;
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kWaitMs));
    return false;
}
#else
// connection_ stays null, so Ok() is false.
XInputSender::XInputSender(const std::string&) {}
XInputSender::~XInputSender() = default;
unsigned long XInputSender::WaitForWindow(const std::string&) { return 0; }
bool XInputSender::Size(unsigned long, int&, int&) { return false; }
void XInputSender::Key(unsigned long, unsigned long, unsigned int) {}
void XInputSender::Click(unsigned long, int, int, unsigned int, unsigned int) {}
void XInputSender::Close(unsigned long) {}
void XInputSender::Sync() {}
XScreenshot XInputSender::Shot(unsigned long) { return {}; }
bool XInputSender::WaitUntilShown(unsigned long, const std::function<bool(const XScreenshot&)>&) { return false; }
#endif

}  // namespace zkit::harness
