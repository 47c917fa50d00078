// The curve and entry-point groups on the type page SPECIFIQUE, in a work zone whose data
// directory holds the curves.
#include "gui/params/curves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/params/dataedit.h"
#include "gui/params/inputerr.h"
#include "gui/params/tpwindow.h"
#include "gui/params/wop.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/znctools.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "paramtest.h"
#include "typecases.h"

namespace {

using namespace zkit;

// Greying is a flag in woFlags, whereas selection below is a bit of woStatus; the two are
// independent, and a field can be both. Neither helper accepts a null field.
bool greyed(const UI_WINDOW_OBJECT* field) { return field->woFlags & WOF_NON_SELECTABLE; }
bool selected(const UI_WINDOW_OBJECT* field) { return field->woStatus & WOS_SELECTED; }

// The texts are copied in list order, so the result outlives a later ClearErrors. Callers compare
// whole vectors, which makes the number and the order of the errors part of what is checked.
std::vector<std::string> error_texts() {
    std::vector<std::string> texts;
    for (INPUT_ERROR* e = input_error_list().First(); e; e = e->Next()) texts.push_back(e->text);
    return texts;
}

// A text that cannot be read is reported as a failure, but the list is still returned and the test
// goes on. The tests compare points through Write on both sides, so they do not depend on how
// numbers are formatted.
LINE_VALUE_LIST points_of(const char* text) {
    LINE_VALUE_LIST list;
    EXPECT_EQ(list.Read(text), 0) << text;
    return list;
}

// These groups on the page.
constexpr const char* kGroups[] = {
    "G_DRIVE_CURVE",  "G_DRIVE_CURVE_2",     "G_CURVE_TO_MACHINE",   "G_BETWEEN_CURVES",
    "G_ENTRY_POINTS", "G_ENTRY_POINTS_EDIT", "G_CURVE_OR_ENTRY_PTS", "G_CURVE_MACH_OPTIONS",
};

// Edit, Store and Validate act on the record they are handed, while clicks and choices played into
// the window act on its own working record. A test has to look at the record that its action
// changed.
struct Curves : paramtest::ParamTest {
    Curves() {
        // The configuration is loaded before the window is built, which is why the window is a
        // pointer filled here and not a plain member.
        zcfg_dbase().Load("menu97.cfg");
        window = std::make_unique<TpParametersWindow>("SPECIFIQUE");
    }
    ~Curves() override {
        // Members are destroyed only after this body has run, so the window is dropped by hand
        // first. Otherwise it would still be alive while the current project is cleared and the
        // configuration reset. The project is a member too, and must stop being the current one
        // before it goes.
        window.reset();
        SetCurrentProject(nullptr);
        reset_zcfg_dbase_for_tests();
    }

    // A work zone (or a series) made current, its data directory holding the curves.
    ZPROJECT& Zone(int mode = ZPROJECT_WORKZONE) {
        // The counter is shared by both modes, so a second call never lands in an earlier
        // directory: a zone, a zone and a series give wz1, wz2 and series3. The closing slash is
        // needed, as file names are appended directly. A test calling this again closes the
        // project first.
        const std::string dir = root.file((mode == ZPROJECT_SERIES ? "series" : "wz") + std::to_string(++zones_)) + "/";
        EXPECT_EQ(project.Create(dir.c_str(), mode), 0);
        for (const char* name : {"a.ccv", "b.crv", "notes.txt"}) testkit::write_file(dir + name, "x");
        // The project becomes current only once its files are written, so whatever reads the
        // directory of the current project finds the curves there.
        SetCurrentProject(&project);
        return project;
    }
    std::string Dir() const { return project.Details().Directory(); }

    // The name must be one of the window's groups. The cast is to a reference, so an object of
    // another class throws instead of giving null; Box and Points work the same way.
    PG& Group(const char* name) { return dynamic_cast<PG&>(*window->Get(std::string(name))); }
    ZoneFileComboBox& Box(const char* group, int number) {
        return dynamic_cast<ZoneFileComboBox&>(*Group(group).Get(number));
    }
    DTUI_POINTS& Points() { return dynamic_cast<DTUI_POINTS&>(*Group("G_ENTRY_POINTS").Get(170)); }
    // The window reset and loaded as an edit begins.
    void Edit(TOOLPATH_RECORD& record) {
        // The reset comes first so that nothing of the previous record stays on show. Tests that
        // apply a mask send PGA_LOAD alone instead, because there the values already shown have to
        // remain.
        window->Information(PGA_RESET, nullptr);
        window->Information(PGA_LOAD, &record);
    }
    // The page's other groups are not these tests' business: only these groups store and check.
    void Store(TOOLPATH_RECORD& record) {
        for (const char* name : kGroups) Group(name).Action(PGA_STORE, &record);
    }
    // The errors of the validation whose texts hold the part.
    std::vector<std::string> Validate(TOOLPATH_RECORD& record, const std::string& part) {
        // Errors are cleared before the store, so those raised while storing count as well. All
        // the groups store before the first one validates, and so no check sees a half-filled
        // record. Only then are the texts narrowed to those holding the part, which is compared
        // with case.
        ClearErrors();
        Store(record);
        for (const char* name : kGroups) Group(name).Action(PGA_VALIDATE, &record);
        std::vector<std::string> errors = error_texts();
        std::erase_if(errors, [&](const std::string& e) { return e.find(part) == std::string::npos; });
        return errors;
    }
    // The entry showing the text, or the one of a file of that name.
    UI_WINDOW_OBJECT* Entry(ZoneFileComboBox& box, const std::string& shown) {
        for (auto* e = box.List().First(); e; e = static_cast<UI_WINDOW_OBJECT*>(e->Next())) {
            // The slash in the comparison makes the whole file name count: asking for b.crv does
            // not match a path ending in a*b.crv. The first match wins, and null means that the
            // box has no such entry.
            const std::string& file = dynamic_cast<ZoneFileItem&>(*e).FileName();
            if (e->text == shown || (file.size() > shown.size() && file.ends_with("/" + shown))) return e;
        }
        return nullptr;
    }

    testkit::ScopedEnv tvkzone{"TVKZONE", nullptr};
    // The directory is declared before the project, so it is destroyed after it and outlasts the
    // files the project works with.
    testkit::TempDir root;
    ZPROJECT project;
    std::unique_ptr<TpParametersWindow> window;

private:
    int zones_ = 0;
};

// Type 305 may go without curves, while the other three types ask for both. For 307 and 308 the
// two remove buttons are greyed as well, since a curve that is required cannot be taken away.
TEST_F(Curves, TheDriveCurvesAreChosenFromTheDataDirectoryAndRequiredButFor305) {
    Zone();
    const struct {
        int type;
        bool removeGreyed;
        std::vector<std::string> errors;
    } cases[] = {
        {304, false, {"No drive curve is chosen.", "No second drive curve is chosen."}},
        {305, false, {}},
        {307, true, {"No drive curve is chosen.", "No second drive curve is chosen."}},
        {308, true, {"No drive curve is chosen.", "No second drive curve is chosen."}},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.type;
        Edit(record);
        EXPECT_EQ(greyed(Group("G_DRIVE_CURVE").Get(280)), c.removeGreyed) << c.type;
        EXPECT_EQ(greyed(Group("G_DRIVE_CURVE_2").Get(394)), c.removeGreyed) << c.type;
        EXPECT_FALSE(greyed(Group("G_CURVE_TO_MACHINE").Get(354))) << "the curve to machine's stays";
        EXPECT_EQ(Validate(record, "drive curve"), c.errors) << c.type;
    }
    // A greyed box asks for nothing.
    TOOLPATH_RECORD record;
    record.type = 304;
    Edit(record);
    // The flag is set by hand after the load, on the first box only. The second box still reports
    // its missing curve, which shows that the exemption goes box by box.
    Box("G_DRIVE_CURVE", 370).woFlags |= WOF_NON_SELECTABLE;
    EXPECT_EQ(Validate(record, "drive curve"), std::vector<std::string>{"No second drive curve is chosen."});

    ZoneFileComboBox& box = Box("G_DRIVE_CURVE", 370);
    EXPECT_EQ(box.Directory(), Dir());
    // The files are crossed against their alphabetical order, b.crv first and a.ccv second, so
    // boxes that merely took the first entry or were swapped would be caught.
    record.drive_curve.Set(Dir() + "b.crv");
    record.drive_curve2.Set(Dir() + "a.ccv");
    Edit(record);
    EXPECT_EQ(box.text, "b.crv");
    EXPECT_EQ(Box("G_DRIVE_CURVE_2", 395).text, "a.ccv");
    // Storing into a fresh record proves that the full paths are rebuilt from the boxes, which
    // show bare file names, and are not left over from the record that was loaded.
    TOOLPATH_RECORD stored;
    Store(stored);
    EXPECT_EQ(stored.drive_curve.Text(), Dir() + "b.crv");
    EXPECT_EQ(stored.drive_curve2.Text(), Dir() + "a.ccv");
}

TEST_F(Curves, RemoveChoosesNoneAndRereadFindsNewCurvesKeepingTheChoice) {
    Zone();
    TOOLPATH_RECORD record;
    record.type = 304;
    record.drive_curve.Set(Dir() + "b.crv");
    Edit(record);
    // The buttons clicked below act on the window's working record, so the page is stored there
    // first, and it is that record that is checked after each click.
    Store(window->WorkingRecord());
    ZoneFileComboBox& box = Box("G_DRIVE_CURVE", 370);
    // The file is written after the load, so the box can know of it only by reading the directory
    // again.
    testkit::write_file(Dir() + "c.ccv", "x");
    env.windows.Add(window.get());
    env.input.Click(*Group("G_DRIVE_CURVE").Get(418));
    env.Play();
    EXPECT_NE(Entry(box, "c.ccv"), nullptr) << "read again";
    EXPECT_EQ(window->WorkingRecord().drive_curve.Text(), Dir() + "b.crv") << "still chosen";

    // The clicks are queued and run when Play is called. The window is taken off the list
    // afterwards because the fixture, not the list, owns it.
    env.input.Click(*Group("G_DRIVE_CURVE").Get(280));
    env.Play();
    env.windows.Subtract(window.get());
    EXPECT_EQ(window->WorkingRecord().drive_curve.Text(), "");
    EXPECT_EQ(box.text, "(none)");
}

TEST_F(Curves, ANameTheRecordCannotHoldIsRefusedAndTheOldOneKept) {
    Zone();
    // A directory still listed (patterns hold 383 characters) with a curve whose name makes a
    // path longer than the 611 characters held.
    std::string deep = root.str();
    while (deep.size() < 366) deep += "/" + std::string(10, 'd');
    std::filesystem::create_directories(deep);
    // The name is made to measure so that the path comes to 620 characters. With a directory of
    // 370 it is 245 letters and the four of the ending, 249, plus the slash. The directory is at
    // least 366 long, which keeps the name at 253 or less, within the 255 that common file systems
    // allow.
    const std::string longName = std::string(620 - deep.size() - 1 - 4, 'c') + ".crv";
    testkit::write_file(deep + "/" + longName, "x");
    // These two files need a file system that accepts * and ? in names.
    testkit::write_file(Dir() + "a*b.crv", "x");
    testkit::write_file(Dir() + "what?.ccv", "x");
    const struct {
        const char* directory;  // null: the zone's
        std::string shown;
        const char* error;
    } cases[] = {
        {nullptr, "a*b.crv", "A curve's file name may hold neither * nor ?."},
        {nullptr, "what?.ccv", "A curve's file name may hold neither * nor ?."},
        {deep.c_str(), longName, "The curve's file name is longer than a toolpath holds."},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = 304;
        record.drive_curve.Set(Dir() + "a.ccv");
        Edit(record);
        ZoneFileComboBox& box = Box("G_DRIVE_CURVE", 370);
        if (c.directory) {
            ASSERT_EQ(box.SetDirectory(c.directory), 0);
        }
        UI_WINDOW_OBJECT* entry = Entry(box, c.shown);
        ASSERT_NE(entry, nullptr) << c.shown;
        // The choice is stored at once, and refused.
        ClearErrors();
        // Choosing stores by itself, with no call to Store. The working record must therefore
        // still read a.ccv, the curve it had before the choice.
        box.Choose(entry);
        EXPECT_EQ(window->WorkingRecord().drive_curve.Text(), Dir() + "a.ccv") << c.shown;
        EXPECT_EQ(error_texts(), std::vector<std::string>{c.error}) << c.shown;
        ASSERT_NE(input_error_list().First(), nullptr);
        // The error points back at the box it came from, not only at its text.
        EXPECT_EQ(input_error_list().First()->fields[0], &box);
    }
}

TEST_F(Curves, AMaskKeepsItsUnsetCurve) {
    Zone();
    TPD_MASK mask;
    // The mode is set before the load, since the same empty mask is shown and stored according to
    // it, and put back only after the store. The errors are then read unfiltered: an unset curve
    // must raise none at all.
    SetEditMode(MULTIPLE_EDIT);
    Edit(mask);
    EXPECT_EQ(Box("G_DRIVE_CURVE", 370).text, "**");
    ClearErrors();
    Store(mask);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(mask.drive_curve.Text(), "**");
    EXPECT_EQ(mask.drive_curve2.Text(), "**");
    EXPECT_EQ(error_texts(), std::vector<std::string>{});
}

// Both conditions are needed: a work zone, and a part whose zone_integer is 0. A series with 0
// asks for nothing, nor does a work zone with 1.
TEST_F(Curves, TheCurveToMachineIsRequiredOfAWorkZoneWhosePartHasNoCnValue) {
    const struct {
        int mode;
        int cn;
        bool required;
    } cases[] = {{ZPROJECT_WORKZONE, 0, true}, {ZPROJECT_WORKZONE, 1, false}, {ZPROJECT_SERIES, 0, false}};
    for (const auto& c : cases) {
        // The one project object is used for all the rows, so it is closed before it is created
        // again, and the value of the part is set only on the newly made geometry.
        project.Close(nullptr);
        Zone(c.mode);
        ASSERT_NE(project.PartGeometry(), nullptr);
        project.PartGeometry()->zone_integer = c.cn;
        TOOLPATH_RECORD record;
        record.type = 710;
        Edit(record);
        EXPECT_EQ(Validate(record, "curve to machine").size(), c.required ? 1u : 0u) << c.mode << "/" << c.cn;
    }

    // A mask without a curve leaves the toolpath's.
    TOOLPATH_RECORD record;
    record.type = 710;
    record.drive_curve.Set(Dir() + "a.ccv");
    Edit(record);
    TPD_MASK mask;
    SetEditMode(EDIT_MODE_APPLY_MASK);
    // Only the load is sent, without the reset of Edit, so the toolpath's curve stays in the box
    // when the mask brings none, and the store writes it back.
    window->Information(PGA_LOAD, &mask);
    Store(record);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(record.drive_curve.Text(), Dir() + "a.ccv");
}

// --- entry points ---------------------------------------------------------------------------------

TEST_F(Curves, AnEntryPointEditThatChangesNothingKeepsTheLevel) {
    Zone();
    TOOLPATH_RECORD record;
    record.type = 204;
    // The choice has to be points here: with another choice set, the store drops the entry points,
    // as a test further down shows.
    record.curve_or_points_option = FPCDRV_POINTS;
    record.entry_points = points_of("1 2 3\n4 5 6\n");
    // The text shows every point, however short the field was made.
    UI_WINDOW_OBJECT* text = Group("G_ENTRY_POINTS_EDIT").Get(118);
    dynamic_cast<UIW_TEXT&>(*text).maxLength = 20;
    Edit(record);
    EXPECT_EQ(Points().text, "Entry points - 2");
    EXPECT_EQ(text->text, record.entry_points.Write());
    DTUI_POINTS& points = Points();
    env.windows.Add(window.get());
    // Confirmed as it was: no change.
    env.input.Click(points).Click(*points.Window().Get(1));
    env.Play();
    // Confirming the editor is not a change in itself. The level rises only if the points differ,
    // so opening and closing the window asks for no new computation.
    EXPECT_EQ(Group("G_ENTRY_POINTS").GetLevel(), CHANGE_LEVEL_NONE);
    // One point more.
    env.input.Click(points).Do([&] { points.SetEditorText("1 2 3\n4 5 6\n7 8 9\n"); }).Click(*points.Window().Get(1));
    env.Play();
    env.windows.Subtract(window.get());
    EXPECT_EQ(Group("G_ENTRY_POINTS").GetLevel(), CHANGE_LEVEL_COMPUTE);
    EXPECT_EQ(window->WorkingRecord().entry_points.Count(), 3);
    EXPECT_EQ(Points().text, "Entry points - 3");
    // The text field belongs to another group than the button, and yet follows the edit at once.
    EXPECT_EQ(text->text, window->WorkingRecord().entry_points.Write());
}

TEST_F(Curves, EntryPointsOfAMaskStayUnsetUntilEdited) {
    Zone();
    TPD_MASK mask;
    SetEditMode(MULTIPLE_EDIT);
    Edit(mask);
    EXPECT_EQ(Points().text, "**");
    Group("G_ENTRY_POINTS").Action(PGA_STORE, &mask);
    // A count of -1 stands for points that are not set, as opposed to 0, which would be an empty
    // list.
    EXPECT_EQ(EntryPointCount(mask), -1) << "not edited";

    // Applied to a toolpath, the unset points leave the toolpath's.
    TOOLPATH_RECORD toolpath;
    toolpath.type = 204;
    toolpath.curve_or_points_option = FPCDRV_POINTS;
    toolpath.entry_points = points_of("1 1 1\n");
    SetEditMode(EDIT_MODE_NORMAL);
    Edit(toolpath);
    SetEditMode(EDIT_MODE_APPLY_MASK);
    window->Information(PGA_LOAD, &mask);
    EXPECT_EQ(Points().text, "Entry points - 1");
    // The field showed the toolpath's one point even after the mask was loaded, and so that point
    // is what the store writes.
    Store(toolpath);
    EXPECT_EQ(toolpath.entry_points.Write(), points_of("1 1 1\n").Write());

    // Edited in the mask, they are set.
    SetEditMode(MULTIPLE_EDIT);
    Edit(mask);
    LINE_VALUE_LIST two = points_of("1 2 3\n4 5 6\n");
    Points().SetPoints(&two);
    // SetPoints changes the field directly, so the event is sent by hand to tell the group that
    // the user has edited it. From then on the store puts the two points into the mask.
    Group("G_ENTRY_POINTS").Event(UI_EVENT(PG_FIELD_CHANGED, &Points()));
    // The edit's last store goes into the mask it was given.
    Group("G_ENTRY_POINTS").Action(PGA_STORE, &mask);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(EntryPointCount(mask), 2);
}

// Types 306 and 770 need a point in a work zone, and 204 does not. The rule of at most one point
// for 306 does not depend on the mode: a series may leave the points out, but two are refused
// there too.
TEST_F(Curves, TheEntryPointRules) {
    const struct {
        int mode;
        int type;
        const char* points;
        std::vector<std::string> errors;
    } cases[] = {
        {ZPROJECT_WORKZONE, 306, "", {"No entry point is given."}},
        {ZPROJECT_WORKZONE, 770, "", {"No entry point is given."}},
        {ZPROJECT_WORKZONE, 204, "", {}},
        {ZPROJECT_WORKZONE, 306, "1 1 1\n", {}},
        {ZPROJECT_WORKZONE, 306, "1 1 1\n2 2 2\n", {"Only one entry point is needed."}},
        // A series asks for no points.
        {ZPROJECT_SERIES, 306, "", {}},
        {ZPROJECT_SERIES, 306, "1 1 1\n2 2 2\n", {"Only one entry point is needed."}},
    };
    for (const auto& c : cases) {
        project.Close(nullptr);
        Zone(c.mode);
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.curve_or_points_option = FPCDRV_POINTS;
        record.entry_points = points_of(c.points);
        Edit(record);
        EXPECT_EQ(Validate(record, "entry point"), c.errors) << c.mode << "/" << c.type << "/" << c.points;
    }
}

// --- the choice between a curve and points, and the curve option ----------------------------------

TEST_F(Curves, TheDriveChoiceDropsWhatItDoesNotDriveBy) {
    Zone();
    const struct {
        int choice;
        bool keepsCurve, keepsPoints;
    } cases[] = {
        {FPCDRV_NONE, false, false},
        {FPCDRV_CURVE, true, false},
        {FPCDRV_POINTS, false, true},
        // No choice (a mask's) drops nothing.
        {0, true, true},
    };
    // Each record starts with both a curve and a point, and is stored into itself. What is not
    // driven by must therefore be cleared by the store; merely leaving it unwritten would keep it.
    for (const auto& c : cases) {
        TOOLPATH_RECORD record;
        record.type = 305;
        record.stepvar = 2;
        record.curve_or_points_option = c.choice;
        record.drive_curve.Set(Dir() + "a.ccv");
        record.entry_points = points_of("1 2 3\n");
        Edit(record);
        // The pairs tie the stored choice to the number of its button. With the choice 0 none of
        // the three is selected.
        for (const auto& [choice, number] : {std::pair{FPCDRV_NONE, 423}, {FPCDRV_CURVE, 421}, {FPCDRV_POINTS, 422}})
            EXPECT_EQ(selected(Group("G_CURVE_OR_ENTRY_PTS").Get(number)), choice == c.choice) << c.choice;
        Store(record);
        EXPECT_EQ(record.curve_or_points_option, c.choice);
        EXPECT_EQ(record.drive_curve.Text().empty(), !c.keepsCurve) << c.choice;
        EXPECT_EQ(record.entry_points.Count(), c.keepsPoints ? 1 : 0) << c.choice;
    }
}

// A part with a CN value greys the option and also unticks it: the last row loads a 1, shows it
// off and stores 0. So the stored 1 does not survive in the record.
TEST_F(Curves, TheCurveIsProjectedOnlyOnAPartWithoutCnValue) {
    const struct {
        int cn;
        int option;
        bool greyed, ticked;
        int stored;
    } cases[] = {{0, 1, false, true, 1}, {0, 0, false, false, 0}, {1, 1, true, false, 0}};
    for (const auto& c : cases) {
        project.Close(nullptr);
        Zone();
        project.PartGeometry()->zone_integer = c.cn;
        TOOLPATH_RECORD record;
        record.type = 710;
        record.curve_mach_option = c.option;
        Edit(record);
        // From here on the name project means the button and hides the fixture's project, which is
        // why the part is set up earlier in the loop.
        UI_WINDOW_OBJECT* project = Group("G_CURVE_MACH_OPTIONS").Get(494);
        EXPECT_EQ(greyed(project), c.greyed) << c.cn << "/" << c.option;
        EXPECT_EQ(selected(project), c.ticked) << c.cn << "/" << c.option;
        Store(record);
        EXPECT_EQ(record.curve_mach_option, c.stored) << c.cn << "/" << c.option;
    }
}

TEST_F(Curves, AMasksProjectOptionStaysUnsetUntilPressed) {
    Zone();
    TPD_MASK mask;
    // The unset value is read from a fresh mask, so the test does not depend on which number marks
    // it.
    const int unset = mask.curve_mach_option;
    SetEditMode(MULTIPLE_EDIT);
    Edit(mask);
    Group("G_CURVE_MACH_OPTIONS").Action(PGA_STORE, &mask);
    EXPECT_EQ(mask.curve_mach_option, unset) << "not pressed";
    UI_WINDOW_OBJECT* button = Group("G_CURVE_MACH_OPTIONS").Get(494);
    // The status is changed directly and the event stands in for the press. Before the event the
    // store left the option unset; after it, the button's unselected state is written as 0.
    SetStatus(button, 0, ZSTATUS_SELECTED);
    Group("G_CURVE_MACH_OPTIONS").Event(UI_EVENT(PG_FIELD_CHANGED, button));
    Group("G_CURVE_MACH_OPTIONS").Action(PGA_STORE, &mask);
    SetEditMode(EDIT_MODE_NORMAL);
    EXPECT_EQ(mask.curve_mach_option, 0);
}

TEST_F(Curves, TheGroupsAreGreyedOnASubToolpathAndTheDirectionPopupIsBound) {
    Zone();
    TOOLPATH_RECORD record;
    record.type = 307;
    record.SetSubToolpath(1);
    Edit(record);
    // It is the groups themselves that carry the flag here, not one of their fields.
    for (const char* name : kGroups) EXPECT_TRUE(greyed(&Group(name))) << name;
    auto& button = dynamic_cast<POPUP_BUTTON&>(*Group("G_BETWEEN_CURVES").Get(399));
    ASSERT_NE(button.Window(), nullptr);
    EXPECT_EQ(button.Window()->stringID, "PWIN_PERP_OR_PAR");
    EXPECT_EQ(button.Owner(), &Group("G_BETWEEN_CURVES"));
}

// --- in the operation window ----------------------------------------------------------------------

struct CurvesInWop : Curves {
    // This member belongs to the derived fixture, so it is destroyed before the base's destructor
    // clears the project and the configuration.
    WOP wop;

    // A group on show in the operation window.
    PG& Shown(const char* name) {
        // The group is looked up anew at each call, because groups enter and leave the window as
        // the choices in it change. The name must be that of a group on show at that moment.
        auto* found = dynamic_cast<PG*>(wop.Get(std::string(name)));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // An unknown name is counted as a failure and gives a default record, so a renamed case is
    // reported by name.
    static TOOLPATH_RECORD Case(const char* name) {
        for (const auto& c : typecases::cases())
            if (c.name == std::string(name)) return typecases::record_of(c);
        ADD_FAILURE() << name;
        return {};
    }
};

TEST_F(CurvesInWop, TheOperationWindowAsksForTheDriveCurvesByType) {
    Zone();
    const struct {
        const char* type;
        bool removeGreyed;
        int worst;  // of the validation without a curve
    } cases[] = {
        {"304", false, SEVERITY_ERROR},
        {"305 2D", false, 1},
        {"307", true, SEVERITY_ERROR},
        {"308 on the curve", true, SEVERITY_ERROR},
    };
    for (const auto& c : cases) {
        TOOLPATH_RECORD record = Case(c.type);
        // The curves are emptied explicitly because the case may bring its own, and a point is
        // given in all rows so that a missing one cannot be the cause of an error. An accepted
        // toolpath validates as 1.
        record.drive_curve.Set("");
        record.drive_curve2.Set("");
        record.entry_points = points_of("1 1 1\n");
        wop.Edit(&record, &project, 1);
        EXPECT_EQ(greyed(Shown("G_DRIVE_CURVE").Get(280)), c.removeGreyed) << c.type;
        EXPECT_EQ(wop.Validate(0), c.worst) << c.type;
        // With its curves chosen, the toolpath is complete.
        record.drive_curve.Set(Dir() + "a.ccv");
        record.drive_curve2.Set(Dir() + "b.crv");
        wop.Edit(&record, &project, 1);
        EXPECT_EQ(wop.Validate(0), 1) << c.type;
        TOOLPATH_RECORD stored;
        wop.StoreInto(stored);
        EXPECT_EQ(stored.drive_curve.Text(), Dir() + "a.ccv") << c.type;
    }
}

TEST_F(CurvesInWop, ChoosingNothingDropsTheCurveAndThePointsAndTheirGroups) {
    Zone();
    TOOLPATH_RECORD record = Case("305 3D curve");
    record.drive_curve.Set(Dir() + "a.ccv");
    record.entry_points = points_of("1 2 3\n");
    wop.Edit(&record, &project, 1);
    // This makes sure that the group is on show to begin with. Without it, the null expected after
    // the click would also be met by a group that had never been there.
    ASSERT_EQ(Shown("G_DRIVE_CURVE").parent, &wop);
    env.windows.Add(&wop);
    env.input.Click(*Shown("G_CURVE_OR_ENTRY_PTS").Get(423));
    env.Play();
    env.windows.Subtract(&wop);
    EXPECT_EQ(wop.WorkingRecord().curve_or_points_option, FPCDRV_NONE);
    EXPECT_EQ(wop.WorkingRecord().drive_curve.Text(), "");
    EXPECT_EQ(wop.WorkingRecord().entry_points.Count(), 0);
    EXPECT_EQ(wop.Get(std::string("G_DRIVE_CURVE")), nullptr) << "the curve's group leaves with it";
    EXPECT_EQ(wop.Validate(0), 1);
}

TEST_F(CurvesInWop, AnEntryPointEditThatChangesNothingLeavesTheToolpathAsItWas) {
    Zone();
    TOOLPATH_RECORD record = Case("204 block");
    record.entry_points = points_of("1 2 3\n4 5 6\n");
    wop.Edit(&record, &project, 1);
    auto& points = dynamic_cast<DTUI_POINTS&>(*Shown("G_ENTRY_POINTS").Get(170));
    EXPECT_EQ(points.text, "Entry points - 2");
    env.windows.Add(&wop);
    env.input.Click(points).Click(*points.Window().Get(1));
    env.Play();
    // The level is asked of the whole window here, so a change reported by any other group during
    // the untouched edit would fail the test too.
    EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_NONE);
    env.input.Click(points).Do([&] { points.SetEditorText("1 2 3\n"); }).Click(*points.Window().Get(1));
    env.Play();
    env.windows.Subtract(&wop);
    EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_COMPUTE);
    TOOLPATH_RECORD stored;
    wop.StoreInto(stored);
    EXPECT_EQ(stored.entry_points.Write(), points_of("1 2 3\n").Write());
}

TEST_F(CurvesInWop, TheDirectionWindowOpensFromItsButton) {
    Zone();
    TOOLPATH_RECORD record = Case("307");
    wop.Edit(&record, &project, 1);
    auto& button = dynamic_cast<POPUP_BUTTON&>(*Shown("G_BETWEEN_CURVES").Get(399));
    ASSERT_NE(button.Window(), nullptr);
    // The popup is on screen only while the input is being played, so its state is caught by a
    // step queued between the two clicks. Its button 1 closes it, and after Play it must be gone.
    bool shown = false;
    env.windows.Add(&wop);
    env.input.Click(button).Do([&] { shown = button.Window()->OnScreen(); }).Click(*button.Window()->Get(1));
    env.Play();
    env.windows.Subtract(&wop);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(button.Window()->OnScreen());
}

}  // namespace
