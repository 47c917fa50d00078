// Move, copy, paste and delete of items in the main window, and the renumbering of the toolpaths,
// on work zones of the fixture's tree. Each box the program shows is answered by one of its
// buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"
#include "gui/main/renumber.h"
#include "gui/main/tests/boxanswers.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRoughing = 201;

// The program's own classes of stored windows, known before the main window is made.
struct ProgramClasses {
    ProgramClasses() { register_main_window_classes(); }
};

struct Clipboard : WindowFixture {
    Clipboard() { DTUI_WINDOW::errorSystem = &boxes; }
    ~Clipboard() override { DTUI_WINDOW::errorSystem = nullptr; }

    void Answer(const std::vector<std::string>& labels) { answer_boxes(env, main.get(), said, labels); }
    bool Said(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    // Part geometry, then toolpaths 1 (with its sub-toolpath 10001 when asked), 2, 3, and a
    // composite of toolpath 1 when asked; opened in the window.
    void OpenZone(bool subToolpath, bool composite, const char* name = "wz") {
        ZPROJECT& made = NewZone(name);
        ZWZ_ITEM* first = AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing");
        if (subToolpath)
            made.List().Append(new ZWZ_ITEM(new ZM_TOOLPATH_DETAILS(first->ToolpathDetails()), ZWZ_SUB_TOOLPATH, 1));
        AddToolpath(made, kRoughing, 4, 3.0f, 0.0f, "Walls");
        AddToolpath(made, kRoughing, 5, 2.0f, 0.0f, "Corners");
        made.List().RenumberToolpaths();
        if (composite) {
            auto* info = new PPCOMP_INFO();
            ASSERT_EQ(info->SetToolpathList("1"), 0);
            ASSERT_EQ(info->SetName("first"), 0);
            info->SetPpEntry(made.PpList().First());
            made.List().Append(new ZWZ_ITEM(info, ZWZ_PP_COMPOSITE, 1));
        }
        ASSERT_EQ(made.Save(), 0) << reports.last_error();
        ASSERT_EQ(main->project->Open(nullptr, nullptr, made.ZoneDir(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        if (!env.windows.Holds(main.get())) env.windows.Add(main.get());
        main->FillView();
    }
    ZWZ_LIST& List() const { return main->project->List(); }
    ZWZ_ITEM* Item(int index) const { return List().Get(index); }
    DTUI_WZITEM* Row(int index) const { return main->RowOfItem(Item(index)); }
    void Select(std::initializer_list<int> indexes) {
        main->DeselectAll();
        for (int i : indexes) Row(i)->SetState(1);
    }
    // The list as "type:number" (the part geometry "pg", a composite "pp").
    std::string Order() const {
        std::string order;
        for (const ZWZ_ITEM* i = List().First(); i; i = i->Next()) {
            if (!order.empty()) order += " ";
            if (i->IsToolpath()) order += std::to_string(i->ToolpathDetails()->Number());
            else order += i->Type() == ZWZ_PART_GEOMETRY ? "pg" : i->Type() == ZWZ_PP_COMPOSITE ? "pp" : "?";
        }
        return order;
    }
    // The toolpaths by comment, in list order.
    std::string Comments() const {
        std::string names;
        for (const ZWZ_ITEM* i = List().First(ZWZ_TOOLPATH); i; i = i->Next(ZWZ_TOOLPATH))
            names += (names.empty() ? "" : " ") + i->ToolpathDetails()->comment;
        return names;
    }
    int Cursor() const { return main->cursor ? main->cursor->image : 0; }

    ProgramClasses classes;
    MSGBOX_ERROR_SYSTEM boxes{nullptr, &env.windows};
    std::unique_ptr<MAIN_WINDOW> main = std::make_unique<MAIN_WINDOW>();
    std::vector<std::string> said;
};

TEST_F(Clipboard, AToolpathOfACompositeIsNotMovedButCopiedWithItsSubToolpath) {
    OpenZone(true, true);
    ASSERT_EQ(Order(), "pg 1 10001 2 3 pp");
    ZWZ_ITEM* original = Item(1);
    for (int op : {ZOT_TP_MODEDIT, ZOT_TP_RSTUPDATE, ZOT_TP_STKUPDATE, ZOT_TP_PP}) original->SetOperationEnabled(op, 1);
    original->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    original->ToolpathDetails()->more_option1 = 1;
    original->ToolpathDetails()->more_option2 = 1;
    Select({1});
    Answer({"OK"});
    main->MoveItems();
    EXPECT_TRUE(Said("Toolpath 1 is used by a composite")) << (said.empty() ? "" : said.back());
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(Order(), "pg 1 10001 2 3 pp");

    main->CopyItems();
    ASSERT_EQ(main->pasteList->Count(), 2) << "the sub-toolpath goes along";
    const ZWZ_ITEM* copy = main->pasteList->First();
    EXPECT_EQ(copy->OperationEnabled(ZOT_TP_MODEDIT), 0);
    EXPECT_EQ(copy->OperationEnabled(ZOT_TP_RSTUPDATE), 0);
    EXPECT_EQ(copy->OperationEnabled(ZOT_TP_STKUPDATE), 0);
    EXPECT_EQ(copy->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    EXPECT_EQ(copy->ToolpathDetails()->more_option1, 0);
    EXPECT_EQ(copy->ToolpathDetails()->more_option2, 0);
    EXPECT_EQ(copy->IsGeneratedSubItem(), 1);
    EXPECT_EQ(copy->ToolpathDetails()->Number(), 1) << "its numbers until the drop";
    EXPECT_EQ(original->ToolpathDetails()->more_option1, 1) << "the original keeps its own";
    // The copy's paste begins from the queue.
    EXPECT_EQ(main->pasteKind, 0);
    main->Event(UI_EVENT(CMD_PASTE_COPY));
    EXPECT_EQ(main->pasteKind, 1);
    EXPECT_EQ(Cursor(), -1211);

    main->PasteItems(nullptr);
    EXPECT_EQ(Order(), "pg 1 10001 2 3 pp 4 10004");
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(Cursor(), D_NORMAL_CURSOR);
    EXPECT_EQ(Item(6)->InSync(), 0);
    EXPECT_EQ(main->itemView->Count(), 8);
}

TEST_F(Clipboard, ADropBeforeThePartGeometryWaitsAndOneOnASubToolpathGoesBeforeItsToolpath) {
    OpenZone(true, false);
    Select({4});  // toolpath 3, "Corners"
    main->MoveItems();
    ASSERT_EQ(main->pasteKind, 3);
    EXPECT_EQ(Order(), "pg 1 10001 2");
    EXPECT_EQ(main->itemView->Count(), 4) << "the moved toolpath left the view";

    main->Event(UI_EVENT(CMD_ROW_CLICK, Row(0)));
    EXPECT_EQ(main->pasteKind, 3) << "nothing goes before the part geometry";
    Answer({"No"});
    main->Event(UI_EVENT(CMD_ROW_CLICK, Row(2)));
    EXPECT_EQ(main->pasteKind, 3) << "No keeps the drop waiting";
    Answer({"Yes"});
    main->Event(UI_EVENT(CMD_ROW_CLICK, Row(2)));
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(Comments(), "Corners Roughing Walls");
    EXPECT_EQ(Order(), "pg 1 2 10002 3") << "numbered again in list order";
    EXPECT_TRUE(Said("between a toolpath and its sub-toolpath"));
}

TEST_F(Clipboard, ACancelledMoveOrASaveWhileItWaitsKeepsTheItems) {
    OpenZone(true, true);
    const int id = Item(5)->CompositeId();
    ASSERT_NE(id, 0);
    Select({3, 5});  // toolpath 2 and the composite
    main->MoveItems();
    ASSERT_EQ(Order(), "pg 1 10001 3");
    main->Event(UI_EVENT(CMD_CANCEL_PASTE));
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(Cursor(), D_NORMAL_CURSOR);
    EXPECT_EQ(Order(), "pg 1 10001 2 3 pp") << "back where they were";
    EXPECT_EQ(Item(5)->CompositeId(), id) << "the composite keeps the id of its files";
    EXPECT_EQ(main->itemView->Count(), 6);
    EXPECT_EQ(main->pasteList->Count(), 0);

    // A save while the drop waits.
    Select({3});
    main->MoveItems();
    ASSERT_EQ(Order(), "pg 1 10001 3 pp");
    ASSERT_EQ(main->SaveWorkzone(), 1) << reports.last_error();
    EXPECT_EQ(main->pasteKind, 0);
    ZPROJECT again;
    ASSERT_EQ(again.Open(nullptr, nullptr, main->project->ZoneDir(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(again.List().Count(), 6) << "the saved zone holds every item";

    // An undo while a move waits brings the list before the move, the moved items once.
    Select({4});
    main->MoveItems();
    main->Event(UI_EVENT(CMD_EDIT_UNDO));
    EXPECT_EQ(main->pasteKind, 0);
    EXPECT_EQ(Order(), "pg 1 10001 2 3 pp");
    main->PasteItems(nullptr);
    EXPECT_EQ(List().Count(), 6) << "nothing left to drop";
}

TEST_F(Clipboard, DeleteOffersThePostedFilesOnceAToolpathWithTheAnswersToAllShared) {
    OpenZone(false, true);
    const std::string d = main->project->ZoneDir();
    for (int n : {2, 3}) {
        const std::string name = "tp" + std::to_string(n) + ".nc";
        testkit::write_file(d + name, "G0");
        ASSERT_GE(zone_toolpath_record_write(Item(n)->ToolpathDetails()->FileNumber(), -1, 36, name.c_str()), 0);
    }
    // The composite's toolpath is not deleted.
    Select({1, 2});
    Answer({"OK"});
    main->DeleteItems();
    EXPECT_TRUE(Said("Toolpath 1 is used by a composite")) << said.back();
    EXPECT_EQ(List().Count(), 5);

    // Yes to all at the first toolpath holds for the second: one question of files.
    said.clear();
    Select({2, 3});
    Answer({"Yes", "Yes to all"});
    main->DeleteItems();
    EXPECT_EQ(said.size(), 2u);
    EXPECT_EQ(Order(), "pg 1 pp");
    EXPECT_FALSE(fs::exists(d + "tp2.nc"));
    EXPECT_FALSE(fs::exists(d + "tp3.nc"));
    EXPECT_EQ(main->itemView->Count(), 3);

    // Undo brings the toolpaths back.
    main->Event(UI_EVENT(CMD_EDIT_UNDO));
    EXPECT_EQ(Order(), "pg 1 2 3 pp");
}

TEST_F(Clipboard, PostedFilesUnderAlwaysGoWithoutAQuestionAndNoToAllKeepsThemAll) {
    struct Case {
        const char* setting;
        std::vector<std::string> answers;  // after the delete's own Yes
        bool kept;
    };
    const Case cases[] = {{"ALWAYS", {}, false}, {"", {"No to all"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        SetConfig("PP_FILE_DELETE", c.setting);
        OpenZone(false, false, *c.setting ? "always" : "asked");
        const std::string d = main->project->ZoneDir();
        for (int n : {1, 2}) {
            const std::string name = "tp" + std::to_string(n) + ".nc";
            testkit::write_file(d + name, "G0");
            ASSERT_GE(zone_toolpath_record_write(Item(n)->ToolpathDetails()->FileNumber(), -1, 36, name.c_str()), 0);
        }
        said.clear();
        Select({1, 2});
        std::vector<std::string> answers{"Yes"};
        answers.insert(answers.end(), c.answers.begin(), c.answers.end());
        Answer(answers);
        main->DeleteItems();
        EXPECT_EQ(said.size(), answers.size());
        EXPECT_EQ(Order(), "pg 3");
        EXPECT_EQ(fs::exists(d + "tp1.nc"), c.kept);
        EXPECT_EQ(fs::exists(d + "tp2.nc"), c.kept);
    }
}

// The dialog's check of OK, from the range the main window found and the fields typed.
TEST_F(Clipboard, TheRenumberDialogRefusesRangesAndFirstNumbersThatCollide) {
    struct Case {
        RENUMBER_RANGE range;  // before, after, count and last matter here
        const char *from, *to, *first;
        const char* error;     // nullptr: accepted
    };
    auto range = [](int before, int after, int count, int last) {
        RENUMBER_RANGE r;
        r.specified = 1;
        r.before = before, r.after = after, r.count = count, r.last = last;
        return r;
    };
    const Case cases[] = {
        {range(2, 10, 2, 20), "5", "6", "", nullptr},
        {range(2, 10, 2, 20), "5", "0", "", nullptr},         // no upper end
        {range(2, 10, 2, 20), "6", "5", "", "below its start"},
        {range(2, 10, 2, 20), "5", "6", "3", nullptr},
        {range(2, 10, 2, 20), "5", "6", "2", "must lie above"},  // not above the one before
        {range(2, 10, 2, 20), "5", "6", "9", "must lie above"},  // no room below the one after
        {range(2, 10, 2, 20), "5", "6", "8", nullptr},
        {range(2, 0, 2, 6), "5", "6", "30", nullptr},         // nothing after the range
    };
    RENUMBER_WINDOW dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ".." + c.to + " from " + c.first);
        dialog.Set(&c.range);
        SetFieldText(dialog.first, c.first);
        SetFieldText(dialog.from, c.from);
        SetFieldText(dialog.to, c.to);
        said.clear();
        if (c.error) Answer({"OK"});
        EXPECT_EQ(dialog.CanClose(), c.error ? 0 : 1);
        if (c.error) EXPECT_TRUE(Said(c.error)) << (said.empty() ? "(no box)" : said.front());
        else EXPECT_TRUE(said.empty());
    }
    // All toolpaths: no check.
    RENUMBER_RANGE everything;
    dialog.Set(&everything);
    EXPECT_EQ(dialog.CanClose(), 1);
}

struct Renumbering : Clipboard {
    // The renumbering run with the dialog's fields typed (null: left as they are) and OK.
    void Renumber(const char* from, const char* to, const char* first) {
        env.input.Do([=, this] {
            RENUMBER_WINDOW& dialog = *main->renumberWindow;
            if (from) SetFieldText(dialog.from, from);
            if (to) SetFieldText(dialog.to, to);
            if (first) SetFieldText(dialog.first, first);
        });
        Answer({"OK"});
        main->Renumber();
    }
    // The toolpaths (the first with its sub-toolpath) numbered as given, each unchanged since it
    // was read.
    void Number(std::vector<int> numbers) {
        std::size_t n = 0;
        for (ZWZ_ITEM* i = List().First(ZWZ_TOOLPATH); i && n < numbers.size(); i = i->Next(ZWZ_TOOLPATH), ++n) {
            i->ToolpathDetails()->SetNumber(numbers[n]);
            i->SetInSync(1);
            if (ZWZ_ITEM* sub = i->Next(); sub && sub->Type() == ZWZ_SUB_TOOLPATH) {
                sub->ToolpathDetails()->SetNumber(numbers[n] + 10000);
                sub->SetInSync(1);
            }
        }
    }
};

TEST_F(Renumbering, AllFromOneOrARangeWithAndWithoutAFirstNumber) {
    OpenZone(true, false);
    Number({5, 7, 9});
    main->DeselectAll();
    Renumber(nullptr, nullptr, "");
    EXPECT_EQ(Order(), "pg 1 10001 2 3");
    EXPECT_EQ(Item(2)->InSync(), 0) << "the sub-toolpath follows";

    // Toolpaths that already have the numbers they would get are left alone.
    Number({1, 2, 3});
    Select({3, 4});
    Renumber(nullptr, nullptr, "");
    EXPECT_EQ(Order(), "pg 1 10001 2 3");
    for (int i : {1, 2, 3, 4}) EXPECT_EQ(Item(i)->InSync(), 1) << i;

    // A range without a first number goes on after the toolpath before it; those after it keep theirs.
    Number({1, 5, 9});
    Select({3});
    Renumber(nullptr, nullptr, "");
    EXPECT_EQ(Order(), "pg 1 10001 2 9");

    // With a first number the range starts there.
    Number({1, 2, 20});
    Select({3});
    Renumber(nullptr, nullptr, "10");
    EXPECT_EQ(Order(), "pg 1 10001 10 20");
}

TEST_F(Renumbering, AToolpathOfACompositeBlocksIt) {
    OpenZone(true, true);
    Select({1});
    Answer({"OK"});
    main->Renumber();
    EXPECT_TRUE(Said("cannot be renumbered")) << (said.empty() ? "" : said.back());
    EXPECT_EQ(main->renumberWindow, nullptr) << "no dialog";
}

}  // namespace
