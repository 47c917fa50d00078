// End to end in the test's process: zonedesk started on the harness with a user's keys and clicks,
// through the life of a work zone: the control panel of a start outside one, a new work zone, the
// open of one with -z and through the chooser (its lock left behind, its toolpaths checked), and
// the destruction of the open one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/kit/window_manager.h"
#include "gui/main/colchk.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/zonelife.h"
#include "gui/toolkit/dso.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/znctools.h"
#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zonefns.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "testkit/runprog.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

// A test first queues its whole script (commands, key strokes, button presses and checks) and then
// calls Run, which starts the program and plays the steps in that order. A step's lambda may
// capture the test's locals by reference, because they live until Run has returned. A failed
// ASSERT leaves just the lambda it stands in, so the steps after it are still played. The
// environment members are set before the test's body runs; a test needing another value declares a
// ScopedEnv of its own ahead of Run.
struct ZoneFlow : Zonedesk {
    // Every step of the script was played: the program did not end before its last.
    void TearDown() override { EXPECT_EQ(env.input.Pending(), 0); }

    // The work zone of the model, made in a directory of the test's own and closed again.
    // shape gives each toolpath (numbered from 1) its fields; with subToolpath the first
    // toolpath has a sub-toolpath.
    std::string MadeZone(const std::string& name, int toolpaths,
                         const std::function<void(ZM_TOOLPATH_DETAILS&, int)>& shape = {}, bool subToolpath = false) {
        // The trailing slash is part of the returned path: tests append bare file names to it, as
        // in d + "zonedesk.lck".
        return MakeZone(
            place.file(name) + "/", toolpaths,
            [&](ZM_TOOLPATH_DETAILS& details, int n) {
                // MakeZone counts toolpaths from 0 and shape from 1, so its n of 1 arrives as
                // toolpath 2. The test on shape is needed because calling an empty std::function
                // throws.
                if (shape) shape(details, n + 1);
            },
            subToolpath);
    }
    // Dereferences without a check, so call it from steps that Run plays, not while the script is
    // still being queued.
    static MAIN_WINDOW& Main() { return *main_window(); }

    // Declared first, so it is destroyed after the environment settings below it.
    testkit::TempDir place;
    // With this on, the tests expect zonedesk.lck in an open zone and its removal at the end.
    testkit::ScopedEnv lockZone{"LOCKZONE", "on"};
    // The name expected on the first line of a lock that the program writes; the lock test
    // compares it.
    testkit::ScopedEnv user{"TVKUSER", "ann"};
    testkit::ScopedEnv host{"TVKHOST", "bench1"};
    // No value here, so that a setting in the developer's own environment can't switch the check
    // of all toolpaths on. The two tests that want it set it to "on" themselves.
    testkit::ScopedEnv multicheck{"TVK_MENU_MULTICHECK", nullptr};
};

TEST_F(ZoneFlow, OutsideAWorkZoneTheControlPanelShowsAndItsQuitEnds) {
    env.input.Do([&] {
        ASSERT_NE(Main().controlPanel, nullptr);
        EXPECT_TRUE(window_manager()->Holds(Main().controlPanel.get()));
        for (const char* text : {"New work zone...", "Open a work zone...", "Reset a work zone..."})
            EXPECT_TRUE(Shows(text)) << text << "\n" << ScreenText();
    });
    // No L_EXIT follows: the button alone has to end the program with code 0.
    Press("Quit", [&](UIW_WINDOW& top) { EXPECT_EQ(&top, Main().controlPanel.get()); });
    EXPECT_EQ(Run(), 0);
}

TEST_F(ZoneFlow, ANewWorkZoneFromThePanelAsksForItsInformation) {
    // The directory is only named here, not made; the program has to create the zone in it.
    const std::string d = place.file("fresh") + "/";
    Press("New work zone...");
    Choose(d);
    // The information of the new work zone, then the part geometry (its own issue's dialog).
    Press("OK", [&](UIW_WINDOW& top) { EXPECT_EQ(&top, Main().infoWindow.get()) << ScreenText(); });
    env.input.Do([&] {
        EXPECT_EQ(workzone_is_valid(d.c_str()), 1);
        EXPECT_TRUE(fs::exists(d + "zone.inf"));
        char marker[8] = "";
        // zone_record_read takes no directory, so the zone is set before the read and reset after
        // it. The marker starts out empty, so a read that stores nothing fails the comparison with
        // "1".
        zone_set_dir(d.c_str());
        EXPECT_GE(zone_record_read(0, 90, marker, sizeof marker), 0);
        zone_reset_dir();
        EXPECT_STREQ(marker, "1");
        EXPECT_TRUE(fs::exists(d + "zonedesk.lck"));
        // The title carries the last part of the zone's path, not the whole of it.
        EXPECT_TRUE(Shows("TARVEK - [fresh]")) << ScreenText();
        EXPECT_FALSE(window_manager()->Holds(Main().controlPanel.get())) << "the panel went";
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(fs::exists(d + "zonedesk.lck")) << "released at the end";
}

TEST_F(ZoneFlow, OpeningAZoneWithALockLeftBehindAsksToUnlock) {
    const std::string d = MadeZone("job", 2);
    // Written after MadeZone, which makes the directory. The lock holds a user and a host on a
    // line each, both unlike the fixture's ann and bench1, so the opening finds another's lock.
    testkit::write_file(d + "zonedesk.lck", "bob\nfar-away\n");
    Press("Unlock", [&](UIW_WINDOW& top) {
        EXPECT_EQ(&top, Main().lockWindow.get());
        EXPECT_TRUE(Shows("bob")) << ScreenText();
        EXPECT_TRUE(Shows("far-away"));
    });
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK - [job]")) << ScreenText();
        EXPECT_TRUE(Shows("Part geometry"));
        // The part geometry and two toolpaths.
        EXPECT_EQ(Main().project->List().Count(), 3);
        // Four characters take in the line's end, so a longer name beginning with "ann" would not
        // pass. The old lock was replaced, not merely ignored.
        EXPECT_EQ(testkit::read_file(d + "zonedesk.lck").substr(0, 4), "ann\n");
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

TEST_F(ZoneFlow, OpeningThroughTheChooserChecksEveryToolpath) {
    const std::string d = MadeZone("job", 2);
    testkit::ScopedEnv check("TVK_MENU_MULTICHECK", "on");
    // The hook has to be in place before the zone is loaded, since the load runs the check. That
    // is why this test opens the zone through the chooser: with -z the zone would already be
    // loaded when the first step plays.
    env.input.Do([&] {
        // A stand-in for the operation window's check: toolpath 2 holds errors.
        Main().checkToolpath = [](ZM_TOOLPATH_DETAILS&, ZPROJECT&, int number) { return number == 2 ? 3 : 0; };
    });
    Press("Open a work zone...");
    Choose(d);
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK - [job]")) << ScreenText();
        const std::string screen = ScreenText();
        const std::size_t second = screen.find(" 2   ");
        // Has to be an ASSERT: substr throws when it is given npos as its start.
        ASSERT_NE(second, std::string::npos) << screen;
        EXPECT_NE(screen.substr(second, 60).find("C?"), std::string::npos) << screen;
        // The first and last "C?" being at the same place means there is just one on the screen,
        // and the line above has found it in toolpath 2's row.
        EXPECT_EQ(screen.find("C?"), screen.rfind("C?")) << "toolpath 1 is sound";
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
}

// The check of the operation window itself: toolpaths the groups accept (a fixed Z step, no
// tolerance above the stock allowance, a machining window whose corners increase), the second
// with an approach distance below the least they accept, which is an error.
TEST_F(ZoneFlow, TheOperationWindowChecksEveryToolpathOfALoad) {
    const std::string d = MadeZone("job", 2, [](ZM_TOOLPATH_DETAILS& details, int n) {
        // The approach is set after Acceptable, so nothing set there can replace the bad value.
        // Toolpath 1 keeps the accepted fields and serves as the control.
        Acceptable(details);
        if (n == 2) details.approach = UNIT_VALUE(2.0f);
    });
    testkit::ScopedEnv check("TVK_MENU_MULTICHECK", "on");
    env.input.Do([&] {
        EXPECT_FALSE(Main().checkToolpath) << "no stand-in";
        const std::string screen = ScreenText();
        const std::size_t second = screen.find(" 2   ");
        ASSERT_NE(second, std::string::npos) << screen;
        EXPECT_NE(screen.substr(second, 60).find("C?"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("C?"), screen.rfind("C?")) << "toolpath 1 is sound\n" << screen;
        // The window exists without being held by the window manager: the load used its checks and
        // never left it on the screen.
        ASSERT_NE(Main().operationWindow, nullptr);
        EXPECT_FALSE(window_manager()->Holds(Main().operationWindow.get())) << "it checked unseen";
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

// A work zone that zmkzone made from a part opens with its activated part geometry and its two
// toolpaths to compute, a z-level roughing and a plunge roughing.
TEST_F(ZoneFlow, AZoneOfTheZoneMakerOpensWithItsPartAndToolpaths) {
    const std::string part = place.write("block.stl", BlockStl()), d = place.file("made");
    // The tool runs as a separate process in the test's directory and gets the zone's path without
    // a slash; the slash is added for -z below.
    const auto made = testkit::run_program(testkit::binary_dir() + "/tools/zmkzone", {part, d, "-d", "10", "-z", "5"},
                                           place.str(), testkit::computation_env(install.home(), d, place.file("tmp")));
    ASSERT_EQ(made.exit_code, 0) << made.output;
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK - [made]")) << ScreenText();
        const std::string screen = ScreenText();
        // Cuts the screen's line from the given text up to its end. A text not found gives an
        // empty string, so the expectation fails with the screen printed instead of substr
        // throwing. On a last line without a line break the length is oversized, which substr cuts
        // to what is there.
        auto row = [&](const std::string& start) {
            const std::size_t at = screen.find(start);
            return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
        };
        EXPECT_NE(row("Part geometry").find("C+"), std::string::npos) << screen;
        EXPECT_NE(row(" 1   Z-level roughing").find("C-"), std::string::npos) << screen;
        EXPECT_NE(row(" 2   Plunge roughing").find("C-"), std::string::npos) << screen;
        ASSERT_EQ(Main().project->List().Count(), 3);
        const ZWZ_ITEM* rough = Main().project->List().First(ZWZ_TOOLPATH);
        EXPECT_EQ(rough->ToolpathDetails()->type, 201);
        EXPECT_EQ(rough->Next(ZWZ_TOOLPATH)->ToolpathDetails()->type, 206);
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d + "/"}), 0);
}

TEST_F(ZoneFlow, DestroyingTheOpenZoneGoesBackToTheControlPanel) {
    testkit::ScopedEnv off("LOCKZONE", nullptr);
    const std::string d = MadeZone("job", 1);
    // Nested directories and a hidden file, so that removing just the top level or just the
    // visible names would leave something behind.
    for (const char* name : {"a/b/c/file", "a/b/plain", "d/.hidden"}) place.write("job/" + std::string(name), "x");
    place.write("outside/precious", "keep me");
    // A link inside the zone to a directory outside it. The destruction must remove the link
    // itself and not follow it, which the check of outside/precious proves. It needs the directory
    // a, made by the line that writes the nested files.
    fs::create_directory_symlink(place.file("outside"), d + "a/link");
    env.input.Send(CMD_WZ_DESTROY);
    Choose(d);
    Press("Yes", [&](UIW_WINDOW&) { EXPECT_TRUE(Shows("destroyed with everything")) << ScreenText(); });
    env.input.Do([&] {
        EXPECT_FALSE(fs::exists(d));
        EXPECT_EQ(testkit::read_file(place.file("outside/precious")), "keep me");
        ASSERT_NE(Main().controlPanel, nullptr);
        EXPECT_TRUE(window_manager()->Holds(Main().controlPanel.get())) << ScreenText();
        // The program must have left the directory it destroyed; it ends up in the one that held
        // the zone.
        EXPECT_EQ(fs::current_path().string(), place.str());
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

}  // namespace

namespace {

TEST_F(ZoneFlow, TheSettingsDirectoryButtonsOpenTheProgramsChooser) {
    const std::string d = MadeZone("job", 0);
    const std::string parts = place.file("parts") + "/";
    fs::create_directory(parts);
    env.input.Send(CMD_WZ_CONFIG);
    env.input.Do([&] {
        ASSERT_EQ(window_manager()->Current(), Main().configWindow.get()) << ScreenText();
        ASSERT_NE(Main().configWindow->directories[0], nullptr);
        // Sends the button's own event instead of a click, so the test doesn't depend on where the
        // button is drawn.
        Main().configWindow->directories[0]->Event(UI_EVENT(FILEBUTTON_OPEN));
    });
    Choose(parts);
    env.input.Do([&] {
        // The settings window is on top again, so the choice went back to the button that asked
        // for it.
        EXPECT_EQ(window_manager()->Current(), Main().configWindow.get()) << "the chooser went";
        EXPECT_NE(Main().configWindow->directories[0]->Path().find(place.file("parts")), std::string::npos)
            << Main().configWindow->directories[0]->Path();
    });
    Press("Cancel");
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

}  // namespace

namespace {

// Move, copy, delete, undo and renumber through the main window's commands.
struct ItemFlow : ZoneFlow {
    // The open zone's list as its numbers ("pg" for the part geometry).
    static std::string Order() {
        // Any item that is not a toolpath is written as "pg", so this suits lists whose one such
        // item is the part geometry. A sub-toolpath shows its own number, 10000 more than its
        // toolpath's: 10001 belongs to 1.
        std::string order;
        for (const ZWZ_ITEM* i = Main().project->List().First(); i; i = i->Next())
            order += (order.empty() ? "" : " ") + (i->IsToolpath() ? std::to_string(i->ToolpathDetails()->Number()) : "pg");
        return order;
    }
    // Only the rows of the items at these indexes of the list selected.
    void Select(std::vector<int> indexes) {
        // The indexes are captured by value because this function returns before the step is
        // played. Index 0 is the part geometry, so in a list without sub-toolpaths index 2 is
        // toolpath 2.
        env.input.Do([indexes] {
            Main().DeselectAll();
            for (int i : indexes) Main().RowOfItem(Main().project->List().Get(i))->SetState(1);
        });
    }
    void Expect(const std::string& order) {
        // Compares the list as it stands when the step is played, so its place in the script
        // matters. The text is copied for the same reason as in Select.
        env.input.Do([order] { EXPECT_EQ(Order(), order) << ScreenText(); });
    }
    // The box on top says this.
    static std::function<void(UIW_WINDOW&)> Saying(const std::string& text) {
        return [text](UIW_WINDOW&) { EXPECT_TRUE(Shows(text)) << text << "\n" << ScreenText(); };
    }
};

TEST_F(ItemFlow, CopyDropDeleteUndoAndRenumber) {
    const std::string d = MadeZone("job", 2, {}, true);
    zone_set_dir(d.c_str());
    // Gives each toolpath a posted file by record, and the files themselves are written below. The
    // deletion and the save ask about these names.
    ASSERT_GE(zone_toolpath_record_write(1, -1, 36, "one.nc"), 0);
    ASSERT_GE(zone_toolpath_record_write(2, -1, 36, "two.nc"), 0);
    zone_reset_dir();
    testkit::write_file(d + "one.nc", "G0");
    testkit::write_file(d + "two.nc", "G0");

    // The copy of toolpath 1 with its sub-toolpath, dropped after the last row.
    Expect("pg 1 10001 2");
    Select({1});
    // Only toolpath 1 is selected, yet 10001 is copied with it. The copies get the next free
    // number, 3, and with it 10003.
    env.input.Send(CMD_EDIT_COPY);
    env.input.Do([] { EXPECT_EQ(Main().pasteKind, 1) << "the drop waits"; });
    env.input.Send(CMD_END_ROW_CLICK);
    Expect("pg 1 10001 2 3 10003");

    // Delete toolpaths 1 and 2: one question of files for each.
    Select({1, 3});
    // Indexes 1 and 3 of "pg 1 10001 2 3 10003" are toolpaths 1 and 2; 10001 goes with its
    // toolpath though it isn't selected.
    env.input.Send(CMD_EDIT_DELETE);
    Press("Yes", Saying("Delete the selected items?"));
    // Yes removes the file and No keeps it, while both toolpaths leave the list whatever the
    // answer.
    Press("Yes", Saying("one.nc"));
    Press("No", Saying("two.nc"));
    Expect("pg 3 10003");
    env.input.Do([&] {
        EXPECT_FALSE(fs::exists(d + "one.nc"));
        EXPECT_TRUE(fs::exists(d + "two.nc"));
    });

    // Undo brings them back; the copy is renumbered from 5.
    env.input.Send(CMD_EDIT_UNDO);
    Expect("pg 1 10001 2 3 10003");
    // Index 4 is toolpath 3, the copy. Starting from 5 it becomes 5 and its sub-toolpath 10005,
    // while the unselected 1 and 2 keep their numbers.
    Select({4});
    env.input.Send(CMD_EDIT_RENUM);
    env.input.Do([] { SetFieldText(Main().renumberWindow->first, "5"); });
    Press("OK", [](UIW_WINDOW& top) { EXPECT_EQ(&top, Main().renumberWindow.get()); });
    Expect("pg 1 10001 2 5 10005");
    // The save offers the files of a toolpath not post-processed since.
    env.input.Send(CMD_WZ_SAVE);
    Press("No", Saying("two.nc"));
    // The main window being on top again shows that the save asked one question: nothing is asked
    // about one.nc, whose file was deleted above.
    env.input.Do([] { EXPECT_EQ(window_manager()->Current(), &Main()) << ScreenText(); });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);

    // A project of its own, opened after the program has ended, so the numbers come from the disk
    // and not from the program's memory.
    ZPROJECT saved;
    ASSERT_EQ(saved.Open(nullptr, nullptr, d.c_str(), ZPROJECT_WORKZONE), 0);
    std::string numbers;
    for (const ZWZ_ITEM* i = saved.List().First(ZWZ_TOOLPATH); i; i = i->Next(ZWZ_TOOLPATH))
        numbers += std::to_string(i->ToolpathDetails()->Number()) + " ";
    // The loop steps through items of type ZWZ_TOOLPATH, so 10001 and 10005 are left out.
    EXPECT_EQ(numbers, "1 2 5 ");
}

TEST_F(ItemFlow, AMoveCancelledByEscapeOrWaitingAtASaveKeepsItsItems) {
    const std::string d = MadeZone("job", 3);
    Select({2});
    env.input.Send(CMD_EDIT_MOVE);
    // A moved item leaves the list while it waits to be dropped, unlike a copied one. Until it is
    // put back the list is incomplete, which is what makes Escape and the save worth testing.
    Expect("pg 1 3");
    env.input.Key(K_ESCAPE);
    Expect("pg 1 2 3");
    Select({1});
    env.input.Send(CMD_EDIT_MOVE);
    // Sent while toolpath 1 is still out of the list. The save has to put it back before writing,
    // or the file would lack it.
    env.input.Send(CMD_WZ_SAVE);
    env.input.Do([] { EXPECT_EQ(Main().pasteKind, 0) << "the save ended the move"; });
    Expect("pg 1 2 3");
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);

    ZPROJECT saved;
    ASSERT_EQ(saved.Open(nullptr, nullptr, d.c_str(), ZPROJECT_WORKZONE), 0);
    // The part geometry and three toolpaths.
    EXPECT_EQ(saved.List().Count(), 4) << "every item saved";
}

TEST_F(ZoneFlow, ARestMaterialUpdateFromTheMenuAddsTheStartAfterThePartGeometry) {
    const std::string d = MadeZone("job", 2);
    // Both commands go out before any window opens, so the update applies to every row.
    env.input.Send(CMD_EDIT_SELECTALL).Send(CMD_RDM_UPDATE_ADD);
    Press("OK", [&](UIW_WINDOW& top) {
        EXPECT_EQ(&top, Main().restUpdateWindow.get());
        EXPECT_TRUE(Shows("Rest material update")) << ScreenText();
        EXPECT_TRUE(Shows("Auto"));
    });
    Press("OK", [&](UIW_WINDOW&) { EXPECT_TRUE(Shows("a start of the rest material is added")) << ScreenText(); });
    env.input.Do([&] {
        // Index 1 is the place right after the part geometry. The ASSERT guards the use of the
        // item in the next line.
        ASSERT_NE(Main().project->List().Get(1), nullptr);
        EXPECT_EQ(Main().project->List().Get(1)->Type(), ZWZ_RST_INIT);
        EXPECT_TRUE(Shows("Rest material: start")) << ScreenText();
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

TEST_F(ZoneFlow, ACollisionCheckInModeFourMakesTheSubToolpathAndModeTwoRemovesIt) {
    testkit::ScopedEnv off("LOCKZONE", nullptr);
    const std::string d = MadeZone("job", 2);
    // Selects and opens the dialog in one step. The dialog is looked up in a following step, and
    // this one is queued twice, once for each change of mode.
    const auto select_first = [] {
        Main().DeselectAll();
        Main().RowOfItem(Main().project->List().First(ZWZ_TOOLPATH))->SetState(1);
        Main().Event(UI_EVENT(CMD_COLCHK_ACTIVATE));
    };
    // Modes count from 1 and the buttons from 0: mode 4 is modes[3].
    const auto mode = [](COLCHK_WINDOW& dialog, int m) {
        static_cast<UIW_BUTTON*>(dialog.modes[m - 1])->Select();
    };
    env.input.Do(select_first);
    env.input.Do([mode] {
        auto* dialog = dynamic_cast<COLCHK_WINDOW*>(window_manager()->Current());
        ASSERT_NE(dialog, nullptr) << ScreenText();
        EXPECT_TRUE(dialog->modes[0]->woStatus & WOS_SELECTED) << "a first check: mode 1";
        EXPECT_DOUBLE_EQ(dialog->precision->GetValue(), 1.0);
        EXPECT_DOUBLE_EQ(dialog->overlap->GetValue(), 5.0);
        dialog->holderRadius->SetValue(40.0);
        mode(*dialog, 4);
    });
    Press("OK");
    env.input.Do([&] {
        const std::string screen = ScreenText();
        // The blanks after the number tell the toolpath's row from " 1.1 ", the row of its
        // sub-toolpath.
        const std::size_t first = screen.find(" 1   ");
        const std::size_t sub = screen.find(" 1.1 ");
        ASSERT_NE(first, std::string::npos) << screen;
        ASSERT_NE(sub, std::string::npos) << screen;
        EXPECT_LT(first, sub) << "right after its toolpath";
        EXPECT_NE(screen.substr(first, 60).find("(+)"), std::string::npos) << screen;
        EXPECT_EQ(screen.find(" 2   ") > sub, true) << screen;
        // Index 2 follows the part geometry and toolpath 1. The row reads 1.1, but the number
        // stored is 10001.
        EXPECT_EQ(Main().project->List().Get(2)->ToolpathDetails()->Number(), 10001);
    });
    env.input.Do(select_first);
    env.input.Do([mode] {
        auto* dialog = dynamic_cast<COLCHK_WINDOW*>(window_manager()->Current());
        ASSERT_NE(dialog, nullptr) << ScreenText();
        mode(*dialog, 2);
    });
    Press("OK");
    // Leaving mode 4 costs the sub-toolpath, so OK is followed by a question, and the removal is
    // checked after its Yes.
    Press("Yes", [&](UIW_WINDOW&) { EXPECT_TRUE(Shows("sub-toolpath of this toolpath is deleted")) << ScreenText(); });
    env.input.Do([&] {
        EXPECT_FALSE(Shows(" 1.1 ")) << ScreenText();
        // Checks the list as well as the screen, so a row that is merely not shown would not pass.
        EXPECT_EQ(Main().project->List().First(ZWZ_SUB_TOOLPATH), nullptr);
    });
    env.input.Send(L_EXIT);
    EXPECT_EQ(Run({"-z", d}), 0);
}

}  // namespace
