// The slope, milling-cycle and machining-method groups: the slopes on the type page, the cycle
// and method behind the machining parameters' buttons, the stock and cycle of the stock group in
// their popups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "paramtest.h"
#include "strategytest.h"

namespace {

using namespace zkit;
using namespace fieldstate;
using strategytest::errors_of;
using strategytest::group_of;
using strategytest::text_of;

using Slopes = paramtest::ParamTest;

// The buttons sit on two pages, the method and cycle on GENERAL and the stock group's two on
// SPECIFIQUE, so a window is built for each. A row names the group with the button, the button's
// number, the window it opens and the groups expected in it.
TEST_F(Slopes, ThePopupsBindAndTheirButtonsOpenThem) {
    strategytest::expect_popups_bind(
        {"PWIN_MACHINING_METHOD", "PWIN_MILLING_CYCLE", "PWIN_LHF_STOCK", "PWIN_LHF_MILLING_CYCLE"}, {201, 208, 402});
    TpParametersWindow general("GENERAL");
    strategytest::expect_buttons_open(general, {
        {"G_MACHINING_PARAMETERS", 286, "PWIN_MACHINING_METHOD", {"G_MACHINING_METHOD"}},
        {"G_MACHINING_PARAMETERS", 259, "PWIN_MILLING_CYCLE", {"G_MILLING_CYCLE"}},
    });
    TpParametersWindow page("SPECIFIQUE");
    strategytest::expect_buttons_open(page, {
        {"G_LHF_STOCK", 339, "PWIN_LHF_STOCK", {"G_LHF_STOCK_DETAILS"}},
        {"G_LHF_STOCK", 353, "PWIN_LHF_MILLING_CYCLE", {"G_LHF_MILLING_CYCLE"}},
    });
}

// --- the slopes -----------------------------------------------------------------------------------

TEST_F(Slopes, TheSlopeLimitIsASmallestSlopeFor506And602) {
    // One group serves the four types in turn, so the prompt has to be set again on each load.
    // Between 504 and 506 it must change from the largest to the smallest slope.
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_SLOPE_LIMIT");
    UI_WINDOW_OBJECT* prompt = group.Get(265);
    for (int type : {401, 504, 506, 602}) {
        TOOLPATH_RECORD record = record_of(type);
        group.Action(PGA_LOAD, &record);
        const bool smallest = type == 506 || type == 602;
        EXPECT_EQ(prompt->text, text_of(smallest ? "SLIM_P_MINIMUM_SLOPE" : "SLIM_P_MAXIMUM_SLOPE")) << type;
    }
    // This fresh record is only validated, not loaded; the slope comes from the field. The limit
    // of 90 is itself allowed: 90.5 fails, while 90.0 passes and is stored.
    TOOLPATH_RECORD record = record_of(401);
    set_value(group.Get(304), 90.5);
    EXPECT_EQ(errors_of(group, record), std::vector<std::string>{"Slope limit is greater than  90.000000"});
    set_value(group.Get(304), 90.0);
    EXPECT_EQ(errors_of(group, record), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(record.slopelimit.Float(), 90.0f);
}

TEST_F(Slopes, TheLargestSlopeOfType402MustExceedTheSmallest) {
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_OPZ_SLOPE");
    UI_WINDOW_OBJECT* flats = group.Get(500);
    // The flats button decides the smallest slope: pressed it stores 0.0, released 1.0. The
    // largest slope must be strictly greater, so 1.0 against 1.0 fails, and 0.5 passes only with
    // the flats button pressed.
    const struct {
        double limit;
        bool flats;
        float minSlope;
        bool fails;
    } cases[] = {
        {0.5, false, 1.0f, true},
        {0.5, true, 0.0f, false},
        {1.0, false, 1.0f, true},
        {45.0, false, 1.0f, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(402);
        // The load comes before the limit and the button are set, since it would otherwise put the
        // record's values back over them.
        group.Action(PGA_LOAD, &record);
        set_value(group.Get(497), c.limit);
        SetStatus(flats, c.flats ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
        const std::vector<std::string> errors = errors_of(group, record);
        // The smallest slope is written to the record in the failing rows as well; the error does
        // not hold back the store.
        EXPECT_FLOAT_EQ(record.opz_slope_angle.Float(), c.minSlope) << c.limit;
        EXPECT_EQ(errors, c.fails ? std::vector<std::string>{text_of("MAX_SLOPE_LE_MIN_SLOPE")}
                                  : std::vector<std::string>{})
            << c.limit << " " << c.flats;
        // The way back is checked too: a smallest slope of 0.0 must press the flats button on
        // loading, and 1.0 must release it. This also undoes the state left by the lines above.
        record.opz_slope_angle = UNIT_VALUE(c.minSlope);
        group.Action(PGA_LOAD, &record);
        EXPECT_EQ(selected(flats), c.flats);
    }
}

// A change mask whose toolpaths differ in the flats leaves each toolpath's until the button is
// pressed.
TEST_F(Slopes, AMasksDifferingFlatsStayUnsetUntilPressed) {
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_OPZ_SLOPE");
    TOOLPATH_RECORD mask = record_of(kWildcardCode);
    mask.opz_slope_angle = UNIT_VALUE(kWildcardReal);
    // The edit mode is set before the load, so that the group takes the wildcard slope as
    // toolpaths that differ and not as an angle.
    SetEditMode(MULTIPLE_EDIT);
    page.Information(PGA_LOAD, &mask);
    // Storing with the button untouched must keep the wildcard. Writing 0.0 or 1.0 here would give
    // the toolpaths of the mask one common slope.
    group.Action(PGA_STORE, &page.WorkingRecord());
    EXPECT_TRUE(IsUnsetReal(page.WorkingRecord().opz_slope_angle.Value()));
    // Pressed, the group is stored into the window's record and every group loaded again.
    SetStatus(group.Get(500), ZSTATUS_SELECTED, ZSTATUS_SELECTED);
    // Setting the status only changes the button. The event makes the group act on it, and the
    // wildcard in the working record is replaced by 0.0.
    group.Event(UI_EVENT(PG_FIELD_CHANGED, group.Get(500)));
    EXPECT_FLOAT_EQ(page.WorkingRecord().opz_slope_angle.Float(), 0.0f);
    EXPECT_TRUE(selected(group.Get(500)));
}

TEST_F(Slopes, TheLargestSlopeIsCheckedWhenStored) {
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_HILO_SLOPE");
    // The 5.0 expected after the load is the slope that record_of gives a 303, as nothing here
    // sets it.
    TOOLPATH_RECORD record = record_of(303);
    group.Action(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(group.Get(303)), 5.0);
    // Zero is accepted by the field and refused only when the group is validated, where the least
    // value is 0.001.
    set_value(group.Get(303), 0.0);
    EXPECT_EQ(errors_of(group, record), std::vector<std::string>{"Largest slope is less than  0.001000"});
}

// --- the milling cycles ---------------------------------------------------------------------------

struct MillingCycle : Slopes {
    // The window comes first because the group is found in it and the buttons in the group. In the
    // record's cycle, lace is 2, box is 3 and the spiral button is 4; for type 402 that last
    // button is labelled as the contour.
    TpParametersWindow window{"PWIN_MILLING_CYCLE"};
    PG& group = group_of(window, "G_MILLING_CYCLE");
    UI_WINDOW_OBJECT* lace = group.Get(118);
    UI_WINDOW_OBJECT* box = group.Get(117);
    UI_WINDOW_OBJECT* spiral = group.Get(122);
};

TEST_F(MillingCycle, TheTypeLeavesTheCyclesItAllowsAndTheOthersFallBack) {
    // The type, and for 204 the stock model as well, decide which cycles stay open. A 773 has lace
    // alone and a 201 lace and box; a 204 has all three with stock 1 but only the spiral with
    // stock 3, and a 209 only the spiral. A cycle that is not allowed falls back to one that is: 4
    // becomes 2 for a 201, and 3 becomes 4 for a 209. The unset 0 becomes lace.
    const struct {
        int type;
        int stock;
        int mpat;
        int shown;              // the code selected and stored
        bool laceOff, boxOff, spiralOff;
        const char* spiralKey;  // the fourth button's text
        const char* summaryKey;
    } cases[] = {
        {773, 1, 4, 2, false, true, true, "MCYCLE_B_SPIRAL", "MCYCLE_LACE"},
        {201, 1, 4, 2, false, false, true, "MCYCLE_B_SPIRAL", "MCYCLE_LACE"},
        {201, 1, 3, 3, false, false, true, "MCYCLE_B_SPIRAL", "MCYCLE_BOX"},
        {402, 1, 4, 4, false, false, false, "MCYCLE_B_CONTOUR", "MCYCLE_CONTOUR"},
        {402, 1, 3, 3, false, false, false, "MCYCLE_B_CONTOUR", "MCYCLE_BOX"},
        {204, 1, 4, 4, false, false, false, "MCYCLE_B_SPIRAL", "MCYCLE_SPIRAL"},
        {204, 3, 2, 4, true, true, false, "MCYCLE_B_SPIRAL", "MCYCLE_SPIRAL"},
        {209, 1, 3, 4, true, true, false, "MCYCLE_B_SPIRAL", "MCYCLE_SPIRAL"},
        {201, 1, 0, 2, false, false, true, "MCYCLE_B_SPIRAL", "MCYCLE_LACE"},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.stock_model.type = c.stock;
        record.mpat = c.mpat;
        window.Information(PGA_LOAD, &record);
        const std::string at = std::to_string(c.type) + " cycle " + std::to_string(c.mpat);
        EXPECT_EQ(spiral->text, text_of(c.spiralKey)) << at;
        EXPECT_EQ(greyed(lace), c.laceOff) << at;
        EXPECT_EQ(greyed(box), c.boxOff) << at;
        EXPECT_EQ(greyed(spiral), c.spiralOff) << at;
        EXPECT_EQ(selected(lace), c.shown == 2) << at;
        EXPECT_EQ(selected(box), c.shown == 3) << at;
        EXPECT_EQ(selected(spiral), c.shown == 4) << at;
        EXPECT_EQ(group.Summary(), text_of(c.summaryKey)) << at;
        group.Action(PGA_STORE, &record);
        // The fallback reaches the record only through the store. A 201 loaded with cycle 4 comes
        // out with 2, matching the selected button.
        EXPECT_EQ(record.mpat, c.shown) << at;
    }
}

TEST_F(MillingCycle, ASpiralRoughingLosesItsDirection) {
    // Both types store cycle 4, but only the 204 gives up its direction: its angle goes from 30 to
    // 0 and mdir from 2 to 1. For a 402 the same button is the contour, and both values are kept.
    for (int type : {204, 402}) {
        TOOLPATH_RECORD record = record_of(type);
        record.mpat = 2;
        record.mangle = UNIT_VALUE(30.0f);
        record.mdir = 2;
        window.Information(PGA_LOAD, &record);
        // The record is loaded as lace and the spiral chosen afterwards, so the direction is reset
        // by storing the new choice and not by loading an old one.
        select_only(spiral);
        group.Action(PGA_STORE, &record);
        EXPECT_EQ(record.mpat, 4);
        EXPECT_FLOAT_EQ(record.mangle.Float(), type == 204 ? 0.0f : 30.0f) << type;
        EXPECT_EQ(record.mdir, type == 204 ? 1 : 2) << type;
    }
}

TEST_F(Slopes, TheStockGroupsCycleIsOneSideOrBothSides) {
    TpParametersWindow window("PWIN_LHF_MILLING_CYCLE");
    PG& group = group_of(window, "G_LHF_MILLING_CYCLE");
    // The button numbers are not cycle codes: button 5 goes with cycle 4 and button 4 with cycle
    // 3.
    UI_WINDOW_OBJECT* both = group.Get(5);
    UI_WINDOW_OBJECT* one = group.Get(4);
    // An unset cycle of 0 reads differently by edit mode. In a normal edit it falls back to both
    // sides; in MULTIPLE_EDIT it means that the toolpaths differ, so neither button is selected
    // and the summary is empty.
    const struct {
        int mode;
        int mpat;
        bool both, one;
        const char* summaryKey;  // null: empty
    } cases[] = {
        {EDIT_MODE_NORMAL, 4, true, false, "MMTD_BOTH_SIDES"},
        {EDIT_MODE_NORMAL, 3, false, true, "MMTD_ONE_SIDE"},
        {EDIT_MODE_NORMAL, 0, true, false, "MMTD_BOTH_SIDES"},
        {MULTIPLE_EDIT, 0, false, false, nullptr},
    };
    for (const auto& c : cases) {
        // The mode has to be set before the load, which is where the group decides how to read the
        // 0.
        SetEditMode(c.mode);
        TOOLPATH_RECORD record = record_of(208);
        record.mpat = c.mpat;
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(selected(both), c.both) << c.mpat;
        EXPECT_EQ(selected(one), c.one) << c.mpat;
        EXPECT_EQ(group.Summary(), c.summaryKey ? text_of(c.summaryKey) : "") << c.mpat;
    }
}

TEST_F(Slopes, TheStockIsTrimmedOrNotAndAlwaysTrimmedFor208) {
    TpParametersWindow window("PWIN_LHF_STOCK");
    PG& group = group_of(window, "G_LHF_STOCK_DETAILS");
    UI_WINDOW_OBJECT* trimmed = group.Get(115);
    UI_WINDOW_OBJECT* untrimmed = group.Get(116);
    // For a 208 the stock is shown as trimmed whatever the record holds, and the other button is
    // greyed. For a 302 the record decides and both choices stay open.
    const struct {
        int type, stktrim;
        bool trimmed, untrimmedOff;
    } cases[] = {
        {208, 0, true, true},
        {208, 1, true, true},
        {302, 0, false, false},
        {302, 1, true, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.stktrim = c.stktrim;
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(selected(trimmed), c.trimmed) << c.type << " " << c.stktrim;
        EXPECT_EQ(selected(untrimmed), !c.trimmed) << c.type << " " << c.stktrim;
        EXPECT_EQ(greyed(untrimmed), c.untrimmedOff) << c.type;
        EXPECT_EQ(group.Summary(), text_of(c.trimmed ? "LHFSTK_TRIMMED" : "LHFSTK_UNTRIMMED"));
        group.Action(PGA_STORE, &record);
        // Storing makes the record agree with the button, so a 208 loaded with 0 is stored as 1,
        // while a 302 keeps the 0 it came with.
        EXPECT_EQ(record.stktrim, c.trimmed ? 1 : 0);
    }
    // A change mask whose toolpaths differ chooses neither, and keeps them differing.
    SetEditMode(MULTIPLE_EDIT);
    TOOLPATH_RECORD mask = record_of(kWildcardCode);
    // The rest of the test relies on a wildcard record holding 99 here, the mark for toolpaths
    // that differ, so it stops if record_of gives anything else.
    ASSERT_EQ(mask.stktrim, 99);
    window.Information(PGA_LOAD, &mask);
    EXPECT_FALSE(selected(trimmed) || selected(untrimmed));
    // With neither button selected there is no choice to store, and 99 must stay as it is instead
    // of becoming 0 or 1.
    group.Action(PGA_STORE, &mask);
    EXPECT_EQ(mask.stktrim, 99);
}

// --- the machining methods ------------------------------------------------------------------------

TEST_F(Slopes, TheMachiningMethodsAllowWhatTheTypeAllows) {
    TpParametersWindow window("PWIN_MACHINING_METHOD");
    PG& group = group_of(window, "G_MACHINING_METHOD");
    // The index of a button is its code in cside: 1 climb, 2 conventional, 3 mixed. Slot 0 is
    // unused.
    UI_WINDOW_OBJECT* const buttons[] = {nullptr, group.Get(6), group.Get(7), group.Get(8)};
    // Climb is open in every row and is what a method that is not allowed falls back to. A 207
    // allows nothing else, so 3 becomes 1; a 204 loses conventional with stock 3 but not with
    // stock 1. For a 771 mixed depends on the bore cycle, closed with 1 and open with 2, while a
    // 720 has it closed even with 2. The last two rows hold codes outside 1 to 3, which become
    // climb although nothing is greyed.
    const struct {
        int type, stock, boreCycle, cside;
        int shown;
        bool conventionalOff, mixedOff;
    } cases[] = {
        {207, 1, 2, 3, 1, true, true},
        {204, 3, 2, 2, 1, true, false},
        {204, 1, 2, 2, 2, false, false},
        {771, 1, 1, 3, 1, false, true},
        {771, 1, 2, 3, 3, false, false},
        {720, 1, 2, 3, 1, false, true},
        {201, 1, 2, 0, 1, false, false},
        {201, 1, 2, 5, 1, false, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.stock_model.type = c.stock;
        record.zstep_details_option = c.boreCycle;
        record.cside = c.cside;
        window.Information(PGA_LOAD, &record);
        const std::string at = std::to_string(c.type) + " side " + std::to_string(c.cside);
        for (int code = 1; code <= 3; ++code) EXPECT_EQ(selected(buttons[code]), code == c.shown) << at << " " << code;
        EXPECT_FALSE(greyed(buttons[1])) << at;
        EXPECT_EQ(greyed(buttons[2]), c.conventionalOff) << at;
        EXPECT_EQ(greyed(buttons[3]), c.mixedOff) << at;
        const char* label = c.shown == 1 ? "MMTD_CLIMB" : c.shown == 2 ? "MMTD_CONVENTIONAL" : "MMTD_MIXED";
        EXPECT_EQ(group.Summary(), text_of(label)) << at;
        group.Action(PGA_STORE, &record);
        EXPECT_EQ(record.cside, c.shown) << at;
    }
}

// The two method groups share their rule, each with its own buttons: loaded with different
// records, each shows and stores its own.
TEST_F(Slopes, EachMethodGroupDrivesItsOwnButtons) {
    // Two of the windows are built from the same resource and the third from another, all alive at
    // once. This covers two groups of the same class as well as two classes with one rule.
    TpParametersWindow method("PWIN_MACHINING_METHOD");
    TpParametersWindow contour("PWIN_C3D_MACHINE_METHOD");
    TpParametersWindow second("PWIN_MACHINING_METHOD");
    PG& a = group_of(method, "G_MACHINING_METHOD");
    PG& b = group_of(contour, "G_C3D_MACHINING_METHOD");
    PG& c = group_of(second, "G_MACHINING_METHOD");
    TOOLPATH_RECORD mixed = record_of(601);
    mixed.cside = 3;
    TOOLPATH_RECORD conventional = record_of(601);
    conventional.cside = 2;
    method.Information(PGA_LOAD, &mixed);
    contour.Information(PGA_LOAD, &conventional);
    second.Information(PGA_LOAD, &conventional);
    // The checks wait until all three windows are loaded. If the groups shared their buttons or
    // their choice, the first would now show the conventional method loaded last instead of its
    // own mixed one.
    EXPECT_TRUE(selected(a.Get(8)));
    EXPECT_TRUE(selected(b.Get(96)));
    EXPECT_TRUE(selected(c.Get(7)));
    EXPECT_FALSE(selected(a.Get(7)));
    // One record takes both stores in turn: the first group writes 3, then the second writes its
    // own 2 over it.
    TOOLPATH_RECORD stored = record_of(601);
    a.Action(PGA_STORE, &stored);
    EXPECT_EQ(stored.cside, 3);
    b.Action(PGA_STORE, &stored);
    EXPECT_EQ(stored.cside, 2);
    EXPECT_EQ(a.Summary(), text_of("MMTD_MIXED"));
    EXPECT_EQ(b.Summary(), text_of("MMTD_CONVENTIONAL"));
}

// The operation window of type 402 checks its slopes and shows the cycle's contour texts.
TEST_F(Slopes, TheOperationWindowChecksTheSlopesOfType402) {
    WOP wop;
    // A largest slope of 0.5 under a smallest of 1.0 must be refused. Cycle 4 is allowed for a
    // 402, so it should come through the edit unchanged.
    TOOLPATH_RECORD record = strategytest::accepted(402);
    record.slopelimit = UNIT_VALUE(0.5f);
    record.opz_slope_angle = UNIT_VALUE(1.0f);
    record.mpat = 4;
    wop.Edit(&record, nullptr, 1);
    EXPECT_EQ(wop.Validate(0), SEVERITY_ERROR);
    PG& slopes = strategytest::shown_group(wop, "G_OPZ_SLOPE");
    // Pressing the flats button takes the smallest slope to 0.0, and 0.5 is then large enough. No
    // event is sent, so Validate has to read the button's state itself.
    SetStatus(slopes.Get(500), ZSTATUS_SELECTED, ZSTATUS_SELECTED);
    EXPECT_EQ(wop.Validate(0), 1);
    TOOLPATH_RECORD stored(record);
    wop.StoreInto(stored);
    EXPECT_FLOAT_EQ(stored.opz_slope_angle.Float(), 0.0f);
    EXPECT_EQ(stored.mpat, 4);
}

}  // namespace
