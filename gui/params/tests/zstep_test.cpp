/*
 * Checks how the Z-step windows turn a toolpath record into radio buttons and fields, and what
 * they write back. A test fills a record for one toolpath type, loads it into a window, and reads
 * the buttons, the working record and the validation errors. Some values reach the working record
 * on loading or on a click, others are checked after an explicit store. Clicks are queued first
 * and run by Play or DoModal. The later tests repeat the main cases through the operation window,
 * where the button supplies the window that fits the type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtfields.h"
#include "grouptest.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using grouptest::disabled;
using grouptest::Error;
using grouptest::message;
using grouptest::selected;
using grouptest::shown;
using grouptest::value_of;

enum : int {
    kNone = 105, kFixed = 106, kVariable = 107, kFixedValue = 115, kAuto = 116, kLevels = 113, kFixedPrompt = 111,
    kConstant = 119, kLocal = 150, kOnCurve = 120, kApproach = 125, kLeave = 126, kConstantZ = 144, kTotalDepth = 145,
    kCurveStep = 146,
};

// Tests start from the defaults of the type and set just the fields they are about; the rest of
// the record depends on those defaults.
TOOLPATH_RECORD record_of(int type) {
    TOOLPATH_RECORD record;
    record.SetDefaults(type, nullptr, 1, kWildcardReal, kWildcardText);
    return record;
}

// A 301 with the automatic Z step on, a body of 5 and a tolerance of 0.05 (the step is 0.8295),
// whose stored fixed step of 1 differs.
TOOLPATH_RECORD automatic_step_record() {
    TOOLPATH_RECORD record = record_of(301);
    record.cutter.body = record.cutter.corner = UNIT_VALUE(5.0f);
    record.tol = UNIT_VALUE(0.05f);
    record.autoflags |= TP_AUTOZSTEP;
    record.zstep.type = 2;
    // A step of 1 is far enough from 0.8295 to show whether the computed step has replaced the
    // stored one.
    record.zstep.step = UNIT_VALUE(1.0f);
    return record;
}

// A Z-step window as its button opens it: loaded from the outer record, on the screen.
struct ZStepWindow {
    explicit ZStepWindow(const char* name) : window(name), field(grouptest::fields_of(window)) {}
    // Loading takes a pointer to a record that may be changed, so it gets a copy and the caller's
    // record stays as it was for the next load.
    void Load(TOOLPATH_RECORD record) { window.Information(PGA_LOAD, &record); }
    // The cast to a reference throws when the named object is no group, which ends the test there.
    PG& Group(const char* name) { return dynamic_cast<PG&>(*window.Get(std::string(name))); }
    TOOLPATH_RECORD& Working() { return window.WorkingRecord(); }
    // The radio codes: the selected one (0 for none) and the disabled ones.
    int Code(std::initializer_list<int> buttons) {
        // The code is the place in the list counted from 1, not the field id: with kStepButtons a
        // selected kVariable (107) gives 3. Should several be selected, the last one counts.
        int code = 0, index = 0;
        for (int id : buttons) {
            ++index;
            if (selected(field[id])) code = index;
        }
        return code;
    }
    // Gives places in the list as Code does, so {1, 3} means the first and third buttons are off.
    // An empty result means all of them can be chosen.
    std::vector<int> Disabled(std::initializer_list<int> buttons) {
        std::vector<int> off;
        int index = 0;
        for (int id : buttons) {
            ++index;
            if (disabled(field[id])) off.push_back(index);
        }
        return off;
    }

    // Declared before field, whose initializer reads the fields of the finished window.
    TpParametersWindow window;
    std::map<int, UI_WINDOW_OBJECT*> field;
};

struct ZSteps : paramtest::ParamTest {
    // Runs the input queued so far with the window on the screen, then takes it off again, since
    // the window belongs to the test and ends with it.
    void Play(ZStepWindow& shown) {
        env.windows.Add(&shown.window);
        env.Play();
        env.windows.Subtract(&shown.window);
    }
};

// The order gives the codes of zstep.type: 1 for none, 2 for fixed, 3 for variable.
constexpr std::initializer_list<int> kStepButtons = {kNone, kFixed, kVariable};
// The order gives the codes of zblock, from 1 for constant to 5 for leave. The ids do not rise
// with the codes: kLocal is 150 but has code 2.
constexpr std::initializer_list<int> kMovementButtons = {kConstant, kLocal, kOnCurve, kApproach, kLeave};

// Loading keeps a fixed step of 0 as it is and leaves the complaint to validation; the start value
// of 2 comes only when the user chooses the fixed step.
TEST_F(ZSteps, AFixedStepOfZeroFallsBackToFixedWhereNoneIsOffAndIsRefused) {
    ZStepWindow steps("PWIN_Z_STEP");
    TOOLPATH_RECORD record = record_of(201);
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(0.0f);
    steps.Load(record);
    EXPECT_EQ(steps.Code(kStepButtons), 2);
    EXPECT_EQ(steps.Disabled(kStepButtons), std::vector<int>{1});
    EXPECT_TRUE(shown(steps.field[kFixedValue]));
    EXPECT_TRUE(shown(steps.field[kFixedPrompt]));
    EXPECT_FALSE(shown(steps.field[kLevels]));
    EXPECT_DOUBLE_EQ(value_of(steps.field[kFixedValue]), 0.0);
    EXPECT_TRUE(disabled(steps.field[kAuto])) << "roughing takes no automatic Z step";
    EXPECT_EQ(grouptest::validate(steps.window),
              std::vector<Error>{message(3, "ZSTEP_NON_ZERO", "ZSTEPD_FIXED_VALUE")});
}

TEST_F(ZSteps, TheCodeFallsBackToTheFirstChoiceTheTypeTakes) {
    // options sets the record fields that decide which buttons are on for the type. A code whose
    // button is off moves to the first one that is on: 771 with option 3 turns off 1 and 3, so
    // code 1 is shown as 2. For 773 with option 7 all three are off and nothing is selected, which
    // gives 0.
    struct Case {
        int type;
        int code;
        void (*options)(TOOLPATH_RECORD&);
        int shown;
        std::vector<int> off;
    } const cases[] = {
        {301, 9, [](TOOLPATH_RECORD&) {}, 1, {}},
        {301, -1, [](TOOLPATH_RECORD&) {}, 1, {}},
        {301, 0, [](TOOLPATH_RECORD&) {}, 1, {}},
        {301, 3, [](TOOLPATH_RECORD&) {}, 3, {}},
        {205, 3, [](TOOLPATH_RECORD&) {}, 1, {3}},
        {303, 2, [](TOOLPATH_RECORD&) {}, 1, {2, 3}},
        {305, 3, [](TOOLPATH_RECORD& r) { r.stepvar = 1; }, 1, {2, 3}},
        {305, 3, [](TOOLPATH_RECORD& r) { r.stepvar = 2; }, 3, {}},
        {771, 2, [](TOOLPATH_RECORD& r) { r.zstep_details_option = 2; }, 1, {2, 3}},
        {771, 1, [](TOOLPATH_RECORD& r) { r.zstep_details_option = 3; }, 2, {1, 3}},
        {772, 3, [](TOOLPATH_RECORD& r) { r.tapping_method_option = 1; }, 1, {2, 3}},
        {772, 3, [](TOOLPATH_RECORD& r) { r.tapping_method_option = 2; }, 1, {3}},
        {773, 2, [](TOOLPATH_RECORD& r) { r.zstep_details_option = 7; }, 0, {1, 2, 3}},
    };
    // One window takes all cases in turn, so each load must also turn buttons back on: 305 with
    // stepvar 1 switches off 2 and 3, and the next case expects all three on.
    ZStepWindow steps("PWIN_Z_STEP");
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type);
        record.zstep.type = c.code;
        record.zstep.step = UNIT_VALUE(1.0f);
        c.options(record);
        steps.Load(record);
        EXPECT_EQ(steps.Code(kStepButtons), c.shown) << c.type << " code " << c.code;
        EXPECT_EQ(steps.Disabled(kStepButtons), c.off) << c.type << " code " << c.code;
        // The store writes the code that is shown, not the one loaded, so a loaded 9 comes back as
        // 1.
        steps.window.Information(PGA_STORE, &steps.Working());
        EXPECT_EQ(steps.Working().zstep.type, c.shown) << "none chosen is stored as 0";
    }

    // A change mask may leave the code unset.
    TPD_MASK mask;
    // Set before the load, so that the group is filled in the mode for several records and may
    // stay without a choice.
    SetEditMode(MULTIPLE_EDIT);
    steps.Load(mask);
    EXPECT_EQ(steps.Code(kStepButtons), 0);
    EXPECT_EQ(steps.Group("G_Z_STEP_DETAILS").Summary(), "** ");
}

TEST_F(ZSteps, TheAutomaticZStepIsShownAndStoredAtOnce) {
    ZStepWindow steps("PWIN_Z_STEP");
    TOOLPATH_RECORD record = automatic_step_record();
    // The group's own load answers with the fixed value field, the one whose step differs from the
    // stored 1.
    EXPECT_EQ(steps.Group("G_Z_STEP_DETAILS").Information(PGA_LOAD, &record), steps.field[kFixedValue]);
    steps.Load(record);
    // No store has been asked for: loading alone has put the computed step into the working
    // record.
    EXPECT_NEAR(steps.Working().zstep.step.Value(), 0.8295, 5e-4);
    EXPECT_TRUE(selected(steps.field[kAuto]));
    EXPECT_FALSE(disabled(steps.field[kAuto]));
    EXPECT_EQ(std::string(static_cast<const char*>(steps.window.Information(PGA_SUMMARY, nullptr))), "Fixed 0.829");
}

TEST_F(ZSteps, VariableStepsWithoutARangeOpenTheEditorAtOnce) {
    ZStepWindow steps("PWIN_Z_STEP");
    // The ranges are edited in a window of their own, which belongs to this field; its OK button
    // has id 1.
    auto& levels = dynamic_cast<DTUI_DEPTHS&>(*steps.field[kLevels]);
    UI_WINDOW_OBJECT* ok = levels.Window().Get(1);
    TOOLPATH_RECORD record = record_of(301);
    record.zstep.type = 1;

    // OK without a change: the choice is made, the edit counts as none.
    steps.Load(record);
    bool opened = false;
    // The steps run in this order during Play: the choice opens the editor, the lambda notes that
    // it is on the screen, and OK closes it. The lambda writes to a local variable, so Play must
    // come before that goes out of scope.
    env.input.Click(*steps.field[kVariable]).Do([&] { opened = levels.Window().OnScreen(); }).Click(*ok);
    Play(steps);
    EXPECT_TRUE(opened);
    EXPECT_EQ(steps.Working().zstep.type, 3);
    EXPECT_EQ(steps.Working().zstep.levels.Count(), 0);
    // The code has gone from 1 to 3, yet the change level stays at none because no range was
    // entered. Validation then refuses variable steps without ranges.
    EXPECT_EQ(steps.Group("G_Z_STEP_DETAILS").GetLevel(), CHANGE_LEVEL_NONE);
    EXPECT_EQ(grouptest::validate(steps.window),
              std::vector<Error>{message(3, "ZSTEP_NO_LEVELS", "ZSTEPD_B_VARIABLE")});

    // Ranges typed in it are stored.
    steps.window.Information(PGA_RESET, nullptr);
    steps.Load(record);
    // The line makes one range, and its third number is the step of 2 read back below.
    env.input.Click(*steps.field[kVariable]).Do([&] { levels.Window().SetText("0 -10 2\n"); }).Click(*ok);
    Play(steps);
    ASSERT_EQ(steps.Working().zstep.levels.Count(), 1);
    EXPECT_FLOAT_EQ(steps.Working().zstep.levels[0].step.Float(), 2.0f);
    EXPECT_EQ(steps.Group("G_Z_STEP_DETAILS").GetLevel(), CHANGE_LEVEL_COMPUTE);
    EXPECT_TRUE(shown(steps.field[kLevels]));
}

// The test sets no step itself and relies on the default of 301 being 0. The value field is hidden
// under code 1, and the click shows it and fills in 2.
TEST_F(ZSteps, ChoosingAFixedStepOfZeroStartsItAtTwo) {
    ZStepWindow steps("PWIN_Z_STEP");
    TOOLPATH_RECORD record = record_of(301);
    record.zstep.type = 1;
    steps.Load(record);
    EXPECT_FALSE(shown(steps.field[kFixedValue]));
    env.input.Click(*steps.field[kFixed]);
    Play(steps);
    EXPECT_EQ(steps.Working().zstep.type, 2);
    EXPECT_FLOAT_EQ(steps.Working().zstep.step.Float(), 2.0f);
    EXPECT_TRUE(shown(steps.field[kFixedValue]));
}

TEST_F(ZSteps, TheButtonOpensTheZStepWindowOfTheType) {
    TpParametersWindow outer("GENERAL");
    auto& button = dynamic_cast<POPUP_BUTTON&>(*outer.Get(270));
    UI_WINDOW_OBJECT* group = outer.Get(std::string("G_Z_STEP"));
    TOOLPATH_RECORD record = record_of(301);
    // The button's window changes with the type, so it is asked for again after each load instead
    // of being kept.
    for (int type : {301, 710, 770, 201}) {
        record = record_of(type);
        outer.Information(PGA_LOAD, &record);
        const bool curves = type == 710 || type == 770;
        ASSERT_NE(button.Window(), nullptr);
        EXPECT_EQ(button.Window()->stringID, curves ? "PWIN_Z_STEP_CURVES" : "PWIN_Z_STEP") << type;
        EXPECT_EQ(group->text, grouptest::text_of(curves ? "PWIN_Z_STEP_CURVES" : "PWIN_Z_STEP")) << type;
    }

    // Pressed, it opens on the outer record; OK stores its groups there.
    record = record_of(770);
    record.totaldepth = UNIT_VALUE(0.0f);
    outer.Information(PGA_LOAD, &record);
    env.windows.Add(&outer);
    // The OK button is looked up while the clicks are queued, before the popup opens. This works
    // because the load above has already given the button the window for 770.
    env.input.Click(button).Click(*button.Window()->Get(1));
    env.Play();
    env.windows.Subtract(&outer);
    EXPECT_EQ(outer.WorkingRecord().zblock, 5) << "boring always leaves the curve";
    EXPECT_FLOAT_EQ(outer.WorkingRecord().totaldepth.Float(), 20.0f) << "the depth of a millimetre zone";
}

TEST_F(ZSteps, TheDepthOfAnApproachIsStoredBelowTheCurveAndALeaveAbove) {
    ZStepWindow curves("PWIN_Z_STEP_CURVES");
    for (const auto& [code, stored] : {std::pair{4, -3.0f}, {5, 3.0f}}) {
        TOOLPATH_RECORD record = record_of(710);
        record.zblock = code;
        // Loaded with the opposite sign on purpose. For code 4 the record holds 3, the field shows
        // 3 and the store writes -3; for code 5 it holds -3, the field again shows 3 and the store
        // writes 3.
        record.totaldepth = UNIT_VALUE(-stored);
        record.zstep.type = 2;
        record.zstep.step = UNIT_VALUE(1.0f);
        curves.Load(record);
        EXPECT_EQ(curves.Code(kMovementButtons), code);
        EXPECT_EQ(curves.Disabled(kMovementButtons), std::vector<int>{2}) << "local Z is for 750 only";
        EXPECT_DOUBLE_EQ(value_of(curves.field[kTotalDepth]), 3.0);
        EXPECT_TRUE(shown(curves.field[kCurveStep]));
        EXPECT_FALSE(shown(curves.field[kConstantZ]));
        curves.window.Information(PGA_STORE, &curves.Working());
        EXPECT_FLOAT_EQ(curves.Working().totaldepth.Float(), stored) << code;
        EXPECT_EQ(curves.Working().zstep.type, 2);
        // A step of 1 fits into a depth of 3, so nothing is refused.
        EXPECT_EQ(grouptest::validate(curves.window), std::vector<Error>{});
    }

    // Constant Z works on dzblock, which keeps its sign in the field, the summary and the record.
    // 750 is the type with all five movements on, and the step code is stored as 1.
    TOOLPATH_RECORD constant = record_of(750);
    constant.zblock = 1;
    constant.dzblock = UNIT_VALUE(-4.0f);
    curves.Load(constant);
    EXPECT_EQ(curves.Disabled(kMovementButtons), std::vector<int>{});
    EXPECT_TRUE(shown(curves.field[kConstantZ]));
    EXPECT_EQ(curves.Group("G_CURVE_Z_MOVEMENT").Summary(), "Constant Z -4.000");
    curves.window.Information(PGA_STORE, &curves.Working());
    EXPECT_EQ(curves.Working().zstep.type, 1);
    EXPECT_FLOAT_EQ(curves.Working().dzblock.Float(), -4.0f);
}

TEST_F(ZSteps, HoleTypesLeaveTheCurveToADepthByTheUnit) {
    ZStepWindow curves("PWIN_Z_STEP_CURVES");
    // A depth of 0 is replaced when the record is loaded: by 20 under unit 1, by 25.4 under unit
    // 2.
    for (const auto& [unit, depth] : {std::pair{1, 20.0f}, {2, 25.4f}}) {
        set_default_unit(unit);
        TOOLPATH_RECORD record = record_of(770);
        // Code 3 is off for 770, as are 1, 2 and 4, so the load moves to 5, the one movement left.
        record.zblock = 3;
        record.totaldepth = UNIT_VALUE(0.0f);
        curves.Load(record);
        EXPECT_EQ(curves.Code(kMovementButtons), 5);
        EXPECT_EQ(curves.Disabled(kMovementButtons), (std::vector<int>{1, 2, 3, 4}));
        EXPECT_DOUBLE_EQ(value_of(curves.field[kTotalDepth]), depth) << unit;
        curves.window.Information(PGA_STORE, &curves.Working());
        EXPECT_FLOAT_EQ(curves.Working().totaldepth.Float(), depth) << unit;
    }
    // The default unit outlives the test, so it goes back to 1 for the tests that expect
    // millimetre depths.
    set_default_unit(1);
}

TEST_F(ZSteps, TheDepthAndTheStepOfAMovementAreChecked) {
    ZStepWindow curves("PWIN_Z_STEP_CURVES");
    TOOLPATH_RECORD record = record_of(710);
    record.zblock = 4;
    record.totaldepth = UNIT_VALUE(-3.0f);
    record.zstep.type = 2;
    record.zstep.step = UNIT_VALUE(4.0f);
    curves.Load(record);
    // The expected text comes from the same formatter and the same two fields, so it follows their
    // labels. The sizes are compared without the sign: a stored -3 counts as 3, which is less than
    // the step of 4.
    const Error less{3, INPUT_ERROR::FormatText(curves.field[kTotalDepth], CMP_LT, curves.field[kCurveStep], 0, 0),
                     "CZM_TOTAL_DEPTH"};
    EXPECT_EQ(grouptest::validate(curves.window), std::vector<Error>{less});

    record.zstep.step = UNIT_VALUE(0.0f);
    curves.Load(record);
    const std::vector<Error> errors = grouptest::validate(curves.window);
    // Only the first error is looked at, since a step of 0 may bring others after it.
    EXPECT_EQ(errors.front(), message(3, "CZM_NO_STEP", "CZM_Z_STEP"));

    TOOLPATH_RECORD constant = record_of(710);
    constant.zblock = 1;
    constant.dzblock = UNIT_VALUE(-4.0f);
    constant.frame_set.z_stop = 2;
    // With z_stop at 2 the constant Z is checked against z1: -4 lies below -2 and is refused.
    constant.frame_set.z1 = -2.0f;
    curves.Load(constant);
    EXPECT_EQ(grouptest::validate(curves.window),
              std::vector<Error>{message(2, "CZM_ZBLOCK_LT_ZMIN", "CZM_CONSTANT_Z")});
}

// Under code 3 the depth is hidden. The click on approach shows it and starts it at 5, which is
// stored as -5 because an approach runs below the curve.
TEST_F(ZSteps, ChoosingAnApproachWithoutDepthStartsItAtFive) {
    ZStepWindow curves("PWIN_Z_STEP_CURVES");
    TOOLPATH_RECORD record = record_of(710);
    record.zblock = 3;
    curves.Load(record);
    EXPECT_FALSE(shown(curves.field[kTotalDepth]));
    env.input.Click(*curves.field[kApproach]);
    Play(curves);
    EXPECT_EQ(curves.Working().zblock, 4);
    EXPECT_FLOAT_EQ(curves.Working().totaldepth.Float(), -5.0f);
    EXPECT_TRUE(shown(curves.field[kTotalDepth]));
}

TEST_F(ZSteps, EveryGroupOfTheFamiliesBindsAndFindsItsTexts) {
    // Declared before the windows, so that faults raised while they are built are caught as well.
    PgDebugCapture debug;
    ZStepWindow steps("PWIN_Z_STEP");
    ZStepWindow curves("PWIN_Z_STEP_CURVES");
    TpParametersWindow general("GENERAL");
    TpParametersWindow page("SPECIFIQUE");
    TpParametersWindow extra("PWIN_TOLERANCE_EXTRA");
    // Both Z-step windows get each type, even those for which the button would open the other one,
    // so that no group depends on a matching type to find its texts.
    for (int type : {201, 204, 301, 305, 710, 750, 770, 771, 772, 773, 2000}) {
        const TOOLPATH_RECORD record = record_of(type);
        steps.Load(record);
        curves.Load(record);
        for (TpParametersWindow* window : {&general, &page, &extra}) {
            TOOLPATH_RECORD given = record;
            window->Information(PGA_LOAD, &given);
        }
    }
    EXPECT_EQ(grouptest::faults_of(debug, {"G_TOLERANCES", "G_TOLERANCE_EXTRA", "G_INCREMENTS", "G_Z_STEP",
                                           "G_CURVE_Z_MOVEMENT"}),
              std::vector<std::string>{});
}

// The operation window as the main window drives it: the Z-step button of GENERAL lends the window
// of the type, whose groups keep the record of the edit.
struct ZStepsInWop : ZSteps {
    ZStepsInWop() : steps(grouptest::fields_of(*Button().Window())) {}
    POPUP_BUTTON& Button() { return dynamic_cast<POPUP_BUTTON&>(*wop.Get(270)); }
    // Looks in the window the button has at the moment, so a pointer from before an Edit with
    // another type may belong to the other window.
    UI_WINDOW_OBJECT* Field(int id) { return Button().Window()->Get(id); }
    std::vector<Error> Validate() { return grouptest::validate(wop, wop.WorkingRecord()); }
    // The whole operation window is validated and may report errors of other groups, so one error
    // is searched for rather than the full list compared.
    bool Has(const std::vector<Error>& errors, const Error& error) {
        return std::find(errors.begin(), errors.end(), error) != errors.end();
    }
    // Comes before steps, whose initializer goes through Button and needs the finished window.
    WOP wop;
    std::map<int, UI_WINDOW_OBJECT*> steps;  // the fields of PWIN_Z_STEP, shown or not
};

TEST_F(ZStepsInWop, AnEditKeepsTheZStepOfTheTypesWindow) {
    // 201 refuses no step: a fixed step of 0 stays fixed, and is refused.
    TOOLPATH_RECORD roughing = record_of(201);
    roughing.zstep.type = 2;
    roughing.zstep.step = UNIT_VALUE(0.0f);
    wop.Edit(&roughing, nullptr, 1);
    EXPECT_EQ(Button().Window()->stringID, "PWIN_Z_STEP");
    EXPECT_TRUE(selected(Field(kFixed)));
    EXPECT_TRUE(disabled(Field(kNone)));
    EXPECT_EQ(wop.WorkingRecord().zstep.type, 2);
    EXPECT_TRUE(Has(Validate(), message(3, "ZSTEP_NON_ZERO", "ZSTEPD_FIXED_VALUE")));

    const TOOLPATH_RECORD finishing = automatic_step_record();
    wop.Edit(&finishing, nullptr, 1);
    EXPECT_NEAR(wop.WorkingRecord().zstep.step.Value(), 0.8295, 5e-4);
    // Starts as a copy with the fixed step of 1, so the 0.8295 found afterwards can only come from
    // StoreInto.
    TOOLPATH_RECORD stored = finishing;
    wop.StoreInto(stored);
    EXPECT_NEAR(stored.zstep.step.Value(), 0.8295, 5e-4);
    EXPECT_TRUE(stored.autoflags & TP_AUTOZSTEP);
}

TEST_F(ZStepsInWop, ACurveKeepsTheSignOfItsDepthAndItsStepIsCheckedAgainstIt) {
    struct Case {
        int code;
        float stored;   // TP_TOTALDEPTH
        float step;
        // Both signs are tried with both steps: 3 against 1 passes and 3 against 4 is refused, for
        // the approach stored as -3 just as for the leave stored as 3.
        bool refused;   // the depth is less than the step
    } const cases[] = {{4, -3, 1, false}, {5, 3, 1, false}, {4, -3, 4, true}, {5, 3, 4, true}};
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(710);
        record.zblock = c.code;
        record.totaldepth = UNIT_VALUE(c.stored);
        record.zstep.type = 2;
        record.zstep.step = UNIT_VALUE(c.step);
        wop.Edit(&record, nullptr, 1);
        ASSERT_EQ(Button().Window()->stringID, "PWIN_Z_STEP_CURVES");
        EXPECT_TRUE(selected(Field(c.code == 4 ? kApproach : kLeave))) << c.code;
        EXPECT_DOUBLE_EQ(value_of(Field(kTotalDepth)), 3.0) << c.code;
        // The field shows 3 in both cases while the working record keeps the sign, so showing the
        // size must not write it back unsigned.
        EXPECT_FLOAT_EQ(wop.WorkingRecord().totaldepth.Float(), c.stored) << c.code;
        const Error less{3, INPUT_ERROR::FormatText(Field(kTotalDepth), CMP_LT, Field(kCurveStep), 0, 0),
                         "CZM_TOTAL_DEPTH"};
        EXPECT_EQ(Has(Validate(), less), c.refused) << c.code << " step " << c.step;
    }
}

TEST_F(ZStepsInWop, BoringTakesADepthByTheUnitOfTheZone) {
    for (const auto& [unit, depth] : {std::pair{1, 20.0f}, {2, 25.4f}}) {
        set_default_unit(unit);
        TOOLPATH_RECORD record = record_of(770);
        record.totaldepth = UNIT_VALUE(0.0f);
        // The edit alone sets the movement and the depth; the popup is never opened here.
        wop.Edit(&record, nullptr, 1);
        EXPECT_EQ(wop.WorkingRecord().zblock, 5) << unit;
        EXPECT_FLOAT_EQ(wop.WorkingRecord().totaldepth.Float(), depth) << unit;
    }
    set_default_unit(1);
}

TEST_F(ZStepsInWop, TheButtonOpensTheWindowOfTheTypeAndVariableStepsOpenTheirEditor) {
    for (int type : {710, 301}) {
        TOOLPATH_RECORD record = record_of(type);
        wop.Edit(&record, nullptr, 1);
        TpParametersWindow* popup = Button().Window();
        ASSERT_NE(popup, nullptr);
        // Taken from the fields gathered at construction, which belong to PWIN_Z_STEP. For 710 the
        // button has the other window and this editor is not used.
        auto& levels = dynamic_cast<DTUI_DEPTHS&>(*steps[kLevels]);
        bool opened = false, editorOpened = false;
        env.input.Click(Button()).Do([&] { opened = popup->OnScreen(); });
        if (type == 301) {
            // Variable steps without a range: the depth editor opens from the choice, over the popup.
            env.input.Click(*popup->Get(kVariable)).Do([&] { editorOpened = levels.Window().OnScreen(); });
            // The windows lie over each other, so they are closed from the top: first the editor,
            // then the popup, then the operation window.
            env.input.Do([&] { levels.Window().SetText("0 -10 2\n"); }).Click(*levels.Window().Get(1));
        }
        env.input.Click(*popup->Get(1)).Click(*wop.Get(1));
        // Runs the whole queue and returns once the last click has pressed OK, whose id of 1 is
        // the answer.
        EXPECT_EQ(wop.DoModal(), 1) << type;
        EXPECT_TRUE(opened) << type;
        EXPECT_EQ(popup->stringID, type == 710 ? "PWIN_Z_STEP_CURVES" : "PWIN_Z_STEP");
        if (type == 301) {
            EXPECT_TRUE(editorOpened);
            EXPECT_EQ(wop.WorkingRecord().zstep.type, 3);
            EXPECT_EQ(wop.WorkingRecord().zstep.levels.Count(), 1);
        }
    }
}

}  // namespace
