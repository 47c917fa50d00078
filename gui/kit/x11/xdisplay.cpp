/*
 * Shows a grid of character cells in an X11 window and turns X events into events of the kit's
 * queue. Output takes two steps: Draw paints the whole grid into a pixmap when the cells change,
 * and Present copies the part in view to the window, so exposure and scrolling need no new
 * drawing. Input uses the same connection: Poll takes what has arrived and passes exposures and
 * size changes back to the display, and Wait sleeps until there is more. Both sides share the cell
 * size and the view offset, by which pixels become cells. A failed constructor leaves the
 * connection null, which Ok() reports.
 */
#include "gui/kit/x11/xdisplay.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "gui/kit/window_manager.h"

// Xlib last: its macros (None, Bool, Status, ...) must not reach the kit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace zkit {

namespace {

// Fonts in the order tried: a fixed font with its bold face of the same cells, then the server's
// "fixed" alone (bold then drawn twice, one pixel apart).
struct FontChoice {
    const char* normal;
    const char* bold;
};
// The constructor stops at the first row whose normal face loads, even when its bold face does
// not, so the order is the preference.
constexpr FontChoice kFonts[] = {
    {"-misc-fixed-medium-r-normal--15-140-75-75-c-90-iso8859-1", "-misc-fixed-bold-r-normal--15-140-75-75-c-90-iso8859-1"},
    {"-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1",
     "-misc-fixed-bold-r-semicondensed--13-120-75-75-c-60-iso8859-1"},
    {"fixed", nullptr},
};

// Two presses of the left button on one cell this close (the server's milliseconds) are a double click.
constexpr unsigned long kDoubleClickMs = 400;

// X reports the state just before the event, so pressing Shift itself comes without ShiftMask.
// Lock keys and mouse buttons in the state are dropped.
int modifiers_of(unsigned int state) {
    int m = 0;
    if (state & ShiftMask) m |= S_SHIFT;
    if (state & ControlMask) m |= S_CTRL;
    if (state & Mod1Mask) m |= S_ALT;
    return m;
}

// The sizes are compared first because the loop reads both grids with one pair of bounds. The
// cursor counts as well: the caret is painted into the pixmap, so moving it needs a new drawing.
bool same_cells(const UI_CHAR_GRID& a, const UI_CHAR_GRID& b) {
    if (a.Columns() != b.Columns() || a.Lines() != b.Lines()) return false;
    if (a.cursorColumn != b.cursorColumn || a.cursorLine != b.cursorLine) return false;
    for (int y = 0; y < a.Lines(); ++y)
        for (int x = 0; x < a.Columns(); ++x)
            if (!(a.At(x, y) == b.At(x, y))) return false;
    return true;
}

// A ClientMessage counts as input because a close request may put an event in the queue, as a key
// or a click does.
bool is_input(const XEvent& e) {
    return e.type == KeyPress || e.type == KeyRelease || e.type == ButtonPress || e.type == ButtonRelease ||
           e.type == ClientMessage;
}

}  // namespace

// Tries the function keys, then the named keys, then the keypad's characters, then Latin-1. On
// false, out is left empty.
bool translate_xkey(unsigned long keysym, unsigned int state, XKey& out) {
    out = {};
    const int mods = modifiers_of(state);
    // Relies on both code ranges being consecutive: XK_F3 gives K_F1 + 2. F11 and above match
    // nothing further down and return false.
    if (keysym >= XK_F1 && keysym <= XK_F10) {
        out = {K_F1 + static_cast<int>(keysym - XK_F1), mods};
        return true;
    }
    switch (keysym) {
    case XK_Up: case XK_KP_Up: out.key = K_UP; break;
    case XK_Down: case XK_KP_Down: out.key = K_DOWN; break;
    case XK_Left: case XK_KP_Left: out.key = K_LEFT; break;
    case XK_Right: case XK_KP_Right: out.key = K_RIGHT; break;
    case XK_Home: case XK_KP_Home: out.key = K_HOME; break;
    case XK_End: case XK_KP_End: out.key = K_END; break;
    case XK_Prior: case XK_KP_Prior: out.key = K_PGUP; break;
    case XK_Next: case XK_KP_Next: out.key = K_PGDN; break;
    case XK_Insert: case XK_KP_Insert: out.key = K_INSERT; break;
    case XK_Delete: case XK_KP_Delete: out.key = K_DELETE; break;
    case XK_BackSpace: out.key = K_BACKSPACE; break;
    case XK_Return: case XK_KP_Enter: out.key = K_ENTER; break;
    case XK_Tab: out.key = K_TAB; break;
    // Shift with Tab usually arrives as this symbol of its own, so S_SHIFT is added whatever the
    // state says.
    case XK_ISO_Left_Tab: out = {K_TAB, mods | S_SHIFT}; return true;
    case XK_Escape: out.key = K_ESCAPE; break;
    default: break;
    }
    // A key still zero means that the switch matched nothing.
    if (out.key) {
        out.shiftState = mods;
        return true;
    }
    // The keypad's characters, as a terminal sends them.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) keysym = '0' + (keysym - XK_KP_0);
    // The keypad's symbols lie outside Latin-1. Replaced by the codes of their characters, they
    // pass the range test below like typed ones.
    switch (keysym) {
    case XK_KP_Space: keysym = ' '; break;
    case XK_KP_Decimal: keysym = '.'; break;
    case XK_KP_Add: keysym = '+'; break;
    case XK_KP_Subtract: keysym = '-'; break;
    case XK_KP_Multiply: keysym = '*'; break;
    case XK_KP_Divide: keysym = '/'; break;
    case XK_KP_Equal: keysym = '='; break;
    default: break;
    }
    // Latin-1 key symbols are the characters' codes; Shift is in the character already.
    if (keysym >= 0x20 && keysym <= 0xFF) {
        // Shift with the A key comes as 0x41 and goes out as 'A' without S_SHIFT. With Control
        // held too it becomes 'a' with S_CTRL, the same as Control alone.
        out.key = static_cast<int>(keysym);
        out.shiftState = mods & ~S_SHIFT;
        // Control with a letter is the letter, as a terminal's control codes come.
        if ((mods & S_CTRL) && std::isalpha(out.key)) out.key = std::tolower(out.key);
        return true;
    }
    // Reached by keys with no counterpart here, such as Shift or Control pressed alone.
    return false;
}

// The Xlib side of the display, kept here so that the header needs no Xlib types. The handles are
// raw: they stay zero until created, and the display's destructor frees those that are set.
struct UI_X11_DISPLAY::X {
    Display* display = nullptr;
    Window window = 0;
    Pixmap pixmap = 0;  // the whole screen, drawn; the part in view is copied to the window
    // The grid size the pixmap was made for; Draw makes a new pixmap when it differs.
    int pixmapColumns = 0;
    int pixmapLines = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    XFontStruct* bold = nullptr;  // null: bold is drawn twice
    Atom deleteWindow = 0;
    // XAllocColor waits for the server's answer, so each colour is asked for once and then found
    // here.
    std::map<std::uint32_t, unsigned long> pixels;  // colours allocated, by red, green and blue
    int width = 0;  // the window, pixels
    int height = 0;
    int askedWidth = -1;  // the size last asked to come to whole cells
    int askedHeight = -1;

    unsigned long Pixel(std::uint32_t rgb) {
        auto at = pixels.find(rgb);
        if (at != pixels.end()) return at->second;
        XColor colour{};
        // Multiplying by 257 stretches 8 bits over the 16 that X uses: 0xFF becomes 0xFFFF and
        // 0x80 becomes 0x8080.
        colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
        colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
        colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
        const int screen = DefaultScreen(display);
        // The stand-by when the server has no colour to give: white if a channel is 0x80 or more,
        // else black. So 0x0000AA turns white and 0x555555 black. It is stored like a real one and
        // not asked for again.
        unsigned long pixel = (rgb & 0x808080) ? WhitePixel(display, screen) : BlackPixel(display, screen);
        if (XAllocColor(display, DefaultColormap(display, screen), &colour)) pixel = colour.pixel;
        pixels.emplace(rgb, pixel);
        return pixel;
    }
};

// Failure throws nothing: problem_ gets the reason, the connection stays null and the object can
// still be destroyed.
UI_X11_DISPLAY::UI_X11_DISPLAY(const char* displayName, int screenColumns, int screenLines, const std::string& title)
    : x_(std::make_unique<X>()) {
    columns = screenColumns;
    lines = screenLines;
    // A null name makes Xlib take the DISPLAY variable; XDisplayName below returns the name that
    // was really tried, for the message.
    Display* d = XOpenDisplay(displayName);
    if (!d) {
        const char* name = XDisplayName(displayName);
        problem_ = std::string("cannot open the X display \"") + (name ? name : "") + "\"";
        return;
    }
    x_->display = d;
    for (const FontChoice& choice : kFonts) {
        x_->font = XLoadQueryFont(d, choice.normal);
        if (!x_->font) continue;
        if (choice.bold) {
            // A run of text is drawn as one string, so a bold face of another width would drift
            // off the cells, and a taller one would reach into the neighbouring lines.
            x_->bold = XLoadQueryFont(d, choice.bold);
            // The bold face must fill the same cells.
            if (x_->bold && (x_->bold->max_bounds.width != x_->font->max_bounds.width ||
                             x_->bold->ascent > x_->font->ascent || x_->bold->descent > x_->font->descent)) {
                XFreeFont(d, x_->bold);
                x_->bold = nullptr;
            }
        }
        break;
    }
    if (!x_->font) {
        problem_ = "no fixed font on the X display";
        XCloseDisplay(d);
        x_->display = nullptr;
        return;
    }
    // Both sizes are divisors from here on, so they are kept at 1 or more.
    cellPixelWidth_ = std::max<int>(1, x_->font->max_bounds.width);
    cellPixelHeight_ = std::max(1, x_->font->ascent + x_->font->descent);

    const int screen = DefaultScreen(d);
    // The whole screen of cells, or as many whole cells as the X screen holds.
    const int fitColumns = std::clamp(DisplayWidth(d, screen) / cellPixelWidth_, 1, std::max(1, columns));
    // With cells 15 pixels high, a screen of 480 pixels holds 32 lines, so a grid of 40 starts
    // with 32 in view. A screen of 1080 would hold 72 and is cut to 40.
    const int fitLines = std::clamp(DisplayHeight(d, screen) / cellPixelHeight_, 1, std::max(1, lines));
    x_->width = fitColumns * cellPixelWidth_;
    x_->height = fitLines * cellPixelHeight_;
    viewColumns_ = fitColumns;
    viewLines_ = fitLines;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = x_->Pixel(palette::kRgb[BLACK]);
    // StructureNotifyMask brings the ConfigureNotify events that Poll needs for size changes.
    // MappingNotify and ClientMessage arrive without being selected.
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | ExposureMask |
                            StructureNotifyMask;
    x_->window = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(x_->width),
                               static_cast<unsigned>(x_->height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
    // A window manager resizes it in whole cells, no larger than the screen of cells.
    XSizeHints* hints = XAllocSizeHints();
    // Null when memory is short; the window then just goes without hints.
    if (hints) {
        hints->flags = PResizeInc | PBaseSize | PMinSize | PMaxSize;
        hints->width_inc = cellPixelWidth_;
        hints->height_inc = cellPixelHeight_;
        // With a base of 0 the sizes offered are plain multiples of a cell: 9, 18, 27 pixels for a
        // cell 9 wide.
        hints->base_width = 0;
        hints->base_height = 0;
        hints->min_width = cellPixelWidth_;
        hints->min_height = cellPixelHeight_;
        hints->max_width = std::max(1, columns) * cellPixelWidth_;
        hints->max_height = std::max(1, lines) * cellPixelHeight_;
        XSetWMNormalHints(d, x_->window, hints);
        XFree(hints);
    }
    XStoreName(d, x_->window, title.c_str());
    x_->deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    // Having joined this protocol, the window gets a ClientMessage when the user closes it, which
    // Poll handles. Without it a window manager would usually cut the connection.
    XSetWMProtocols(d, x_->window, &x_->deleteWindow, 1);
    x_->gc = XCreateGC(d, x_->window, 0, nullptr);
    XSetFont(d, x_->gc, x_->font->fid);
    // There is no pixmap yet, so an exposure before the first Show copies nothing and leaves the
    // background.
    XMapWindow(d, x_->window);
    XFlush(d);
}

// The resources are freed while the connection is still open, and it is closed last. A null
// connection means that the constructor failed and left nothing to free.
UI_X11_DISPLAY::~UI_X11_DISPLAY() {
    Display* d = x_->display;
    if (!d) return;
    if (x_->pixmap) XFreePixmap(d, x_->pixmap);
    if (x_->gc) XFreeGC(d, x_->gc);
    if (x_->bold) XFreeFont(d, x_->bold);
    if (x_->font) XFreeFont(d, x_->font);
    if (x_->window) XDestroyWindow(d, x_->window);
    XCloseDisplay(d);
}

bool UI_X11_DISPLAY::Ok() const { return x_->display != nullptr; }

void UI_X11_DISPLAY::Beep() {
    if (!Ok()) return;
    // 0 is the keyboard's base volume, not silence. The flush sends the request now instead of
    // leaving it in Xlib's buffer.
    XBell(x_->display, 0);
    XFlush(x_->display);
}

std::string UI_X11_DISPLAY::Name() const { return Ok() ? DisplayString(x_->display) : ""; }

int UI_X11_DISPLAY::InputDescriptor() const { return Ok() ? ConnectionNumber(x_->display) : -1; }

void* UI_X11_DISPLAY::Connection() const { return x_->display; }

unsigned long UI_X11_DISPLAY::WindowId() const { return x_->window; }

void UI_X11_DISPLAY::Show(UI_WINDOW_MANAGER& windows) {
    // Rendered at the full size of the screen of cells, not of the view, so that a scroll can be
    // served from the pixmap.
    UI_CHAR_GRID grid = render_grid(windows, columns, lines);
    Show(grid);
}

void UI_X11_DISPLAY::Show(const UI_CHAR_GRID& grid) {
    if (!Ok()) return;
    // Shown on every wait of a loop: the window is touched only when the cells or the view change.
    const int column = viewColumn;
    const int line = viewLine;
    scroll_view(grid, viewColumns_, viewLines_, viewColumn, viewLine);
    if (drawn_ && same_cells(grid, shown_) && column == viewColumn && line == viewLine) return;
    if (!drawn_ || !same_cells(grid, shown_)) {
        // shown_ has to match what the pixmap holds: the next call compares with it, and Present
        // takes its size and scrolls by it.
        shown_ = grid;
        Draw(shown_);
        drawn_ = true;
    }
    Present();
}

// Works line by line, frame cells one at a time and text in runs. It touches the pixmap only; the
// window changes in Present.
void UI_X11_DISPLAY::Draw(const UI_CHAR_GRID& grid) {
    Display* d = x_->display;
    const int cw = cellPixelWidth_;
    const int ch = cellPixelHeight_;
    if (!x_->pixmap || x_->pixmapColumns != grid.Columns() || x_->pixmapLines != grid.Lines()) {
        if (x_->pixmap) XFreePixmap(d, x_->pixmap);
        x_->pixmapColumns = grid.Columns();
        x_->pixmapLines = grid.Lines();
        // X refuses a pixmap of zero size, hence the minimum of 1. The depth is that of the
        // window, since XCopyArea fails between different depths.
        x_->pixmap = XCreatePixmap(d, x_->window, static_cast<unsigned>(std::max(1, grid.Columns() * cw)),
                                   static_cast<unsigned>(std::max(1, grid.Lines() * ch)),
                                   static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    }
    GC gc = x_->gc;
    const int ascent = x_->font->ascent;
    for (int y = 0; y < grid.Lines(); ++y) {
        const int top = y * ch;
        int x = 0;
        while (x < grid.Columns()) {
            const UI_CELL& first = grid.At(x, y);
            // XFillRectangle paints in the foreground colour, so the cell's background is set as
            // foreground first and its ink afterwards.
            XSetForeground(d, gc, x_->Pixel(palette::Paper(first)));
            if (first.attr & CA_LINE) {
                XFillRectangle(d, x_->pixmap, gc, x * cw, top, static_cast<unsigned>(cw), static_cast<unsigned>(ch));
                XSetForeground(d, gc, x_->Pixel(palette::Ink(first)));
                const unsigned char arms = line_arms(grid, x, y);
                // Arms run from the centre to the cell's edge, so those of neighbours meet. With
                // cells 9 wide, column 2 has its centre at 22, its left arm from 18 to 22 and its
                // right arm from 22 to 26; column 3 starts at 27.
                const int cx = x * cw + cw / 2;
                const int cy = top + ch / 2;
                // A bold frame (the current window's) is two pixels wide.
                for (int w = 0; w < ((first.attr & CA_BOLD) ? 2 : 1); ++w) {
                    if (arms & LINE_LEFT) XDrawLine(d, x_->pixmap, gc, x * cw, cy + w, cx, cy + w);
                    if (arms & LINE_RIGHT) XDrawLine(d, x_->pixmap, gc, cx, cy + w, x * cw + cw - 1, cy + w);
                    if (arms & LINE_UP) XDrawLine(d, x_->pixmap, gc, cx + w, top, cx + w, cy);
                    if (arms & LINE_DOWN) XDrawLine(d, x_->pixmap, gc, cx + w, cy, cx + w, top + ch - 1);
                }
                ++x;
                continue;
            }
            // A run of cells of one look is drawn as one string.
            std::string text;
            // The first cell matches itself and is no frame cell, so a run has at least one cell
            // and the outer loop moves on.
            int end = x;
            while (end < grid.Columns()) {
                const UI_CELL& cell = grid.At(end, y);
                if (cell.attr & CA_LINE || cell.fg != first.fg || cell.bg != first.bg || cell.attr != first.attr) break;
                // Unsigned, so that codes from 0x80 up do not turn negative and become blanks.
                // Control characters do become blanks, which keeps one character for each cell.
                const unsigned char c = static_cast<unsigned char>(cell.ch);
                text += c < 32 ? ' ' : static_cast<char>(c);
                ++end;
            }
            const int left = x * cw;
            const int width = (end - x) * cw;
            // XDrawString paints only the strokes of the characters, so the old content of the run
            // has to be covered first.
            XFillRectangle(d, x_->pixmap, gc, left, top, static_cast<unsigned>(width), static_cast<unsigned>(ch));
            XSetForeground(d, gc, x_->Pixel(palette::Ink(first)));
            const bool bold = first.attr & CA_BOLD;
            // The context keeps the font of the run before, so it is set for plain runs too.
            XSetFont(d, gc, (bold && x_->bold ? x_->bold : x_->font)->fid);
            const int n = static_cast<int>(text.size());
            XDrawString(d, x_->pixmap, gc, left, top + ascent, text.data(), n);
            if (bold && !x_->bold) XDrawString(d, x_->pixmap, gc, left + 1, top + ascent, text.data(), n);
            if (first.attr & CA_UNDERLINE) {
                // One pixel below the baseline, but inside the cell: with cells 15 high and an
                // ascent of 12 this is row 13 of the cell, and with an ascent of 14 it is row 14
                // instead of 15.
                const int under = std::min(top + ch - 1, top + ascent + 1);
                XDrawLine(d, x_->pixmap, gc, left, under, left + width - 1, under);
            }
            x = end;
        }
    }
    // The caret: a bar under the cell, in the colour of its character.
    if (grid.cursorColumn >= 0 && grid.cursorColumn < grid.Columns() && grid.cursorLine >= 0 &&
        grid.cursorLine < grid.Lines()) {
        // Painted after the text so that it stays on top, in rows 13 and 14 of a cell 15 high. A
        // cursor outside the grid draws no caret.
        XSetForeground(d, gc, x_->Pixel(palette::Ink(grid.At(grid.cursorColumn, grid.cursorLine))));
        XFillRectangle(d, x_->pixmap, gc, grid.cursorColumn * cw, grid.cursorLine * ch + ch - 2,
                       static_cast<unsigned>(cw), 2);
    }
}

// Needs no new grid, so Poll and Resized can call it to repaint from the last drawing. Before the
// first Draw it does nothing.
void UI_X11_DISPLAY::Present() {
    if (!Ok() || !x_->pixmap) return;
    Display* d = x_->display;
    // Repeated here because Resized may have changed the size of the view since the last Show.
    scroll_view(shown_, viewColumns_, viewLines_, viewColumn, viewLine);
    const int cw = cellPixelWidth_;
    const int ch = cellPixelHeight_;
    // Limited to the cells left after the offset, so the copy does not read past the pixmap.
    const int shownColumns = std::min(viewColumns_, shown_.Columns() - viewColumn);
    const int shownLines = std::min(viewLines_, shown_.Lines() - viewLine);
    if (shownColumns > 0 && shownLines > 0)
        XCopyArea(d, x_->pixmap, x_->window, x_->gc, viewColumn * cw, viewLine * ch,
                  static_cast<unsigned>(shownColumns * cw), static_cast<unsigned>(shownLines * ch), 0, 0);
    // Past the screen's last cells, and in a part cell at the edge, the screen's own colour.
    const int right = std::max(0, shownColumns * cw);
    const int bottom = std::max(0, shownLines * ch);
    XSetForeground(d, x_->gc, x_->Pixel(palette::kRgb[palette::kScreen.bg]));
    // A window 725 pixels wide with 80 columns of 9 has 720 copied and the last 5 filled here,
    // over the full height.
    if (x_->width > right)
        XFillRectangle(d, x_->window, x_->gc, right, 0, static_cast<unsigned>(x_->width - right),
                       static_cast<unsigned>(x_->height));
    // Only as wide as the copied part, since the corner is already filled.
    if (x_->height > bottom)
        XFillRectangle(d, x_->window, x_->gc, 0, bottom, static_cast<unsigned>(right),
                       static_cast<unsigned>(x_->height - bottom));
    XFlush(d);
}

void UI_X11_DISPLAY::Resized(int width, int height) {
    x_->width = width;
    x_->height = height;
    const int cw = cellPixelWidth_;
    const int ch = cellPixelHeight_;
    // With cells of 9 by 15, a window of 725 by 400 shows 80 columns and 26 lines and is asked to
    // become 720 by 390. One larger than the whole grid counts as uneven too and is asked to
    // shrink to it.
    viewColumns_ = std::clamp(width / cw, 1, std::max(1, columns));
    viewLines_ = std::clamp(height / ch, 1, std::max(1, lines));
    // A window manager that keeps to the hints never gives a part cell; one that does not is
    // asked once per size, so that the two never trade sizes back and forth.
    const bool whole = width == viewColumns_ * cw && height == viewLines_ * ch;
    if (!whole && (width != x_->askedWidth || height != x_->askedHeight)) {
        x_->askedWidth = width;
        x_->askedHeight = height;
        // Only a request: the new size counts when its ConfigureNotify comes back through Poll.
        // Until then Present fills the size the window has now.
        XResizeWindow(x_->display, x_->window, static_cast<unsigned>(viewColumns_ * cw),
                      static_cast<unsigned>(viewLines_ * ch));
    }
    Present();
}

// Does not block: it returns when nothing is pending, or when input has to wait for the queue.
// With the device off, the events stay unread.
void UI_X11_INPUT::Poll(UI_EVENT_MANAGER& manager, std::int64_t) {
    if (!display_.Ok() || state == D_OFF) return;
    Display* d = display_.x_->display;
    while (XPending(d) > 0) {
        XEvent e;
        XPeekEvent(d, &e);
        // Only peeked at, so the input stays with Xlib until the queue is empty. A click is aimed
        // at the windows as they are now, and events still queued could move or close them.
        // Exposures and size changes ahead of it are handled all the same.
        if (is_input(e) && manager.QueueCount() > 0) return;
        XNextEvent(d, &e);
        switch (e.type) {
        case Expose:
            // count tells how many exposures are still to follow. Present repaints the whole
            // window, so the last one is enough.
            if (e.xexpose.count == 0) display_.Present();
            break;
        case ConfigureNotify:
            // ConfigureNotify also comes when the window is merely moved, which needs no repaint
            // here.
            if (e.xconfigure.width != display_.x_->width || e.xconfigure.height != display_.x_->height)
                display_.Resized(e.xconfigure.width, e.xconfigure.height);
            break;
        case MappingNotify:
            // Xlib keeps a copy of the keyboard map; without this, keys would be read by the old
            // layout after a change.
            XRefreshKeyboardMapping(&e.xmapping);
            break;
        case ClientMessage:
            // The window manager's close is the main window's close request (the program asks
            // what its exit asks); over a dialog the window stays and the bell rings.
            if (static_cast<Atom>(e.xclient.data.l[0]) == display_.x_->deleteWindow) {
                UI_WINDOW_MANAGER* windows = window_manager();
                // Current() is tested for null on its own, because an unset screen window is null
                // too and the two would compare equal.
                if (windows && windows->Current() && windows->Current() == windows->ScreenWindow())
                    manager.Put(UI_EVENT(S_CLOSE));
                else
                    display_.Beep();
            }
            break;
        case KeyPress:
        case KeyRelease: {
            char typed[8];
            KeySym keysym = NoSymbol;
            // Only the symbol is wanted, with Shift and Lock already applied; the text in typed is
            // not used.
            XLookupString(&e.xkey, typed, sizeof typed, &keysym, nullptr);
            XKey key;
            if (!translate_xkey(keysym, e.xkey.state, key)) break;
            if (e.type == KeyPress) {
                UI_EVENT press(E_KEY);
                press.key = press.rawCode = key.key;
                press.shiftState = key.shiftState;
                manager.Put(press);
            } else {
                // A release goes out as E_SYSTEM, so code that acts on E_KEY sees presses only.
                UI_EVENT up(E_SYSTEM);
                up.rawCode = SM_KEYUP;
                up.key = key.key;
                up.shiftState = key.shiftState;
                manager.Put(up);
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            const unsigned button = e.xbutton.button;
            // The middle button and the wheel, which X reports as further buttons, are ignored.
            if (button != Button1 && button != Button3) break;
            // X keeps reporting to the window while a button is held, so a release can lie outside
            // it. The test precedes the division, which rounds toward zero and would take -3 / 9
            // for cell 0.
            if (e.xbutton.x < 0 || e.xbutton.y < 0) break;
            const int cellColumn = e.xbutton.x / display_.CellPixelWidth();
            const int cellLine = e.xbutton.y / display_.CellPixelHeight();
            if (cellColumn >= display_.ViewColumns() || cellLine >= display_.ViewLines()) break;
            // From the view to the grid: pixel 100 with cells 9 wide is cell 11, and with the view
            // scrolled by 10 it is column 21.
            const int column = cellColumn + display_.viewColumn;
            const int line = cellLine + display_.viewLine;
            const int mods = modifiers_of(e.xbutton.state);
            const bool press = e.type == ButtonPress;
            const int held = button == Button1 ? M_LEFT : M_RIGHT;
            const int changed = button == Button1 ? M_LEFT_CHANGE : M_RIGHT_CHANGE;
            // Updated before the report, so a left press sends M_LEFT with M_LEFT_CHANGE and its
            // release M_LEFT_CHANGE alone, plus the right button if that is held.
            if (press) buttons_ |= held;
            else buttons_ &= ~held;
            // Presses on one cell at 1000, 1300 and 1500: the second comes 300 after the first and
            // is a double click. It stores -1, which is no column, so the third does not match and
            // counts as a first press.
            if (button == Button1 && press) {
                doubleClick_ = lastPressColumn_ == column && lastPressLine_ == line &&
                               e.xbutton.time - lastPressTime_ <= kDoubleClickMs;
                // A third press starts again.
                lastPressTime_ = e.xbutton.time;
                lastPressColumn_ = doubleClick_ ? -1 : column;
                lastPressLine_ = doubleClick_ ? -1 : line;
            }
            // Must come before put_mouse, so that the raise of the window is queued ahead of the
            // click.
            const UI_MOUSE_TARGET at = aim_mouse(manager, column, line);
            if (!at.window) break;
            put_mouse(manager, at, column, line, buttons_ | changed, mods);
            // The order on a left release is the mouse report, then L_DOUBLE_SELECT if the press
            // was a second one, then SM_LBUTTONUP.
            if (button == Button1 && !press) {
                if (doubleClick_) put_mouse(manager, at, column, line, 0, mods, L_DOUBLE_SELECT);
                UI_EVENT up(E_SYSTEM);
                up.rawCode = SM_LBUTTONUP;
                up.shiftState = mods;
                manager.Put(up);
                doubleClick_ = false;
            }
            break;
        }
        default:
            break;
        }
    }
}

// True means only that polling may go on: it is also returned when the time ran out. False means
// that there is no connection to wait on.
bool UI_X11_INPUT::Wait(UI_EVENT_MANAGER&, std::int64_t deadline) {
    if (!display_.Ok()) return false;
    if (idle) idle();
    Display* d = display_.x_->display;
    // Xlib buffers requests, so whatever was drawn, also by idle, has to be sent before the sleep.
    XFlush(d);
    // Events that Xlib has already read no longer make the descriptor readable, so poll would
    // sleep in spite of them. Input that Poll left behind is such a case.
    if (XPending(d) > 0) return true;
    pollfd p{display_.InputDescriptor(), POLLIN, 0};
    // A negative deadline waits without limit and one already past gives 0, so poll returns at
    // once. At time 5000 a deadline of 5250 leaves 250. The cap below keeps the value within an
    // int; a longer wait just ends early, after about 12 days.
    const std::int64_t rest = deadline < 0 ? -1 : std::max<std::int64_t>(0, deadline - kit_now_ms());
    ::poll(&p, 1, rest < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(rest, 1 << 30)));
    return true;
}

}  // namespace zkit
