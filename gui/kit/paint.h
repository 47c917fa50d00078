// The text display: a grid of character cells (a character, two palette colours and attributes)
// and the painter that draws every kit widget into it. The grid is the kit's one rendering model;
// a terminal shows it, tests compare it as text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/kit/display.h"
#include "gui/kit/object.h"

namespace zkit {

class UI_WINDOW_MANAGER;

// Cell attributes.
enum : unsigned char {
    CA_BOLD = 0x1,
    CA_REVERSE = 0x2,
    CA_UNDERLINE = 0x4,    // the hot key of a label
    CA_DIM = 0x8,          // under a modal window
    CA_LINE = 0x10,        // a frame character ('+', '-', '|'): a terminal may draw it as a line
};

struct UI_CELL {
    char ch = ' ';                       // one character (texts may be Latin-1)
    unsigned char fg = LIGHTGRAY;        // palette colours
    unsigned char bg = BLACK;
    unsigned char attr = 0;              // CA_*
    bool operator==(const UI_CELL&) const = default;
};

// Colours and attributes of one kind of cell.
struct UI_STYLE {
    unsigned char fg = LIGHTGRAY;
    unsigned char bg = BLACK;
    unsigned char attr = 0;
};

class UI_CHAR_GRID {
public:
    UI_CHAR_GRID(int columns, int lines);

    int Columns() const { return columns_; }
    int Lines() const { return lines_; }
    // Cells outside the grid read as blank and are not written.
    const UI_CELL& At(int column, int line) const;
    void Put(int column, int line, char ch, UI_STYLE style);
    // Text from a column on, one cell per character, cut at the grid's edge.
    void Text(int column, int line, const std::string& text, UI_STYLE style);
    void Fill(const UI_REGION& area, char ch, UI_STYLE style);
    // '+' corners, '-' and '|' sides.
    void Frame(const UI_REGION& area, UI_STYLE style);
    // Adds attributes to every cell of the grid.
    void AddAttributes(unsigned char attr);
    void Clear();

    // The characters of a line, or of a rectangle line by line.
    std::string Row(int line) const;
    std::vector<std::string> Rows() const;
    std::vector<std::string> Rows(const UI_REGION& area) const;

    // The object drawn last on a cell (what a click there reaches), or null. Cells written while
    // `owner` is set belong to it.
    UI_WINDOW_OBJECT* OwnerAt(int column, int line) const;
    UI_WINDOW_OBJECT* owner = nullptr;

    // Where the terminal's cursor goes (the caret of the field being edited); -1: hidden.
    int cursorColumn = -1;
    int cursorLine = -1;

private:
    int columns_;
    int lines_;
    std::vector<UI_CELL> cells_;
    std::vector<UI_WINDOW_OBJECT*> owners_;  // one per cell, beside the cells
};

// The arms of a frame character as a line drawing joins them: '-' left and right, '|' up and down;
// a '+' takes the arms of the lines beside it when they make a corner or a tee, else all four.
enum : unsigned char {
    LINE_LEFT = 0x1,
    LINE_RIGHT = 0x2,
    LINE_UP = 0x4,
    LINE_DOWN = 0x8,
};
unsigned char line_arms(const UI_CHAR_GRID& grid, int column, int line);

// The first cell of a view of viewColumns x viewLines cells onto a larger grid (a terminal or a
// window smaller than the screen): moved as little as keeps the cursor in view, and never past
// the grid's edges, so nothing is cut.
void scroll_view(const UI_CHAR_GRID& grid, int viewColumns, int viewLines, int& column, int& line);

// The palette of the text display: which colours each kind of cell gets.
namespace palette {
// The sixteen colours as red, green and blue (0xRRGGBB), for displays that draw them themselves.
inline constexpr std::uint32_t kRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// A cell's background and the colour of its character, as such a display draws them: a dimmed
// cell's character halfway to the background, as a terminal shows faint text.
inline constexpr std::uint32_t Paper(const UI_CELL& cell) { return kRgb[cell.bg & 15]; }
inline constexpr std::uint32_t Ink(const UI_CELL& cell) {
    const std::uint32_t fg = kRgb[cell.fg & 15];
    if (!(cell.attr & CA_DIM)) return fg;
    const std::uint32_t bg = Paper(cell);
    std::uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        mixed |= ((((fg >> shift) & 0xFF) + ((bg >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

inline constexpr UI_STYLE kScreen{LIGHTGRAY, BLACK, 0};
inline constexpr UI_STYLE kWindow{BLACK, LIGHTGRAY, 0};
inline constexpr UI_STYLE kFrame{BLACK, LIGHTGRAY, CA_LINE};
inline constexpr UI_STYLE kFrameCurrent{WHITE, LIGHTGRAY, CA_LINE | CA_BOLD};
inline constexpr UI_STYLE kTitle{BLACK, LIGHTGRAY, 0};
inline constexpr UI_STYLE kTitleCurrent{WHITE, BLUE, CA_BOLD};
inline constexpr UI_STYLE kField{BLACK, CYAN, 0};
inline constexpr UI_STYLE kFieldCurrent{WHITE, BLUE, CA_BOLD};
inline constexpr UI_STYLE kSelectedText{BLUE, WHITE, CA_REVERSE};
inline constexpr UI_STYLE kButton{BLACK, GREEN, 0};
inline constexpr UI_STYLE kButtonCurrent{WHITE, GREEN, CA_BOLD};
inline constexpr UI_STYLE kButtonDown{WHITE, BLACK, CA_REVERSE};
inline constexpr UI_STYLE kGreyed{DARKGRAY, LIGHTGRAY, 0};
inline constexpr UI_STYLE kRow{BLACK, WHITE, 0};
inline constexpr UI_STYLE kRowSelected{WHITE, BLUE, CA_REVERSE};
inline constexpr UI_STYLE kRowCurrent{YELLOW, BLUE, CA_REVERSE | CA_BOLD};
inline constexpr UI_STYLE kMenu{BLACK, CYAN, 0};
inline constexpr UI_STYLE kMenuCurrent{WHITE, BLACK, CA_BOLD};
}  // namespace palette

// Draws objects into a grid. Each object draws through its DrawItem; the kit's drawing of every
// class is DrawDefault.
class UI_PAINTER {
public:
    explicit UI_PAINTER(UI_CHAR_GRID& grid) : grid_(grid) {}

    // Every window of the manager, back to front; windows below the front modal window are dimmed.
    void PaintScreen(UI_WINDOW_MANAGER& windows);
    // One top-level window at its region (cells of the screen).
    void PaintWindow(UIW_WINDOW& window, bool current);
    // The kit's drawing of an object at a place on the screen.
    void DrawDefault(UI_WINDOW_OBJECT& object, const UI_REGION& place);

    // Drawing helpers for DrawItem overrides.
    // A label: '&' marks the next character as hot key (underlined), "&&" is one '&'.
    void Label(int column, int line, const std::string& text, int width, UI_STYLE style, bool centre = false);
    UI_CHAR_GRID& Grid() { return grid_; }

    // True while drawing the current object of the current window.
    bool IsCurrent(const UI_WINDOW_OBJECT& object) const;
    // Colours of a list's row: current, selected or plain.
    UI_STYLE RowStyle(const UI_WINDOW_OBJECT& row) const;

private:
    void DrawChildren(UIW_WINDOW& window, const UI_REGION& client);
    void DrawButton(UI_WINDOW_OBJECT& button, const UI_REGION& place);
    void DrawString(UI_WINDOW_OBJECT& field, const UI_REGION& place);
    void DrawList(UI_WINDOW_OBJECT& list, const UI_REGION& place);
    void DrawCombo(UI_WINDOW_OBJECT& combo, const UI_REGION& place);
    void DrawPullDown(UIW_WINDOW& menu, const UI_REGION& place);
    void DrawPopUp(UIW_WINDOW& menu, int column, int line);
    void DrawScrollBar(UI_WINDOW_OBJECT& bar, const UI_REGION& place);
    void DrawText(UI_WINDOW_OBJECT& text, const UI_REGION& place);
    void DrawOverlays();

    UI_CHAR_GRID& grid_;
    UIW_WINDOW* currentWindow_ = nullptr;
    // Open menus and drop lists, drawn over the window once its contents are drawn.
    struct Overlay {
        UIW_WINDOW* menu;
        int column;
        int line;
        UI_REGION place;
    };
    std::vector<Overlay> overlays_;
};

// The screen of a window manager drawn into a grid of the display's size (columns x lines).
UI_CHAR_GRID render_grid(UI_WINDOW_MANAGER& windows, int columns, int lines);
// The same as text lines, trailing blanks kept.
std::vector<std::string> RenderScreen(UI_WINDOW_MANAGER& windows, int columns = 120, int lines = 40);

}  // namespace zkit
