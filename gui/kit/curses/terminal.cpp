/*
 * Runs a character screen on a terminal through ncurses. The display opens the device and sets up
 * the library's screen. Show turns a painted grid into terminal cells, offset by a view position,
 * and the input device adds the same offset to mouse positions, so both sides agree on which cell
 * is meant. Poll drains the waiting input without blocking and queues it as kit events, while Wait
 * sleeps on the terminal's descriptor. Drawing and input do nothing when the display failed to
 * open.
 */
#include "gui/kit/curses/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cwchar>

#include "gui/kit/window_manager.h"

namespace zkit {

namespace {

SCREEN* screen_of(void* s) { return static_cast<SCREEN*>(s); }

// The kit's palette is in the PC order; the terminal's has red and blue swapped, and so on.
short terminal_colour(int kit, bool bright16) {
    static const short base[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                  COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    // Bit 8 is the bright flag and the low three bits pick the hue. Kit 12 (LIGHTRED) has hue 4,
    // which is COLOR_RED (1), so the result is 9 with sixteen colours and 1 without; Show then
    // adds bold for a bright foreground.
    const short c = base[kit & 7];
    return static_cast<short>((kit & 8) && bright16 ? c + 8 : c);
}

// A frame character as the terminal's line drawing.
chtype line_character(const UI_CHAR_GRID& g, int x, int y) {
    // The glyph follows from the arms that line_arms reports for this cell. The ACS_ values come
    // from a table that ncurses fills when the screen is created, so this may run only after
    // newterm.
    switch (line_arms(g, x, y)) {
    case LINE_LEFT | LINE_RIGHT: return ACS_HLINE;
    case LINE_UP | LINE_DOWN: return ACS_VLINE;
    case LINE_RIGHT | LINE_DOWN: return ACS_ULCORNER;
    case LINE_LEFT | LINE_DOWN: return ACS_URCORNER;
    case LINE_RIGHT | LINE_UP: return ACS_LLCORNER;
    case LINE_LEFT | LINE_UP: return ACS_LRCORNER;
    case LINE_LEFT | LINE_RIGHT | LINE_DOWN: return ACS_TTEE;
    case LINE_LEFT | LINE_RIGHT | LINE_UP: return ACS_BTEE;
    default: return ACS_PLUS;
    }
}

int modifiers_of(mmask_t state) {
    int m = 0;
    if (state & BUTTON_SHIFT) m |= S_SHIFT;
    if (state & BUTTON_CTRL) m |= S_CTRL;
    if (state & BUTTON_ALT) m |= S_ALT;
    return m;
}

}  // namespace

bool redirect_console(const std::string& logPath) {
    // The log is opened before anything else is touched, so a failure leaves all three streams as
    // they were. The close-on-exec flag stays with this descriptor; the copies made by dup2 lack
    // it, so child processes inherit the redirected streams.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) return false;
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // Text still buffered belongs to the old destination and must be written before the
    // descriptors are switched.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    ::close(log);
    // Lines reach the log as they are written, also when the program ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return true;
}

bool translate_key(int code, TerminalKey& out) {
    out = {};
    if (code >= KEY_F(1) && code <= KEY_F(10)) {
        // KEY_F(3) gives K_F1 + 2, which is K_F3; this relies on the kit's function key values
        // being consecutive.
        out.key = K_F1 + (code - KEY_F(1));
        return true;
    }
    // Shifted function keys come twelve above.
    if (code >= KEY_F(13) && code <= KEY_F(22)) {
        out.key = K_F1 + (code - KEY_F(13));
        out.shiftState = S_SHIFT;
        return true;
    }
    // These cases must precede the control range below, since codes 8, 9, 10 and 13 also lie in 1
    // to 26: Ctrl-H therefore arrives as backspace and Ctrl-I as tab.
    switch (code) {
    case KEY_UP: out.key = K_UP; return true;
    case KEY_DOWN: out.key = K_DOWN; return true;
    case KEY_LEFT: out.key = K_LEFT; return true;
    case KEY_RIGHT: out.key = K_RIGHT; return true;
    case KEY_SR: out = {K_UP, S_SHIFT}; return true;
    case KEY_SF: out = {K_DOWN, S_SHIFT}; return true;
    case KEY_SLEFT: out = {K_LEFT, S_SHIFT}; return true;
    case KEY_SRIGHT: out = {K_RIGHT, S_SHIFT}; return true;
    case KEY_HOME: out.key = K_HOME; return true;
    case KEY_END: out.key = K_END; return true;
    case KEY_PPAGE: out.key = K_PGUP; return true;
    case KEY_NPAGE: out.key = K_PGDN; return true;
    case KEY_IC: out.key = K_INSERT; return true;
    case KEY_DC: out.key = K_DELETE; return true;
    case KEY_BACKSPACE: case 127: case 8: out.key = K_BACKSPACE; return true;
    case KEY_ENTER: case '\n': case '\r': out.key = K_ENTER; return true;
    case '\t': out.key = K_TAB; return true;
    case KEY_BTAB: out = {K_TAB, S_SHIFT}; return true;
    case 27: out.key = K_ESCAPE; return true;
    default: break;
    }
    // Control codes become the letter with S_CTRL: code 3 gives 'c'. The terminal must be in raw
    // mode for this one to arrive as a key instead of an interrupt signal.
    if (code >= 1 && code <= 26) {
        out = {'a' + code - 1, S_CTRL};
        return true;
    }
    if (code >= 32 && code < 256) {
        out.key = code;
        return true;
    }
    return false;
}

UI_TERMINAL_DISPLAY::UI_TERMINAL_DISPLAY(const char* device, int screenColumns, int screenLines) {
    columns = screenColumns;
    lines = screenLines;
    // Only the character type: "." stays the decimal separator of every number printed or read.
    std::setlocale(LC_CTYPE, "");
    // On either failure below screen_ stays null, which is what Ok() reports and what the other
    // methods test.
    tty_ = std::fopen(device, "r+e");
    if (!tty_) return;
    // Escape is a key of its own: wait only briefly for the rest of a sequence.
    ::setenv("ESCDELAY", "25", 0);
    SCREEN* s = newterm(nullptr, tty_, tty_);
    if (!s) {
        std::fclose(tty_);
        tty_ = nullptr;
        return;
    }
    screen_ = s;
    set_term(s);
    set_escdelay(25);
    // Raw mode delivers Ctrl-C and the like as codes, keypad turns escape sequences into single
    // KEY_ codes, and nodelay makes getch return ERR when nothing waits, which is what ends the
    // loop in Poll.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    // With no click interval ncurses reports presses and releases at once instead of holding them
    // back to combine them into clicks.
    mouseinterval(0);
    if (has_colors()) {
        start_color();
        // COLOR_PAIRS is set by start_color, so it is read afterwards. Without colours pairs_
        // stays 0 and Show falls back to reverse video.
        pairs_ = COLOR_PAIRS;
    }
}

UI_TERMINAL_DISPLAY::~UI_TERMINAL_DISPLAY() {
    if (screen_) {
        set_term(screen_of(screen_));
        // The terminal's modes are restored while the screen still exists, and the stream is
        // closed last because the screen writes through it.
        endwin();
        delscreen(screen_of(screen_));
    }
    if (tty_) std::fclose(tty_);
}

void UI_TERMINAL_DISPLAY::Beep() {
    if (screen_) beep();
}

int UI_TERMINAL_DISPLAY::InputDescriptor() const { return tty_ ? fileno(tty_) : -1; }

void UI_TERMINAL_DISPLAY::Show(UI_WINDOW_MANAGER& windows) {
    // The grid is painted at the full layout size, not the terminal's; the other Show picks the
    // visible part.
    UI_CHAR_GRID grid = render_grid(windows, columns, lines);
    Show(grid);
}

void UI_TERMINAL_DISPLAY::Show(const UI_CHAR_GRID& grid) {
    if (!screen_) return;
    set_term(screen_of(screen_));
    int termLines = 0;
    int termColumns = 0;
    getmaxyx(stdscr, termLines, termColumns);
    // A terminal smaller than the screen scrolls to keep the cursor in view; nothing is cut.
    scroll_view(grid, termColumns, termLines, viewColumn, viewLine);

    const bool bright16 = COLORS >= 16;
    // Maps a foreground and background combination to its colour pair, -1 while none is assigned.
    // Pairs are handed out afresh in each call, starting at 1 because pair 0 is the terminal's
    // default.
    std::vector<short> pairOf(256, -1);
    short nextPair = 1;
    erase();
    for (int y = 0; y < termLines && y + viewLine < grid.Lines(); ++y) {
        for (int x = 0; x < termColumns && x + viewColumn < grid.Columns(); ++x) {
            const int gx = x + viewColumn;
            const int gy = y + viewLine;
            const UI_CELL& cell = grid.At(gx, gy);
            attr_t attr = A_NORMAL;
            short pair = 0;
            if (pairs_ > 1) {
                // White on blue is 15 * 16 + 1 = 241.
                const int key = (cell.fg & 15) * 16 + (cell.bg & 15);
                if (pairOf[key] < 0 && nextPair < pairs_) {
                    init_pair(nextPair, terminal_colour(cell.fg, bright16), terminal_colour(cell.bg, bright16));
                    pairOf[key] = nextPair++;
                }
                // Once the pairs run out, new combinations keep -1 and are drawn in default pair
                // 0.
                pair = std::max<short>(0, pairOf[key]);
                if ((cell.fg & 8) && !bright16) attr |= A_BOLD;
            } else if (cell.attr & CA_REVERSE) {
                attr |= A_REVERSE;
            }
            if (cell.attr & CA_BOLD) attr |= A_BOLD;
            if (cell.attr & CA_UNDERLINE) attr |= A_UNDERLINE;
            if (cell.attr & CA_DIM) attr |= A_DIM;
            if (cell.attr & CA_LINE) {
                mvaddch(y, x, line_character(grid, gx, gy) | attr | COLOR_PAIR(pair));
                continue;
            }
            // The grid holds Latin-1: its codes are those of the same characters in Unicode.
            wchar_t wide[2] = {static_cast<wchar_t>(static_cast<unsigned char>(cell.ch)), 0};
            // Control characters would move the cursor or expand to several cells, so they are
            // shown as blanks.
            if (wide[0] < 32) wide[0] = L' ';
            cchar_t c;
            setcchar(&c, wide, attr, pair, nullptr);
            mvadd_wch(y, x, &c);
        }
    }
    if (grid.cursorColumn >= 0) {
        curs_set(1);
        // Placed after all drawing, which moves the cursor itself; refresh then leaves the
        // terminal's cursor here.
        move(grid.cursorLine - viewLine, grid.cursorColumn - viewColumn);
    } else {
        curs_set(0);
    }
    refresh();
}

void UI_TERMINAL_INPUT::Poll(UI_EVENT_MANAGER& manager, std::int64_t) {
    if (!display_.Ok() || state == D_OFF) return;
    for (;;) {
        const int code = getch();
        if (code == ERR) return;
        if (code == KEY_MOUSE) {
            MEVENT m;
            if (getmouse(&m) != OK) continue;
            const int column = m.x + display_.viewColumn;
            const int line = m.y + display_.viewLine;
            const int mods = modifiers_of(m.bstate);
            const UI_MOUSE_TARGET at = aim_mouse(manager, column, line);
            if (!at.window) continue;
            auto post = [&](int buttons, int type = E_MOUSE) { put_mouse(manager, at, column, line, buttons, mods, type); };
            // A click report stands for both press and release, so it passes through both branches
            // and posts two events: for the left button alone, M_LEFT with M_LEFT_CHANGE, then
            // M_LEFT_CHANGE.
            const bool press = m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED);
            const bool release = m.bstate & (BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED);
            if (press) {
                buttons_ |= M_LEFT;
                post(buttons_ | M_LEFT_CHANGE);
            }
            if (release) {
                buttons_ &= ~M_LEFT;
                post(buttons_ | M_LEFT_CHANGE);
            }
            if (m.bstate & BUTTON1_DOUBLE_CLICKED) post(0, L_DOUBLE_SELECT);
            if (m.bstate & (BUTTON3_PRESSED | BUTTON3_CLICKED)) {
                buttons_ |= M_RIGHT;
                post(buttons_ | M_RIGHT_CHANGE);
            }
            if (m.bstate & (BUTTON3_RELEASED | BUTTON3_CLICKED)) {
                buttons_ &= ~M_RIGHT;
                post(buttons_ | M_RIGHT_CHANGE);
            }
            continue;
        }
        TerminalKey key;
        if (!translate_key(code, key)) continue;
        UI_EVENT press(E_KEY);
        press.key = key.key;
        press.rawCode = key.key;
        press.shiftState = key.shiftState;
        manager.Put(press);
        // Terminals send no key-up: the press stands in for it.
        UI_EVENT up(E_SYSTEM);
        up.rawCode = SM_KEYUP;
        up.key = key.key;
        manager.Put(up);
    }
}

bool UI_TERMINAL_INPUT::Wait(UI_EVENT_MANAGER&, std::int64_t deadline) {
    if (!display_.Ok()) return false;
    // Runs before the sleep, so that pending changes are on the screen while the program waits.
    if (idle) idle();
    pollfd p{display_.InputDescriptor(), POLLIN, 0};
    // A negative deadline waits without limit and one already past gives 0, which only checks.
    // Long waits are capped to fit poll's int, so the return may come before the deadline; true
    // does not mean that input has arrived.
    const std::int64_t rest = deadline < 0 ? -1 : std::max<std::int64_t>(0, deadline - kit_now_ms());
    ::poll(&p, 1, rest < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(rest, 1 << 30)));
    return true;
}

}  // namespace zkit
