// The direction, order and start-point groups in their shipped windows: the direction and the
// passes between curves in their popups, the order and the spiral or radial passes behind their
// buttons, the start point and the centre pass on the type page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/tpwindow.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "fieldstate.h"
#include "paramtest.h"

namespace {

using namespace zkit;

using namespace fieldstate;

// The lookup goes by string id, and the cast is to a reference: an object that is not a PG throws
// std::bad_cast at the lookup instead of handing a null pointer to the test.
PG& group_of(TpParametersWindow& window, const char* name) {
    return dynamic_cast<PG&>(*window.Get(std::string(name)));
}

using Directions = paramtest::ParamTest;

// Each window is built by name and loaded with the same kind of record. An id that the window's
// description and its groups do not agree on would show as a read error or as a debug line, so the
// test passes on a clear status bit and an empty capture.
TEST_F(Directions, ThePopupsBindEveryFieldAndText) {
    for (const char* name :
         {"PWIN_DIRECTION", "PWIN_PERP_OR_PAR", "PWIN_MACHINE_ORDER", "PWIN_SPIRAL_RADIAL", "PWIN_BORE_CYCLE"}) {
        // The capture is made before the window so that lines written while the window is being
        // built are caught as well as those of the load.
        PgDebugCapture debug;
        TpParametersWindow window(name);
        EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u) << name;
        TOOLPATH_RECORD record = record_of(308);
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << name;
    }
}

// The type page holds the buttons and each button holds its popup, so both ends of the link are
// checked: the window by its string id and the owner by its address.
TEST_F(Directions, ThePopupButtonsOpenTheirWindows) {
    TpParametersWindow page("SPECIFIQUE");
    const struct {
        const char* group;
        int button;
        const char* window;
    } buttons[] = {
        {"G_MACHINING_ORDER", 338, "PWIN_MACHINE_ORDER"},
        {"G_SPIRAL_RADIAL", 406, "PWIN_SPIRAL_RADIAL"},
    };
    for (const auto& b : buttons) {
        PG& group = group_of(page, b.group);
        // The reference cast throws if the number belongs to another kind of field. The null check
        // after it is an ASSERT because the next line reads through the window pointer.
        auto& button = dynamic_cast<POPUP_BUTTON&>(*group.Get(b.button));
        ASSERT_NE(button.Window(), nullptr) << b.window;
        EXPECT_EQ(button.Window()->stringID, b.window);
        EXPECT_EQ(button.Owner(), &group);
    }
    // The order's summary is the text of the button shown.
    TOOLPATH_RECORD record = record_of(204);
    // The load goes to the page, and the button on the page ends up with the text for code 2. The
    // popup itself is not loaded here.
    record.morder = 2;
    page.Information(PGA_LOAD, &record);
    EXPECT_EQ(group_of(page, "G_MACHINING_ORDER").Get(338)->text, "By level");
}

// --- G_MACHINING_DIRECTION ------------------------------------------------------------------------

struct Direction : Directions {
    // Members are initialised in the order they are declared: the window first, then the group
    // found in it, then the fields found in the group. Moving one above what it is taken from
    // would read an object that is not built yet.
    TpParametersWindow window{"PWIN_DIRECTION"};
    PG& group = group_of(window, "G_MACHINING_DIRECTION");
    UI_WINDOW_OBJECT* angle = group.Get(104);
    UI_WINDOW_OBJECT* x = group.Get(98);
    UI_WINDOW_OBJECT* y = group.Get(100);
};

// With mdir 1 the angle decides: 0 selects X, 90 selects Y, and 45 or -30 selects neither. With
// mdir 2 the stored angle is ignored, so a record with 33 shows 90 and selects Y.
TEST_F(Direction, TheAngleShowsAsParallelToXOrYOrNeither) {
    const struct {
        int mdir;
        float mangle;
        double shown;
        bool x, y;
        const char* summary;  // null: the angle as the field shows it
    } cases[] = {
        {1, 0, 0, true, false, "X"},
        {1, 90, 90, false, true, "Y"},
        {2, 33, 90, false, true, "Y"},  // parallel to Y, whatever the angle
        {1, 45, 45, false, false, nullptr},
        {1, -30, -30, false, false, nullptr},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(204);
        record.mdir = c.mdir;
        record.mangle = UNIT_VALUE(c.mangle);
        window.Information(PGA_LOAD, &record);
        EXPECT_DOUBLE_EQ(value_of(angle), c.shown) << c.mdir << " " << c.mangle;
        EXPECT_EQ(selected(x), c.x) << c.mangle;
        EXPECT_EQ(selected(y), c.y) << c.mangle;
        EXPECT_FALSE(greyed(x) || greyed(y)) << c.mangle;
        // For a free angle the expected text is read from the field itself, which leaves the
        // number format to the field. The null test has to come first, since a std::string must
        // not be built from a null pointer.
        EXPECT_EQ(group.Summary(), c.summary ? std::string(c.summary) : angle->text) << c.mangle;
    }
}

// Parallel to Y is stored as a code and not as an angle: 90 in the field becomes mdir 2 with
// mangle 0, and the load turns that pair back into 90.
TEST_F(Direction, NinetyDegreesIsStoredAsParallelToYAndLoadsBack) {
    TOOLPATH_RECORD record = record_of(204);
    record.mdir = 1;
    record.mangle = UNIT_VALUE(10.0f);
    window.Information(PGA_LOAD, &record);
    set_value(angle, 90.0);
    group.Action(PGA_STORE, &record);
    EXPECT_FLOAT_EQ(record.mangle.Float(), 0.0f);
    EXPECT_EQ(record.mdir, 2);
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(angle), 90.0);
    EXPECT_TRUE(selected(y));
    EXPECT_EQ(group.Summary(), "Y");

    // The record still has mdir 2 from the store above, so this also shows that a store of a free
    // angle puts mdir back to 1. Without that the next load would show 90 in place of 45.
    set_value(angle, 45.0);
    group.Action(PGA_STORE, &record);
    EXPECT_FLOAT_EQ(record.mangle.Float(), 45.0f);
    EXPECT_EQ(record.mdir, 1);
}

// A change of button moves 0 or 90 into the angle field and leaves the record alone: it still
// holds 45 until a store is sent.
TEST_F(Direction, TheParallelButtonsPutTheirAngleIntoTheField) {
    TOOLPATH_RECORD record = record_of(204);
    record.mdir = 1;
    record.mangle = UNIT_VALUE(45.0f);
    window.Information(PGA_LOAD, &record);
    // The radio state is set directly, so the group is told of it by the explicit PGA_CHANGED,
    // with the button as its argument.
    select_only(x);
    group.Action(PGA_CHANGED, x);
    EXPECT_DOUBLE_EQ(value_of(angle), 0.0) << "before anything is stored";
    EXPECT_FLOAT_EQ(record.mangle.Float(), 45.0f);
    select_only(y);
    group.Action(PGA_CHANGED, y);
    EXPECT_DOUBLE_EQ(value_of(angle), 90.0);
}

// A greyed group leaves the angle's own flag clear, which is why the two columns are not both true
// in any row. One window takes the rows in turn, so a load must also undo the state before it: 773
// after 602 frees the group, and 204 after 773 frees the angle.
TEST_F(Direction, TheTypeGreysTheGroupOrTheAngle) {
    const struct {
        int type;
        bool groupGreyed, angleGreyed;
    } cases[] = {{304, true, false}, {305, true, false}, {505, true, false}, {601, true, false},
                 {602, true, false}, {773, false, true},  {204, false, false}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.type = c.type;
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(greyed(&group), c.groupGreyed) << c.type;
        EXPECT_EQ(greyed(angle), c.angleGreyed) << c.type;
    }
}

// The toolpath is loaded first because its values are what the mask leaves standing in the fields.
// The store then writes 30 and mdir 1 back from there.
TEST_F(Direction, AMaskWhoseDirectionDiffersLeavesTheToolpathsOwn) {
    TOOLPATH_RECORD toolpath = record_of(204);
    toolpath.mdir = 1;
    toolpath.mangle = UNIT_VALUE(30.0f);
    window.Information(PGA_LOAD, &toolpath);
    TPD_MASK mask;
    SetEditMode(EDIT_MODE_APPLY_MASK);
    window.Information(PGA_LOAD, &mask);
    group.Action(PGA_STORE, &toolpath);
    // The mode is not part of the window and outlives the calls made under it, so it is put back
    // to normal once the store is done.
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_FLOAT_EQ(toolpath.mangle.Float(), 30.0f);
    EXPECT_EQ(toolpath.mdir, 1);
}

// --- choice lists ---------------------------------------------------------------------------------

struct StartPoint : Directions {
    // The corner array is indexed by the stored code, with a null at 0 so that loops run from 1 to
    // 4. The field numbers do not follow the codes at the end: code 3 is field 346 and code 4 is
    // field 345.
    TpParametersWindow page{"SPECIFIQUE"};
    PG& group = group_of(page, "G_START_POINT");
    // By code: 1 top left, 2 top right, 3 bottom left, 4 bottom right.
    UI_WINDOW_OBJECT* corner[5] = {nullptr, group.Get(343), group.Get(344), group.Get(346), group.Get(345)};
    // The flags come in code order, code 1 first, so startpt 2 gives {false, true, false, false}.
    // Comparing all four also catches a corner that was not let go.
    std::vector<bool> Shown() const {
        std::vector<bool> shown;
        for (int i = 1; i <= 4; ++i) shown.push_back(selected(corner[i]));
        return shown;
    }
};

// The steps share one group, and each load meets the state left by the one before. A stored 0 is
// therefore tested against a corner already selected.
TEST_F(StartPoint, AnUnsetCornerInTheThreeModes) {
    TOOLPATH_RECORD record = record_of(204);
    record.startpt = 2;
    group.Action(PGA_LOAD, &record);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(group.Summary(), "Top right");

    // Normal edit: the bottom-left corner, the summary of the stored 0.
    record.startpt = 0;
    // Button and summary part here: code 0 selects the button of code 3, while the summary stays
    // empty and does not read as that corner.
    group.Action(PGA_LOAD, &record);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(group.Summary(), "");

    // Several toolpaths: no corner.
    SetEditMode(MULTIPLE_EDIT);
    group.Action(PGA_LOAD, &record);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(group.Summary(), "");

    // A mask applied: the buttons and the summary as they were.
    record.startpt = 4;
    // Code 4 is loaded in normal mode first to give the group a state worth keeping. The 0 loaded
    // under the mask mode must then change neither the button nor the text.
    SetEditMode(EDIT_MODE_NORMAL);
    group.Action(PGA_LOAD, &record);
    record.startpt = 0;
    SetEditMode(EDIT_MODE_APPLY_MASK);
    group.Action(PGA_LOAD, &record);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(group.Summary(), "Bottom right");
}

TEST_F(StartPoint, TheButtonsKeepTheirStateAndNoCornerKeepsTheRecords) {
    TOOLPATH_RECORD record = record_of(204);
    // The last argument is the mask of the bits to change and the one before it their new value,
    // as in unselect, so this sets the disabled state and leaves the selection alone.
    SetStatus(corner[1], ZSTATUS_DISABLED, ZSTATUS_DISABLED);
    record.startpt = 1;
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(greyed(corner[1])) << "selection only: the enabled state is the group's business";
    EXPECT_TRUE(selected(corner[1]));
    // With no corner selected the store has no code to write and leaves the 1 in the record. The
    // drive direction list further down writes 0 in the same situation.
    for (int i = 1; i <= 4; ++i) unselect(corner[i]);
    group.Action(PGA_STORE, &record);
    EXPECT_EQ(record.startpt, 1);
    select_only(corner[4]);
    group.Action(PGA_STORE, &record);
    EXPECT_EQ(record.startpt, 4);
}

// Types 207 and 209 grey the level button, and a stored 2 is shown as zone and written back as 1.
// Other codes outside the list, such as 0 and 7, also fall to zone in normal mode. In multiple
// edit a 0 selects nothing, shows "**" and is stored as 0 again.
TEST_F(Directions, TheOrderByLevelIsNotForTypes207And209) {
    TpParametersWindow window("PWIN_MACHINE_ORDER");
    PG& group = group_of(window, "G_MACHINING_ORDER_DETAILS");
    UI_WINDOW_OBJECT* byZone = group.Get(115);
    UI_WINDOW_OBJECT* byLevel = group.Get(116);
    const struct {
        int type;
        int morder;
        int mode;
        bool zone, level, levelGreyed;
        const char* summary;
        int stored;
    } cases[] = {
        {209, 2, EDIT_MODE_NORMAL, true, false, true, "By zone", 1},
        {207, 2, EDIT_MODE_NORMAL, true, false, true, "By zone", 1},
        {204, 2, EDIT_MODE_NORMAL, false, true, false, "By level", 2},
        {204, 0, EDIT_MODE_NORMAL, true, false, false, "By zone", 1},
        {204, 7, EDIT_MODE_NORMAL, true, false, false, "By zone", 1},
        {204, 0, MULTIPLE_EDIT, false, false, false, "**", 0},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(204);
        // The defaults are those of 204 in every row and the type is changed afterwards, so the
        // rows differ in nothing but type, order and mode.
        record.type = c.type;
        record.morder = c.morder;
        SetEditMode(c.mode);
        window.Information(PGA_LOAD, &record);
        // The store runs while the mode of the row is still set, so the last column tells what a
        // load and a store in that mode make of the record.
        group.Action(PGA_STORE, &record);
        SetEditMode(EDIT_MODE_NORMAL);
        EXPECT_EQ(selected(byZone), c.zone) << c.type << " " << c.morder;
        EXPECT_EQ(selected(byLevel), c.level) << c.type << " " << c.morder;
        EXPECT_EQ(greyed(byLevel), c.levelGreyed) << c.type;
        EXPECT_EQ(group.Summary(), c.summary) << c.type << " " << c.morder;
        EXPECT_EQ(record.morder, c.stored) << c.type << " " << c.morder;
    }
}

// Both lists read and write drivedir but know different codes. A 3 on type 307 shows as Parallel
// in one and Spiral in the other, and on 308 as On the curve; a 5 shows as Perpendicular and
// Radial.
TEST_F(Directions, TheDriveDirectionInTheTwoListsThatShareIt) {
    TpParametersWindow perpOrPar("PWIN_PERP_OR_PAR");
    PG& perp = group_of(perpOrPar, "G_PERP_OR_PAR_DETAILS");
    TpParametersWindow spiralRadial("PWIN_SPIRAL_RADIAL");
    PG& spiral = group_of(spiralRadial, "G_SPIRAL_RADIAL_DETAILS");
    // The pointers are taken before the first load, while the fields are in the group. A type that
    // does not show the curve button takes it out of the group, and the checks below still need
    // it.
    UI_WINDOW_OBJECT* const perpSlots[] = {perp.Get(115, 0), perp.Get(116, 0), perp.Get(119, 0)};
    UI_WINDOW_OBJECT* const on = perpSlots[2];
    UI_WINDOW_OBJECT* const onPicture = perp.Get(120, 0);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(onPicture, nullptr);
    const struct {
        int type;
        int drivedir;
        int perpShown;  // index into perpSlots, -1 none
        bool onVisible;
        const char* perpSummary;
        int spiralShown;  // 4 or 5
    } cases[] = {
        {307, 3, 1, false, "Parallel", 4},
        {308, 3, 2, true, "On the curve", 4},
        {307, 5, 0, false, "Perpendicular", 5},  // the first button takes what the list cannot show
        {307, 2, 1, false, "Parallel", 4},
        {307, 0, 1, false, "Parallel", 4},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.type = c.type;
        record.drivedir = c.drivedir;
        perpOrPar.Information(PGA_LOAD, &record);
        spiralRadial.Information(PGA_LOAD, &record);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(selected(perpSlots[i]), i == c.perpShown) << c.type << " " << c.drivedir << " slot " << i;
        // Being on show is read from the parent: a hidden field does not have the group as its
        // parent. The picture has to come and go with its button.
        EXPECT_EQ(on->parent == &perp, c.onVisible) << c.type;
        EXPECT_EQ(onPicture->parent == &perp, c.onVisible) << c.type;
        EXPECT_EQ(perp.Summary(), c.perpSummary) << c.type << " " << c.drivedir;
        EXPECT_EQ(selected(spiral.Get(116)), c.spiralShown == 4) << c.drivedir;
        EXPECT_EQ(selected(spiral.Get(117)), c.spiralShown == 5) << c.drivedir;
        EXPECT_EQ(spiral.Summary(), c.spiralShown == 4 ? "Spiral" : "Radial") << c.drivedir;
    }
    // With no button selected, storing writes 0.
    TOOLPATH_RECORD record = record_of(307);
    // The last row was of type 307, so the curve button is out of the group at this point and is
    // reached through the pointer kept above.
    for (UI_WINDOW_OBJECT* b : perpSlots) unselect(b);
    perp.Action(PGA_STORE, &record);
    EXPECT_EQ(record.drivedir, 0);
    // The spiral group stores into the same field, so its 5 replaces the 0 just written by the
    // other list.
    select_only(spiral.Get(117));
    spiral.Action(PGA_STORE, &record);
    EXPECT_EQ(record.drivedir, 5);
}

// Two windows of the same groups: each list drives its own buttons.
TEST_F(Directions, EachWindowsChoiceListDrivesItsOwnButtons) {
    // Both windows live at once and both are loaded before the first check. If the lists shared
    // their buttons, the second load would move the selection of the first window to zone.
    TpParametersWindow first("PWIN_MACHINE_ORDER");
    TpParametersWindow second("PWIN_MACHINE_ORDER");
    PG& a = group_of(first, "G_MACHINING_ORDER_DETAILS");
    PG& b = group_of(second, "G_MACHINING_ORDER_DETAILS");
    TOOLPATH_RECORD byLevel = record_of(204);
    byLevel.morder = 2;
    TOOLPATH_RECORD byZone = record_of(204);
    byZone.morder = 1;
    first.Information(PGA_LOAD, &byLevel);
    second.Information(PGA_LOAD, &byZone);
    EXPECT_TRUE(selected(a.Get(116)));
    EXPECT_FALSE(selected(a.Get(115)));
    EXPECT_TRUE(selected(b.Get(115)));
    // One record takes both stores in turn, 2 and then 1, so each value must come from the buttons
    // of the group that stored it.
    TOOLPATH_RECORD stored = record_of(204);
    a.Action(PGA_STORE, &stored);
    EXPECT_EQ(stored.morder, 2);
    b.Action(PGA_STORE, &stored);
    EXPECT_EQ(stored.morder, 1);
    EXPECT_EQ(a.Summary(), "By level");
    EXPECT_EQ(b.Summary(), "By zone");
}

// The option is a plain flag: 1 selects the button, and a store with the button let go writes 0.
TEST_F(Directions, TheCentrePass) {
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_CENTRE_PASS");
    UI_WINDOW_OBJECT* button = group.Get(408);
    TOOLPATH_RECORD record = record_of(204);
    record.centre_pass_option = 1;
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(button));
    unselect(button);
    group.Action(PGA_STORE, &record);
    EXPECT_EQ(record.centre_pass_option, 0);
    // A mask applied leaves the button.
    record.centre_pass_option = 1;
    // The record says 1 while the button is off, and the same load in normal mode selected it
    // above. This is an ordinary record and not a TPD_MASK, so the mode alone makes the
    // difference.
    SetEditMode(EDIT_MODE_APPLY_MASK);
    group.Action(PGA_LOAD, &record);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_FALSE(selected(button));
}

}  // namespace
