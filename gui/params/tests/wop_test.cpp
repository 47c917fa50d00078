// The operation window driven directly on the shipped GENERAL and SPECIFIQUE: the groups of each
// type stacked at the place holder, type changes, the change mask, a mask applied, the forced
// values, the table window it opens, and the fatal window without its place holder.
#include "gui/params/wop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/fields.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/dtwindow.h"
#include "model/project.h"
#include "paramtest.h"
#include "typecases.h"

namespace {

using namespace zkit;
using paramtest::handler_of;
using paramtest::RecordingHandler;

// Keeps the order of the groups, so a comparison with typecases::names checks the stacking order
// as well as the selection.
std::vector<std::string> names_of(const std::vector<PG*>& groups) {
    std::vector<std::string> names;
    for (const PG* group : groups) names.push_back(group->stringID);
    return names;
}

// Gives an empty string for a window without a title object.
std::string title_of(UIW_WINDOW& window) {
    UI_WINDOW_OBJECT* title = window.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); });
    return title ? title->text : "";
}

// A group whose store writes what the test says (as a group on show would keep a value, and once
// as a change typed), and whose validation may add an error.
class StoringHandler final : public PG_HANDLER {
public:
    // On a store, always runs before onStore, so the one-time change wins where both write the
    // same value. A group without a record is passed over for load and store, while a validation
    // is counted either way. Null is the answer to each code, so no field is reported as
    // differing.
    void* Handle(PG& group, int code, void*) override {
        if (code == PGA_LOAD && onLoad && group.record) onLoad(*group.record);
        if (code == PGA_STORE && group.record) {
            if (always) always(*group.record);
            if (onStore) onStore(*group.record);
        }
        if (code == PGA_VALIDATE) {
            ++validations;
            if (failValidation) group.AddError(SEVERITY_ERROR, "invalid", nullptr, 0);
        }
        return nullptr;
    }
    // Receives the record as const: a test can look at what the group is loaded with but not alter
    // it here.
    std::function<void(const TOOLPATH_RECORD&)> onLoad;
    // Stays in force for each store until a test replaces it, as a field that keeps showing its
    // value would.
    std::function<void(TOOLPATH_RECORD&)> always;
    // Meant for one change; Change sets it and takes it away again.
    std::function<void(TOOLPATH_RECORD&)> onStore;
    bool failValidation = false;
    // Counts each validation whether or not it fails, so zero proves that the group was never
    // asked.
    int validations = 0;
};

std::unique_ptr<PG_HANDLER> new_storing() { return std::make_unique<StoringHandler>(); }
// No field rows: these handlers only record the codes they receive.
std::unique_ptr<PG_HANDLER> new_recording() { return std::make_unique<RecordingHandler>(std::span<const PG_FIELD_ROW>{}); }

// Operation window with its identity, increments and zone groups under the control of the test,
// and a recorder on the start point group.
struct Wop : paramtest::ParamTest {
    // The type is chosen through the identity group, as its popup does.
    ScopedPgHandler details{"G_TOOLPATH_DETAILS", new_storing};
    ScopedPgHandler increments{"G_INCREMENTS", new_storing};
    ScopedPgHandler zone{"G_MACHINING_ZONE", new_storing};
    ScopedPgHandler startPoint{"G_START_POINT", new_recording};
    // Declared after the handlers because members are constructed in order: the registrations have
    // to exist when WOP makes its groups. In destruction the window goes first, while they still
    // stand.
    WOP wop;

    // A page group belongs to WOP while it is on show and to the page otherwise, so both are
    // searched. This lets a test reach a group without knowing which state it is in.
    PG& group(const char* name) {
        auto* found = dynamic_cast<PG*>(wop.Get(std::string(name)));
        if (!found) found = dynamic_cast<PG*>(wop.Page().Get(std::string(name)));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    StoringHandler& storing(const char* name) { return handler_of<StoringHandler>(&group(name)); }
    RecordingHandler& recording(const char* name) { return handler_of<RecordingHandler>(&group(name)); }
    // The identity group stores this once, and the window takes the change.
    void Change(std::function<void(TOOLPATH_RECORD&)> store) {
        // The change notice makes the window store the identity group, which runs this function.
        // It is removed afterwards so that a later store, such as the one for StoreInto, does not
        // repeat the change.
        storing("G_TOOLPATH_DETAILS").onStore = std::move(store);
        wop.Information(PGA_GROUP_CHANGED, &group("G_TOOLPATH_DETAILS"));
        storing("G_TOOLPATH_DETAILS").onStore = nullptr;
    }
    // The page groups lie one below the other from the place holder's corner, in WOP.
    void ExpectStacked() {
        // Each group must begin where the one before it ends: the running top starts at the place
        // holder and grows by each height. With no groups on show, nothing is checked.
        int top = wop.PlaceHolder().top;
        for (const PG* shown : wop.GroupsOnShow()) {
            EXPECT_EQ(shown->parent, &wop) << shown->stringID;
            EXPECT_EQ(shown->region.left, wop.PlaceHolder().left) << shown->stringID;
            EXPECT_EQ(shown->region.top, top) << shown->stringID;
            top += shown->region.Height();
        }
    }
};

// Needs no window. The strings are compared whole, so order and closing blanks count.
TEST(OperationGroupList, EveryTypeAndSubConditionGivesItsGroups) {
    for (const auto& c : typecases::cases())
        EXPECT_EQ(OperationGroupList(typecases::record_of(c)), c.groups) << c.name;
}

TEST_F(Wop, EachTypeShowsItsGroupsStackedAtThePlaceHolder) {
    ASSERT_EQ(wop.Get(std::string("PLACE_HOLDER")), nullptr) << "taken out once its place is read";
    for (const auto& c : typecases::cases()) {
        const TOOLPATH_RECORD record = typecases::record_of(c);
        // The same window takes one case after another, so each Edit also has to give back the
        // groups of the case before. The last case, an unknown type, shows none, which is why
        // G_START_POINT must be back on the page after the loop.
        wop.Edit(&record, nullptr, 3);
        EXPECT_EQ(names_of(wop.GroupsOnShow()), typecases::names(c.groups)) << c.name;
        ExpectStacked();
    }
    // The groups given back are the page's again.
    EXPECT_EQ(group("G_START_POINT").parent, &wop.Page());
}

TEST_F(Wop, AfterAnEditAValueNoShownGroupStoresIsTheTypesDefault) {
    TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[9]);  // 301
    ASSERT_EQ(record.type, 301);
    // Copied before maxpktw is altered, to keep the value the type's defaults gave it.
    TOOLPATH_RECORD defaults = record;
    record.maxpktw = UNIT_VALUE(77.0f);  // only the pocket group of type 302 stores it
    record.forced_values[0] = {7, 2.5f};
    wop.Edit(&record, nullptr, 12);
    EXPECT_FLOAT_EQ(wop.WorkingRecord().maxpktw.Float(), defaults.maxpktw.Float());
    EXPECT_EQ(wop.WorkingRecord().forced_values[0].index, 7) << "the re-default keeps the forced values";
    EXPECT_EQ(title_of(wop), "Toolpath parameters - 12");

    // Starts as a copy that still holds 77, so the check below passes only if StoreInto writes the
    // default over it.
    TOOLPATH_RECORD stored = record;
    wop.StoreInto(stored);
    EXPECT_FLOAT_EQ(stored.maxpktw.Float(), defaults.maxpktw.Float());
    EXPECT_EQ(stored.forced_values[0].index, 7);
    EXPECT_FLOAT_EQ(stored.forced_values[0].value, 2.5f);
    EXPECT_EQ(wop.StatusText(), "");
}

TEST_F(Wop, From204To301TheZStepIsResetAndTheGroupsReplaced) {
    TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[1]);  // 204 on a block
    // A forced value is present from the start, to show that the change of type clears it.
    record.forced_values[0] = {12, 1.0f};
    wop.Edit(&record, nullptr, 1);
    ASSERT_EQ(names_of(wop.GroupsOnShow()), typecases::names("G_ENTRY_POINTS G_MACHINING_ORDER G_EBC_MIN_POCKET "));
    // The type group stores the type chosen from then on.
    storing("G_TOOLPATH_DETAILS").always = [](TOOLPATH_RECORD& r) { r.type = 301; };
    // The store writes type 301 through always and then Z step kind 2. The window sees 204 become
    // 301 and resets the Z step to 1, so the rule acts after the group's store and overrides it.
    Change([](TOOLPATH_RECORD& r) { r.zstep.type = 2; });
    EXPECT_EQ(wop.WorkingRecord().type, 301);
    EXPECT_EQ(wop.WorkingRecord().zstep.type, 1);
    EXPECT_EQ(names_of(wop.GroupsOnShow()), std::vector<std::string>{"G_START_POINT"});
    ExpectStacked();
    for (const char* gone : {"G_ENTRY_POINTS", "G_MACHINING_ORDER", "G_EBC_MIN_POCKET"})
        EXPECT_EQ(group(gone).parent, &wop.Page()) << gone;
    // The type changed: the forced values go, and the status line says so.
    EXPECT_EQ(wop.WorkingRecord().forced_values[0].index, 0);
    EXPECT_EQ(wop.StatusText(), string_table().Text("WIN_TP_PARAMETERS", "FORCED_VALUES_CLEARED", 0));
    // The copy still has type 204 and forced index 12, so both checks depend on what StoreInto
    // writes.
    TOOLPATH_RECORD stored = record;
    wop.StoreInto(stored);
    EXPECT_EQ(stored.type, 301);
    EXPECT_EQ(stored.forced_values[0].index, 0);
}

TEST_F(Wop, From301To504To506TheSlopeLimitFollowsItsRule) {
    const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[9]);  // 301
    wop.Edit(&record, nullptr, 1);
    // Writes a slope limit of 20 with each type, so the result shows whether the window's rule
    // replaced it. Going 301 to 504, 20 becomes 45; going 504 to 506, the newly stored 20 is kept.
    auto to = [](int type) {
        return [type](TOOLPATH_RECORD& r) {
            r.type = type;
            r.slopelimit = UNIT_VALUE(20.0f);
        };
    };
    Change(to(504));
    EXPECT_FLOAT_EQ(wop.WorkingRecord().slopelimit.Float(), 45.0f) << "504 takes 45 coming from outside the set";
    EXPECT_EQ(names_of(wop.GroupsOnShow()), typecases::names("G_REMACHINE G_REM_OPTIONS G_SLOPE_LIMIT "));
    Change(to(506));
    EXPECT_FLOAT_EQ(wop.WorkingRecord().slopelimit.Float(), 20.0f) << "504 and 506 are both in the set";
    EXPECT_EQ(names_of(wop.GroupsOnShow()),
              typecases::names("G_REMACHINE G_MACHINING_ORDER G_CUT_LINK G_SLOPE_LIMIT G_RPZ_OPTIMISE "));
    ExpectStacked();
}

// The record already carries the new type when the function is called, and the old one is passed
// beside it. The result is 1 when the rules altered a value and 0 when they left both alone. From
// 201 to 602 with Z step 2 and slope 45, the Z step stays, the slope becomes 30 and the answer is
// 1.
TEST(AdjustOptionsForType, TheZStepAndSlopeRules) {
    struct Case {
        int from, to;
        int zstep, slope;          // before
        int zstepAfter, slopeAfter;
        int changed;
    } const cases[] = {
        {204, 301, 2, 45, 1, 45, 1},   // leaves set A
        {204, 301, 1, 45, 1, 45, 0},   // already 1
        {201, 602, 2, 45, 2, 30, 1},   // both in A; 602 takes 30
        {301, 504, 1, 20, 1, 45, 1},   // enters set B
        {504, 506, 1, 20, 1, 20, 0},   // both in B
        {602, 602, 2, 20, 2, 20, 0},   // no change of type
        {301, 401, 3, 45, 3, 45, 0},   // B already at 45
    };
    for (const Case& c : cases) {
        TOOLPATH_RECORD record;
        record.type = c.to;
        record.zstep.type = c.zstep;
        record.slopelimit = UNIT_VALUE(static_cast<float>(c.slope));
        EXPECT_EQ(AdjustOptionsForType(record, c.from), c.changed) << c.from << "->" << c.to;
        EXPECT_EQ(record.zstep.type, c.zstepAfter) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(record.slopelimit.Float(), static_cast<float>(c.slopeAfter)) << c.from << "->" << c.to;
    }
}

TEST_F(Wop, AChangeThatKeepsTheKeyLeavesTheGroupsAlone) {
    const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[9]);  // 301
    wop.Edit(&record, nullptr, 1);
    // The group pointers are kept, not their names, so the later comparison shows that the very
    // same objects stayed on show. The region is copied by value, since a reference would follow
    // any move.
    const std::vector<PG*> before = wop.GroupsOnShow();
    const UI_REGION place = before.at(0)->region;
    recording("G_START_POINT").codes.clear();
    // The stock kind selects groups for type 204 but not for 301, so the list of groups stays the
    // same and nothing is taken down or stacked again.
    Change([](TOOLPATH_RECORD& r) { r.stock_model.type = 2; });
    EXPECT_EQ(wop.GroupsOnShow(), before);
    EXPECT_EQ(before[0]->region.top, place.top);
    EXPECT_EQ(recording("G_START_POINT").Count(PGA_LOAD), 1) << "the window's reload only";
}

TEST_F(Wop, TheChangeMaskShowsTheExtraGroupsFirstAndOkNeverValidates) {
    // Taken before the edit, to prove that the mask does not move a group that belongs to GENERAL.
    const UI_REGION cutter = group("G_CUTTER").region;
    TPD_MASK mask;
    // Would make a validation fail, so OK ending with 1 shows that a mask is not validated.
    storing("G_INCREMENTS").failValidation = true;
    wop.EditMultiple(mask, nullptr, "G_CUTTER G_FEEDRATES");
    EXPECT_EQ(EDIT_MODE(), MULTIPLE_EDIT);
    EXPECT_EQ(names_of(wop.ConfiguredGroups()), (std::vector<std::string>{"G_CUTTER", "G_FEEDRATES", "G_INCREMENTS"}));
    // G_CUTTER is configured but not listed here: it already has its place in GENERAL, so only the
    // extra group from the page is stacked, ahead of the mask's own G_INCREMENTS.
    EXPECT_EQ(names_of(wop.GroupsOnShow()), (std::vector<std::string>{"G_FEEDRATES", "G_INCREMENTS"}));
    ExpectStacked();
    EXPECT_EQ(group("G_CUTTER").parent, &wop) << "GENERAL's own group stays where it is";
    EXPECT_EQ(group("G_CUTTER").region.top, cutter.top);
    EXPECT_EQ(title_of(wop), "Several toolpaths");

    env.input.Click(*wop.Get(1));
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_EQ(storing("G_INCREMENTS").validations, 0);
    // Asked directly as well, Validate returns 1 without reaching the group.
    EXPECT_EQ(wop.Validate(1), 1);
    EXPECT_EQ(storing("G_INCREMENTS").validations, 0);

    // A name found nowhere ends the list.
    PgDebugCapture debug;
    // The unknown name stands first, so neither G_FEEDRATES nor the mask's own G_INCREMENTS is put
    // on show.
    wop.EditMultiple(mask, nullptr, "G_NO_SUCH_GROUP G_FEEDRATES");
    EXPECT_EQ(debug.Count("Cannot find DPG(G_NO_SUCH_GROUP)"), 1);
    EXPECT_TRUE(wop.GroupsOnShow().empty());
}

TEST_F(Wop, AMaskIsAppliedOnceMoreWhileTheRecordHasAutomaticValues) {
    for (const int autoflags : {38, 0}) {
        const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[9]);  // 301
        // The group writes the flags at each store, so the record still has them after the mask's
        // first round. With 38 the mask takes two rounds of load and store and the mode ends as
        // normal; with 0 it takes one and the mode stays at applying a mask.
        storing("G_TOOLPATH_DETAILS").always = [autoflags](TOOLPATH_RECORD& r) { r.autoflags = autoflags; };
        wop.Edit(&record, nullptr, 1);
        RecordingHandler& start = recording("G_START_POINT");
        // Drops the codes recorded during Edit, so that only the rounds of ApplyMask are counted.
        start.codes.clear();
        TPD_MASK mask;
        mask.stock = UNIT_VALUE(0.5f);
        wop.ApplyMask(mask);
        const int rounds = autoflags ? 2 : 1;
        EXPECT_EQ(start.Count(PGA_LOAD), rounds) << autoflags;
        EXPECT_EQ(start.Count(PGA_STORE), rounds) << autoflags;
        EXPECT_EQ(EDIT_MODE(), autoflags ? EDIT_MODE_NORMAL : EDIT_MODE_APPLY_MASK);
    }
}

TEST_F(Wop, TheContextProjectAnswersTheWindowsRequest) {
    ZPROJECT project;
    const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[0]);
    wop.Edit(&record, &project, 4);
    EXPECT_EQ(wop.Information(WOP_GET_PROJECT, nullptr), &project);
    EXPECT_EQ(CURRENT_PROJECT(), &project);
    wop.Edit(&record, nullptr, 0);
    EXPECT_EQ(wop.Information(WOP_GET_PROJECT, nullptr), &project) << "no project keeps the one before";
    // A toolpath number of 0 leaves the title without a number after the dash.
    EXPECT_EQ(title_of(wop), "Toolpath parameters - ");
    wop.Edit(nullptr, nullptr, 0);
    EXPECT_EQ(wop.WorkingRecord().type, 0) << "no record: a new toolpath";
}

TEST_F(Wop, ANewToolpathStartsWithThePartsWindow) {
    testkit::ScopedEnv zone{"TVKZONE", nullptr};
    testkit::TempDir root;
    ZPROJECT project;
    ASSERT_EQ(project.Create((root.file("series") + "/").c_str(), ZPROJECT_SERIES), 0);
    ASSERT_NE(project.PartGeometry(), nullptr);
    // A reference, so the assignments below change the box of the project's own part.
    POINT2& envelope = project.PartGeometry()->box;
    envelope.xmin = -5;
    envelope.xmax = 45;
    envelope.ymin = 2;
    envelope.ymax = 30;
    envelope.z1 = -8;
    envelope.z2 = 12;
    // The zone group shows the window it is loaded with and stores it back.
    POINT2 shown;
    // The pair of functions imitates fields: load copies the window into shown, and store writes
    // it back. Without the writing back, the parts of the record that no group stores would return
    // to the type's defaults and the part's window would be lost.
    storing("G_MACHINING_ZONE").onLoad = [&shown](const TOOLPATH_RECORD& r) {
        shown.xmin = r.frame_set.xmin, shown.xmax = r.frame_set.xmax, shown.ymin = r.frame_set.ymin;
        shown.ymax = r.frame_set.ymax, shown.z1 = r.frame_set.z1, shown.z2 = r.frame_set.z2;
    };
    storing("G_MACHINING_ZONE").always = [&shown](TOOLPATH_RECORD& r) {
        r.frame_set.xmin = shown.xmin, r.frame_set.xmax = shown.xmax, r.frame_set.ymin = shown.ymin;
        r.frame_set.ymax = shown.ymax, r.frame_set.z1 = shown.z1, r.frame_set.z2 = shown.z2;
    };
    TOOLPATH_RECORD fresh;
    fresh.SetDefaults(0, nullptr, 1, kWildcardReal, kWildcardText);
    // No record and a record of type 0 both count as a new toolpath, and both must start with the
    // part's box.
    const TOOLPATH_RECORD* const given_records[] = {nullptr, &fresh};
    for (const TOOLPATH_RECORD* given : given_records) {
        wop.Edit(given, &project, 0);
        const POINT2& window = wop.WorkingRecord().frame_set;
        EXPECT_FLOAT_EQ(window.xmin, -5.0f);
        EXPECT_FLOAT_EQ(window.ymax, 30.0f);
        EXPECT_FLOAT_EQ(window.z2, 12.0f);
    }
    // A toolpath with a type keeps its own.
    const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[0]);
    // Its type is set, so xmin stays 0 from the record instead of becoming the part's -5.
    wop.Edit(&record, &project, 1);
    EXPECT_FLOAT_EQ(wop.WorkingRecord().frame_set.xmin, record.frame_set.xmin);
}

TEST_F(Wop, ValidationGoesThroughTheErrorWindow) {
    const TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[0]);
    wop.Edit(&record, nullptr, 1);
    // An accepted validation gives 1, a refused one the severity of the error.
    EXPECT_EQ(wop.Validate(0), 1);
    storing("G_TOOLPATH_DETAILS").failValidation = true;
    EXPECT_EQ(wop.Validate(0), SEVERITY_ERROR);
    EXPECT_EQ(input_error_list().First(), nullptr) << "the list is emptied again";
    // Validating does not count as an edit, even when it fails.
    EXPECT_EQ(QueryChangeLevel(&wop), CHANGE_LEVEL_NONE);
}

// The table window as WOP opens it with Ctrl+T.
TEST_F(Wop, CtrlTOpensTheTableAndItsOkGivesTheForcedValues) {
    TOOLPATH_RECORD record = typecases::record_of(typecases::cases()[9]);  // 301
    // The tolerance comes from a group's store, so the table must show 0.25 from the working
    // record and not the tolerance the caller's record had.
    storing("G_TOOLPATH_DETAILS").always = [](TOOLPATH_RECORD& r) { r.tol = UNIT_VALUE(0.25f); };
    record.forced_values[0] = {30, 4.0f};
    wop.Edit(&record, nullptr, 2);
    // The table can be reached before Ctrl+T puts it on the screen, so the script below can be
    // built with its entry and button at hand.
    ToolParameterTableWindow& table = wop.Table();
    DTUI_NUMBER& entry5 = *table.Entry(5);
    // Found by its text among the buttons of the table, which is a different OK from number 1 of
    // WOP.
    UI_WINDOW_OBJECT* ok = table.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == "OK"; });
    ASSERT_NE(ok, nullptr);
    env.input.Key('t', S_CTRL).Do([&] {
        EXPECT_TRUE(table.OnScreen());
        EXPECT_FLOAT_EQ(static_cast<float>(table.Entry(9)->GetValue()), 0.25f) << "value 9 is the tolerance";
        EXPECT_EQ(table.Mark(30, -1), 1) << "a forced value is marked";
    });
    // The old text is emptied first, so the entry becomes 6 and not 6 joined to what was there.
    env.input.Click(entry5).Do([&] { entry5.DataSet(""); });
    // OK of the table: the window stays, WOP takes the marked entries.
    env.input.Type("6").Key(K_ENTER).Click(*ok);
    env.input.Do([&] {
        EXPECT_TRUE(table.OnScreen());
        // Entry 5 comes ahead of 30 although 30 was forced first: the list follows the table's
        // order, not that of the edits. Index 0 marks the end.
        const TP_FORCED_VALUE* forced = wop.WorkingRecord().forced_values;
        EXPECT_EQ(forced[0].index, 5);
        EXPECT_FLOAT_EQ(forced[0].value, 6.0f);
        EXPECT_EQ(forced[1].index, 30);
        EXPECT_EQ(forced[2].index, 0);
    });
    env.input.Click(*wop.Get(1));
    // The script above runs only here, including the checks inside its steps.
    EXPECT_EQ(wop.DoModal(), 1);
    EXPECT_FALSE(table.OnScreen()) << "the table leaves the screen with WOP";
    TOOLPATH_RECORD stored = record;
    wop.StoreInto(stored);
    EXPECT_EQ(stored.forced_values[0].index, 5);
    EXPECT_EQ(stored.forced_values[1].index, 30);
}

using WopDeath = paramtest::ParamTest;

TEST_F(WopDeath, GeneralWithoutItsPlaceHolderEndsTheProgram) {
    // In this style the child process runs the test again from the start, instead of continuing
    // from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both windows WOP needs are present, so the place holder is the one thing GENERAL lacks.
    const std::string windows = R"(zrc 1
window GENERAL size=40,10 {
  object 1
  object 17 text="!General"
}
window SPECIFIQUE size=40,10 {
  object 1
  object 17 text="!Page"
}
)";
    const std::string path = install.dir().write("noholder.zrc", windows);
    // The block runs in the child process only, so neither the resource file it opens nor the exit
    // reaches the other tests. Construction alone has to end the program, with exit code 1.
    EXPECT_EXIT(
        {
            DTUI_ResourceFile(path.c_str(), DTW_WARN_ON_LOAD_ERROR);
            WOP broken;
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace
