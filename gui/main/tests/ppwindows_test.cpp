// The post-processing windows driven directly on a work zone of the fixture's tree: the window in
// its simple and composite modes, its add dialog and cutter-number editor, the post-processor
// choice and the method question.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/catalogues.h"
#include "gui/main/ppwindows.h"
#include "gui/main/statbar.h"
#include "gui/main/zonelife.h"
#include "gui/main/tests/dialogtest.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "gui/kit/lists.h"
#include "helpers/strtable.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

namespace {

using namespace zkit;

constexpr int kRoughing = 201;

// A null object counts as not checked, and likewise as not greyed in the function below.
bool checked(const UI_WINDOW_OBJECT* o) { return o && (o->woStatus & WOS_SELECTED); }
// Changes the selected bit alone and sends no event, so a test must pass the window the matching
// event itself afterwards, as with PPC_START.
void check(UI_WINDOW_OBJECT* o, bool on) { SetStatus(o, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }
bool greyed(const UI_WINDOW_OBJECT* o) { return o && (o->woFlags & WOF_NON_SELECTABLE); }

// Toolpaths 1 and 2 share cutter number 3 and the same cutter; 3 and 4 share number 4, but only 4
// has a corner of 1. The tests call Set, then events, then CanClose for the checks, then Get to
// store. Set hands over pointers to the record, the items and the post-processor list, so changes
// reach the fixture's own objects.
struct PostProcessing : DialogTest {
    PostProcessing() {
        ZPROJECT& made = NewZone();
        for (int i = 0; i < 4; ++i) AddToolpath(made, kRoughing, i < 2 ? 3 : 4, 5.0f, i == 3 ? 1.0f : 0.0f);
        project = &SavedAndOpened(made);
        args.record = &record;
        args.items = &project->List();
        args.postProcessors = &project->PpList();
        args.nameBase = "wz";
    }
    // The rows from top to bottom as text, a star marking a selected one: "1 3* 4* " is three rows
    // with the last two selected.
    std::string Order() const {
        std::string order;
        for (ZDLIST_ITEM* r = window.list->First(); r; r = window.list->Next(r))
            order += std::to_string(window.list->Row(r)->Item()->ToolpathDetails()->Number()) + (r->State() ? "*" : "") + " ";
        return order;
    }
    ZWZ_ITEM* Toolpath(int number) const {
        for (ZWZ_ITEM* i = project->List().First(ZWZ_TOOLPATH); i; i = i->Next(ZWZ_TOOLPATH))
            if (i->ToolpathDetails()->Number() == number) return i;
        return nullptr;
    }
    // Replaces the selection: a row whose number is not given is deselected.
    void SelectRows(std::initializer_list<int> numbers) {
        for (ZDLIST_ITEM* r = window.list->First(); r; r = window.list->Next(r)) {
            const int n = window.list->Row(r)->Item()->ToolpathDetails()->Number();
            r->SetState(std::find(numbers.begin(), numbers.end(), n) != numbers.end() ? 1 : 0);
        }
    }

    // The name the window makes with this separator configured, from an empty record name.
    std::string NameWith(const char* separator) {
        SetConfig("COMPOSITE_PP_NAME_SEPARATOR", separator);
        record.SetName("");
        // The name is made while Set runs, so the setting and the emptied record name have to be
        // in place before it.
        window.Set(args, 1);
        return window.nameField->text;
    }

    ZPROJECT* project = nullptr;
    // Declared before the window, which works on it through args, so that it is destroyed after
    // the window.
    PPCOMP_INFO record;
    PP_COMP_ARGS args;
    PP_COMP_WINDOW window;
};

// The record is wrong in two ways for a composite: a body of 4 against 5 under the same cutter
// number, and a name with a blank. Simple mode closes all the same; composite mode refuses until
// both are put right.
TEST_F(PostProcessing, SimpleModeHidesTheNameAndTheListButtonsAndSkipsTheCompositeChecks) {
    ASSERT_NE(project->PpList().First(), nullptr) << "the installation's list";
    ASSERT_EQ(record.SetToolpathList("1 2"), 0);
    ASSERT_EQ(record.SetName("two words"), 0);
    Toolpath(2)->ToolpathDetails()->cutter.body.SetFloat(4.0f);
    window.Set(args, 0);
    EXPECT_NE(window.nameField->parent, window.nameGroup);
    EXPECT_TRUE(greyed(window.Get(33)));
    EXPECT_TRUE(greyed(window.Get(36)));
    EXPECT_EQ(window.CanClose(), 1);
    // Nothing was chosen and Get was not called, yet the record already holds an entry.
    EXPECT_STREQ(record.PpEntry().Name(), project->PpList().First()->Name()) << "the list's first";

    window.Set(args, 1);
    EXPECT_EQ(window.nameField->parent, window.nameGroup);
    EXPECT_FALSE(greyed(window.Get(33)));
    // One OK for each refusal. The cutters are checked before the name and the first fault ends
    // the check, so the blank is reported only once the body is back at 5.
    Answer({"OK", "OK"});
    EXPECT_EQ(window.CanClose(), 0);
    Toolpath(2)->ToolpathDetails()->cutter.body.SetFloat(5.0f);
    EXPECT_EQ(window.CanClose(), 0);
    SetFieldText(window.nameField, "out");
    EXPECT_EQ(window.CanClose(), 1) << "the same cutter number with the same cutter";
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("The toolpaths 1 and 2 have the same cutter number"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("without blanks"), std::string::npos) << said[1];
}

TEST_F(PostProcessing, AToolpathThatIsGoneIsLeftOutAndRowsShowTheirCutter) {
    // Number 9 does not exist, and 4 comes last so that the order of the rows can be seen to
    // follow the record.
    ASSERT_EQ(record.SetToolpathList("1 9 4"), 0);
    // The report about the missing toolpath is written during Set, so the capture encloses just
    // that call.
    testing::internal::CaptureStderr();
    window.Set(args, 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("No corresponding toolpath for: 9"), std::string::npos) << err;
    EXPECT_EQ(Order(), "1 4 ");
    const PP_COMP_ITEM::Texts last = window.list->Row(window.list->Last())->RowTexts();
    EXPECT_EQ(last.number, "4");
    EXPECT_EQ(last.command, Toolpath(4)->ToolpathDetails()->TypeName());
    EXPECT_EQ(last.description, "Bull nose (5.00,1.00)") << "the generator's description";
    EXPECT_EQ(last.cutter, "4");
    EXPECT_EQ(NameWith("-"), "wz-");
    EXPECT_EQ(NameWith(""), "wz_") << "the separator's default";
}

TEST_F(PostProcessing, TheAddDialogTakesToolpathNumbersNotYetListed) {
    ASSERT_EQ(record.SetToolpathList("1"), 0);
    window.Set(args, 1);
    PP_COMP_ADD_WINDOW add;
    // The dialog needs the items to know which toolpaths exist and the window's list to know which
    // are taken already.
    add.Set({args.items, window.list, ""});
    const struct {
        const char* typed;
        int agreed;
        const char* says;
    } cases[] = {
        {"", 0, "Type the numbers"},
        {"2, 3", 0, "Only toolpath numbers"},
        {"3.2", 0, "No toolpath has the number 3.2."},
        {"2 1", 0, "The toolpath 1 is in the list already."},
        {"3 4", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        said.clear();
        SetFieldText(add.field, c.typed);
        if (!c.agreed) Answer({"OK"});
        // CanClose only checks. The accepted "3 4" adds no rows here, which is why the same
        // numbers can still be added through the window below.
        EXPECT_EQ(add.CanClose(), c.agreed);
        if (!c.agreed) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
        }
    }
    // Through the window: the new rows come selected at the end.
    env.input.Do([&] { SetFieldText(window.addWindow->field, "3 4"); });
    // Ends the add dialog after the input step has typed the numbers; without it the event would
    // not return.
    Answer({"OK"});
    window.Event(UI_EVENT(PPC_ADD));
    EXPECT_EQ(Order(), "1 3* 4* ");
}

// Selected neighbours move as one block, one place per event, and keep their order and selection.
// From "2* 3* 1 4" the first Down gives "1 2* 3* 4" and the second "1 4 2* 3*". At either end the
// event changes nothing.
TEST_F(PostProcessing, UpAndDownMoveTheSelectedBlock) {
    ASSERT_EQ(record.SetToolpathList("1 2 3 4"), 0);
    window.Set(args, 1);
    // For the box that tells that no row is selected; the moves after it show none.
    Answer({"OK"});
    window.Event(UI_EVENT(PPC_UP));
    EXPECT_EQ(said.size(), 1u) << "nothing selected";
    SelectRows({2, 3});
    window.Event(UI_EVENT(PPC_UP));
    EXPECT_EQ(Order(), "2* 3* 1 4 ");
    window.Event(UI_EVENT(PPC_UP));
    EXPECT_EQ(Order(), "2* 3* 1 4 ") << "at the top already";
    window.Event(UI_EVENT(PPC_DOWN));
    window.Event(UI_EVENT(PPC_DOWN));
    EXPECT_EQ(Order(), "1 4 2* 3* ");
    window.Event(UI_EVENT(PPC_DOWN));
    EXPECT_EQ(Order(), "1 4 2* 3* ") << "at the bottom already";
    window.Event(UI_EVENT(PPC_DELETE));
    EXPECT_EQ(Order(), "1 4 ");
    PP_COMP_ARGS out;
    // The result is read from the fixture's record, which the window knows since Set, and not from
    // the arguments passed here.
    window.Get(out);
    EXPECT_STREQ(record.ToolpathList(), "1 4 ");
}

TEST_F(PostProcessing, TheStartPointAndTheFrameFiles) {
    testkit::ScopedEnv zone{"TVKZONE", ZoneDir().c_str()};
    // Of these, the test follows entry 0 for the start point, 2 for the absolute Z, 1 for the
    // frame, which starts at 0, and 7, whose 90 has to come through unchanged.
    record.options.options = {1, 0, 1, 0, 1, 0, 0, 90};
    record.options.x = 1.0f;
    record.options.y = 2.0f;
    record.options.z = 3.0f;
    ASSERT_EQ(record.SetToolpathList("1"), 0);
    window.Set(args, 1);
    EXPECT_TRUE(checked(window.Get(44)));
    EXPECT_DOUBLE_EQ(window.start[2]->GetValue(), 3.0);
    EXPECT_FALSE(greyed(window.time));

    // Control 47 switches the start point. Once it is off, the event also clears control 44 and
    // greys the coordinate fields.
    check(window.Get(47), false);
    window.Event(UI_EVENT(PPC_START));
    EXPECT_FALSE(checked(window.Get(44)));
    EXPECT_TRUE(greyed(window.start[0]));
    // Control 49 asks for a frame while the zone has no .ref file yet. The field then holds a
    // single blank, and CanClose refuses until a file can be named.
    check(window.Get(49), true);
    window.Event(UI_EVENT(PPC_FRAME));
    EXPECT_EQ(window.frames->text, " ") << "no frame file";
    Answer({"OK"});
    EXPECT_EQ(window.CanClose(), 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("frame file"), std::string::npos) << said[0];

    testkit::write_file(ZoneDir() + "table.ref", "");
    // The event looks for the files anew, so the one just written is found and taken as the
    // choice.
    window.Event(UI_EVENT(PPC_FRAME));
    EXPECT_EQ(window.frames->text, "table.ref");
    EXPECT_EQ(window.frames->List().Count(), 1);
    EXPECT_EQ(window.CanClose(), 1);
    PP_COMP_ARGS out;
    window.Get(out);
    const PP_OPTIONS& o = record.options;
    EXPECT_EQ(o.options[0], 0);
    EXPECT_EQ(o.options[2], 0) << "Z absolute cleared with the start point";
    // The coordinates 1, 2 and 3 are reset as well, not merely ignored because the start point is
    // off.
    EXPECT_EQ(o.x + o.y + o.z, 0.0f);
    EXPECT_EQ(o.options[1], 1);
    EXPECT_EQ(o.text, "table.ref");
    EXPECT_EQ(o.options[7], 90);
}

// The new number passes through three places: the editor's field, the row's cutterNumber after OK,
// and the toolpath's cppnum only at Get. Until then the project is unchanged.
TEST_F(PostProcessing, ADoubleClickEditsTheCutterNumberThatGetStores) {
    ASSERT_EQ(record.SetToolpathList("1 2"), 0);
    ZWZ_ITEM* first = Toolpath(1);
    // The item starts as done and in sync, so that the effect of the new number on both can be
    // seen after Get.
    first->SetOperationEnabled(ZOT_TP_PP, 1);
    first->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    first->SetInSync(1);
    window.Set(args, 1);
    CUTTER_NUMBER_EDIT_WINDOW& editor = CUTTER_NUMBER_EDIT_WINDOW::Instance();
    EXPECT_EQ(editor.region.Width(), 42) << "40 cells inside its frame";
    int shown = 0;
    // Runs while the editor is open: it notes the number shown, 3, before typing 7. The OK lined
    // up below then closes the editor.
    env.input.Do([&] {
        shown = editor.GetValue();
        editor.field->SetValue(7.0);
    });
    Answer({"OK"});
    window.Event(UI_EVENT(PPC_ROW_DOUBLE, window.list->First()));
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(window.list->Row(window.list->First())->cutterNumber, 7);
    EXPECT_EQ(first->ToolpathDetails()->cppnum, 3) << "not before Get";
    PP_COMP_ARGS out;
    window.Get(out);
    EXPECT_EQ(first->ToolpathDetails()->cppnum, 7);
    // The finished output was made with cutter number 3, so a change to 7 makes the
    // post-processing due again. Toolpath 2 had the same number and keeps it, as only the edited
    // row is stored.
    EXPECT_EQ(first->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    EXPECT_EQ(first->InSync(), 0);
    EXPECT_EQ(Toolpath(2)->ToolpathDetails()->cppnum, 3);
}

// The message texts come from a file and serve as formats. This one has a %n, which in a printf
// format would write through an argument, so a text whose conversions do not fit must appear
// unformatted.
TEST_F(PostProcessing, AMessageWhoseTextDoesNotMatchItsArgumentsShowsAsItStands) {
    const std::string path = install.file("texts/menu97-2.en");
    std::string text = testkit::read_file(path);
    const std::string key = "ERR_BADCUTTER = ";
    const std::size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos);
    // Replaces the rest of the line from the key up to, but not including, the line end, so the
    // other messages keep their places.
    text.replace(at, text.find('\n', at) - at, key + "Tools %d and %n differ.");
    testkit::write_file(path, text);
    // The texts read earlier have to be dropped before the changed file counts. The new string
    // table is empty, so both menu files are opened again, not just the changed one.
    reset_catalogues();
    string_table() = STRING_TABLE();
    ASSERT_EQ(string_table().Open("menu97-1.en"), 0);
    ASSERT_EQ(string_table().Open("menu97-2.en"), 0);
    // Built after the texts were reloaded, unlike the fixture's own window.
    PP_COMP_WINDOW fresh;
    ASSERT_EQ(record.SetToolpathList("1 2"), 0);
    ASSERT_EQ(record.SetName("out"), 0);
    // A corner of 2 against 0 under cutter number 3 brings up the changed message. The name "out"
    // is valid, so that no other refusal can come instead.
    Toolpath(2)->ToolpathDetails()->cutter.corner.SetFloat(2.0f);
    fresh.Set(args, 1);
    Answer({"OK"});
    EXPECT_EQ(fresh.CanClose(), 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Tools %d and %n differ."), std::string::npos) << said[0];
}

// --- the post-processor choice and the method question -------------------------------------------

struct PpSelect : PostProcessing {
    PpSelect() {
        testkit::write_file(other, "mill5 m5.dat :Five-axis mill\nlathe lt.dat :Lathe\n");
        ZMPP_LIST& list = project->PpList();
        select.Set(&list, list.First());
    }
    // Initialised before the constructor body runs, which already writes to this path.
    std::string other = root.file("other.lis");
    PPSELECT_WINDOW select;
};

// The list shown and the entry are handed back separately. A list that cannot be read gives 7 and
// leaves the rows alone; one that can replaces them and selects none, so Get changes the caller's
// list but not the entry.
TEST_F(PpSelect, OkWithoutARowKeepsTheEntryButTakesTheListShown) {
    ASSERT_EQ(select.list->Count(), 1);
    EXPECT_EQ(select.list->Count(1), 1) << "the entry's row";
    EXPECT_EQ(static_cast<ZBITMAP_BUTTON*>(select.fileField)->Path(), project->PpList().FileName());
    EXPECT_EQ(select.LoadList("/no/such.lis"), 7);
    EXPECT_EQ(select.list->Count(), 1) << "the rows as they were";
    ASSERT_EQ(select.LoadList(other.c_str()), 0);
    EXPECT_EQ(select.list->Count(), 2);
    EXPECT_EQ(select.list->Count(1), 0);
    ZMPP_ENTRY entry("keep", "Kept", "k.dat");
    ZMPP_LIST caller;
    select.Get(&caller, &entry);
    EXPECT_STREQ(entry.Name(), "keep");
    EXPECT_EQ(std::string(caller.FileName()), other);
    EXPECT_EQ(caller.Entries().size(), 2u);
}

TEST_F(PpSelect, ADoubleClickChoosesAndEndsTheDialog) {
    ASSERT_EQ(select.LoadList(other.c_str()), 0);
    // The double click is delivered while Run waits, and has to end it with 1 just as OK would.
    env.input.Do([&] { select.Event(UI_EVENT(PPS_ROW_DOUBLE, select.list->Last())); });
    EXPECT_EQ(select.Run(), 1);
    ZMPP_ENTRY entry;
    // The list may be null when only the entry is wanted.
    select.Get(nullptr, &entry);
    EXPECT_STREQ(entry.Name(), "lathe");
    EXPECT_EQ(select.defaultField->text, "Lathe");
}

// Run tells how the dialog ended, 1 for a choice and 2 for Cancel; Get tells the method, 0 before
// any choice, 1 for classic and 2 for composite. The 2 after the cancelled run is the choice made
// in the run before.
TEST_F(PpSelect, TheMethodDialogAnswersItsChoiceAndKeepsItOnCancel) {
    PP_METHOD_WINDOW method;
    EXPECT_EQ(method.Get(), 0);
    env.input.Do([&] { method.Event(UI_EVENT(PPM_COMPOSITE)); });
    EXPECT_EQ(method.Run(), 1);
    EXPECT_EQ(method.Get(), 2);
    env.input.Do([&] { env.events.Put(UI_EVENT(DTUI_CANCEL_EVENT)); });
    EXPECT_EQ(method.Run(), 2);
    EXPECT_EQ(method.Get(), 2);
    env.input.Do([&] { method.Event(UI_EVENT(PPM_CLASSIC)); });
    EXPECT_EQ(method.Run(), 1);
    EXPECT_EQ(method.Get(), 1);
}

}  // namespace

namespace {

TEST_F(PpSelect, ThePostProcessorChosenInTheWindowTakesItsListAlong) {
    ASSERT_EQ(record.SetToolpathList("1"), 0);
    window.Set(args, 0);
    EXPECT_EQ(window.ppText->text, project->PpList().First()->Comment());
    // The choice window is reached from the input step, while the event below has it open. Loading
    // the other list first makes its last row, "lathe", available for the double click.
    env.input.Do([&] {
        PPSELECT_WINDOW& choice = *window.selectWindow;
        ASSERT_EQ(choice.LoadList(other.c_str()), 0);
        choice.Event(UI_EVENT(PPS_ROW_DOUBLE, choice.list->Last()));
    });
    window.Event(UI_EVENT(PPC_CHOOSE_PP));
    // Entry and list change together and at once, without Get: the entry comes from the other
    // file, so the project's list has to be that file too.
    EXPECT_STREQ(record.PpEntry().Name(), "lathe");
    EXPECT_EQ(window.ppText->text, "Lathe");
    EXPECT_EQ(std::string(project->PpList().FileName()), other) << "the list loaded in the choice";
}

}  // namespace
