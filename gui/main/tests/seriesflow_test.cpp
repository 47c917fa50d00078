// End to end in the test's process: zonedesk on the harness with a user's keys and clicks takes
// two toolpaths of one work zone into a new series, opens another work zone and imports the
// series into it, dropping its items before a row and editing them together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/kit/paint.h"
#include "gui/kit/window_manager.h"
#include "gui/main/mainwin.h"
#include "gui/main/seqdialog.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/params/wop.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zonefns.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;

struct SeriesFlow : Zonedesk {
    // Every step of the script was played: the program did not end before its last.
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0); }

    static MAIN_WINDOW& Main() { return *main_window(); }
    // The open zone's toolpaths as "number comment" in list order ("pg" for the part geometry).
    static std::string Order() {
        std::string order;
        for (const ZWZ_ITEM* i = Main().project->List().First(); i; i = i->Next()) {
            order += order.empty() ? "" : ", ";
            order += i->IsToolpath() ? std::to_string(i->ToolpathDetails()->Number()) + " " + i->ToolpathDetails()->comment
                                     : std::string("pg");
        }
        return order;
    }
    static void IsQuestion(UIW_WINDOW& top) {
        EXPECT_NE(dynamic_cast<SEQ_IPXP_WINDOW*>(&top), nullptr) << ScreenText();
    }

    testkit::TempDir place;
    testkit::ScopedEnv lockZone{"LOCKZONE", "on"};
    testkit::ScopedEnv user{"TVKUSER", "ann"};
    testkit::ScopedEnv help{"IMPORTHELP", "on"};
    testkit::ScopedEnv multicheck{"TVK_MENU_MULTICHECK", nullptr};
};

TEST_F(SeriesFlow, TwoToolpathsExportedToANewSeriesAndImportedIntoAnotherZone) {
    const char* names[] = {"Roughing", "Walls"};
    const std::string job = MakeZone(place.file("job") + "/", 2, [&](ZM_TOOLPATH_DETAILS& d, int n) {
        Acceptable(d);
        d.comment = names[n];
    });
    const std::string other = MakeZone(place.file("other") + "/", 1, [](ZM_TOOLPATH_DETAILS& d, int) {
        Acceptable(d);
        d.comment = "Own";
    });
    const std::string series = place.file("series") + "/";

    // Both toolpaths into a new series, its attributes with them.
    env.input.Send(CMD_EDIT_SELECTALL).Send(CMD_SERIES_EXPORT);
    Choose(series);
    Press("Yes", IsQuestion);
    env.input.Do([&] {
        EXPECT_EQ(workzone_is_valid(series.c_str()), 2);
        EXPECT_EQ(testkit::read_file(series + "workzone.txt"), "Series\n");
        EXPECT_EQ(window_manager()->Current(), &Main()) << ScreenText();
    });

    // The other zone, the job's changes not saved.
    env.input.Send(CMD_WZ_CHANGE);
    Press("No");
    Choose(other);
    env.input.Do([] { EXPECT_TRUE(Shows("TARVEK - [other]")) << ScreenText(); });

    // The import: the question, then the hint while the drop waits.
    env.input.Send(CMD_SERIES_IMPORT);
    Choose(series);
    Press("Yes", IsQuestion);
    env.input.Do([&] {
        EXPECT_EQ(Main().pasteKind, 2);
        EXPECT_TRUE(Shows("Click the row before which")) << ScreenText();
        EXPECT_EQ(Order(), "pg, 1 Own");
        // The rest of the script follows the rows, which the zone made.
        // A click on the row of toolpath 1 where the screen shows it, as the terminal aims one:
        // the hint lies over the main window's corner, the row below it.
        const std::vector<std::string> lines = RenderScreen(*window_manager(), 120, 40);
        int line = 0;
        while (line < static_cast<int>(lines.size()) && lines[line].find(" 1   ") == std::string::npos) ++line;
        ASSERT_LT(line, static_cast<int>(lines.size())) << ScreenText();
        env.input.ClickAt(static_cast<int>(lines[line].find(" 1   ")) + 1, line);
        // The multiple edit of the dropped toolpaths opens by itself.
        Press("OK", [](UIW_WINDOW& top) { EXPECT_EQ(&top, Main().operationWindow.get()) << ScreenText(); });
        env.input.Do([] {
            EXPECT_EQ(window_manager()->Current(), &Main()) << ScreenText();
            EXPECT_FALSE(Shows("Click the row before which")) << "the hint went with the drop";
            EXPECT_EQ(Order(), "pg, 1 Roughing, 2 Walls, 3 Own");
            for (const char* name : {"Roughing", "Walls"}) {
                const std::string line = ScreenLine(name);
                EXPECT_NE(line.find("C-"), std::string::npos) << name << "\n" << ScreenText();
            }
            EXPECT_EQ(Main().multiEditPending, 0);
        });
        env.input.Send(L_EXIT);
    });
    EXPECT_EQ(Run({"-z", job}), 0);
}

}  // namespace
