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
#include "gui/toolkit/filebutton.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRoughing = 201;
constexpr int kRaster = 301;  // the planar finishing of the type popup's TPTFINISH_PLANAR

struct EditFlow : Zonedesk {
    EditFlow() { SetConfig("ASSIST", "off"); }
    // Every step of the script was played: the program did not end before its last.
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0); }

    static MAIN_WINDOW& Main() { return *main_window(); }
    static ZWZ_ITEM* Item(int index) { return Main().project->List().Get(index); }
    static ZM_TOOLPATH_DETAILS& Details(int index) { return *Item(index)->ToolpathDetails(); }

    // The object of that string id in the window on top.
    static UI_WINDOW_OBJECT* Named(const std::string& name) {
        UIW_WINDOW* top = window_manager()->Current();
        UI_WINDOW_OBJECT* object = top ? top->Get(name) : nullptr;
        if (!object) ADD_FAILURE() << name << " is not on top\n" << ScreenText();
        return object;
    }
    static UI_WINDOW_OBJECT* Numbered(int number) {
        UIW_WINDOW* top = window_manager()->Current();
        UI_WINDOW_OBJECT* object = top ? top->Get(number) : nullptr;
        if (!object) ADD_FAILURE() << number << " is not on top\n" << ScreenText();
        return object;
    }
    void ClickOn(const std::string& name) {
        env.input.Click([name] { return Named(name); });
    }
    // The field of that number in the window on top: clicked, emptied, the text typed, Enter.
    void TypeInto(int number, const std::string& text) {
        env.input.Click([number] { return Numbered(number); }).Do([number] {
            if (auto* field = dynamic_cast<UIW_STRING*>(Numbered(number))) field->DataSet("");
        });
        env.input.Type(text).Key(K_ENTER);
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

}  // namespace
