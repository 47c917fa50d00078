/*
 * Turns the windows of a window manager into a grid of character cells, each with colours,
 * attributes and the object that owns it. PaintScreen works from the rearmost window to the front
 * one, so later drawing covers earlier drawing. For each window, DrawItem leads to DrawDefault,
 * which picks the drawing by type and comes back through DrawChildren for nested objects. Open
 * menus and combo lists are only noted in overlays_ on the way and are drawn once their window is
 * complete. Two pieces of state steer this: currentWindow_, which decides the highlights, and the
 * grid's owner, which Put stamps on the cells it writes.
 */
#include "gui/kit/paint.h"

#include <algorithm>

#include "gui/kit/fields.h"
#include "gui/kit/lists.h"
#include "gui/kit/menus.h"
#include "gui/kit/storage.h"
#include "gui/kit/widgets.h"
#include "gui/kit/window_manager.h"

namespace zkit {

namespace {
// At returns a reference, so the cell it gives for a place outside the grid must outlive the call.
const UI_CELL kBlank{};

UI_REGION shifted(const UI_REGION& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Objects that DrawChildren passes over. The window branch of DrawDefault looks for the border,
// title and buttons itself and draws them around the client area.
bool is_decoration(const UI_WINDOW_OBJECT& o) {
    return o.Inherits(ID_BORDER) || o.Inherits(ID_TITLE) || o.Inherits(ID_SYSTEM_BUTTON) ||
           o.Inherits(ID_MAXIMIZE_BUTTON) || o.Inherits(ID_MINIMIZE_BUTTON) || o.Inherits(ID_GEOMETRY_MANAGER);
}

// Next is read only after visit returns, so visit must not unlink or destroy the child it is
// given.
template <typename Visit>
void for_each_child(const UIW_WINDOW& window, Visit visit) {
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) visit(*o);
}

UI_WINDOW_OBJECT* child_of_type(const UIW_WINDOW& window, int typeId) {
    for (auto* o = window.First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next()))
        if (o->Inherits(typeId)) return o;
    return nullptr;
}

// A label's text without its hot-key marks.
int label_width(const std::string& text) {
    // Must follow the same '&' rule as Label, or menus and centred text come out at the wrong
    // width. "&File" counts 4, "&&" counts 1, and a '&' at the very end counts as itself.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        ++n;
    }
    return n;
}

bool greyed(const UI_WINDOW_OBJECT& o) { return o.woFlags & WOF_NON_SELECTABLE; }

// The background stays, so a greyed row or item that is current still shows its highlight.
UI_STYLE grey(UI_STYLE style) {
    style.fg = DARKGRAY;
    style.attr &= static_cast<unsigned char>(~CA_BOLD);
    return style;
}

// A menu's width and height in cells, its frame included.
UI_REGION menu_size(const UIW_WINDOW& menu) {
    int width = 0;
    int height = 0;
    for_each_child(menu, [&](UI_WINDOW_OBJECT& item) {
        width = std::max(width, label_width(item.text));
        ++height;
    });
    // Right and bottom are inclusive offsets from the menu's corner. The 3 covers the left frame,
    // the check mark column and the '>' column; the right frame falls on the offset itself. Two
    // items with a longest label of 4 give {0, 0, 7, 3}: 8 columns by 4 lines.
    return {0, 0, width + 3, height + 1};
}
}  // namespace

// --- line drawing and views ----------------------------------------------------------------------

namespace {
bool is_line(const UI_CHAR_GRID& g, int x, int y) { return g.At(x, y).attr & CA_LINE; }
}  // namespace

// Tells which neighbours a line cell joins, so that frames can be shown as connected strokes. The
// cell's own CA_LINE is not tested here: a '-' in ordinary text also answers left and right.
unsigned char line_arms(const UI_CHAR_GRID& g, int x, int y) {
    const char ch = g.At(x, y).ch;
    if (ch == '-') return LINE_LEFT | LINE_RIGHT;
    if (ch == '|') return LINE_UP | LINE_DOWN;
    // A side runs on into a corner; a '|' beside it or a '-' above or below it does not.
    const bool left = is_line(g, x - 1, y) && g.At(x - 1, y).ch != '|';
    const bool right = is_line(g, x + 1, y) && g.At(x + 1, y).ch != '|';
    const bool up = is_line(g, x, y - 1) && g.At(x, y - 1).ch != '-';
    const bool down = is_line(g, x, y + 1) && g.At(x, y + 1).ch != '-';
    const unsigned char arms = (left ? LINE_LEFT : 0) | (right ? LINE_RIGHT : 0) | (up ? LINE_UP : 0) |
                               (down ? LINE_DOWN : 0);
    constexpr unsigned char kAll = LINE_LEFT | LINE_RIGHT | LINE_UP | LINE_DOWN;
    // The top left corner of a frame has a '-' to its right and a '|' below, which gives right and
    // down. A mix that is not listed gets all four arms.
    switch (arms) {
    case LINE_RIGHT | LINE_DOWN:
    case LINE_LEFT | LINE_DOWN:
    case LINE_RIGHT | LINE_UP:
    case LINE_LEFT | LINE_UP:
    case LINE_LEFT | LINE_RIGHT | LINE_DOWN:
    case LINE_LEFT | LINE_RIGHT | LINE_UP:
        return arms;
    default:
        return kAll;
    }
}

// Moves the view's offsets, passed in and out through column and line, by the least that brings
// the cursor into sight. With 80 view columns, column 0 and the cursor at 100, column becomes 21.
void scroll_view(const UI_CHAR_GRID& grid, int viewColumns, int viewLines, int& column, int& line) {
    // A cursorColumn of -1, as Clear leaves it, means that there is no cursor to follow; then the
    // offsets are only kept in range.
    if (grid.cursorColumn >= 0) {
        if (grid.cursorColumn < column) column = grid.cursorColumn;
        if (grid.cursorColumn >= column + viewColumns) column = grid.cursorColumn - viewColumns + 1;
        if (grid.cursorLine < line) line = grid.cursorLine;
        if (grid.cursorLine >= line + viewLines) line = grid.cursorLine - viewLines + 1;
    }
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
    // grid smaller than the view ends at offset 0.
    column = std::clamp(column, 0, std::max(0, grid.Columns() - viewColumns));
    line = std::clamp(line, 0, std::max(0, grid.Lines() - viewLines));
}

// --- grid -----------------------------------------------------------------------------------------

UI_CHAR_GRID::UI_CHAR_GRID(int columns, int lines)
    : columns_(std::max(0, columns)), lines_(std::max(0, lines)),
      cells_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(lines_)), owners_(cells_.size()) {}

// Null means either a place outside the grid or a cell that was drawn while no owner was set.
UI_WINDOW_OBJECT* UI_CHAR_GRID::OwnerAt(int column, int line) const {
    if (column < 0 || line < 0 || column >= columns_ || line >= lines_) return nullptr;
    return owners_[static_cast<std::size_t>(line) * columns_ + column];
}

const UI_CELL& UI_CHAR_GRID::At(int column, int line) const {
    if (column < 0 || line < 0 || column >= columns_ || line >= lines_) return kBlank;
    return cells_[static_cast<std::size_t>(line) * columns_ + column];
}

// Cells outside the grid are dropped here, so the drawing code above may run past the edges. The
// whole cell is replaced, attributes included: a modal window drawn after AddAttributes therefore
// does not inherit the dimming below it.
void UI_CHAR_GRID::Put(int column, int line, char ch, UI_STYLE style) {
    if (column < 0 || line < 0 || column >= columns_ || line >= lines_) return;
    const std::size_t at = static_cast<std::size_t>(line) * columns_ + column;
    cells_[at] = {ch, style.fg, style.bg, style.attr};
    owners_[at] = owner;
}

// Writes the characters as they are: no wrapping at the right edge and no hot-key marks. Label is
// the one that reads '&'.
void UI_CHAR_GRID::Text(int column, int line, const std::string& text, UI_STYLE style) {
    for (std::size_t i = 0; i < text.size(); ++i) Put(column + static_cast<int>(i), line, text[i], style);
}

// Both ends of the area are inclusive; an area whose right is below its left, or bottom above its
// top, draws nothing.
void UI_CHAR_GRID::Fill(const UI_REGION& area, char ch, UI_STYLE style) {
    for (int y = area.top; y <= area.bottom; ++y)
        for (int x = area.left; x <= area.right; ++x) Put(x, y, ch, style);
}

void UI_CHAR_GRID::Frame(const UI_REGION& a, UI_STYLE style) {
    // Marks the cells as line drawing, so that line_arms can tell a frame's '-', '|' and '+' from
    // the same characters in text beside it.
    style.attr |= CA_LINE;
    for (int x = a.left + 1; x < a.right; ++x) {
        Put(x, a.top, '-', style);
        Put(x, a.bottom, '-', style);
    }
    for (int y = a.top + 1; y < a.bottom; ++y) {
        Put(a.left, y, '|', style);
        Put(a.right, y, '|', style);
    }
    Put(a.left, a.top, '+', style);
    Put(a.right, a.top, '+', style);
    Put(a.left, a.bottom, '+', style);
    Put(a.right, a.bottom, '+', style);
}

// Touches only what has been drawn so far; a later Put overwrites the added bits.
void UI_CHAR_GRID::AddAttributes(unsigned char attr) {
    for (auto& cell : cells_) cell.attr |= attr;
}

void UI_CHAR_GRID::Clear() {
    std::fill(cells_.begin(), cells_.end(), UI_CELL{});
    std::fill(owners_.begin(), owners_.end(), nullptr);
    // -1 is what scroll_view takes as no cursor. The cursor stays so unless a current field or
    // list row sets it during painting.
    cursorColumn = cursorLine = -1;
}

std::string UI_CHAR_GRID::Row(int line) const {
    std::string row;
    for (int x = 0; x < columns_; ++x) row += At(x, line).ch;
    return row;
}

std::vector<std::string> UI_CHAR_GRID::Rows() const { return Rows({0, 0, columns_ - 1, lines_ - 1}); }

// Parts of the area outside the grid are read through At, so rows keep the full width of the area
// instead of being cut short.
std::vector<std::string> UI_CHAR_GRID::Rows(const UI_REGION& area) const {
    std::vector<std::string> rows;
    for (int y = area.top; y <= area.bottom; ++y) {
        std::string row;
        for (int x = area.left; x <= area.right; ++x) row += At(x, y).ch;
        rows.push_back(std::move(row));
    }
    return rows;
}

// --- painter --------------------------------------------------------------------------------------

namespace {
// The cells drawn while it lives belong to the object; the owner before it comes back after.
class CellOwner {
public:
    // saved_ is taken before the owner is replaced. These objects nest, a row inside a list inside
    // a window, and each scope gives back the owner of the one around it.
    CellOwner(UI_CHAR_GRID& grid, UI_WINDOW_OBJECT* object) : grid_(grid), saved_(grid.owner) { grid.owner = object; }
    ~CellOwner() { grid_.owner = saved_; }
    // A copy would put the old owner back a second time, at the end of its own life.
    CellOwner(const CellOwner&) = delete;
    CellOwner& operator=(const CellOwner&) = delete;

private:
    UI_CHAR_GRID& grid_;
    UI_WINDOW_OBJECT* saved_;
};
}  // namespace

// Hands the object back to the painter, which chooses the drawing by type. For containers this
// recurses: DrawDefault calls DrawChildren, which calls DrawItem on each child it shows.
void UI_WINDOW_OBJECT::DrawItem(UI_PAINTER& painter, const UI_REGION& place) { painter.DrawDefault(*this, place); }

// Climbs from the object to the window being painted and requires every step to be its parent's
// Current. A field in a group counts only if the group has it as Current and the window has the
// group as Current. With no current window nothing is current.
bool UI_PAINTER::IsCurrent(const UI_WINDOW_OBJECT& object) const {
    if (!currentWindow_) return false;
    // Current in each window up to the current top-level window.
    const UI_WINDOW_OBJECT* o = &object;
    while (o && o != currentWindow_) {
        auto* p = o->parent;
        // The type test must come before the cast, since only a window has a Current to ask for.
        if (!p || !p->Inherits(ID_WINDOW) || static_cast<const UIW_WINDOW*>(p)->Current() != o) return false;
        o = p;
    }
    return o == currentWindow_;
}

// Width is counted in cells shown, without the hot-key marks. Centring leaves the odd cell on the
// right: 4 characters in 7 cells start 1 cell in. Text that is too wide starts at column and is
// cut at its end.
void UI_PAINTER::Label(int column, int line, const std::string& text, int width, UI_STYLE style, bool centre) {
    const int shown = label_width(text);
    int x = column + (centre && shown < width ? (width - shown) / 2 : 0);
    const int end = column + width;
    for (std::size_t i = 0; i < text.size() && x < end; ++i) {
        UI_STYLE s = style;
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // "&Save" underlines the S, while "&&" draws one plain '&'.
            if (text[i] != '&') s.attr |= CA_UNDERLINE;
        }
        grid_.Put(x++, line, text[i], s);
    }
}

void UI_PAINTER::PaintScreen(UI_WINDOW_MANAGER& windows) {
    grid_.Clear();
    grid_.Fill({0, 0, grid_.Columns() - 1, grid_.Lines() - 1}, ' ', palette::kScreen);
    const auto& held = windows.Windows();
    // The first window of the list is drawn last and so ends on top.
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        UIW_WINDOW& window = **it;
        // What lies under a modal window cannot be used: dim it.
        if (window.woAdvancedFlags & WOAF_MODAL) grid_.AddAttributes(CA_DIM);
        PaintWindow(window, &window == windows.Current());
    }
}

void UI_PAINTER::PaintWindow(UIW_WINDOW& window, bool current) {
    UIW_WINDOW* saved = currentWindow_;
    currentWindow_ = current ? &window : nullptr;
    // The list holds the overlays of one window at a time. They are drawn before PaintWindow
    // returns, so windows further to the front still cover them.
    overlays_.clear();
    {
        CellOwner own(grid_, &window);
        window.DrawItem(*this, window.region);
    }
    // Must run before currentWindow_ is put back, because the rows of an open list ask IsCurrent
    // for their colours.
    DrawOverlays();
    currentWindow_ = saved;
}

void UI_PAINTER::DrawOverlays() {
    // An open menu may open another: draw in the order they were found.
    for (std::size_t i = 0; i < overlays_.size(); ++i) {
        // A copy, not a reference: DrawPopUp may add to overlays_, and the vector may then move
        // its elements.
        Overlay o = overlays_[i];
        CellOwner own(grid_, o.menu);
        // A list brings its finished place, frame included. A menu brings only its corner, and
        // DrawPopUp works out the size from the items.
        if (o.menu->Inherits(ID_VT_LIST)) {
            grid_.Frame(o.place, palette::kFrame);
            DrawList(*o.menu, {o.place.left + 1, o.place.top + 1, o.place.right - 1, o.place.bottom - 1});
        } else {
            DrawPopUp(*o.menu, o.column, o.line);
        }
    }
}

void UI_PAINTER::DrawChildren(UIW_WINDOW& window, const UI_REGION& client) {
    for_each_child(window, [&](UI_WINDOW_OBJECT& child) {
        if (is_decoration(child)) return;
        CellOwner own(grid_, &child);
        if (child.Inherits(ID_PULL_DOWN_MENU)) {
            child.DrawItem(*this, {client.left, client.top, client.right, client.top});
        } else if (child.Inherits(ID_STATUS_BAR)) {
            const int h = std::max(1, child.region.Height());
            child.DrawItem(*this, {client.left, client.bottom - h + 1, client.right, client.bottom});
        } else {
            child.DrawItem(*this, shifted(child.region, client.left, client.top));
        }
    });
}

// The order of the tests matters, since an object can also answer to a more general type. Groups
// and bars are handled as windows too, so they have to be caught before the window branch at the
// end, which adds title and client area.
void UI_PAINTER::DrawDefault(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    if (o.Inherits(ID_PULL_DOWN_MENU)) return DrawPullDown(static_cast<UIW_WINDOW&>(o), place);
    if (o.Inherits(ID_POP_UP_MENU)) return;  // drawn by its item when open
    if (o.Inherits(ID_VT_LIST)) return DrawList(o, place);
    if (o.Inherits(ID_COMBO_BOX)) return DrawCombo(o, place);
    if (o.Inherits(ID_SCROLL_BAR)) return DrawScrollBar(o, place);
    if (o.Inherits(ID_STRING)) return DrawString(o, place);
    if (o.Inherits(ID_TEXT)) return DrawText(o, place);
    if (o.Inherits(ID_BUTTON)) return DrawButton(o, place);
    if (o.Inherits(ID_PROMPT)) {
        // The width is at least that of the text, so a prompt is not cut when its region is too
        // narrow.
        Label(place.left, place.top, o.text, std::max(place.Width(), label_width(o.text)),
              greyed(o) ? palette::kGreyed : palette::kWindow);
        return;
    }
    if (o.Inherits(ID_ICON)) {
        const std::string& name = static_cast<UIW_ICON&>(o).name;
        // Any other name falls through to 'i'.
        const char glyph = name == "QUESTION" ? '?' : name == "EXCLAMATION" ? '!' : name == "HAND" ? 'X' : 'i';
        grid_.Text(place.left, place.top, std::string("(") + glyph + ")", {WHITE, BLUE, CA_BOLD});
        return;
    }
    if (o.Inherits(ID_IMAGE)) {
        // A character display shows no pixels: a framed place with the file's name.
        grid_.Frame(place, palette::kFrame);
        const auto& image = static_cast<UIW_IMAGE&>(o);
        Label(place.left + 1, place.top + place.Height() / 2, image.path, std::max(0, place.Width() - 2),
              palette::kWindow, true);
        return;
    }
    if (o.Inherits(ID_GROUP)) {
        grid_.Frame(place, greyed(o) ? palette::kGreyed : palette::kFrame);
        // Written after the frame, so the caption replaces part of its top line, starting 2 cells
        // in and leaving 2 at the right.
        if (!o.text.empty()) Label(place.left + 2, place.top, o.text, std::max(0, place.Width() - 4), palette::kWindow);
        // Children count from the corner of the frame itself, not from inside it: a child at 0, 0
        // lies on the frame.
        DrawChildren(static_cast<UIW_WINDOW&>(o), {place.left, place.top, place.right, place.bottom});
        return;
    }
    if (o.Inherits(ID_STATUS_BAR) || o.Inherits(ID_TOOL_BAR)) {
        grid_.Fill(place, ' ', palette::kMenu);
        DrawChildren(static_cast<UIW_WINDOW&>(o), place);
        return;
    }
    if (!o.Inherits(ID_WINDOW)) return;

    // A window: background, frame, title line, then the client area.
    auto& window = static_cast<UIW_WINDOW&>(o);
    const bool top = o.parent == nullptr;
    // Only a window without a parent can get the front colours; a nested window keeps the plain
    // ones even when it is current.
    const bool front = top && currentWindow_ == &window;
    grid_.Fill(place, ' ', palette::kWindow);
    // What remains for the children, whose regions count from its corner. A place of 0, 0 to 39,
    // 11 with border and title leaves 1, 2 to 38, 10.
    UI_REGION client = place;
    if (child_of_type(window, ID_BORDER)) {
        grid_.Frame(place, front ? palette::kFrameCurrent : palette::kFrame);
        client = {place.left + 1, place.top + 1, place.right - 1, place.bottom - 1};
    }
    if (auto* title = child_of_type(window, ID_TITLE)) {
        const UI_STYLE style = front ? palette::kTitleCurrent : palette::kTitle;
        grid_.Fill({client.left, client.top, client.right, client.top}, ' ', style);
        // left and right close in by 3 cells for each button, and the title is centred in what is
        // left. With client columns 1 to 38 and all three buttons, these take 1 to 3, 36 to 38 and
        // 33 to 35, and the title gets 4 to 32.
        int left = client.left;
        int right = client.right;
        if (child_of_type(window, ID_SYSTEM_BUTTON)) {
            grid_.Text(left, client.top, "[=]", style);
            left += 3;
        }
        if (child_of_type(window, ID_MAXIMIZE_BUTTON)) {
            grid_.Text(right - 2, client.top, "[^]", style);
            right -= 3;
        }
        if (child_of_type(window, ID_MINIMIZE_BUTTON)) {
            grid_.Text(right - 2, client.top, "[v]", style);
            right -= 3;
        }
        Label(left, client.top, title->text, right - left + 1, style, true);
        ++client.top;
    }
    DrawChildren(window, client);
}

// A row is current only if its list is current as well; otherwise a selected row falls back to the
// selected colours. Being current wins over being selected.
UI_STYLE UI_PAINTER::RowStyle(const UI_WINDOW_OBJECT& row) const {
    const auto* list = row.parent;
    const bool current = list && IsCurrent(*list) && static_cast<const UIW_WINDOW*>(list)->Current() == &row;
    UI_STYLE style = current ? palette::kRowCurrent : (row.woStatus & WOS_SELECTED) ? palette::kRowSelected : palette::kRow;
    return greyed(row) ? grey(style) : style;
}

void UI_PAINTER::DrawButton(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    auto& button = static_cast<UIW_BUTTON&>(o);
    const bool current = IsCurrent(o);
    const bool down = o.woStatus & WOS_SELECTED;
    const int width = std::max(1, place.Width());
    // Check boxes and radio buttons in a list skip this branch, so that they keep their marks
    // further down.
    if (o.parent && o.parent->Inherits(ID_VT_LIST) && !(button.btFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON))) {
        // A row of a list: its text in the row's colours; the cursor marks the current row.
        const UI_STYLE style = RowStyle(o);
        grid_.Fill({place.left, place.top, place.left + width - 1, place.top}, ' ', style);
        Label(place.left, place.top, o.text, width, style);
        // The current row is recognised by its colours, so a row whose foreground was changed by
        // grey() leaves the cursor alone.
        if (style.bg == palette::kRowCurrent.bg && style.fg == palette::kRowCurrent.fg) {
            grid_.cursorColumn = place.left;
            grid_.cursorLine = place.top;
        }
        return;
    }
    if (o.Inherits(ID_POP_UP_ITEM) || o.Inherits(ID_PULL_DOWN_ITEM)) {
        UI_STYLE style = current ? palette::kMenuCurrent : palette::kMenu;
        if (greyed(o)) style = grey(style);
        Label(place.left, place.top, o.text, width, style);
        return;
    }
    if (button.btFlags & (BTF_CHECK_BOX | BTF_RADIO_BUTTON)) {
        UI_STYLE style = current ? UI_STYLE{WHITE, LIGHTGRAY, CA_BOLD} : palette::kWindow;
        if (greyed(o)) style = grey(style);
        const bool radio = button.btFlags & BTF_RADIO_BUTTON;
        std::string mark = radio ? (down ? "(*) " : "( ) ") : (down ? "[X] " : "[ ] ");
        grid_.Text(place.left, place.top, mark, style);
        // The mark with its blank takes 4 cells, so the label starts there and has 4 fewer.
        Label(place.left + 4, place.top, o.text, std::max(0, width - 4), style);
        return;
    }
    UI_STYLE style = down ? palette::kButtonDown : current ? palette::kButtonCurrent : palette::kButton;
    if (greyed(o)) style = grey(style);
    grid_.Fill({place.left, place.top, place.left + width - 1, place.top}, ' ', style);
    // A button with a bitmap and no text shows a mark for its picture: a text display has no pixels.
    std::string face = o.text;
    // Text comes first, then the stored image's glyph, and '#' only if both are missing and the
    // button holds pixels of its own.
    if (face.empty() && !button.bitmapName.empty()) {
        const UI_STORAGE* storage = default_storage();
        const StoredImage* image = storage ? storage->Bitmap(button.bitmapName) : nullptr;
        if (image && !image->glyph.empty()) face = image->glyph;
    }
    if (face.empty() && !button.bitmap.pixels.empty()) face.assign(1, '#');  // filled: g++ 12 warns falsely on a literal
    const bool isDefault = o.IsDefaultButton();
    grid_.Put(place.left, place.top, isDefault ? '<' : '[', style);
    // In a one-cell button the right bracket would overwrite the left one. With 10 cells, "OK" is
    // centred in the 8 between the brackets: "[   OK   ]".
    if (width > 1) grid_.Put(place.left + width - 1, place.top, isDefault ? '>' : ']', style);
    Label(place.left + 1, place.top, face, std::max(0, width - 2), style, true);
}

void UI_PAINTER::DrawString(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    auto& field = static_cast<UIW_STRING&>(o);
    const bool current = IsCurrent(o);
    const bool viewOnly = o.woFlags & WOF_VIEW_ONLY;
    UI_STYLE style = viewOnly ? palette::kWindow : current ? palette::kFieldCurrent : palette::kField;
    if (greyed(o)) style = grey(style);
    const int width = std::max(1, place.Width());
    grid_.Fill({place.left, place.top, place.left + width - 1, place.top}, ' ', style);
    // A scroll beyond the text, for instance after it was shortened, shows an empty field instead
    // of reading past the end.
    const int from = std::clamp(field.scroll, 0, static_cast<int>(o.text.size()));
    for (int i = 0; i < width && from + i < static_cast<int>(o.text.size()); ++i) {
        const int at = from + i;
        // The selection runs up to selectionEnd without including it, and shows only while the
        // field is current.
        const bool selected = current && at >= field.selectionStart && at < field.selectionEnd;
        grid_.Put(place.left + i, place.top, o.text[at], selected ? palette::kSelectedText : style);
    }
    if (current && !viewOnly) {
        // The caret is held inside the field. With scroll 5, caret 12 and 10 cells it stands 7
        // cells from the left; a caret outside the visible part rests on the nearest edge.
        grid_.cursorColumn = place.left + std::clamp(field.caret - from, 0, width - 1);
        grid_.cursorLine = place.top;
    }
}

void UI_PAINTER::DrawText(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    const bool viewOnly = o.woFlags & WOF_VIEW_ONLY;
    UI_STYLE style = viewOnly ? palette::kWindow : IsCurrent(o) ? palette::kFieldCurrent : palette::kField;
    if (greyed(o)) style = grey(style);
    grid_.Fill(place, ' ', style);
    int line = place.top;
    std::size_t start = 0;
    // start may equal the size, so an empty text or one ending in a line break still gives its
    // last empty row. After that row start is one past the size and the loop ends.
    while (line <= place.bottom && start <= o.text.size()) {
        std::size_t end = o.text.find('\n', start);
        if (end == std::string::npos) end = o.text.size();
        std::string row = o.text.substr(start, end - start);
        if (!row.empty() && row.back() == '\r') row.pop_back();
        // Long rows are cut, not wrapped. The max matters because a negative width turned into
        // size_t would become a huge length and cut nothing.
        grid_.Text(place.left, line, row.substr(0, static_cast<std::size_t>(std::max(0, place.Width()))), style);
        ++line;
        start = end + 1;
    }
}

void UI_PAINTER::DrawList(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    auto& list = static_cast<UIW_VT_LIST&>(o);
    grid_.Fill(place, ' ', palette::kRow);
    const int rows = std::max(1, place.Height());
    const int count = list.Count();
    // Without a scroll bar the last column says that there are more rows above or below.
    const bool marks = !list.ScrollBar() && count > rows;
    const int width = place.Width() - (marks ? 1 : 0);
    for (int r = 0; r < rows; ++r) {
        // Null tells that the rows have run out; the lines below keep the plain background filled
        // at the start.
        UI_WINDOW_OBJECT* element = list.Element(list.topRow + r);
        if (!element) break;
        const UI_REGION row{place.left, place.top + r, place.left + width - 1, place.top + r};
        CellOwner own(grid_, element);
        // Filled before the element draws, so the row's colour also shows behind an element that
        // does not cover its whole place.
        grid_.Fill(row, ' ', RowStyle(*element));
        element->DrawItem(*this, row);
    }
    if (marks) {
        if (list.topRow > 0) grid_.Put(place.right, place.top, '^', palette::kRow);
        // With 25 rows in 10 lines the 'v' shows up to topRow 14; at 15 the last row is in view
        // and it goes.
        if (list.topRow + rows < count) grid_.Put(place.right, place.top + rows - 1, 'v', palette::kRow);
    }
}

void UI_PAINTER::DrawCombo(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    auto& combo = static_cast<UIW_COMBO_BOX&>(o);
    const bool current = IsCurrent(o);
    UI_STYLE style = current ? palette::kFieldCurrent : palette::kField;
    if (greyed(o)) style = grey(style);
    const int width = std::max(2, place.Width());
    const UI_REGION line{place.left, place.top, place.left + width - 1, place.top};
    grid_.Fill(line, ' ', style);
    if (auto* entry = combo.CurrentEntry()) Label(line.left, line.top, entry->text, width - 1, style);
    grid_.Put(line.right, line.top, 'v', palette::kButton);
    if (combo.IsOpen()) {
        // The height of the combo's region counts the field line, so a height of 6 allows at most
        // 5 rows; a shorter list gets just its count, and an empty one still gets 1.
        const int rows = std::max(1, std::min(combo.List().Count(), std::max(1, place.Height() - 1)));
        overlays_.push_back({&combo.List(), 0, 0, {line.left, line.top + 1, line.right, line.top + rows + 2}});
    }
}

void UI_PAINTER::DrawPullDown(UIW_WINDOW& menu, const UI_REGION& place) {
    grid_.Fill(place, ' ', palette::kMenu);
    int x = place.left + static_cast<UIW_PULL_DOWN_MENU&>(menu).indentation;
    for_each_child(menu, [&](UI_WINDOW_OBJECT& item) {
        // One blank on each side of the label. "&File" takes 6 cells, and the next item starts
        // right after them.
        const int w = label_width(item.text) + 2;
        const bool current = IsCurrent(item) || static_cast<UI_MENU_ITEM&>(item).MenuOpen();
        UI_STYLE style = current ? palette::kMenuCurrent : palette::kMenu;
        if (greyed(item)) style = grey(style);
        CellOwner own(grid_, &item);
        grid_.Fill({x, place.top, x + w - 1, place.top}, ' ', style);
        Label(x + 1, place.top, item.text, w - 2, style);
        auto& menuItem = static_cast<UI_MENU_ITEM&>(item);
        // Noted with the line below the bar and the item's own left edge. The empty region is not
        // read for a menu.
        if (menuItem.MenuOpen()) overlays_.push_back({menuItem.Menu(), x, place.top + 1, {}});
        x += w;
    });
}

void UI_PAINTER::DrawPopUp(UIW_WINDOW& menu, int column, int line) {
    const UI_REGION size = menu_size(menu);
    const UI_REGION box{column, line, column + size.right, line + size.bottom};
    grid_.Fill(box, ' ', palette::kMenu);
    grid_.Frame(box, palette::kMenu);
    int y = line + 1;
    for_each_child(menu, [&](UI_WINDOW_OBJECT& item) {
        auto& menuItem = static_cast<UI_MENU_ITEM&>(item);
        CellOwner own(grid_, &item);
        if (menuItem.mniFlags & MNIF_SEPARATOR) {
            grid_.Fill({box.left + 1, y, box.right - 1, y}, '-', palette::kMenu);
        } else {
            // Asks the menu itself and not IsCurrent, so the highlight does not depend on whether
            // the window is current.
            const bool current = menu.Current() == &item;
            UI_STYLE style = current ? palette::kMenuCurrent : palette::kMenu;
            if (greyed(item)) style = grey(style);
            grid_.Fill({box.left + 1, y, box.right - 1, y}, ' ', style);
            if ((menuItem.mniFlags & MNIF_CHECK_MARK) && (item.woStatus & WOS_SELECTED))
                grid_.Put(box.left + 1, y, '*', style);
            Label(box.left + 2, y, item.text, box.Width() - 3, style);
            if (menuItem.Menu()) grid_.Put(box.right - 1, y, '>', style);
            // DrawOverlays is still in its loop here and will reach this entry. The new box starts
            // on this one's right edge, so its left side covers that edge.
            if (menuItem.MenuOpen()) overlays_.push_back({menuItem.Menu(), box.right, y, {}});
        }
        // Separators take a line as well, as menu_size counts them.
        ++y;
    });
}

void UI_PAINTER::DrawScrollBar(UI_WINDOW_OBJECT& o, const UI_REGION& place) {
    auto& bar = static_cast<UIW_SCROLL_BAR&>(o);
    const bool vertical = !(bar.sbFlags & SBF_HORIZONTAL);
    const int length = vertical ? place.Height() : place.Width();
    auto put = [&](int i, char ch) {
        if (vertical) grid_.Put(place.left, place.top + i, ch, palette::kButton);
        else grid_.Put(place.left + i, place.top, ch, palette::kButton);
    };
    for (int i = 0; i < length; ++i) put(i, '.');
    put(0, vertical ? '^' : '<');
    put(length - 1, vertical ? 'v' : '>');
    const int track = length - 2;
    if (track > 0) {
        const int range = bar.maximum - bar.minimum;
        // Scales the position to the cells between the arrows. For 0 to 100 at 50 in a bar of 12
        // the track is 10, 50 * 9 / 100 gives 4, and the '#' lands in cell 5. An empty range puts
        // it at the start.
        const int at = range > 0 ? (bar.current - bar.minimum) * (track - 1) / range : 0;
        // A current value outside minimum and maximum is held on the track, so it does not
        // overwrite an arrow.
        put(1 + std::clamp(at, 0, track - 1), '#');
    }
}

// --- screens --------------------------------------------------------------------------------------

UI_CHAR_GRID render_grid(UI_WINDOW_MANAGER& windows, int columns, int lines) {
    // The grid handed back keeps plain pointers to the objects as owners, so OwnerAt is of use
    // only as long as those objects live.
    UI_CHAR_GRID grid(columns, lines);
    UI_PAINTER(grid).PaintScreen(windows);
    return grid;
}

std::vector<std::string> RenderScreen(UI_WINDOW_MANAGER& windows, int columns, int lines) {
    // Keeps the characters only; colours, owners and the cursor go with the temporary grid.
    return render_grid(windows, columns, lines).Rows();
}

}  // namespace zkit
