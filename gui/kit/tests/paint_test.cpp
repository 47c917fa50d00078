/*
 * Draws windows into a grid of character cells and compares the rows as text, with single cells
 * checked for colour and attributes. Most tests build a window with its objects, add it to the
 * window manager of a text-mode environment and call render_grid, which draws the windows held at
 * that moment. A grid does not follow later changes, so a test that alters a window has to render
 * again. Objects are placed relative to their parent, while the cells checked are in screen
 * coordinates.
 */
#include "gui/kit/paint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/harness/harness.h"
#include "gui/kit/lists.h"
#include "gui/kit/menus.h"
#include "gui/kit/widgets.h"

namespace {

using namespace zkit;
using Env = harness::KitTestEnv<>;

// Ends each row with a line end, so that a failed comparison prints as a picture and trailing
// blanks still count.
std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const auto& r : rows) out += r + "\n";
    return out;
}

TEST(TextPainter, GridWritesInsideItsEdgesOnly) {
    UI_CHAR_GRID grid(6, 3);
    // Only columns 4 and 5 are left in a grid 6 wide, so "cd" is cut off. The next text starts at
    // -2, so only its z lands in the grid, and the frame then draws over it.
    grid.Text(4, 0, "abcd", palette::kWindow);
    grid.Text(-2, 1, "xyz", palette::kWindow);
    // The right side (column 7) and the bottom (row 4) lie outside the 6 by 3 grid, so only the
    // top and left sides show.
    grid.Frame({0, 1, 7, 4}, palette::kFrame);
    EXPECT_EQ(joined(grid.Rows()), "    ab\n"
                                   "+-----\n"
                                   "|     \n");
    EXPECT_EQ(grid.At(0, 2).attr & CA_LINE, CA_LINE);
    EXPECT_EQ(grid.At(9, 9), UI_CELL{}) << "outside reads blank";
}

TEST(TextPainter, FrameCornersJoinTheLinesBesideThem) {
    // A box whose bottom side runs along the frame below it, as a message box over a window.
    UI_CHAR_GRID grid(12, 6);
    grid.Frame({0, 0, 11, 5}, palette::kFrame);
    // Its bottom side runs along row 5, the bottom of the outer frame. The corners at (3,5) and
    // (8,5) therefore have a line on both sides as well as above and become tees.
    grid.Frame({3, 2, 8, 5}, palette::kFrame);
    const struct {
        int x, y;
        unsigned char arms;
    } cases[] = {
        {0, 0, LINE_RIGHT | LINE_DOWN},  {11, 0, LINE_LEFT | LINE_DOWN}, {0, 5, LINE_RIGHT | LINE_UP},
        {11, 5, LINE_LEFT | LINE_UP},    {3, 2, LINE_RIGHT | LINE_DOWN}, {3, 5, LINE_LEFT | LINE_RIGHT | LINE_UP},
        {8, 5, LINE_LEFT | LINE_RIGHT | LINE_UP},                        {5, 0, LINE_LEFT | LINE_RIGHT},
        {0, 3, LINE_UP | LINE_DOWN},
    };
    // The grid holds a plain '+' at a corner, so the arms have to be worked out from the line
    // cells beside it.
    for (const auto& c : cases) EXPECT_EQ(line_arms(grid, c.x, c.y), c.arms) << c.x << "," << c.y;
    // A lone '+' has no lines to join: all four arms.
    UI_CHAR_GRID lone(3, 3);
    lone.Put(1, 1, '+', palette::kFrame);
    EXPECT_EQ(line_arms(lone, 1, 1), LINE_LEFT | LINE_RIGHT | LINE_UP | LINE_DOWN);
}

TEST(TextPainter, DialogWithFieldsButtonsAndHotKeys) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    // The window's corner is at column 2, row 1. The frame takes one cell and the title one row,
    // so a child at (x, y) is drawn at column 3 + x, row 3 + y; the field at (8, 0) starts at (11,
    // 3).
    UIW_WINDOW window(2, 1, 30, 9);
    add_decorations(window, "Tool", false, false);
    window.Add(std::make_unique<UIW_PROMPT>(1, 0, "&Name:"));
    // The field is 12 wide and the text has 13 characters, so the last m is not shown.
    auto* name = window.Add(std::make_unique<UIW_STRING>(8, 0, 12, "end mill 10mm", 40));
    auto* check = window.Add(std::make_unique<UIW_BUTTON>(1, 2, 12, "&Coolant", BTF_CHECK_BOX));
    window.Add(std::make_unique<UIW_BUTTON>(1, 3, 12, "Fl&ood", BTF_RADIO_BUTTON));
    auto* ok = window.Add(std::make_unique<UIW_BUTTON>(2, 5, 8, "OK", BTF_DEFAULT_BUTTON));
    auto* cancel = window.Add(std::make_unique<UIW_BUTTON>(14, 5, 10, "Cancel"));
    cancel->woFlags |= WOF_NON_SELECTABLE;
    check->woStatus |= WOS_SELECTED;
    env.windows.Add(&window);
    window.SetCurrent(name);
    // With scroll 0 the cursor stands three cells after the field's start, at column 14.
    name->caret = 3;
    name->scroll = 0;

    const UI_CHAR_GRID grid = render_grid(env.windows, 34, 11);
    EXPECT_EQ(joined(grid.Rows()),
              "                                  \n"
              "  +----------------------------+  \n"
              "  |[=]          Tool           |  \n"
              "  | Name:  end mill 10m        |  \n"
              "  |                            |  \n"
              "  | [X] Coolant                |  \n"
              "  | ( ) Flood                  |  \n"
              "  |                            |  \n"
              "  |  <  OK  >    [ Cancel ]    |  \n"
              "  +----------------------------+  \n"
              "                                  \n");
    // The field being edited: current colours and the terminal's cursor at the caret.
    EXPECT_EQ(grid.At(11, 3).bg, palette::kFieldCurrent.bg);
    EXPECT_EQ(grid.cursorColumn, 11 + 3);
    EXPECT_EQ(grid.cursorLine, 3);
    EXPECT_TRUE(grid.At(4, 3).attr & CA_UNDERLINE) << "the hot key N";
    // The button starts at column 4 and its mark "( ) " takes four cells, so F is at 8 and the o
    // after the & at 10.
    EXPECT_TRUE(grid.At(10, 6).attr & CA_UNDERLINE) << "the hot key o of Flood";
    // Cancel starts at column 17 with "[ ", which puts its C at column 19.
    EXPECT_EQ(grid.At(19, 8).fg, DARKGRAY) << "a non-selectable button is greyed";
    EXPECT_EQ(grid.At(7, 8).bg, palette::kButton.bg);
    (void)ok;
}

TEST(TextPainter, ListRowsScrollAndShowSelection) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    UIW_WINDOW window(0, 0, 14, 6);
    add_decorations(window, "", false, false);
    // Three rows are visible and five are added below, so the list has to scroll to show the last
    // one.
    auto* list = window.Add(std::make_unique<UIW_VT_LIST>(1, 0, 10, 3, UI_OBJECT_COMPARE{}, WNF_SELECT_MULTIPLE));
    std::vector<UIW_BUTTON*> rows;
    for (const char* t : {"zrough 1", "zrough 2", "curve 3", "plunge 4", "comment"})
        rows.push_back(list->Add(std::make_unique<UIW_BUTTON>(0, 0, 10, t)));
    env.windows.Add(&window);
    rows[1]->woStatus |= WOS_SELECTED;

    UI_CHAR_GRID grid = render_grid(env.windows, 14, 6);
    EXPECT_EQ(joined(grid.Rows({2, 2, 11, 4})), "zrough 1  \n"
                                                "zrough 2  \n"
                                                "curve 3  v\n")
        << "rows below are marked in the last column";
    EXPECT_EQ(grid.At(2, 3).bg, palette::kRowSelected.bg);

    // Row 4 becomes current, so the first visible row moves to 4 - 3 + 1 = 2. Nothing is left
    // below, and the mark changes from "v" at the bottom to "^" at the top.
    list->SetCurrentRow(rows[4]);
    grid = render_grid(env.windows, 14, 6);
    EXPECT_EQ(list->topRow, 2);
    EXPECT_EQ(joined(grid.Rows({2, 2, 11, 4})), "curve 3  ^\n"
                                                "plunge 4  \n"
                                                "comment   \n");
    EXPECT_EQ(grid.At(2, 4).bg, palette::kRowCurrent.bg) << "the current row of the current list";
}

TEST(TextPainter, OverlappingWindowsAndTheModalDim) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    UIW_WINDOW back(0, 0, 12, 4);
    add_decorations(back, "Back", false, false);
    UIW_WINDOW front(6, 2, 17, 5);
    add_decorations(front, "Front", false, false);
    env.windows.Add(&back);
    // Added last, so it is in front: it covers columns 6 to 22 and rows 2 to 6, including the
    // lower right corner of the other window.
    env.windows.Add(&front);

    UI_CHAR_GRID grid = render_grid(env.windows, 24, 8);
    EXPECT_EQ(joined(grid.Rows()), "+----------+            \n"
                                   "|[=] Back  |            \n"
                                   "|     +---------------+ \n"
                                   "+-----|[=]   Front    | \n"
                                   "      |               | \n"
                                   "      |               | \n"
                                   "      +---------------+ \n"
                                   "                        \n");
    EXPECT_EQ(grid.At(7, 3).bg, palette::kTitleCurrent.bg) << "the front window's title";
    EXPECT_EQ(grid.At(5, 1).bg, palette::kTitle.bg);
    EXPECT_FALSE(grid.At(1, 1).attr & CA_DIM);

    // The flag is set on a window already shown; the next render takes it into account without the
    // window being added again.
    front.woAdvancedFlags |= WOAF_MODAL;
    grid = render_grid(env.windows, 24, 8);
    EXPECT_TRUE(grid.At(1, 1).attr & CA_DIM) << "under a modal window";
    EXPECT_TRUE(grid.At(20, 7).attr & CA_DIM) << "the bare screen too";
    EXPECT_FALSE(grid.At(8, 4).attr & CA_DIM) << "the modal window itself";
}

TEST(TextPainter, OpenMenusDrawOverTheWindow) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    UIW_WINDOW window(0, 0, 30, 8);
    add_decorations(window, "Zone", false, false);
    auto* bar = window.Add(std::make_unique<UIW_PULL_DOWN_MENU>());
    auto* file = bar->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&File"));
    bar->Add(std::make_unique<UIW_PULL_DOWN_ITEM>("&Edit"));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("&Open"));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("", MNIF_SEPARATOR));
    file->Add(std::make_unique<UIW_POP_UP_ITEM>("E&xit"));
    env.windows.Add(&window);
    window.SetCurrent(bar);
    EXPECT_EQ(joined(render_grid(env.windows, 30, 8).Rows({1, 2, 12, 3})), " File  Edit \n"
                                                                         "            \n");
    // Opens the menu under its item. Its frame takes rows 3 to 7, so its lower edge lies over the
    // window's own bottom line, which goes on to the right of it. The separator is drawn as a line
    // across the menu.
    file->Select();
    ASSERT_TRUE(file->MenuOpen());
    EXPECT_EQ(joined(render_grid(env.windows, 30, 8).Rows({1, 2, 12, 7})), " File  Edit \n"
                                                                         "+------+    \n"
                                                                         "| Open |    \n"
                                                                         "|------|    \n"
                                                                         "| Exit |    \n"
                                                                         "+------+----\n");
}

TEST(TextPainter, ComboScrollBarTextAndGroup) {
    Env env(UI_NULL_DISPLAY::Mode::Text);
    // No decorations are added, so the children start at the window's very corner, and window and
    // screen coordinates agree.
    UIW_WINDOW window(0, 0, 26, 9);
    auto* group = window.Add(std::make_unique<UIW_GROUP>(0, 0, 14, 5, "Units"));
    // The position counts from the group's own corner, so (1, 1) is the first cell inside its
    // frame. With a height of 2, the third line is not drawn.
    group->Add(std::make_unique<UIW_TEXT>(1, 1, 10, 2, "line one\nline two\nthree", 100));
    // The closed box shows one row only: its first entry, without any being chosen, and the "v" in
    // its last column.
    auto* combo = window.Add(std::make_unique<UIW_COMBO_BOX>(15, 0, 8, 4));
    combo->AddEntry(std::make_unique<UIW_BUTTON>(0, 0, 8, "mm"));
    combo->AddEntry(std::make_unique<UIW_BUTTON>(0, 0, 8, "inch"));
    auto* bar = window.Add(std::make_unique<UIW_SCROLL_BAR>(24, 0, 1, 6));
    // The position is at its maximum, 10 of 0 to 10. Of the six rows the arrows take two, so the
    // marker stands on the last of the four between them.
    bar->Set(0, 10, 10, 3);
    env.windows.Add(&window);

    EXPECT_EQ(joined(render_grid(env.windows, 26, 9).Rows({0, 0, 25, 5})), "+-Units------+ mm     v ^ \n"
                                                                          "|line one    |          . \n"
                                                                          "|line two    |          . \n"
                                                                          "|            |          . \n"
                                                                          "+------------+          # \n"
                                                                          "                        v \n");
}

}  // namespace
