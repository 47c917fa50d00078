// The X11 back-end of the text display: the painter's grid of cells in an X window of its own,
// drawn in a fixed core font with the palette's sixteen colours, and the window's keys and mouse
// buttons read as kit events. It shows the cells the terminal shows and aims a click as the
// terminal aims it; a window smaller than the screen the layouts are made for scrolls to keep
// the cursor in view. Xlib stays inside the back-end: this header names none of its types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/kit/display.h"
#include "gui/kit/event_manager.h"
#include "gui/kit/paint.h"

namespace zkit {

class UI_WINDOW_MANAGER;

// An X key symbol, with the state of the modifier keys (the X masks), as a kit key: the key value
// and its modifiers; false for keys the kit has none for (a modifier alone, F11, ...).
struct XKey {
    int key = 0;
    int shiftState = 0;
};
bool translate_xkey(unsigned long keysym, unsigned int state, XKey& out);

class UI_X11_DISPLAY final : public UI_CELL_DISPLAY {
public:
    // Connects to the X display (null: the one DISPLAY names) and opens a window titled `title`
    // of screenColumns x screenLines cells, fewer when the X screen is smaller.
    explicit UI_X11_DISPLAY(const char* displayName = nullptr, int screenColumns = 120, int screenLines = 40,
                            const std::string& title = "");
    ~UI_X11_DISPLAY() override;

    bool Ok() const;
    // Why the display did not open; empty when it did.
    const std::string& Problem() const { return problem_; }
    // The X display's name as the connection gives it (":1", ...).
    std::string Name() const;
    void Beep() override;

    // Paints the windows and shows the grid.
    void Show(UI_WINDOW_MANAGER& windows);
    void Show(const UI_CHAR_GRID& grid);
    // The cells shown last (the whole screen, not only the part in view).
    const UI_CHAR_GRID& Shown() const { return shown_; }

    // The connection's file descriptor, for waiting on input.
    int InputDescriptor() const;
    // Pixels of one cell.
    int CellPixelWidth() const { return cellPixelWidth_; }
    int CellPixelHeight() const { return cellPixelHeight_; }
    // Whole cells the window shows, and the cell of the screen in its top-left corner.
    int ViewColumns() const { return viewColumns_; }
    int ViewLines() const { return viewLines_; }
    int viewColumn = 0;
    int viewLine = 0;

    // The Xlib connection (a Display*) and the window, for looking at the window from outside.
    void* Connection() const;
    unsigned long WindowId() const;

private:
    friend class UI_X11_INPUT;
    struct X;
    // A window of a new size: the cells in view follow it; a size between whole cells is asked
    // once to come to whole cells.
    void Resized(int width, int height);
    void Draw(const UI_CHAR_GRID& grid);
    // Copies the part of the screen in view to the window.
    void Present();

    std::unique_ptr<X> x_;
    std::string problem_;
    UI_CHAR_GRID shown_{0, 0};
    bool drawn_ = false;  // the pixmap holds shown_
    int cellPixelWidth_ = 0;
    int cellPixelHeight_ = 0;
    int viewColumns_ = 0;
    int viewLines_ = 0;
};

// The keys and mouse buttons of the window as events. An X input event is taken only once the
// kit has taken every event queued before it, so that a click is aimed at the screen as it is by
// then: a window a key opened gets the click that followed the key.
class UI_X11_INPUT final : public UI_DEVICE {
public:
    explicit UI_X11_INPUT(UI_X11_DISPLAY& display) : UI_DEVICE(DEVICE_KEYBOARD), display_(display) {}

    void Poll(UI_EVENT_MANAGER& manager, std::int64_t now) override;
    // Runs the idle hook (the repaint), then waits for X events until the deadline.
    bool Wait(UI_EVENT_MANAGER& manager, std::int64_t deadline) override;

    std::function<void()> idle;

private:
    UI_X11_DISPLAY& display_;
    int buttons_ = 0;  // M_LEFT / M_RIGHT held
    // The last press of the left button, for double clicks: the server's time and the cell.
    unsigned long lastPressTime_ = 0;
    int lastPressColumn_ = -1;
    int lastPressLine_ = -1;
    bool doubleClick_ = false;  // the press held now is the second of a double click
};

}  // namespace zkit
