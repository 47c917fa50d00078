// End to end in the test's process: zonedesk on the harness, the items of a work zone edited by a
// user's keys and clicks, each step checked on the rows as the item view shows them: a new zone's
// part geometry from an STL file, activated through the work file; the add and edit dialogs of a
// geometry file; a new toolpath through the operation window; the parameter-error window's
// re-enter and continue; the change levels of edits; and a multiple edit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/pgdialog.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/wzinfo.h"
#include "gui/main/wzitemlist.h"
#include "gui/params/inputerr.h"
#include "gui/params/wop.h"
#include "helpers/filefns.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRaster = 301;  // the planar finishing of the type popup's TPTFINISH_PLANAR

struct EditFlow : Zonedesk {
    EditFlow() { SetConfig("ASSIST", "off"); }
    // Every step of the script was played: the program did not end before its last.
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0); }

    static MAIN_WINDOW& Main() { return *main_window(); }
    static ZWZ_ITEM* Item(int index) { return Main().project->List().Get(index); }
    static ZM_TOOLPATH_DETAILS& Details(int index) { return *Item(index)->ToolpathDetails(); }

    // The object of that string id or number in the window on top.
    template <typename Key>
    static UI_WINDOW_OBJECT* OnTop(const Key& key) {
        UIW_WINDOW* top = window_manager()->Current();
        UI_WINDOW_OBJECT* object = top ? top->Get(key) : nullptr;
        if (!object) ADD_FAILURE() << key << " is not on top\n" << ScreenText();
        return object;
    }
    void ClickOn(const std::string& name) {
        env.input.Click([name] { return OnTop(name); });
    }
    // The field `find` gives: clicked, emptied, the text typed, Enter.
    void TypeInto(const std::function<UI_WINDOW_OBJECT*()>& find, const std::string& text) {
        env.input.Click(find).Do([find] {
            if (auto* field = dynamic_cast<UIW_STRING*>(find())) field->DataSet("");
        });
        env.input.Type(text).Key(K_ENTER);
    }
    // The same for the field of that number or that string id in the window on top.
    void TypeInto(int number, const std::string& text) {
        TypeInto([number] { return OnTop(number); }, text);
    }
    void TypeInto(const std::string& name, const std::string& text) {
        TypeInto([name] { return OnTop(name); }, text);
    }
    // The row of the item at that index of the list double-clicked.
    void DoubleClickRow(int index) {
        env.input.Do([index] {
            UI_EVENT click(L_DOUBLE_SELECT);
            click.target = Main().RowOfItem(Item(index));
            ASSERT_NE(click.target, nullptr) << index;
            event_manager()->Put(click);
        });
    }
    // The message box on top says this; it is answered with the button of that label.
    void Answer(const std::string& text, const std::string& label) {
        Press(label, [text](UIW_WINDOW&) { EXPECT_TRUE(Shows(text)) << text << "\n" << ScreenText(); });
    }
    // The line of the row of a toolpath (its number) or of the part geometry (0) holds this.
    void ExpectRow(int number, const std::string& part) {
        env.input.Do([number, part] {
            const std::string line = ScreenLine(number ? " " + std::to_string(number) + "   " : "Part geometry");
            EXPECT_NE(line.find(part), std::string::npos) << "row " << number << ": " << part << "\n" << ScreenText();
        });
    }

    // A work zone of the model with toolpaths whose records every group of the operation window
    // accepts, each then given its values by `shape` (its index from 0).
    std::string AcceptedZone(int toolpaths, const std::function<void(ZM_TOOLPATH_DETAILS&, int)>& shape = {}) {
        return MakeZone(place.file("job") + "/", toolpaths, [&](ZM_TOOLPATH_DETAILS& details, int n) {
            Acceptable(details);
            if (shape) shape(details, n);
        });
    }
    // The toolpaths computed, and post-processed with `posted`, as a run leaves them.
    static void Computed(bool posted = false) {
        for (ZWZ_ITEM* item = Main().project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
            item->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
            if (posted) {
                item->SetOperationEnabled(ZOT_TP_PP, 1);
                item->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
            }
            item->SetInSync(1);
        }
        Main().Refresh();
    }

    testkit::TempDir place;
    testkit::ScopedEnv lockZone{"LOCKZONE", nullptr};
};

// --- the part geometry ----------------------------------------------------------------------------

// A new work zone from the control panel: its information, then the part geometry, to which an
// STL file is added in the STL format; the activation runs through the work file with the
// installation's interpreter, and the row reads the computed state back, the zone's part base made.
// The dialog opened again from the part geometry's row shows the file activated.
struct PartGeometryFlow : EditFlow {
    PartGeometryFlow() { SetConfig("ASSIST", "on"); }
    BuildToolsOnPath tools;
};

TEST_F(PartGeometryFlow, AnStlFileAddedToANewZoneIsActivatedThroughTheWorkFile) {
    const std::string d = place.file("fresh") + "/";
    const std::string stl = place.write("parts/block.stl", BlockStl());
    Press("New work zone...");
    Choose(d);
    Press("OK", [](UIW_WINDOW& top) { EXPECT_EQ(&top, Main().infoWindow.get()) << ScreenText(); });
    env.input.Do([] {
        ASSERT_NE(Main().partGeometryWindow, nullptr);
        EXPECT_EQ(window_manager()->Current(), Main().partGeometryWindow.get()) << ScreenText();
        EXPECT_EQ(Main().partGeometryWindow->files->First(), nullptr) << "no file yet";
    });
    ClickOn("BTN_FILEADD");
    env.input.Do([] {
        PGFILEADD_WINDOW* add = Main().partGeometryWindow->addWindow.get();
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(window_manager()->Current(), add) << ScreenText();
        EXPECT_TRUE(Shows("STL triangles")) << "the one format offered, current\n" << ScreenText();
    });
    ClickOn("FILE_FILENAME");
    Choose(stl);
    Press("OK");
    env.input.Do([] {
        PG_FILE_VIEW_LIST& files = *Main().partGeometryWindow->files;
        ASSERT_NE(files.First(), nullptr) << ScreenText();
        const ZPGFILE& entry = *files.Row(files.First())->Entry();
        EXPECT_EQ(entry.type, PGFT_SURFACE);
        EXPECT_EQ(entry.format, 2) << "the installation's STL import";
        const std::string row = ScreenLine("block.stl");
        EXPECT_NE(row.find("STL triangles"), std::string::npos) << ScreenText();
        EXPECT_NE(row.find("0.0000"), std::string::npos) << row;
    });
    Press("OK");
    ExpectRow(0, "C-");
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK - [fresh]")) << ScreenText();
        EXPECT_FALSE(fs::exists(d + "basepart.bas"));
    });
    RunTheWorkList();
    ExpectRow(0, "C+");
    env.input.Do([&] {
        for (const char* name : {"base.dim", "base.res", "basepart.bas", "basevisu.bas"})
            EXPECT_TRUE(fs::exists(d + name)) << name;
        const ZPGFILE* file = Main().project->PartGeometry()->files.First();
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->status, WS_CALCULATED);
    });
    // Opened again from its row: computed, its file activated.
    DoubleClickRow(0);
    env.input.Do([] {
        PG_WINDOW& dialog = *Main().partGeometryWindow;
        EXPECT_EQ(window_manager()->Current(), &dialog) << ScreenText();
        EXPECT_TRUE(dialog.Get(21)->woStatus & WOS_SELECTED) << "the computed mark";
        ASSERT_NE(dialog.files->First(), nullptr);
        EXPECT_STREQ(dialog.files->First()->BitmapUpName(), "bmpGmFileAct");
    });
    Press("Cancel");
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
}

// The dialogs of a geometry file, from the part geometry's row of a zone with one file: an added
// file needs a name (the dialog stays), Cancel adds nothing and OK adds the file chosen; the edit
// of a selected file shows it, Cancel keeps it and OK takes its new stock. The computed part
// geometry takes the rows with the dialog's OK, once its change is agreed, and is to activate again.
TEST_F(EditFlow, TheFileDialogsOfThePartGeometry) {
    const std::string d = AcceptedZone(0);
    const std::string first = place.write("parts/part.tvk", "surface\n");
    const std::string second = place.write("parts/top.tvk", "surface\n");
    const auto files = [] { return Main().partGeometryWindow->files; };
    const auto stocks = [files] {
        std::string shown;
        for (ZDLIST_ITEM* r = files()->First(); r; r = files()->Next(r))
            shown += std::string(path_part(files()->Row(r)->Entry()->SourcePath(), 3)) + " " +
                     std::to_string(files()->Row(r)->Entry()->stock.Float()).substr(0, 3) + " ";
        return shown;
    };
    env.input.Do([&first] {
        auto file = std::make_unique<ZPGFILE>();
        ASSERT_EQ(file->SetFromEnv(first.c_str()), 0);
        Main().project->PartGeometry()->files.Add(std::move(file));
        Item(0)->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
        Main().Refresh();
    });
    ExpectRow(0, "C+");
    DoubleClickRow(0);
    ClickOn("BTN_FILEADD");
    Press("OK");
    Answer("Give the name of the file.", "OK");
    env.input.Do([] {
        EXPECT_EQ(window_manager()->Current(), Main().partGeometryWindow->addWindow.get()) << "still open";
    });
    Press("Cancel");
    env.input.Do([stocks] { EXPECT_EQ(stocks(), "part.tvk 0.0 ") << "nothing added"; });
    ClickOn("BTN_FILEADD");
    ClickOn("FILE_FILENAME");
    Choose(second);
    TypeInto("DST_STOCK", "0.5");
    Press("OK");
    env.input.Do([stocks] {
        EXPECT_EQ(stocks(), "part.tvk 0.0 top.tvk 0.5 ");
        EXPECT_NE(ScreenLine("top.tvk").find("0.5000"), std::string::npos) << ScreenText();
    });

    env.input.Click([files] { return files()->First(); });
    ClickOn("BTN_FILEEDIT");
    env.input.Do([first] {
        EXPECT_EQ(window_manager()->Current(), Main().partGeometryWindow->editWindow.get()) << ScreenText();
        EXPECT_EQ(OnTop("STR_FILENAME")->text, first);
    });
    TypeInto("DST_STOCK", "0.7");
    Press("Cancel");
    env.input.Do([stocks] { EXPECT_EQ(stocks(), "part.tvk 0.0 top.tvk 0.5 ") << "cancelled"; });
    ClickOn("BTN_FILEEDIT");
    TypeInto("DST_STOCK", "0.7");
    Press("OK");
    env.input.Do([stocks] {
        EXPECT_EQ(stocks(), "part.tvk 0.7 top.tvk 0.5 ");
        EXPECT_EQ(Main().project->PartGeometry()->files.Files().size(), 1u) << "not before the dialog's OK";
    });
    Press("OK");
    Answer("computed already", "Yes");
    env.input.Do([] {
        const auto& taken = Main().project->PartGeometry()->files.Files();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_FLOAT_EQ(taken[0]->stock.Float(), 0.7f);
        EXPECT_FLOAT_EQ(taken[1]->stock.Float(), 0.5f);
    });
    ExpectRow(0, "C-");
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

// --- toolpaths ------------------------------------------------------------------------------------

// A new toolpath from the main window's button: the operation window with the defaults of type 204,
// the type's popup choosing the planar finishing, whose start point shows on the page, a ball
// cutter of radius 5, and OK: a new row, to compute.
TEST_F(EditFlow, ANewToolpathFromTheButtonIsAddedToCompute) {
    const std::string d = MakeZone(place.file("job") + "/", 0);
    ClickOn("BTN_OBJ_TP");
    env.input.Do([] {
        ASSERT_NE(Main().operationWindow, nullptr);
        WOP& wop = *Main().operationWindow;
        ASSERT_EQ(window_manager()->Current(), &wop) << ScreenText();
        EXPECT_EQ(wop.WorkingRecord().type, 204);
        EXPECT_EQ(wop.Number(), 1);
    });
    ClickOn("TOOLPATH_PB_TYPE");
    ClickOn("TPTFINISH_PLANAR");
    ClickOn("TYPE_B_OK");
    env.input.Do([] {
        WOP& wop = *Main().operationWindow;
        ASSERT_EQ(window_manager()->Current(), &wop) << ScreenText();
        EXPECT_EQ(wop.WorkingRecord().type, kRaster);
        bool startPoint = false;
        for (const PG* group : wop.GroupsOnShow()) startPoint = startPoint || group->stringID == "G_START_POINT";
        EXPECT_TRUE(startPoint) << ScreenText();
        EXPECT_TRUE(Shows("Top right")) << ScreenText();
    });
    ClickOn("STARTPOINT_B_3");
    ClickOn("CUTTER_B_BALL");
    TypeInto(271, "5");
    // A machining window: the new zone has no part to take one from.
    TypeInto(275, "10");
    TypeInto(276, "10");
    ClickOn("WOP_B_OK");
    env.input.Do([] {
        EXPECT_NE(window_manager()->Current(), Main().operationWindow.get()) << "accepted\n" << ScreenText();
        ASSERT_EQ(Main().project->List().Count(), 2);
        const ZM_TOOLPATH_DETAILS& made = Details(1);
        EXPECT_EQ(made.type, kRaster);
        EXPECT_EQ(made.Number(), 1);
        EXPECT_FLOAT_EQ(made.cutter.body.Float(), 5.0f);
        EXPECT_FLOAT_EQ(made.cutter.corner.Float(), 5.0f) << "a ball";
        EXPECT_EQ(made.startpt, 2) << "top right";
    });
    ExpectRow(1, "C-");
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

// The lines of the parameter-error window on top.
std::vector<std::string> error_lines() {
    std::vector<std::string> lines;
    auto* errors = dynamic_cast<ParameterErrorWindow*>(window_manager()->Current());
    if (!errors) {
        ADD_FAILURE() << "no parameter errors on top\n" << Zonedesk::ScreenText();
        return lines;
    }
    for (int i = 0; i < errors->Lines()->Count(); ++i) lines.push_back(errors->Lines()->Element(i)->text);
    return lines;
}

// The parameter-error window of the operation window's OK: a corner radius above the body radius
// is an error, which continue does not take and re-enter goes back to; the corner fixed, OK takes
// the edit. A stepover above the cutter's diameter is a warning only, which continue accepts.
TEST_F(EditFlow, AnErrorIsReenteredAndFixedAndAWarningContinued) {
    const std::string d = AcceptedZone(1, [](ZM_TOOLPATH_DETAILS& details, int) {
        details.cutter.body = UNIT_VALUE(5.0f);
        details.cutter.corner = UNIT_VALUE(1.0f);
    });
    env.input.Do([] { Computed(); });
    ExpectRow(1, "C+");
    DoubleClickRow(1);
    TypeInto(272, "6");
    ClickOn("WOP_B_OK");
    env.input.Do([] {
        EXPECT_EQ(error_lines(), std::vector<std::string>{"Error: The corner radius is greater than the body radius."});
    });
    ClickOn("CONTINUE");
    env.input.Do([] { EXPECT_NE(dynamic_cast<ParameterErrorWindow*>(window_manager()->Current()), nullptr) << "not taken"; });
    ClickOn("REENTER");
    env.input.Do([] { EXPECT_EQ(window_manager()->Current(), Main().operationWindow.get()) << ScreenText(); });
    TypeInto(272, "2");
    ClickOn("WOP_B_OK");
    env.input.Do([] {
        EXPECT_NE(window_manager()->Current(), Main().operationWindow.get()) << "accepted\n" << ScreenText();
        EXPECT_FLOAT_EQ(Details(1).cutter.corner.Float(), 2.0f);
    });
    ExpectRow(1, "C-");

    DoubleClickRow(1);
    TypeInto(279, "11");
    ClickOn("WOP_B_OK");
    env.input.Do([] {
        EXPECT_EQ(error_lines(), std::vector<std::string>{"Warning: The stepover is greater than the cutter diameter."});
    });
    ClickOn("CONTINUE");
    env.input.Do([] {
        EXPECT_NE(window_manager()->Current(), Main().operationWindow.get()) << "accepted\n" << ScreenText();
        EXPECT_FLOAT_EQ(Details(1).step.Float(), 11.0f);
        EXPECT_EQ(Details(1).autoflags & 1, 0) << "a typed stepover is no longer automatic";
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

// The change level of an edit as the row shows it, for a computed and post-processed toolpath: a
// comment only leaves it computed and marks it modified; a feed rate of the feed-rate popup asks
// for its post-processing again; a tolerance for its computation. A locked toolpath is not edited.
TEST_F(EditFlow, AnEditOfAComputedToolpathShowsItsChangeLevel) {
    testkit::ScopedEnv upToDate{"TVK_MENU_SHOW_UPTODATE", "on"};
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", "on"};
    const std::string d = AcceptedZone(1);
    const auto row = [] { return ScreenLine("Z-level roughing"); };
    // The row's texts from its states column: "C+ P+" and its marker column.
    const auto expect = [row](const std::string& states, bool modified) {
        const std::string line = row();
        EXPECT_NE(line.find(states), std::string::npos) << states << "\n" << ScreenText();
        EXPECT_EQ(line.find('*') != std::string::npos, modified) << line;
    };
    env.input.Do([expect] {
        Computed(true);
        expect("C+ P+", false);
    });
    DoubleClickRow(1);
    TypeInto(82, "Top");
    ClickOn("WOP_B_OK");
    env.input.Do([expect] {
        EXPECT_EQ(Details(1).comment, "Top");
        expect("C+ P+", true);
    });

    DoubleClickRow(1);
    ClickOn("ADV_PB_FEEDRATES");
    env.input.Do([] { EXPECT_NE(OnTop("G_FEEDRATES"), nullptr); });
    TypeInto(15, "1500");
    ClickOn("FEED_B_OK");
    ClickOn("WOP_B_OK");
    env.input.Do([expect] {
        EXPECT_FLOAT_EQ(Details(1).frcut.Float(), 1500.0f);
        expect("C+ P-", true);
    });

    DoubleClickRow(1);
    TypeInto(278, "0.005");
    ClickOn("WOP_B_OK");
    env.input.Do([expect] {
        EXPECT_FLOAT_EQ(Details(1).tol.Float(), 0.005f);
        expect("C- P-", true);
        Computed();
        Main().DeselectAll();
        Main().RowOfItem(Item(1))->SetState(1);
    });
    // Locked, the edit is refused and nothing of it is kept.
    env.input.Send(CMD_LOCK);
    Answer("Lock the 1 computed", "Yes");
    env.input.Do([row] { EXPECT_NE(row().find("C#"), std::string::npos) << ScreenText(); });
    DoubleClickRow(1);
    TypeInto(82, "Bottom");
    ClickOn("WOP_B_OK");
    Answer("cannot be edited", "OK");
    env.input.Do([row] {
        EXPECT_EQ(Details(1).comment, "Top");
        EXPECT_NE(row().find("C#"), std::string::npos) << ScreenText();
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

// The values of the parameter arrays (what the computations read) and the comments in which two
// records differ, as "value n" each.
std::string differences(const ZM_TOOLPATH_DETAILS& one, const ZM_TOOLPATH_DETAILS& other) {
    PAR_ARRAY a, b;
    EXPECT_EQ(par_array_from_toolpath(one, a, nullptr, "", 1), 0);
    EXPECT_EQ(par_array_from_toolpath(other, b, nullptr, "", 1), 0);
    std::string found = one.comment == other.comment ? "" : "comment ";
    for (int n = 1; n < PAR_ARRAY::kCount; ++n)
        if (a.values[static_cast<std::size_t>(n)] != b.values[static_cast<std::size_t>(n)] ||
            a.texts[static_cast<std::size_t>(n)] != b.texts[static_cast<std::size_t>(n)])
            found += "value " + std::to_string(n) + " ";
    return found;
}

// A multiple edit of two computed toolpaths from the edit command: a stock increment of 0.5 in the
// operation window raises the stock allowance of both by 0.5, nothing else of them changes, and
// both are to compute again.
TEST_F(EditFlow, AMultipleEditRaisesTheStockOfBothAndNothingElse) {
    const std::string d = AcceptedZone(2, [](ZM_TOOLPATH_DETAILS& details, int n) {
        details.comment = n ? "Walls" : "Roughing";
        details.stock = UNIT_VALUE(0.2f + 0.1f * n);
        details.tol = UNIT_VALUE(0.1f);
        details.cutter.body = UNIT_VALUE(5.0f - n);
    });
    // Each record as the operation window stores it unchanged: some groups keep a value in a form
    // of their own (a direction of 90 degrees as parallel to Y, a vertical lead-in's angle as 90).
    std::vector<std::unique_ptr<ZM_TOOLPATH_DETAILS>> before;
    env.input.Do([&before] {
        Computed();
        for (int i : {1, 2}) {
            before.push_back(std::make_unique<ZM_TOOLPATH_DETAILS>(&Details(i)));
            Main().OperationWindow().Edit(&Details(i), Main().project.get(), i);
            Main().OperationWindow().StoreInto(*before.back());
        }
    });
    env.input.Click([] { return Main().RowOfItem(Item(1)); });
    env.input.Click([] { return Main().RowOfItem(Item(2)); }, S_CTRL);
    env.input.Send(CMD_EDIT_EDIT);
    env.input.Do([] {
        ASSERT_EQ(window_manager()->Current(), Main().operationWindow.get()) << ScreenText();
        EXPECT_EQ(Main().operationWindow->WorkingRecord().type, 2000) << "the mask";
    });
    TypeInto(378, "0.5");
    ClickOn("WOP_B_OK");
    env.input.Do([&before] {
        for (int i : {1, 2}) {
            SCOPED_TRACE(i);
            const ZM_TOOLPATH_DETAILS& now = Details(i);
            const ZM_TOOLPATH_DETAILS& was = *before[static_cast<std::size_t>(i - 1)];
            EXPECT_FLOAT_EQ(now.stock.Float(), was.stock.Float() + 0.5f);
            ZM_TOOLPATH_DETAILS same(&now);
            same.stock = was.stock;
            EXPECT_EQ(differences(same, was), "") << "nothing else changes";
            EXPECT_NE(ScreenLine(" " + std::to_string(i) + "   ").find("C-"), std::string::npos) << ScreenText();
        }
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

}  // namespace
