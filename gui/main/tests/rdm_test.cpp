// The rest-material and stock commands of the main window on work zones of the fixture's tree, and
// their dialogs driven directly. Each box and dialog the program shows is answered by one of its
// buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/main/mainwin.h"
#include "gui/main/pgdialog.h"
#include "gui/main/rdmdialog.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/dialogtest.h"
#include "gui/params/zonefile.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/znctools.h"
#include "helpers/filefns.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/rdmdata.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zconfig.h"
#include "model/zwzitem.h"
#include "model/zwzlist.h"

namespace {

using namespace zkit;

// A type the tests count on not to read the stock model: its finished computation stays done when
// the stock init changes.
constexpr int kRoughing = 201;
constexpr int kStockRoughing = 208;  // reads the stock model

bool checked(const UI_WINDOW_OBJECT* o) { return o && (o->woStatus & WOS_SELECTED); }
// Only the mark of the button is set here. Where a test needs the dialog's reaction to a click, it
// sends the event itself afterwards.
void check(UI_WINDOW_OBJECT* o, bool on) { SetStatus(o, on ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED); }

struct RestAndStock : DialogTest {
    // This hides the fixture's own Answer, so the tests pass labels alone and the main window goes
    // along as the second argument.
    void Answer(const std::vector<std::string>& labels) { DialogTest::Answer(labels, main.get()); }

    // A zone of three toolpaths (tolerance + stock: 0.65, 0.37 and 0.45), opened in the window.
    void OpenZone() {
        // The zone is built in a project of its own, saved, and then read by the window's project,
        // so the tests work on values that went through the files. Tolerance and stock must
        // therefore be set before Save.
        ZPROJECT& made = NewZone();
        const struct {
            int type;
            float tol, stock;
        } toolpaths[] = {{kRoughing, 0.1f, 0.5f}, {kRoughing, 0.02f, 0.3f}, {kStockRoughing, 0.1f, 0.3f}};
        for (const auto& t : toolpaths) {
            ZM_TOOLPATH_DETAILS* d = AddToolpath(made, t.type, 3, 5.0f, 0.0f)->ToolpathDetails();
            d->tol = t.tol;
            d->stock = t.stock;
        }
        // A failed ASSERT in this helper leaves only the helper; the test that called it goes on
        // with a zone that is not open.
        ASSERT_EQ(made.Save(), 0) << reports.last_error();
        ASSERT_EQ(main->project->Open(nullptr, nullptr, made.ZoneDir(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        env.windows.Add(main.get());
        // The rows have to exist before Select or RowOfItem is used, since the tests use the rows
        // returned without checking them.
        main->FillView();
    }
    // Index 0 is the part geometry, so the toolpaths start at 1. An init inserted at 1 moves them
    // up; tests keep the pointers of the items they need later instead of asking by index again.
    ZWZ_ITEM* Item(int index) const { return main->project->List().Get(index); }
    ZWZ_LIST& List() const { return main->project->List(); }
    int CountOf(int type) const {
        int n = 0;
        for (ZWZ_ITEM* i = List().First(type); i; i = i->Next(type)) ++n;
        return n;
    }
    // Replaces the selection instead of adding to it. Each item given must have a row in the view.
    void Select(std::initializer_list<const ZWZ_ITEM*> items) {
        main->DeselectAll();
        for (const ZWZ_ITEM* i : items) main->RowOfItem(i)->SetState(1);
    }

    std::unique_ptr<MAIN_WINDOW> main = std::make_unique<MAIN_WINDOW>();
};

TEST_F(RestAndStock, ARestUpdateWithoutInitAddsTheInitAfterThePartGeometryOnce) {
    OpenZone();
    ZWZ_ITEM* first = Item(1);
    ZWZ_ITEM* second = Item(2);
    ZWZ_ITEM* third = Item(3);
    // The second toolpath gets an invalid computation, to show below that its new rest update
    // takes over that state while the first one's becomes to do.
    second->SetOperationState(ZOT_TP_CALC, ZIS_INVALID, 0);
    Select({first, second, third});
    float shown = 0.0f;
    // Queued ahead of the two answers, so the proposed stock is read while the dialog still holds
    // it.
    env.input.Do([&] { shown = static_cast<float>(main->restUpdateWindow->stock->GetValue()); });
    Answer({"OK", "OK"});
    main->AddRestUpdate();
    // The three toolpaths give 0.1 + 0.5 + 0.05 = 0.65, 0.02 + 0.3 + 0.05 = 0.37 and 0.1 + 0.3 +
    // 0.05 = 0.45; the dialog proposes the smallest.
    EXPECT_FLOAT_EQ(shown, 0.37f) << "the smallest tolerance + stock + 0.05";
    EXPECT_TRUE(Said("a start of the rest material is added"));
    ASSERT_EQ(Item(1)->Type(), ZWZ_RST_INIT) << "right after the part geometry";
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_RST_INIT), ZIS_TODO);
    EXPECT_EQ(main->RowOfItem(Item(1)), main->itemView->Next(main->itemView->First())) << "its row at the same place";
    EXPECT_EQ(first->OperationFlags(ZOT_TP_RSTUPDATE), ZIS_TODO);
    EXPECT_EQ(second->OperationFlags(ZOT_TP_RSTUPDATE), ZIS_INVALID) << "invalid with its computation";
    EXPECT_EQ(first->ToolpathDetails()->more_option2, 1);
    EXPECT_FLOAT_EQ(first->ToolpathDetails()->stock_model.thickness.Float(), 0.37f);

    // Again, with a stock of its own: the dialog shows it once "Auto" is cleared; no second init.
    said.clear();
    // The selection is still the three toolpaths. The field is read after "Auto" is cleared and
    // before 0.8 is entered, so it shows the stock kept from the first update.
    env.input.Do([&] {
        check(main->restUpdateWindow->automatic, false);
        main->restUpdateWindow->Event(UI_EVENT(RDM_AUTO_TOGGLED));
        shown = static_cast<float>(main->restUpdateWindow->stock->GetValue());
        main->restUpdateWindow->stock->SetValue(0.8);
    });
    // One answer is enough this time: the init exists, so no notice about adding one comes up.
    Answer({"OK"});
    main->AddRestUpdate();
    EXPECT_FLOAT_EQ(shown, 0.37f) << "the stock of the last toolpath that updates";
    EXPECT_EQ(CountOf(ZWZ_RST_INIT), 1);
    EXPECT_FLOAT_EQ(third->ToolpathDetails()->stock_model.thickness.Float(), 0.8f);

    // Removed again: only the toolpaths of the selection change.
    Select({Item(1), first});
    // The selection also holds the rest init, which must come through unchanged, while the second
    // toolpath is not selected and keeps its update.
    main->RemoveRestUpdate();
    EXPECT_EQ(first->OperationEnabled(ZOT_TP_RSTUPDATE), 0);
    EXPECT_EQ(first->OperationFlags(ZOT_TP_RSTUPDATE), 0);
    EXPECT_EQ(first->ToolpathDetails()->more_option2, 0);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_RST_INIT), ZIS_TODO);
    EXPECT_EQ(second->ToolpathDetails()->more_option2, 1);
}

TEST_F(RestAndStock, ASecondInitIsRefusedEachWithItsOwnMessage) {
    OpenZone();
    // A null row asks for a new item. No answer is queued, as the first init goes in without a
    // box.
    main->AddRestInit(nullptr);
    Answer({"OK"});
    main->AddRestInit(nullptr);
    EXPECT_EQ(CountOf(ZWZ_RST_INIT), 1);
    Answer({"OK"});  // the stock-init dialog, as it opens
    main->AddStockInit(nullptr);
    ASSERT_EQ(CountOf(ZWZ_STK_INIT), 1);
    // The rest init stood at index 1 until now; the stock init takes that place and pushes it to
    // 2.
    EXPECT_EQ(Item(1)->Type(), ZWZ_STK_INIT) << "inserted before the item at index 1";
    Answer({"OK"});
    main->AddStockInit(nullptr);
    EXPECT_EQ(CountOf(ZWZ_STK_INIT), 1);
    // One entry for each of the three answers: the refused rest init, the stock-init dialog, and
    // the refused stock init. That is why the second refusal is at index 2.
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0], "Initialise instruction is already on the list.");
    EXPECT_NE(said[2].find("has a start of the stock model already"), std::string::npos) << said[2];
    // A double-click on the init only tells what it is.
    Answer({"OK"});
    main->AddRestInit(main->RowOfItem(List().First(ZWZ_RST_INIT)));
    EXPECT_TRUE(Said("starts from the part geometry"));
    EXPECT_EQ(CountOf(ZWZ_RST_INIT), 1);
}

TEST_F(RestAndStock, AChangedStockInitMarksTheStockReadersAgain) {
    OpenZone();
    ZWZ_ITEM* plain = Item(1);
    ZWZ_ITEM* reader = Item(3);
    Answer({"OK"});
    main->AddStockInit(nullptr);
    ZWZ_ITEM* init = List().First(ZWZ_STK_INIT);
    ASSERT_NE(init, nullptr);
    // Puts the items in the state after a finished run. Flags are cleared before a state is set
    // because the checks below compare the whole flag value, and the stock update has to be
    // enabled on the plain toolpath before it can count as done.
    const auto computed = [&] {
        for (ZWZ_ITEM* i : {plain, reader, init}) i->ClearOperationFlags(i == init ? ZOT_STK_INIT : ZOT_TP_CALC);
        plain->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        reader->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        plain->SetOperationEnabled(ZOT_TP_STKUPDATE, 1);
        plain->ClearOperationFlags(ZOT_TP_STKUPDATE);
        plain->SetOperationState(ZOT_TP_STKUPDATE, ZIS_DONE, 0);
        init->SetOperationState(ZOT_STK_INIT, ZIS_DONE, 0);
    };
    computed();
    Answer({"OK"});  // unchanged
    // Passing the row of an init edits that item instead of adding one. OK without a change must
    // leave each finished state alone, or toolpaths would be computed again for nothing.
    main->AddStockInit(main->RowOfItem(init));
    EXPECT_EQ(reader->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    EXPECT_EQ(init->OperationFlags(ZOT_STK_INIT), ZIS_DONE);

    env.input.Do([&] {
        VDB_INIT_WINDOW& w = *main->stockInitWindow;
        // Both buttons are set by hand, the old one off and the new one on. The second button
        // stands for mode 2, as the third does for mode 3 further down.
        check(w.radios[0], false);
        check(w.radios[1], true);
        w.offset->SetValue(2.5);
    });
    Answer({"OK"});
    main->AddStockInit(main->RowOfItem(init));
    EXPECT_EQ(init->StockInfo()->mode, 2);
    EXPECT_FLOAT_EQ(init->StockInfo()->offset.Float(), 2.5f);
    EXPECT_EQ(init->OperationFlags(ZOT_STK_INIT), ZIS_TODO);
    EXPECT_EQ(reader->OperationFlags(ZOT_TP_CALC), ZIS_TODO) << "it reads the stock model";
    EXPECT_EQ(plain->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    EXPECT_EQ(plain->OperationFlags(ZOT_TP_STKUPDATE), ZIS_TODO) << "a done stock update";
}

TEST_F(RestAndStock, AStockUpdateAsksForTheInitAndIsRemovedFromToolpathsOnly) {
    OpenZone();
    ZWZ_ITEM* first = Item(1);
    Select({first});
    Answer({"OK", "OK"});  // the notice, then the stock-init dialog
    main->AddStockUpdate();
    EXPECT_TRUE(Said("a start of the stock model is added"));
    ZWZ_ITEM* init = List().First(ZWZ_STK_INIT);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(first->OperationFlags(ZOT_TP_STKUPDATE), ZIS_TODO);
    EXPECT_EQ(first->ToolpathDetails()->more_option1, 1);

    // An init not computed: Cancel stops, Yes marks it to do.
    init->ClearOperationFlags(ZOT_STK_INIT);
    Select({Item(3)});
    Answer({"Cancel"});
    main->AddStockUpdate();
    // Cancel has to take effect before the toolpath is touched, so its option is still 0.
    EXPECT_EQ(Item(3)->ToolpathDetails()->more_option1, 0);
    // The same toolpath is still selected; only the answer differs from the try before.
    Answer({"Yes"});
    main->AddStockUpdate();
    EXPECT_EQ(init->OperationFlags(ZOT_STK_INIT), ZIS_TODO);
    EXPECT_EQ(Item(3)->ToolpathDetails()->more_option1, 1);

    // The init is selected along with the toolpath to show that the removal passes over it: it
    // keeps the to do that "Yes" gave it.
    Select({init, first});
    main->RemoveStockUpdate();
    EXPECT_EQ(first->OperationEnabled(ZOT_TP_STKUPDATE), 0);
    EXPECT_EQ(first->ToolpathDetails()->more_option1, 0);
    EXPECT_EQ(init->OperationFlags(ZOT_STK_INIT), ZIS_TODO) << "not a toolpath";
}

TEST_F(RestAndStock, ResetSmoothAndLimitItemsGoAtTheEndAndNeedTheInit) {
    OpenZone();
    Answer({"OK"});
    main->AddRestReset(nullptr);
    EXPECT_EQ(List().Last()->Type(), ZWZ_RST_RESET);
    EXPECT_EQ(List().Last()->OperationFlags(ZOT_RST_RESET), ZIS_TODO);
    EXPECT_EQ(CountOf(ZWZ_RST_INIT), 1) << "added after the notice";
    // A row is passed, so this is the double-click path, which adds no item even though the row
    // belongs to a reset.
    main->AddRestSmooth(main->RowOfItem(List().Last()));
    EXPECT_EQ(CountOf(ZWZ_RST_SMOOTH), 0) << "a double-click creates nothing";

    // The curves are written before the dialog opens, so that it has them to offer. With two of
    // them, the name found in the item proves that the choice was used.
    const std::string dir = std::string(main->project->ZoneDir()) + main->project->Config().DataDir();
    testkit::write_file(dir + "edge.cur", "");
    testkit::write_file(dir + "rim.cur", "");
    env.input.Do([&] { main->restLimitWindow->files->SelectName("rim.cur"); });
    Answer({"OK"});
    main->AddRestLimit(nullptr);
    ZWZ_ITEM* limit = List().Last();
    ASSERT_EQ(limit->Type(), ZWZ_RST_LIMIT);
    // The item keeps the name relative to the zone: the data directory and the file, without the
    // zone's own directory.
    EXPECT_EQ(std::string(limit->RestLimitFile()->Name()), std::string(main->project->Config().DataDir()) + "rim.cur");
    EXPECT_EQ(limit->OperationFlags(ZOT_RST_LIMIT), ZIS_TODO);
    // The same file again changes nothing.
    limit->ClearOperationFlags(ZOT_RST_LIMIT);
    limit->SetOperationState(ZOT_RST_LIMIT, ZIS_DONE, 0);
    Answer({"OK"});
    main->AddRestLimit(main->RowOfItem(limit));
    EXPECT_EQ(limit->OperationFlags(ZOT_RST_LIMIT), ZIS_DONE);
    // Cancelled, a new limit is not kept.
    Answer({"Cancel"});
    main->AddRestLimit(nullptr);
    EXPECT_EQ(CountOf(ZWZ_RST_LIMIT), 1);
}

// --- the dialogs ---------------------------------------------------------------------------------

TEST_F(RestAndStock, TheRestUpdateDialogClearsAutoWhenAnotherValueIsLeft) {
    RDM_MAJ_WINDOW window;
    RDM_MAJ_PAIR pair;
    // The two values differ, so the field shows which one is taken while "Auto" is checked: 0.4,
    // the automatic one.
    pair.stock = 0.2f;
    pair.automatic = 0.4f;
    ASSERT_TRUE(window.AutoChecked());
    EXPECT_EQ(window.Set(nullptr), 0);
    window.Set(&pair);
    EXPECT_FLOAT_EQ(static_cast<float>(window.stock->GetValue()), 0.4f);
    // Leaving the field is what compares its value with the automatic one. An equal value keeps
    // "Auto"; 0.3 against 0.4 clears it, and Get then returns 0.3.
    window.stock->Event(UI_EVENT(S_LEAVE_FIELD));
    EXPECT_TRUE(window.AutoChecked()) << "the automatic value left as it is";
    window.stock->SetValue(0.3);
    window.stock->Event(UI_EVENT(S_LEAVE_FIELD));
    EXPECT_FALSE(window.AutoChecked());
    RDM_MAJ_PAIR out;
    window.Get(out);
    EXPECT_FLOAT_EQ(out.stock.Float(), 0.3f);
}

TEST_F(RestAndStock, TheLimitDialogNeedsAFile) {
    RDM_LIMIT_WINDOW window;
    ZWZ_ITEM item(new RDMLIM_INFO(), ZWZ_RST_LIMIT, 1);
    RDM_LIMIT_ARGS args;
    args.item = &item;
    // The zone has no curve to choose. The answer is queued before CanClose because the message
    // comes up inside that call, which then returns 0 to keep the dialog open.
    args.zoneDir = ZoneDir("empty");
    window.Set(&args);
    Answer({"Cancel"});
    EXPECT_EQ(window.CanClose(), 0);
    EXPECT_TRUE(Said("Choose the limit curve."));
}

TEST_F(RestAndStock, TheStockDialogsNeedFilesAndKeepComputedOnes) {
    VDB_INIT_WINDOW window;
    ZWZ_ITEM item(new VDBINI_INFO(), ZWZ_STK_INIT, 1);
    item.StockInfo()->offset = 1.5f;
    window.Set(&item);
    EXPECT_TRUE(checked(window.radios[0]));
    EXPECT_EQ(window.offset->woFlags & WOF_NON_SELECTABLE, 0u);
    window.Get(&item);
    EXPECT_FLOAT_EQ(item.StockInfo()->offset.Float(), 1.5f) << "the surface mode keeps the field's offset";

    check(window.radios[0], false);
    check(window.radios[2], true);
    // The event makes the dialog follow the buttons set above; in the files mode the offset can no
    // longer be entered.
    window.Event(UI_EVENT(VDB_MODE_FILES));
    EXPECT_NE(window.offset->woFlags & WOF_NON_SELECTABLE, 0u);
    Answer({"OK"});
    EXPECT_EQ(window.CanClose(), 0);
    EXPECT_TRUE(Said("at least one stock file"));

    // The file dialog cancelled gives back the rows it had.
    VDB_FILES_WINDOW& files = window.FilesWindow();
    UI_EVENT chosen(VDB_FILE_CHOSEN);
    chosen.text = "/data/block.tvk";
    files.Event(chosen);
    // The second file is added while the dialog is open, so Cancel has something to undo: of two
    // rows, only block.tvk remains.
    env.input.Do([&] { files.AddFile("/data/other.tvk"); });
    Answer({"Cancel"});
    window.EditFiles();
    EXPECT_EQ(files.files->Count(), 1);
    EXPECT_EQ(window.CanClose(), 1);
    window.Get(&item);
    EXPECT_EQ(item.StockInfo()->mode, 3);
    // The item held 1.5 from the surface mode; in the files mode Get writes 0 over it.
    EXPECT_FLOAT_EQ(item.StockInfo()->offset.Float(), 0.0f);
    ASSERT_EQ(item.StockInfo()->files.Files().size(), 1u);
    EXPECT_EQ(item.StockInfo()->files.First()->type, PGFT_BRUT);

    // Deleting: the computed file stays, the others go.
    files.AddFile("/data/cast.tvk");
    files.AddFile("/data/plate.tvk");
    // The first of three rows, block.tvk, is marked as computed, so the deletion has one row to
    // refuse and two to remove.
    files.files->Row(files.files->First())->Entry()->status = WS_CALCULATED;
    files.files->ForEach(1);
    // Earlier messages are dropped, so the check below can only match the one from the deletion.
    said.clear();
    Answer({"OK"});
    files.DeleteFiles();
    EXPECT_TRUE(Said("computed cannot be deleted"));
    ASSERT_EQ(files.files->Count(), 1);
    EXPECT_STREQ(path_part(files.files->Row(files.files->First())->Entry()->SourcePath(), 3), "block.tvk");
}

}  // namespace
