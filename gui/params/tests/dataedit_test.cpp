/*
 * Drives the point and depth edit buttons, and the editor window each of them owns, inside a small
 * window built from a text resource. Stored lists go into the editor as text in the button's unit
 * and come back as millimetres, either through simulated clicks or through direct calls. The file
 * chooser's answer is imitated by sending the editor a load or save event that carries a path. The
 * fixture gathers error boxes in one list and field changes in another, and the tests compare
 * these with what they expect.
 */
#include "gui/params/dataedit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/reperes.h"
#include "gui/kit/fields.h"
#include "gui/toolkit/errsys.h"
#include "paramtest.h"

namespace {

using namespace zkit;
using paramtest::handler_of;
using paramtest::RecordingHandler;

// The numbers 170 and 113 tie the objects here to the rows of kDataRows and to the fixture's
// points() and depths(), so they must be changed together.
const char* const kWindows = R"(
window TEST_DATA size=50,10 {
  object 1
  object 3512 id=50 name=G_DATA at=1,1 size=40,4 text="Data" {
    object 3535 id=170 name=DATA_B_POINTS at=1,0 width=12 text="Points"
    object 3526 id=113 name=DATA_B_DEPTHS at=15,0 width=12 text="Depths"
  }
}
)";

constexpr PG_FIELD_ROW kDataRows[] = {
    {.number = 170, .name = "DATA_B_POINTS", .typeId = PGT_POINTS},
    {.number = 113, .name = "DATA_B_DEPTHS", .typeId = PGT_DEPTHS},
};

// The group binds its buttons, so that their edits reach it as changes.
class DataHandler final : public RecordingHandler {
public:
    DataHandler() : RecordingHandler(kDataRows) {}
    void Init(PG& group) override {
        // The bound is the number of rows in kDataRows; a row added there is not bound until this
        // is raised. A field that is not an edit button is passed over.
        for (std::size_t row = 0; row < 2; ++row)
            if (auto* button = dynamic_cast<DataEditButton*>(fields.At(row))) button->Bind(&group, PG_FIELD_CHANGED);
    }
    // Repeats are kept, so a test can tell one change from two.
    void Changed(PG&, UI_WINDOW_OBJECT* field) override { changed.push_back(field); }
    std::vector<UI_WINDOW_OBJECT*> changed;
};

struct Messages : ERROR_SYSTEM {
    // Answers at once instead of waiting for a user, so a modal run goes on after an error.
    int Display(int, int, const char*, const char* text) override {
        shown.emplace_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

struct DataEdit : paramtest::ParamTest {
    DataEdit() {
        // The members are already built here: TVKZONE is set and the G_DATA handler registered
        // before the window is made.
        UseWindows(kWindows);
        window = std::make_unique<DTUI_WINDOW>("TEST_DATA", "WIN_TP_PARAMETERS", DTW_WARN_ON_LOAD_ERROR);
        DTUI_WINDOW::errorSystem = &messages;
    }
    ~DataEdit() override {
        // The window goes first, while the error system it may report to is still in place. The
        // static pointer is then cleared, because messages dies with the fixture.
        window.reset();
        DTUI_WINDOW::errorSystem = nullptr;
    }
    DTUI_POINTS& points() { return dynamic_cast<DTUI_POINTS&>(*window->Get(170)); }
    DTUI_DEPTHS& depths() { return dynamic_cast<DTUI_DEPTHS&>(*window->Get(113)); }
    UI_WINDOW_OBJECT* editorOf(DataEditButton& button) { return button.Window().Get(DEW_EDITOR); }
    DataHandler& handler() { return handler_of<DataHandler>(window->Get(50)); }

    // Declared ahead of zoneDir, whose initialiser reads its path.
    testkit::TempDir zone;
    testkit::ScopedEnv zoneDir{"TVKZONE", zone.str().c_str()};
    ScopedPgHandler data{"G_DATA", [] { return std::unique_ptr<PG_HANDLER>(std::make_unique<DataHandler>()); }};
    Messages messages;
    std::unique_ptr<DTUI_WINDOW> window;
};

LINE_VALUE_LIST points_of(const char* text) {
    LINE_VALUE_LIST list;
    // EXPECT, not ASSERT: a failing ASSERT returns without a value, which a function returning a
    // list cannot do.
    EXPECT_EQ(list.Read(text), 0) << text;
    return list;
}

TEST_F(DataEdit, TheWindowIsReadWithItsTextsAndTheButtonsSetUpTheirEditors) {
    DataEditWindow& editor = points().Window();
    ASSERT_EQ(editor.woStatus & WOS_READ_ERROR, 0u);
    EXPECT_EQ(editor.text, "Entry points");
    EXPECT_EQ(editor.Get(DEW_FORMAT)->text, "One point a line: X Y Z");
    EXPECT_EQ(editor.Get(DEW_LOAD)->text, "Load...");
    EXPECT_EQ(editor.Get(30)->text, "Format:");
    EXPECT_EQ(editor.Request().filter, "*.pnt;*.*");
    EXPECT_EQ(depths().Window().text, "Edit values");
    EXPECT_EQ(depths().Window().Request().filter, "*.niv;*.*");
    EXPECT_EQ(points().value, DEW_EVENT_EDIT);
}

TEST_F(DataEdit, InchPointsAreEditedInInchesAndStoredInMillimetres) {
    points().SetUnit(2);
    points().SetScale(1.0f);
    // 25.4 mm and 50.8 mm must show as 1 and 2 inches, then return as the same millimetres after
    // OK.
    LINE_VALUE_LIST stored = points_of("25.4 50.8 0\n");
    points().SetPoints(&stored);
    std::string shown;
    UI_WINDOW_OBJECT* editor = editorOf(points());
    env.windows.Add(window.get());
    // These steps are only queued; Play runs them. The text is read between the two clicks, while
    // the editor is open.
    env.input.Click(points()).Do([&] { shown = editor->text; }).Click(*points().Window().Get(1));
    env.Play();
    env.windows.Subtract(window.get());
    EXPECT_EQ(shown, "      1.0000       2.0000       0.0000\r\n");
    LINE_VALUE_LIST back;
    points().GetPoints(back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_FLOAT_EQ(back[0].x.Float(), 25.4f);
    EXPECT_FLOAT_EQ(back[0].y.Float(), 50.8f);
    EXPECT_FLOAT_EQ(back[0].z.Float(), 0.0f);
    EXPECT_EQ(handler().changed, std::vector<UI_WINDOW_OBJECT*>{&points()});
}

TEST_F(DataEdit, TheValidatorGatesOkAndSave) {
    DataEditWindow& editor = points().Window();
    // Queued before DoModal, which does not return until the window is closed. "1 2" lacks its
    // third number, so the save is refused with a first box.
    env.input.Do([&] {
        editor.SetText("1 2\n");
        editor.Event(UI_EVENT(DEW_EVENT_SAVE));
        EXPECT_EQ(editor.Request().event, E_NONE) << "no chooser for a text that fails";
    });
    // The first OK meets the same bad text, giving the second box and leaving the window open. The
    // second OK finds three numbers and closes it with 1.
    env.input.Click(*editor.Get(1)).Do([&] { editor.SetText("1 2 3\n"); }).Click(*editor.Get(1));
    EXPECT_EQ(editor.DoModal(), 1);
    const std::vector<std::string> boxes(2, "The text does not follow the format shown above it.");
    EXPECT_EQ(messages.shown, boxes);
    EXPECT_EQ(editor.Validate(), 1);
    // With no validator, text of any form passes.
    editor.SetValidator(nullptr);
    editor.SetText("anything");
    EXPECT_EQ(editor.Validate(), 1);
}

TEST_F(DataEdit, LoadingAndSavingUseCrLfAndPointsFilesComeIntoTheMachineFrame) {
    // The part's frame lies 10 mm along X from the machine's.
    float matrices[32] = {};
    // Two 4x4 matrices one after the other. Indices 0, 5, 10 and 15 are the diagonal, so both
    // start as identity.
    for (int i = 0; i < 16; ++i) matrices[i] = matrices[16 + i] = i % 5 == 0 ? 1.0f : 0.0f;
    // Element 12 is the X shift: a point at X 1 in the file is expected at X 11. The second matrix
    // holds the opposite shift.
    matrices[12] = 10.0f;
    matrices[16 + 12] = -10.0f;
    ASSERT_EQ(tvk::frame_set_matrices(1, matrices), 0);
    // The extension decides on the shift, in upper or lower case: in.txt keeps its X of 1. A last
    // line without a newline still counts, and a missing file leaves the editor empty.
    const struct {
        const char* name;
        const char* file;
        const char* shown;
    } loads[] = {
        {"in.pnt", "1 2 3\n4 5 6", "     11.0000       2.0000       3.0000\r\n     14.0000       5.0000       6.0000\r\n"},
        {"IN2.PNT", "1 2 3\r\n", "     11.0000       2.0000       3.0000\r\n"},
        {"in.txt", "1 2 3\n", "      1.0000       2.0000       3.0000\r\n"},
        {"missing.pnt", nullptr, ""},
    };
    DataEditWindow& editor = points().Window();
    for (const auto& l : loads) {
        const std::string path = l.file ? zone.write(l.name, l.file) : zone.file(l.name);
        UI_EVENT answer(DEW_EVENT_LOAD_PATH);
        answer.text = path;
        // Text left over from before shows whether a load, even a failed one, replaces it.
        editor.SetText("old");
        editor.Event(answer);
        EXPECT_EQ(editor.GetText(), l.shown) << l.name;
    }

    // Typed in inches, saved in millimetres: 1 becomes 25.4, with no 10 mm shift applied on the
    // way out.
    points().SetUnit(2);
    editor.SetText("1 2 0\n");
    UI_EVENT answer(DEW_EVENT_SAVE_PATH);
    answer.text = zone.file("out.pnt");
    editor.Event(answer);
    EXPECT_EQ(testkit::read_file(answer.text), "     25.4000      50.8000       0.0000\r\n");

    // Z ranges are taken as they are, in the button's unit on the screen only.
    DataEditWindow& levels = depths().Window();
    answer = UI_EVENT(DEW_EVENT_LOAD_PATH);
    answer.text = zone.write("z.niv", "10 0 2\n5 1 1\n");
    levels.Event(answer);
    EXPECT_EQ(levels.GetText(), "10 0 2\r\n5 1 1\r\n");
    answer = UI_EVENT(DEW_EVENT_SAVE_PATH);
    answer.text = zone.file("z2.niv");
    levels.Event(answer);
    EXPECT_EQ(testkit::read_file(answer.text), "10 0 2\r\n5 1 1\r\n");
}

TEST_F(DataEdit, AFailedSaveIsSaid) {
    DataEditWindow& editor = depths().Window();
    UI_EVENT answer(DEW_EVENT_SAVE_PATH);
    // The directories do not exist, so the file cannot be opened for writing.
    answer.text = zone.file("no/such/dir/z.niv");
    editor.Event(answer);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0], "The file " + answer.text + " could not be written.");
}

TEST_F(DataEdit, DepthsInInchesAndTheChooserRequests) {
    depths().SetUnit(2);
    TEXT_VALUE_LIST levels;
    ASSERT_EQ(levels.Read("50.8 25.4 2.54\n"), 0);
    depths().SetDepths(&levels);
    // BeforeEdit turns the stored list into editor text and AfterEdit reads it back, so the round
    // trip needs no window on the screen. Here 50.8 mm shows as 2, and 4 typed returns as 101.6
    // mm.
    depths().BeforeEdit();
    EXPECT_EQ(depths().GetEditorText(), "      2.0000       1.0000       0.1000\r\n");
    depths().SetEditorText("4 2 0.5\n");
    depths().AfterEdit();
    TEXT_VALUE_LIST back;
    depths().GetDepths(back);
    ASSERT_EQ(back.Count(), 1);
    EXPECT_FLOAT_EQ(back[0].top.Float(), 101.6f);
    EXPECT_FLOAT_EQ(back[0].step.Float(), 12.7f);

    DataEditWindow& editor = depths().Window();
    editor.Event(UI_EVENT(DEW_EVENT_LOAD));
    EXPECT_EQ(editor.Request().event, DEW_EVENT_LOAD_PATH);
    EXPECT_EQ(editor.Request().mode, DSO_FILE_OLD);
    // A search at position 0 only, so it tests that the path begins with the zone directory.
    EXPECT_EQ(editor.Request().path.rfind(zone.str(), 0), 0u) << editor.Request().path;
    // Saving passes the validator first, so the text must be a good one for the request to be
    // made.
    editor.SetText("1 0 1\n");
    editor.Event(UI_EVENT(DEW_EVENT_SAVE));
    EXPECT_EQ(editor.Request().event, DEW_EVENT_SAVE_PATH);
    EXPECT_EQ(editor.Request().mode, DSO_FILE_ANY);
    // Loops over a copy, because Subtract changes the list of windows.
    for (UIW_WINDOW* shown : std::vector<UIW_WINDOW*>(env.windows.Windows())) env.windows.Subtract(shown);
    editor.Event(UI_EVENT(DEW_EVENT_CLEAR));
    EXPECT_EQ(editor.GetText(), "");
    // A filter of 96 characters is refused whole, not cut, and the earlier one stays.
    EXPECT_EQ(editor.SetFilter(std::string(96, 'p').c_str()), -42);
    EXPECT_EQ(editor.Request().filter, "*.niv;*.*");
}

}  // namespace
