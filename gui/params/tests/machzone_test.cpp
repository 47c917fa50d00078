/*
 * Drives the machining zone group of the operation window and its view and boundary popups, and
 * checks what the toolpath record, the fields and the error list hold afterwards. The base fixture
 * creates a work zone in a temporary directory and makes it the current project, and the tests
 * write real view and curve files there. Edit wraps a whole operation window, while the two later
 * fixtures hold one popup alone and send it reset, load, store and validate messages directly. The
 * error list is shared by all windows, so it is cleared before the step whose errors are compared.
 */
#include "gui/params/machzone.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "gui/fixture/viewfile.h"
#include "gui/kit/fields.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/errsys.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/zwzitem.h"
#include "grouptest.h"
#include "paramtest.h"
#include "testkit/curvefile.h"

namespace {

using namespace zkit;

// The numbers by which the fields are looked up in the zone's group. Edit fetches each of them
// before the first load, so a field that is hidden later can still be asked about.
constexpr int kWindowRadio = 240, kViewRadio = 241, kCurveButton = 242, kPlaneButton = 245, kViewButton = 265;
constexpr int kWholePart = 220, kInvalidIcon = 289, kMinX = 273, kMinY = 274, kMaxX = 275, kMaxY = 276;

// The group a field lies in ("" for none).
std::string group_of(const UI_WINDOW_OBJECT* field) {
    // The walk starts at the field itself and stops at the nearest enclosing group. A null field
    // skips the loop and gets the empty name.
    for (const UI_WINDOW_OBJECT* o = field; o; o = o->parent)
        if (o->searchID == PGT_PG) return o->stringID;
    return "";
}

// The errors of the zone's, the view's and the boundary's groups, each with its first field; the
// other groups of the operation window check values of their own.
std::vector<std::string> errors() {
    // Entries keep the order of the error list and read as the text, a space, an at sign and the
    // first field's stringID. Expected strings have to follow this form exactly.
    std::vector<std::string> said;
    for (INPUT_ERROR* e = input_error_list().First(); e; e = e->Next()) {
        // An error without fields gets a null field, whose group name is empty, so the filter
        // below drops it before the field's stringID would be read.
        const UI_WINDOW_OBJECT* field = e->fields.empty() ? nullptr : e->fields[0];
        const std::string group = group_of(field);
        if (group != "G_MACHINING_ZONE" && group != "G_VIEW_DETAILS" && group != "G_BOUNDARY_CURVE") continue;
        said.push_back(e->text + " @" + field->stringID);
    }
    return said;
}

// The warning boxes shown.
struct RecordingErrors : ERROR_SYSTEM {
    // The error system is a static pointer, so a recorder only sees boxes raised while it is
    // alive. It has to be constructed before the action under test.
    RecordingErrors() { DTUI_WINDOW::errorSystem = this; }
    // Sets the pointer to null instead of putting back an earlier one, so two recorders must not
    // overlap: the end of the inner one would leave the outer one without boxes.
    ~RecordingErrors() override { DTUI_WINDOW::errorSystem = nullptr; }
    int Display(int, int, const char*, const char* text) override {
        shown.push_back(text);
        return 0;
    }
    std::vector<std::string> shown;
};

using grouptest::value_of;

// Base of every test here. It owns the directory and the project, and its helpers write the files
// the widgets look for. The window list and the input queue, env, come from ParamTest.
struct MachiningZone : paramtest::ParamTest {
    MachiningZone() {
        // The work zone is made as the program makes one: with its configuration.
        EXPECT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
        // The project is created in the same wz directory that write, View and Curve fill, so
        // files written by a test are the zone's own.
        EXPECT_EQ(project.Create(zone().c_str(), ZPROJECT_WORKZONE), 0);
        SetCurrentProject(&project);
    }
    // The destructor body runs before the members are destroyed, so the current project is cleared
    // while the object it points to still exists.
    ~MachiningZone() override { SetCurrentProject(nullptr); }

    // The work zone's directory, where its views and curves are.
    std::string zone() const { return root.file("wz") + "/"; }
    // Returns the path of the written file, which the tests put into a record as its boundary
    // curve.
    std::string write(const std::string& name, const std::string& text) const { return root.write("wz/" + name, text); }
    // The name is given without its extension. A view with the stem of a curve, such as edge.trn
    // beside edge.crv, becomes that curve's view.
    void View(const std::string& name, const VIEW_TRANSFORM& view) const {
        EXPECT_EQ(write_view_file(zone() + name + ".trn", view), 0) << name;
    }
    // A curve file of one polyline.
    std::string Curve(const std::string& name) const {
        // An open, L-shaped line of two sides, each 10 long. Its shape is not checked by the
        // tests, which depend on the file's name and place.
        return write(name, testkit::points_record(22, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    }
    // The part geometry computed in a machine frame, with its envelope read.
    void Computed(const std::array<float, 16>& machine, const POINT2* envelope = nullptr) {
        ZPARTGM& part = *project.PartGeometry();
        // Nothing is calculated: the frame is written straight into the project's part geometry,
        // and the operation is then marked as done.
        std::copy(machine.begin(), machine.end(), part.matrix);
        // Without an envelope the part keeps the box it already has.
        if (envelope) part.box = *envelope;
        // The done state is what separates a computed part from one whose envelope is not known
        // yet. WholePartWarnsWithoutAComputedPartOrItsEnvelope sets it both ways.
        project.List().First(ZWZ_PART_GEOMETRY)->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
    }

    // Declared before the project, so the directory object outlives it.
    testkit::TempDir root;
    ZPROJECT project;
};

// The operation window with a record in edit; stored and validated as on OK.
struct Edit {
    // Works on a copy, so the caller's record is not the one handed to the window and can serve
    // again.
    explicit Edit(const TOOLPATH_RECORD& given) : record(given) {
        // Every field, before the load hides some.
        for (int number : {kWindowRadio, kViewRadio, kCurveButton, kPlaneButton, kViewButton, kWholePart, 216, 217,
                           218, 219, kInvalidIcon, kMinX, kMinY, kMaxX, kMaxY})
            fields[number] = zone().Get(number, 0);
        window.Edit(&record, nullptr, 1);
    }
    // Looked up by name at every call. A group of another type would make the reference cast throw
    // std::bad_cast.
    PG& zone() { return dynamic_cast<PG&>(*window.Get(std::string("G_MACHINING_ZONE"))); }
    // Answers from the map filled by the constructor, not from the window, so it also finds fields
    // that a load has taken out. A number that was not fetched there gives null.
    UI_WINDOW_OBJECT* Field(int number) { return fields[number]; }
    POPUP_BUTTON& Button(int number) { return dynamic_cast<POPUP_BUTTON&>(*Field(number)); }
    // A field counts as shown when its parent is the zone group itself. One that was taken out of
    // the group, or was never found, counts as hidden.
    bool Shown(int number) { return Field(number) && Field(number)->parent == &zone(); }
    TOOLPATH_RECORD& Working() { return window.WorkingRecord(); }
    // Stores the fields into the working record first and then validates that same record, so the
    // result holds the errors of both steps. The store stays in effect, and tests read Working()
    // afterwards to see what was taken.
    std::vector<std::string> Validate() {
        ClearErrors();
        window.Information(PGA_STORE, &Working());
        window.Information(PGA_VALIDATE, &Working());
        return errors();
    }

    // Declared before the window, which is given its address: the record is built first and
    // destroyed last.
    TOOLPATH_RECORD record;
    WOP window;
    std::map<int, UI_WINDOW_OBJECT*> fields;
};

// A record in window mode that validates without errors when the part's frame matches. Its corners
// run from 0 to 100 in X and from 0 to 50 in Y, and tests change single values from there.
TOOLPATH_RECORD window_record(const std::array<float, 16>& frame) {
    TOOLPATH_RECORD r;
    r.type = 201;
    r.frame_set.view_mode = 1;
    std::copy(frame.begin(), frame.end(), r.frame_set.Matrix());
    r.frame_set.xmin = 0, r.frame_set.xmax = 100, r.frame_set.ymin = 0, r.frame_set.ymax = 50;
    // 5 is the condition a store writes for a toolpath without a boundary curve, so the default
    // record already agrees with its empty curve.
    r.frame_set.boundary_stop = 5;
    return r;
}

// The record with a minimum Z on the surface at that height: the machining plane's.
TOOLPATH_RECORD on_the_plane(TOOLPATH_RECORD r, float z) {
    r.frame_set.z_stop = 2;
    r.frame_set.z1 = z;
    return r;
}

TEST_F(MachiningZone, TheWindowAndViewFieldsMoveIntoTheZoneAndThePopupsAreBound) {
    // Set up before the window is built, so that messages given during construction and load are
    // counted too.
    PgDebugCapture debug;
    Edit edit(window_record(translation_matrix(0, 0, 0)));
    // The two groups can no longer be found by name, yet their fields have the zone group as
    // parent: the fields moved and the groups themselves went.
    EXPECT_EQ(edit.window.Get(std::string("G_MACHINE_WINDOW")), nullptr);
    EXPECT_EQ(edit.window.Get(std::string("G_MACHINE_VIEW")), nullptr);
    for (int number : {kWholePart, 216, 217, 218, 219, kMinX, kMinY, kMaxX, kMaxY})
        EXPECT_TRUE(edit.Shown(number)) << number;
    EXPECT_FALSE(edit.Shown(kViewButton)) << "window mode";
    EXPECT_FALSE(edit.Shown(kInvalidIcon)) << "the frame has not changed";
    EXPECT_TRUE(edit.Field(kWindowRadio)->woStatus & WOS_SELECTED);
    EXPECT_DOUBLE_EQ(value_of(edit.Field(kMaxX)), 100.0);
    EXPECT_EQ(debug.Count("Error getting"), 0);
    EXPECT_EQ(debug.Count("Error setting pointer"), 0);

    const struct {
        int number;
        const char* window;
    } popups[] = {{kCurveButton, "PWIN_BOUNDARY_CURVE"}, {kPlaneButton, "PWIN_MACHINING_PLANE"}};
    for (const auto& p : popups) {
        ASSERT_NE(edit.Button(p.number).Window(), nullptr) << p.window;
        EXPECT_EQ(edit.Button(p.number).Window()->stringID, p.window);
        // Both popups belong to the zone group and not to the operation window, so the group is
        // the one that owns their result.
        EXPECT_EQ(edit.Button(p.number).Owner(), &edit.zone());
    }
    TOOLPATH_RECORD viewMode = window_record(translation_matrix(0, 0, 0));
    viewMode.frame_set.view_mode = 2;
    viewMode.frame_set.SetViewName("top");
    // A second record loaded into the same window has to swap the fields both ways: the view
    // button comes in and the corners go out.
    edit.window.Edit(&viewMode, nullptr, 1);
    ASSERT_TRUE(edit.Shown(kViewButton));
    EXPECT_FALSE(edit.Shown(kMinX));
    EXPECT_EQ(edit.Button(kViewButton).Window()->stringID, "PWIN_VIEW_DETAILS");
    EXPECT_EQ(edit.Button(kViewButton).text, "top") << "the view popup's summary";
}

TEST_F(MachiningZone, AWindowOfAnotherMachineFrameIsInvalidUntilTouched) {
    // The window was defined with the part moved by 100 in X.
    const struct {
        // The two small shifts enclose the tolerance. 0.0000005 in Z still counts as the same
        // frame, while 100.00001f, which as a float lies one step of about 0.0000076 above 100,
        // does not.
        std::array<float, 16> machine;
        bool invalid;
    } cases[] = {
        {translation_matrix(100, 0, 0), false},
        {translation_matrix(100, 0, 0.0000005f), false},
        {translation_matrix(100, 0, 5), true},
        {translation_matrix(100.00001f, 0, 0), true},
    };
    for (const auto& c : cases) {
        // The icon is checked right after the load, so the part's frame has to be in place before
        // the window is built.
        Computed(c.machine);
        Edit edit(window_record(translation_matrix(100, 0, 0)));
        EXPECT_EQ(edit.Shown(kInvalidIcon), c.invalid) << c.machine[12] << " " << c.machine[14];
        if (!c.invalid) {
            EXPECT_EQ(edit.Validate(), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(edit.Validate(), std::vector<std::string>{"The machining window was defined in another machine "
                                                            "frame: check its corners. @MWIN_MIN_X"});
        EXPECT_TRUE(edit.Shown(kInvalidIcon)) << "a store alone does not touch the window";
        {
            RecordingErrors boxes;
            edit.zone().Action(PGA_CHANGED, edit.Field(kInvalidIcon));
            ASSERT_EQ(boxes.shown.size(), 1u);
            // Searching backwards from position 0 can only match at the start, so this compares
            // the beginning of the text and leaves the rest of the box open.
            EXPECT_EQ(boxes.shown[0].rfind("The machining window was defined in another machine frame of the part.", 0),
                      0u);
            EXPECT_EQ(edit.Validate().size(), 1u) << "the icon explains itself, it does not touch the window";
        }

        // Clicks are queued and carried out by Play, and the window has to be in the list by then
        // to receive them.
        env.windows.Add(&edit.window);
        env.input.Click(*edit.Field(kWindowRadio));
        env.Play();
        EXPECT_FALSE(edit.Shown(kInvalidIcon));
        EXPECT_EQ(edit.Validate(), std::vector<std::string>{});
        // Touching the window writes the part's frame into the working record. In the third case
        // its matrix goes from a shift of 100, 0, 0 to one of 100, 0, 5, the corners being
        // accepted in the new frame.
        EXPECT_EQ(transform_changed(edit.Working(), c.machine.data()), 0) << "the window is in the new frame";
        // The window is a member of edit and dies at the end of this pass, so it has to leave the
        // list first.
        env.windows.Subtract(&edit.window);
    }
}

TEST_F(MachiningZone, ViewModeWithoutAViewAsksForOneOnceAndValidationRefusesIt) {
    Edit edit(window_record(translation_matrix(0, 0, 0)));
    env.windows.Add(&edit.window);
    int popupsOpened = 0;
    // The Do step runs between the two clicks, after the radio button has opened the popup and
    // before the next click closes it. Asking after Play would find the popup gone.
    env.input.Click(*edit.Field(kViewRadio)).Do([&] {
        TpParametersWindow* popup = edit.Button(kViewButton).Window();
        if (popup && popup->OnScreen()) ++popupsOpened;
    });
    // Button 2 closes the popup without taking a view, whereas button 1, pressed in the next test,
    // takes the choice.
    env.input.Click(*edit.Button(kViewButton).Window()->Get(2));
    env.Play();
    EXPECT_EQ(popupsOpened, 1);
    EXPECT_EQ(edit.Working().frame_set.view_mode, 2);
    // A missing view is stored as a single space and not as an empty name, while the mode stays at
    // 2. Validation therefore has to catch a view mode that names no view.
    EXPECT_EQ(edit.Working().frame_set.ViewName(), " ");
    EXPECT_TRUE(edit.Shown(kViewButton));
    EXPECT_EQ(edit.Validate(),
              std::vector<std::string>{"No view has been chosen for the machining zone. @MVIEW_PB_VIEW_NAME"});
    env.windows.Subtract(&edit.window);
}

TEST_F(MachiningZone, AViewChosenInThePopupBecomesTheZoneKeepingItsPlane) {
    // The box lists minimum and maximum for X, then Y, then Z. So 10 arrives as xmax and 8 as z2,
    // but the lower Z of -2 is not taken, because z1 keeps the toolpath's -7.
    View("top", view_value(translation_matrix(3, 4, 5), {0, 10, 0, 20, -2, 8}));
    Edit edit(on_the_plane(window_record(translation_matrix(0, 0, 0)), -7));
    env.windows.Add(&edit.window);
    auto* views = dynamic_cast<DTUI_VIEW*>(edit.Button(kViewButton).Window()->Get(104));
    ASSERT_NE(views, nullptr);
    UI_WINDOW_OBJECT* top = nullptr;
    // The entry is picked by its text, since its place in the list depends on which other entries
    // the box holds.
    for (auto* e = views->List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next()))
        if (e->text == "top") top = e;
    ASSERT_NE(top, nullptr) << "the zone's views are listed";
    // The order matters: the radio button opens the popup, the box is clicked next and the entry
    // after it, and button 1 confirms at the end.
    env.input.Click(*edit.Field(kViewRadio)).Click(*views).Click(*top);
    env.input.Click(*edit.Button(kViewButton).Window()->Get(1));
    env.Play();
    const TP_FRAME_SET& zone = edit.Working().frame_set;
    EXPECT_EQ(zone.view_mode, 2);
    EXPECT_EQ(zone.ViewName(), "top");
    EXPECT_FLOAT_EQ(zone.Matrix()[12], 3);
    EXPECT_FLOAT_EQ(zone.xmax, 10);
    EXPECT_FLOAT_EQ(zone.z2, 8);
    EXPECT_FLOAT_EQ(zone.z1, -7) << "the plane stays the toolpath's";
    EXPECT_EQ(edit.Validate(), std::vector<std::string>{});
    env.windows.Subtract(&edit.window);
}

TEST_F(MachiningZone, TheBoundaryPopupsOkWithTheCurvesViewSwitchesTheZoneToThatView) {
    // The shared stem edge ties this view to the curve below. Its frame is raised by 30 in Z and
    // its box ends at 6, the two values looked for in the zone afterwards. The lower Z of 5 must
    // not replace -7.
    View("edge", view_value(translation_matrix(0, 0, 30), {1, 2, 3, 4, 5, 6}));
    TOOLPATH_RECORD record = window_record(translation_matrix(0, 0, 0));
    record.type = 301;
    record.frame_set.boundary.Set(Curve("edge.crv"));
    record.frame_set.boundary_stop = 2;
    Edit edit(on_the_plane(record, -7));
    env.windows.Add(&edit.window);
    TpParametersWindow* boundary = edit.Button(kCurveButton).Window();
    ASSERT_NE(boundary, nullptr);
    env.input.Click(edit.Button(kCurveButton));
    // The switch that takes the curve's view is not touched: it is selected after a load, so
    // confirming alone is enough to change the zone.
    env.input.Click(*boundary->Get(1));
    env.Play();
    const TP_FRAME_SET& zone = edit.Working().frame_set;
    EXPECT_EQ(zone.view_mode, 2);
    EXPECT_EQ(zone.ViewName(), "edge");
    EXPECT_FLOAT_EQ(zone.Matrix()[14], 30);
    EXPECT_FLOAT_EQ(zone.z2, 6);
    EXPECT_FLOAT_EQ(zone.z1, -7) << "the plane stays the toolpath's";
    EXPECT_TRUE(edit.Shown(kViewButton)) << "the zone reloaded in view mode";
    EXPECT_FALSE(edit.Shown(kMinX));
    EXPECT_TRUE(edit.Field(kViewRadio)->woStatus & WOS_SELECTED);
    EXPECT_EQ(edit.Button(kViewButton).text, "edge");
    EXPECT_EQ(edit.Validate(), std::vector<std::string>{});
    env.windows.Subtract(&edit.window);
}

TEST_F(MachiningZone, TheOperationWindowRefusesAnAngledViewForAStockModelZLevelRoughing) {
    // The quarter turn about X tips the view's Z axis into the XY plane. The record below only
    // names this view and keeps an unturned matrix, so the angle has to come from the file.
    View("tilted", view_value(quarter_turn_about_x(), {0, 5, 0, 6, -1, 2}));
    const struct {
        int stock;
        std::vector<std::string> said;
    } cases[] = {
        {3, {"This toolpath type cannot be computed in an angled view. @VIEW_VIEWNAME"}},
        {1, {}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = window_record(translation_matrix(0, 0, 0));
        record.type = 204;
        record.stock_model.type = c.stock;
        record.frame_set.view_mode = 2;
        record.frame_set.SetViewName("tilted");
        // Validation is asked of the whole operation window, yet the error lies on the view
        // popup's field, so the request has to reach the popup's groups as well.
        Edit edit(record);
        EXPECT_EQ(edit.Validate(), c.said) << c.stock;
    }
}

TEST_F(MachiningZone, ABoundaryCurveDrawnInAnotherViewIsRefused) {
    // The zone itself is not turned, so a curve view with a quarter turn differs in axis. The flat
    // view is only moved by 7 in X, keeps the axis and is accepted.
    View("tilted", view_value(quarter_turn_about_x(), {0, 1, 0, 1, 0, 1}));
    View("flat", view_value(translation_matrix(7, 0, 0), {0, 1, 0, 1, 0, 1}));
    View("upper", view_value(quarter_turn_about_x(), {0, 1, 0, 1, 0, 1}));
    const struct {
        std::string curve;
        bool refused;
    } cases[] = {
        {Curve("tilted.crv"), true},
        {Curve("flat.crv"), false},
        {Curve("upper.CRV"), false},    // only ".crv" has a view of its own
        {Curve("alone.crv"), false},    // no ".trn" beside it
        {Curve("tilted.ccv"), false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = window_record(translation_matrix(0, 0, 0));
        record.frame_set.boundary.Set(c.curve);
        record.frame_set.boundary_stop = 1;
        Edit edit(record);
        const std::vector<std::string> expected =
            c.refused ? std::vector<std::string>{"The boundary curve was drawn in a view whose axis is not the tool "
                                                 "axis. @MZONE_PB_CURVE"}
                      : std::vector<std::string>{};
        EXPECT_EQ(edit.Validate(), expected) << c.curve;
    }
}

TEST_F(MachiningZone, WindowCornersMustIncreaseAndWholePartTakesTheEnvelope) {
    POINT2 envelope;
    envelope.xmin = -5, envelope.xmax = 45, envelope.ymin = -6, envelope.ymax = 16, envelope.z1 = -3, envelope.z2 = 9;
    Computed(translation_matrix(0, 0, 0), &envelope);
    TOOLPATH_RECORD record = window_record(translation_matrix(0, 0, 0));
    // With xmin at 0 this gives a window running from 0 to -1, which has to be refused.
    record.frame_set.xmax = -1;
    Edit edit(record);
    EXPECT_EQ(edit.Validate(), std::vector<std::string>{"Minimum X is not less than  Maximum X @MWIN_MIN_X"});
    EXPECT_FALSE(PG::IsDisabled(edit.Field(kWholePart)));

    env.windows.Add(&edit.window);
    // The click fills the corner fields only. The record gets its xmax of 45 from the store inside
    // the following Validate.
    env.input.Click(*edit.Field(kWholePart));
    env.Play();
    EXPECT_DOUBLE_EQ(value_of(edit.Field(kMinX)), -5.0);
    EXPECT_DOUBLE_EQ(value_of(edit.Field(kMaxY)), 16.0);
    EXPECT_EQ(edit.Validate(), std::vector<std::string>{});
    EXPECT_FLOAT_EQ(edit.Working().frame_set.xmax, 45);
    env.windows.Subtract(&edit.window);
}

TEST_F(MachiningZone, WholePartWarnsWithoutAComputedPartOrItsEnvelope) {
    const struct {
        bool computed;
        bool envelope;
        const char* warning;
    } cases[] = {
        {false, true, "The part geometry has not been computed: its envelope is not known yet."},
        {true, false, "The envelope of the part geometry cannot be read."},
    };
    for (const auto& c : cases) {
        ZPARTGM& part = *project.PartGeometry();
        // Wipes what the previous case left. A box of zeros stands for an envelope that is not
        // known.
        part.box.SetAll(0);
        // One value other than zero is enough for the box to count as an envelope, and with it the
        // button is enabled.
        if (c.envelope) part.box.xmax = 30;
        project.List().First(ZWZ_PART_GEOMETRY)->SetOperationState(ZOT_PG_ACTIVATE, c.computed ? ZIS_DONE : 0, 0);
        Edit edit(window_record(translation_matrix(0, 0, 0)));
        EXPECT_EQ(PG::IsDisabled(edit.Field(kWholePart)) != 0, !c.envelope) << "only a part with an envelope";
        RecordingErrors boxes;
        // Sent straight to the group instead of clicked, so the warning is also checked in the
        // second case, where the button is disabled.
        edit.zone().Action(PGA_CHANGED, edit.Field(kWholePart));
        EXPECT_EQ(boxes.shown, std::vector<std::string>{c.warning});
        EXPECT_DOUBLE_EQ(value_of(edit.Field(kMaxX)), 100.0) << "the corners stay";
    }
}

TEST_F(MachiningZone, ThePlanePopupOpensWithTheMinimumZGroup) {
    Edit edit(on_the_plane(window_record(translation_matrix(0, 0, 0)), -7));
    env.windows.Add(&edit.window);
    TpParametersWindow* plane = edit.Button(kPlaneButton).Window();
    ASSERT_NE(plane, nullptr);
    auto* group = dynamic_cast<PG*>(plane->Get(std::string("G_MINIMUM_Z")));
    ASSERT_NE(group, nullptr);
    UI_WINDOW_OBJECT* height = group->Get(32, 0);
    ASSERT_NE(height, nullptr);
    bool shown = false;
    double shownHeight = 0;
    // Both values are taken while the popup is open and compared after Play. The next click closes
    // it again.
    env.input.Click(edit.Button(kPlaneButton)).Do([&] {
        shown = plane->OnScreen();
        shownHeight = value_of(height);
    });
    env.input.Click(*plane->Get(2));
    env.Play();
    EXPECT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shownHeight, -7.0) << "the popup's group holds the record's minimum Z";
    env.windows.Subtract(&edit.window);
}

// --- the view popup -------------------------------------------------------------------------------

struct ViewPopup : MachiningZone {
    // The popup with a record loaded.
    TpParametersWindow& Load(TOOLPATH_RECORD& record) {
        // One popup serves all cases of a loop, so it is reset before each load to keep the
        // previous record's state out of the next case.
        popup.Information(PGA_RESET, nullptr);
        popup.Information(PGA_LOAD, &record);
        return popup;
    }
    UI_WINDOW_OBJECT* Field(int number) { return popup.Get(number); }
    // Made after the base fixture's constructor, when the project is already current, and
    // destroyed before that project is cleared.
    TpParametersWindow popup{"PWIN_VIEW_DETAILS"};
};

// Sets the view's name and the toolpath's frame independently and does not look at the view file,
// so a case can name a view that does not exist.
TOOLPATH_RECORD view_record(const char* name, const std::array<float, 16>& frame) {
    TOOLPATH_RECORD r;
    r.type = 201;
    r.frame_set.view_mode = 2;
    r.frame_set.SetViewName(name);
    std::copy(frame.begin(), frame.end(), r.frame_set.Matrix());
    return r;
}

TEST_F(ViewPopup, TheViewsBoxIsShownInTheMachineFrameThroughTheToolpathsFrame) {
    View("top", view_value(translation_matrix(0, 0, 0), {0, 5, 0, 6, -1, 2}));
    View("tilted", view_value(quarter_turn_about_x(), {0, 5, 0, 6, -1, 2}));
    // In multiple edit a view that cannot be read leaves this value in the six fields, where
    // normal editing leaves zeros.
    const double unset = RememberNonZeroReal(0);
    const struct {
        const char* name;
        int mode;
        const char* axis;
        // For the top view the toolpath's frame moves the box by 10 in X and 20 in Y: X from 0 to
        // 5 becomes 10 to 15, Y from 0 to 6 becomes 20 to 26, and Z stays at -1 to 2.
        std::array<double, 6> shown;  // x, y, z minimum, then maximum
        bool disabled;
    } cases[] = {
        {"top", EDIT_MODE_NORMAL, "+Z", {10, 20, -1, 15, 26, 2}, false},
        {"tilted", EDIT_MODE_NORMAL, "Angled", {0, 0, 0, 0, 0, 0}, true},
        {"missing", EDIT_MODE_NORMAL, "", {0, 0, 0, 0, 0, 0}, true},
        {"missing", MULTIPLE_EDIT, "", {unset, unset, unset, unset, unset, unset}, true},
    };
    for (const auto& c : cases) {
        // Set before the load, because the load decides by it what the fields of a missing view
        // hold.
        SetEditMode(c.mode);
        TOOLPATH_RECORD record = view_record(c.name, translation_matrix(10, 20, 0));
        Load(record);
        EXPECT_EQ(Field(135)->text, c.axis) << c.name;
        // The field numbers do not follow the order of the expected values: 141 is the minimum Z
        // and stands before 139 and 140, the maximum X and Y.
        const int box[6] = {137, 138, 141, 139, 140, 142};
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(value_of(Field(box[i])), c.shown[i]) << c.name << " " << box[i];
            EXPECT_EQ(PG::IsDisabled(Field(box[i])) != 0, c.disabled) << c.name << " " << box[i];
        }
        // The summary is the name held by the record, so it is given even when the view file is
        // missing.
        EXPECT_STREQ(static_cast<const char*>(popup.Information(PGA_SUMMARY, nullptr)), c.name);
    }
}

TEST_F(ViewPopup, AnAngledViewIsRefusedByTheTypesThatCannotTakeIt) {
    View("tilted", view_value(quarter_turn_about_x(), {0, 5, 0, 6, -1, 2}));
    View("top", view_value(translation_matrix(0, 0, 0), {0, 5, 0, 6, -1, 2}));
    const std::string invalid = "This toolpath type cannot be computed in an angled view. @VIEW_VIEWNAME";
    const std::string ballEnd = "Rest machining in an angled view needs a ball-end cutter. @VIEW_VIEWNAME";
    const struct {
        const char* view;
        int type, stock, rest;
        const char* restSwitch;
        float corner;  // body 5: 0 flat, 5 ball
        // One toolpath can earn both errors, and their order counts. Type 503 with a flat cutter
        // and the switch at 1 gets the ball-end message first and the general refusal second.
        std::vector<std::string> said;
    } cases[] = {
        {"tilted", 204, 3, 0, nullptr, 0, {invalid}},
        {"top", 204, 3, 0, nullptr, 0, {}},
        {"tilted", 204, 1, 0, nullptr, 0, {}},
        {"tilted", 502, 1, 2, nullptr, 5, {invalid}},
        {"tilted", 503, 1, 2, "1", 0, {ballEnd, invalid}},
        {"tilted", 506, 1, 2, "", 5, {}},
        {"tilted", 504, 1, 1, nullptr, 0, {}},
        {"tilted", 301, 3, 2, nullptr, 0, {}},
    };
    for (const auto& c : cases) {
        // Made anew in each pass and ahead of the load, so load and validation both run under the
        // case's own value.
        testkit::ScopedEnv restSwitch("DEV98_RESTMAT", c.restSwitch);
        TOOLPATH_RECORD record = view_record(c.view, translation_matrix(0, 0, 0));
        record.type = c.type;
        record.stock_model.type = c.stock;
        record.remtype = c.rest;
        record.cutter.body.SetFloat(5);
        record.cutter.corner.SetFloat(c.corner);
        Load(record);
        ClearErrors();
        popup.Information(PGA_VALIDATE, &record);
        EXPECT_EQ(errors(), c.said) << c.view << " " << c.type;
    }
}

TEST_F(ViewPopup, AViewNameTheToolpathCannotHoldIsRefusedNeverCut) {
    // One character more than the 40 a toolpath holds, the shortest name that has to be refused.
    const std::string longName(41, 'v');
    View(longName, view_value(translation_matrix(1, 0, 0), {0, 5, 0, 6, -1, 2}));
    TOOLPATH_RECORD record = view_record("kept", translation_matrix(0, 0, 0));
    Load(record);
    auto* views = dynamic_cast<DTUI_VIEW*>(Field(104));
    ASSERT_NE(views, nullptr);
    env.windows.Add(&popup);
    ASSERT_EQ(views->LoadView(longName.c_str()), 0);
    ClearErrors();
    // The copy starts with the name kept and a matrix without a shift. Had the refused view been
    // taken in part, its shift of 1 in X would show in element 12.
    TOOLPATH_RECORD stored = record;
    popup.Information(PGA_STORE, &stored);
    EXPECT_EQ(errors(), std::vector<std::string>{"The view name is longer than a toolpath holds (40 characters). "
                                                 "@VIEW_VIEWNAME"});
    EXPECT_EQ(stored.frame_set.ViewName(), "kept");
    EXPECT_FLOAT_EQ(stored.frame_set.Matrix()[12], 0) << "nothing of the refused view is taken";

    // The entry "none" is no view.
    views->text = views->NoneText();
    // Cleared so that the refusal above is not counted again. Choosing no view is a valid store,
    // which replaces the old name with a single space.
    ClearErrors();
    popup.Information(PGA_STORE, &stored);
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_EQ(stored.frame_set.ViewName(), " ");
    env.windows.Subtract(&popup);
}

// --- the boundary popup ---------------------------------------------------------------------------

struct BoundaryPopup : MachiningZone {
    // The fields are fetched before the first load, since a load can take some of them out of the
    // popup and a later lookup might not find them.
    BoundaryPopup() {
        for (int number : {34, 12, 33, 36, 21, 24, 25, 26, 27}) fields[number] = popup.Get(number);
    }
    TpParametersWindow& Load(TOOLPATH_RECORD& record) {
        popup.Information(PGA_RESET, nullptr);
        popup.Information(PGA_LOAD, &record);
        return popup;
    }
    UI_WINDOW_OBJECT* Field(int number) { return fields[number]; }
    // Any parent will do here, unlike in Edit, where it has to be the zone group. A field that was
    // taken out has none.
    bool Shown(int number) { return Field(number) && Field(number)->parent; }
    PG& Group() { return dynamic_cast<PG&>(*popup.Get(50)); }
    TpParametersWindow popup{"PWIN_BOUNDARY_CURVE"};
    std::map<int, UI_WINDOW_OBJECT*> fields;
};

TEST_F(BoundaryPopup, TakingTheCurvesViewSwitchesToItsViewAndKeepsThePlane) {
    View("edge", view_value(translation_matrix(0, 0, 30), {1, 2, 3, 4, 5, 6}));
    // Five characters over the limit, so this view exists beside its curve but cannot be named in
    // a toolpath.
    const std::string longName(45, 'c');
    View(longName, view_value(translation_matrix(0, 0, 30), {1, 2, 3, 4, 5, 6}));
    const std::string refused = "The view name is longer than a toolpath holds (40 characters). @BCRV_B_LOAD_VIEW";
    const struct {
        std::string curve;
        // False deselects the switch after the load, which leaves it selected. The curve is then
        // stored without its view.
        bool takeView;
        bool switched;
        std::vector<std::string> said;
    } cases[] = {
        {Curve("edge.crv"), true, true, {}},
        {Curve("edge.ccv"), true, true, {}},  // the view of any curve is its ".trn"
        {Curve("edge.crv"), false, false, {}},
        {Curve("bare.crv"), true, false, {}},
        {Curve(longName + ".crv"), true, false, {refused}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = window_record(translation_matrix(0, 0, 0));
        record.frame_set.boundary.Set(c.curve);
        record.frame_set.boundary_stop = 2;
        record.frame_set.z1 = -7;
        record.type = 301;
        Load(record);
        EXPECT_EQ(Field(34)->text, std::string(path_part(c.curve.c_str(), 3))) << c.curve;
        if (!c.takeView) SetStatus(Field(33), 0, ZSTATUS_SELECTED);
        ClearErrors();
        TOOLPATH_RECORD stored = record;
        popup.Information(PGA_STORE, &stored);
        EXPECT_EQ(errors(), c.said) << c.curve;
        // The curve and its condition are stored in every case, even when the view's name is
        // refused: the error concerns the view alone.
        EXPECT_EQ(stored.frame_set.boundary.Text(), c.curve);
        EXPECT_EQ(stored.frame_set.boundary_stop, 2);
        EXPECT_EQ(stored.frame_set.view_mode, c.switched ? 2 : 1) << c.curve;
        EXPECT_EQ(stored.frame_set.ViewName(), c.switched ? "edge" : "") << c.curve;
        EXPECT_FLOAT_EQ(stored.frame_set.Matrix()[14], c.switched ? 30 : 0) << c.curve;
        EXPECT_FLOAT_EQ(stored.frame_set.z1, -7) << c.curve;
        EXPECT_FLOAT_EQ(stored.frame_set.z2, c.switched ? 6 : 0) << c.curve;
    }
}

TEST_F(BoundaryPopup, TheTypeAndTheCurveSetTheStoppingConditions) {
    const std::string curve = Curve("b.crv");
    const struct {
        int type;
        const char* curve;
        // Going by the summaries, 1 is on, 3 is outside and 4 is touching. 9 is no condition at
        // all, and for it the group is hidden and the summary names only the curve.
        int stop;
        // Disabled does not by itself mean replaced. Type 201 turns 3 into 1, the one condition it
        // leaves enabled, but 601 keeps its 3 and 204 its 4 although those are disabled. The
        // unknown 9 becomes 1, and without a curve 5 is stored.
        int stored;                  // the condition stored back
        std::vector<bool> disabled;  // on, inside, outside, touch
        bool groupShown;
        const char* summary;
    } cases[] = {
        {301, "b.crv", 4, 4, {false, false, false, false}, true, "b.crv (touching)"},
        {204, "b.crv", 4, 4, {false, false, false, true}, true, "b.crv (touching)"},
        {201, "b.crv", 3, 1, {false, true, true, true}, true, "b.crv (on)"},
        {601, "b.crv", 3, 3, {false, true, true, true}, true, "b.crv (outside)"},
        {201, "", 1, 5, {true, true, true, true}, false, "(none)"},
        {204, "b.crv", 9, 1, {false, false, false, true}, false, "b.crv"},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        // The case's name only tells whether there is a curve; the record gets the full path of
        // the file.
        record.frame_set.boundary.Set(*c.curve ? curve : "");
        record.frame_set.boundary_stop = c.stop;
        Load(record);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(PG::IsDisabled(Field(24 + i)) != 0, c.disabled[static_cast<std::size_t>(i)])
                << c.type << " " << i;
        EXPECT_EQ(Shown(21), c.groupShown) << c.type;
        EXPECT_EQ(Group().Summary(), c.summary) << c.type;
        EXPECT_EQ(Shown(33), *c.curve != 0) << "the view switch only with a curve";
        TOOLPATH_RECORD stored = record;
        // The pointer dates from before the first load, so the switch can be set even in the case
        // without a curve, where it is no longer in the popup.
        SetStatus(Field(33), 0, ZSTATUS_SELECTED);
        popup.Information(PGA_STORE, &stored);
        EXPECT_EQ(stored.frame_set.boundary_stop, c.stored) << c.type << " " << c.stop;
    }
}

TEST_F(BoundaryPopup, ACurveTheBoxDoesNotListIsKeptUntilAnotherIsChosen) {
    // Written outside the wz directory, so the box does not find this curve among those of the
    // zone.
    const std::string elsewhere = root.write("other/far.crv", testkit::points_record(22, {{0, 0, 0}, {1, 0, 0}}));
    Curve("near.crv");
    TOOLPATH_RECORD record;
    record.type = 301;
    record.frame_set.boundary.Set(elsewhere);
    record.frame_set.boundary_stop = 1;
    Load(record);
    auto* curves = dynamic_cast<DTUI_IMPORTED_CURVE*>(Field(34));
    ASSERT_NE(curves, nullptr);
    ASSERT_NE(curves->CurrentEntry(), nullptr);
    EXPECT_EQ(curves->CurrentEntry()->text, "far.crv") << "shown as the box's choice";
    // Loaded a second time without a reset in between: the entry added for the foreign curve must
    // be found again and not added twice.
    popup.Information(PGA_LOAD, &record);
    EXPECT_EQ(curves->ItemCount(), 3) << "(none), near.crv and far.crv, once";
    TOOLPATH_RECORD stored = record;
    popup.Information(PGA_STORE, &stored);
    // The box shows only far.crv, but the store has to give back the whole path, or the record
    // would lose a curve that lies in another directory.
    EXPECT_EQ(stored.frame_set.boundary.Text(), elsewhere);
    EXPECT_EQ(stored.frame_set.boundary_stop, 1);

    // Removed, it is gone.
    Group().Action(PGA_CHANGED, Field(12));
    // Removing the curve also resets the condition to 5, the value for no boundary.
    popup.Information(PGA_STORE, &stored);
    EXPECT_EQ(stored.frame_set.boundary.Text(), "");
    EXPECT_EQ(stored.frame_set.boundary_stop, 5);
}

TEST_F(BoundaryPopup, TheBoundaryMayNotBeTheDriveCurve) {
    const std::string curve = Curve("b.crv");
    const struct {
        // The refusal needs all of these together: type 305, stepvar 1, a condition other than 5
        // and the same file. Each accepted case changes exactly one of them.
        int type, stepvar, stop;
        const char* drive;
        bool refused;
    } cases[] = {
        {305, 1, 1, "b.crv", true}, {305, 2, 1, "b.crv", false}, {305, 1, 5, "b.crv", false},
        {304, 1, 1, "b.crv", false}, {305, 1, 1, "c.crv", false},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.stepvar = c.stepvar;
        record.frame_set.boundary.Set(curve);
        record.frame_set.boundary_stop = c.stop;
        // The drive curve is given as a full path like the boundary, so b.crv names the same file
        // in both places.
        record.drive_curve.Set(zone() + c.drive);
        Load(record);
        ClearErrors();
        popup.Information(PGA_VALIDATE, &record);
        EXPECT_EQ(errors(), c.refused ? std::vector<std::string>{"The boundary curve is the drive curve. "
                                                                 "@BCRV_C_CURVE_NAME"}
                                      : std::vector<std::string>{})
            << c.type << " " << c.stepvar << " " << c.stop << " " << c.drive;
    }
}

}  // namespace
