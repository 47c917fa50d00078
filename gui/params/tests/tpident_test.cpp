// The toolpath identity and type groups in their shipped windows: the operation window GENERAL,
// its page SPECIFIQUE and the type popup PWIN_TOOLPATH_TYPE.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/params/tpwindow.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "groupdrive.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using namespace groupdrive;


// Loads toolpath records into the parameter windows and checks what the groups show, which
// controls they enable and what they write back. The usual path is Edit to load a record, a look
// at the buttons or a change of their status, then Stored, which returns its second argument with
// the window's values written over it. Where clicks and typing matter, the window is put on the
// screen, input is lined up on env.input, and env.Play() carries it out before the results are
// read. Several tests load one window repeatedly, so a load must also undo what the previous one
// left behind.
struct Identity : paramtest::ParamTest {};

// The type popup and its group.
struct TypeWindow {
    // Built together with the TypeWindow object, so a test that sets a TVK_MENU switch has to do
    // so before declaring its TypeWindow.
    TpParametersWindow window{"PWIN_TOOLPATH_TYPE"};
    // The cast to a reference throws std::bad_cast if the group has another class, so a wrong
    // handler ends the test instead of giving a null pointer.
    PG& group() { return dynamic_cast<PG&>(*window.Get(std::string("G_TOOLPATH_TYPE"))); }
    UI_WINDOW_OBJECT* button(const char* name) { return window.Get(std::string(name)); }
    // The names of the selected type buttons.
    std::vector<std::string> SelectedButtons() {
        std::vector<std::string> names;
        // The predicate collects names on the side and returns false for every object, so the
        // search does not settle on the first selected button. A comparison with a one-name vector
        // therefore also proves that no second button is selected.
        window.Find([&](const UI_WINDOW_OBJECT& o) {
            if (o.searchID == PGT_BUTTON && (o.woStatus & WOS_SELECTED)) names.push_back(o.stringID);
            return false;
        });
        return names;
    }
};

// Fields other than these three keep the values of a newly constructed TOOLPATH_RECORD.
TOOLPATH_RECORD toolpath(int type, int stockType = 0, int stepvar = 0) {
    TOOLPATH_RECORD record;
    record.type = type;
    record.stock_model.type = stockType;
    record.stepvar = stepvar;
    return record;
}

TEST_F(Identity, EveryFieldOfTheseGroupsIsInItsShippedWindowWithItsClass) {
    for (const char* name : {"GENERAL", "SPECIFIQUE", "PWIN_TOOLPATH_TYPE", "PWIN_CUTTER_EXTRA", "PWIN_FEEDRATES",
                             "PWIN_REFERENCE_CUTTER", "PWIN_DIRECTION", "PWIN_MACHINING_METHOD", "PWIN_MILLING_CYCLE"}) {
        // The capture has to exist before the window is constructed, because the lines of interest
        // are written while the window loads.
        PgDebugCapture debug;
        TpParametersWindow window(name);
        // An ASSERT leaves the whole test, so the names after a window that cannot be read are not
        // tried.
        ASSERT_EQ(window.woStatus & WOS_READ_ERROR, 0u) << name;
        // Every group has its handler: the windows load without a word.
        EXPECT_EQ(debug.Lines(), std::vector<std::string>{}) << name;
    }
}

TEST_F(Identity, TheTypeWindowIsBoundWholeAndTitledByTheTypeTexts) {
    PgDebugCapture debug;
    TypeWindow type;
    ASSERT_EQ(type.window.woStatus & WOS_READ_ERROR, 0u);
    EXPECT_EQ(debug.Lines(), std::vector<std::string>{});
    EXPECT_EQ(type.button("TPTROUGH_PARALLEL")->text, "Z-level roughing");
    EXPECT_EQ(type.button("TPTFINISH_DRIVE_2D")->text, "Constant-Z finishing, 2D step");
    EXPECT_EQ(type.window.Get(std::string("G_TPT_CURVES"))->text, "Curves and holes");
    // The default installation offers plunge roughing, not jet roughing.
    EXPECT_TRUE(Shown(type.button("TPTROUGH_PLUNGE")));
    EXPECT_FALSE(Shown(type.button("TPTROUGH_JET")));
}

TEST_F(Identity, ALoadedTypeSelectsItsButtonAndIsStoredBack) {
    // The last three numbers are the record after storing, which can differ from the one loaded.
    // Type 305 with stepvar 0 selects the 3D button and comes back with stepvar 2; type 204 with
    // stock type 0 selects the block button and comes back with stock type 1.
    const struct {
        TOOLPATH_RECORD record;
        const char* button;  // null: none
        int type, stockType, stepvar;
    } cases[] = {
        {toolpath(503), "TPTREM_PLANAR", 503, 0, 0},
        {toolpath(504), "TPTREM_PLANAR", 504, 0, 0},
        {toolpath(502), "TPTREM_PLANAR", 502, 0, 0},
        {toolpath(305, 0, 1), "TPTFINISH_DRIVE_2D", 305, 0, 1},
        {toolpath(305, 0, 2), "TPTFINISH_DRIVE_3D", 305, 0, 2},
        {toolpath(305, 0, 0), "TPTFINISH_DRIVE_3D", 305, 0, 2},
        {toolpath(204, 3), "TPTROUGH_REMACHINE", 204, 3, 0},
        {toolpath(204, 2), "TPTROUGH_CONTOUR_CASTING", 204, 2, 0},
        {toolpath(204, 1), "TPTROUGH_CONTOUR_BLOCK", 204, 1, 0},
        {toolpath(204, 0), "TPTROUGH_CONTOUR_BLOCK", 204, 1, 0},
        {toolpath(206), "TPTROUGH_PLUNGE", 206, 0, 0},
        {toolpath(205), "TPTROUGH_FLAT_SURFACES", 205, 0, 0},
        {toolpath(771), "TPTCURVE_BORING", 771, 0, 0},
        // A type no button stands for is kept as it is.
        {toolpath(999), nullptr, 999, 0, 0},
    };
    // One window serves all the cases in turn, so each load must clear the selection before it:
    // type 999 follows type 771 and must leave no button selected.
    TypeWindow type;
    for (const auto& c : cases) {
        // Edit gets a copy, so the case's own record is still as given when Stored starts from it
        // below.
        TOOLPATH_RECORD record = c.record;
        Edit(type.window, record);
        const std::vector<std::string> expected = c.button ? std::vector<std::string>{c.button}
                                                           : std::vector<std::string>{};
        EXPECT_EQ(type.SelectedButtons(), expected) << c.record.type;
        // The case's record is also the one stored into, so type 999 survives only if the group
        // writes nothing of its own over it.
        const TOOLPATH_RECORD stored = Stored(type.window, c.record);
        EXPECT_EQ(stored.type, c.type) << c.record.type;
        EXPECT_EQ(stored.stock_model.type, c.stockType) << c.record.type;
        EXPECT_EQ(stored.stepvar, c.stepvar) << c.record.type;
        // Information hands its answer back as an untyped pointer; for PGA_SUMMARY it is a C
        // string, copied here into a std::string for the comparison.
        const std::string summary = static_cast<const char*>(type.window.Information(PGA_SUMMARY, nullptr));
        EXPECT_EQ(summary, c.button ? type.button(c.button)->text : "TpType 999 not recognised.\n") << c.record.type;
    }
}

TEST_F(Identity, PlanarRemachiningStartsPlainAfterAnotherType) {
    TypeWindow type;
    // The order of the loads matters: 504 is a composite variant of planar remachining, and 301
    // comes after it in the same window.
    TOOLPATH_RECORD composite = toolpath(504), finishing = toolpath(301);
    Edit(type.window, composite);
    Edit(type.window, finishing);
    // Setting the button's status does not by itself run the group's handling of a change, so
    // PGA_CHANGED is sent explicitly afterwards.
    SetFieldStatusInGroup(type.button("TPTREM_PLANAR"), &type.window, 1);
    type.group().Action(PGA_CHANGED, type.button("TPTREM_PLANAR"));
    // The result is the plain 502; the 504 of the first load must not be remembered when the
    // planar button is chosen again.
    EXPECT_EQ(Stored(type.window, finishing).type, 502);
}

TEST_F(Identity, TheSwitchesOfTheTypeButtons) {
    // A null stands for the default behaviour: the first row still hides jet roughing and uses 205
    // for flat surfaces, and the second still shows plunge roughing.
    const struct {
        const char* plunge;   // TVK_MENU_EPL
        const char* jet;      // TVK_MENU_EBCJET
        const char* flats;    // TVK_MENU_NEW_FLATS
        bool plungeShown, jetShown;
        int flatsCode;
    } cases[] = {
        {"off", nullptr, nullptr, false, false, 205},
        {nullptr, "on", "on", true, true, 209},
    };
    for (const auto& c : cases) {
        // The switches are declared before the window, so they are in place while it is built, and
        // as locals they are destroyed after it at the end of each pass.
        testkit::ScopedEnv plunge("TVK_MENU_EPL", c.plunge), jet("TVK_MENU_EBCJET", c.jet),
            flats("TVK_MENU_NEW_FLATS", c.flats);
        TypeWindow type;
        EXPECT_EQ(Shown(type.button("TPTROUGH_PLUNGE")), c.plungeShown) << c.flatsCode;
        EXPECT_EQ(Shown(type.button("TPTROUGH_JET")), c.jetShown) << c.flatsCode;
        // A hidden plunge button still stands for its type.
        TOOLPATH_RECORD plunging = toolpath(206);
        Edit(type.window, plunging);
        EXPECT_STREQ(static_cast<const char*>(type.window.Information(PGA_SUMMARY, nullptr)), "Plunge roughing");
        EXPECT_EQ(Stored(type.window, plunging).type, 206);

        // The same flat surfaces button stands for type 205 or 209, depending on the switch.
        TOOLPATH_RECORD flat = toolpath(c.flatsCode);
        Edit(type.window, flat);
        EXPECT_EQ(type.SelectedButtons(), std::vector<std::string>{"TPTROUGH_FLAT_SURFACES"}) << c.flatsCode;
        EXPECT_EQ(Stored(type.window, flat).type, c.flatsCode);
    }
}

TEST_F(Identity, WithTheNewFlatsAnOldFlatsToolpathKeepsItsTypeOutsideAChangeMask) {
    testkit::ScopedEnv flats("TVK_MENU_NEW_FLATS", "on");
    TypeWindow type;
    // With the switch on, the flat surfaces button stands for 209, so 205 matches no button. A
    // normal edit then keeps 205, while a multiple edit stores the wildcard because nothing is
    // chosen.
    const struct {
        int mode;
        int stored;
    } cases[] = {{EDIT_MODE_NORMAL, 205}, {MULTIPLE_EDIT, kWildcardCode}};
    for (const auto& c : cases) {
        TOOLPATH_RECORD old = toolpath(205);
        Edit(type.window, old, c.mode);
        EXPECT_EQ(type.SelectedButtons(), std::vector<std::string>{});
        EXPECT_EQ(Stored(type.window, old).type, c.stored) << c.mode;
    }
}

TEST_F(Identity, APartGeometryOfCurvesOffersTheCurveTypesOnly) {
    TestZone zone;
    ZPROJECT& project = zone.project;
    // The loop below dereferences this pointer, so the test stops here if the project has no part
    // geometry.
    ASSERT_NE(project.PartGeometry(), nullptr);
    TypeWindow type;
    // The restricted case comes first, so the second pass also proves that a later load enables
    // the other groups again.
    const struct {
        int cn;
        bool othersEnabled;
    } cases[] = {{1, false}, {0, true}};
    for (const auto& c : cases) {
        // The window already exists at this point, so the load that follows has to pick up the new
        // value.
        project.PartGeometry()->zone_integer = c.cn;
        TOOLPATH_RECORD engraving = toolpath(710);
        Edit(type.window, engraving);
        for (const char* group : {"G_TPT_ROUGH", "G_TPT_FINISH", "G_TPT_OPTI", "G_TPT_REMACHINE", "G_TPT_CONTOURING"})
            EXPECT_EQ(Disabled(type.window.Get(std::string(group))), !c.othersEnabled) << group << c.cn;
        EXPECT_FALSE(Disabled(type.window.Get(std::string("G_TPT_CURVES"))));
        EXPECT_EQ(type.SelectedButtons(), std::vector<std::string>{"TPTCURVE_ENGRAVING"});
        EXPECT_FALSE(Disabled(type.button("TPTCURVE_ENGRAVING")));
    }
}

// The identity window on the screen with a toolpath loaded.
struct OnScreen {
    // The window member is built before this body runs; the record is loaded into it before it
    // goes on the screen.
    explicit OnScreen(Identity& test, TOOLPATH_RECORD given) : env(test.env), record(std::move(given)) {
        Edit(window, record);
        env.windows.Add(&window);
    }
    // The window is registered by address, so it has to be taken off before its own destructor
    // runs.
    ~OnScreen() { env.windows.Subtract(&window); }
    // The level comes back packed in a pointer, and pg_int turns it into a number.
    int Level() { return pg_int(window.Information(PGA_GET_LEVEL, nullptr)); }
    POPUP_BUTTON& typeButton() { return dynamic_cast<POPUP_BUTTON&>(*window.Get(283)); }
    // The popup window belongs to the type button and can be reached before the button has ever
    // been clicked.
    TpParametersWindow& popup() { return *typeButton().Window(); }

    zkit::harness::KitTestEnv<>& env;
    TOOLPATH_RECORD record;
    TpParametersWindow window{"GENERAL"};
};

TEST_F(Identity, ACommentChangeIsLevelTwoAndATypeChosenInThePopupLevelFour) {
    OnScreen edit(*this, toolpath(201));
    EXPECT_EQ(edit.typeButton().text, "Z-level roughing") << "the popup's summary";
    UI_WINDOW_OBJECT* comment = edit.window.Get(82);
    // These calls only line up the input; the record changes when Play runs, with Enter finishing
    // the entry.
    env.input.Click(*comment).Type("Top").Key(K_ENTER);
    env.Play();
    EXPECT_EQ(edit.window.WorkingRecord().comment, "Top");
    EXPECT_EQ(edit.Level(), CHANGE_LEVEL_TEXT);

    // A button of another type group: one button stays chosen over the six groups.
    std::vector<std::string> chosen;
    UI_WINDOW_OBJECT* spiral = edit.popup().Get(std::string("TPTFINISH_SPIRAL"));
    // The Do step runs during Play, between the click on the spiral button and the click on object
    // 1, so it sees the selection while the popup is still in use. It fills chosen by reference,
    // which is why chosen is read only after Play.
    env.input.Click(edit.typeButton()).Click(*spiral).Do([&] {
        edit.popup().Find([&](const UI_WINDOW_OBJECT& o) {
            if (o.searchID == PGT_BUTTON && (o.woStatus & WOS_SELECTED)) chosen.push_back(o.stringID);
            return false;
        });
    });
    env.input.Click(*edit.popup().Get(1));
    env.Play();
    EXPECT_EQ(chosen, std::vector<std::string>{"TPTFINISH_SPIRAL"});
    EXPECT_EQ(edit.window.WorkingRecord().type, 306);
    EXPECT_EQ(edit.typeButton().text, "Spiral finishing");
    // The earlier comment change is still in this window, and the type change raises the level
    // from text to compute.
    EXPECT_EQ(edit.Level(), CHANGE_LEVEL_COMPUTE);
}

TEST_F(Identity, AMaskAppliedToAToolpathKeepsWhatOthersSet) {
    TpParametersWindow window("GENERAL");
    TOOLPATH_RECORD own = toolpath(201);
    own.more_option1 = 1;
    own.more_option2 = 1;
    own.SetSubToolpath(1);
    own.details_value = UNIT_VALUE(75.0f);
    Edit(window, own);
    TPD_MASK mask;
    mask.more_option1 = 0;
    mask.more_option2 = 0;
    mask.details_value = UNIT_VALUE(1.0f);
    // The mode is switched and the mask loaded directly, without another Edit, so that the mask
    // lands on top of the values of own already held by the window.
    SetMode(window, EDIT_MODE_APPLY_MASK);
    window.Information(PGA_LOAD, &mask);
    // The target is a new record, so the kept values must be written by the window and cannot be
    // left over from own. The mask's 0, 0 and 1.0 must not replace 1, 1 and 75.
    TOOLPATH_RECORD stored;
    window.Information(PGA_STORE, &stored);
    EXPECT_EQ(stored.more_option1, 1);
    EXPECT_EQ(stored.more_option2, 1);
    EXPECT_EQ(stored.IsSubToolpath(), 1);
    EXPECT_FLOAT_EQ(stored.details_value.Float(), 75.0f);
}

TEST_F(Identity, AChangeMaskOrASubToolpathCannotChangeTheType) {
    TpParametersWindow window("GENERAL");
    TPD_MASK mask;
    Edit(window, mask, MULTIPLE_EDIT);
    auto& typeButton = dynamic_cast<POPUP_BUTTON&>(*window.Get(283));
    EXPECT_TRUE(Disabled(&typeButton));
    EXPECT_EQ(typeButton.text, "Not applicable");
    EXPECT_STREQ(static_cast<const char*>(typeButton.Window()->Information(PGA_SUMMARY, nullptr)), "**");
    // These are the direction, method and cycle buttons. A mask has no single type to rule them
    // out, so all three stay enabled.
    for (int number : {267, 286, 259}) EXPECT_FALSE(Disabled(window.Get(number))) << number;
    EXPECT_EQ(window.Get(119)->text, "**");

    TOOLPATH_RECORD sub = toolpath(201);
    sub.SetSubToolpath(1);
    Edit(window, sub);
    EXPECT_TRUE(Disabled(&typeButton));
    TOOLPATH_RECORD plain = toolpath(201);
    // A plain toolpath is loaded last to prove that the disabled state of the two loads before it
    // does not stick.
    Edit(window, plain);
    EXPECT_FALSE(Disabled(&typeButton));
}

TEST_F(Identity, TheOptionWindowsThatApplyToAType) {
    // The stock type counts as well as the type: 204 with stock type 1 offers all three windows,
    // with stock type 2 only the method.
    const struct {
        TOOLPATH_RECORD record;
        bool direction, method, cycle;  // enabled
    } cases[] = {
        {toolpath(201), true, false, true},
        {toolpath(204, 1), true, true, true},
        {toolpath(204, 2), false, true, false},
        {toolpath(301), true, false, true},
        {toolpath(305), false, true, false},
        {toolpath(710), false, false, false},
        {toolpath(773), true, false, true},
    };
    TpParametersWindow window("GENERAL");
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = c.record;
        Edit(window, record);
        EXPECT_EQ(!Disabled(window.Get(267)), c.direction) << record.type;
        EXPECT_EQ(!Disabled(window.Get(286)), c.method) << record.type;
        EXPECT_EQ(!Disabled(window.Get(259)), c.cycle) << record.type;
    }
    // With this pattern the angle and direction do not survive: 30 and 2 are stored as 0 and 1.
    // The raster record below keeps its 30 and 1.
    TOOLPATH_RECORD pocket = toolpath(204, 1);
    pocket.mpat = 4;
    pocket.mangle = UNIT_VALUE(30.0f);
    pocket.mdir = 2;
    TOOLPATH_RECORD raster = toolpath(301);
    raster.mangle = UNIT_VALUE(30.0f);
    raster.mdir = 1;  // at an angle from X, which the direction group keeps as it is
    for (TOOLPATH_RECORD* record : {&pocket, &raster}) {
        Edit(window, *record);
        const TOOLPATH_RECORD stored = Stored(window, *record);
        // The loop runs over pointers, so the address tells which of the two records is at hand
        // and which angle to expect.
        EXPECT_FLOAT_EQ(stored.mangle.Float(), record == &pocket ? 0.0f : 30.0f) << record->type;
        EXPECT_EQ(stored.mdir, 1) << record->type;
    }
}

TEST_F(Identity, TheCompositeVariantsOfPlanarRemachining) {
    // The two check marks together make the type: neither gives 502, generate alone 503, both 504.
    // Optimise is enabled only while generate is selected.
    const struct {
        int type;
        bool generate, optimise, optimiseEnabled;
    } loads[] = {{502, false, false, false}, {503, true, false, true}, {504, true, true, true}};
    TpParametersWindow window("GENERAL");
    UI_WINDOW_OBJECT* generate = window.Get(382);
    UI_WINDOW_OBJECT* optimise = window.Get(383);
    for (const auto& l : loads) {
        TOOLPATH_RECORD record = toolpath(l.type);
        Edit(window, record);
        EXPECT_EQ(Selected(generate), l.generate) << l.type;
        EXPECT_EQ(Selected(optimise), l.optimise) << l.type;
        EXPECT_EQ(!Disabled(optimise), l.optimiseEnabled) << l.type;
        EXPECT_EQ(Stored(window, record).type, l.type);
    }
    // Without the composite toolpath there is nothing to optimise.
    SetStatus(generate, 0, ZSTATUS_SELECTED);
    SetStatus(optimise, ZSTATUS_SELECTED, ZSTATUS_SELECTED);
    EXPECT_EQ(Stored(window, toolpath(504)).type, 502);
    // The group stands with every toolpath and changes the type of planar remachining only.
    TOOLPATH_RECORD finishing = toolpath(301);
    Edit(window, finishing);
    SetStatus(generate, ZSTATUS_SELECTED, ZSTATUS_SELECTED);
    EXPECT_EQ(Stored(window, finishing).type, 301);
}

TEST_F(Identity, InvertStockAndUseShowAndStoreTheirValues) {
    TpParametersWindow window("GENERAL");
    TpParametersWindow page("SPECIFIQUE");
    // In the last row a block, type 1, is shown with the casting button selected, but that
    // selection must not be stored: the type stays 1.
    const struct {
        int invert, stockType, used;
        int shownStockType;  // 3 stock model, 2 casting
        int storedFrom;      // the stock type of the record stored into
        int storedStockType;
        const char* usedText;
    } cases[] = {
        {1, 3, 1, 3, 2, 3, "Yes"},
        {0, 2, 0, 2, 3, 2, "No"},
        // A block is not the stock group's to change.
        {0, 1, 0, 2, 1, 1, "No"},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = toolpath(204, c.stockType);
        record.invert_option = c.invert;
        record.more_option1 = c.used;
        // The record goes into both windows because its fields are split between them: the
        // inversion is on the page, the stock choice and the use in GENERAL.
        Edit(window, record);
        Edit(page, record);
        EXPECT_EQ(Selected(page.Get(312)), c.invert != 0);
        EXPECT_EQ(Selected(window.Get(385)), c.shownStockType == 3);
        EXPECT_EQ(Selected(window.Get(386)), c.shownStockType == 2);
        EXPECT_EQ(window.Get(119)->text, c.usedText);
        // In the first two rows the target holds the other stock type, 2 against 3 and 3 against
        // 2, so the right result can only come from an actual write.
        const TOOLPATH_RECORD stored = Stored(window, toolpath(204, c.storedFrom));
        EXPECT_EQ(Stored(page, TOOLPATH_RECORD()).invert_option, c.invert);
        EXPECT_EQ(stored.stock_model.type, c.storedStockType) << c.stockType;
        EXPECT_EQ(stored.more_option1, c.used);
    }
    // The use is shown only: a change of it is no change.
    PG& more = dynamic_cast<PG&>(*window.Get(std::string("G_TOOLPATH_MORE")));
    // The level is cleared first, so what GetLevel returns below comes from this one change.
    more.Information(PGA_RESET, nullptr);
    Change(more, window.Get(119));
    EXPECT_EQ(more.GetLevel(), CHANGE_LEVEL_NONE);
}

TEST_F(Identity, AToolpathWithoutTypeIsRefused) {
    TpParametersWindow window("GENERAL");
    TOOLPATH_RECORD record = toolpath(0);
    record.cutter.body = UNIT_VALUE(5.0f);
    Edit(window, record);
    // The whole list is compared, so the missing type must be the only complaint about this
    // record.
    EXPECT_EQ(Validate(window), std::vector<std::string>{"The toolpath's type is not chosen."});
    // Guards the two dereferences below, which also tie the error to the type button, object 283.
    ASSERT_NE(input_error_list().First(), nullptr);
    EXPECT_EQ(input_error_list().First()->fields.front(), window.Get(283));
    EXPECT_EQ(input_error_list().First()->severity, SEVERITY_ERROR);
}

}  // namespace
