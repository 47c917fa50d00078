// The collision check of the main window on work zones of the fixture's tree: the selection it
// takes, the dialog's first values, the sub-toolpath of mode 4 made and removed, the checks of the
// dialog's OK, the holder editor's button and its command, and the results read from the journal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/main/colchk.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/mainfixture.h"
#include "gui/toolkit/dtfields.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "gui/toolkit/procwin.h"
#include "foundation/wsystem.h"
#include "gui/toolkit/znctools.h"
#include "testkit/procs.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

// Drives the collision check dialog in two ways: through the main window, where the presses of
// `InDialog` and `Answer` are queued before the call that opens the dialog or box, and directly,
// as a dialog object filled with `Set` and asked with `CanClose` or `Get`. Both share the
// fixture's open zone and the texts gathered in `said`. What a check did is read from its return
// value, the items' operation flags and holder modes, and the order of the zone's list. The
// journal test needs no dialog and loads the limits from records it writes itself.
constexpr int kRoughing = 201;

// A null object counts as not selected, so an EXPECT_FALSE on this also passes when the object is
// missing.
bool selected(const UI_WINDOW_OBJECT* o) { return o && (o->woStatus & WOS_SELECTED); }
bool greyed(const UI_WINDOW_OBJECT* o) { return o && (o->woFlags & WOF_NON_SELECTABLE); }

// After `OpenZone` the list has four items: index 1 is "Roughing", 2 is "Walls" and 3 the comment.
// A sub-toolpath made for "Roughing" goes in at index 2 and moves the later ones up by one.
struct ColChk : MainCommands {
    // Two roughings (body 5, corner 2 and body 3, corner 0) and a comment, opened in the window.
    void OpenZone() {
        ZPROJECT& made = NewZone();
        AddToolpath(made, kRoughing, 3, 5.0f, 2.0f, "Roughing");
        AddToolpath(made, kRoughing, 4, 3.0f, 0.0f, "Walls");
        auto* comment = new ZWZ_COMMENT();
        comment->SetText("note");
        made.List().Append(new ZWZ_ITEM(comment, ZWZ_COMMENT_ITEM, 1));
        Open(made);
    }
    // The dialog on top: looked at, changed, then its button of that label pressed.
    void InDialog(const std::function<void(COLCHK_WINDOW&)>& look, const std::string& button) {
        // Nothing is pressed yet: the step runs when the opened dialog takes its input, so this
        // must come before the call that opens it. `look` and `button` are captured by value
        // because the step outlives this call. A failed ASSERT in it ends the step only, not the
        // test.
        env.input.Do([this, look, button] {
            auto* dialog = dynamic_cast<COLCHK_WINDOW*>(env.windows.Current());
            ASSERT_NE(dialog, nullptr) << ScreenText();
            if (look) look(*dialog);
            UI_WINDOW_OBJECT* pressed = dialog->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == button;
            });
            ASSERT_NE(pressed, nullptr) << button;
            static_cast<UIW_BUTTON*>(pressed)->Select();
        });
    }
    static void Mode(COLCHK_WINDOW& dialog, int mode) {
        // Mode 4 selects `modes[3]`, clears the other three and then sends CCK_MODE_LEN + 3. The
        // buttons are set first, so that the dialog handles the command with the new choice
        // already in place.
        for (int i = 0; i < 4; ++i) SetStatus(dialog.modes[i], i == mode - 1 ? ZSTATUS_SELECTED : 0, ZSTATUS_SELECTED);
        dialog.Event(UI_EVENT(CCK_MODE_LEN + mode - 1));
    }

};

TEST_F(ColChk, TheSelectionMustBeOneToolpath) {
    OpenZone();
    Select({1, 2});
    Answer({"OK"});
    main->CollisionCheck(1);
    Select({3});
    Answer({"OK"});
    main->CollisionCheck(1);
    Select({});
    Answer({"OK"});
    main->CollisionCheck(1);
    // The information of a toolpath never checked.
    Select({1});
    Answer({"OK"});
    main->CollisionCheck(0);
    // One box for each call, so the index in `said` is the call's place: two toolpaths, the
    // comment, an empty selection, then the information.
    ASSERT_EQ(said.size(), 4u);
    EXPECT_NE(said[0].find("one toolpath only"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("select toolpaths only"), std::string::npos) << said[1];
    EXPECT_NE(said[2].find("Select the item"), std::string::npos) << said[2];
    EXPECT_NE(said[3].find("no results of a collision check"), std::string::npos) << said[3];
    EXPECT_EQ(main->undoAvailable, 1) << "the information takes a snapshot all the same";
}

TEST_F(ColChk, AFirstCheckOpensWithItsDefaultsAndModeFourMakesTheSubToolpath) {
    OpenZone();
    Select({1});
    InDialog(
        [](COLCHK_WINDOW& d) {
            EXPECT_TRUE(selected(d.modes[0]));
            EXPECT_FALSE(selected(d.modes[1]));
            EXPECT_DOUBLE_EQ(d.precision->GetValue(), 1.0);
            EXPECT_DOUBLE_EQ(d.overlap->GetValue(), 5.0);
            EXPECT_DOUBLE_EQ(d.toolLength->GetValue(), 2.0) << "the corner radius";
            EXPECT_TRUE(d.messageField.Shown()) << "no results yet";
            EXPECT_FALSE(d.results[0].Shown());
            // 20 lies above the body radius 5, as the dialog's OK demands of a holder radius.
            d.holderRadius->SetValue(20.0);
            Mode(d, 4);
        },
        "OK");
    EXPECT_EQ(main->CollisionCheckOn(main->RowOfItem(Item(1)), 1), 1);
    // Four items became five. The new one stands directly after its toolpath, numbered 1 + 10000 =
    // 10001, and "Walls" moves from index 2 to 3 but keeps its number 2.
    ASSERT_EQ(main->project->List().Count(), 5);
    ZWZ_ITEM* sub = Item(2);
    ASSERT_EQ(sub->Type(), ZWZ_SUB_TOOLPATH);
    EXPECT_EQ(sub->ToolpathDetails()->Number(), 10001);
    EXPECT_EQ(sub->ToolpathDetails()->Holder().Mode(), 0);
    EXPECT_EQ(sub->IsGeneratedSubItem(), 1);
    EXPECT_EQ(sub_toolpath_row(main->RowOfItem(Item(1)))->Item(), sub) << "its row follows its toolpath's";
    EXPECT_EQ(Item(1)->ToolpathDetails()->Holder().Mode(), 4);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_COLCHK), ZIS_TODO);
    EXPECT_EQ(Item(3)->ToolpathDetails()->Number(), 2);

    // OK without a change does nothing.
    Item(1)->ClearOperationFlags(ZOT_TP_COLCHK);
    // With an empty function the fields stay as they opened. The flag was cleared just before, so
    // finding it still 0 afterwards shows that this OK scheduled no check.
    InDialog({}, "OK");
    EXPECT_EQ(main->CollisionCheckOn(main->RowOfItem(Item(1)), 1), 0);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_COLCHK), 0);

    // Mode 4 again keeps its sub-toolpath and computes it again; a sub-toolpath's own check opens
    // in mode 1 with mode 4 greyed.
    sub->ClearOperationFlags(ZOT_TP_CALC);
    InDialog([](COLCHK_WINDOW& d) { d.stock->SetValue(1.5); }, "OK");
    EXPECT_EQ(main->CollisionCheckOn(main->RowOfItem(Item(1)), 1), 1);
    // The same pointer as before: the sub-toolpath was kept, not replaced. Its calculation flag
    // had been cleared, so the one found now comes from this OK.
    EXPECT_EQ(Item(2), sub);
    EXPECT_EQ(sub->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    // Mode 4 is stored on purpose, so that mode 1 in the dialog cannot simply be the stored value.
    sub->ToolpathDetails()->Holder().SetMode(4);
    InDialog(
        [](COLCHK_WINDOW& d) {
            EXPECT_TRUE(selected(d.modes[0]));
            EXPECT_TRUE(greyed(d.modes[3]));
        },
        "Cancel");
    EXPECT_EQ(main->CollisionCheckOn(main->RowOfItem(sub), 1), 0);

    // Mode 2: asked; No keeps everything, Yes removes the sub-toolpath.
    for (const char* answer : {"No", "Yes"}) {
        // Two inputs are queued for one call, in the order they are needed: the dialog's OK, then
        // the answer to the question it raises. The round with No must leave mode 4 and the
        // sub-toolpath in place, or the round with Yes would have nothing to ask about.
        InDialog([](COLCHK_WINDOW& d) { Mode(d, 2); }, "OK");
        Answer({answer});
        main->CollisionCheckOn(main->RowOfItem(Item(1)), 1);
    }
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("sub-toolpath of this toolpath is deleted"), std::string::npos) << said[0];
    // Back from five items to four. `sub` must not be used from here on, as its item has left the
    // list.
    EXPECT_EQ(main->project->List().Count(), 4);
    EXPECT_EQ(main->project->List().First(ZWZ_SUB_TOOLPATH), nullptr);
    EXPECT_EQ(Item(1)->ToolpathDetails()->Holder().Mode(), 2);
}

TEST_F(ColChk, TheDialogsOkChecksItsValues) {
    struct Case {
        const char* what;
        float scale;
        double precision, stock, length, holder;
        const char* refused;  // a part of the error, null: accepted
    };
    // Each refused row breaks one rule. At scale 1 the least precision is 1/1 = 1, so 0.002 fails
    // and 1 passes; at scale 1000 it is 0.001 and 0.002 passes. A stock allowance of 0.5 is below
    // the precision 1, yet 0 is accepted. A tool length equal to the corner radius 2 passes, while
    // a holder radius equal to the body radius 5 does not.
    const Case cases[] = {
        {"precision below 1/scale", 1.0f, 0.002, 0, 2, 20, "precision is too small"},
        {"precision at a large scale", 1000.0f, 0.002, 0, 2, 20, nullptr},
        {"stock allowance below the precision", 1.0f, 1, 0.5, 2, 20, "stock allowance"},
        {"tool length below the corner", 1.0f, 1, 0, 1, 20, "smaller than the corner"},
        {"holder radius at the body", 1.0f, 1, 0, 2, 5, "holder radius must be greater"},
        {"holder radius just above", 1.0f, 1, 0, 2, 5.001, nullptr},
    };
    OpenZone();
    COLCHK_WINDOW dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COLCHK_SETTINGS s;
        s.scale = c.scale;
        s.bodyRadius = 5;
        s.cornerRadius = 2;
        s.maxDepth = -1;
        dialog.Set(s);
        // One dialog serves all cases, so every field is written again after `Set` and no value of
        // the case before is left.
        dialog.precision->SetValue(c.precision);
        dialog.stock->SetValue(c.stock);
        dialog.toolLength->SetValue(c.length);
        dialog.holderRadius->SetValue(c.holder);
        dialog.overlap->SetValue(0.0);
        said.clear();
        // An answer is queued only where a box is due; an unused one would wait in the queue and
        // act on a later window.
        if (c.refused) Answer({"OK"});
        EXPECT_EQ(dialog.CanClose(), c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_TRUE(Said(c.refused)) << (said.empty() ? "" : said[0]);
        }
    }
}

TEST_F(ColChk, TheHolderEditorIsOfferedOnlyWhenConfiguredAndRunsWithItsPathsAsWords) {
    OpenZone();
    COLCHK_WINDOW dialog;
    COLCHK_SETTINGS s;
    // A depth of 0 is a result, "no collision", unlike the -1 of a toolpath without results.
    s.maxDepth = 0;
    dialog.Set(s);
    EXPECT_TRUE(dialog.messageField.Shown()) << "no collision";
    dialog.Event(UI_EVENT(CCK_HOLDER_FILE));
    EXPECT_TRUE(greyed(dialog.holderButton)) << "SHANKPAD unset";
    EXPECT_TRUE(dialog.shankCheck.Shown());

    // The output path is quoted even without a space, and an empty holder file adds no word at
    // all.
    EXPECT_EQ(holder_editor_command("pad", "/z/shankpad.out", ""), "pad -o \"/z/shankpad.out\"");
    EXPECT_EQ(holder_editor_command("pad", "/z/shankpad.out", "/my holders/a.hld"),
              "pad -o \"/z/shankpad.out\" \"/my holders/a.hld\"");
    // A double quote inside the path would end its quoted word early, so the result is an empty
    // command.
    EXPECT_EQ(holder_editor_command("pad", "/z/shankpad.out", "/x\" ; rm -rf y \"z"), "") << "refused";

    // The editor answers through its reply file in TVKZONE.
    const std::string zone = ZoneDir();
    const std::string chosen = root.write("my holders/big.hld", "#2 40.0 100.0\n");
    // The script writes the holder's path to the file named after `-o`, with two blanks and a
    // newline behind it. The button's text must equal the bare path, so the trailing blanks have
    // to be dropped, but not the space inside "my holders".
    const std::string editor = root.write("pad", "#!/bin/sh\n[ \"$1\" = -o ] && printf '%s  \\n' \"" + chosen + "\" > \"$2\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    SetConfig("SHANKPAD", editor);
    testkit::ScopedEnv zoneEnv("TVKZONE", zone.c_str());
    // The helper programs of a start along EXE.
    testkit::ScopedEnv bin("TVKBIN", (testkit::binary_dir() + "/tools").c_str());
    // The tools directory goes in front and the old PATH stays behind it for the system's
    // programs. An unset PATH gives a null pointer, which must not be added to a string.
    const std::string path = testkit::binary_dir() + "/tools:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    testkit::ScopedEnv pathEnv("PATH", path.c_str());
    // The same command as above, sent again so that the dialog looks at SHANKPAD now that it is
    // set.
    dialog.Event(UI_EVENT(CCK_HOLDER_FILE));
    EXPECT_FALSE(greyed(dialog.holderButton));
    env.windows.Add(&dialog);
    // Queued before the editor is started, since the process window takes its input while the
    // editor runs. The step waits for the real process to end, and the further 500 then let the
    // window notice it.
    env.input.Advance(500).Do([&] {
        auto* run = dynamic_cast<ProcessWindow*>(env.windows.Current());
        ASSERT_NE(run, nullptr) << ScreenText();
        EXPECT_TRUE(testkit::wait_for_process_work([&] { return tvk::TVKisalive(run->ProcessId()) == 0; }));
    });
    env.input.Advance(500);
    dialog.Event(UI_EVENT(CCK_HOLDER_EDITOR));
    EXPECT_EQ(dialog.holderButton->text, chosen);
    COLCHK_SETTINGS back;
    dialog.Get(back);
    EXPECT_EQ(back.holderFile, chosen);
    EXPECT_EQ(back.useHolderRadius, 0);
    // The dialog is a local object, so it is taken out of the window list before it is destroyed.
    env.windows.Subtract(&dialog);
}

TEST_F(ColChk, TheResultsAreReadFromTheJournal) {
    OpenZone();
    const int file = Item(1)->ToolpathDetails()->FileNumber();
    TOOL_LIMITS none;
    // The record calls take a file number but no directory, so the zone's directory is set first
    // and reset at the end for the tests that follow.
    zone_set_dir(main->project->ZoneDir());
    EXPECT_EQ(none.Load(file), -1);
    EXPECT_EQ(none.maxDepth, -1.0f);
    ASSERT_GE(zone_toolpath_record_write(file, -1, 7, "1.5"), 0);
    ASSERT_GE(zone_toolpath_record_write(file, -1, 10, "1"), 0);
    // A fresh object, so its values can only come from the two records. `minLength` has none and
    // stays at -1.
    TOOL_LIMITS read;
    EXPECT_EQ(read.Load(file), 0);
    EXPECT_FLOAT_EQ(read.maxDepth, 1.5f);
    EXPECT_EQ(read.shankTouched, 1);
    EXPECT_EQ(read.minLength, -1.0f);
    zone_reset_dir();
}

}  // namespace
