// The 3D contour, high-speed and flats groups: the buttons on the type page and the groups of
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

using Contours = paramtest::ParamTest;

// The types 601, 207 and 209 are the ones the tests below load into these same three windows. The
// page named SPECIFIQUE is built only after the windows have been bound on their own, so a fault
// in a window shows up before any button is involved.
TEST_F(Contours, ThePopupsBindAndTheirButtonsOpenThem) {
    strategytest::expect_popups_bind({"PWIN_C3D_MACHINE_METHOD", "PWIN_HSM_ISLAND_OPTIONS", "PWIN_FLATS_AREAS"},
                                     {601, 207, 209});
    TpParametersWindow page("SPECIFIQUE");
    // A row gives the group on the page, the number of its button, the window that button opens
    // and the groups expected in that window. A group added to a popup belongs in its row here.
    strategytest::expect_buttons_open(
        page, {
                  {"G_C3D_METHODS", 350, "PWIN_C3D_MACHINE_METHOD",
                   {"G_C3D_MACHINING_METHOD", "G_C3D_HI_LO", "G_C3D_HI_LO_OPTIONS"}},
                  {"G_HSM_ROUGH_990", 504, "PWIN_HSM_ISLAND_OPTIONS", {"G_HSM_ISLAND_METHOD"}},
                  {"G_FLATS_OPTIONS", 482, "PWIN_FLATS_AREAS", {"G_FLATS_AREAS"}},
              });
}

// --- 3D contour -----------------------------------------------------------------------------------

struct Contour3d : Contours {
    // The order of these members matters: they are initialised as declared, so the window must
    // exist before the groups are looked up in it, and the groups before their fields. The
    // references and pointers lead into the window and are good only as long as it lives.
    TpParametersWindow window{"PWIN_C3D_MACHINE_METHOD"};
    PG& options = group_of(window, "G_C3D_HI_LO_OPTIONS");
    PG& hilo = group_of(window, "G_C3D_HI_LO");
    UI_WINDOW_OBJECT* slope = options.Get(80);
    UI_WINDOW_OBJECT* minFlat = options.Get(82);
    UI_WINDOW_OBJECT* minSteep = options.Get(84);
    // The field numbers are not the stored values. A stored 1 selects field 3, low to high, and a
    // stored 2 selects field 2, high to low.
    UI_WINDOW_OBJECT* loHi = hilo.Get(3);
    UI_WINDOW_OBJECT* hiLo = hilo.Get(2);
};

// The limit itself belongs to the greyed side: 90 greys the four fields and 89.99 leaves them
// free. Greying does not clear the choice, so at 90 with order 1 the low to high button is both
// greyed and selected.
TEST_F(Contour3d, ASlopeOf90OrMoreSplitsNoAreas) {
    const struct {
        float slope;
        int order;
        bool off;
        bool loHi, hiLo;
        const char* hiloSummary;
    } cases[] = {
        {90.0f, 1, true, true, false, " / low to high"},
        {95.0f, 2, true, false, true, " / high to low"},
        {89.99f, 1, false, true, false, " / low to high"},
        {45.0f, 0, false, false, true, " / "},  // a stored 0 shows high to low, its summary says nothing
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(601);
        record.c3d_hilo_angle = UNIT_VALUE(c.slope);
        record.c3d_hilo_option = c.order;
        // The whole window is loaded, not one group, because the slope is a field of one group
        // while the two order buttons it greys are in the other.
        window.Information(PGA_LOAD, &record);
        for (UI_WINDOW_OBJECT* field : {minFlat, minSteep, loHi, hiLo}) EXPECT_EQ(greyed(field), c.off) << c.slope;
        EXPECT_EQ(selected(loHi), c.loHi) << c.slope;
        EXPECT_EQ(selected(hiLo), c.hiLo) << c.slope;
        EXPECT_EQ(hilo.Summary(), c.hiloSummary) << c.slope;
    }
}

// A slope of -30 shows as 30 and is stored as 30. The summary is read between the load and the
// store and still carries the sign the record came with.
TEST_F(Contour3d, ANegativeSlopeShowsAndStoresItsSize) {
    TOOLPATH_RECORD record = record_of(601);
    record.c3d_hilo_angle = UNIT_VALUE(-30.0f);
    // The two values cross over: value2 fills field 82 and value1 fills field 84. They are given
    // different numbers, 4 and 6, so that a swap in either the load or the store fails.
    record.c3d_hilo_value2 = UNIT_VALUE(4.0f);
    record.c3d_hilo_value1 = UNIT_VALUE(6.0f);
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(slope), 30.0);
    EXPECT_DOUBLE_EQ(value_of(minFlat), 4.0);
    EXPECT_DOUBLE_EQ(value_of(minSteep), 6.0);
    EXPECT_EQ(options.Summary(), "-30.00 / ");
    options.Action(PGA_STORE, &record);
    EXPECT_FLOAT_EQ(record.c3d_hilo_angle.Float(), 30.0f);
    EXPECT_FLOAT_EQ(record.c3d_hilo_value2.Float(), 4.0f);
    EXPECT_FLOAT_EQ(record.c3d_hilo_value1.Float(), 6.0f);
    record.c3d_hilo_angle = UNIT_VALUE(45.0f);
    window.Information(PGA_LOAD, &record);
    EXPECT_EQ(options.Summary(), "45.00 / ");
}

// --- high-speed roughing --------------------------------------------------------------------------

TEST_F(Contours, TheSmoothingRadiusIsNoneOrAQuarterMillimetreUpToHalfTheRadius) {
    // The upper limit is half of the cutter's body: 2.5 for a body of 5, so 2.5 passes and 2.6
    // does not. Zero is accepted although it lies below the quarter millimetre. With a body of 0.3
    // the limit is 0.15, so 0.2 breaks both rules, and the error on the half must come first.
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_HSM_ROUGH_990");
    const std::string half = text_of("SMTH_RAD_MUST_BE_LT_CRAD_DIV_2");
    const std::string quarter = text_of("SMTH_RAD_MUST_BE_GE_025MM");
    const struct {
        float body;
        double radius;
        std::vector<std::string> errors;
    } cases[] = {
        {5.0f, 0.0, {}},
        {5.0f, 0.1, {quarter}},
        {5.0f, 2.5, {}},
        {5.0f, 2.6, {half}},
        {0.4f, 0.3, {half}},
        {0.3f, 0.2, {half, quarter}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(207);
        record.cutter.body = UNIT_VALUE(c.body);
        group.Action(PGA_LOAD, &record);
        set_value(group.Get(503), c.radius);
        EXPECT_EQ(errors_of(group, record), c.errors) << c.body << " " << c.radius;
        // A refused radius reaches the record all the same: 0.1 gives the quarter error and is
        // still found stored. Validation reports and does not hold the value back.
        EXPECT_FLOAT_EQ(record.hsm_rough_value.Float(), static_cast<float>(c.radius));
    }
}

struct Islands : Contours {
    TpParametersWindow window{"PWIN_HSM_ISLAND_OPTIONS"};
    PG& group = group_of(window, "G_HSM_ISLAND_METHOD");
    UI_WINDOW_OBJECT* spiral = group.Get(116);
    UI_WINDOW_OBJECT* straight = group.Get(125);
    UI_WINDOW_OBJECT* levels = group.Get(118);
    UI_WINDOW_OBJECT* width = group.Get(120);
    UI_WINDOW_OBJECT* deltaZ = group.Get(123);
    UI_WINDOW_OBJECT* widthPrompt = group.Get(119);
    UI_WINDOW_OBJECT* deltaZPrompt = group.Get(124);
};

TEST_F(Islands, EachMethodShowsItsValue) {
    // One window serves all four rounds, and 0 comes last on purpose of coverage: the round before
    // left method 3 selected, so the load of 0 must clear that button and hide its value and
    // prompt.
    for (int method : {1, 2, 3, 0}) {
        TOOLPATH_RECORD record = record_of(207);
        record.hsm_island_option = method;
        record.hsm_island_value1 = UNIT_VALUE(4.0f);
        record.hsm_island_value2 = UNIT_VALUE(0.5f);
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(selected(spiral), method == 1) << method;
        EXPECT_EQ(selected(straight), method == 2) << method;
        EXPECT_EQ(selected(levels), method == 3) << method;
        EXPECT_EQ(on_show(group, width), method == 1) << method;
        EXPECT_EQ(on_show(group, widthPrompt), method == 1) << method;
        EXPECT_EQ(on_show(group, deltaZ), method == 3) << method;
        EXPECT_EQ(on_show(group, deltaZPrompt), method == 3) << method;
        // The value part is taken from the field's own text, so this holds whatever way the field
        // formats 4 or 0.5. The straight method has no value to add, and a record without a method
        // gives two stars.
        const std::string summary = method == 1   ? text_of("HIM_SPIRAL") + " - " + width->text
                                    : method == 3 ? text_of("HIM_DELTAZ") + " - " + deltaZ->text
                                    : method == 2 ? text_of("HIM_STRAIGHT")
                                                  : "**";
        EXPECT_EQ(group.Summary(), summary) << method;
        group.Action(PGA_STORE, &record);
        EXPECT_EQ(record.hsm_island_option, method);
    }
}

// The width must lie between 2 and twice the body: with a body of 5, 10 passes and 10.5 does not.
// With a body of 0.5 the diameter is 1, so 1.5 is too narrow and too wide at once. The level step
// may equal the Z step of 1 but not exceed it.
TEST_F(Islands, TheSpiralWidthAndTheLevelsStepAreChecked) {
    const std::string narrow = text_of("SPIRAL_WIDTH_MUST_BE_GE_2MM");
    const std::string wide = text_of("SPIRAL_WIDTH_MUST_BE_LE_DIAM");
    const std::string deep = text_of("HSM_DELTAZ_MUST_BE_LE_DELTAZ");
    const struct {
        int method;
        double width, dz;
        int zstepType;
        float body;
        std::vector<std::string> errors;
    } cases[] = {
        {1, 1.5, 0, 2, 5.0f, {narrow}},
        {1, 1.5, 0, 2, 0.5f, {narrow, wide}},
        {1, 10.0, 0, 2, 5.0f, {}},
        {1, 10.5, 0, 2, 5.0f, {wide}},
        {3, 0, 1.5, 2, 5.0f, {deep}},
        {3, 0, 1.0, 2, 5.0f, {}},
        {3, 0, 1.5, 3, 5.0f, {}},  // variable Z steps are not compared
        {2, 0, 1.5, 2, 5.0f, {}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(207);
        record.hsm_island_option = c.method;
        record.zstep.type = c.zstepType;
        record.zstep.step = UNIT_VALUE(1.0f);
        record.cutter.body = UNIT_VALUE(c.body);
        window.Information(PGA_LOAD, &record);
        // Both fields are set whatever the method, after the load has filled them. That shows a
        // value is checked only under its own method: the width of 0 raises nothing under method
        // 3, nor the step of 1.5 under method 2.
        set_value(width, c.width);
        set_value(deltaZ, c.dz);
        EXPECT_EQ(errors_of(group, record), c.errors) << c.method << " " << c.width << " " << c.dz;
    }
}

// --- flats ----------------------------------------------------------------------------------------

TEST_F(Contours, TheLateralAllowanceGoesDownToWhatTheCutterLeaves) {
    // One limit stands behind the three messages: the allowance plus body less corner may not fall
    // below zero. For body 5 and corner 1 that is -4, so -4.5 is refused. The corner picks the
    // message: none, equal to the body, or in between.
    TpParametersWindow page("SPECIFIQUE");
    PG& group = group_of(page, "G_FLATS_ALLOWANCES");
    const struct {
        float body, corner;
        double lateral;
        const char* key;  // null: accepted
    } cases[] = {
        {5.0f, 0.0f, -5.0, nullptr},
        {5.0f, 0.0f, -5.1, "LAT_STK_PLUS_BRAD_LT_ZERO"},
        {5.0f, 5.0f, 0.0, nullptr},
        {5.0f, 5.0f, -0.1, "LAT_STK_LT_ZERO"},
        {5.0f, 1.0f, -4.0, nullptr},
        {5.0f, 1.0f, -4.5, "LAT_STK_PLUS_BRAD_MINUS_CRAD_LT_ZERO"},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(209);
        record.cutter.body = UNIT_VALUE(c.body);
        record.cutter.corner = UNIT_VALUE(c.corner);
        group.Action(PGA_LOAD, &record);
        set_value(group.Get(485), c.lateral);
        set_value(group.Get(486), 0.25);
        std::vector<std::string> expected;
        if (c.key) expected.push_back(text_of(c.key));
        EXPECT_EQ(errors_of(group, record), expected)
            << c.body << " " << c.corner << " " << c.lateral;
        EXPECT_FLOAT_EQ(record.flats_allowance1.Float(), static_cast<float>(c.lateral));
        EXPECT_FLOAT_EQ(record.flats_allowance2.Float(), 0.25f);
    }
}

TEST_F(Contours, TheAreasAreWallsOrFlats) {
    TpParametersWindow window("PWIN_FLATS_AREAS");
    PG& group = group_of(window, "G_FLATS_AREAS");
    UI_WINDOW_OBJECT* walls = group.Get(116);
    UI_WINDOW_OBJECT* flats = group.Get(115);
    TOOLPATH_RECORD record = record_of(209);
    record.flats_areas_option = 1;
    window.Information(PGA_LOAD, &record);
    EXPECT_TRUE(selected(walls));
    EXPECT_FALSE(selected(flats));
    EXPECT_EQ(group.Summary(), text_of("FCA_WALLS"));
    // A mask that leaves the areas keeps the buttons and says so.
    SetEditMode(EDIT_MODE_APPLY_MASK);
    TOOLPATH_RECORD mask = record_of(209);
    // The 0 leaves the choice open. The walls button selected below is what the earlier load of 1
    // left, so that load has to come first.
    mask.flats_areas_option = 0;
    window.Information(PGA_LOAD, &mask);
    EXPECT_TRUE(selected(walls));
    EXPECT_EQ(group.Summary(), "**");
    // The store writes the button on show, so the mask's 0 becomes 1.
    group.Action(PGA_STORE, &mask);
    EXPECT_EQ(mask.flats_areas_option, 1);
}

// The operation window of a flats roughing checks the allowances and the smoothing of its type.
TEST_F(Contours, TheOperationWindowChecksTheFlatsAllowance) {
    WOP wop;
    TOOLPATH_RECORD record = strategytest::accepted(209);
    record.stock_model.thickness = UNIT_VALUE(3.0f);
    record.cutter.body = UNIT_VALUE(5.0f);
    record.cutter.corner = UNIT_VALUE(5.0f);
    record.step = record.cutter.body;
    // With the corner equal to the body the lowest allowance is 0, so -0.5 is just enough to be
    // refused.
    record.flats_allowance1 = UNIT_VALUE(-0.5f);
    wop.Edit(&record, nullptr, 1);
    EXPECT_EQ(wop.Validate(0), SEVERITY_ERROR);
    // Only this field changes between the two validations, which ties the error to the allowance
    // and not to something else in the record.
    set_value(strategytest::shown_group(wop, "G_FLATS_ALLOWANCES").Get(485), 0.0);
    EXPECT_EQ(wop.Validate(0), 1);
}

}  // namespace
