// The tool groups in their shipped windows: G_CUTTER in the operation window GENERAL, the others
// in their popup windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/toolkit/znctools.h"
#include "groupdrive.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using namespace groupdrive;


struct Tools : paramtest::ParamTest {};

// Unlike a record made by SetDefaults, this one keeps the values of its constructor apart from
// those set here. The type and the two radii are what the cutter group works from: equal radii are
// a ball-nose, a smaller corner is a bull-nose.
TOOLPATH_RECORD cutter(int type, float body, float corner) {
    TOOLPATH_RECORD record;
    record.type = type;
    record.cutter.body = UNIT_VALUE(body);
    record.cutter.corner = UNIT_VALUE(corner);
    // A fixed Z step and no tolerance above the stock allowance, which the other groups accept.
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(1.0f);
    // A stock equal to the tolerance is the lowest that the tolerance group takes without a
    // message.
    record.stock = record.tol;
    return record;
}

// The tool window and its fields.
struct ToolWindow {
    // The window must stay the first member: the pointers below are initialised from it, and
    // members are initialised in the order of their declaration.
    TpParametersWindow window{"GENERAL"};
    PG& group() { return dynamic_cast<PG&>(*window.Get(std::string("G_CUTTER"))); }
    UI_WINDOW_OBJECT* ball() { return group().Get(10); }
    UI_WINDOW_OBJECT* bullnose() { return group().Get(11); }
    // Hidden fields are not found by number: the group's table keeps them.
    UI_WINDOW_OBJECT* body = window.Get(271);
    // Taken when the window is built, before a load can hide the corner, and valid as long as the
    // window lives.
    UI_WINDOW_OBJECT* corner = window.Get(272);
    UI_WINDOW_OBJECT* bodyPrompt = window.Get(31);
    POPUP_BUTTON& extra() { return dynamic_cast<POPUP_BUTTON&>(*window.Get(174)); }
    // The popup belongs to the button, so it lives no longer than the tool window.
    TpParametersWindow& extraWindow() { return *extra().Window(); }
};

TEST_F(Tools, TheCutterShapesLoadAndStore) {
    const struct {
        TOOLPATH_RECORD record;
        bool ball, bullnose, cornerShown, bullnoseEnabled;
        float storedCorner;
    } cases[] = {
        {cutter(201, 5, 5), true, false, false, true, 5},
        {cutter(201, 5, 1), false, true, true, true, 1},
        // A flat end is a bull-nose without corner.
        {cutter(201, 5, 0), false, true, true, true, 0},
        // Edge finishing is done with a ball-nose tool.
        {cutter(304, 5, 1), true, false, false, false, 5},
    };
    // One window serves all the rows, so each load has to undo what the row before left: the
    // edge-finishing row hides a corner that was on show and closes a bull-nose button that was
    // open.
    ToolWindow tool;
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = c.record;
        Edit(tool.window, record);
        const float corner = c.record.cutter.corner.Float();
        EXPECT_EQ(Selected(tool.ball()), c.ball) << corner;
        EXPECT_EQ(Selected(tool.bullnose()), c.bullnose) << corner;
        EXPECT_EQ(Shown(tool.corner), c.cornerShown) << corner;
        EXPECT_TRUE(Shown(tool.body));
        EXPECT_EQ(!Disabled(tool.bullnose()), c.bullnoseEnabled) << corner;
        EXPECT_EQ(tool.bodyPrompt->text, "Body radius");
        const std::string summary = tool.group().Summary();
        // The summary gives the body alone for a ball-nose, and both radii with a slash between
        // them for a bull-nose.
        EXPECT_EQ(summary, c.ball ? tool.body->text : tool.body->text + " / " + tool.corner->text) << corner;
        // The target is a fresh record, so the radii found in it were written by the store.
        const TOOLPATH_RECORD stored = Stored(tool.window, TOOLPATH_RECORD());
        EXPECT_FLOAT_EQ(stored.cutter.body.Float(), 5.0f);
        // In the last row a corner of 1 is loaded but 5 is stored, because the type forces a
        // ball-nose and its corner is the body radius.
        EXPECT_FLOAT_EQ(stored.cutter.corner.Float(), c.storedCorner) << corner;
        EXPECT_FLOAT_EQ(tool.window.WorkingRecord().cutter.corner.Float(), c.storedCorner)
            << "the group is stored at once after its load";
    }
}

TEST_F(Tools, ChoosingAShapeOnTheScreen) {
    const struct {
        TOOLPATH_RECORD record;
        bool bullnose;  // the button clicked
        float body, corner;
    } cases[] = {
        // Equal radii on a bull-nose are a flat end; a ball-nose takes the body radius whatever
        // the corner field shows.
        {cutter(201, 5, 5), true, 5, 0},
        {cutter(201, 5, 1), false, 5, 5},
        // A change mask starts the shape from plain radii.
        {cutter(2000, kWildcardReal, kWildcardReal), false, 1, 1},
        {cutter(2000, kWildcardReal, kWildcardReal), true, 1, 0},
    };
    for (const auto& c : cases) {
        // A new window for each row keeps the change level clean, so the level read at the end is
        // due to this row's click.
        ToolWindow tool;
        TOOLPATH_RECORD record = c.record;
        // Type 2000 marks the rows that stand for a change mask. They need the multiple edit, in
        // which the radii may stay unset until a shape is chosen.
        Edit(tool.window, record, record.type == 2000 ? MULTIPLE_EDIT : EDIT_MODE_NORMAL);
        env.windows.Add(&tool.window);
        env.input.Click(*(c.bullnose ? tool.bullnose() : tool.ball()));
        env.Play();
        const TOOLPATH_RECORD& working = tool.window.WorkingRecord();
        EXPECT_FLOAT_EQ(working.cutter.body.Float(), c.body) << c.record.type << c.bullnose;
        EXPECT_FLOAT_EQ(working.cutter.corner.Float(), c.corner) << c.record.type << c.bullnose;
        EXPECT_EQ(Selected(tool.bullnose()), c.bullnose);
        EXPECT_EQ(pg_int(tool.window.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_COMPUTE);
        // The window is destroyed at the end of this pass of the loop, so it leaves the list
        // first.
        env.windows.Subtract(&tool.window);
    }
}

TEST_F(Tools, AMaskWithoutCutterLeavesTheToolpathsFields) {
    ToolWindow tool;
    TOOLPATH_RECORD own = cutter(201, 4, 1);
    Edit(tool.window, own);
    // The mode changes after the toolpath has been loaded, so the fields already hold 4 and 1 when
    // the mask arrives. The mask's cutter is unset, and such values must not overwrite them.
    SetMode(tool.window, EDIT_MODE_APPLY_MASK);
    TPD_MASK mask;
    tool.window.Information(PGA_LOAD, &mask);
    EXPECT_TRUE(Selected(tool.bullnose()));
    const TOOLPATH_RECORD stored = Stored(tool.window, TOOLPATH_RECORD());
    EXPECT_FLOAT_EQ(stored.cutter.body.Float(), 4.0f);
    EXPECT_FLOAT_EQ(stored.cutter.corner.Float(), 1.0f);
}

TEST_F(Tools, ASubToolpathShowsItsToolReadOnly) {
    ToolWindow tool;
    TpParametersWindow reference("PWIN_REFERENCE_CUTTER");
    // The subtoolpath comes first and the ordinary toolpath second on the same windows, which
    // shows that the second load opens the fields again.
    for (int sub : {1, 0}) {
        TOOLPATH_RECORD record = cutter(201, 5, 1);
        record.SetSubToolpath(sub);
        Edit(tool.window, record);
        Edit(reference, record);
        // The cutter group itself stays open and closes its four fields one by one, whereas the
        // reference cutter is closed as a group.
        EXPECT_FALSE(Disabled(&tool.group()));
        for (UI_WINDOW_OBJECT* field : {tool.ball(), tool.bullnose(), tool.body, tool.corner})
            EXPECT_EQ(Disabled(field), sub == 1) << field->stringID;
        EXPECT_EQ(Disabled(reference.Get(40)), sub == 1) << "the reference cutter as a whole";
    }
}

TEST_F(Tools, ACornerAboveTheBodyGoesToTheErrorWindowAndReenterGoesBackToIt) {
    ToolWindow tool;
    TOOLPATH_RECORD record = cutter(201, 2, 3);
    Edit(tool.window, record);
    env.windows.Add(&tool.window);
    EXPECT_EQ(Validate(tool.window), std::vector<std::string>{"The corner radius is greater than the body radius."});
    ASSERT_NE(input_error_list().First(), nullptr);
    EXPECT_EQ(input_error_list().First()->fields.front(), tool.corner);

    // The pointer is still null when the step is queued. ShowParameterErrors fills it and then
    // plays the input, so the lambda takes it by reference, and the button can be clicked from
    // inside the lambda at the earliest.
    std::unique_ptr<ParameterErrorWindow> errors;
    std::vector<std::string> lines;
    env.input.Do([&] {
        for (int i = 0; i < errors->Lines()->Count(); ++i) lines.push_back(errors->Lines()->Element(i)->text);
        env.input.Click(*errors->Get(PEW_REENTER));
    });
    EXPECT_EQ(ShowParameterErrors(errors, &input_error_list(), 1), SEVERITY_ERROR);
    EXPECT_EQ(lines, std::vector<std::string>{"Error: The corner radius is greater than the body radius."});
    EXPECT_TRUE(env.windows.Holds(&tool.window)) << "the edit goes on";

    // Back in the field, a smaller corner is accepted.
    env.input.Click(*tool.corner).Do([&] { static_cast<UIW_STRING*>(tool.corner)->DataSet(""); });
    env.input.Type("1").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(Validate(tool.window), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(tool.window.WorkingRecord().cutter.corner.Float(), 1.0f);

    // The corner is still 1 from the step before. A body of 0.01 is therefore under its own
    // minimum of 0.02 and under the corner, its diameter of 0.02 is under the stepover, and with
    // the stock it falls short of 0.2.
    SetValue(tool.body, 0.01);
    // The tolerance group checks the tiny cutter as well.
    EXPECT_EQ(Validate(tool.window), std::vector<std::string>({"Body radius is less than  0.020000",
                                                               "The corner radius is greater than the body radius.",
                                                               "The stepover is greater than the cutter diameter.",
                                                               "The body radius plus the stock must be at least 0.200"}));
    env.windows.Subtract(&tool.window);
}

// The warning depends on which change came last: a shape changed after the description warns, a
// description written after the shape does not. Without any change, or with an empty description,
// there is no warning.
TEST_F(Tools, TheShapeWarningFollowsTheOrderOfTheChangesNotTheClock) {
    enum Step { kShape, kDescription };
    const struct {
        std::vector<Step> steps;
        const char* description;
        bool warned;
    } cases[] = {
        {{kShape}, "Ball 10", true},
        {{kShape, kDescription}, "Ball 10", false},
        {{kDescription, kShape}, "Ball 10", true},
        {{kShape, kDescription, kShape}, "Ball 10", true},
        {{}, "Ball 10", false},
        {{kShape}, "", false},
    };
    const std::string warning = "The cutter changed since its description was written: check the description.";
    ToolWindow tool;
    PG& general = dynamic_cast<PG&>(*tool.extraWindow().Get(41));
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = cutter(201, 5, 1);
        record.cdesc = c.description;
        // The edit must also forget the order of earlier changes. The row without steps follows
        // one that ended in a warning and expects none, on the same window.
        Edit(tool.window, record);
        // Every change within the same second of the clock.
        for (Step step : c.steps)
            Change(step == kShape ? tool.group() : general, step == kShape ? tool.corner : general.Get(11));
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{warning} : std::vector<std::string>{};
        EXPECT_EQ(Validate(tool.window), expected) << c.steps.size() << c.description;
    }
}

// A ball-nose reference for a ball-nose cutter has to be larger, so 5 and 4 both fail against 5.
// For a bull-nose it is enough that the two differ: 6/1 passes against 5/1. A reference of another
// shape passes even with the same body, as 5/1 does against 5/5.
TEST_F(Tools, TheReferenceCutterMustBeLargerOrOther) {
    const struct {
        float body, corner, refBody, refCorner;
        const char* error;  // null: none
    } cases[] = {
        {5, 5, 5, 5, "The reference cutter must be larger than the cutter."},
        {5, 5, 4, 4, "The reference cutter must be larger than the cutter."},
        {5, 5, 6, 6, nullptr},
        {5, 1, 5, 1, "The reference cutter must differ from the cutter."},
        {5, 0, 5, 0, "The reference cutter must differ from the cutter."},
        {5, 1, 6, 1, nullptr},
        {5, 5, 5, 1, nullptr},
    };
    TpParametersWindow reference("PWIN_REFERENCE_CUTTER");
    // Looked up before the first edit, as ToolWindow does with its own corner field.
    UI_WINDOW_OBJECT* refCorner = reference.Get(112);
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = cutter(505, c.body, c.corner);
        record.ref_cutter.body = UNIT_VALUE(c.refBody);
        record.ref_cutter.corner = UNIT_VALUE(c.refCorner);
        Edit(reference, record);
        const std::vector<std::string> expected = c.error ? std::vector<std::string>{c.error}
                                                          : std::vector<std::string>{};
        EXPECT_EQ(Validate(reference), expected) << c.body << c.corner << c.refBody << c.refCorner;
        if (c.error) {
            // Both messages lead back to the corner of the reference cutter, including the one
            // about its size.
            EXPECT_EQ(input_error_list().First()->fields.front(), refCorner);
        }
    }
    // Curve remachining takes a ball-nose reference.
    TOOLPATH_RECORD curve = cutter(750, 2, 2);
    curve.ref_cutter.body = UNIT_VALUE(3.0f);
    curve.ref_cutter.corner = UNIT_VALUE(3.0f);
    Edit(reference, curve);
    EXPECT_TRUE(Disabled(reference.Get(110)));
    EXPECT_TRUE(Selected(reference.Get(109)));
}

TEST_F(Tools, FeedratesAreCheckedWhenStoredAndTheApproachFollowsTheCycle) {
    TpParametersWindow feedrates("PWIN_FEEDRATES");
    TOOLPATH_RECORD record = cutter(201, 5, 5);
    record.frrapid = UNIT_VALUE(5000.0f);
    record.frapproach = UNIT_VALUE(500.0f);
    record.frcut = UNIT_VALUE(0.0f);
    record.spindle = UNIT_VALUE(8000.0f);
    Edit(feedrates, record);
    // A load can store the group too, so the list is emptied after the edit; the one error counted
    // below then comes from the store.
    ClearErrors();
    const TOOLPATH_RECORD stored = Stored(feedrates, TOOLPATH_RECORD());
    ASSERT_EQ(input_error_list().Count(), 1) << "on store, before any validation";
    EXPECT_EQ(input_error_list().First()->text, "Cutting feedrate is less than  0.001000");
    // The rejected cutting feedrate does not stop the store: the other values still reach the
    // record.
    EXPECT_FLOAT_EQ(stored.frrapid.Float(), 5000.0f);
    EXPECT_FLOAT_EQ(stored.spindle.Float(), 8000.0f);

    const struct {
        int type, cycle;
        bool approach;
    } cases[] = {{771, 2, false}, {771, 1, true}, {772, 1, false}, {773, 1, false}, {201, 0, true}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD bore = cutter(c.type, 5, 5);
        // The cycle is kept in zstep_details_option. For 771 it decides whether the approach
        // feedrate is open, 1 yes and 2 no, while 772 and 773 close it even with 1.
        bore.zstep_details_option = c.cycle;
        Edit(feedrates, bore);
        EXPECT_EQ(!Disabled(feedrates.Get(14)), c.approach) << c.type << " " << c.cycle;
    }
}

TEST_F(Tools, TheToolsNumberAndDescription) {
    ToolWindow tool;
    TpParametersWindow& extra = tool.extraWindow();
    TOOLPATH_RECORD record = cutter(201, 5, 5);
    record.cppnum = 3;
    record.cdesc = "Ball 10";
    // The number and the description have their fields in the extra window, yet the record is
    // loaded and stored through the tool window, which passes it on to its popup.
    Edit(tool.window, record);
    EXPECT_DOUBLE_EQ(ValueOf(extra.Get(7)), 3.0);
    EXPECT_EQ(extra.Get(11)->text, "Ball 10");
    // The number is cut to a whole one, not rounded: 12.7 is stored as 12.
    SetValue(extra.Get(7), 12.7);
    const TOOLPATH_RECORD stored = Stored(tool.window, TOOLPATH_RECORD());
    EXPECT_EQ(stored.cppnum, 12);
    EXPECT_EQ(stored.cdesc, "Ball 10");
}

TEST_F(Tools, TheLevelOfAChangeOfEachToolGroup) {
    ToolWindow tool;
    TpParametersWindow feedrates("PWIN_FEEDRATES");
    // Group numbers count within a window: 40 is one group in the extra window and another in the
    // feedrates window.
    PG& postprocessor = dynamic_cast<PG&>(*tool.extraWindow().Get(40));
    PG& general = dynamic_cast<PG&>(*tool.extraWindow().Get(41));
    PG& feeds = dynamic_cast<PG&>(*feedrates.Get(40));
    const struct {
        PG* group;
        int field;
        int level;
    } cases[] = {
        {&tool.group(), 272, CHANGE_LEVEL_COMPUTE},
        {&postprocessor, 7, CHANGE_LEVEL_OUTPUT},
        {&general, 11, CHANGE_LEVEL_TEXT},
        {&feeds, 15, CHANGE_LEVEL_OUTPUT},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = cutter(201, 5, 1);
        // The reset clears the level left by earlier loads and changes, so the level read below is
        // the one of this single change. The messages go to the group itself, without its window.
        c.group->Information(PGA_RESET, nullptr);
        c.group->Information(PGA_LOAD, &record);
        Change(*c.group, c.group->Get(c.field));
        EXPECT_EQ(c.group->GetLevel(), c.level) << c.group->stringID;
    }
}

}  // namespace
