// The main window's model-edit, post-processing, comment and recompute commands, the post-processing
// button, the viewer and the about box, on work zones of the fixture's tree. Each box the program
// shows is answered by one of its buttons.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "gui/main/about.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/mainfixture.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "helpers/filefns.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"
#include "testkit/procs.h"
#include "testkit/testkit.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

constexpr int kRoughing = 201;

// Each test follows one pattern: OpenZone, select rows, line up the box buttons with Answer, run
// the command, then check the items, the zone's files and the texts gathered in said. Where the
// number of boxes matters, said is cleared first.
struct PpCommands : MainCommands {
    // The hook is set through a free function and would outlive the test. Clearing it here also
    // covers a test that an ASSERT ends early.
    ~PpCommands() override { file_op_hook_set(nullptr); }

    // Two roughings of the cutter number 3 (body 5, and body 3 in the second), opened in the window.
    void OpenZone() {
        ZPROJECT& made = NewZone();
        AddToolpath(made, kRoughing, 3, 5.0f, 0.0f, "Roughing");
        AddToolpath(made, kRoughing, 3, 3.0f, 0.0f, "Walls");
        Open(made);
        // Read from the project the window holds, so only valid after Open. File() appends names
        // to it directly, which relies on ZoneDir() ending in a separator.
        zone = main->project->ZoneDir();
    }
    // The events the commands queued, in order.
    std::vector<int> Queued() {
        // Reading takes the events off the queue, so a call whose result is ignored serves to
        // empty it. Q_NO_WAIT ends the loop at the first empty read instead of blocking.
        std::vector<int> codes;
        UI_EVENT event;
        while (env.events.Get(event, Q_NO_WAIT) == 0) codes.push_back(event.type);
        return codes;
    }
    // The name is built from the toolpath's file number, not from its place in the list: file
    // number 1 and ".res" give "outil1.res" in the zone.
    std::string File(int index, const char* suffix) const {
        return zone + "outil" + std::to_string(Item(index)->ToolpathDetails()->FileNumber()) + suffix;
    }

    std::string zone;
};

// Composite needs both the setting and more than one selected row: with "Composite", one row still
// queues CMD_PP_ADD and two rows queue CMD_PP_COMPOSITE. An empty setting works like "classic".
// Without a selected row nothing is queued and one box appears.
TEST_F(PpCommands, TheButtonPostProcessesSimplyOrCompositeByTheSetting) {
    struct Case {
        const char* setting;
        std::vector<int> rows;
        std::vector<int> queued;
    };
    const Case cases[] = {
        {"classic", {1}, {CMD_PP_ADD}},
        {"Composite", {1}, {CMD_PP_ADD}},
        {"Composite", {1, 2}, {CMD_PP_COMPOSITE}},
        {"", {1, 2}, {CMD_PP_ADD}},
        {"classic", {}, {}},
    };
    OpenZone();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.rows.size()));
        SetConfig("POSTPROCESS BUTTON", c.setting);
        main->DeselectAll();
        for (int i : c.rows) main->RowOfItem(Item(i))->SetState(1);
        // Drops whatever the selection or the case before left in the queue, so that the
        // comparison sees the button's events alone.
        Queued();
        said.clear();
        if (c.rows.empty()) Answer({"OK"});
        main->PostProcessButton();
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_EQ(said.size(), c.rows.empty() ? 1u : 0u);
    }
}

// The .res file is the current result and .xyz the one kept from before the edit. Restoring sets
// .res aside as .res~, moves .xyz into its place and drops .res~. Toolpath 1 takes that path;
// toolpath 2 has no .xyz and must only be reported.
TEST_F(PpCommands, RestoreGoesBackToTheResultKeptBeforeTheModelEdit) {
    OpenZone();
    testkit::ScopedEnv zoneEnv("TVKZONE", zone.c_str());
    for (int i : {1, 2}) testkit::write_file(File(i, ".res"), "edited " + std::to_string(i));
    testkit::write_file(File(1, ".xyz"), "original 1");
    Item(1)->SetOperationEnabled(ZOT_TP_PP, 1);
    Item(1)->SetOperationState(ZOT_TP_PP, ZIS_DONE, 0);
    Item(1)->SetOperationEnabled(ZOT_TP_MODEDIT, 1);
    Item(1)->SetOperationState(ZOT_TP_MODEDIT, ZIS_DONE, 0);
    Select({1, 2});
    // Yes confirms the restore, OK closes the message about toolpath 2. These are the two texts
    // counted below.
    Answer({"Yes", "OK"});
    main->RestoreOriginal();
    EXPECT_EQ(testkit::read_file(File(1, ".res")), "original 1");
    EXPECT_FALSE(fs::exists(File(1, ".xyz")));
    EXPECT_FALSE(fs::exists(File(1, ".res~")));
    // The post-processing was done from the edited result, so with the original back it has to be
    // done again. The model edit is switched off at the same time.
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    EXPECT_EQ(Item(1)->OperationEnabled(ZOT_TP_MODEDIT), 0);
    EXPECT_EQ(testkit::read_file(File(2, ".res")), "edited 2") << "no kept result: left alone";
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[1].find("Toolpath 2 has no result kept"), std::string::npos) << said[1];

    // The kept result cannot be moved in: the result is put back.
    testkit::write_file(File(2, ".xyz"), "original 2");
    // Only moves whose source ends in ".xyz" fail, with 21; the moves of .res to .res~ and back go
    // through, which is what lets the command undo its first step. The length test comes before
    // substr, because size() - 4 would wrap around on a shorter path.
    file_op_hook_set([](int code, const char* path, const char*) {
        const std::string from = path ? path : "";
        return code == FFDO_FILE_MOVE && from.size() > 4 && from.substr(from.size() - 4) == ".xyz" ? 21 : 0;
    });
    Select({2});
    said.clear();
    Answer({"Yes", "OK"});
    main->RestoreOriginal();
    // The old result is under its own name again and no .res~ stays behind, so the failed restore
    // leaves the toolpath as it was.
    EXPECT_EQ(testkit::read_file(File(2, ".res")), "edited 2");
    EXPECT_FALSE(fs::exists(File(2, ".res~")));
    EXPECT_TRUE(Said("could not be restored"));
}

// Accepting removes the .xyz file, after which there is nothing to restore. Cancelling removes the
// .edt file and switches the model edit off, but only for a toolpath whose .edt file could be
// deleted.
TEST_F(PpCommands, AcceptDeletesTheKeptResultAndCancelTheEditRequest) {
    OpenZone();
    testkit::ScopedEnv zoneEnv("TVKZONE", zone.c_str());
    testkit::write_file(File(1, ".xyz"), "original");
    Select({1});
    Answer({"Yes"});
    main->AcceptModification();
    EXPECT_FALSE(fs::exists(File(1, ".xyz")));

    // Only toolpath 1 gets an edit file, while both items have a model edit to do. That separates
    // the two outcomes of a single cancel command.
    testkit::write_file(File(1, ".edt"), "");
    for (int i : {1, 2}) {
        Item(i)->SetOperationEnabled(ZOT_TP_MODEDIT, 1);
        Item(i)->SetOperationState(ZOT_TP_MODEDIT, ZIS_TODO, 0);
    }
    Select({1, 2});
    said.clear();
    Answer({"Yes"});
    main->CancelModification();
    EXPECT_FALSE(fs::exists(File(1, ".edt")));
    EXPECT_EQ(Item(1)->OperationEnabled(ZOT_TP_MODEDIT), 0);
    EXPECT_EQ(Item(2)->OperationEnabled(ZOT_TP_MODEDIT), 1) << "its edit file was gone already";
    // The one text is the confirmation itself; the missing file of toolpath 2 adds no second box.
    EXPECT_EQ(said.size(), 1u) << "counted all the same: no error";
    // Toolpath 1 lost its model edit in the step before, so selecting it alone leaves the command
    // nothing to cancel.
    Select({1});
    Answer({"OK"});
    main->CancelModification();
    EXPECT_TRUE(Said("None of the selected toolpaths has a model edit"));
}

// The answer decides about both items. Cancel changes neither, No marks only the item that was not
// done, and Yes marks the done one as well. The steps build on each other: item 1 stays done until
// the Yes.
TEST_F(PpCommands, RecalculateWithNoLeavesTheDoneItems) {
    OpenZone();
    for (int i : {1, 2}) Item(i)->SetOperationEnabled(ZOT_TP_CALC, 1);
    Item(1)->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    Select({1, 2});
    Answer({"Cancel"});
    main->Recalculate();
    // Still no flag at all, so Cancel stops the command before it marks the first item.
    EXPECT_EQ(Item(2)->OperationFlags(ZOT_TP_CALC), 0);
    Answer({"No"});
    main->Recalculate();
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_CALC), ZIS_DONE);
    EXPECT_EQ(Item(2)->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    Answer({"Yes"});
    main->Recalculate();
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_CALC), ZIS_TODO);
    // An invalid item is refused.
    Item(2)->SetOperationState(ZOT_TP_CALC, ZIS_INVALID, 0);
    Answer({"OK"});
    main->Recalculate();
    EXPECT_TRUE(Said("is invalid"));
}

TEST_F(PpCommands, PostProcessingTakesTheWindowsChoiceAndAsksAboutTheCutterNumbers) {
    OpenZone();
    int shown = 0;
    // Stands in for the post-processing window: it picks the first entry of the project's list and
    // returns 1, as for OK. The counter shows that the window comes once per command, not once per
    // toolpath.
    main->runPpWindow = [&](PPCOMP_INFO& record, int) {
        ++shown;
        record.SetPpEntry(main->project->PpList().First());
        return 1;
    };
    // A toolpath with an invalid calculation cannot be post-processed, so item 1 ends as invalid
    // while item 2 becomes to do.
    Item(1)->SetOperationState(ZOT_TP_CALC, ZIS_INVALID, 0);
    Select({1, 2});
    // Both toolpaths carry cutter number 3 but have bodies 5 and 3, which raises the question. No
    // goes on without the cutter list.
    Answer({"No"});
    main->PostProcess(0, nullptr);
    EXPECT_EQ(Item(1)->OperationFlags(ZOT_TP_PP), ZIS_INVALID);
    EXPECT_EQ(Item(2)->OperationFlags(ZOT_TP_PP), ZIS_TODO);
    EXPECT_STREQ(Item(2)->ToolpathDetails()->PpEntry()->Name(), "isopost");
    ASSERT_EQ(said.size(), 1u) << "one cutter number, two cutters";
    EXPECT_NE(said[0].find("same cutter number use different cutters"), std::string::npos) << said[0];

    // Composite: a new item of the selected toolpaths at the end; Yes shows the cutter list.
    Answer({"Yes"});
    // Has to be lined up before PostProcess, which does not return while the cutter list is open.
    // The checks run inside that call, and S_CLOSE then ends the list.
    env.input.Do([&] {
        ASSERT_NE(main->cutterList, nullptr);
        EXPECT_EQ(env.windows.Current(), main->cutterList.get());
        ASSERT_NE(main->cutterList->Header(3), nullptr);
        EXPECT_TRUE(main->cutterList->Header(3)->Conflict());
        env.events.Put(UI_EVENT(S_CLOSE));
    });
    main->PostProcess(1, nullptr);
    const ZWZ_ITEM* composite = main->project->List().Last();
    ASSERT_EQ(composite->Type(), ZWZ_PP_COMPOSITE);
    // The toolpath numbers stand in list order, each followed by a blank, hence the blank at the
    // end.
    EXPECT_STREQ(composite->PpCompInfo()->ToolpathList(), "1 2 ");
    EXPECT_EQ(composite->OperationFlags(ZOT_PP_COMPOSITE), ZIS_TODO);
    EXPECT_NE(main->RowOfItem(composite), nullptr);
    EXPECT_EQ(shown, 2);

    // Removed again.
    main->RemovePostProcessing();
    EXPECT_EQ(Item(2)->OperationEnabled(ZOT_TP_PP), 0);
}

TEST_F(PpCommands, AnAddedCommentBecomesAnItemAtTheEnd) {
    OpenZone();
    // The comment window waits for input inside AddComment, so the text and the OK are prepared
    // beforehand and delivered from there.
    env.input.Do([&] {
        ASSERT_NE(main->commentWindow, nullptr);
        main->commentWindow->Set("check the fixture");
        env.events.Put(UI_EVENT(DTUI_OK_EVENT));
    });
    main->AddComment(nullptr);
    const ZWZ_ITEM* last = main->project->List().Last();
    ASSERT_EQ(last->Type(), ZWZ_COMMENT_ITEM);
    EXPECT_STREQ(last->CommentText()->Text(), "check the fixture");
}

TEST_F(PpCommands, TheAboutBoxShowsTheVersionLine) {
    struct Case {
        const char* text;
        const char* version;
        const char* date;
    };
    // The version and the date are the two words after "version.tvk". Lines before it, leading
    // blanks, tabs, the carriage return and further words do not matter: the second text gives
    // "2.0" and "01/02/03".
    const Case cases[] = {
        {"version.tvk 8.4 12/24/99\n", "8.4", "12/24/99"},
        {"# the version\r\n  version.tvk\t2.0   01/02/03 more\r\n", "2.0", "01/02/03"},
        {"nothing here\n", "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = root.write("version.tvk", c.text);
        // Started with "x" so that an empty result proves the function cleared both strings. The
        // missing file below is checked the same way.
        std::string version = "x", date = "x";
        read_version_file(path.c_str(), version, date);
        EXPECT_EQ(version, c.version) << c.text;
        EXPECT_EQ(date, c.date) << c.text;
    }
    std::string version = "x", date = "x";
    read_version_file(root.file("missing").c_str(), version, date);
    EXPECT_EQ(version + date, "");

    OpenZone();
    testkit::ScopedEnv bin("TVKBIN", install.file("bin").c_str());
    // The screen can only be examined while the box is up, so the checks run from the input step,
    // and the OK event then lets About return.
    env.input.Do([&] {
        EXPECT_TRUE(Shows("TARVEK 1.0")) << ScreenText();
        EXPECT_TRUE(Shows("12/27/26"));
        env.events.Put(UI_EVENT(DTUI_OK_EVENT));
    });
    main->About();
}

TEST_F(PpCommands, ASecondViewerButtonRaisesTheRunningViewer) {
    OpenZone();
    testkit::ScopedEnv bin("TVKBIN", (testkit::binary_dir() + "/tools").c_str());
    // The tools directory goes in front of the existing search path. The test for null is needed
    // because getenv returns null for an unset variable, which must not be added to a string.
    const std::string path = testkit::binary_dir() + "/tools:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    testkit::ScopedEnv pathEnv("PATH", path.c_str());
    // With exec the sleep replaces the shell and keeps its process number, so the number the
    // window stores is that of the long-running process.
    const std::string viewer = root.write("viewer", "#!/bin/sh\nexec sleep 60\n");
    fs::permissions(viewer, fs::perms::owner_all);
    SetConfig("PATHVIEW", viewer);
    const std::string running = zone + "visu.run";

    main->StartViewer();
    const int first = main->viewerProcessId;
    ASSERT_GT(first, 0);
    EXPECT_TRUE(fs::exists(running));
    main->StartViewer();
    EXPECT_EQ(main->viewerProcessId, first) << "raised, not started again";
    EXPECT_TRUE(said.empty());

    // Gone, its running file left: asked first (the ended child not reaped yet).
    ::kill(-first, SIGKILL);
    // The kill above addresses the whole process group of the viewer. The wait makes sure the
    // process has ended before the button is pressed again.
    EXPECT_TRUE(testkit::wait_for_process_work([&] { return testkit::process_ended(first); }));
    Answer({"No"});
    main->StartViewer();
    // After No nothing is started and the old process number stays, although that process has
    // ended.
    EXPECT_EQ(main->viewerProcessId, first);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("may still run"), std::string::npos) << said[0];

    // A viewer that cannot be started leaves no running file.
    fs::remove(running);
    // The running file was removed just before, so the question does not come first and the failed
    // start itself is reached. It resets the process number to -1.
    SetConfig("PATHVIEW", root.file("no-such-viewer"));
    Answer({"OK"});
    main->StartViewer();
    EXPECT_EQ(main->viewerProcessId, -1);
    EXPECT_FALSE(fs::exists(running));
    EXPECT_TRUE(Said("could not be started"));
}

// The missing program shows up in the trace only; no button is prepared, since no box is expected.
TEST_F(PpCommands, TheBatchMonitorThatNoToolProvidesIsReportedAsNotStarted) {
    OpenZone();
    main->BatchMonitor();
    EXPECT_TRUE(reports.trace_contains("could not find an executable file for 'qmonitor'")) << reports.last_error();
}

}  // namespace
