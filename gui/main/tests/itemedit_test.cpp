// The item editing of the main window on work zones of the fixture's tree: the change levels of an
// edit turned into operation states, the lock of computed toolpaths, undo; and the part-geometry
// dialogs with their file list. Each box the program shows is answered by one of its buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"
#include "gui/main/pgdialog.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/boxanswers.h"
#include "gui/main/wzitemlist.h"
#include "gui/params/pg.h"
#include "gui/params/wop.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "helpers/units.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;

constexpr int kRoughing = 201;

struct ProgramClasses {
    ProgramClasses() {
        register_main_window_classes();
        register_file_button_classes();
    }
};

struct ItemEdit : WindowFixture {
    ItemEdit() { DTUI_WINDOW::errorSystem = &boxes; }
    ~ItemEdit() override { DTUI_WINDOW::errorSystem = nullptr; }

    // The next boxes, each answered by the button of that label (closed when it has none); what
    // each said is kept.
    void Answer(const std::vector<std::string>& labels) { answer_boxes(env, main.get(), said, labels); }
    bool Said(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }

    // A zone of two computed roughing toolpaths and a composite of the first, opened in the window.
    void OpenZone() {
        ZPROJECT& made = NewZone();
        AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing");
        AddToolpath(made, kRoughing, 4, 3.0f, 0.0f, "Walls");
        auto* composite = new PPCOMP_INFO();
        ASSERT_EQ(composite->SetToolpathList("1"), 0);
        ASSERT_EQ(composite->SetName("first"), 0);
        composite->SetPpEntry(made.PpList().First());
        made.List().Append(new ZWZ_ITEM(composite, ZWZ_PP_COMPOSITE, 1));
        Show(made);
    }
    // A roughing toolpath whose record every group of the operation window accepts: a fixed Z step,
    // the stock of its tolerance, a machining window whose corners increase.
    static ZM_TOOLPATH_DETAILS& AddSoundToolpath(ZPROJECT& made, const char* comment) {
        ZM_TOOLPATH_DETAILS& d = *AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, comment)->ToolpathDetails();
        d.zstep.type = 2;
        d.zstep.step = UNIT_VALUE(1.0f);
        d.stock = d.tol;
        d.frame_set.xmin = d.frame_set.ymin = 0;
        d.frame_set.xmax = d.frame_set.ymax = 10;
        return d;
    }
    // The zone saved and opened in the window.
    void Show(ZPROJECT& made) {
        ASSERT_EQ(made.Save(), 0) << reports.last_error();
        ASSERT_EQ(main->project->Open(nullptr, nullptr, made.ZoneDir(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        env.windows.Add(main.get());
        main->FillView();
    }
    ZWZ_ITEM* Item(int index) const { return main->project->List().Get(index); }
    void Select(std::initializer_list<int> indexes) {
        main->DeselectAll();
        for (int i : indexes) main->RowOfItem(Item(i))->SetState(1);
    }

    ProgramClasses classes;
    MSGBOX_ERROR_SYSTEM boxes{nullptr, &env.windows};
    std::unique_ptr<MAIN_WINDOW> main = std::make_unique<MAIN_WINDOW>();
    std::vector<std::string> said;
};

TEST_F(ItemEdit, ChangeLevelsBecomeTheStatesOfTheToolpathAndItsComposites) {
    struct Case {
        int level;
        int inSync;       // the toolpath's after the change
        int calc;         // ZOT_TP_CALC
        int pp;           // ZOT_TP_PP
        int composite;    // the composite's ZOT_PP_COMPOSITE
    };
    const Case cases[] = {
        {CHANGE_LEVEL_NONE, 1, ZIS_DONE, ZIS_DONE, ZIS_DONE},
        {CHANGE_LEVEL_TEXT, 0, ZIS_DONE, ZIS_DONE, ZIS_DONE},
        {CHANGE_LEVEL_OUTPUT, 0, ZIS_DONE, ZIS_TODO, ZIS_TODO},
        {CHANGE_LEVEL_COMPUTE, 0, ZIS_TODO, ZIS_TODO, ZIS_TODO},
        {MAIN_WINDOW::kLevelInvalid, 0, ZIS_INVALID, ZIS_INVALID, ZIS_TODO},
    };
    OpenZone();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ZWZ_ITEM* toolpath = Item(1);
        ZWZ_ITEM* composite = main->project->List().First(ZWZ_PP_COMPOSITE);
        for (int op : {ZOT_TP_CALC, ZOT_TP_PP}) {
            toolpath->SetOperationEnabled(op, 1);
            toolpath->ClearOperationFlags(op);
            toolpath->SetOperationState(op, ZIS_DONE, 0);
        }
        composite->ClearOperationFlags(ZOT_PP_COMPOSITE);
        composite->SetOperationState(ZOT_PP_COMPOSITE, ZIS_DONE, 0);
        toolpath->SetInSync(1);
        main->ObjTpChanged(toolpath, c.level);
        EXPECT_EQ(toolpath->InSync(), c.inSync);
        EXPECT_EQ(toolpath->OperationFlags(ZOT_TP_CALC), c.calc);
        EXPECT_EQ(toolpath->OperationFlags(ZOT_TP_PP), c.pp);
        EXPECT_EQ(composite->OperationFlags(ZOT_PP_COMPOSITE), c.composite);
        // The other toolpath is not the composite's.
        EXPECT_NE(Item(2)->OperationFlags(ZOT_TP_CALC), ZIS_INVALID);
    }
}

TEST_F(ItemEdit, ARestMaterialToolpathAsksForTheRestMaterialStart) {
    OpenZone();
    Item(1)->ToolpathDetails()->remtype = 2;
    Answer({"OK"});
    main->ObjTpChanged(Item(1), CHANGE_LEVEL_COMPUTE);
    EXPECT_TRUE(Said("start of the rest material")) << said.size();
    // The start is added right after the part geometry.
    EXPECT_EQ(main->project->List().First(ZWZ_RST_INIT), Item(1));
}

TEST_F(ItemEdit, LockTakesOnlyComputedToolpathsAndUnlockComputesThemAgain) {
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", "on"};
    OpenZone();
    Item(1)->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    Item(2)->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    Select({1, 2});
    Answer({"Yes"});
    main->LockToolpaths(2, 1);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_CALC), ZIS_LOCKED);
    EXPECT_EQ(Item(2)->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    // A locked toolpath is not edited.
    Answer({"OK"});
    main->EditToolpath();
    Answer({"Yes"});
    main->LockToolpaths(2, 0);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    Select({2});
    Answer({"OK"});
    main->LockToolpaths(2, 0);
    EXPECT_TRUE(Said("Lock the 1 computed")) << said.front();
    EXPECT_TRUE(Said("cannot be edited"));
    EXPECT_TRUE(Said("None of the selected toolpaths is locked"));
}

TEST_F(ItemEdit, UndoRestoresTheSnapshot) {
    OpenZone();
    main->TakeUndoSnapshot();
    delete main->project->List().Remove(Item(2));
    main->Undo();
    EXPECT_EQ(main->project->List().Count(), 4);
    EXPECT_EQ(main->undoAvailable, 0);
}

// With DIRECT UPDATE every change is saved at once, so there is nothing to go back to. The zone's
// configuration takes the setting when the zone is opened: it is set before.
TEST_F(ItemEdit, UndoWithDirectUpdateIsRefused) {
    SetConfig("DIRECT UPDATE", "on");
    OpenZone();
    ASSERT_EQ(main->project->Config().DirectUpdate(), 1);
    main->TakeUndoSnapshot();
    delete main->project->List().Remove(Item(2));
    Answer({"OK"});
    main->Undo();
    EXPECT_EQ(main->project->List().Count(), 3);
    EXPECT_EQ(main->undoAvailable, 1);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0], "(no box)");
}

// A new toolpath opens in the operation window with the values of the zone's last toolpath and the
// next number; in a zone without toolpaths, with the type's defaults: 204, or 730 when the part
// geometry is made of curves.
TEST_F(ItemEdit, ANewToolpathTakesTheLastOnesValuesOrTheDefaultType) {
    struct Case {
        bool toolpaths;
        int curves;
        int type, number;
        const char* comment;
    };
    for (const Case& c : {Case{true, 0, kRoughing, 3, "Walls"}, Case{false, 0, 204, 1, ""}, Case{false, 1, 730, 1, ""}}) {
        SCOPED_TRACE(c.type);
        main = std::make_unique<MAIN_WINDOW>();
        if (c.toolpaths) {
            OpenZone();
        } else {
            Show(NewZone(c.curves ? "curves" : "surfaces"));
        }
        main->project->PartGeometry()->zone_integer = c.curves;
        const int count = main->project->List().Count();
        ZM_TOOLPATH_DETAILS shown;
        int number = 0;
        env.input.Do([&] {
            ASSERT_TRUE(env.windows.Holds(&main->OperationWindow()));
            main->OperationWindow().StoreInto(shown);
            number = main->OperationWindow().Number();
        });
        Answer({"Cancel"});
        main->EditItem(nullptr);
        EXPECT_EQ(shown.type, c.type);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(shown.comment, c.comment);
        EXPECT_EQ(main->project->List().Count(), count) << "cancelled: nothing added";
        env.windows.Subtract(main.get());
    }
}

// A toolpath's edit goes on to its sub-toolpath, which keeps its own comment, feeds and collision
// check. The toolpath's record is one every group of the operation window accepts.
TEST_F(ItemEdit, ASubToolpathFollowsItsToolpathsEditAndKeepsItsOwnValues) {
    ZPROJECT& made = NewZone();
    ZM_TOOLPATH_DETAILS& first = AddSoundToolpath(made, "Roughing");
    auto* sub = new ZM_TOOLPATH_DETAILS(&first);
    sub->comment = "own";
    sub->frcut = UNIT_VALUE(123.0f);
    sub->tol = UNIT_VALUE(0.5f);
    sub->Holder().SetMode(1);
    sub->Holder().SetToolLength(50.0f);
    made.List().Append(new ZWZ_ITEM(sub, ZWZ_SUB_TOOLPATH, 1));
    made.List().RenumberToolpaths();
    Show(made);
    const ZWZ_ITEM* toolpath = main->project->List().First(ZWZ_TOOLPATH);
    const ZM_TOOLPATH_DETAILS& followed = *toolpath->Next()->ToolpathDetails();
    ASSERT_EQ(toolpath->Next()->Type(), ZWZ_SUB_TOOLPATH);
    Answer({"OK"});
    main->EditItem(main->RowOfItem(main->project->List().First(ZWZ_TOOLPATH)));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(toolpath->ToolpathDetails()->tol.Float(), 0.5f);
    EXPECT_FLOAT_EQ(followed.tol.Float(), toolpath->ToolpathDetails()->tol.Float()) << "followed";
    EXPECT_EQ(followed.comment, "own");
    EXPECT_FLOAT_EQ(followed.frcut.Float(), 123.0f);
    EXPECT_EQ(followed.Holder().Mode(), 1);
    EXPECT_FALSE(env.windows.Holds(&main->OperationWindow())) << said[0];
}

// The edit of a computed toolpath through the operation window: OK without a change keeps it
// computed, a comment typed leaves it computed and modified, a tolerance typed computes it again,
// and a locked one is refused.
TEST_F(ItemEdit, AnEditOfAComputedToolpathTakesItsChangeLevel) {
    ZPROJECT& made = NewZone();
    AddSoundToolpath(made, "Roughing");
    Show(made);
    ZWZ_ITEM* toolpath = main->project->List().First(ZWZ_TOOLPATH);
    auto calc = [&] { return DTUI_WZITEM::StateCode(ZOT_TP_CALC, toolpath->OperationFlags(ZOT_TP_CALC)); };
    // The text typed over the field of that number (none: OK at once).
    auto edit = [&](int number, const std::string& text) {
        toolpath->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        toolpath->SetInSync(1);
        if (number) {
            UI_WINDOW_OBJECT* field = main->OperationWindow().Get(number);
            ASSERT_NE(field, nullptr);
            env.input.Click(*field).Do([field] { static_cast<UIW_STRING*>(field)->DataSet(""); });
            env.input.Type(text).Key(K_ENTER);
        }
        Answer({"OK"});
        main->EditItem(main->RowOfItem(toolpath));
    };
    edit(0, "");
    EXPECT_EQ(calc(), "C+") << said.back();
    EXPECT_EQ(toolpath->InSync(), 1) << "nothing changed";
    edit(82, "Top");  // the comment
    EXPECT_EQ(toolpath->ToolpathDetails()->comment, "Top");
    EXPECT_EQ(calc(), "C+") << said.back();
    EXPECT_EQ(toolpath->InSync(), 0) << "modified";
    edit(278, "0.02");  // the tolerance
    EXPECT_FLOAT_EQ(toolpath->ToolpathDetails()->tol.Float(), 0.02f);
    EXPECT_EQ(calc(), "C-") << said.back();

    toolpath->SetOperationState(ZOT_TP_CALC, ZIS_DONE | ZIS_LOCKED, 0);
    Answer({"OK", "OK"});
    main->EditItem(main->RowOfItem(toolpath));
    EXPECT_TRUE(Said("locked")) << said.back();
}

// A multiple edit of two computed toolpaths: a stock increment of 0.5 raises the stock of both,
// nothing else of them changes, and both are to compute again.
TEST_F(ItemEdit, AMultipleEditRaisesTheStockOfBothAndNothingElse) {
    ZPROJECT& made = NewZone();
    for (const char* comment : {"Roughing", "Walls"}) AddSoundToolpath(made, comment);
    Show(made);
    std::vector<ZWZ_ITEM*> toolpaths;
    std::vector<std::unique_ptr<ZM_TOOLPATH_DETAILS>> before;
    for (ZWZ_ITEM* t = main->project->List().First(ZWZ_TOOLPATH); t; t = t->Next(ZWZ_TOOLPATH)) {
        t->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        toolpaths.push_back(t);
        before.push_back(std::make_unique<ZM_TOOLPATH_DETAILS>(t->ToolpathDetails()));
    }
    ASSERT_EQ(toolpaths.size(), 2u);
    Select({1, 2});
    // The increment field is there once the window edits several toolpaths.
    env.input.Do([this] {
        UI_WINDOW_OBJECT* increment = main->OperationWindow().Get(378);
        ASSERT_NE(increment, nullptr);
        env.input.Click(*increment).Do([increment] { static_cast<UIW_STRING*>(increment)->DataSet(""); });
        env.input.Type("0.5").Key(K_ENTER);
        Answer({"OK"});
    });
    main->EditToolpath();
    // The edits are applied by the event it queued.
    for (UI_EVENT queued; env.events.Get(queued, Q_NO_WAIT) == 0;)
        if (queued.type == CMD_APPLY_EDITS) main->Event(queued);
    for (std::size_t i = 0; i < toolpaths.size(); ++i) {
        const ZM_TOOLPATH_DETAILS& d = *toolpaths[i]->ToolpathDetails();
        EXPECT_FLOAT_EQ(d.stock.Float(), before[i]->stock.Float() + 0.5f) << i;
        EXPECT_FLOAT_EQ(d.tol.Float(), before[i]->tol.Float()) << i;
        EXPECT_FLOAT_EQ(d.cutter.body.Float(), before[i]->cutter.body.Float()) << i;
        EXPECT_EQ(d.comment, before[i]->comment) << i;
        EXPECT_EQ(DTUI_WZITEM::StateCode(ZOT_TP_CALC, toolpaths[i]->OperationFlags(ZOT_TP_CALC)), "C-") << i;
    }
}

// --- the part-geometry dialogs -------------------------------------------------------------------

struct PartGeometry : ItemEdit {
    PartGeometry() {
        geometry.files.Clear();
        args.config = &config;
        args.geometry = &geometry;
    }
    static std::unique_ptr<ZPGFILE> File(const char* path, int type, float stock = 0.0f) {
        auto file = std::make_unique<ZPGFILE>();
        EXPECT_EQ(file->SetFromEnv(path), 0);
        file->type = type;
        file->stock.SetFloat(stock);
        return file;
    }
    ZCONFIG config;
    ZPARTGM geometry;
    PG_ARGS args;
    PG_WINDOW window;
};

TEST_F(PartGeometry, ASurfaceGeometryNeedsASurfaceAndTheKindChangesOnlyWhenEmpty) {
    geometry.files.Add(File("/data/edge.crv", PGFT_CURVELMT));
    window.Set(&args);
    Answer({"OK", "OK"});
    EXPECT_EQ(window.CanClose(), 0);
    window.Event(UI_EVENT(PGW_CURVES));
    EXPECT_EQ(window.curves, 0);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("at least one surface"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("only while no file"), std::string::npos) << said[1];

    geometry.files.Clear();
    window.Set(&args);
    window.Event(UI_EVENT(PGW_CURVES));
    EXPECT_EQ(window.curves, 1);
    EXPECT_EQ(window.CanClose(), 1) << "a curve geometry needs no surface";
    window.Get(args);
    EXPECT_EQ(geometry.CurveFlag(), 1);
}

TEST_F(PartGeometry, AComputedGeometryWithAFileAddedAsksAndNoKeepsTheDialog) {
    geometry.files.Add(File("/data/part.tvk", PGFT_SURFACE));
    args.done = 1;
    window.Set(&args);
    window.files->InsertRow(std::make_unique<PG_FILE_VIEW_ITEM>(File("/data/more.tvk", PGFT_SURFACE)));
    Answer({"No", "Yes"});
    EXPECT_EQ(window.CanClose(), 0);
    EXPECT_EQ(window.CanClose(), 1);
    EXPECT_TRUE(Said("out of date"));
    window.Get(args);
    EXPECT_EQ(geometry.files.Files().size(), 2u);
}

TEST_F(PartGeometry, TheLockQuestionOffersFourAnswers) {
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", "on"};
    geometry.files.Add(File("/data/part.tvk", PGFT_SURFACE));
    args.done = 1;
    window.Set(&args);
    window.files->InsertRow(std::make_unique<PG_FILE_VIEW_ITEM>(File("/data/more.tvk", PGFT_SURFACE)));
    Answer({"Explain...", "I see", "Lock"});
    EXPECT_EQ(window.CanClose(), 1);
    Answer({"Cancel"});
    EXPECT_EQ(window.CanClose(), 0);
    window.Get(args);
    EXPECT_EQ(args.lock, 1);
    EXPECT_TRUE(Said("keeps its computed result"));
}

TEST_F(PartGeometry, GapAndScaleShowOnlyWhenTheyApply) {
    window.Set(&args);
    const auto shown = [&](const UI_WINDOW_OBJECT* o) { return o && o->parent == window.info; };
    EXPECT_FALSE(shown(window.gap));
    EXPECT_FALSE(shown(window.scale));
    config.SetPartScale(2.0f);
    geometry.gap.SetFloat(0.5f);
    window.Set(&args);
    EXPECT_TRUE(shown(window.gap));
    EXPECT_TRUE(shown(window.scale));
    {
        testkit::ScopedEnv gapOn{"TVK_USE_GAP", "on"};
        testkit::ScopedEnv scaleOn{"TVK_CAN_SCALE", "on"};
        config.SetPartScale(1.0f);
        geometry.gap.SetFloat(0.0f);
        window.Set(&args);
        EXPECT_TRUE(shown(window.gap));
        EXPECT_TRUE(shown(window.scale));
    }
}

TEST_F(PartGeometry, ImportOrderFiltersAndSortsTheFormats) {
    const std::string path = install.file("config/menu97.cfg");
    std::string text = testkit::read_file(path);
    // The shipped STL entry beside two more; IGES has no place in the order.
    text.replace(text.find("[Import]\n"), 9, "[Import]\nPGFF_IGES = 4 *.igs iges2tvk\nPGFF_STEP = 6 *.stp step2tvk\n");
    text.replace(text.find("[Import-order]\n"), 15, "[Import-order]\nSTL = 1\nPGFF_STEP = 5\n");
    testkit::write_file(path, text);
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    const auto offered = import_formats_offered();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].first, 6);
    EXPECT_EQ(offered[1].first, 2);
    EXPECT_EQ(offered[1].second, "STL triangles");
}

TEST_F(PartGeometry, RowsShowTheirStateAndInchStock) {
    const int unit = set_default_unit(0);
    set_default_unit(2);
    auto surface = File("/data/part.tvk", PGFT_SURFACE, 25.4f);
    surface->status = WS_CALCERROR;
    PG_FILE_VIEW_ITEM row(std::move(surface));
    const auto columns = row.Columns();
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[0].second, "part.tvk");
    EXPECT_EQ(columns[3].second, "    1.0000");
    EXPECT_STREQ(PG_FILE_VIEW_ITEM::UpBitmap(WS_CALCERROR), "bmpGmFileErr");
    EXPECT_STREQ(PG_FILE_VIEW_ITEM::DownBitmap(WS_CALCERROR), "bmpGmFileErrS");
    EXPECT_EQ(PG_FILE_VIEW_ITEM(File("/data/stock.tvk", PGFT_BRUT, 1.0f)).Columns().size(), 3u);
    set_default_unit(unit);
}

}  // namespace
