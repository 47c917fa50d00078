/*
 * Exercises TpParametersWindow with a group that holds a popup button, and the second parameter
 * window behind that button. The Popups fixture supplies the window resources, the title texts and
 * one handler for each group; Edit then loads a record into the outer window and puts it on the
 * screen. Values travel from the record through the outer window to the popup and its group, and
 * come back when a store reaches them. The tests send codes straight through Information, or
 * script clicks and keys that run when the environment plays them, and then compare handler call
 * counts, change levels, texts and the working record.
 */
#include "gui/params/tpwindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/kit/fields.h"
#include "gui/toolkit/dtbutton.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using paramtest::handler_of;
using paramtest::RecordingHandler;

// An outer window whose group holds a length and a popup button, the popup with a group of its
// own, and a wide window with OK and Cancel.
const char* const kWindows = R"(
window TEST_PARAMS size=70,16 {
  object 1
  object 17 text="!Test parameters"
  object 3512 id=50 name=G_OUTER at=1,1 size=60,6 text="Outer" {
    object 3503 id=2 name=OUTER_VALUE at=1,0 width=10
    object 3501 id=3 name=OUTER_PB_MORE at=20,0 width=20 text="More"
  }
  object 3538 id=1 name=TEST_B_OK at=1,10 width=12
  object 3539 id=9 name=TEST_B_CANCEL at=20,10 width=12
}
window PWIN_TEST size=60,12 {
  object 1
  object 17 text="Popup"
  object 3512 id=60 name=G_INNER at=1,1 size=50,4 text="Inner" {
    object 3503 id=2 name=INNER_VALUE at=1,0 width=10
  }
  object 3538 id=1 name=PWIN_B_OK at=1,7 width=12
  object 3539 id=4 name=PWIN_B_CANCEL at=20,7 width=12
}
window TEST_SPLIT size=216,10 {
  object 1
  object 3538 id=1 name=SPLIT_B_OK at=5,5 width=12
  object 3539 id=2 name=SPLIT_B_CANCEL at=30,5 width=12
  object 2 id=3 name=SPLIT_B_OTHER at=50,5 width=12 text="Other"
}
)";

// The numbers match the ids inside G_OUTER in the resource above. The order matters as well:
// OuterHandler picks the button's row by its index. That row names no record member, so the button
// itself carries no value of the record.
constexpr PG_FIELD_ROW kOuterRows[] = {
    {.number = 2, .name = "OUTER_VALUE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::tol},
    {.number = 3, .name = "OUTER_PB_MORE", .typeId = PGT_POPUP_BUTTON},
};
// Binds approach, which no outer row touches, so a changed approach in the outer window's record
// can only have come through the popup.
constexpr PG_FIELD_ROW kInnerRows[] = {
    {.number = 2, .name = "INNER_VALUE", .typeId = PGT_DIST2, .real = &TOOLPATH_RECORD::approach},
};

// The outer group binds its popup; the inner one sums its value up.
class OuterHandler final : public RecordingHandler {
public:
    OuterHandler() : RecordingHandler(kOuterRows) {}
    // Index 1 is the second row, OUTER_PB_MORE. The name is read at the moment of binding, which
    // happens while the window is being constructed, so a different popup has to be named before
    // that.
    void Init(PG& group) override { group.BindPopupButton(fields.At(1), popupName); }
    // Static because the factory makes the handler during window construction, when a test has no
    // instance to set yet. Whoever changes it must put it back, as the tests share it.
    static const char* popupName;
};
const char* OuterHandler::popupName = "PWIN_TEST";

class InnerHandler final : public RecordingHandler {
public:
    InnerHandler() : RecordingHandler(kInnerRows) {}
    // The summary is built from the record being loaded, so 7 gives "approach 7.0", the text the
    // popup button then shows. The null answer names no field as differing from the record; the
    // automatic value test below shows what naming one leads to.
    void* Load(PG& group, TOOLPATH_RECORD& record) override {
        group.SetSummary("approach %.1f", record.approach.Value());
        return nullptr;
    }
};

// Both handler registrations are members, so they are in place before a test body constructs a
// window and last until after its local Edit is gone.
struct Popups : paramtest::ParamTest {
    Popups() {
        AddTexts("[WIN_TP_PARAMETERS]\nTEST_PARAMS = Test parameters\nPWIN_TEST = Popup title\n");
        UseWindows(kWindows);
    }
    ScopedPgHandler outer{"G_OUTER", [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<OuterHandler>()); }};
    ScopedPgHandler inner{"G_INNER", [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<InnerHandler>()); }};
};

// The outer window on the screen with a record loaded.
struct Edit {
    // The record is loaded before the window is added, so it comes to the screen with its values.
    // The values 0.5 and 7 differ, which keeps the outer and inner fields apart in the checks.
    explicit Edit(Popups& test) : env(test.env) {
        record.tol = UNIT_VALUE(0.5);
        record.approach = UNIT_VALUE(7.0);
        window.Information(PGA_LOAD, &record);
        env.windows.Add(&window);
    }
    // The window is a member and not owned by the manager, so it has to leave the manager before
    // it is destroyed; the destructor body runs ahead of the members' own destruction.
    ~Edit() { env.windows.Subtract(&window); }
    PG& outerGroup() { return dynamic_cast<PG&>(*window.Get(50)); }
    POPUP_BUTTON& button() { return dynamic_cast<POPUP_BUTTON&>(*window.Get(3)); }
    // Needs a button whose popup was found, since Window() is null otherwise.
    TpParametersWindow& popup() { return *button().Window(); }
    PG& innerGroup() { return dynamic_cast<PG&>(*popup().Get(60)); }
    OuterHandler& outerHandler() { return handler_of<OuterHandler>(&outerGroup()); }
    InnerHandler& innerHandler() { return handler_of<InnerHandler>(&innerGroup()); }

    zkit::harness::KitTestEnv<>& env;
    TOOLPATH_RECORD record;
    TpParametersWindow window{"TEST_PARAMS"};
};

std::string title_of(UIW_WINDOW& window) {
    UI_WINDOW_OBJECT* title = window.Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); });
    return title ? title->text : "";
}

// Starts from 0, so a field that does not answer the request reads as 0.
double value_of(UI_WINDOW_OBJECT* field) {
    double v = 0;
    field->Information(I_GET_VALUE, &v);
    return v;
}

TEST_F(Popups, TheWindowTitlesItselfAndTheButtonShowsThePopupsSummary) {
    Edit edit(*this);
    // The text table has an entry for both windows. Only the popup's title is replaced, "Popup"
    // becoming "Popup title"; the leading "!" keeps the outer one as the resource gives it.
    EXPECT_EQ(title_of(edit.window), "!Test parameters") << "a title with \"!\" stays";
    EXPECT_EQ(title_of(edit.popup()), "Popup title");
    EXPECT_EQ(edit.window.Get(NUMID_SYSTEM), nullptr);
    EXPECT_FLOAT_EQ(edit.window.WorkingRecord().tol.Float(), 0.5f);
    // Nobody has opened the popup yet: loading the outer window was enough to load the inner group
    // and bring its summary to the button.
    EXPECT_EQ(edit.button().text, "approach 7.0");
    EXPECT_EQ(edit.button().value, POPUP_BUTTON_PRESSED);
    EXPECT_EQ(edit.button().Owner(), &edit.outerGroup());
    EXPECT_EQ(pg_int(edit.window.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_NONE);
}

TEST_F(Popups, OkWithoutAChangeStillStoresThePopupAndReloadsTheOuterWindow) {
    Edit edit(*this);
    // Edit has already loaded both groups, so the codes recorded so far are dropped to count only
    // what the clicks cause.
    edit.outerHandler().codes.clear();
    edit.innerHandler().codes.clear();
    env.input.Click(edit.button()).Click(*edit.popup().Get(1));
    env.Play();
    EXPECT_EQ(edit.innerHandler().Count(PGA_STORE), 1);
    EXPECT_EQ(edit.outerHandler().Count(PGA_STORE), 0) << "the button was the change, not the group";
    EXPECT_EQ(edit.outerHandler().Count(PGA_LOAD), 1) << "the outer window reloaded";
    EXPECT_FLOAT_EQ(edit.window.WorkingRecord().approach.Float(), 7.0f);
    EXPECT_EQ(pg_int(edit.window.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_NONE);
}

TEST_F(Popups, AChangeInThePopupReachesTheOuterRecordOnOk) {
    Edit edit(*this);
    // The pointer is fetched while the script is being built, but the steps run only in Play.
    // Emptying the field after the click makes the typed 9 the whole text instead of an addition
    // to "7".
    UI_WINDOW_OBJECT* inner = edit.innerGroup().Get(2);
    env.input.Click(edit.button()).Click(*inner).Do([&] { static_cast<UIW_STRING*>(inner)->DataSet(""); });
    env.input.Type("9").Key(K_ENTER).Click(*edit.popup().Get(1));
    env.Play();
    EXPECT_FLOAT_EQ(edit.window.WorkingRecord().approach.Float(), 9.0f);
    EXPECT_EQ(edit.button().text, "approach 9.0");
    // Approach went from 7 to 9, so the level rises to compute, whereas OK on an unchanged popup
    // leaves it at none.
    EXPECT_EQ(pg_int(edit.window.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_COMPUTE);
}

TEST_F(Popups, CancelRestoresTheLevelTheFieldsAndTheSummary) {
    Edit edit(*this);
    UI_WINDOW_OBJECT* inner = edit.innerGroup().Get(2);
    // Level and summary are read by a script step while the popup is still open, because Cancel
    // puts both back and nothing would be left to see after Play.
    int levelInside = 0;
    std::string summaryInside;
    env.input.Click(edit.button()).Click(*inner).Do([&] { static_cast<UIW_STRING*>(inner)->DataSet(""); });
    env.input.Type("3").Key(K_ENTER).Do([&] {
        levelInside = edit.innerGroup().GetLevel();
        summaryInside = static_cast<const char*>(edit.popup().Information(PGA_SUMMARY, nullptr));
    });
    // Number 4 is Cancel in the popup; in the outer window Cancel is number 9.
    env.input.Click(*edit.popup().Get(4));
    env.Play();
    EXPECT_EQ(levelInside, CHANGE_LEVEL_COMPUTE);
    EXPECT_EQ(summaryInside, "approach 3.0");
    EXPECT_EQ(edit.innerGroup().GetLevel(), CHANGE_LEVEL_NONE);
    EXPECT_FLOAT_EQ(static_cast<float>(value_of(inner)), 7.0f);
    EXPECT_EQ(edit.popup().Summary(), "approach 7.0");
    EXPECT_FLOAT_EQ(edit.window.WorkingRecord().approach.Float(), 7.0f) << "the outer record is untouched";
}

TEST_F(Popups, ADisabledButtonShowsNotApplicableAndNeitherStoresNorValidates) {
    Edit edit(*this);
    // The flag is set after Edit's first load, so the window is loaded again to let the button
    // react to it. The load still reaches the inner group once; only store and validate stop at
    // the button.
    edit.button().woFlags |= WOF_NON_SELECTABLE;
    edit.innerHandler().codes.clear();
    edit.window.Information(PGA_LOAD, &edit.record);
    EXPECT_EQ(edit.button().text, "Not applicable");
    TOOLPATH_RECORD stored;
    edit.window.Information(PGA_STORE, &stored);
    edit.window.Information(PGA_VALIDATE, &stored);
    EXPECT_EQ(edit.innerHandler().Count(PGA_LOAD), 1);
    EXPECT_EQ(edit.innerHandler().Count(PGA_STORE), 0);
    EXPECT_EQ(edit.innerHandler().Count(PGA_VALIDATE), 0);

    // Clearing the flag is enough for the next store to reach the popup again, with no reload
    // between.
    edit.button().woFlags &= ~WOF_NON_SELECTABLE;
    edit.window.Information(PGA_STORE, &stored);
    EXPECT_EQ(edit.innerHandler().Count(PGA_STORE), 1);
}

TEST_F(Popups, AButtonWithoutItsWindowAnswersNothing) {
    // Set before the window is constructed and restored straight after, so later tests bind the
    // usual popup. The output is captured around the constructor because the message with the
    // missing name is printed there.
    OuterHandler::popupName = "PWIN_NOT_STORED";
    testing::internal::CaptureStdout();
    TpParametersWindow window("TEST_PARAMS");
    const std::string said = testing::internal::GetCapturedStdout();
    OuterHandler::popupName = "PWIN_TEST";
    EXPECT_NE(said.find("PWIN_NOT_STORED"), std::string::npos) << said;
    auto& button = dynamic_cast<POPUP_BUTTON&>(*window.Get(3));
    EXPECT_EQ(button.Window(), nullptr);
    TOOLPATH_RECORD record;
    for (int code : {PGA_LOAD, PGA_STORE, PGA_GET_LEVEL, PGA_SUMMARY, PGA_VALIDATE})
        EXPECT_EQ(button.Information(code, &record), nullptr) << code;
    // The press event still returns its own code although there is no window to open.
    EXPECT_EQ(button.Event(UI_EVENT(POPUP_BUTTON_PRESSED, &button)), POPUP_BUTTON_PRESSED);
}

TEST_F(Popups, AGroupWhoseShownValueDiffersIsStoredAtOnce) {
    Edit edit(*this);
    OuterHandler& outer = edit.outerHandler();
    // Answers only the load. Returning the field tells the window that the value shown, 0.125, is
    // not the record's 0.5, and the window stores the group at once.
    outer.before = [&](PG& group, int code, void*) -> void* {
        if (code != PGA_LOAD) return nullptr;
        // An automatic value: the field is set and named as the answer.
        double automatic = 0.125;
        group.Get(2)->Information(I_SET_VALUE, &automatic);
        return group.Get(2);
    };
    outer.codes.clear();
    // A second load is needed, as Edit made the first one before the hook was set.
    edit.window.Information(PGA_LOAD, &edit.record);
    EXPECT_EQ(outer.Count(PGA_STORE), 1);
    EXPECT_FLOAT_EQ(edit.window.WorkingRecord().tol.Float(), 0.125f);
    EXPECT_FLOAT_EQ(edit.record.tol.Float(), 0.5f) << "the caller's record is not stored into";
}

// A split of zero leaves OK and Cancel where the resource puts them.
struct NoSplit : TpParametersWindow {
    NoSplit() : TpParametersWindow("TEST_SPLIT") {}
    double ButtonSplit() const override { return 0; }
};

TEST_F(Popups, OkAndCancelShareTheWidthUnlessTheSplitIsZero) {
    TpParametersWindow window("TEST_SPLIT");
    // OK and Cancel stand earlier in the resource, yet the search by class name passes over them
    // and finds the plain button, number 3.
    EXPECT_EQ(TpParametersWindow::FindChildByClass(&window, "UIW_BUTTON"), window.Get(3));
    env.windows.Add(&window);
    // OK and Cancel get 98 columns each, 1 to 98 and 102 to 199, with three columns between them.
    // The third button keeps its place: at 50 with width 12 it ends at 50 + 12 - 1 = 61.
    const struct {
        int number;
        int left;
        int right;
    } spans[] = {{1, 1, 98}, {2, 102, 199}, {3, 50, 61}};
    for (const auto& s : spans) {
        EXPECT_EQ(window.Get(s.number)->region.left, s.left) << s.number;
        EXPECT_EQ(window.Get(s.number)->region.right, s.right) << s.number;
    }
    env.windows.Subtract(&window);

    NoSplit fixed;
    env.windows.Add(&fixed);
    EXPECT_EQ(fixed.Get(1)->region.left, 5);
    EXPECT_EQ(fixed.Get(2)->region.left, 30);
    EXPECT_EQ(pg_int(fixed.Information(PGA_GET_LEVEL, nullptr)), CHANGE_LEVEL_NONE) << "no groups: level 1";
    env.windows.Subtract(&fixed);
}

}  // namespace
