// The hole-making groups on the type page SPECIFIQUE, and the boring cycle in its popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "fieldstate.h"
#include "paramtest.h"

namespace {

using namespace zkit;

using namespace fieldstate;

// The text has one point per line with its three coordinates parted by spaces, so "1 2 3\n4 5 6\n"
// gives two points. A read that fails is reported with its text, and the list is still returned so
// the test goes on.
LINE_VALUE_LIST points_of(const char* text) {
    LINE_VALUE_LIST list;
    EXPECT_EQ(list.Read(text), 0) << text;
    return list;
}

// The texts are copied in list order, so the result stays valid when the shared error list is
// cleared later. Nothing is cleared here: a caller that wants the errors of one step must call
// ClearErrors before it.
std::vector<std::string> error_texts() {
    std::vector<std::string> texts;
    for (INPUT_ERROR* e = input_error_list().First(); e; e = e->Next()) texts.push_back(e->text);
    return texts;
}

// The current project and the configuration are global, and some tests point the project at an
// object in their own body. Both are reset in the destructor, which runs even when an ASSERT
// leaves the test early, so the next test does not meet them.
struct Holes : paramtest::ParamTest {
    ~Holes() override {
        SetCurrentProject(nullptr);
        reset_zcfg_dbase_for_tests();
    }

    PG& Group(const char* name) { return dynamic_cast<PG&>(*page.Get(std::string(name))); }
    // The group alone stored, then checked: the errors of both.
    std::vector<std::string> StoreAndValidate(PG& group, TOOLPATH_RECORD& record) {
        // The list is emptied first, or errors of an earlier call would be counted again. The
        // store comes before the validation because it brings the record up to date with the
        // fields, and the validation is given that same record.
        ClearErrors();
        group.Action(PGA_STORE, &record);
        group.Action(PGA_VALIDATE, &record);
        return error_texts();
    }

    TpParametersWindow page{"SPECIFIQUE"};
};

// --- the boring cycle -----------------------------------------------------------------------------

struct BoreCycle : Holes {
    // The field pointers are taken when the fixture is built, before a load can hide one of the
    // value fields. The order of the members matters too: the window, then its group, then the
    // fields.
    TpParametersWindow window{"PWIN_BORE_CYCLE"};
    PG& group = dynamic_cast<PG&>(*window.Get(std::string("G_BORE_CYCLE_DETAILS")));
    // By code: 1 circular, 2 straight, 3 peck, 4 retract.
    UI_WINDOW_OBJECT* cycle[5] = {nullptr, group.Get(116), group.Get(120), group.Get(121), group.Get(122)};
    UI_WINDOW_OBJECT* radius = group.Get(127);
    UI_WINDOW_OBJECT* peck = group.Get(123);
    UI_WINDOW_OBJECT* approach = group.Get(124);
    // Returns the code of the selected cycle, 0 when none is selected and -1 when more than one
    // is. With 2 and 4 both selected the value goes 0, 2, -1, so a broken radio group cannot pass
    // as a single choice.
    int Shown() const {
        int shown = 0;
        for (int i = 1; i <= 4; ++i)
            if (selected(cycle[i])) shown = shown ? -1 : i;
        return shown;
    }
};

// The rows name fields by pointer to member, so a row can say which of the fixture's fields is
// meant. A null in the field column equals none of the three, which makes the loop below expect
// all of them hidden.
TEST_F(BoreCycle, TheCycleShownItsFieldAndSummary) {
    const struct {
        int type;
        int stored;
        int mode;
        int shown;
        bool circularGreyed;
        UI_WINDOW_OBJECT* BoreCycle::*field;  // the one value on show
        const char* summaryLabel;
        UI_WINDOW_OBJECT* BoreCycle::*summaryField;  // null: the label alone
    } cases[] = {
        {771, 1, EDIT_MODE_NORMAL, 1, false, &BoreCycle::radius, "Circular", &BoreCycle::radius},
        // 773 cannot take the circular cycle: straight is shown, the summary keeps the radius.
        {773, 1, EDIT_MODE_NORMAL, 2, true, nullptr, "Straight", &BoreCycle::radius},
        {771, 3, EDIT_MODE_NORMAL, 3, false, &BoreCycle::peck, "Peck", &BoreCycle::peck},
        {771, 4, EDIT_MODE_NORMAL, 4, false, &BoreCycle::approach, "Retract", &BoreCycle::approach},
        {771, 0, EDIT_MODE_NORMAL, 2, false, nullptr, "Straight", nullptr},
        {771, 9, EDIT_MODE_NORMAL, 2, false, nullptr, "Straight", nullptr},
        {771, 0, MULTIPLE_EDIT, 0, false, nullptr, "**", nullptr},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.zstep_details_option = c.stored;
        // The radius and the cycle distance get different values, 5 and 1.5, so a summary built
        // from the wrong one of them would not match.
        record.extrad = UNIT_VALUE(5.0f);
        record.bore_cycle_value = UNIT_VALUE(1.5f);
        // The mode surrounds the load alone; what is checked afterwards is the state that load
        // left in the fields.
        SetEditMode(c.mode);
        window.Information(PGA_LOAD, &record);
        SetEditMode(EDIT_MODE_NORMAL);
        EXPECT_EQ(Shown(), c.shown) << c.type << " " << c.stored;
        EXPECT_EQ(greyed(cycle[1]), c.circularGreyed) << c.type;
        for (UI_WINDOW_OBJECT* BoreCycle::*f : {&BoreCycle::radius, &BoreCycle::peck, &BoreCycle::approach})
            EXPECT_EQ(on_show(group, this->*f), f == c.field) << c.type << " " << c.stored;
        // The number in brackets is read from the field's own text, which keeps the format out of
        // the test. For type 773 with code 1 this is the radius field, although that field is
        // hidden.
        const std::string summary = c.summaryField ? std::string(c.summaryLabel) + " (" + (this->*c.summaryField)->text + ")"
                                                   : std::string(c.summaryLabel);
        EXPECT_EQ(group.Summary(), summary) << c.type << " " << c.stored;
    }
}

// Both fields stand for the one bore_cycle_value, and the selected cycle decides which is stored.
// With peck selected, 2 is kept and the 7 in the approach field is dropped; the next load puts 2
// into both.
TEST_F(BoreCycle, PeckAndRetractShareTheCycleDistance) {
    TOOLPATH_RECORD record = record_of(771);
    // The Z step of 10 is above each distance set in this test, so the validation has nothing to
    // list.
    record.zstep.step = UNIT_VALUE(10.0f);
    record.zstep_details_option = 3;
    window.Information(PGA_LOAD, &record);
    set_value(peck, 2.0);
    set_value(approach, 7.0);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(record.bore_cycle_value.Float(), 2.0f) << "the peck field";
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(approach), 2.0);

    // Now the approach field is the source: its 3 is stored, and the 2 still standing in the peck
    // field is ignored until the load overwrites it.
    select_only(cycle[4]);
    set_value(approach, 3.0);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{});
    EXPECT_EQ(record.zstep_details_option, 4);
    EXPECT_FLOAT_EQ(record.bore_cycle_value.Float(), 3.0f) << "the approach field";
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(peck), 3.0);
}

TEST_F(BoreCycle, TheCycleRules) {
    const struct {
        int cycle;
        float radius, distance;
        std::vector<std::string> errors;
    } cases[] = {
        {1, 3.0f, 1, {"The external radius is not greater than the cutter's radius."}},
        {1, 3.5f, 1, {}},
        {3, 5.0f, 10, {"The peck distance is not less than the Z step."}},
        {4, 5.0f, 10, {"The approach distance is not less than the Z step."}},
        {4, 5.0f, 9.9f, {}},
        {2, 5.0f, 10, {}},
        // A peck or retract distance must be above 0; the others are not limited.
        {3, 5.0f, 0, {"Peck distance is less than  0.001000"}},
        {2, 5.0f, -1, {}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(771);
        record.cutter.body = UNIT_VALUE(3.0f);
        record.zstep.step = UNIT_VALUE(10.0f);
        record.zstep_details_option = c.cycle;
        record.extrad = UNIT_VALUE(c.radius);
        record.bore_cycle_value = UNIT_VALUE(c.distance);
        // The values go through the fields: the load fills them and the store inside the helper
        // writes them back. A value put in the record without a load would be overwritten by
        // whatever the fields held.
        window.Information(PGA_LOAD, &record);
        std::vector<std::string> errors = StoreAndValidate(group, record);
        EXPECT_EQ(errors, c.errors) << c.cycle << " " << c.radius << " " << c.distance;
    }
}

// --- tapping --------------------------------------------------------------------------------------

TEST_F(Holes, ThePitchLimitGoesByType) {
    PG& group = Group("G_TAPPING_DIRECTION");
    // The same pitch of 0.3 passes on type 772 and is refused on 730 and 770, while 770 takes 0.5.
    // Type 772 still has a lower bound of its own, since 0.0005 is refused there.
    const struct {
        int type;
        double pitch;
        size_t errors;
    } cases[] = {{772, 0.3, 0}, {730, 0.3, 1}, {770, 0.3, 1}, {770, 0.5, 0}, {772, 0.0005, 1}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(772);
        // The record keeps the defaults of 772 and changes its type alone, so a different outcome
        // comes from the type and not from other default values.
        record.type = c.type;
        record.tapping_direction_option = 2;
        group.Action(PGA_LOAD, &record);
        EXPECT_TRUE(selected(group.Get(433)));
        set_value(group.Get(434), c.pitch);
        // The number of errors is compared, not their text. The two checks after it hold for the
        // refused rows too: an error does not stop the store from writing the pitch and the
        // direction into the record.
        EXPECT_EQ(StoreAndValidate(group, record).size(), c.errors) << c.type << " " << c.pitch;
        EXPECT_EQ(record.tapping_direction_option, 2);
        EXPECT_FLOAT_EQ(record.step.Float(), static_cast<float>(c.pitch));
    }
}

// A mask whose toolpaths differ in their direction still gives them the pitch it sets.
TEST_F(Holes, AMasksPitchIsAppliedWhateverItsDirection) {
    PG& group = Group("G_TAPPING_DIRECTION");
    TOOLPATH_RECORD toolpath = record_of(772);
    toolpath.tapping_direction_option = 1;
    toolpath.step = UNIT_VALUE(1.0f);
    group.Action(PGA_LOAD, &toolpath);
    // The mask is given a pitch and no direction. Loading it over the toolpath's state replaces
    // the 1.0 in the pitch field and leaves the direction button as it was, so the store writes
    // direction 1 with pitch 1.25.
    TPD_MASK mask;
    mask.step = UNIT_VALUE(1.25f);
    SetEditMode(EDIT_MODE_APPLY_MASK);
    group.Action(PGA_LOAD, &mask);
    group.Action(PGA_STORE, &toolpath);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(toolpath.tapping_direction_option, 1);
    EXPECT_FLOAT_EQ(toolpath.step.Float(), 1.25f);
}

// The method decides which value field is on show and which member is written: method 1 shows the
// dwell and stores it in tapping_option, method 2 shows the factor and stores it in tapping_value.
TEST_F(Holes, TheTappingMethodShowsItsValueAndTruncatesTheDwell) {
    PG& group = Group("G_TAPPING_METHOD");
    UI_WINDOW_OBJECT* factor = group.Get(442);
    UI_WINDOW_OBJECT* dwell = group.Get(448);
    TOOLPATH_RECORD record = record_of(772);
    record.tapping_method_option = 1;
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(group.Get(437)));
    EXPECT_TRUE(on_show(group, dwell));
    EXPECT_FALSE(on_show(group, factor));
    // The dwell is stored as a whole number and cut, not rounded: 2.9 becomes 2.
    set_value(dwell, 2.9);
    group.Action(PGA_STORE, &record);
    EXPECT_EQ(record.tapping_option, 2);

    // The second load has to turn everything round: select the other button, let the first one go
    // and swap the two fields.
    record.tapping_method_option = 2;
    record.tapping_value = 1.5f;
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(group.Get(438)));
    EXPECT_FALSE(selected(group.Get(437)));
    EXPECT_TRUE(on_show(group, factor));
    EXPECT_FALSE(on_show(group, dwell));
    EXPECT_NEAR(value_of(factor), 1.5, 1e-6);
    set_value(factor, 0.8);
    group.Action(PGA_STORE, &record);
    EXPECT_FLOAT_EQ(record.tapping_value, 0.8f);
    EXPECT_EQ(record.tapping_method_option, 2);
}

// --- start heights, phases and points -------------------------------------------------------------

TEST_F(Holes, TheAutomaticDrillStartHeight) {
    PG& group = Group("G_DRILL_START_Z");
    TOOLPATH_RECORD record = record_of(771);
    // An ASSERT, since the whole test rests on this bit being set by the defaults.
    ASSERT_TRUE(record.autoflags & 0x20) << "automatic by default";
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(group.Get(476)));
    EXPECT_TRUE(greyed(group.Get(480)));
    EXPECT_TRUE(greyed(group.Get(479)));
    // The button is let go without telling the group, so the height fields need not follow at
    // once. The store reads the button's state, and the greying is checked after the next load.
    SetStatus(group.Get(476), 0, ZSTATUS_SELECTED);
    set_value(group.Get(480), 25.0);
    group.Action(PGA_STORE, &record);
    EXPECT_FALSE(record.autoflags & 0x20);
    // The default 38 is 32 + 4 + 2. Clearing 0x20 must leave 6, so a store that wrote the whole
    // word anew would be caught.
    EXPECT_EQ(record.autoflags, 38 & ~0x20) << "the other bits stay";
    EXPECT_FLOAT_EQ(record.drill_start_z.Float(), 25.0f);
    group.Action(PGA_LOAD, &record);
    EXPECT_FALSE(greyed(group.Get(480)));
    EXPECT_FALSE(greyed(group.Get(479)));
}

TEST_F(Holes, TheRoughBoringPhase) {
    PG& group = Group("G_BORE_ROUGH_PHASE");
    UI_WINDOW_OBJECT* drill = group.Get(456);
    UI_WINDOW_OBJECT* predrill = group.Get(455);
    UI_WINDOW_OBJECT* depth = group.Get(457);
    // Code 3 is pre-drilling and brings the depth field on show. Codes 1 and 2 both select the
    // drill button, and a store brings them together as 1, so a 2 does not survive a load and a
    // store.
    const struct {
        int mode;
        bool predrillShown;
        int stored;
    } cases[] = {{3, true, 3}, {1, false, 1}, {2, false, 1}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = record_of(773);
        record.bore_phase_option = c.mode;
        // A depth of 4 satisfies the rule for pre-drilling, which leaves the rows free of errors.
        // The refusal of a depth of 0 is tested on its own below.
        record.bore_entry_value = UNIT_VALUE(4.0f);
        group.Action(PGA_LOAD, &record);
        EXPECT_EQ(selected(predrill), c.predrillShown) << c.mode;
        EXPECT_EQ(selected(drill), !c.predrillShown) << c.mode;
        EXPECT_EQ(on_show(group, depth), c.predrillShown) << c.mode;
        EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{}) << c.mode;
        EXPECT_EQ(record.bore_phase_option, c.stored) << c.mode;
    }
    TOOLPATH_RECORD record = record_of(773);
    record.bore_phase_option = 3;
    group.Action(PGA_LOAD, &record);
    set_value(depth, 0.0);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{"The pre-drill depth must be greater than zero."});

    // A mask without a phase leaves the toolpath's pre-drilling.
    TPD_MASK mask;
    // The group still shows pre-drilling from the load above. The mask names no phase, so the
    // button stays and the store writes 3 again.
    SetEditMode(EDIT_MODE_APPLY_MASK);
    group.Action(PGA_LOAD, &mask);
    group.Action(PGA_STORE, &record);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(record.bore_phase_option, 3);
}

// The source is stored as 1 for the list and 2 for the grid. Storing the grid also empties the
// points of the record, so going back to the list does not bring the old points back.
TEST_F(Holes, TheGridClearsTheEntryPoints) {
    PG& group = Group("G_BORE_ROUGH_ENTRY_PTS");
    UI_WINDOW_OBJECT* list = group.Get(450);
    UI_WINDOW_OBJECT* grid = group.Get(452);
    // The reference is taken while the field is in the group, because choosing the grid hides it
    // and the last check still looks at it.
    auto& points = dynamic_cast<DTUI_POINTS&>(*group.Get(453));
    TOOLPATH_RECORD record = record_of(773);
    record.entry_source_option = 1;
    record.entry_points = points_of("1 2 3\n4 5 6\n");
    // The start height is set well above the stock, so the height rule adds no error to those of
    // the points.
    record.bore_phase_value = UNIT_VALUE(50.0f);
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(list));
    EXPECT_FALSE(selected(grid));
    EXPECT_TRUE(on_show(group, &points));
    EXPECT_EQ(points.text, "Entry points - 2");

    select_only(grid);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{});
    EXPECT_EQ(record.entry_source_option, 2);
    EXPECT_EQ(record.entry_points.Count(), 0);
    group.Action(PGA_LOAD, &record);
    EXPECT_FALSE(on_show(group, &points));

    // Back to the list: it starts empty, and an empty list is refused.
    select_only(list);
    // The refused store still writes: the record has the source 1 and an empty list afterwards.
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{"No entry point is given."});
    EXPECT_EQ(record.entry_source_option, 1);
    EXPECT_EQ(record.entry_points.Count(), 0);
}

// A mask that names no source must touch neither the source nor the points. The toolpath is loaded
// first, and its one point comes back from the store unchanged.
TEST_F(Holes, AMaskKeepsTheToolpathsHolesUnlessItSetsThem) {
    PG& group = Group("G_BORE_ROUGH_ENTRY_PTS");
    TOOLPATH_RECORD toolpath = record_of(773);
    toolpath.entry_source_option = 1;
    toolpath.entry_points = points_of("1 2 3\n");
    group.Action(PGA_LOAD, &toolpath);
    TPD_MASK mask;
    SetEditMode(EDIT_MODE_APPLY_MASK);
    group.Action(PGA_LOAD, &mask);
    group.Action(PGA_STORE, &toolpath);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(toolpath.entry_source_option, 1);
    EXPECT_EQ(toolpath.entry_points.Count(), 1);

    // Several toolpaths of both sources: neither button, and the mask stays unset.
    SetEditMode(MULTIPLE_EDIT);
    group.Action(PGA_LOAD, &mask);
    EXPECT_FALSE(selected(group.Get(450)));
    EXPECT_FALSE(selected(group.Get(452)));
    group.Action(PGA_STORE, &mask);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(mask.entry_source_option, 0);
    EXPECT_EQ(mask.entry_point_count_mark, -1);
}

// The start height must reach the top of the part plus the stock, and reaching it exactly is
// enough. Without a project the top counts as 0, so with a stock of 1 a height of 0.5 is refused
// and 1.0 passes. With the box up to 12 the limit is 13: 12.5 is refused and 13.0 passes.
TEST_F(Holes, TheStartHeightOfRoughBoringAgainstThePartsTop) {
    PG& group = Group("G_BORE_ROUGH_ENTRY_PTS");
    testkit::ScopedEnv zone{"TVKZONE", nullptr};
    testkit::TempDir root;
    // Declared after the temporary directory it is created in, so it is destroyed before the
    // directory is.
    ZPROJECT project;
    ASSERT_EQ(project.Create((root.file("series") + "/").c_str(), ZPROJECT_SERIES), 0);
    ASSERT_NE(project.PartGeometry(), nullptr);
    project.PartGeometry()->box.xmax = 40;
    project.PartGeometry()->box.z1 = -8;
    project.PartGeometry()->box.z2 = 12;
    const struct {
        bool geometry;
        float startZ;
        bool refused;
    } cases[] = {{false, 0.5f, true}, {false, 1.0f, false}, {true, 12.5f, true}, {true, 13.0f, false}};
    for (const auto& c : cases) {
        SetCurrentProject(c.geometry ? &project : nullptr);
        TOOLPATH_RECORD record = record_of(773);
        // The grid is the source here, so the empty point list raises no error of its own and the
        // height is the one thing tested.
        record.entry_source_option = 2;
        record.stock = UNIT_VALUE(1.0f);
        record.bore_phase_value = UNIT_VALUE(c.startZ);
        group.Action(PGA_LOAD, &record);
        const std::vector<std::string> refused{"The start height is below the top of the part and its stock."};
        EXPECT_EQ(StoreAndValidate(group, record), c.refused ? refused : std::vector<std::string>{})
            << c.geometry << " " << c.startZ;
    }
}

// Code 1 starts from a point and code 2 from the surface. The depth offset is stored in
// bore_entry_value, and a value below 0 is refused in either a first or a repeated store of this
// state.
TEST_F(Holes, TheHolesStartAndFinish) {
    PG& group = Group("G_BORE_START_FINISH");
    UI_WINDOW_OBJECT* fromPoint = group.GetByName("BORESF_B_FROM_POINT");
    UI_WINDOW_OBJECT* fromSurface = group.GetByName("BORESF_B_FROM_SURFACE");
    auto& points = dynamic_cast<DTUI_POINTS&>(*group.Get(412));
    TOOLPATH_RECORD record = record_of(771);
    record.bore_phase_option = 2;
    record.entry_points = points_of("1 1 1\n");
    record.bore_entry_value = UNIT_VALUE(-1.0f);
    group.Action(PGA_LOAD, &record);
    EXPECT_TRUE(selected(fromSurface));
    EXPECT_FALSE(selected(fromPoint));
    EXPECT_EQ(points.text, "Entry points - 1");
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{"The depth offset must not be negative."});
    EXPECT_EQ(record.bore_phase_option, 2);

    // The points an outside-series hole type needs.
    LINE_VALUE_LIST none;
    // The list is emptied in the field and not in the record, because the next store takes the
    // points from the field.
    points.SetPoints(&none);
    select_only(fromPoint);
    // This replaces the refused -1, so that what is listed from here on can only come from the
    // empty point list.
    set_value(group.Get(415), 2.0);
    // The same empty list is stored twice: it passes without a current project and is refused once
    // a work zone is the current one. The fields do not change between the two calls.
    SetCurrentProject(nullptr);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{});
    testkit::ScopedEnv zone{"TVKZONE", nullptr};
    testkit::TempDir root;
    // The configuration is loaded before the work zone is created, and the fixture's destructor
    // resets it.
    zcfg_dbase().Load("menu97.cfg");
    ZPROJECT project;
    ASSERT_EQ(project.Create((root.file("wz") + "/").c_str(), ZPROJECT_WORKZONE), 0);
    SetCurrentProject(&project);
    EXPECT_EQ(StoreAndValidate(group, record), std::vector<std::string>{"No entry point is given."});
    EXPECT_EQ(record.bore_phase_option, 1);

    // An edit confirmed without a change leaves the level.
    group.Action(PGA_LOAD, &record);
    // The reset clears the change level after the load. The change message alone must not raise
    // it: the list is still the empty one just loaded. A list with one point then differs from it
    // and raises the level to compute.
    group.Action(PGA_RESET, nullptr);
    group.Action(PGA_CHANGED, &points);
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_NONE);
    LINE_VALUE_LIST one = points_of("2 2 2\n");
    points.SetPoints(&one);
    group.Action(PGA_CHANGED, &points);
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_COMPUTE);
}

// The page is loaded as a whole, but each group is stored and checked alone. The refused radius of
// 0 therefore does not show among the errors of the peck length, which starts from a cleared list.
TEST_F(Holes, TheSimpleValues) {
    TOOLPATH_RECORD record = record_of(770);
    record.extrad = UNIT_VALUE(12.0f);
    record.peck_length = UNIT_VALUE(2.0f);
    page.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(Group("G_BORING").Get(299)), 12.0);
    EXPECT_DOUBLE_EQ(value_of(Group("G_PECK_LENGTHS").Get(391)), 2.0);
    set_value(Group("G_BORING").Get(299), 0.0);
    set_value(Group("G_PECK_LENGTHS").Get(391), 3.0);
    EXPECT_EQ(StoreAndValidate(Group("G_BORING"), record), std::vector<std::string>{"External radius is less than  0.001000"});
    EXPECT_EQ(StoreAndValidate(Group("G_PECK_LENGTHS"), record), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(record.peck_length.Float(), 3.0f);
    // The button on the page is what leads to the popup tested by BoreCycle. Its window is checked
    // for null first because the next line reads its string id.
    auto& cycle = dynamic_cast<POPUP_BUTTON&>(*Group("G_BORE_CYCLE").Get(410));
    ASSERT_NE(cycle.Window(), nullptr);
    EXPECT_EQ(cycle.Window()->stringID, "PWIN_BORE_CYCLE");
}

// The operation window of a rough boring toolpath stacks its groups, and its validation runs theirs.
TEST_F(Holes, TheOperationWindowShowsAndChecksTheHoleGroups) {
    // This goes through the operation window instead of single groups: the edit picks the groups
    // for the type, and the validation runs over those on show.
    WOP wop;
    TOOLPATH_RECORD record = record_of(773);
    // No tolerance above the stock and a stepover of the cutter's radius, or the tolerance group warns.
    record.stock = record.tol;
    record.step = record.cutter.body;
    record.entry_source_option = 2;
    // A start height of -1 breaks the height rule, and the cycle code 1 is one that type 773
    // cannot take. The first must be reported, the second is replaced without a refusal.
    record.bore_phase_value = UNIT_VALUE(-1.0f);
    record.zstep_details_option = 1;
    wop.Edit(&record, nullptr, 1);
    // The group is picked from those the window has on show, so that the value set below goes into
    // the field that its validation reads.
    PG* rough = nullptr;
    std::vector<std::string> shown;
    for (PG* group : wop.GroupsOnShow()) {
        shown.push_back(group->stringID);
        if (group->stringID == "G_BORE_ROUGH_ENTRY_PTS") rough = group;
    }
    for (const char* name : {"G_BORE_ROUGH_ENTRY_PTS", "G_BORE_ROUGH_PHASE", "G_BORE_CYCLE"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end()) << name;
    ASSERT_NE(rough, nullptr);
    EXPECT_EQ(wop.Validate(0), SEVERITY_ERROR) << "the start height is below the part's top and its stock";
    // Raising the height from -1 to 5 in the field is the one change between the two validations,
    // so the different result comes from that rule alone.
    set_value(rough->Get(462), 5.0);
    EXPECT_EQ(wop.Validate(0), 1);
    // The cycle the type cannot take is stored as the one shown.
    wop.StoreInto(record);
    // The record went in with cycle 1 and comes out with 2, the straight cycle the group shows for
    // type 773; the height is the 5 typed into the field.
    EXPECT_EQ(record.zstep_details_option, 2);
    EXPECT_FLOAT_EQ(record.bore_phase_value.Float(), 5.0f);
}

}  // namespace
