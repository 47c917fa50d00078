/*
 * Tests how a parameter group passes data and control between its window, its handler and a
 * toolpath record. The fixture registers TestHandler for G_TEST and writes the windows and texts;
 * all of this has to be in place before a TestWindow is built, since the group finds its handler
 * and binds its fields while it is constructed. Changes of fields reach the handler as action
 * codes and then the window as PGA_GROUP_CHANGED, while records go in with PGA_LOAD and out with
 * PGA_STORE. The edit mode and the error list are global, so tests set or clear them where they
 * matter. The last tests cover the built-in handler table, the debug output and a modal run.
 */
#include "gui/params/pg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/params/inputerr.h"
#include "gui/params/pgfields.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/errsys.h"
#include "model/toolpath.h"
#include "paramtest.h"

namespace {

using namespace zkit;

// The test group's fields: a length, a text, two radio buttons with the bitmap partner of the
// first, a button that sends its own event, a kit group holding a number, and a nested group.
const char* const kWindows = R"(
window TEST_WINDOW size=70,20 {
  object 1
  object 17 text="Test window"
  object 3512 id=50 name=G_TEST at=1,1 size=60,10 text="Test group" {
    object 11 id=1 name=TEST_P_VALUE at=1,0 text="Value"
    object 3503 id=2 name=TEST_VALUE at=20,0 width=10
    object 3514 id=3 name=TEST_NAME at=20,1 width=20 maxlen=100
    object 2 id=4 name=TEST_B_ONE at=1,2 width=8 bt=0x100 text="One"
    object 2 id=5 name=TEST_B_TWO at=10,2 width=8 bt=0x100 text="Two"
    object 2 id=6 name=TEST_BB_ONE at=20,2 width=4 bitmap=ok2 text="!one"
    object 2 id=7 name=TEST_B_SENDS at=30,2 width=8 value=11084 text="Sends"
    object 11 id=8 name=TEST_P_KEPT at=1,3 text="!kept"
    object 11 id=9 name=TEST_P_TABLE at=20,3 text="!!table"
    object 11 id=10 name=TEST_P_MISSING at=40,3 text="resource"
    object 23 id=11 name=TEST_G_INNER at=1,4 size=30,2 text="Inner" {
      object 3504 id=12 name=TEST_INNER_NUMBER at=1,0 width=8
    }
    object 3512 id=60 name=G_TEST_NESTED at=32,4 size=20,3 text="Nested" {
      object 3504 id=61 name=TEST_NESTED_NUMBER at=1,0 width=8
    }
  }
}
window TWO_GROUPS size=70,12 {
  object 1
  object 3512 id=50 name=G_TEST at=1,1 size=30,4 text="First" {
    object 3503 id=2 name=TEST_VALUE at=1,0 width=10
    object 3514 id=3 name=TEST_NAME at=1,1 width=20 maxlen=100
  }
  object 3512 id=51 name=G_TEST at=35,1 size=30,4 text="Second" {
    object 3503 id=2 name=TEST_VALUE at=1,0 width=10
    object 3514 id=3 name=TEST_NAME at=1,1 width=20 maxlen=100
  }
}
)";

// The position of a row is also the index of its field in the handler's `fields`. The first row
// ties a length to tol and checks its limits on storing; the second ties a text of at most 79
// characters to comment and grades its changes itself. The radio row names no record member.
constexpr PG_FIELD_ROW kTestRows[] = {
    {.number = 2, .name = "TEST_VALUE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::tol, .limits = TPF::TOL,
     .check = PGC_ON_STORE},
    {.number = 3, .name = "TEST_NAME", .typeId = PGT_STRING2, .text = &TOOLPATH_RECORD::comment, .textMax = 79,
     .changeLevel = CHANGE_LEVEL_TEXT},
    {.number = 4, .name = "TEST_B_ONE", .typeId = PGT_BUTTON},
};

// A test group: the table above, and what each test asks of its rules.
class TestHandler final : public PG_TABLE_HANDLER {
public:
    TestHandler() : PG_TABLE_HANDLER(kTestRows) {}
    // Notes the code before anything else, and on a reset counts the errors still listed before
    // the table handles it. The table always does its work; only for PGA_VALIDATE does a set
    // `answer` then replace its result.
    void* Handle(PG& group, int code, void* argument) override {
        codes.push_back(code);
        if (code == PGA_RESET) errorsAtReset = input_error_list().Count();
        void* result = PG_TABLE_HANDLER::Handle(group, code, argument);
        return code == PGA_VALIDATE && answer ? answer : result;
    }
    // Null plays a group that has no field to go to, which matters when a sub toolpath is loaded.
    void* FirstField(PG& group) override { return firstFieldNull ? nullptr : PG_TABLE_HANDLER::FirstField(group); }
    // With `raise` at 0 the handler grades nothing, and the level is left to the group or to the
    // table row.
    void Changed(PG& group, UI_WINDOW_OBJECT* field) override {
        changed.push_back(field);
        if (raise) group.RaiseLevel(raise);
    }
    void Validate(PG& group, TOOLPATH_RECORD&) override {
        if (onValidate) onValidate(group);
    }
    // Receives the codes that have no fixed steps, such as 30016, and gives back what the test put
    // in `answer`.
    void* Other(PG&, int, void*) override { return answer; }

    std::vector<int> codes;
    std::vector<UI_WINDOW_OBJECT*> changed;
    int raise = 0;
    bool firstFieldNull = false;
    // Starts at -1, so that 0 means a reset was seen with an empty list and not that none came.
    int errorsAtReset = -1;
    void* answer = nullptr;
    std::function<void(PG&)> onValidate;
};

// Makes a new handler at each call, so two groups of the same name share neither codes nor fields.
std::unique_ptr<PG_HANDLER> NewTestHandler() { return std::make_unique<TestHandler>(); }

// The window above as a dialog that notes what its groups tell it.
struct TestWindow : DTUI_MODAL_DIALOG {
    explicit TestWindow(const char* name = "TEST_WINDOW")
        : DTUI_MODAL_DIALOG(name, "WIN_TP_PARAMETERS", DTW_WARN_ON_LOAD_ERROR) {}
    // Stops the change message here and notes the group that sent it; other requests go on to the
    // dialog. One group appears once per message, so the length of the list counts the changes.
    void* Information(int request, void* data, int objectId = 0) override {
        if (request == PGA_GROUP_CHANGED) {
            changed.push_back(static_cast<UI_WINDOW_OBJECT*>(data));
            return data;
        }
        return DTUI_MODAL_DIALOG::Information(request, data, objectId);
    }
    // The name has to belong to a PG of this window, because the result of the cast is
    // dereferenced directly.
    PG& Group(const char* name = "G_TEST") { return *dynamic_cast<PG*>(Get(std::string(name))); }
    TestHandler& Handler(PG& group) { return *dynamic_cast<TestHandler*>(group.HandlerObject()); }
    std::vector<UI_WINDOW_OBJECT*> changed;
};

struct Groups : paramtest::ParamTest {
    Groups() {
        AddTexts("[WIN_TP_PARAMETERS]\nG_TEST = Test group label\nTEST_P_VALUE = Value label\nTEST_P_KEPT = not used\n"
                 "TEST_P_TABLE = !!\nTEST_B_ONE = One label\nTEST_VALUE = Value\nTEST_NAME = Name\n");
        UseWindows(kWindows);
    }
    // As a member it is set up before the constructor body runs and lasts for the whole test, so
    // each window a test builds finds the handler.
    ScopedPgHandler testGroups{"G_TEST", NewTestHandler};
};

double value_of(UI_WINDOW_OBJECT* field) {
    // Starts at 0, the result for a field that writes nothing.
    double v = 0;
    field->Information(I_GET_VALUE, &v);
    return v;
}

TEST_F(Groups, ConstructionFindsTheHandlerInstallsTheUserFunctionAndLoadsTheTexts) {
    // The capture comes before the window, because the messages checked below are told during
    // construction.
    PgDebugCapture debug;
    TestWindow window;
    ASSERT_EQ(window.woStatus & WOS_READ_ERROR, 0u);
    PG& group = window.Group();
    EXPECT_EQ(group.searchID, PGT_PG);
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_NONE);
    ASSERT_NE(dynamic_cast<TestHandler*>(group.HandlerObject()), nullptr);
    // Construction sends the handler PGA_INIT and nothing else: no reset and no load.
    EXPECT_EQ(window.Handler(group).codes, std::vector<int>{PGA_INIT});

    // Fields, and the fields of kit groups inside, report to the group; a button with a value of
    // its own does not; the nested group has its own handler (the default one: no row).
    for (int number : {2, 3, 4, 5, 6, 12, 61})
        EXPECT_TRUE(group.Get(number)->userFunction) << number;
    EXPECT_FALSE(group.Get(7)->userFunction);
    EXPECT_EQ(debug.Count("No handler for G_TEST_NESTED [Nested]"), 1);

    // A text of the language file replaces the one of the resource, with exceptions. A resource
    // text that begins with an exclamation mark stays, as for 8 and 9, although the file has
    // entries for both. Field 10 has no entry, so it keeps its text and is reported. Field 3 is an
    // input field and stays empty although TEST_NAME has an entry.
    const struct {
        int number;
        const char* text;
    } texts[] = {
        {50, "Test group label"}, {1, "Value label"},  {4, "One label"}, {8, "!kept"},
        {9, "!!table"},           {10, "resource"},    {3, ""},          {6, "!one"},
    };
    for (const auto& t : texts) EXPECT_EQ(window.Get(t.number)->text, t.text) << t.number;
    EXPECT_EQ(debug.Count("Missing text : WIN_TP_PARAMETERS.TEST_P_MISSING (type UIW_PROMPT)"), 1);
    EXPECT_EQ(group.font, 1);
}

TEST_F(Groups, TheLevelOfAChangeFollowsTheHandlersRaise) {
    TestWindow window;
    PG& group = window.Group();
    TestHandler& handler = window.Handler(group);
    UI_WINDOW_OBJECT* value = group.Get(2);
    // A reset sets the level to 1. A change the handler does not grade raises it to 4, a graded
    // one to the handler's number, and the level does not fall before the next reset. In the last
    // run the raises 1, 3, 1, 2 give 1, 3, 3, 3.
    const struct {
        int action;  // PGA_RESET or PGA_CHANGED
        int raise;   // what the handler raises to on the change (0: nothing)
        int level;
    } steps[] = {
        {PGA_RESET, 0, 1},   {PGA_CHANGED, 0, 4}, {PGA_RESET, 0, 1},   {PGA_CHANGED, 2, 2},
        {PGA_CHANGED, 0, 4}, {PGA_CHANGED, 2, 4}, {PGA_RESET, 0, 1},   {PGA_CHANGED, 1, 1},
        {PGA_CHANGED, 3, 3}, {PGA_CHANGED, 1, 3}, {PGA_CHANGED, 2, 3},
    };
    int step = 0;
    for (const auto& s : steps) {
        // Set before the action, since the handler reads it while the change is being handled.
        handler.raise = s.raise;
        group.Action(s.action, s.action == PGA_CHANGED ? value : nullptr);
        EXPECT_EQ(group.GetLevel(), s.level) << "step " << step;
        ++step;
    }
    // A row of the table grades its own changes: the name is a descriptive text.
    group.Action(PGA_RESET, nullptr);
    // Without a raise from the handler an ordinary field would give level 4. The reset just before
    // is needed as well, or the lower text level would stay hidden under an earlier one.
    handler.raise = 0;
    group.Action(PGA_CHANGED, group.Get(3));
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_TEXT);

    // The level of a group is the highest of its own and its children's.
    PG& nested = window.Group("G_TEST_NESTED");
    // Only the nested group is raised, yet the outer one answers 3 when it is asked through
    // Information. Setting the outer one to 4 then outweighs the 3.
    nested.SetLevel(3);
    EXPECT_EQ(pg_int(group.Information(PGA_GET_LEVEL, nullptr)), 3);
    EXPECT_EQ(group.Information(PGA_SET_LEVEL, pg_arg(4)), pg_arg(4));
    EXPECT_EQ(pg_int(group.Information(PGA_GET_LEVEL, nullptr)), 4);
}

TEST_F(Groups, TypingAndChoosingTellTheGroupWhichTellsItsWindow) {
    TestWindow window;
    PG& group = window.Group();
    TestHandler& handler = window.Handler(group);
    // The window has to be with the window manager to get the scripted input. It is a local
    // object, so it is taken out again at the end of the test.
    env.windows.Add(&window);
    UI_WINDOW_OBJECT* value = group.Get(2);
    // A typed value tells when the field is left, a radio button when it is chosen; a field left
    // unchanged tells nothing.
    env.input.Click(*value).Do([&] { static_cast<UIW_STRING*>(value)->DataSet(""); }).Type("0.25");
    env.input.Click(*group.Get(5)).Click(*value).Click(*group.Get(4));
    env.Play();
    EXPECT_FLOAT_EQ(static_cast<float>(value_of(value)), 0.25f);
    // The value field is visited twice but listed once: the second visit changes nothing. That
    // makes three changes, and the window hears of each of them from the same group.
    const std::vector<UI_WINDOW_OBJECT*> fields = {value, group.Get(5), group.Get(4)};
    EXPECT_EQ(handler.changed, fields);
    EXPECT_EQ(window.changed, std::vector<UI_WINDOW_OBJECT*>(3, &group));
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_COMPUTE);
    EXPECT_TRUE(group.Get(4)->woStatus & WOS_SELECTED);
    EXPECT_FALSE(group.Get(5)->woStatus & WOS_SELECTED);
    env.windows.Subtract(&window);
}

TEST_F(Groups, TheBitmapPartnerSelectsItsRadioUnlessItIsDisabled) {
    const struct {
        bool disabled;
        bool oneSelected;
        bool twoSelected;
    } cases[] = {{false, true, false}, {true, false, true}};
    for (const auto& c : cases) {
        TestWindow window;
        PG& group = window.Group();
        env.windows.Add(&window);
        UI_WINDOW_OBJECT* one = group.Get(4);
        UI_WINDOW_OBJECT* two = group.Get(5);
        // One radio is selected beforehand, so that the test can tell a selection that moved from
        // one that stayed.
        two->woStatus |= WOS_SELECTED;
        if (c.disabled) one->woFlags |= WOF_NON_SELECTABLE;
        env.input.Click(*group.Get(6));
        env.Play();
        EXPECT_EQ((one->woStatus & WOS_SELECTED) != 0, c.oneSelected) << c.disabled;
        EXPECT_EQ((two->woStatus & WOS_SELECTED) != 0, c.twoSelected) << c.disabled;
        env.windows.Subtract(&window);
    }
}

TEST_F(Groups, LoadAsksTheFirstFieldAndDisablesTheGroupOfASubToolpath) {
    const struct {
        bool firstFieldNull;
        int subToolpath;
        bool disabled;
    } cases[] = {{true, 1, true}, {true, 0, false}, {false, 1, false}, {false, 0, false}};
    for (const auto& c : cases) {
        TestWindow window;
        PG& group = window.Group();
        TestHandler& handler = window.Handler(group);
        handler.firstFieldNull = c.firstFieldNull;
        TOOLPATH_RECORD record;
        record.SetSubToolpath(c.subToolpath);
        // Drops the PGA_INIT of the construction, so that the order compared below is that of the
        // load alone.
        handler.codes.clear();
        group.Information(PGA_LOAD, &record);
        EXPECT_EQ(PG::IsDisabled(&group) != 0, c.disabled) << c.firstFieldNull << c.subToolpath;
        // The first field is asked for before the values are loaded.
        const std::vector<int> order = {PGA_FIRST_FIELD, PGA_LOAD};
        EXPECT_EQ(handler.codes, order);
        EXPECT_EQ(group.record, nullptr) << "no record between actions";
    }
}

TEST_F(Groups, ValidateAnswersTheGlobalListAndResetEmptiesItFirst) {
    TestWindow window;
    PG& group = window.Group();
    TestHandler& handler = window.Handler(group);
    handler.onValidate = [](PG& g) { g.AddError(SEVERITY_WARNING, "a warning", nullptr, 0); };
    // Any non-null pointer would do. The handler now answers PGA_VALIDATE with itself, yet the
    // group still returns the global error list.
    handler.answer = &handler;
    TOOLPATH_RECORD record;
    EXPECT_EQ(group.Information(PGA_VALIDATE, &record), &input_error_list());
    EXPECT_EQ(input_error_list().Count(), 1);
    group.Information(PGA_RESET, nullptr);
    // The warning from the validation was still listed when the reset was sent. A count of 0 shows
    // that the group empties the list before it passes the code to its handler.
    EXPECT_EQ(handler.errorsAtReset, 0);

    // Codes without fixed steps reach the handler as they are.
    handler.codes.clear();
    // The code comes back with the handler's own answer, which the group does not replace as it
    // does for a validation.
    EXPECT_EQ(group.Action(30016, nullptr), &handler);
    EXPECT_EQ(group.Action(30023, nullptr), &handler);
    EXPECT_EQ(handler.codes, (std::vector<int>{30016, 30023}));
    EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_NONE);
}

TEST_F(Groups, UnitScaleAndEditModeReachTheFields) {
    TestWindow window;
    PG& group = window.Group();
    auto* value = dynamic_cast<DTUI_NUMBER_UNITS*>(group.Get(2));
    ASSERT_NE(value, nullptr);
    int inch = 2;
    float scale = 2.0f;
    // The group answers with the very pointer it was given, here and for the scale and code 30019
    // below.
    EXPECT_EQ(group.Information(PGA_SET_UNIT, &inch), &inch);
    EXPECT_EQ(group.Information(PGA_SET_SCALE, &scale), &scale);
    EXPECT_EQ(value->Units().Unit(), 2);
    EXPECT_FLOAT_EQ(value->Units().Scale(), 2.0f);
    int passed = 0;
    EXPECT_EQ(group.Information(PGA_CODE_30019, &passed), &passed);
    int mode = MULTIPLE_EDIT;
    group.Information(PGA_SET_EDIT_MODE, &mode);
    EXPECT_EQ(EDIT_MODE(), MULTIPLE_EDIT);
    EXPECT_EQ(field_entry_mode(), MULTIPLE_EDIT) << "one mode for the groups and the fields";
}

TEST_F(Groups, EachInstanceDrivesItsOwnFields) {
    TestWindow window("TWO_GROUPS");
    // Both groups are named G_TEST, so they are fetched by their numbers, 50 and 51. The field
    // numbers repeat as well, and each group has to find field 2 within itself.
    PG* first = dynamic_cast<PG*>(window.Get(50));
    PG* second = dynamic_cast<PG*>(window.Get(51));
    ASSERT_TRUE(first && second);
    TOOLPATH_RECORD a, b;
    a.tol = UNIT_VALUE(0.5);
    a.comment = "first";
    b.tol = UNIT_VALUE(0.25);
    b.comment = "second";
    first->Information(PGA_LOAD, &a);
    second->Information(PGA_LOAD, &b);
    EXPECT_DOUBLE_EQ(value_of(first->Get(2)), 0.5);
    EXPECT_DOUBLE_EQ(value_of(second->Get(2)), 0.25);
    EXPECT_EQ(second->Get(3)->text, "second");

    // The values are stored into new records, so what is read back can only come from the fields
    // of each group.
    TOOLPATH_RECORD c, d;
    first->Information(PGA_STORE, &c);
    second->Information(PGA_STORE, &d);
    EXPECT_FLOAT_EQ(c.tol.Float(), 0.5f);
    EXPECT_EQ(d.comment, "second");
}

TEST_F(Groups, TheTableLoadsAndStoresByTheEditMode) {
    TestWindow window;
    PG& group = window.Group();
    UI_WINDOW_OBJECT* value = group.Get(2);
    UI_WINDOW_OBJECT* name = group.Get(3);
    TOOLPATH_RECORD toolpath;
    toolpath.tol = UNIT_VALUE(0.1);
    toolpath.comment = "kept";
    group.Information(PGA_LOAD, &toolpath);

    // A mask loaded over it leaves what the mask does not set.
    TPD_MASK mask;
    int mode = EDIT_MODE_APPLY_MASK;
    // The mode is set before the mask is loaded, because the load goes by it: only what the mask
    // sets replaces a field, so the length becomes 0.2 and the name stays.
    group.Information(PGA_SET_EDIT_MODE, &mode);
    mask.tol = UNIT_VALUE(0.2);
    group.Information(PGA_LOAD, &mask);
    // The value passes through a float on its way, so it is compared with 0.2f widened to double;
    // the double 0.2 is a different number.
    EXPECT_DOUBLE_EQ(value_of(value), static_cast<double>(0.2f));
    EXPECT_EQ(name->text, "kept");
    // A field that shows the marker is not stored over the toolpath.
    static_cast<UIW_STRING*>(name)->DataSet("**");
    TOOLPATH_RECORD stored;
    // A text that neither the field nor the mask holds, so that an overwritten comment would show.
    // The length in the same store does go through.
    stored.comment = "before";
    group.Information(PGA_STORE, &stored);
    EXPECT_EQ(stored.comment, "before");
    EXPECT_FLOAT_EQ(stored.tol.Float(), 0.2f);

    // A text the record cannot hold is refused with an error, never cut.
    mode = EDIT_MODE_NORMAL;
    group.Information(PGA_SET_EDIT_MODE, &mode);
    // Empties the list, so that the count below covers this store alone.
    ClearErrors();
    // 80 characters are one more than the 79 the table row allows.
    static_cast<UIW_STRING*>(name)->DataSet(std::string(80, 'x').c_str());
    group.Information(PGA_STORE, &stored);
    EXPECT_EQ(stored.comment, "before");
    ASSERT_EQ(input_error_list().Count(), 1);
    EXPECT_EQ(input_error_list().First()->text, "The text is longer than the field holds.");
}

TEST_F(Groups, TheStandardLimitCheckOnStore) {
    TestWindow window;
    PG& group = window.Group();
    // The lower limit depends on the type of the toolpath: it is 0.001 for type 201 but 1 for type
    // 203, so 0.5 is refused there. The upper limit shown for type 201 is 99999.
    const struct {
        int type;
        double tolerance;
        const char* error;  // null: none
    } cases[] = {
        {201, 0.01, nullptr},
        {201, 0.0005, "Value is less than  0.001000"},
        {203, 0.5, "Value is less than  1.000000"},
        {201, 200000.0, "Value is greater than  99999.000000"},
    };
    for (const auto& c : cases) {
        ClearErrors();
        TOOLPATH_RECORD record;
        record.type = c.type;
        record.tol = UNIT_VALUE(c.tolerance);
        group.Information(PGA_LOAD, &record);
        // The check belongs to the store, as the row says PGC_ON_STORE. The error names the field
        // it came from, so the window can point to it.
        group.Information(PGA_STORE, &record);
        if (!c.error) {
            EXPECT_EQ(input_error_list().Count(), 0) << c.tolerance;
            continue;
        }
        ASSERT_EQ(input_error_list().Count(), 1) << c.tolerance;
        EXPECT_EQ(input_error_list().First()->text, c.error);
        EXPECT_EQ(input_error_list().First()->severity, SEVERITY_ERROR);
        EXPECT_EQ(input_error_list().First()->fields, std::vector<UI_WINDOW_OBJECT*>{group.Get(2)});
    }
}

TEST_F(Groups, MissingFieldsAreToldAndAnsweredNull) {
    TestWindow window;
    PG& group = window.Group();
    // Created after the window, so the messages of its construction are not in the list that is
    // compared as a whole below.
    PgDebugCapture debug;
    EXPECT_EQ(group.Get(99), nullptr);
    EXPECT_EQ(group.GetByName("NO_SUCH_FIELD"), nullptr);
    // With 0 as its second argument Get answers null without a message, which is why the list
    // below has two lines and not three.
    EXPECT_EQ(group.Get(98, 0), nullptr);
    const std::vector<std::string> said = {"G_TEST->Get(99)=NULL!!", "G_TEST->Get(NO_SUCH_FIELD)=NULL!!"};
    EXPECT_EQ(debug.Lines(), said);

    // Neither a null button nor one of another class stops the call; each is reported with the
    // window it was meant for.
    group.BindPopupButton(nullptr, "PWIN_X");
    group.BindPopupButton(group.Get(4), "PWIN_X");
    EXPECT_EQ(debug.Count("G_TEST : Null PG_POPUP_BUTTON button for window PWIN_X"), 1);
    EXPECT_EQ(debug.Count("G_TEST : Button TEST_B_ONE (One label) is not a PG_POPUP_BUTTON!"), 1);
}

// Binding faults of a table: a field missing from the window, a field of another class.
constexpr PG_FIELD_ROW kBadRows[] = {
    {.number = 2, .name = "TEST_VALUE", .typeId = PGT_NUMBER},
    {.number = 77, .name = "TEST_ABSENT", .typeId = PGT_NUMBER},
};
class BadHandler final : public PG_TABLE_HANDLER {
public:
    BadHandler() : PG_TABLE_HANDLER(kBadRows) {}
};

TEST_F(Groups, BindingFaultsAreToldOnceAndSurvived) {
    // Registered on top of the fixture's handler of the same name, and used instead of it while
    // this object lives. The lambda states its result as the base pointer, since a factory has to
    // return that type.
    ScopedPgHandler bad("G_TEST", [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<BadHandler>()); });
    PgDebugCapture debug;
    TestWindow window;
    EXPECT_EQ(debug.Count("line 1: Error setting pointer 'TEST_VALUE' (type DTUI_NUMBER) to TEST_VALUE (type 3503, "
                          "'DTUI_NUMBER_UNITS')"),
              1);
    EXPECT_EQ(debug.Count("G_TEST : Error getting 'TEST_ABSENT'"), 1);
    auto* handler = dynamic_cast<BadHandler*>(window.Group().HandlerObject());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->fields.At(0), window.Group().Get(2)) << "a mistyped field is kept all the same";
    EXPECT_EQ(handler->fields.At(1), nullptr);
    TOOLPATH_RECORD record;
    // The second row has no field, so loading and storing have to pass over it, and without
    // telling the fault again.
    window.Group().Information(PGA_LOAD, &record);
    window.Group().Information(PGA_STORE, &record);
    EXPECT_EQ(debug.Count("Error getting 'TEST_ABSENT'"), 1) << "told once";
    // Built under the same capture, so the count goes from 1 to 2: a new group binds the table
    // afresh and reports its own missing field.
    TestWindow second;
    EXPECT_EQ(debug.Count("Error getting 'TEST_ABSENT'"), 2) << "each group instance binds its own";
}

TEST_F(Groups, TheHandlerTableHasItsRowsAndEveryRowResolves) {
    const PG_HANDLER_ROW* rows = PG_HANDLER_TABLE();
    // The table ends with a row whose name is null. Counting up to it and comparing with
    // kPgHandlerRows notices a lost or an added row; the names below also notice rows that changed
    // places.
    int count = 0;
    while (rows[count].groupName) ++count;
    ASSERT_EQ(count, kPgHandlerRows);
    const struct {
        int row;
        const char* name;
    } order[] = {{0, "G_TOOLPATH_DETAILS"}, {7, "G_MACHINE_WINDOW"}, {8, "G_MACHINE_VIEW"}, {9, "G_CUTTER"},
                 {18, "G_FEEDRATES"},       {48, "G_DRIVE_CURVE_2"}, {81, "G_HSM_ROUGH_990"}, {86, "G_CURVE_MACH_OPTIONS"}};
    for (const auto& o : order) EXPECT_STREQ(rows[o.row].groupName, o.name) << o.row;

    for (int i = 0; i < count; ++i) {
        PgDebugCapture debug;
        PG group(0, 0, 10, 3, "Title");
        // The name has to be set before Finish, which looks the handler up by it. The group is
        // built directly here, without a window or a resource file.
        group.stringID = rows[i].groupName;
        group.Finish();
        ASSERT_NE(group.HandlerObject(), nullptr) << rows[i].groupName;
        const int told = debug.Count(std::string("No handler for ") + rows[i].groupName + " [Title]");
        // First, no message may name another group; then there has to be exactly one for a row
        // without a factory and none for a row with one.
        EXPECT_EQ(debug.Count("No handler for"), told);
        EXPECT_EQ(told, rows[i].factory ? 0 : 1) << rows[i].groupName;
        if (i == 7 || i == 8) {
            EXPECT_EQ(rows[i].factory, &NewNullHandler) << rows[i].groupName;
        }
        // Whatever answers, a change is a change.
        UI_WINDOW_OBJECT* none = nullptr;
        group.Action(PGA_CHANGED, none);
        EXPECT_EQ(group.GetLevel(), CHANGE_LEVEL_COMPUTE) << rows[i].groupName;
    }

    PgDebugCapture debug;
    PG stray(0, 0, 10, 3, "");
    stray.stringID = "G_NOT_A_GROUP";
    stray.Finish();
    UIW_BUTTON button(0, 0, 4, "b");
    button.stringID = "B_CHANGED";
    EXPECT_EQ(stray.Action(PGA_CHANGED, &button), nullptr);
    // The list is compared whole and in order: Finish reports the missing handler, with empty
    // brackets for the empty title, and the action then reports the field that was sent.
    const std::vector<std::string> said = {"No handler for G_NOT_A_GROUP []", "Error handler (B_CHANGED)"};
    EXPECT_EQ(debug.Lines(), said);
}

struct RecordingErrors : ERROR_SYSTEM {
    // Replaces the display with a note of flags, title and text, joined by bars, so a test can
    // compare a message as one string.
    int Display(int flags, int, const char* title, const char* text) override {
        shown.push_back(std::to_string(flags) + "|" + title + "|" + text);
        return 0;
    }
    std::vector<std::string> shown;
};

TEST_F(Groups, DebugOutputReachesTheErrorSystemOnlyWhenSwitchedOn) {
    RecordingErrors errors;
    DTUI_WINDOW::errorSystem = &errors;
    const struct {
        const char* value;
        std::size_t shown;
    } cases[] = {{nullptr, 0}, {"0", 0}, {"abc", 0}, {"1", 1}, {"12", 1}};
    for (const auto& c : cases) {
        testkit::ScopedEnv debug("TVKMENU_PG_DEBUG", c.value);
        // Has to follow the change of the environment, so that the switch is read again for this
        // case.
        reset_pg_state();
        errors.shown.clear();
        PgDebugLog("%s->Get(%d)=NULL!!", "G_X", 5);
        ASSERT_EQ(errors.shown.size(), c.shown) << (c.value ? c.value : "unset");
        if (c.shown) {
            EXPECT_EQ(errors.shown[0], std::to_string(ERS_ERROR) + "||G_X->Get(5)=NULL!!");
        }
    }
    // The pointer is shared by all windows and aims at a local object, so it is cleared before
    // that object goes.
    DTUI_WINDOW::errorSystem = nullptr;
}

TEST_F(Groups, AnActivatedFieldConfirmsItsWindow) {
    TestWindow window;
    PG& group = window.Group();
    // Queued beforehand, because DoModal does not return until the dialog is closed; the double
    // click is sent while it runs. The result 1 is that of a confirmed dialog.
    env.input.Do([&] { group.Get(4)->Event(UI_EVENT(L_DOUBLE_SELECT)); });
    EXPECT_EQ(window.DoModal(), 1);
    EXPECT_EQ(std::count(window.Handler(group).codes.begin(), window.Handler(group).codes.end(), PGA_ACTIVATED), 1);
}

}  // namespace
