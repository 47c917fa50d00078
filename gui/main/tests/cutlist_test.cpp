/*
 * Fills the cutter list window from a zone's toolpaths and compares its rows as joined text. A
 * test makes the zone first and hands its list to `Fill`; it adds the window to the window manager
 * only where the screen or the input queue is needed. Headers are opened and closed by a selection
 * that `Play` carries out, or by calling `Toggle` directly. The sorting test builds its rows
 * without a window, and the modal test lets `DoModal` put the window up and take it down.
 */
#include "gui/main/cutlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/kit/paint.h"
#include "model/tpdetails.h"

namespace {

using namespace zkit;

// Z-level roughing.
constexpr int kRoughing = 201;

struct CutterList : WindowFixture {
    // The rows as "column 1 | column 15 | column 35".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (auto* o = window.list->First(); o; o = static_cast<UI_WINDOW_OBJECT*>(o->Next())) {
            // The cast is unchecked: it relies on the list holding nothing but cutter rows.
            const auto& row = static_cast<const CUTTER_LIST_ROW&>(*o);
            rows.push_back(row.Column1() + " | " + row.Column15() + " | " + row.Column35());
        }
        return rows;
    }
    // The zone's toolpaths: (cutter number, body radius, corner radius), numbered 1, 2, ...
    ZPROJECT& Zone(const std::vector<std::tuple<int, float, float>>& toolpaths) {
        ZPROJECT& made = NewZone();
        for (const auto& [number, body, corner] : toolpaths) AddToolpath(made, kRoughing, number, body, corner);
        return SavedAndOpened(made);
    }
    void Press(int cutterNumber) {
        // A missing header ends `Press` only; the calling test goes on with its next line.
        CUTTER_LIST_ROW* header = window.Header(cutterNumber);
        ASSERT_NE(header, nullptr) << cutterNumber;
        header->Select();
        // The selection takes effect through the event queue, so it is played out here, before the
        // caller looks at the rows.
        env.Play();
    }

    CUTTER_LIST_WINDOW window;
};

TEST_F(CutterList, ToolpathsWithoutCutterNumbersGiveTheOneTextRow) {
    // Cutter number 0 means none. The single row has text in its first column only, hence the two
    // empty parts at the end of the expected string.
    ZPROJECT& zone = Zone({{0, 5, 0}, {0, 3, 3}});
    window.Fill(&zone.List(), -1);
    EXPECT_EQ(Rows(), std::vector<std::string>{"No toolpath has a cutter number. |  | "});
}

TEST_F(CutterList, EachCutterNumberHasItsHeaderAndConflictsAreFlaggedInLightRed) {
    // Cutter 3 is used with corner 0 and with corner 1, which is a conflict although the body
    // radius is 5 both times. Corner equal to body (4/4) is a ball, a smaller one (6/1.5) a bull
    // nose. The toolpath with cutter 0 gets no header.
    ZPROJECT& zone = Zone({{3, 5, 0}, {7, 4, 4}, {3, 5, 1}, {0, 2, 0}, {12, 6, 1.5f}});
    window.Fill(&zone.List(), -1);
    const std::vector<std::string> expected = {
        "Cutter 3 | Different cutters! | Toolpaths: 2",
        "Cutter 7 | Ball 4 | Toolpaths: 1",
        "Cutter 12 | Bull nose 6/1.5 | Toolpaths: 1",
    };
    EXPECT_EQ(Rows(), expected);

    env.windows.Add(&window);
    const std::vector<std::string> screen = Screen();
    bool red = false;
    for (std::size_t line = 0; line < screen.size(); ++line) {
        const std::size_t at = screen[line].find("Different cutters!");
        if (at == std::string::npos) continue;
        const UI_CHAR_GRID grid = render_grid(env.windows, 120, 40);
        // The cell ten columns to the left, in the same row, must have another colour: only the
        // warning is red, not the whole row. If the text is not on the screen at all, `red` stays
        // false and the test fails.
        red = grid.At(static_cast<int>(at), static_cast<int>(line)).fg == LIGHTRED &&
              grid.At(static_cast<int>(at) - 10, static_cast<int>(line)).fg != LIGHTRED;
    }
    EXPECT_TRUE(red) << ScreenText();
}

TEST_F(CutterList, AHeaderOpensBelowItselfInNumberOrderAndClosesWithoutLeftovers) {
    // Cutter 4 comes first in the zone, but the header of cutter 2 must stand above it. Its
    // toolpaths are 1, 3 and 5.
    ZPROJECT& zone = Zone({{4, 5, 0}, {2, 3, 0}, {4, 5, 0}, {2, 3, 0}, {4, 5, 0}});
    window.Fill(&zone.List(), -1);
    env.windows.Add(&window);
    Press(4);
    const std::vector<std::string> open = {
        "Cutter 2 | Flat 3 | Toolpaths: 2",
        "Cutter 4 | Flat 5 | Toolpaths: 3",
        "  Toolpath 1 | Flat 5 | Z-level roughing",
        "  Toolpath 3 | Flat 5 | Z-level roughing",
        "  Toolpath 5 | Flat 5 | Z-level roughing",
    };
    EXPECT_EQ(Rows(), open);
    EXPECT_TRUE(window.Header(4)->Open());
    Press(4);
    EXPECT_EQ(Rows().size(), 2u) << "closed: its rows are gone";
    Press(4);
    EXPECT_EQ(Rows(), open) << "opened again: no row twice";
    // An opening that finds its rows already there does not add them again.
    window.Toggle(window.Header(4));
    EXPECT_EQ(Rows(), open);
    Press(2);
    // Two headers, the three toolpaths of cutter 4 and the two of cutter 2 make seven rows.
    EXPECT_EQ(Rows().size(), 7u);
    EXPECT_TRUE(window.Header(4)->Open()) << "opening one header leaves the other open";
}

TEST_F(CutterList, TheDiameterDisplayDoublesTheBodyRadius) {
    ZPROJECT& zone = Zone({{1, 4, 4}, {2, 5, 1}, {3, 5, 0}});
    // The display mode is shared by the whole program: it is set before `Fill` writes the texts
    // and reset at the end, or later tests would see diameters. Only the body is doubled, so 5/1
    // reads 10/1.
    set_default_diameter_mode(2);
    window.Fill(&zone.List(), -1);
    const std::vector<std::string> expected = {
        "Cutter 1 | Ball 8 | Toolpaths: 1",
        "Cutter 2 | Bull nose 10/1 | Toolpaths: 1",
        "Cutter 3 | Flat 10 | Toolpaths: 1",
    };
    EXPECT_EQ(Rows(), expected);
    reset_units_for_tests();
}

TEST_F(CutterList, ARightClickNeitherSelectsNorOpens) {
    ZPROJECT& zone = Zone({{5, 3, 0}});
    window.Fill(&zone.List(), -1);
    env.windows.Add(&window);
    CUTTER_LIST_ROW* header = window.Header(5);
    UI_EVENT right(E_MOUSE);
    right.target = header;
    // A press is the button's bit together with its change bit; the release that follows has the
    // change bit alone.
    right.rawCode = M_RIGHT | M_RIGHT_CHANGE;
    env.input.Post(right);
    right.rawCode = M_RIGHT_CHANGE;
    env.input.Post(right);
    env.Play();
    EXPECT_FALSE(header->Open());
    EXPECT_EQ(Rows().size(), 1u);
    EXPECT_EQ(header->Event(UI_EVENT(E_MOUSE)), E_MOUSE);
}

// The header is made from toolpath 2 and still sorts before the row of toolpath 1, as a header
// leads its cutter's rows whatever its toolpath. The high cutter number 9998 shows that the text
// row comes last even then.
TEST_F(CutterList, RowsSortByCutterNumberThenToolpathWithTheTextRowLast) {
    ZM_TOOLPATH_DETAILS first, second;
    first.SetNumber(2);
    first.cppnum = 9998;
    second.SetNumber(1);
    second.cppnum = 9998;
    const auto header = CUTTER_LIST_ROW::Header(9998, &first);
    const auto toolpath1 = CUTTER_LIST_ROW::Toolpath(&second);
    const auto toolpath2 = CUTTER_LIST_ROW::Toolpath(&first);
    const auto text = CUTTER_LIST_ROW::TextRow("none");
    const auto next = CUTTER_LIST_ROW::Header(1, &first);
    const struct {
        const CUTTER_LIST_ROW& a;
        const CUTTER_LIST_ROW& b;
        int sign;
    } cases[] = {
        {*header, *toolpath1, -1}, {*toolpath1, *toolpath2, -1}, {*toolpath2, *text, -1},
        {*next, *header, -1},      {*text, *text, 0},            {*toolpath2, *header, 1},
    };
    for (const auto& c : cases) {
        const int r = cutter_row_compare(c.a, c.b);
        // Only the sign of the comparison counts, so a result of 5 is taken as 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.Column1() << " ~ " << c.b.Column1();
    }
}

TEST_F(CutterList, RunsModallyUntilOk) {
    ZPROJECT& zone = Zone({{6, 2, 2}});
    window.Fill(&zone.List(), -1);
    int answer = -1;
    // All input is queued before `DoModal`, which returns only once the window closes. Selecting
    // and looking are separate steps, so that the opening is handled in between.
    env.input.Do([&] { EXPECT_TRUE(Shows("Cutter numbers")) << ScreenText(); })
        .Do([&] { window.Header(6)->Select(); })
        .Do([&] { EXPECT_TRUE(Shows("Toolpath 1")) << ScreenText(); })
        .Key(K_ENTER);
    answer = window.DoModal();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(env.windows.Count(), 0);
}

}  // namespace
