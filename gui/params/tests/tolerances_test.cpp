/*
 * Drives the group G_TOLERANCES at three depths: the functions that work out automatic steps, the
 * group inside the window GENERAL, and the same group inside the operation window WOP. A test
 * fills a TOOLPATH_RECORD, loads it, acts on the fields through messages or played input, then
 * reads the working record or the errors of the validation. The working record is the shared
 * state: load, store, played input and validation meet there. Two more states are global, the edit
 * mode and the current project, so they have to be set before the load that depends on them.
 */
#include "gui/params/tolerances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtfields.h"
#include "model/partgeom.h"
#include "model/project.h"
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

// Field numbers count within their own window. The first seven index the map of G_TOLERANCES,
// kIncrement belongs to G_INCREMENTS on the page SPECIFIQUE, and the last two to the popup behind
// kAdvanced, so a number looked up in the wrong map gives a null pointer.
enum : int {
    kTolerance = 278, kStock = 277, kStepover = 279, kGap = 292, kStepAuto = 252, kGapPrompt = 291, kAdvanced = 254,
    kIncrement = 378, kMaxCut = 14, kMaxCutOn = 4,
};

// The radii are written after SetDefaults, so the defaults cannot replace them. What a test does
// not set keeps its default; the tests below count on a default tolerance of 0.05.
TOOLPATH_RECORD record_of(int type, float body, float corner) {
    TOOLPATH_RECORD record;
    record.SetDefaults(type, nullptr, 1, kWildcardReal, kWildcardText);
    record.cutter.body = UNIT_VALUE(body);
    record.cutter.corner = UNIT_VALUE(corner);
    return record;
}

// G_TOLERANCES in the operation window, as the toolpaths' edits load it.
struct Tolerances : paramtest::ParamTest {
    // The map is taken once, from the window just built, and holds plain pointers into it. A test
    // that rebuilt the window would have to fill the map again.
    Tolerances() {
        window = std::make_unique<TpParametersWindow>("GENERAL");
        field = grouptest::fields_of(Group());
    }
    // The window goes first, while the map and the environment of the base class still exist; the
    // pointers in the map must not be used after this.
    ~Tolerances() override { window.reset(); }
    // The record loaded as an operation window loads it.
    void Load(const TOOLPATH_RECORD& record) {
        // A load may write into the record it is given, as it does with a maximum cut length the
        // type does not have. The copy keeps the caller's record as it was, and later changes to
        // that record do not reach the window.
        TOOLPATH_RECORD given = record;
        window->Information(PGA_LOAD, &given);
    }
    // Stores the group alone into the record the window already works on, so a value the group
    // does not write stays as the load left it.
    void Store() { Group().Information(PGA_STORE, &Working()); }
    PG& Group() { return dynamic_cast<PG&>(*window->Get(std::string("G_TOLERANCES"))); }
    TOOLPATH_RECORD& Working() { return window->WorkingRecord(); }

    std::unique_ptr<TpParametersWindow> window;
    std::map<int, UI_WINDOW_OBJECT*> field;
};

TEST(AutoValues, StepoverAndZStepByTypeInSinglePrecision) {
    testkit::FreshState fresh;
    // The answer for an unset input is asked from RememberNonZeroReal instead of being written as
    // a number, so the rows with a wildcard tolerance follow whatever value that function gives.
    const double unset = RememberNonZeroReal(0);
    struct Case {
        int type;
        int stockKind;
        float body, corner, tolerance;
        double stepover;
    } const cases[] = {
        {201, 1, 5, 5, 0.05f, 2.5},     // ball end: half the radius
        {204, 3, 5, 5, 0.05f, 5},       // with the stock model: the radius
        {207, 1, 5, 5, 0.05f, 2.5},
        {201, 1, 5, 1, 0.05f, 7.5},     // bull nose: the smaller of 8 and 7.5
        {204, 3, 5, 1, 0.05f, 4},
        {207, 1, 5, 1, 0.05f, 3.2},     // the larger of 2.5 and 3.2
        {602, 1, 5, 0, 0.05f, 0.8295},  // scallop of 5 and 0.05, inside the clamp
        {602, 1, 5, 0, 0.5f, 1.0},      // 2.563 clamped
        {301, 1, 5, 0, 0.05f, 0.8295},
        {301, 1, 5, 0, 0.5f, 2.563},    // no clamp
        {301, 1, 5, 0, 0, 1.0},         // no scallop: 1.0
        {601, 1, 0.1f, 0.1f, 0.001f, 0.15},
        {710, 1, 4, 1, 0.05f, 4},
        {773, 1, 4, 1, 0.05f, 5.6},
        {301, 1, 5, 0, kWildcardReal, unset},
        {506, 1, 5, 0, kWildcardReal, 1.0},  // the clamp takes the unset real too
    };
    // The scallop rows follow 1.176 * sqrt(2 * r * t - t * t). With r = 5 and t = 0.05 the root is
    // of 0.4975, which gives 0.8295; with t = 0.5 it is of 4.75, which gives 2.563, and type 602
    // cuts that to 1.0 while 301 keeps it. The 601 row comes to about 0.017 by the same formula
    // and is raised to 0.15.
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type, c.body, c.corner);
        record.stock_model.type = c.stockKind;
        record.tol = UNIT_VALUE(c.tolerance);
        EXPECT_NEAR(AutoStepover(record), c.stepover, 5e-4)
            << c.type << " " << c.body << "/" << c.corner << " " << c.tolerance;
    }

    // The Z step of this cutter is the same scallop as its stepover, 0.8295.
    TOOLPATH_RECORD record = record_of(301, 5, 0);
    EXPECT_NEAR(AutoZStepFromRadii(record), 0.8295, 5e-4);
    // Without a tolerance the Z step answers -1.0, where AutoStepover answers 1.0 for the same
    // cutter. A caller must not take that result for a length.
    record.tol = UNIT_VALUE(0.0f);
    EXPECT_EQ(AutoZStepFromRadii(record), -1.0);
    // The tolerance is still 0 here, so this also fixes the order of the tests inside the
    // function: an unset radius wins over a missing tolerance.
    record.cutter.body = UNIT_VALUE(kWildcardReal);
    EXPECT_EQ(AutoZStepFromRadii(record), unset);
}

// For a ball end of 5 with type 201 the automatic stepover is half the radius, 2.5. The group
// answers a load with its stepover field when the record holds another value, and with null when
// it already holds 2.5.
TEST_F(Tolerances, AnAutomaticStepoverThatDiffersIsStoredAtOnce) {
    TOOLPATH_RECORD record = record_of(201, 5, 5);
    record.autoflags |= TP_AUTOSTEPOVER;
    record.step = UNIT_VALUE(1.0f);
    EXPECT_EQ(Group().Information(PGA_LOAD, &record), field[kStepover]) << "the group tells the window";
    record.step = UNIT_VALUE(2.5f);
    EXPECT_EQ(Group().Information(PGA_LOAD, &record), nullptr);

    // Now the record goes through the window, which acts on the group's answer: the working record
    // holds 2.5 although the record given held 1.0.
    record.step = UNIT_VALUE(1.0f);
    Load(record);
    EXPECT_FLOAT_EQ(Working().step.Float(), 2.5f);
    EXPECT_TRUE(selected(field[kStepAuto]));
    EXPECT_EQ(Group().Information(PGA_STORE, &Working()), field[kStepover]) << "an automatic store answers too";
    EXPECT_TRUE(Working().autoflags & TP_AUTOSTEPOVER);

    // Typing a stepover ends the automatic one.
    env.windows.Add(window.get());
    // The field is emptied after the click has entered it, so the 3 replaces the old text instead
    // of joining it. Enter then completes the entry, which stores the value and clears the
    // automatic flag.
    env.input.Click(*field[kStepover]).Do([&] { static_cast<UIW_STRING*>(field[kStepover])->DataSet(""); });
    env.input.Type("3").Key(K_ENTER);
    env.Play();
    // The fixture owns the window, so it leaves the list of the environment before the fixture
    // destroys it.
    env.windows.Subtract(window.get());
    EXPECT_FALSE(selected(field[kStepAuto]));
    EXPECT_FLOAT_EQ(Working().step.Float(), 3.0f);
    EXPECT_FALSE(Working().autoflags & TP_AUTOSTEPOVER);
}

TEST_F(Tolerances, TheTypeSetsWhatIsTypedAndWhatIsStored) {
    // The automatic stepover of a ball end of 1 with a tolerance of 0.05.
    const double scallop = 1.176 * std::sqrt(0.0975);
    // The stored step follows from the flags of a row. A stepover open to typing keeps the 1.5 of
    // the record; one that is closed with the automatic button selected becomes the scallop, about
    // 0.367; one that is closed without it becomes 0.001. The row of 773 with bore_phase_option 3
    // shows that the automatic button can be closed while the stepover stays open.
    struct Case {
        int type;
        void (*options)(TOOLPATH_RECORD&);
        bool stepoverOff;
        bool autoOff, autoOn;
        bool fixedTolerance, noStock;
        double storedStep;
    } const cases[] = {
        {201, [](TOOLPATH_RECORD&) {}, false, false, false, false, false, 1.5},
        {308, [](TOOLPATH_RECORD& r) { r.drivedir = 3; }, true, true, true, false, false, scallop},
        {204, [](TOOLPATH_RECORD& r) { r.stock_model.type = 2; }, true, true, false, false, false, 0.001},
        {506, [](TOOLPATH_RECORD& r) { r.machining_option = 1; }, true, true, false, false, false, 0.001},
        {601, [](TOOLPATH_RECORD&) {}, true, true, true, false, false, scallop},
        {710, [](TOOLPATH_RECORD&) {}, true, true, false, false, false, 0.001},
        {730, [](TOOLPATH_RECORD&) {}, false, false, false, true, false, 1.5},
        {209, [](TOOLPATH_RECORD&) {}, false, false, false, false, true, 1.5},
        {771, [](TOOLPATH_RECORD& r) { r.zstep_details_option = 2; }, true, true, false, true, true, 0.001},
        {773, [](TOOLPATH_RECORD& r) { r.entry_source_option = 1; }, true, true, false, true, false, 0.001},
        {773, [](TOOLPATH_RECORD& r) { r.bore_phase_option = 3; }, false, true, false, true, false, 1.5},
    };
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type, 1, 1);
        record.step = UNIT_VALUE(1.5f);
        record.stock = UNIT_VALUE(0.3f);
        // The options come after the common values and before the load, because Load copies the
        // record.
        c.options(record);
        Load(record);
        EXPECT_EQ(disabled(field[kStepover]), c.stepoverOff) << c.type;
        EXPECT_EQ(disabled(field[kStepAuto]), c.autoOff) << c.type;
        EXPECT_EQ(selected(field[kStepAuto]), c.autoOn) << c.type;
        EXPECT_EQ(disabled(field[kTolerance]), c.fixedTolerance) << c.type;
        EXPECT_EQ(disabled(field[kStock]), c.noStock) << c.type;
        Store();
        // A closed tolerance is stored as 0.02 whatever the record held, and a closed stock as 0
        // in place of 0.3. The two are independent: 730 closes the tolerance alone, 209 the stock
        // alone, 771 both.
        EXPECT_FLOAT_EQ(Working().tol.Float(), c.fixedTolerance ? 0.02f : 0.05f) << c.type;
        EXPECT_FLOAT_EQ(Working().stock.Float(), c.noStock ? 0.0f : 0.3f) << c.type;
        EXPECT_NEAR(Working().step.Value(), c.storedStep, 1e-5) << c.type;
    }
}

// The increment and the stock are separate values of the mask. The stock stays unset while the
// increment is 0.5, and applying the mask to a stock of 0.2 gives 0.2 + 0.5 = 0.7.
TEST_F(Tolerances, AMaskRaisesTheStockAllowanceByItsIncrement) {
    // The mask is edited: its increment is typed on the page, the unset values show the marker.
    TpParametersWindow page("SPECIFIQUE");
    PG& increments = dynamic_cast<PG&>(*page.Get(std::string("G_INCREMENTS")));
    UI_WINDOW_OBJECT* increment = increments.Get(kIncrement);
    TPD_MASK mask;
    // The mode is global and has to be set before the loads, since the groups read the mask's
    // unset values as the marker in this mode.
    SetEditMode(MULTIPLE_EDIT);
    increments.Information(PGA_LOAD, &mask);
    Group().Information(PGA_LOAD, &mask);
    EXPECT_EQ(increment->text, "**");
    EXPECT_EQ(field[kStock]->text, "**");
    double typed = 0.5;
    increment->Information(I_SET_VALUE, &typed);
    // Both groups store into the same mask, one after the other. The second store must leave the
    // increment of the first alone, and must write the marker back as an unset stock, not as a
    // number.
    increments.Information(PGA_STORE, &mask);
    Group().Information(PGA_STORE, &mask);
    EXPECT_FLOAT_EQ(mask.increment_value.Float(), 0.5f);
    EXPECT_TRUE(IsUnsetReal(mask.stock.Value()));

    // Then applied over a toolpath loaded before.
    SetEditMode(EDIT_MODE_NORMAL);
    TOOLPATH_RECORD toolpath = record_of(201, 5, 5);
    toolpath.stock = UNIT_VALUE(0.2f);
    Load(toolpath);
    // The toolpath is loaded in the normal mode first, so that its values are in the fields when
    // the mask is laid over them. Switching the mode before that load would leave the increment
    // without the stock it adds to.
    SetEditMode(EDIT_MODE_APPLY_MASK);
    Group().Information(PGA_LOAD, &mask);
    Store();
    EXPECT_FLOAT_EQ(Working().stock.Float(), 0.7f);
    EXPECT_FLOAT_EQ(Working().tol.Float(), 0.05f) << "a value unset in the mask stays the toolpath's";
}

struct Validation : Tolerances {
    // Validation runs on the working record after a full load, so a value the load corrects, such
    // as an automatic stepover, is judged as corrected.
    std::vector<Error> Validate(const TOOLPATH_RECORD& record) {
        Load(record);
        return grouptest::validate(Group(), Working());
    }
    // The text is the message followed by the least sum, which the caller writes with three
    // decimals just as the message shows it.
    Error TooSmall(int severity, const char* least) {
        return {severity, grouptest::text_of("BODY_RADIUS_PLUS_STOCK_TOO_SMALL") + " " + least, "TOLS_STOCK_ALLOWANCE"};
    }
};

// The rows sit on both sides of a limit. With a body of 5, a step of 10 equals the diameter and
// passes while 11 is warned of; type 207 with a corner of 1 has the automatic value 3.2, so 3.3 is
// refused. The last three are lower limits: 9 is under the diameter 10, 4 under the radius 5, and
// 0.4 under a tenth of the radius, 0.5.
TEST_F(Validation, TheStepoverAgainstTheCutter) {
    struct Case {
        int type;
        float body, corner, step;
        void (*options)(TOOLPATH_RECORD&);
        std::vector<Error> errors;
    } const cases[] = {
        {201, 5, 5, 10, [](TOOLPATH_RECORD&) {}, {}},
        {201, 5, 5, 11, [](TOOLPATH_RECORD&) {}, {message(2, "STEPOVER_GT_DIAMETER", "TOLS_STEPOVER")}},
        {207, 5, 1, 3.2f, [](TOOLPATH_RECORD&) {}, {}},
        {207, 5, 1, 3.3f, [](TOOLPATH_RECORD&) {}, {message(3, "STEPOVER_GT_AUTO", "TOLS_STEPOVER")}},
        {773, 5, 5, 9, [](TOOLPATH_RECORD& r) { r.entry_source_option = 2, r.bore_phase_option = 3; },
         {message(2, "STEPOVER_LT_DIAMETER", "TOLS_STEPOVER")}},
        {773, 5, 5, 4, [](TOOLPATH_RECORD& r) { r.entry_source_option = 2; },
         {message(2, "STEPOVER_LT_RADIUS", "TOLS_STEPOVER")}},
        {771, 5, 5, 0.4f, [](TOOLPATH_RECORD& r) { r.zstep_details_option = 1; },
         {message(3, "STEPOVER_LT_RAY_10", "TOLS_STEPOVER")}},
    };
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type, c.body, c.corner);
        record.step = UNIT_VALUE(c.step);
        // A stock of 0.1 lies above the tolerance, which keeps the message about a tolerance
        // greater than the stock out of the expected lists.
        record.stock = UNIT_VALUE(0.1f);
        c.options(record);
        EXPECT_EQ(Validate(record), c.errors) << c.type << " step " << c.step;
    }
}

TEST_F(Validation, TheStockAgainstTheCutterAndTheTolerance) {
    // A body radius of 0.1 with a stock of 0.05 leaves 0.15 of the 0.2 it needs.
    TOOLPATH_RECORD small = record_of(201, 0.1f, 0.1f);
    small.stock = UNIT_VALUE(0.05f);
    // The tolerance stays below the stock and the step below the diameter of 0.2, so the sum of
    // radius and stock is the one thing left to report.
    small.tol = UNIT_VALUE(0.01f);
    small.step = UNIT_VALUE(0.1f);
    EXPECT_EQ(Validate(small), std::vector<Error>{TooSmall(3, "0.200")});
    {
        // The variable changes the severity from 3 to 2; the limit and the text stay the same.
        testkit::ScopedEnv allowed("TVK_MENU_ALLOW_NEG_EFFECTIVE_STOCK", "on");
        EXPECT_EQ(Validate(small), std::vector<Error>{TooSmall(2, "0.200")}) << "a warning the user may pass";
    }
    {
        testkit::ScopedEnv least("TVK_MENU_MIN_RAD_PLUS_STOCK_MM", "0.5");
        EXPECT_EQ(Validate(small), std::vector<Error>{TooSmall(3, "0.500")});
    }
    {
        // The sum of 0.15 now meets the least of 0.1, yet it is still reported, by a different
        // message that has severity 2 and names no number.
        testkit::ScopedEnv least("TVK_MENU_MIN_RAD_PLUS_STOCK_MM", "0.1");
        EXPECT_EQ(Validate(small),
                  std::vector<Error>{message(2, "BODY_RADIUS_PLUS_STOCK_SMALL", "TOLS_STOCK_ALLOWANCE")});
    }
    // Zero, a negative number and a word are not taken as a limit: the default of 0.2 applies
    // again.
    for (const char* least : {"0", "-1", "none"}) {
        testkit::ScopedEnv given("TVK_MENU_MIN_RAD_PLUS_STOCK_MM", least);
        EXPECT_EQ(Validate(small), std::vector<Error>{TooSmall(3, "0.200")}) << least;
    }

    // A curve toolpath never touches the surfaces.
    TOOLPATH_RECORD curve = record_of(710, 0.1f, 0.1f);
    curve.stock = UNIT_VALUE(-5.0f);
    EXPECT_EQ(Validate(curve), std::vector<Error>{});

    // The body leaves 5 - 1.5 = 3.5 and passes, but the corner leaves 1 - 1.5 = -0.5, so the
    // corner has a message of its own.
    TOOLPATH_RECORD bull = record_of(202, 5, 1);
    bull.stock = UNIT_VALUE(-1.5f);
    EXPECT_EQ(Validate(bull),
              std::vector<Error>{message(3, "CORNER_RADIUS_PLUS_STOCK_TOO_SMALL", "TOLS_STOCK_ALLOWANCE")});
    // 1.6 - 1.5 leaves 0.1, which is under 0.2, and the message is the one of the body.
    TOOLPATH_RECORD ball = record_of(202, 1.6f, 1.6f);
    ball.stock = UNIT_VALUE(-1.5f);
    EXPECT_EQ(Validate(ball), std::vector<Error>{TooSmall(3, "0.200")}) << "a ball end has no corner of its own";

    TOOLPATH_RECORD roughing = record_of(201, 5, 5);
    roughing.stock = UNIT_VALUE(0.01f);
    // FormatText builds the expected text from the two fields and the comparison. The default
    // tolerance of 0.05 exceeds the stock of 0.01, and the error is tied to the tolerance, not to
    // the stock.
    const Error greater{2, INPUT_ERROR::FormatText(field[kTolerance], CMP_GT, field[kStock], 0, 0), "TOLS_TOLERANCE"};
    EXPECT_EQ(Validate(roughing), std::vector<Error>{greater});

    // The stock allowance of 3 is above the thickness of 2 that the stock model gives the
    // surfaces, which is refused with severity 3.
    TOOLPATH_RECORD surface = record_of(204, 5, 5);
    surface.stock_model.type = 2;
    surface.stock_model.thickness = UNIT_VALUE(2.0f);
    surface.stock = UNIT_VALUE(3.0f);
    EXPECT_EQ(Validate(surface), std::vector<Error>{message(3, "STK_ALL_GT_SURF_STK", "TOLS_STOCK_ALLOWANCE")});
}

TEST_F(Validation, TheEffectiveSurfaceStockTakesTheSurfaceFilesAndTheGap) {
    TOOLPATH_RECORD record = record_of(201, 5, 5);
    record.tol = UNIT_VALUE(0.01f);
    record.stock = UNIT_VALUE(0.02f);
    // With no project current, the sum is 5.02 and nothing is reported; the gap and its prompt
    // stay hidden.
    EXPECT_EQ(Validate(record), std::vector<Error>{});
    EXPECT_FALSE(shown(field[kGap]));
    EXPECT_FALSE(shown(field[kGapPrompt]));

    testkit::ScopedEnv zone("TVKZONE", nullptr);
    ZPROJECT project;
    ASSERT_EQ(project.Create(install.dir().file("series").c_str(), ZPROJECT_SERIES), 0);
    ZPARTGM& part = *project.PartGeometry();
    // The lowest stock among the surface files counts. With -4.9 the sum is 5 + 0.02 - 4.9 + 0.05
    // = 0.17, under 0.2; with -4.0 it would be 1.07 and pass.
    for (const auto& [type, stock] : {std::pair{PGFT_SURFACE, -4.0f}, {PGFT_SURFACE, -4.9f}, {PGFT_CURVE, -10.0f}}) {
        auto file = std::make_unique<ZPGFILE>();
        file->type = type;
        file->stock = UNIT_VALUE(stock);
        part.files.Add(std::move(file));
    }
    part.gap = UNIT_VALUE(0.05f);
    // Validate loads the record again, and that load is what picks up the project and brings the
    // gap on show.
    SetCurrentProject(&project);
    // 5 + 0.02 - 4.9 + 0.05: the curve file's stock is no surface's.
    EXPECT_EQ(Validate(record), std::vector<Error>{TooSmall(3, "0.200")});
    EXPECT_TRUE(shown(field[kGap]));
    EXPECT_TRUE(shown(field[kGapPrompt]));
    // The field got its value from a float, so the expected number is 0.05f widened to double. A
    // plain 0.05 differs by more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(value_of(field[kGap]), 0.05f);
    EXPECT_TRUE(field[kGap]->woFlags & WOF_VIEW_ONLY);
    // The project is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    SetCurrentProject(nullptr);
}

struct ToleranceExtra : Tolerances {
    ToleranceExtra() {
        // The popup comes from the button that opens it, and the fixture does not delete it. Its
        // fields are in a map of their own because their numbers are the popup's.
        popup = dynamic_cast<POPUP_BUTTON&>(*field[kAdvanced]).Window();
        extra = grouptest::fields_of(*popup);
    }
    // Play delivers the queued click, so the popup has to be on the environment's window list
    // before this is called.
    void Press(UI_WINDOW_OBJECT* button) {
        env.input.Click(*button);
        env.Play();
    }
    TpParametersWindow* popup = nullptr;
    std::map<int, UI_WINDOW_OBJECT*> extra;
};

TEST_F(ToleranceExtra, TheButtonTakesTheLengthTypedBeforeOrTwoTheFirstTime) {
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->stringID, "PWIN_TOLERANCE_EXTRA");
    TOOLPATH_RECORD record = record_of(201, 5, 5);
    popup->Information(PGA_LOAD, &record);
    EXPECT_FALSE(selected(extra[kMaxCutOn]));
    EXPECT_FALSE(disabled(extra[kMaxCutOn]));
    EXPECT_FALSE(shown(extra[kMaxCut]));

    env.windows.Add(popup);
    Press(extra[kMaxCutOn]);
    EXPECT_TRUE(shown(extra[kMaxCut]));
    EXPECT_DOUBLE_EQ(value_of(extra[kMaxCut]), 2.0);
    EXPECT_FLOAT_EQ(popup->WorkingRecord().maxcut.Float(), 2.0f);
    double typed = 7;
    extra[kMaxCut]->Information(I_SET_VALUE, &typed);
    // Switching off stores 0 in the record and hides the field. The 7 that the next press brings
    // back therefore comes from the length remembered by the group, not from the record.
    Press(extra[kMaxCutOn]);
    EXPECT_FALSE(shown(extra[kMaxCut]));
    EXPECT_FLOAT_EQ(popup->WorkingRecord().maxcut.Float(), 0.0f);
    Press(extra[kMaxCutOn]);
    env.windows.Subtract(popup);
    EXPECT_DOUBLE_EQ(value_of(extra[kMaxCut]), 7.0);
    EXPECT_FLOAT_EQ(popup->WorkingRecord().maxcut.Float(), 7.0f);

    // A new edit forgets the length.
    popup->Information(PGA_RESET, nullptr);
    popup->Information(PGA_LOAD, &record);
    env.windows.Add(popup);
    Press(extra[kMaxCutOn]);
    env.windows.Subtract(popup);
    EXPECT_DOUBLE_EQ(value_of(extra[kMaxCut]), 2.0);
}

TEST_F(ToleranceExtra, TypesWithoutAMaximumCutLengthClearItAndTheButton) {
    TOOLPATH_RECORD record = record_of(204, 5, 5);
    record.maxcut = UNIT_VALUE(5.0f);
    // The record goes straight to the popup, not through Load, because the test looks at what the
    // load writes into the caller's own record.
    popup->Information(PGA_LOAD, &record);
    EXPECT_FLOAT_EQ(record.maxcut.Float(), 0.0f);
    EXPECT_TRUE(disabled(extra[kMaxCutOn]));
    EXPECT_FALSE(selected(extra[kMaxCutOn]));
    EXPECT_FALSE(shown(extra[kMaxCut]));

    // The popup is not reset in between, so the load itself must undo the closed button. The
    // record is built anew since the load before set its length to 0.
    record = record_of(201, 5, 5);
    record.maxcut = UNIT_VALUE(5.0f);
    popup->Information(PGA_LOAD, &record);
    EXPECT_FALSE(disabled(extra[kMaxCutOn])) << "another type takes the button back";
    EXPECT_TRUE(selected(extra[kMaxCutOn]));
    EXPECT_TRUE(shown(extra[kMaxCut]));
}

TEST_F(ToleranceExtra, ThePopupOpensFromItsButtonAndOkStoresIntoTheOuterRecord) {
    TOOLPATH_RECORD record = record_of(201, 5, 5);
    record.maxcut = UNIT_VALUE(5.0f);
    Load(record);
    env.windows.Add(window.get());
    // The length of 5 loads with the check on, so one click takes it off. The last click closes
    // the popup with its button 1, which carries the 0 into the record of the outer window.
    env.input.Click(*field[kAdvanced]).Click(*extra[kMaxCutOn]).Click(*popup->Get(1));
    env.Play();
    env.windows.Subtract(window.get());
    EXPECT_FLOAT_EQ(Working().maxcut.Float(), 0.0f);
    // A change made in the popup counts for the outer window too, which reports the level that
    // asks for a new computation.
    EXPECT_EQ(pg_int(window->Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_COMPUTE);
}

// The operation window as the main window drives it: a toolpath edited, the record it keeps, and
// what its validation lists.
struct TolerancesInWop : paramtest::ParamTest {
    PG& Group() { return dynamic_cast<PG&>(*wop.Get(std::string("G_TOLERANCES"))); }
    // The edit keeps the record's cutter, as the cutter group stores it back.
    void Edit(const TOOLPATH_RECORD& record) {
        wop.Edit(&record, nullptr, 1);
        wop.WorkingRecord().cutter = record.cutter;
    }
    // The whole window is validated, so groups other than G_TOLERANCES can add errors to this
    // list.
    std::vector<Error> Validate() { return grouptest::validate(wop, wop.WorkingRecord()); }
    WOP wop;
};

TEST_F(TolerancesInWop, AnEditKeepsTheAutomaticStepoverOfItsType) {
    struct Case {
        int type;
        int stockKind;
        float body, corner, tolerance;
        float stepover;
    } const cases[] = {
        {201, 1, 5, 5, 0.05f, 2.5f}, {204, 3, 5, 5, 0.05f, 5},      {207, 1, 5, 5, 0.05f, 2.5f},
        {201, 1, 5, 1, 0.05f, 7.5f}, {204, 3, 5, 1, 0.05f, 4},      {207, 1, 5, 1, 0.05f, 3.2f},
        {602, 1, 5, 0, 0.05f, 0.8295f}, {602, 1, 5, 0, 0.5f, 1.0f}, {301, 1, 5, 0, 0.05f, 0.8295f},
        {301, 1, 5, 0, 0.5f, 2.563f}, {301, 1, 5, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        TOOLPATH_RECORD record = record_of(c.type, c.body, c.corner);
        record.stock_model.type = c.stockKind;
        record.tol = UNIT_VALUE(c.tolerance);
        record.autoflags |= TP_AUTOSTEPOVER;
        // None of the rows expects 9, so a stepover that matches must have been worked out by the
        // edit and not carried over from the record.
        record.step = UNIT_VALUE(9.0f);
        // The window is called directly, since the stepover is worked out during the edit and
        // putting the cutter back afterwards, as the fixture's Edit does, would come too late for
        // it.
        wop.Edit(&record, nullptr, 1);
        EXPECT_NEAR(wop.WorkingRecord().step.Float(), c.stepover, 5e-4) << c.type << " " << c.body << "/" << c.corner
                                                                         << " " << c.tolerance;
        EXPECT_TRUE(wop.WorkingRecord().autoflags & TP_AUTOSTEPOVER) << c.type;
    }
}

TEST_F(TolerancesInWop, AMaskOfAStockIncrementRaisesTheStockOfTheToolpathItIsAppliedTo) {
    TPD_MASK mask;
    wop.EditMultiple(mask, nullptr, "");
    // The increment field is looked up after EditMultiple, because it is the edit of a mask that
    // puts the increments on the page.
    UI_WINDOW_OBJECT* increment = wop.Get(kIncrement);
    ASSERT_NE(increment, nullptr) << "the mask shows the increments";
    double typed = 0.5;
    increment->Information(I_SET_VALUE, &typed);
    wop.StoreInto(mask);
    EXPECT_FLOAT_EQ(mask.increment_value.Float(), 0.5f);

    TOOLPATH_RECORD toolpath = record_of(201, 5, 5);
    toolpath.stock = UNIT_VALUE(0.2f);
    wop.Edit(&toolpath, nullptr, 1);
    wop.ApplyMask(mask);
    EXPECT_FLOAT_EQ(wop.WorkingRecord().stock.Float(), 0.7f);
    // The copy still holds a stock of 0.2, so the 0.7 found in it afterwards can have come from
    // the store alone.
    TOOLPATH_RECORD stored = toolpath;
    wop.StoreInto(stored);
    EXPECT_FLOAT_EQ(stored.stock.Float(), 0.7f);
}

TEST_F(TolerancesInWop, TheBodyRadiusPlusStockIsCheckedExceptOnACurve) {
    const std::string tooSmall = grouptest::text_of("BODY_RADIUS_PLUS_STOCK_TOO_SMALL") + " 0.200";
    struct Case {
        int type;
        bool allowNegative;
        int severity;  // 0: no such message
    } const cases[] = {{201, false, 3}, {201, true, 2}, {301, false, 3}, {710, false, 0}};
    for (const Case& c : cases) {
        testkit::ScopedEnv allowed("TVK_MENU_ALLOW_NEG_EFFECTIVE_STOCK", c.allowNegative ? "on" : nullptr);
        TOOLPATH_RECORD record = record_of(c.type, 0.1f, 0.1f);
        record.stock = UNIT_VALUE(-0.05f);
        record.tol = UNIT_VALUE(0.01f);
        record.step = UNIT_VALUE(0.1f);
        Edit(record);
        // Severity 0 stands for no match. The stock of -0.05 lies below the tolerance as well and
        // may bring further messages, so the loop looks for this one text and field instead of
        // comparing the whole list.
        int severity = 0;
        for (const Error& e : Validate())
            if (e.text == tooSmall && e.field == "TOLS_STOCK_ALLOWANCE") severity = e.severity;
        EXPECT_EQ(severity, c.severity) << c.type << " " << c.allowNegative;
    }
    // A stepover above the diameter is a warning the user may pass.
    TOOLPATH_RECORD wide = record_of(301, 2, 2);
    // A body radius of 2 gives a diameter of 4, which 5 exceeds. Here the full list is compared,
    // so the rest of the record must satisfy the window's other groups.
    wide.step = UNIT_VALUE(5.0f);
    Edit(wide);
    EXPECT_EQ(Validate(), std::vector<Error>{message(2, "STEPOVER_GT_DIAMETER", "TOLS_STEPOVER")});
}

TEST_F(TolerancesInWop, TheAdvancedButtonOpensThePopupOfTheMaximumCutLength) {
    TOOLPATH_RECORD record = record_of(301, 5, 5);
    record.maxcut = UNIT_VALUE(5.0f);
    Edit(record);
    auto& advanced = dynamic_cast<POPUP_BUTTON&>(*Group().Get(kAdvanced));
    TpParametersWindow* popup = advanced.Window();
    ASSERT_NE(popup, nullptr);
    bool opened = false;
    // The input is queued before DoModal, which plays it. The popup is closed again by the time
    // DoModal returns, so whether it was on the screen has to be noted between the clicks.
    env.input.Click(advanced).Do([&] { opened = popup->OnScreen(); }).Click(*popup->Get(kMaxCutOn)).Click(*popup->Get(1));
    env.input.Click(*wop.Get(1));
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_TRUE(opened);
    EXPECT_EQ(popup->stringID, "PWIN_TOLERANCE_EXTRA");
    EXPECT_FLOAT_EQ(wop.WorkingRecord().maxcut.Float(), 0.0f) << "the check taken off: no maximum";
}

}  // namespace
