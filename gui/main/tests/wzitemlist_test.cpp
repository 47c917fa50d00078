/*
 * Checks how work zone items appear as rows of the main window's list and which messages those
 * rows send. The fixture builds and saves a zone, then opens it again through the main window, so
 * the rows stand for items read back from disk. Tests change the states of those items, call
 * UpdateTitle and compare the rows read from a rendered 120 x 40 character grid. A few tests
 * bypass the zone and work on rows made from local items or on the static functions for the state
 * codes. Clicks are queued as scripted input and take effect when the script is played.
 */
#include "gui/main/wzitemlist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/kit/paint.h"
#include "gui/main/mainwin.h"
#include "model/ppcomp.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"

namespace {

using namespace zkit;

// Z-level roughing.
constexpr int kRoughing = 201;

// A toolpath's comment shown as it stands: the evaluation's last line.
int plain_comment(const char* text, const char*, char* out, int size) {
    // Without a line break the whole text is the last line; "a\nRoughing" gives "Roughing". The
    // copy is cut to fit size, its terminator included.
    const char* last = std::strrchr(text, '\n');
    std::snprintf(out, static_cast<std::size_t>(size), "%s", last ? last + 1 : text);
    return 0;
}

// An operation table: (operation, bits) enabled.
ZWZ_OPERATION_TABLE states(std::initializer_list<std::pair<int, int>> ops) {
    ZWZ_OPERATION_TABLE table;
    for (const auto& [op, bits] : ops) {
        // An operation that is not listed keeps the state of a default table; one listed twice
        // keeps the later bits.
        table[op].enabled = 1;
        table[op].bits = bits;
    }
    return table;
}

// The program's classes of the object table, before any window is read.
struct ProgramClasses {
    ProgramClasses() { register_main_window_classes(); }
};

struct ItemList : WindowFixture {
    // The evaluator is set for the whole process, not for this window, so the destructor takes it
    // out again before another test runs.
    ItemList() { set_toolpath_expression_evaluator(plain_comment); }
    ~ItemList() override { set_toolpath_expression_evaluator(nullptr); }

    // A work zone with an item of every type, saved; the main window opens it through the model.
    void OpenZoneOfEveryType() {
        // Ten items are appended to the one a new zone already holds, which makes eleven. Tests
        // address them by position: 0 part geometry, 1 roughing, 2 its sub-toolpath, 3 walls, 4 to
        // 6 rest material, 7 limit, 8 stock, 9 composite, 10 comment. Inserting an item shifts the
        // indices used below.
        ZPROJECT& made = NewZone();
        ZWZ_ITEM* first = AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing");
        // The details are copied from the first toolpath, which is why the sub-toolpath's row also
        // ends in "Roughing".
        auto* sub = new ZM_TOOLPATH_DETAILS(first->ToolpathDetails());
        made.List().Append(new ZWZ_ITEM(sub, ZWZ_SUB_TOOLPATH, 1));
        AddToolpath(made, kRoughing, 4, 3.0f, 3.0f, "Walls");
        // Runs once the three toolpath items are in the list; the rows expect the numbers 1, 1.1
        // and 2.
        made.List().RenumberToolpaths();
        made.List().Append(new ZWZ_ITEM(new RDMINI_INFO(), ZWZ_RST_INIT, 1));
        made.List().Append(new ZWZ_ITEM(new RDMRST_INFO(), ZWZ_RST_RESET, 1));
        made.List().Append(new ZWZ_ITEM(new RDMSMG_INFO(), ZWZ_RST_SMOOTH, 1));
        auto* limit = new RDMLIM_INFO();
        // A full path goes in, while the row is expected to show just "bound.cur".
        EXPECT_EQ(limit->SetName((ZoneDir() + "curves/bound.cur").c_str()), 0);
        made.List().Append(new ZWZ_ITEM(limit, ZWZ_RST_LIMIT, 1));
        auto* stock = new VDBINI_INFO();
        stock->mode = 2;
        stock->offset.SetFloat(1.5f);
        made.List().Append(new ZWZ_ITEM(stock, ZWZ_STK_INIT, 1));
        auto* composite = new PPCOMP_INFO();
        EXPECT_EQ(composite->SetToolpathList("1 2"), 0);
        EXPECT_EQ(composite->SetName("all"), 0);
        composite->SetPpEntry(made.PpList().First());
        made.List().Append(new ZWZ_ITEM(composite, ZWZ_PP_COMPOSITE, 1));
        auto* comment = new ZWZ_COMMENT();
        EXPECT_EQ(comment->SetText("Finish tomorrow"), 0);
        made.List().Append(new ZWZ_ITEM(comment, ZWZ_COMMENT_ITEM, 1));
        ASSERT_EQ(made.Save(), 0) << reports.last_error();

        ASSERT_EQ(main.project->Open(nullptr, nullptr, made.ZoneDir(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        ASSERT_EQ(main.project->List().Count(), 11);
        // The rows are read from a rendering of this window manager, so the main window has to be
        // in it.
        env.windows.Add(&main);
    }

    // Looks in the main window's project, not in the zone it was saved from; changing the latter
    // would not reach the rows.
    ZWZ_ITEM* Item(int index) const { return main.project->List().Get(index); }

    // The view's rows as the screen shows them, trailing blanks dropped.
    std::vector<std::string> Rows() {
        const UI_CHAR_GRID grid = render_grid(env.windows, 120, 40);
        const UI_REGION at = screen_region(*main.itemView);
        std::vector<std::string> rows;
        // The last child is the end row, which stands for no item and is left out. Row r is read r
        // lines below the top of the view, so this counts on one line per row and an unscrolled
        // list.
        for (int r = 0; r < main.itemView->ChildCount() - 1; ++r) {
            std::string row = grid.Rows({at.left, at.top + r, at.right, at.top + r})[0];
            // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
            // row is erased.
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }
    // The colour of a row's cell at a column of its text (after the bitmap).
    unsigned char Ink(int row, int column) {
        const UI_CHAR_GRID grid = render_grid(env.windows, 120, 40);
        const UI_REGION at = screen_region(*main.itemView);
        return grid.At(at.left + kItemBitmapCells + column, at.top + row).fg;
    }

    // Members are constructed in the order of their declaration, so the classes are registered
    // before the main window below is built. Keep this one first.
    ProgramClasses classes;
    MAIN_WINDOW main;
};

TEST_F(ItemList, RowsOfEveryItemTypeWithTheirStateCodes) {
    OpenZoneOfEveryType();
    Item(0)->RestoreOperations(states({{ZOT_PG_ACTIVATE, ZIS_DONE}}), 1);
    // The six operations fill the six state slots. "M!!" takes all three cells of its slot, so
    // "R!" follows without a blank. Where two bits are set, one suffix wins: error over done gives
    // "S*", invalid over error gives "H?".
    Item(1)->RestoreOperations(states({{ZOT_TP_CALC, ZIS_DONE},
                                       {ZOT_TP_PP, ZIS_TODO},
                                       {ZOT_TP_MODEDIT, ZIS_EXECUTING},
                                       {ZOT_TP_RSTUPDATE, ZIS_SUBMITTED},
                                       {ZOT_TP_STKUPDATE, ZIS_ERROR | ZIS_DONE},
                                       {ZOT_TP_COLCHK, ZIS_INVALID | ZIS_ERROR}}),
                               1);
    Item(2)->RestoreOperations(states({{ZOT_TP_CALC, ZIS_TODO}}), 1);
    Item(3)->ToolpathDetails()->Holder().SetMode(2);
    Item(3)->RestoreOperations(states({{ZOT_TP_CALC, ZIS_LOCKED}, {ZOT_TP_PP, ZIS_LOCKED | ZIS_DONE}}), 1);
    // The main operations of these types differ from one another in name only as far as the row
    // goes: their codes all appear in the C slot.
    for (int i = 4; i <= 9; ++i) Item(i)->RestoreOperations(states({{Item(i)->MainOperation(), ZIS_TODO}}), 1);
    // The comment's row is expected without a code although its calculation is set to done here.
    Item(10)->RestoreOperations(states({{ZOT_TP_CALC, ZIS_DONE}}), 1);
    main.UpdateTitle();

    // Markers at 4, the texts at 8 and 59, the state codes from 41 in steps of three.
    const std::vector<std::string> expected = {
        "[ ]     Part geometry                    C+",
        "[ ]     1   Z-level roughing             C+ P- M!!R! S* H? Roughing",
        " `-     1.1 Z-level roughing  (-)        C-                Roughing",
        "[ ]     2   Z-level roughing  (+)        C# P+             Walls",
        "[ ]     Rest material: start             C-",
        "[ ]     Rest material: reset             C-",
        "[ ]     Rest material: smoothing         C-",
        "[ ]     Rest material: limit bound.cur   C-",
        "[ ]     Stock: start                     C-                Offset from the surfaces 1.50",
        "[ ]     Composite post-processing        C-                1 2",
        "[ ]     Finish tomorrow",
    };
    EXPECT_EQ(Rows(), expected);

    // An error is light red whatever else is set; the rest keeps the row's colour.
    constexpr int kStates = WZI_STATE_COLUMN;
    // Offsets from the first slot are three cells per operation: S is the fifth, so 4 * 3 = 12,
    // and its suffix is at 13.
    EXPECT_EQ(Ink(1, kStates), palette::kRow.fg) << "C+";
    EXPECT_EQ(Ink(1, kStates + 12), LIGHTRED) << "S*";
    EXPECT_EQ(Ink(1, kStates + 13), LIGHTRED);
    EXPECT_EQ(Ink(1, kStates + 15), LIGHTRED) << "H? carries an error too";
    EXPECT_EQ(Ink(1, kStates + 9), palette::kRow.fg) << "R!";
}

// The first cases set neighbouring bits together to fix the precedence: invalid, error, done,
// executing, submitted, to do, locked. With no bit set the letter stands alone, and ZOT_NONE gives
// no code even when done.
TEST_F(ItemList, SuffixesFollowTheirOrderAndLettersTheirColumns) {
    const struct {
        int op;
        int bits;
        const char* code;
    } cases[] = {
        {ZOT_TP_CALC, ZIS_INVALID | ZIS_ERROR | ZIS_DONE, "C?"},
        {ZOT_TP_CALC, ZIS_ERROR | ZIS_DONE | ZIS_TODO, "C*"},
        {ZOT_TP_CALC, ZIS_DONE | ZIS_EXECUTING, "C+"},
        {ZOT_TP_CALC, ZIS_EXECUTING | ZIS_SUBMITTED, "C!!"},
        {ZOT_TP_CALC, ZIS_SUBMITTED | ZIS_TODO, "C!"},
        {ZOT_TP_CALC, ZIS_TODO | ZIS_LOCKED, "C-"},
        {ZOT_TP_CALC, ZIS_LOCKED, "C#"},
        {ZOT_TP_CALC, 0, "C"},
        {ZOT_PG_ACTIVATE, ZIS_DONE, "C+"},
        {ZOT_STK_INIT, ZIS_DONE, "C+"},
        {ZOT_TP_PP, ZIS_DONE, "P+"},
        {ZOT_TP_MODEDIT, ZIS_DONE, "M+"},
        {ZOT_TP_RSTUPDATE, ZIS_DONE, "R+"},
        {ZOT_TP_STKUPDATE, ZIS_DONE, "S+"},
        {ZOT_TP_COLCHK, ZIS_DONE, "H+"},
        {ZOT_NONE, ZIS_DONE, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DTUI_WZITEM::StateCode(c.op, c.bits), c.code) << c.op << " " << c.bits;
    EXPECT_EQ(DTUI_WZITEM::StateColumn(ZOT_TP_COLCHK), 6);
    EXPECT_EQ(DTUI_WZITEM::StateColumn(ZOT_NONE), 0);
}

TEST_F(ItemList, AnUnknownTypeShowsItsLineAndStateCodesAndTakesTheListsMessages) {
    env.windows.Add(&main);
    ZWZ_ITEM unknown(nullptr, 42, 0);
    unknown.RestoreOperations(states({{ZOT_TP_CALC, ZIS_TODO}}), 1);
    // No operation is set on this one, so its row ends after the text.
    ZWZ_ITEM disabled(nullptr, 43, 0);
    auto* row = main.itemView->Add(nullptr, std::make_unique<DTUI_WZITEM>(&unknown));
    main.itemView->Add(nullptr, std::make_unique<DTUI_WZITEM>(&disabled));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[ ]     ??? Unknown item type 42 ???     C-",
                                                "[ ]     ??? Unknown item type 43 ???"}));
    EXPECT_EQ(row->pressedEvent, CMD_ROW_CLICK_DEFAULT);
    EXPECT_EQ(row->releasedEvent, CMD_ROW_DOUBLE_DEFAULT);
    // Both items are locals, while the main window belongs to the fixture and outlives them; the
    // list is refilled from null before they go out of scope.
    main.itemView->Fill(nullptr);
}

TEST_F(ItemList, TheSwitchesAddTheMarkersAndTheBookkeeping) {
    OpenZoneOfEveryType();
    // Out of sync and with a command, this item is expected to show "*b" in cells 4 and 5.
    Item(1)->SetInSync(0);
    Item(1)->SetOperationCommand(ZOT_TP_CALC, 7);
    Item(2)->SetGeneratedSubItem(1);
    // Both variables are set before UpdateTitle and stay set until the rows have been read.
    testkit::ScopedEnv upToDate("TVK_MENU_SHOW_UPTODATE", "on");
    testkit::ScopedEnv batch("TVK_MENU_SHOW_BATCH", "");
    main.UpdateTitle();
    const std::vector<std::string> rows = Rows();
    // Stops the test before the indexing below could run past the end.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[1].substr(0, 40), "[ ] *b  1  /1     Z-level roughing      ");
    EXPECT_EQ(rows[2].substr(0, 41), " `-     1.1/1.1 C   Z-level roughing  (-)");
    EXPECT_EQ(rows[0].substr(0, 8), "[ ]     ") << "in sync, no command: no marker";
}

TEST_F(ItemList, StockTextsByModeInTheDisplayUnit) {
    VDBINI_INFO stock;
    // 25.4 mm is one inch, so the same offset reads 25.40 in unit 1 and 1.00 in unit 2.
    stock.offset.SetFloat(25.4f);
    ZWZ_ITEM item(&stock, ZWZ_STK_INIT, 0);
    DTUI_WZITEM row(&item);
    const struct {
        int mode;
        int unit;
        const char* text;
    } cases[] = {
        {1, 1, "From the surfaces 25.40"},
        {2, 2, "Offset from the surfaces 1.00"},
        {3, 1, "From stock files"},
        {9, 1, "Unknown stock"},
    };
    for (const auto& c : cases) {
        // The row was made before the loop; the text has to follow the changed mode and unit at
        // the next call.
        stock.mode = c.mode;
        set_default_unit(c.unit);
        EXPECT_EQ(row.SecondText(), c.text) << c.mode;
    }
    // The unit is shared by the process, so later tests get 1 back.
    set_default_unit(1);
}

TEST_F(ItemList, AClickAndADoubleClickSendTheRowsMessages) {
    OpenZoneOfEveryType();
    main.UpdateTitle();
    std::vector<std::pair<int, void*>> seen;
    const auto watch = [&](const UI_EVENT& e) {
        // Other events of the run are dropped; the data is kept to check which row sent the
        // message.
        if (e.type >= CMD_ROW_CLICK_DEFAULT && e.type <= CMD_SUB_TOOLPATH_EDIT) seen.emplace_back(e.type, e.data);
    };
    auto* toolpath = main.RowOfItem(Item(1));
    auto* sub = main.RowOfItem(Item(2));
    auto* comment = main.RowOfItem(Item(10));
    const auto doubleClick = [&](UI_WINDOW_OBJECT* row) {
        UI_EVENT e(L_DOUBLE_SELECT);
        e.target = row;
        env.input.Post(e);
    };
    env.input.Click(*toolpath);
    doubleClick(sub);
    // The sub-toolpath's edit opens the operation window, which is closed again.
    env.input.Do([&] { env.events.Put(UI_EVENT(S_CLOSE)); });
    doubleClick(comment);
    // The comment's dialog, closed again.
    env.input.Do([&] { env.events.Put(UI_EVENT(S_CLOSE)); });
    env.input.Click(*main.itemView->EndItem());
    // The clicks and closings queued above run here, in that order, with watch seeing the events.
    env.Play(watch);
    const std::vector<std::pair<int, void*>> expected = {
        {CMD_ROW_CLICK, toolpath},
        {CMD_ROW_TOOLPATH, sub},
        {CMD_ROW_COMMENT, comment},
        {CMD_END_ROW_CLICK, main.itemView->EndItem()},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(toolpath->State()) << "the clicked row is selected";
    // One clicked row and two double-clicked ones make three; the click on the end row leaves that
    // count as it is.
    EXPECT_EQ(main.itemView->Count(1), 3) << "a double-click selects its row and keeps the others";
}

}  // namespace
