// Running computations from the main window: the work list, a local run watched by the polls with
// the model's stand-in interpreters (zwzrun, zwzfail, zwzslow), the stop button, and the outside
// changes the tick looks for while nothing runs.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/environ.h"
#include "gui/fixture/windowfixture.h"
#include "gui/main/mainwin.h"
#include "gui/main/tests/menuconfig.h"
#include "gui/main/tests/queuetools.h"
#include "gui/main/execdaemon.h"
#include "gui/main/worklist.h"
#include "gui/toolkit/errsys.h"
#include "gui/toolkit/filebutton.h"
#include "batch/batchcli.h"
#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zonerec.h"
#include "testkit/chainzone.h"
#include "testkit/procs.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

struct Running : WindowFixture {
    // The menu configuration's key in the installation's copy, read again.
    void SetConfig(const std::string& key, const std::string& value) {
        set_menu_config(install, key, value);
        free_configuration();
        ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
        ASSERT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
    }

    // The main window's zone: part geometry with a file, toolpaths 1 and 2 to compute, saved by
    // the model (the work file holds their lines). The stand-in is the interpreter; every change
    // counts as saved, so that a run needs no save of the window's own.
    void OpenZone(MAIN_WINDOW& main, const char* interpreter, const char* blankName = "w z") {
        SetConfig("INTERPRETER", testkit::binary_dir() + "/model/" + interpreter);
        SetConfig("DIRECT UPDATE", "on");
        const std::string dir = ZoneDir(blankName);
        {
            ZPROJECT made;
            ASSERT_EQ(made.Create(dir.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
            testkit::write_file(root.file("part.tvk"), "surface\n");
            auto file = std::make_unique<ZPGFILE>();
            ASSERT_EQ(file->SetFromEnv(root.file("part.tvk").c_str()), 0);
            made.PartGeometry()->files.Add(std::move(file));
            made.List().First()->SetInSync(0);
            for (int i = 0; i < 2; ++i) AddToolpath(made, 201, i + 1, 5, 0);
            ASSERT_EQ(made.Save(), 0) << reports.last_error();
        }
        ZPROJECT& project = *main.project;
        ASSERT_EQ(project.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
        ASSERT_EQ(project.SetZoneEnv(dir.c_str()), 0);
        main.UpdateTitle();
    }

    static bool WaitFor(const std::function<bool()>& done) { return testkit::wait_for_process_work(done); }
    // The run's end as the polls find it (each poll reaps an ended run).
    static void AwaitEnd(MAIN_WINDOW& main) {
        ASSERT_TRUE(WaitFor([&] {
            main.PollRunningCalc();
            return main.runProcessId == 0;
        })) << "the run ended";
    }

    static std::string States(MAIN_WINDOW& main) {
        std::string states;
        for (ZWZ_ITEM* item = main.project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            states += std::string(states.empty() ? "" : " ") + "C" + state_suffix(item->OperationFlags(ZOT_TP_CALC));
        return states;
    }

    // The next box shown is answered with the button of that label (closed without one); its
    // title is noted.
    void Press(const std::string& label) {
        env.input.Do([this, label] {
            UIW_WINDOW* box = env.windows.Current();
            ASSERT_NE(box, nullptr);
            if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); })) asked.push_back(t->text);
            UI_WINDOW_OBJECT* pressed = box->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
            });
            if (pressed) static_cast<UIW_BUTTON*>(pressed)->Select();
            else env.events.Put(UI_EVENT(S_CLOSE));
        });
    }
    template <typename Action>
    auto Answer(const std::string& label, Action action) {
        Press(label);
        return action();
    }
    std::vector<std::string> asked;  // the titles of the boxes answered

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // The stand-ins and the queue's programs take real time, and so do this process's waits for the
    // locks of the records they write: on the fake clock a wait judges a live lock stale at once and
    // takes it over in the middle of the other's write.
    testkit::YieldingClock clock;
    testkit::ScopedEnv useBatch{"TVKUSEBATCH", nullptr};
    testkit::ScopedEnv lockItems{"TVK_MENU_LOCK_ITEMS", nullptr};
    // hostrun along EXE, the command processor along PATH.
    testkit::ScopedEnv bin{"TVKBIN", (testkit::binary_dir() + "/tools").c_str()};
    testkit::ScopedEnv path{"PATH", (testkit::binary_dir() + "/tools:" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()};
    ProgramClasses classes;
};

TEST_F(Running, TheWorkListShowsTheOperationsToDoAndMakesTheRowsTheSetToDo) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzrun");
    ZPROJECT& project = *main.project;
    auto* sub = new ZWZ_ITEM(new ZM_TOOLPATH_DETAILS(), ZWZ_SUB_TOOLPATH, 1);
    sub->ToolpathDetails()->SetNumber(20003);
    sub->SetOperationState(ZOT_TP_MODEDIT, ZIS_TODO, 0);
    project.List().Append(sub);
    project.List().First()->SetOperationState(ZOT_PG_ACTIVATE, ZIS_TODO, 0);

    WORKLIST_WINDOW window(0);
    EXPECT_EQ(GetChildByNumber(&window, WL_EXECUTE_DAEMON), nullptr) << "no batch queue, no daemon button";
    window.Set(&project);
    WORKLIST_LIST* list = window.List();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> rows;
    for (ZDLIST_ITEM* row = list->First(); row; row = list->Next(row)) {
        const auto t = static_cast<WORKLIST_ITEM*>(row)->RowTexts();
        rows.push_back(t.first + "|" + t.second + "|" + t.third);
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Part geometry||", "1|Z-level roughing|Compute", "2|Z-level roughing|Compute",
                                              "3.2||Model edit"}));
    EXPECT_EQ(window.FileField()->Path(), project.Config().WorkFile());

    // The batch file holds what the model has to do, removed rows too, and asks before it
    // writes over a file.
    list->First()->SetState(1);
    window.Remove();
    EXPECT_EQ(list->Count(), 3);
    const std::string other = root.file("other.bat");
    window.FileField()->SetPath(other.c_str());
    window.Save();
    EXPECT_NE(testkit::read_file(other).find("pgactiv"), std::string::npos) << "the model's set, not the rows";
    window.Get(&project);
    EXPECT_STREQ(project.Config().WorkFile(), other.c_str());
    EXPECT_FALSE(project.List().First()->HasOperationFlags(ZOT_PG_ACTIVATE, ZIS_TODO)) << "the removed row";
    EXPECT_TRUE(project.List().First(ZWZ_TOOLPATH)->HasOperationFlags(ZOT_TP_CALC, ZIS_TODO));
    window.Clear();
    EXPECT_EQ(list->Count(), 0);
    window.Restore();
    EXPECT_EQ(list->Count(), 3) << "what the model still has to do";

    WORKLIST_WINDOW daemon(1);
    EXPECT_NE(GetChildByNumber(&daemon, WL_EXECUTE_DAEMON), nullptr);

    // Over an existing file the save asks: No writes nothing and keeps the work file's name.
    window.Set(&project);
    testkit::write_file(other, "kept\n");
    window.FileField()->SetPath(other.c_str());
    project.Config().SetWorkFile(root.file("before.bat").c_str());
    Press("No");
    window.Save();
    EXPECT_EQ(testkit::read_file(other), "kept\n");
    EXPECT_STREQ(project.Config().WorkFile(), root.file("before.bat").c_str());
    Press("Yes");
    window.Save();
    EXPECT_NE(testkit::read_file(other), "kept\n");
    EXPECT_EQ(asked.size(), 2u) << "asked each time";
    // A directory is no file to ask about: the write fails.
    window.FileField()->SetPath(root.str().c_str());
    testing::internal::CaptureStdout();
    window.Save();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("could not be written"), std::string::npos);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(Running, ALocalRunIsSubmittedThenReadBackAndItsWorkFileGoesWithDeleteBatch) {
    for (const char* deleteBatch : {"on", "off"}) {
        MAIN_WINDOW main;
        SetConfig("DELETE BATCH", deleteBatch);
        OpenZone(main, "zwzrun", deleteBatch);
        const std::string work = main.project->Config().WorkFile();
        ASSERT_TRUE(fs::exists(work));
        EXPECT_EQ(main.Execute(0), 1);
        EXPECT_GT(main.runProcessId, 0);
        EXPECT_EQ(States(main), "C! C!");
        EXPECT_EQ(main.runStatus, 1);
        AwaitEnd(main);
        EXPECT_EQ(main.runStatus, 3);
        EXPECT_EQ(States(main), "C+ C+") << deleteBatch;
        EXPECT_EQ(fs::exists(work), std::string(deleteBatch) == "off") << deleteBatch;
        EXPECT_NE(testkit::read_file(main.project->ZoneDir() + std::string("zwzrun.log")).find("zrough|2"),
                  std::string::npos);
    }
}

TEST_F(Running, AnErrorSeenByAPollAsksOnceAtTheEnd) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzfail");
    testing::internal::CaptureStdout();
    ASSERT_EQ(main.Execute(0), 1);
    AwaitEnd(main);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(said, "Some operations failed"), 1) << said;
    EXPECT_EQ(States(main), "C* C*") << "not answered Yes";
    EXPECT_EQ(main.newErrorFlag, 0);

    // Yes puts every failed operation back to do.
    MSGBOX_ERROR_SYSTEM boxes(nullptr, &env.windows);
    DTUI_WINDOW::errorSystem = &boxes;
    for (ZWZ_ITEM* item = main.project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    ASSERT_EQ(main.project->Save(), 0);
    ASSERT_EQ(main.Execute(0), 1);
    Press("Yes");
    AwaitEnd(main);
    DTUI_WINDOW::errorSystem = nullptr;
    EXPECT_EQ(asked, std::vector<std::string>{"Error"});
    EXPECT_EQ(States(main), "C- C-");
}

TEST_F(Running, AStartThatFailsPutsTheOperationsBackToDo) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzrun");
    main.project->Config().SetWorkFile((std::string(main.project->ZoneDir()) + "missing.bat").c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(main.Execute(0), 1);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("could not be started"), std::string::npos) << said;
    EXPECT_EQ(main.runProcessId, 0);
    EXPECT_EQ(States(main), "C- C-");
    EXPECT_EQ(main.IsExecuting(0), 0) << "the next edit is not refused";

    // A work file outside the zone whose path holds a blank is never split into another command.
    main.project->Config().SetWorkFile(root.file("other place/run.bat").c_str());
    testing::internal::CaptureStdout();
    EXPECT_EQ(main.Execute(0), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("could not be started"), std::string::npos);
    EXPECT_EQ(States(main), "C- C-");
}

TEST_F(Running, CancelEndsTheRunAndEveryProcessItStarted) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzslow");
    ASSERT_EQ(main.Execute(0), 1);
    const std::string pids = main.project->ZoneDir() + std::string("zwzslow.pid");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(pids) && fs::file_size(pids) > 0; }));
    int slow = 0;
    ASSERT_TRUE(std::ifstream(pids) >> slow) << "the computation started";
    main.PollRunningCalc();
    EXPECT_EQ(States(main), "C!! C!");

    testing::internal::CaptureStdout();
    main.CancelRun();
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("The computation was stopped."), std::string::npos) << said;
    EXPECT_EQ(main.runProcessId, 0);
    EXPECT_EQ(main.runStatus, 2);
    EXPECT_EQ(States(main), "C- C-");
    // The stand-in was a grandchild: it goes with its group.
    EXPECT_TRUE(WaitFor([&] { return ::kill(slow, 0) != 0; })) << "no computation left behind";
}

TEST_F(Running, WhileIdleAModelEditIsPickedUpOnceAndTheGeometryMarkerAsksOnce) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzrun");
    ZWZ_ITEM* first = main.project->List().First(ZWZ_TOOLPATH);
    first->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    first->SetOperationEnabled(ZOT_TP_MODEDIT, 1);
    testkit::write_file(main.project->ZoneDir() + std::string("outil2.edt"), "");  // not computed: nothing
    EXPECT_EQ(main.CheckEditedToolpaths(), 0);
    testkit::write_file(main.project->ZoneDir() + std::string("outil1.edt"), "");
    EXPECT_EQ(main.CheckEditedToolpaths(), 1);
    EXPECT_TRUE(first->HasOperationFlags(ZOT_TP_MODEDIT, ZIS_TODO)) << "M-";
    EXPECT_EQ(main.CheckEditedToolpaths(), 0) << "once";

    EXPECT_EQ(main.CheckGeometryChanged(), 0) << "no marker";
    const auto mark = [&](const char* value) {
        zone_set_dir(main.project->ZoneDir());
        wz_zone_open();
        zone_record_delete(0, 90);
        zone_record_write(-1, 90, value);
        wz_zone_close();
    };
    const auto marker = [&] {
        char text[257] = {};
        wz_zone_open();
        zone_record_read(0, 90, text, sizeof text);
        wz_zone_close();
        return std::string(text);
    };
    mark("1");
    EXPECT_EQ(main.CheckGeometryChanged(), 0) << "nothing pending: no question";
    mark("2");
    Answer("OK", [&] { return main.CheckGeometryChanged(); });
    EXPECT_EQ(asked, std::vector<std::string>{"Part geometry changed"});
    EXPECT_EQ(marker(), "1");
    EXPECT_EQ(main.CheckGeometryChanged(), 0) << "asked once";
    EXPECT_EQ(asked.size(), 1u);

    // With the locks of the toolpaths, the computed ones can be kept.
    testkit::ScopedEnv locks{"TVK_MENU_LOCK_ITEMS", "on"};
    mark("0");
    // The explanation first, then the lock.
    Press("Explain");
    Press("I see");
    EXPECT_EQ(Answer("Lock", [&] { return main.CheckGeometryChanged(); }), 1);
    EXPECT_TRUE(first->HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED)) << "the computed toolpath is locked";
    EXPECT_FALSE(first->Next(ZWZ_TOOLPATH)->HasOperationFlags(ZOT_TP_CALC, ZIS_LOCKED));
    EXPECT_EQ(asked, (std::vector<std::string>{"Part geometry changed", "Part geometry changed", "Locked toolpaths",
                                               "Part geometry changed"}));
    EXPECT_EQ(marker(), "1");
}

// A run through the batch queue on loopback: the queue server and a daemon of the build, which runs
// each operation's command entry through daemoncmd; the operations stay submitted until the batch
// information file says they are done.
TEST_F(Running, ADaemonRunIsFollowedUntilTheBatchFileSaysDone) {
    testkit::ScopedEnv server{"TVK_BATCH_SERVER", ("127.0.0.1:" + std::to_string(testkit::free_port())).c_str()};
    testkit::TempDir conf;
    testkit::ScopedEnv confEnv{"TVKCONF", conf.str().c_str()};
    testkit::write_file(conf.file("workzone.num"), "0000a000\n");  // the counter the identities come from
    testkit::ScopedEnv daemons{"TVK_BATCH_CLIENT", "4"};
    // The procedures' interpreter is the stand-in: each command ends at once, and well, and records
    // nothing.
    testkit::ScopedEnv interpreter{"TVKCMD", (testkit::binary_dir() + "/model/zwzrun").c_str()};
    MAIN_WINDOW main;
    OpenZone(main, "zwzrun", "queued");
    queuetest::Tool qserver("qserver", {});
    ASSERT_TRUE(WaitFor([] { return batch_send_listhosts(1) == 0; }));
    queuetest::Tool daemon("qdaemon", {"-n", "localhost"});
    ASSERT_TRUE(WaitFor([] { return batch_send_listhosts(1) == 0 && batch_header_get()->count == 1; }));

    const std::string zone = main.project->ZoneDir();
    ASSERT_FALSE(fs::exists(zone + "workzone.num")) << "no program ran in the zone yet";
    Press("OK");
    EXPECT_EQ(main.ExecuteByDaemon(), 1);
    EXPECT_TRUE(main.execDaemon->PlainShown()) << "one daemon";
    EXPECT_TRUE(fs::exists(zone + "workzone.num")) << "the zone has its identity before it is submitted";
    const ZWZ_ITEM* first = main.project->List().First(ZWZ_TOOLPATH);
    EXPECT_GT(first->OperationCommand(ZOT_TP_CALC), 0);
    EXPECT_EQ(main.runProcessId, 0) << "a daemon run is followed through the states alone";

    // Until the daemon's commands are done the operations are submitted (or executing).
    const auto done = [&] {
        for (const ZWZ_ITEM* item = main.project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            if (item->GetOpStat(ZOT_TP_CALC) != WS_CALCULATED) return false;
        return true;
    };
    std::string seen;
    ASSERT_TRUE(WaitFor([&] {
        const bool finished = done();
        main.PollRunningCalc();
        if (!finished) {
            const std::string states = States(main);
            if (states.find('+') != std::string::npos) seen = states;
        }
        return finished;
    })) << States(main);
    EXPECT_EQ(seen, "") << "done before the batch file said so";
    EXPECT_EQ(States(main), "C! C!") << "the computations' own records say nothing yet";
    // The procedures' state writer records each computation in its toolpath's journal.
    for (const ZWZ_ITEM* item = main.project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        ASSERT_EQ(item->ToolpathDetails()->StoreState(TP_STATE::CALC, WS_CALCULATED), 0);
    main.PollRunningCalc();
    EXPECT_EQ(States(main), "C+ C+");
}

TEST_F(Running, TheQueueCommandAndASecondRunFollowTheirSwitches) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzslow");
    const std::string zone = main.project->ZoneDir();
    ASSERT_EQ(main.Execute(0), 1);
    const int first = main.runProcessId;
    ASSERT_GT(first, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(main.Execute(0), 0) << "one run at a time";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("A computation is already running."), std::string::npos);

    // With MULTIPLE EXECUTE a second run starts; with USEQUEUE it is the queue's command.
    SetConfig("MULTIPLE EXECUTE", "on");
    SetConfig("USEQUEUE", "on");
    SetConfig("BATCHQUEUE", testkit::binary_dir() + "/model/zwzrun queued");
    for (ZWZ_ITEM* item = main.project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    ASSERT_EQ(main.Execute(1), 1);
    EXPECT_NE(main.runProcessId, first);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(zone + "zwzrun.log") && testkit::read_file(zone + "zwzrun.log").find("queued") != std::string::npos; }));
    testkit::write_file(zone + "zwzslow.go", "");
    AwaitEnd(main);
    EXPECT_TRUE(WaitFor([&] { return testkit::process_ended(first); })) << "the first run ends too";
}

TEST_F(Running, ReadingTheStatesAgainTakesWhatTheRecordsSay) {
    MAIN_WINDOW main;
    OpenZone(main, "zwzrun");
    ZWZ_ITEM* first = main.project->List().First(ZWZ_TOOLPATH);
    ZWZ_ITEM* second = first->Next(ZWZ_TOOLPATH);
    first->SetOperationState(ZOT_TP_CALC, ZIS_SUBMITTED, 0);
    second->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
    second->SetInSync(0);
    ASSERT_EQ(first->ToolpathDetails()->StoreState(TP_STATE::CALC, WS_CALCERROR), 0);
    ASSERT_EQ(second->ToolpathDetails()->StoreState(TP_STATE::CALC, WS_CALCERROR), 0);
    main.Event(UI_EVENT(CMD_WZ_REFRESH));
    EXPECT_EQ(States(main), "C* C+") << "a submitted item reads again; a changed one keeps what it has";
}

TEST_F(Running, TheConsoleOfARunTakesItsPlaceFromCalcSize) {
    const struct {
        const char* value;
        int x, y, width, height;
    } cases[] = {
        {"640*200@0,0", 0, 0, 640, 200},
        {"640x200@0,0", 10, 10, 300, 100},  // not the form: the default
        {"", 10, 10, 300, 100},
    };
    for (const auto& c : cases) {
        SetConfig("CALCSIZE", c.value);
        tvk::StartupRecord record;
        calc_console_hook("", record);
        EXPECT_EQ((std::vector<int>{record.x, record.y, record.width, record.height}),
                  (std::vector<int>{c.x, c.y, c.width, c.height}))
            << c.value;
        EXPECT_EQ(record.buffer_columns, 80);
        EXPECT_EQ(record.buffer_rows, 200);
        EXPECT_EQ(record.fill_attribute, 0xF0);
    }
}

// The computation chain's own programs through a work zone that zmkzone made: the procedures record
// each computation where the model reads it back, "C+" for one that ran to its end and "C*" for one
// that stopped on a failing line. Skipped without the example's part, as the chain's tests are.
using RunningChain = Running;

TEST_F(RunningChain, TheRealProgramsReadBackAsTheirProceduresEnded) {
    const testkit::TempDir dir;
    const testkit::Chain chain(dir);
    const std::string part = testkit::example_part(testkit::chain_examples().front(), dir.str());
    if (part.empty()) GTEST_SKIP() << "the example's part is missing";
    const auto made = chain.make_zone(part, "zone", {"-d", "10", "-r", "1", "-z", "8", "-s", "4", "-t", "0.5", "-p"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    const std::string zone = chain.zone("zone") + "/";
    if (!fs::exists(zone + "workzone.dat")) GTEST_SKIP() << "zmkzone makes no item list for the work-zone manager here";
    std::list<testkit::ScopedEnv> environment;
    for (const auto& [name, value] : testkit::chain_env(dir.str(), chain.zone("zone")))
        environment.emplace_back(name, value ? value->c_str() : nullptr);
    // The installation of the chain, its work file as zmkzone wrote it.
    const std::string config = dir.file("install/config/menu97.cfg");
    std::string text = testkit::read_file(config);
    text.replace(text.find("DIRECT UPDATE = off"), 19, "DIRECT UPDATE = on");
    testkit::write_file(config, text);
    free_configuration();
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ASSERT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);

    MAIN_WINDOW main;
    ZPROJECT& project = *main.project;
    ASSERT_EQ(project.Open(nullptr, nullptr, zone.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    ASSERT_EQ(project.SetZoneEnv(zone.c_str()), 0);
    for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
    // The plunge roughing's procedure stops on its first line: its parameter file is damaged.
    const std::string par = testkit::read_file(zone + "outil2.par");
    testkit::write_file(zone + "outil2.par", par.substr(0, par.size() / 2));

    ASSERT_EQ(main.Execute(0), 1) << reports.last_error();
    ASSERT_GT(main.runProcessId, 0);
    ASSERT_TRUE(testkit::wait_for_process_work(
        [&] {
            main.PollRunningCalc();
            return main.runProcessId == 0;
        },
        300))
        << "the run ended";
    EXPECT_EQ(States(main), "C+ C*");
    EXPECT_TRUE(fs::exists(zone + "outil1.res"));
}

}  // namespace
