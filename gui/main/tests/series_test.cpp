// The series commands of the main window on work zones and series of the fixture's tree: the
// chooser each asks, export and replace with the attributes they carry, import with the drop that
// follows it, and an open series that keeps no states. Each box and dialog the program shows is
// answered by one of its buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/main/mainwin.h"
#include "gui/main/seqdialog.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/mainfixture.h"
#include "gui/main/waitwin.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/menutools.h"
#include "helpers/userdata.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/tpdetails.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRoughing = 201;
// Testing flags & kAnyState against 0 asks for none of these seven states at once; a state left
// out of the mask would pass unnoticed in the checks that expect no state.
constexpr int kAnyState = ZIS_TODO | ZIS_SUBMITTED | ZIS_EXECUTING | ZIS_DONE | ZIS_ERROR | ZIS_INVALID | ZIS_LOCKED;

// What a series directory holds, read as another program would.
struct OnDisk {
    std::string numbers;  // its toolpath numbers, "1 2 "
    int items = 0;
    std::string txt;      // workzone.txt
    std::string text;     // zone key CM
    float gap = 0;
    int scaleRecord = 0;  // > 0 when zone key EC is there
    float scale = 0;
    int userData = 0;
};

// Loads the item list first, then reads the attributes through the zone directory, which is set
// for that part alone. File names are appended to d as it stands, so d must end in a slash:
// "series/" gives "series/workzone.txt".
OnDisk read_series(const std::string& d) {
    OnDisk s;
    ZWZ_LIST list;
    // The push and the pop must stay paired around the load, so that the tests can call this while
    // the window has a zone of its own open.
    tvkzone_push(nullptr);
    list.Load(d.c_str(), nullptr);
    tvkzone_pop();
    for (const ZWZ_ITEM* i = list.First(); i; i = i->Next()) {
        ++s.items;
        // An item that is no toolpath counts in items but leaves no number, so a series with only
        // a rest-material start reads as items 1 and numbers "".
        if (i->IsToolpath()) s.numbers += std::to_string(i->ToolpathDetails()->Number()) + " ";
    }
    // A missing file reads as "(none)", which keeps it apart from a file that is there but empty.
    s.txt = fs::exists(d + "workzone.txt") ? testkit::read_file(d + "workzone.txt") : "(none)";
    // The reads of text, gap, scale and user data below take no directory of their own and go by
    // the one set here. No return may come between this line and zone_reset_dir, or the calls
    // after it would go on working in d.
    zone_set_dir(d.c_str());
    PROJECT_TEXT text;
    text.Read();
    s.text = text.Text();
    tvk::read_gap(s.gap);
    zone_ec_get(s.scaleRecord, s.scale);
    ZUSER_DATA user;
    user.Read();
    s.userData = user.Count();
    zone_reset_dir();
    return s;
}

// The process in a directory for the test's time, back where it was at the end.
struct InDirectory {
    // The old directory is taken in the initialiser, before the body changes it; taken afterwards,
    // the destructor would only return to path.
    explicit InDirectory(const std::string& path) : previous(fs::current_path()) { fs::current_path(path); }
    ~InDirectory() { fs::current_path(previous); }
    fs::path previous;
};

// The destructor's body runs before the members are destroyed, so the order at the end is the
// window, then the directory of before, then the environment variables.
struct Series : MainCommands {
    testkit::ScopedEnv help{"IMPORTHELP", nullptr};
    testkit::ScopedEnv lockZone{"LOCKZONE", nullptr};
    // The inherited root is made before this member and outlives it, so the process has left the
    // directory by the time root is destroyed.
    InDirectory cwd{root.str()};
    // The window goes first: its chooser goes back to the directory it was shown in.
    ~Series() override { main.reset(); }

    // Goes through main->project at each call, so it follows the project that is open now; item
    // pointers kept from an earlier list do not.
    ZWZ_LIST& List() const { return main->project->List(); }
    int CountOf(int type) const {
        int n = 0;
        for (const ZWZ_ITEM* i = List().First(type); i; i = i->Next(type)) ++n;
        return n;
    }
    // The open project's counterpart of OnDisk::numbers, in the same form with a space after each
    // number, so that three toolpaths give "1 2 3 ".
    std::string Numbers() const {
        std::string numbers;
        for (const ZWZ_ITEM* i = List().First(); i; i = i->Next())
            if (i->IsToolpath()) numbers += std::to_string(i->ToolpathDetails()->Number()) + " ";
        return numbers;
    }
    // A work zone of the part geometry and toolpaths of these comments, opened in the window with
    // its text, gap, scale and one user-data entry.
    void OpenZone(const char* name, std::initializer_list<const char*> comments) {
        ZPROJECT& made = NewZone(name);
        for (const char* c : comments) AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, c);
        Open(made);
        main->project->Details().SetText("Pocket job");
        main->project->PartGeometry()->gap = 0.5f;
        main->project->Config().SetPartScale(2.0f);
        main->project->Details().UserData().Add(ZUSER_ENTRY("Client", "ACME"));
    }
    std::string Cwd() const { return fs::current_path().string(); }
};

// Runs six commands against one open zone and compares the request each leaves with the chooser:
// who asked, the event that will bring the answer back, the kind of directory accepted and the
// path it starts in.
TEST_F(Series, EachCommandAsksTheChooserForItsDirectory) {
    OpenZone("wz", {"A"});
    // The path expected of each request below; without it the zone would have no series directory
    // of the test's choosing.
    ASSERT_EQ(main->project->Config().SetSeriesDir(root.str().c_str()), 0);
    // Export and replace need a selection: with none, the export command says so instead of asking
    // for a directory.
    Select({1});
    const struct {
        const char* name;
        std::function<void()> command;
        int event, mode;
    } cases[] = {
        {"new", [&] { main->NewSeries(); }, CMD_SERIES_NEW_CHOSEN, DSO_DIRECTORY_ANY},
        {"open", [&] { main->OpenSeries(); }, CMD_SERIES_OPEN_CHOSEN, DSO_DIRECTORY_OLD},
        {"delete", [&] { main->DeleteSeries(); }, CMD_SERIES_DELETE_CHOSEN, DSO_DIRECTORY_ANY},
        {"import", [&] { main->ImportSeries(); }, CMD_SERIES_IMPORT_CHOSEN, DSO_DIRECTORY_OLD},
        {"export", [&] { main->ExportSeries(0); }, CMD_SERIES_EXPORT_CHOSEN, DSO_DIRECTORY_ANY},
        {"replace", [&] { main->ExportSeries(1); }, CMD_SERIES_REPLACE_CHOSEN, DSO_DIRECTORY_ANY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New and open ask to save first: No.
        if (c.event == CMD_SERIES_NEW_CHOSEN || c.event == CMD_SERIES_OPEN_CHOSEN) Answer({"No"});
        c.command();
        ASSERT_TRUE(env.windows.Holds(&main->chooser->Chooser()));
        const ChooserRequest& request = main->chooser->Request();
        EXPECT_EQ(request.requestor, main.get());
        EXPECT_EQ(request.event, c.event);
        EXPECT_EQ(request.mode, c.mode);
        EXPECT_EQ(request.shortcuts, 19);
        EXPECT_EQ(request.path, root.str());
        // Taken off again so that the Holds check of the next round can only succeed if that
        // round's command showed the chooser itself.
        env.windows.Subtract(&main->chooser->Chooser());
    }
}

// Exports the same selection twice, once with each answer to the question about the attributes,
// and reads each result both from its files and by opening it as a project.
TEST_F(Series, ExportToANewSeriesWritesTheItemsAndTheAttributesOfYes) {
    const struct {
        const char* answer;
        const char* txt;
        const char* text;
        float gap;
        int carried;  // the scale and user data
    } cases[] = {
        {"Yes", "Series\nPocket job", "Pocket job", 0.5f, 1},
        {"No", "Series\n", "", 0.0f, 0},
    };
    OpenZone("wz", {"A", "B", "C"});
    // Gives the first toolpath a state to lose: the exported copy must come without it, while the
    // zone's own item must still have it after both rounds.
    main->project->List().Get(1)->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    // Leaves out the middle toolpath, so the numbers taken, 1 and 3, differ from the 1 and 2
    // expected in the series; a plain copy of the numbers would show.
    Select({1, 3});
    const std::string before = Cwd();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Each answer gets a directory of its own, so the second round also meets a new series and
        // not the one the first round wrote.
        const std::string d = root.file(std::string("new_") + c.answer) + "/";
        // Queued before the call, because the question comes up while ExportSeriesToDir is
        // running.
        Answer({c.answer});
        main->ExportSeriesToDir(0, d);
        // The result is 2 for a series and 1 for a work zone, as the check at the end of the
        // refusal test shows.
        EXPECT_EQ(workzone_is_valid(d.c_str()), 2) << reports.last_error();
        const OnDisk s = read_series(d);
        EXPECT_EQ(s.numbers, "1 2 ") << "numbered afresh";
        EXPECT_EQ(s.txt, c.txt);
        EXPECT_EQ(s.text, c.text);
        EXPECT_FLOAT_EQ(s.gap, c.gap);
        // A scale not carried is the one a series has without it.
        EXPECT_FLOAT_EQ(s.scaleRecord > 0 ? s.scale : 1.0f, c.carried ? 2.0f : 1.0f);
        EXPECT_EQ(s.userData, c.carried ? main->project->Details().UserData().Count() : 0);
        EXPECT_EQ(Cwd(), before) << "back in the directory of before";
        EXPECT_EQ(main->pasteList->Count(), 0);
        // The series opens as one, its toolpaths without states.
        ZPROJECT series;
        ASSERT_EQ(series.Open(nullptr, nullptr, d.c_str(), ZPROJECT_SERIES), 0) << reports.last_error();
        ASSERT_EQ(series.List().Count(), 2);
        EXPECT_EQ(series.List().First()->ToolpathDetails()->comment, "A");
        EXPECT_EQ(series.List().First()->OperationFlags(ZOT_TP_CALC) & kAnyState, 0);
    }
    // The zone itself is untouched: its toolpath keeps its state and its number.
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    EXPECT_EQ(Numbers(), "1 2 3 ");
}

// Three exports go to one directory: the first makes the series with the attributes, the second
// adds to it and the third replaces its items. The last two answer No, so the text found
// afterwards can only be the one written by the first.
TEST_F(Series, ExportAddsToASeriesAndReplaceKeepsOnlyItsTextAndZoneFiles) {
    OpenZone("wz", {"A", "B"});
    const std::string d = root.file("series") + "/";
    Select({1});
    Answer({"Yes"});
    main->ExportSeriesToDir(0, d);
    Select({2});
    Answer({"No"});
    main->ExportSeriesToDir(0, d);
    EXPECT_EQ(read_series(d).numbers, "1 2 ") << "added after the series' own";
    EXPECT_EQ(read_series(d).text, "Pocket job") << "No keeps the attributes the series has";

    // Of these four files the replace removes only outil9.res; the other three must survive, and
    // so must the subdirectory made below.
    for (const char* name : {"outil9.res", "notes.txt", "zone.extra", "zonedesk.lck"}) testkit::write_file(d + name, "x");
    fs::create_directories(d + "sub");
    testkit::write_file(d + "sub/kept", "x");
    testkit::write_file(root.file("outside"), "precious");
    // A link that leads out of the series, to tell removing the link from removing or emptying the
    // file it points to.
    fs::create_symlink(root.file("outside"), d + "link");
    Select({2});
    Answer({"No"});
    main->ExportSeriesToDir(1, d);
    // The toolpath was number 2 in the zone and in the series; as the only one left it becomes
    // number 1.
    const OnDisk s = read_series(d);
    EXPECT_EQ(s.numbers, "1 ") << "the series holds the replacing items only";
    EXPECT_EQ(s.text, "Pocket job") << "its zone file stayed";
    for (const char* kept : {"notes.txt", "zone.extra", "zone.inf", "workzone.txt", "zonedesk.lck", "sub/kept"})
        EXPECT_TRUE(fs::exists(d + kept)) << kept;
    EXPECT_FALSE(fs::exists(d + "outil9.res"));
    // symlink_status looks at the link itself, whereas exists would follow it to the outside file.
    EXPECT_FALSE(fs::symlink_status(d + "link").type() == fs::file_type::symlink) << "the link went";
    EXPECT_EQ(testkit::read_file(root.file("outside")), "precious") << "what it named did not";
}

// Each refusal must give its message and leave the paste list empty, the process in its directory,
// and the target as it was.
TEST_F(Series, ExportRefusesWhatASeriesCannotTake) {
    OpenZone("wz", {"A"});
    const std::string series = root.file("series") + "/";
    // A series with a start of the rest material.
    Answer({"OK"});
    // The new start takes index 1 and moves toolpath A to index 2, so in the table below 0 is the
    // part geometry, 1 the rest start and 2 the toolpath.
    main->AddRestInit(nullptr);
    ASSERT_EQ(Item(1)->Type(), ZWZ_RST_INIT);
    Select({1});
    // Exporting the start alone gives the series the one rest start that the "second rest start"
    // case then collides with.
    Answer({"No"});
    main->ExportSeriesToDir(0, series);
    ASSERT_EQ(read_series(series).items, 1);
    const std::string before = Cwd();

    const struct {
        const char* name;
        std::vector<int> selected;
        std::function<void()> command;
        const char* said;
    } cases[] = {
        {"nothing selected", {}, [&] { main->ExportSeries(0); }, "Select the items to export"},
        {"part geometry", {0, 2}, [&] { main->ExportSeries(0); }, "part geometry and a sub-toolpath"},
        {"second rest start", {1, 2}, [&] { main->ExportSeriesToDir(0, series); }, "has a start of the rest material"},
        {"replace a missing series", {2}, [&] { main->ExportSeriesToDir(1, root.file("none/")); }, "holds no series"},
        {"into a work zone", {2}, [&] { main->ExportSeriesToDir(0, ZoneDir()); }, "holds no series"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a message from an earlier round could satisfy Said; three of the cases
        // expect the same "holds no series".
        said.clear();
        // The rows are set one by one because the first case needs a selection that is empty, and
        // nothing may be left over from the round before.
        main->DeselectAll();
        for (int i : c.selected) main->RowOfItem(Item(i))->SetState(1);
        Answer({"OK"});
        c.command();
        EXPECT_TRUE(Said(c.said)) << (said.empty() ? "" : said.back());
        EXPECT_EQ(main->pasteList->Count(), 0);
        EXPECT_EQ(Cwd(), before);
    }
    EXPECT_EQ(read_series(series).items, 1) << "the series is unchanged";
    // A refused replace must not leave behind the directory it was pointed at.
    EXPECT_FALSE(fs::exists(root.file("none")));
    EXPECT_EQ(workzone_is_valid(ZoneDir().c_str()), 1);
}

// Import works in two stages: the command fills the paste list and, after Yes, takes over the
// attributes; PasteItems later puts the items into the zone. The first import is cancelled so that
// the second starts from an unchanged zone.
TEST_F(Series, ImportingAWorkZoneDropsItsPartGeometryAndAddsTheStartsItsToolpathsNeed) {
    testkit::ScopedEnv hint("IMPORTHELP", "on");
    // The zone imported: a stock start, toolpath A that updates the rest material, B; its text,
    // gap, scale and user data.
    ZPROJECT& source = NewZone("src");
    source.List().Insert(source.List().Get(1), new ZWZ_ITEM(new VDBINI_INFO(), ZWZ_STK_INIT, 1));
    // This option is why the drop at the end has to add a start of the rest material: neither zone
    // has one of its own.
    AddToolpath(source, kRoughing, 3, 5.0f, 0.0f, "A")->ToolpathDetails()->more_option2 = 1;
    AddToolpath(source, kRoughing, 4, 3.0f, 0.0f, "B");
    source.Details().SetText("From src");
    source.PartGeometry()->gap = 0.25f;
    // Out of sync here while the receiving zone's part geometry is set in sync below, so the flag
    // checked after Yes cannot be the value it had before.
    source.List().First(ZWZ_PART_GEOMETRY)->SetInSync(0);
    source.Config().SetPartScale(3.0f);
    source.Details().UserData().Add(ZUSER_ENTRY("Client", "ACME"));
    // The import is given a directory, so the source has to be on disk first, with the attributes
    // set above.
    ASSERT_EQ(source.Save(), 0) << reports.last_error();

    // The zone imported into: its own stock start and toolpath.
    ZPROJECT& made = NewZone("wz");
    made.List().Insert(made.List().Get(1), new ZWZ_ITEM(new VDBINI_INFO(), ZWZ_STK_INIT, 1));
    AddToolpath(made, kRoughing, 5, 2.0f, 0.0f, "Own");
    Open(made);
    // Kept to compare by identity after the drop: a count of one would also hold if the imported
    // start had replaced the zone's own.
    const ZWZ_ITEM* ownStock = List().First(ZWZ_STK_INIT);
    ZWZ_ITEM* part = List().First(ZWZ_PART_GEOMETRY);
    part->SetInSync(1);

    // No: the items wait for their drop, the attributes stay; Escape cancels.
    Answer({"No"});
    main->ImportSeriesFromDir(ZoneDir("src"));
    // pasteKind is 2 while imported items wait for their drop and goes back to 0 when the paste is
    // cancelled.
    EXPECT_EQ(main->pasteKind, 2);
    EXPECT_STREQ(main->project->Details().Text(), "");
    EXPECT_FLOAT_EQ(main->project->Config().PartScale(), 1.0f);
    ASSERT_NE(main->waitMessage, nullptr);
    EXPECT_EQ(main->waitMessage->textField->text, main->Text("DBM_IMPORTHELP"));
    main->Event(UI_EVENT(CMD_CANCEL_PASTE));
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(main->waitMessage, nullptr);

    // Yes: the attributes of the zone imported.
    Answer({"Yes"});
    main->ImportSeriesFromDir(ZoneDir("src"));
    EXPECT_STREQ(main->project->Details().Text(), "From src");
    EXPECT_FLOAT_EQ(main->project->PartGeometry()->gap.Float(), 0.25f);
    EXPECT_FLOAT_EQ(main->project->Config().PartScale(), 3.0f);
    ASSERT_EQ(main->project->Details().UserData().Count(), source.Details().UserData().Count());
    EXPECT_STREQ(main->project->Details().UserData().Entries().back().Value(), "ACME");
    EXPECT_EQ(part->InSync(), 0);
    EXPECT_EQ(part->OperationFlags(ZOT_PG_ACTIVATE), ZIS_TODO);
    // The source holds four items, namely part geometry, stock start, A and B, and the first of
    // them is left out.
    ASSERT_EQ(main->pasteList->Count(), 3) << "the stock start and two toolpaths, no part geometry";
    std::string shown;
    for (const ZWZ_ITEM* i = main->pasteList->First(); i; i = i->Next()) {
        EXPECT_NE(i->ImportMark(), nullptr);
        if (i->IsToolpath()) {
            shown += std::string(i->ToolpathDetails()->Text()) + " ";
            // An imported toolpath arrives with its calculation invalid and no file number, so it
            // cannot pass for one already calculated in this zone.
            EXPECT_EQ(i->OperationFlags(ZOT_TP_CALC), ZIS_INVALID);
            EXPECT_EQ(i->ToolpathDetails()->FileNumber(), 0);
        } else {
            EXPECT_EQ(i->OperationFlags(ZOT_STK_INIT), ZIS_TODO);
        }
    }
    EXPECT_EQ(shown, "A B ") << "the comments evaluated for the rows";

    // The drop at the end: one stock start, the one the zone had; the rest-material start added;
    // the toolpaths numbered after the zone's own and edited together next.
    said.clear();
    Answer({"OK"});
    main->PasteItems(nullptr);
    EXPECT_TRUE(Said("a start of the rest material is added")) << said.size();
    EXPECT_EQ(CountOf(ZWZ_STK_INIT), 1);
    EXPECT_EQ(List().First(ZWZ_STK_INIT), ownStock);
    // The added start goes directly behind the part geometry, ahead of the stock start that held
    // index 1 before the drop.
    EXPECT_EQ(List().Get(1)->Type(), ZWZ_RST_INIT);
    // Own keeps number 1; A and B, which were 1 and 2 in the source, become 2 and 3.
    EXPECT_EQ(Numbers(), "1 2 3 ");
    EXPECT_EQ(main->itemView->Count(), List().Count()) << "a row per item";
    EXPECT_EQ(main->waitMessage, nullptr);
    EXPECT_EQ(main->multiEditPending, 1);
    UI_EVENT next;
    // Read without waiting, so the test fails at once, and does not hang, if the drop queued no
    // edit command.
    ASSERT_EQ(env.events.Get(next, Q_NO_WAIT), 0);
    EXPECT_EQ(next.type, CMD_EDIT_EDIT);
}

// Runs the commands that would set states in a work zone on one open series, and looks at all its
// items after each.
TEST_F(Series, AnOpenSeriesKeepsNoStates) {
    OpenZone("wz", {"A"});
    const std::string d = root.file("fresh") + "/";
    Answer({"No"});
    main->NewSeries();
    // The chooser is put away unanswered and the next line calls NewSeriesInDir directly, in place
    // of a directory chosen by the user.
    env.windows.Subtract(&main->chooser->Chooser());
    main->NewSeriesInDir(d);
    ASSERT_EQ(main->project->Mode(), ZPROJECT_SERIES) << reports.last_error();
    EXPECT_EQ(testkit::read_file(d + "workzone.txt"), "Series\n");
    EXPECT_EQ(main->project->List().Count(), 0) << "a series has no part geometry";
    ZWZ_ITEM* toolpath = WindowFixture::AddToolpath(*main->project, kRoughing, 3, 5.0f, 0.0f, "A");
    // The toolpath was added to the project behind the window's back; the rows are made here,
    // since SelectAll and RowOfItem below depend on them.
    main->FillView();
    // Takes the place of the post-processing window and reports 1 at once, so no real run is
    // started.
    main->runPpWindow = [](PPCOMP_INFO&, int) { return 1; };

    // The cases build on each other: what one adds stays for the next, so their order matters and
    // the counts after the loop depend on all of them.
    const struct {
        const char* name;
        std::vector<std::string> answers;
        std::function<void()> command;
    } cases[] = {
        {"edit", {}, [&] { main->ObjTpChanged(toolpath, CHANGE_LEVEL_COMPUTE); }},
        {"rest reset", {"OK"}, [&] { main->AddRestReset(nullptr); }},
        {"stock start", {"OK"}, [&] { main->AddStockInit(nullptr); }},
        {"stock update", {"No"}, [&] { main->SelectAll(); main->AddStockUpdate(); }},
        {"post-processing", {}, [&] { main->PostProcess(0, nullptr); }},
        {"collision check", {}, [&] { main->TVKSubtract(main->RowOfItem(toolpath), COLCHK_SETTINGS{}); }},
        {"recompute", {}, [&] { main->Recalculate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.answers);
        c.command();
        EXPECT_EQ(main->AnyItemHas(kAnyState), 0);
        EXPECT_EQ(toolpath->OperationEnabled(ZOT_TP_MODEDIT), 0);
    }
    EXPECT_EQ(CountOf(ZWZ_RST_INIT), 1);
    EXPECT_EQ(List().First()->Type(), ZWZ_STK_INIT) << "a start goes first in a series";

    // Saved, and opened again through the command.
    main->SaveSeries();
    // Closing first makes the checks that follow see what was saved. The toolpath pointer belongs
    // to the closed list and is not used from here on.
    main->project->Close(nullptr);
    main->OpenSeriesInDir(d);
    ASSERT_EQ(main->project->Mode(), ZPROJECT_SERIES);
    EXPECT_EQ(List().Count(), 4);
    EXPECT_EQ(main->AnyItemHas(kAnyState), 0);
}

TEST_F(Series, TheAttributesOfTheOpenSeriesAreEditedAndSavedWithIt) {
    testkit::ScopedEnv gap("TVK_USE_GAP", "on");
    testkit::ScopedEnv scale("TVK_CAN_SCALE", "on");
    const std::string d = root.file("fresh") + "/";
    main->NewSeriesInDir(d);
    ASSERT_EQ(main->project->Mode(), ZPROJECT_SERIES) << reports.last_error();
    env.windows.Add(main.get());

    // A text longer than the dialog holds is said, and kept unless another is typed.
    const std::string longText(SERIES_ATTRIBUTES::kTextMax + 10, 'x');
    ASSERT_EQ(main->project->Details().SetText(longText.c_str()), 0);
    // The first OK closes the message about the length, the second the dialog itself. Accepted
    // without typing, the dialog must not cut the stored text to what it can show.
    Answer({"OK", "OK"});
    main->SeriesAttributes();
    EXPECT_TRUE(Said("holds 210 characters")) << (said.empty() ? "" : said.front());
    EXPECT_EQ(main->project->Details().Text(), longText);

    // The long text is said again; then another is typed.
    Answer({"OK"});
    // Queued between the two answers, so it runs when the message is gone and the dialog is the
    // current window. A failed ASSERT inside leaves only this lambda, not the test.
    env.input.Do([] {
        auto* dialog = dynamic_cast<SEQ_ATTRIBUTES_WINDOW*>(zkit::window_manager()->Current());
        ASSERT_NE(dialog, nullptr);
        SetFieldText(dialog->textField, "Finishing");
        dialog->gapField->SetValue(0.75);
        dialog->scaleField->SetValue(1.5);
    });
    Answer({"OK"});
    main->SeriesAttributes();
    EXPECT_STREQ(main->project->Details().Text(), "Finishing");
    EXPECT_FLOAT_EQ(main->project->PartGeometry()->gap.Float(), 0.75f);
    EXPECT_FLOAT_EQ(main->project->Config().PartScale(), 1.5f);
    ASSERT_NE(main->statusBar, nullptr);
    // The scale must reach the status bar as well as the project, without the series being opened
    // again.
    EXPECT_FLOAT_EQ(main->statusBar->Scale(), 1.5f);

    // read_series goes by the files, so the edited attributes are visible to it only after the
    // save.
    main->SaveSeries();
    const OnDisk s = read_series(d);
    EXPECT_EQ(s.text, "Finishing");
    // The first line names the kind of directory and the text follows it; a series without a text
    // has just "Series\n".
    EXPECT_EQ(s.txt, "Series\nFinishing");
    EXPECT_FLOAT_EQ(s.gap, 0.75f);
    EXPECT_FLOAT_EQ(s.scale, 1.5f);
}

// The work zone stays open through all five refusals, which shows that a command checks its target
// before it gives up the open project.
TEST_F(Series, ARefusedDirectoryOrAWorkZoneChangesNothing) {
    OpenZone("wz", {"A"});
    // One directory serves two cases: it exists, which rules it out for a new series, and it holds
    // no series, which rules it out for an import.
    fs::create_directories(root.file("empty"));
    const struct {
        const char* name;
        std::function<void()> command;
        const char* said;
    } cases[] = {
        {"new in an existing directory", [&] { main->NewSeriesInDir(root.file("empty/")); }, "exists already"},
        {"open a work zone", [&] { main->OpenSeriesInDir(ZoneDir()); }, "holds no series"},
        {"import no series", [&] { main->ImportSeriesFromDir(root.file("empty/")); }, "holds no series"},
        {"save no series", [&] { main->SaveSeries(); }, "No series is open"},
        {"attributes of no series", [&] { main->SeriesAttributes(); }, "No series is open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        said.clear();
        Answer({"OK"});
        c.command();
        EXPECT_TRUE(Said(c.said)) << (said.empty() ? "" : said.back());
        EXPECT_EQ(main->project->Mode(), ZPROJECT_WORKZONE);
        EXPECT_STREQ(main->project->ZoneDir(), ZoneDir().c_str());
        EXPECT_EQ(main->pasteKind, 0);
    }
}

}  // namespace
