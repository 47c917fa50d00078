// The link groups: the distances on the operation window with their three popups, the lead-ins
// with the ramp constraints, the approach, the retract and the link between cuts.
#include "gui/params/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/kit/paint.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtfields.h"
#include "paramtest.h"

namespace {

using namespace zkit;

// The field writes a double through the pointer, so this suits fields that answer I_GET_VALUE with
// a double. A field that writes nothing reads as 0.
double value_of(UI_WINDOW_OBJECT* field) {
    double v = 0;
    field->Information(I_GET_VALUE, &v);
    return v;
}

bool selected(UI_WINDOW_OBJECT* field) { return field->woStatus & WOS_SELECTED; }
bool greyed(UI_WINDOW_OBJECT* field) { return field->woFlags & WOF_NON_SELECTABLE; }
// Hiding a field takes it out of its group, so its parent tells whether it is shown. The caller
// needs a pointer fetched before the hiding, because a lookup in the group no longer finds the
// field.
bool on_show(PG& group, UI_WINDOW_OBJECT* field) { return field->parent == &group; }

// The cast to a reference throws std::bad_cast if the number names something other than a PG, so a
// wrong number fails at the lookup and not later.
PG& group_of(TpParametersWindow& window, int number) { return dynamic_cast<PG&>(*window.Get(number)); }
PG& group_named(TpParametersWindow& window, const char* name) {
    return dynamic_cast<PG&>(*window.Get(std::string(name)));
}

TpParametersWindow& popup_of(UI_WINDOW_OBJECT* button) { return *dynamic_cast<POPUP_BUTTON&>(*button).Window(); }

// Joins severity and text in list order, for example "3 Retract distance is less than  Approach
// distance", so one comparison covers the wording, the severity and the order.
std::vector<std::string> error_texts() {
    std::vector<std::string> texts;
    for (INPUT_ERROR* e = input_error_list().First(); e; e = e->Next())
        texts.push_back(std::to_string(e->severity) + " " + e->text);
    return texts;
}

// The record stored from the group, then validated: the validation's errors only.
std::vector<std::string> validate(PG& group, TOOLPATH_RECORD& record) {
    group.Action(PGA_LOAD, &record);
    group.Action(PGA_STORE, &record);
    // Drops whatever the load and the store reported, since the list is global and gathers errors
    // from all three actions.
    ClearErrors();
    group.Action(PGA_VALIDATE, &record);
    return error_texts();
}

using Links = paramtest::ParamTest;

TEST_F(Links, ThePopupsBindEveryFieldAndText) {
    for (const char* name :
         {"PWIN_LEADINS", "PWIN_RAMP_CONSTRAINTS", "PWIN_APPROACH", "PWIN_RETRACT", "PWIN_PERP_OR_PAR"}) {
        // Must exist before the window, because the lines of interest are written while the window
        // is created and its fields are bound.
        PgDebugCapture debug;
        TpParametersWindow window(name);
        EXPECT_EQ(window.woStatus & WOS_READ_ERROR, 0u) << name;
        EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << name;
    }
}

TEST_F(Links, TheDistancesHideTheirFieldsBehindTheirPopupButtons) {
    TpParametersWindow window("GENERAL");
    PG& distances = group_named(window, "G_DISTANCES");
    // Fetched from the handler's own table, as the group cannot find a field that is not on show.
    // Entry 0 is number 281, the approach distance.
    UI_WINDOW_OBJECT* approach = paramtest::handler_of<PG_TABLE_HANDLER>(&distances).fields.At(0);
    ASSERT_NE(approach, nullptr) << "bound before hidden";
    EXPECT_EQ(approach->numberID, 281);
    EXPECT_EQ(distances.Get(281, 0), nullptr) << "not on show";
    const struct {
        int button;
        UI_REGION region;
        const char* window;
        const char* title;
    } buttons[] = {
        {293, {20, 1, 31, 1}, "PWIN_APPROACH", "Approach"},
        {294, {20, 2, 31, 2}, "PWIN_RETRACT", "Retract"},
        {262, {2, 3, 53, 3}, "PWIN_LEADINS", "Lead-ins and lead-outs"},
    };
    for (const auto& b : buttons) {
        auto& button = dynamic_cast<POPUP_BUTTON&>(*distances.Get(b.button));
        EXPECT_EQ(button.region.left, b.region.left) << b.window;
        EXPECT_EQ(button.region.top, b.region.top) << b.window;
        EXPECT_EQ(button.region.right, b.region.right) << b.window;
        ASSERT_NE(button.Window(), nullptr) << b.window;
        EXPECT_EQ(button.Window()->stringID, b.window);
        EXPECT_EQ(button.Window()->text, b.title);
        EXPECT_EQ(button.Owner(), &distances);
    }
    EXPECT_FALSE(distances.Get(293)->woFlags & WOF_JUSTIFY_CENTER);
    EXPECT_FALSE(distances.Get(294)->woFlags & WOF_JUSTIFY_CENTER);

    // The hidden fields still carry the distances from load to store.
    TOOLPATH_RECORD record;
    record.approach = UNIT_VALUE(6.0f);
    record.retract = UNIT_VALUE(12.0f);
    window.Information(PGA_LOAD, &record);
    EXPECT_DOUBLE_EQ(value_of(approach), 6.0);
    // A fresh record, so the 6 and the 12 can only have come back out of the hidden fields.
    TOOLPATH_RECORD stored;
    window.Information(PGA_STORE, &stored);
    EXPECT_FLOAT_EQ(stored.approach.Float(), 6.0f);
    EXPECT_FLOAT_EQ(stored.retract.Float(), 12.0f);
}

// The values the distances' rules read.
struct DistanceCase {
    int type;
    // Selects where the Z step limit comes from: 2 takes `step`, 3 takes the largest step in
    // `levels`, and 1 means that no Z step is chosen.
    int zstepType;
    float step;
    // One line for each range of heights, with the step as its last number: "30 20 1\n20 10 3\n10
    // 0 2\n" has the steps 1, 3 and 2, so the limit is 3.
    const char* levels;
    float approach;
    float retract;
    float stock;
};

// Returns void because ASSERT_EQ can only be used in such a function. A failed assertion leaves
// this helper, not the test that called it.
void set_distances(TOOLPATH_RECORD& record, const DistanceCase& c) {
    record.type = c.type;
    record.zstep.type = c.zstepType;
    record.zstep.step = UNIT_VALUE(c.step);
    ASSERT_EQ(record.zstep.levels.Read(c.levels), 0) << c.levels;
    record.approach = UNIT_VALUE(c.approach);
    record.retract = UNIT_VALUE(c.retract);
    record.stock_model.thickness = UNIT_VALUE(c.stock);
}

TEST_F(Links, TheDistanceRulesByType) {
    // The leading digit of an expected text is the severity. The Z step rule is strict: with a
    // step of 2.0 an approach of 2.0 warns and 2.5 passes; with variable steps up to 3, 3.0 warns
    // and 3.1 passes. The last row breaks two rules at once, as retract 3 is below approach 4 and
    // approach 4 is below stock 5, and the retract error comes first.
    const struct {
        DistanceCase values;
        std::vector<std::string> errors;
    } cases[] = {
        {{201, 2, 2.0f, "", 2.0f, 10, 0}, {"2 The approach distance is not greater than the Z step."}},
        {{201, 2, 2.0f, "", 2.5f, 10, 0}, {}},
        // The largest of the variable steps is the limit.
        {{201, 3, 0, "30 20 1\n20 10 3\n10 0 2\n", 3.0f, 10, 0},
         {"2 The approach distance is not greater than the Z step."}},
        {{201, 3, 0, "30 20 1\n20 10 3\n10 0 2\n", 3.1f, 10, 0}, {}},
        // A retract below the approach is an error for every type but 201.
        {{301, 1, 0, "", 10.0f, 5, 0}, {"3 Retract distance is less than  Approach distance"}},
        {{201, 1, 0, "", 10.0f, 5, 0}, {}},
        {{209, 1, 0, "", 4.0f, 10, 5}, {"3 The approach distance is less than the stock thickness."}},
        {{209, 1, 0, "", 4.0f, 3, 5},
         {"3 Retract distance is less than  Approach distance",
          "3 The approach distance is less than the stock thickness."}},
    };
    TpParametersWindow window("GENERAL");
    PG& distances = group_named(window, "G_DISTANCES");
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        set_distances(record, c.values);
        EXPECT_EQ(validate(distances, record), c.errors) << c.values.type << " approach " << c.values.approach;
    }
}

// --- lead-ins -------------------------------------------------------------------------------------

struct Leadins : Links {
    // The members are initialised in this order: the window, its group, then the field pointers.
    // The pointers are taken before a load has hidden anything, which is what lets the tests ask
    // later whether a hidden field is on show.
    TpParametersWindow window{"PWIN_LEADINS"};
    PG& group = group_of(window, 50);
    UI_WINDOW_OBJECT* vertical = group.Get(105);
    UI_WINDOW_OBJECT* slopeButton = group.Get(106);
    UI_WINDOW_OBJECT* radial = group.Get(107);
    UI_WINDOW_OBJECT* radius = group.Get(120);
    UI_WINDOW_OBJECT* slope = group.Get(119);
    UI_WINDOW_OBJECT* slope2 = group.Get(125);
    UI_WINDOW_OBJECT* stepover = group.Get(118);
    UI_WINDOW_OBJECT* stepoverPicture = group.Get(117);
    UI_WINDOW_OBJECT* rampButton = group.Get(123);
    UI_WINDOW_OBJECT* slope2Help = group.Get(126);
};

TEST_F(Leadins, TheKindOfLeadInDecidesWhatIsShownAndStored) {
    const struct {
        int type;
        int kind;
        float ramp;
        float radius;
        int mpat;
        int steptype;
        int chosen;             // the button selected after the load
        bool slopeShown, radiusShown, secondSlopeShown, rampShown, stepoverShown;
        // Compared with field 119 or field 125, whichever the row shows. Rows that show neither,
        // such as 303, do not use it.
        double slopeShows;      // when shown
        // What is stored follows from what is shown. For 303 the loaded ramp of 8 and step type 2
        // have no field on show, so 0 and 1 are stored, while the radius of 5 is kept. For 201 the
        // radial choice falls back to vertical, which stores a ramp of 90 and a radius of 0.
        int storedKind;
        float storedRamp, storedRadius;
        int storedStep;
    } cases[] = {
        // A slope of 90 (or 0) is no slope: 2 is offered and stored.
        {301, 1, 90, 0, 2, 1, 1, false, false, false, false, false, 0, 1, 90, 0, 1},
        {209, 2, 90, 0, 2, 1, 2, true, false, false, false, false, 2.0, 2, 2, 0, 1},
        {209, 2, 0, 0, 2, 1, 2, true, false, false, false, false, 2.0, 2, 2, 0, 1},
        {209, 2, 12, 0, 2, 1, 2, true, false, false, false, false, 12.0, 2, 12, 0, 1},
        // Radial lead-ins: the second slope for 602 and 506, the radial stepover unless 303, 601,
        // 720 or 750.
        {602, 3, 8, 5, 2, 2, 3, false, true, true, false, true, 8.0, 3, 8, 5, 2},
        {506, 3, 8, 5, 2, 1, 3, false, true, true, false, true, 8.0, 3, 8, 5, 1},
        {303, 3, 8, 5, 2, 2, 3, false, true, false, false, false, 8.0, 3, 0, 5, 1},
        // 201 has neither slope nor radial: the vertical one is taken instead.
        {201, 3, 8, 5, 2, 1, 1, false, false, false, false, false, 0, 1, 90, 0, 1},
        // The ramp constraints belong to the spiral pocketing with a slope.
        {204, 2, 5, 0, 4, 1, 2, true, false, false, true, false, 5.0, 2, 5, 0, 1},
        {204, 2, 5, 0, 2, 1, 2, true, false, false, false, false, 5.0, 2, 5, 0, 1},
    };
    // One window serves all the rows, so fields hidden by one load must come back with a later one
    // that needs them.
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.leadin.type = c.kind;
        record.leadin.angle = UNIT_VALUE(c.ramp);
        record.leadin.radius = UNIT_VALUE(c.radius);
        record.mpat = c.mpat;
        record.steptype = c.steptype;
        window.Information(PGA_LOAD, &record);
        const std::string at = std::to_string(c.type) + "/" + std::to_string(c.kind);
        // The empty first entry makes the index equal to the lead-in type, 1 to 3.
        UI_WINDOW_OBJECT* buttons[] = {nullptr, vertical, slopeButton, radial};
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(selected(buttons[i]), i == c.chosen) << at << " button " << i;
        EXPECT_EQ(on_show(group, slope), c.slopeShown) << at;
        EXPECT_EQ(on_show(group, radius), c.radiusShown) << at;
        EXPECT_EQ(on_show(group, slope2), c.secondSlopeShown) << at;
        EXPECT_EQ(on_show(group, slope2Help), c.secondSlopeShown) << at;
        EXPECT_EQ(on_show(group, rampButton), c.rampShown) << at;
        EXPECT_EQ(on_show(group, stepover), c.stepoverShown) << at;
        EXPECT_EQ(on_show(group, stepoverPicture), c.stepoverShown) << at;
        if (c.slopeShown) {
            EXPECT_DOUBLE_EQ(value_of(slope), c.slopeShows) << at;
        }
        if (c.secondSlopeShown) {
            EXPECT_DOUBLE_EQ(value_of(slope2), c.slopeShows) << at;
        }

        TOOLPATH_RECORD stored;
        window.Information(PGA_STORE, &stored);
        EXPECT_EQ(stored.leadin.type, c.storedKind) << at;
        EXPECT_FLOAT_EQ(stored.leadin.angle.Float(), c.storedRamp) << at;
        EXPECT_FLOAT_EQ(stored.leadin.radius.Float(), c.storedRadius) << at;
        EXPECT_EQ(stored.steptype, c.storedStep) << at;
    }
}

TEST_F(Leadins, ButtonsAreGreyedByTypeAndTheSummaryNamesTheChoice) {
    const struct {
        int type;
        // Matters in the two rows for 771, where cycle 1 leaves the slope button free and cycle 2
        // greys it. The other rows keep it at 1.
        int boreCycle;
        bool vertical, slope, radial;  // greyed
    } cases[] = {
        {207, 1, true, false, true},   {201, 1, false, true, true}, {602, 1, false, false, false},
        {771, 1, false, false, true},  {771, 2, false, true, true}, {730, 1, false, false, true},
        {720, 1, false, true, false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.zstep_details_option = c.boreCycle;
        window.Information(PGA_LOAD, &record);
        EXPECT_EQ(greyed(vertical), c.vertical) << c.type;
        EXPECT_EQ(greyed(slopeButton), c.slope) << c.type;
        EXPECT_EQ(greyed(radial), c.radial) << c.type;
    }
    TOOLPATH_RECORD record;
    record.type = 602;
    record.leadin.type = 3;
    record.leadin.radius = UNIT_VALUE(5.0f);
    window.Information(PGA_LOAD, &record);
    EXPECT_EQ(group.Summary(), "Radial  " + radius->text);
    // The window passes on the summary of its group as a C string behind a void pointer, hence the
    // cast.
    EXPECT_EQ(static_cast<const char*>(window.Information(PGA_SUMMARY, nullptr)), group.Summary());
}

TEST_F(Leadins, TheWindowShowsARadialLeadInWithItsSecondSlopeAndStepover) {
    TOOLPATH_RECORD record;
    record.type = 602;
    record.leadin.type = 3;
    record.leadin.radius = UNIT_VALUE(4.0f);
    record.leadin.angle = UNIT_VALUE(6.0f);
    record.steptype = 2;
    window.Information(PGA_LOAD, &record);
    // The list is only lent the window, which belongs to the fixture, so it is taken off again as
    // soon as the screen has been drawn.
    env.windows.Add(&window);
    std::string screen;
    for (const std::string& line : RenderScreen(env.windows, 80, 24)) screen += line + "\n";
    env.windows.Subtract(&window);
    // Each search starts where the previous text was found, so the texts must appear in this order
    // from the top of the screen down. A text that is missing leaves the position alone, and the
    // later ones are still looked for.
    std::size_t at = 0;
    for (const char* shown :
         {"Lead-ins and lead-outs", "( ) Vertical     ( ) On a slope   (*) Radial", "Radius                 4.000",
          "Ramp angle             6.000       of the radial lead-in", "[)] [X] Radial stepover", "OK"}) {
        const std::size_t found = screen.find(shown, at);
        EXPECT_NE(found, std::string::npos) << shown << "\n" << screen;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(screen.find("Slope angle"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Ramp constraints"), std::string::npos) << screen;
}

TEST_F(Leadins, ChoosingASlopeOffersTwoDegreesAndThePictureTicksTheRadialStepover) {
    TOOLPATH_RECORD record;
    record.type = 209;
    record.leadin.type = 1;
    window.Information(PGA_LOAD, &record);
    env.windows.Add(&window);
    env.input.Click(*slopeButton);
    env.Play();
    // The test asks for no store here: choosing the button is enough to bring both the type and
    // the offered slope into the working record.
    EXPECT_EQ(window.WorkingRecord().leadin.type, 2);
    EXPECT_FLOAT_EQ(window.WorkingRecord().leadin.angle.Float(), 2.0f);
    EXPECT_TRUE(on_show(group, slope));
    EXPECT_EQ(window.Current(), &group);
    EXPECT_EQ(group.Current(), slope) << "the slope is made the field to type";

    record.type = 602;
    record.leadin.type = 3;
    record.leadin.radius = UNIT_VALUE(4.0f);
    record.steptype = 1;
    window.Information(PGA_LOAD, &record);
    // The box must start clear, or the click on the picture would not show that it ticks it. Step
    // type 1 loads as clear and 2 as ticked.
    ASSERT_FALSE(selected(stepover));
    // The click lands on the picture, number 117, while the box that has to change is its
    // neighbour, number 118.
    env.input.Click(*stepoverPicture);
    env.Play();
    EXPECT_TRUE(selected(stepover));
    EXPECT_EQ(window.WorkingRecord().steptype, 2);
    env.windows.Subtract(&window);
}

// --- ramp constraints -----------------------------------------------------------------------------

TEST_F(Links, TheAutomaticRampWidthIsWorkedOutAndStoredAtOnce) {
    const struct {
        float pocket, stock, body;
        double width;
    } widths[] = {{20, 0.5f, 5, 9.0}, {8, 0.5f, 5, 0.0}, {11, 0.5f, 5, 0.0}};
    // The figures fit the pocket width less twice the sum of stock and body: 20 - 2 * (0.5 + 5) =
    // 9. A pocket of 8 would give -3 and is held at 0, and a pocket of 11 gives exactly 0.
    for (const auto& w : widths) {
        TOOLPATH_RECORD record;
        record.minpktw = UNIT_VALUE(w.pocket);
        record.stock = UNIT_VALUE(w.stock);
        record.cutter.body = UNIT_VALUE(w.body);
        EXPECT_DOUBLE_EQ(AutoRampWidth(record), w.width) << w.pocket;
    }

    TpParametersWindow window("PWIN_RAMP_CONSTRAINTS");
    PG& group = group_of(window, 50);
    TOOLPATH_RECORD record;
    record.autoflags = TP_AUTORAMPW;
    record.minpktw = UNIT_VALUE(20.0f);
    record.stock = UNIT_VALUE(0.5f);
    record.cutter.body = UNIT_VALUE(5.0f);
    // Differs on purpose from the 9 that the automatic width works out, so that the load has a
    // change to report.
    record.minrampw = UNIT_VALUE(1.0f);
    EXPECT_EQ(group.Action(PGA_LOAD, &record), group.Get(119)) << "the shown width differs";
    // The group's own load above only names the changed field. Loading through the window also
    // brings the new width into the working record.
    window.Information(PGA_LOAD, &record);
    EXPECT_FLOAT_EQ(window.WorkingRecord().minrampw.Float(), 9.0f) << "stored at once";
    EXPECT_TRUE(selected(group.Get(121)));
    // With the record already holding the 9, the load finds no difference and so has no field to
    // name.
    record.minrampw = UNIT_VALUE(9.0f);
    EXPECT_EQ(group.Action(PGA_LOAD, &record), nullptr);

    // Typing a width ends the automatic one.
    env.windows.Add(&window);
    UI_WINDOW_OBJECT* width = group.Get(119);
    // The old text is emptied after the click and before the typing, so that the 4 does not join
    // the digits already there. It is done inside Do because the input is only queued here and
    // runs in Play.
    env.input.Click(*width).Do([&] { static_cast<UIW_STRING*>(width)->DataSet(""); }).Type("4").Key(K_ENTER);
    env.Play();
    env.windows.Subtract(&window);
    EXPECT_FALSE(selected(group.Get(121)));
    EXPECT_EQ(window.WorkingRecord().autoflags & TP_AUTORAMPW, 0);
    EXPECT_FLOAT_EQ(window.WorkingRecord().minrampw.Float(), 4.0f);
}

// --- approach and retract -------------------------------------------------------------------------

TEST_F(Links, ApproachAndRetractModesByType) {
    TpParametersWindow approach("PWIN_APPROACH");
    TpParametersWindow retract("PWIN_RETRACT");
    PG& ag = group_of(approach, 50);
    PG& rg = group_of(retract, 50);
    const struct {
        int type;
        int approachMode, retractMode;
        // The three flags cover the 2D approach, the direct retract and the safety radius. A
        // loaded mode whose button is greyed gives way to the other one: 730 asks for approach 1
        // and retract 2 and gets 2 and 1.
        bool twoD, direct, safety;  // greyed
        // Here 0 means that neither button is selected, the same value that is then stored.
        int approachShown, retractShown;
    } cases[] = {
        {301, 1, 2, false, false, false, 1, 2},
        // Curve toolpaths approach in 3D and retract vertically.
        {730, 1, 2, true, true, true, 2, 1},
        // The high-speed roughing keeps its safety radius.
        {207, 1, 2, true, true, false, 2, 1},
        {201, 1, 2, true, true, true, 2, 1},
        // A mode outside the codes selects nothing and is stored unset.
        {301, 5, 7, false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.approach_option = c.approachMode;
        record.retract_option = c.retractMode;
        record.approach = UNIT_VALUE(4.0f);
        approach.Information(PGA_LOAD, &record);
        retract.Information(PGA_LOAD, &record);
        EXPECT_EQ(greyed(ag.Get(105)), c.twoD) << c.type;
        EXPECT_EQ(greyed(rg.Get(106)), c.direct) << c.type;
        EXPECT_EQ(greyed(rg.Get(119)), c.safety) << c.type;
        EXPECT_EQ(selected(ag.Get(105)), c.approachShown == 1) << c.type;
        EXPECT_EQ(selected(ag.Get(106)), c.approachShown == 2) << c.type;
        EXPECT_EQ(selected(rg.Get(105)), c.retractShown == 1) << c.type;
        EXPECT_EQ(selected(rg.Get(106)), c.retractShown == 2) << c.type;
        // Indexed by the approach mode shown, so a mode of 0 gives the summary "**" followed by
        // the distance.
        const char* const labels[] = {"**", "2D", "3D"};
        EXPECT_EQ(ag.Summary(), std::string(labels[c.approachShown]) + " " + ag.Get(119)->text) << c.type;
        TOOLPATH_RECORD stored;
        // Both windows store into the same record: the approach mode is checked from the first and
        // the retract mode from the second.
        approach.Information(PGA_STORE, &stored);
        retract.Information(PGA_STORE, &stored);
        EXPECT_EQ(stored.approach_option, c.approachShown) << c.type;
        EXPECT_EQ(stored.retract_option, c.retractShown) << c.type;
        EXPECT_FLOAT_EQ(stored.approach.Float(), 4.0f) << c.type;
    }
}

TEST_F(Links, AMaskWithoutModesKeepsTheToolpathsModes) {
    TpParametersWindow approach("PWIN_APPROACH");
    TpParametersWindow retract("PWIN_RETRACT");
    TOOLPATH_RECORD toolpath;
    toolpath.type = 301;
    toolpath.approach_option = ADS_2D;
    toolpath.retract_option = RS_DIRECT;
    toolpath.retract = UNIT_VALUE(15.0f);
    // The toolpath goes in first, so the windows hold its modes when the mask is loaded over them.
    approach.Information(PGA_LOAD, &toolpath);
    retract.Information(PGA_LOAD, &toolpath);

    // Only the retract distance is set. The modes stay unset, and the stores below must therefore
    // leave the toolpath's own modes as they are.
    TPD_MASK mask;
    mask.retract = UNIT_VALUE(20.0f);
    SetEditMode(EDIT_MODE_APPLY_MASK);
    approach.Information(PGA_LOAD, &mask);
    retract.Information(PGA_LOAD, &mask);
    approach.Information(PGA_STORE, &toolpath);
    retract.Information(PGA_STORE, &toolpath);
    // The edit mode is global and would carry over into later tests. The checks come after this
    // line, so the mode is back to normal whatever they find.
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(toolpath.approach_option, ADS_2D);
    EXPECT_EQ(toolpath.retract_option, RS_DIRECT);
    EXPECT_FLOAT_EQ(toolpath.retract.Float(), 20.0f) << "what the mask sets is applied";
}

// --- the link between cuts, and the popups on the screen ------------------------------------------

TEST_F(Links, TheLinkIsGreyedForContourRoughingOnABlockWhateverTheSubToolpath) {
    const struct {
        // Stock types 1 and 2 grey the link for 204, and stock type 3 leaves it free with either
        // sub value. For 301 the link is free even with stock type 1.
        int type, stock, sub;
        bool greyed;
    } cases[] = {{204, 1, 0, true}, {204, 3, 0, false}, {204, 3, 1, false}, {301, 1, 1, false}, {204, 2, 1, true}};
    TpParametersWindow window("SPECIFIQUE");
    PG& link = group_named(window, "G_CUT_LINK");
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.stock_model.type = c.stock;
        record.SetSubToolpath(c.sub);
        record.link = UNIT_VALUE(7.0f);
        link.Action(PGA_LOAD, &record);
        // The group itself is greyed, not its field, and the field must still take the value 7
        // from the record.
        EXPECT_EQ(greyed(&link), c.greyed) << c.type << "/" << c.stock << "/" << c.sub;
        EXPECT_DOUBLE_EQ(value_of(link.Get(298)), 7.0);
    }
}

TEST_F(Links, ThePopupsOpenFromTheirButtonsAndGiveTheirValuesBack) {
    TpParametersWindow window("GENERAL");
    PG& distances = group_named(window, "G_DISTANCES");
    TOOLPATH_RECORD record;
    record.type = 204;
    // Type 204, mpat 4 and a lead-in on a slope are together what puts the ramp constraints button
    // on show. Without them the script below would have no button to click.
    record.mpat = 4;
    record.leadin.type = 2;
    record.leadin.angle = UNIT_VALUE(3.0f);
    record.approach = UNIT_VALUE(5.0f);
    record.retract = UNIT_VALUE(10.0f);
    window.Information(PGA_LOAD, &record);
    // Loading the operation window has loaded its popups too, so the button already carries the
    // mode and the distance held by the approach popup.
    EXPECT_EQ(distances.Get(293)->text, "3D " + group_of(popup_of(distances.Get(293)), 50).Get(119)->text);
    env.windows.Add(&window);

    // The approach distance typed in its popup reaches the hidden field of the distances.
    TpParametersWindow& approach = popup_of(distances.Get(293));
    UI_WINDOW_OBJECT* field = group_of(approach, 50).Get(119);
    env.input.Click(*distances.Get(293)).Click(*field).Do([&] { static_cast<UIW_STRING*>(field)->DataSet(""); });
    // Button 1 closes the popup, and only then do the clicks for the lead-ins reach the distances
    // again.
    env.input.Type("8").Key(K_ENTER).Click(*approach.Get(1));
    // The lead-ins' popup opens the ramp constraints in turn.
    TpParametersWindow& leadins = popup_of(distances.Get(262));
    TpParametersWindow& ramp = popup_of(group_of(leadins, 50).Get(123));
    UI_WINDOW_OBJECT* rampWidth = group_of(ramp, 50).Get(119);
    // Has to be noted while the input is played, since the popup is closed again by the time Play
    // returns.
    bool rampShown = false;
    env.input.Click(*distances.Get(262)).Click(*group_of(leadins, 50).Get(123));
    // The click on 121, the automatic width, comes before the typing, so the typed 2.5 has to be
    // the value that remains.
    env.input.Do([&] { rampShown = ramp.OnScreen(); }).Click(*group_of(ramp, 50).Get(121));
    env.input.Click(*rampWidth).Do([&] { static_cast<UIW_STRING*>(rampWidth)->DataSet(""); });
    // The popups are closed from the inside out, ramp constraints first, so the width passes
    // through the lead-ins popup on its way to the operation window.
    env.input.Type("2.5").Key(K_ENTER).Click(*ramp.Get(1)).Click(*leadins.Get(1));
    env.Play();
    env.windows.Subtract(&window);

    EXPECT_FLOAT_EQ(window.WorkingRecord().approach.Float(), 8.0f);
    // The popup's value must arrive in the hidden field as well as in the working record, because
    // the distances group stores from that field.
    EXPECT_DOUBLE_EQ(value_of(paramtest::handler_of<PG_TABLE_HANDLER>(&distances).fields.At(0)), 8.0);
    EXPECT_TRUE(rampShown);
    EXPECT_FLOAT_EQ(window.WorkingRecord().minrampw.Float(), 2.5f);
    // The values typed in the popups must also raise the change level of the window that opened
    // them.
    EXPECT_EQ(pg_int(window.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_COMPUTE);
}

// --- in the operation window ----------------------------------------------------------------------

struct LinksInWop : Links {
    WOP wop;
    // Bound to a group inside `wop`, so it has to be declared after it.
    PG& distances = group_named(wop, "G_DISTANCES");

    TOOLPATH_RECORD Defaults(int type) {
        TOOLPATH_RECORD record;
        record.SetDefaults(type, nullptr, 1, kWildcardReal, kWildcardText);
        // No tolerance above the stock allowance, which the tolerance group would warn of.
        record.stock = record.tol;
        return record;
    }
};

TEST_F(LinksInWop, TheOperationWindowChecksTheDistancesOverTheZStep) {
    // Distances above the approach's lower limit, so that only the rules speak.
    const struct {
        DistanceCase values;
        int worst;  // of the validation: 1 none, else the worst severity
    } cases[] = {
        {{201, 2, 4.0f, "", 4.0f, 10, 0}, SEVERITY_WARNING},
        {{201, 2, 4.0f, "", 4.5f, 10, 0}, 1},
        {{201, 3, 0, "30 20 1\n20 10 5\n10 0 2\n", 5.0f, 10, 0}, SEVERITY_WARNING},
        {{201, 3, 0, "30 20 1\n20 10 5\n10 0 2\n", 5.5f, 10, 0}, 1},
        {{301, 1, 0, "", 10.0f, 5, 0}, SEVERITY_ERROR},
        // A 201 needs a step even with no Z step chosen: the Z-step group checks it.
        {{201, 1, 1.0f, "", 10.0f, 5, 0}, 1},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = Defaults(c.values.type);
        set_distances(record, c.values);
        // One window edits every case in turn, so each Edit must replace all that the previous
        // record left in the fields.
        wop.Edit(&record, nullptr, 1);
        EXPECT_EQ(wop.Validate(0), c.worst) << c.values.type << " approach " << c.values.approach;
    }
}

TEST_F(LinksInWop, TheOperationWindowOpensTheLinkPopupsFromItsDistances) {
    TOOLPATH_RECORD record = Defaults(209);
    record.leadin.type = LIT_SLOPE;
    record.leadin.angle = UNIT_VALUE(90.0f);
    record.approach = UNIT_VALUE(4.0f);
    record.retract = UNIT_VALUE(10.0f);
    wop.Edit(&record, nullptr, 1);
    // A slope of 90 is no slope: the edit begins with 2.
    EXPECT_EQ(wop.WorkingRecord().leadin.type, LIT_SLOPE);
    EXPECT_FLOAT_EQ(wop.WorkingRecord().leadin.angle.Float(), 2.0f);
    EXPECT_EQ(distances.Get(281, 0), nullptr);
    EXPECT_EQ(distances.Get(282, 0), nullptr);

    TpParametersWindow& retract = popup_of(distances.Get(294));
    // Number 128 is the retract distance in this popup: the 12 typed into it is the retract that
    // is stored at the end.
    UI_WINDOW_OBJECT* field = group_of(retract, 50).Get(128);
    bool shown = false;
    env.input.Click(*distances.Get(294)).Do([&] { shown = retract.OnScreen(); });
    env.input.Click(*field).Do([&] { static_cast<UIW_STRING*>(field)->DataSet(""); });
    // The complete script is queued before DoModal, which returns only when the window ends. The
    // last click, on the window's own button 1, is what ends it with the result 1.
    env.input.Type("12").Key(K_ENTER).Click(*retract.Get(1)).Click(*wop.Get(1));
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_TRUE(shown);
    EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_COMPUTE);
    // A copy of the record as it was before the edit, still with a slope of 90. The 2 found
    // afterwards shows that StoreInto wrote the corrected slope, while the approach of 4 comes
    // through unchanged.
    TOOLPATH_RECORD stored = record;
    wop.StoreInto(stored);
    EXPECT_FLOAT_EQ(stored.retract.Float(), 12.0f);
    EXPECT_FLOAT_EQ(stored.approach.Float(), 4.0f);
    EXPECT_FLOAT_EQ(stored.leadin.angle.Float(), 2.0f);
}

}  // namespace
