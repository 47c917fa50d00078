// End to end: zonedesk over the kit's harness computes a work zone locally through its work list
// with the model's stand-in interpreters, watched by the 5-second tick of the fake clock, and
// stops a long run.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "gui/main/mainwin.h"
#include "gui/main/tests/zdfixture.h"
#include "gui/main/worklist.h"
#include "gui/main/wzitemlist.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/ppcomp.h"
#include "model/zonerec.h"
#include "testkit/procs.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

struct ZonedeskRun : Zonedesk {
    ZonedeskRun() {
        SetConfig("ASSIST", "off");
        SetConfig("DIRECT UPDATE", "on");
        SetConfig("DELETE BATCH", "on");
    }

    // Inside the program: a work zone with part geometry and two roughings to compute, made and
    // opened through the model, shown in the main window.
    // stl: the part geometry's file is a triangulated part in the STL import format.
    void OpenZone(const std::string& dir, bool stl = false) {
        MAIN_WINDOW* main = main_window();
        ASSERT_NE(main, nullptr);
        {
            ZPROJECT made;
            ASSERT_EQ(made.Create(dir.c_str(), ZPROJECT_WORKZONE), 0);
            testkit::write_file(start.file("part.tvk"), stl ? BlockStl() : "surface\n");
            auto file = std::make_unique<ZPGFILE>();
            ASSERT_EQ(file->SetFromEnv(start.file("part.tvk").c_str()), 0);
            if (stl) file->format = 2;  // [Import] STL of the installation
            made.PartGeometry()->files.Add(std::move(file));
            made.List().First()->SetInSync(0);
            for (int i = 0; i < 2; ++i) {
                auto* details = new ZM_TOOLPATH_DETAILS();
                details->SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
                made.List().Append(new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1));
            }
            made.List().RenumberToolpaths();
            ASSERT_EQ(made.Save(), 0);
            // The zone's copy of the file, which the record names.
            if (stl) fs::copy_file(start.file("part.tvk"), dir + "part.tvk");
        }
        ZPROJECT& project = *main->project;
        ASSERT_EQ(project.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE), 0);
        for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        ASSERT_EQ(project.Save(), 0);
        ASSERT_EQ(project.SetZoneEnv(dir.c_str()), 0);
        main->UpdateTitle();
    }

    // The states of the toolpaths' computations as their rows show them.
    static std::string States() {
        std::string states;
        for (ZWZ_ITEM* item = main_window()->project->List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            states += std::string(states.empty() ? "" : " ") + DTUI_WZITEM::StateCode(ZOT_TP_CALC, item->OperationFlags(ZOT_TP_CALC));
        return states;
    }

    // The message box on top, answered with the button of that label.
    void Answer(const std::string& label) {
        env.input.Do([this, label] {
            UIW_WINDOW* box = window_manager()->Current();
            ASSERT_NE(box, nullptr);
            if (auto* t = box->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TEXT); })) said.push_back(t->text);
            else if (auto* m = dynamic_cast<ZGP_MESSAGE_BOX*>(box)) said.push_back(m->text);
            UI_WINDOW_OBJECT* pressed = box->Find([&](const UI_WINDOW_OBJECT& o) {
                return o.Inherits(ID_BUTTON) && !o.Inherits(ID_SYSTEM_BUTTON) && o.text == label;
            });
            ASSERT_NE(pressed, nullptr) << label << "\n" << ScreenText();
            static_cast<UIW_BUTTON*>(pressed)->Select();
        });
    }

    void UseStandIn(const char* name) { SetConfig("INTERPRETER", testkit::binary_dir() + "/model/" + name); }

    BuildToolsOnPath tools;
    std::vector<std::string> said;  // the texts of the boxes answered
};

TEST_F(ZonedeskRun, ComputesLocallyThroughTheWorkListReadsTheStatesBackOnTheTickAndWatchesWhileIdle) {
    UseStandIn("zwzrun");
    const std::string dir = start.file("job 1") + "/";  // a blank in the zone's path
    int pid = 0;
    env.input.Do([&] { OpenZone(dir); })
        .Do([] { main_window()->Event(UI_EVENT(CMD_WZ_EXEC)); });
    // The work list, one row per toolpath; run now.
    env.input.Do([] {
        auto* list = dynamic_cast<WORKLIST_WINDOW*>(window_manager()->Current());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->List()->Count(), 3) << "the part geometry's activation and the two roughings";
        EXPECT_EQ(GetChildByNumber(list, WL_EXECUTE_DAEMON), nullptr);
    });
    Press(WL_EXECUTE);
    env.input.Do([&] {
        pid = main_window()->runProcessId;
        ASSERT_GT(pid, 0);
        EXPECT_EQ(States(), "C! C!");
        EXPECT_TRUE(Shows("Running")) << ScreenText();
        EXPECT_TRUE(testkit::wait_for_process_work([&] { return testkit::process_ended(pid); }));
        EXPECT_EQ(States(), "C! C!") << "nothing is read before the tick";
    })
        .Advance(kMainTimerMs)
        .Do([&] {
            EXPECT_EQ(main_window()->runProcessId, 0);
            EXPECT_EQ(States(), "C+ C+");
            EXPECT_TRUE(Shows("Idle")) << ScreenText();
            EXPECT_FALSE(fs::exists(dir + "tvktrav.bat")) << "DELETE BATCH";
            // While idle, the viewer's model edit of the first toolpath.
            main_window()->project->List().First(ZWZ_TOOLPATH)->SetOperationEnabled(ZOT_TP_MODEDIT, 1);
            testkit::write_file(dir + "outil1.edt", "");
        })
        .Advance(kMainTimerMs)
        .Do([] {
            const ZWZ_ITEM* first = main_window()->project->List().First(ZWZ_TOOLPATH);
            EXPECT_EQ(DTUI_WZITEM::StateCode(ZOT_TP_MODEDIT, first->OperationFlags(ZOT_TP_MODEDIT)), "M-");
            EXPECT_TRUE(Shows("M-")) << ScreenText();
            // The viewer changed the part geometry.
            zone_set_dir(main_window()->project->ZoneDir());
            wz_zone_open();
            zone_record_delete(0, 90);
            zone_record_write(-1, 90, "2");
            wz_zone_close();
        })
        .Advance(kMainTimerMs);
    Answer("OK");
    env.input.Do([] {
        char marker[257] = {};
        wz_zone_open();
        zone_record_read(0, 90, marker, sizeof marker);
        wz_zone_close();
        EXPECT_STREQ(marker, "1");
    })
        .Advance(kMainTimerMs)
        .Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
    EXPECT_NE(pid, 0);
    ASSERT_EQ(said.size(), 1u) << "one question about the part geometry";
    EXPECT_NE(said[0].find("changed in the viewer"), std::string::npos) << said[0];
}

// The lines of the waiting stand-in's process ids: one per computation started.
int started(const std::string& dir) {
    std::ifstream in(dir + "zwzslow.pid");
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

TEST_F(ZonedeskRun, AFailureSeenByATickIsOfferedAgainAndTheStopEndsALongRun) {
    UseStandIn("zwzslow");
    const std::string dir = start.file("job") + "/";
    env.input.Do([&] { OpenZone(dir); }).Do([] { main_window()->Event(UI_EVENT(CMD_EXEC)); });
    Press(WL_EXECUTE);
    // The first roughing fails while the second runs: the tick sees the failure.
    env.input.Do([&] {
        ASSERT_TRUE(testkit::wait_for_process_work([&] { return started(dir) == 1; }));
        testkit::write_file(dir + "zwzslow1.go", "error");
        ASSERT_TRUE(testkit::wait_for_process_work([&] { return started(dir) == 2; }));
    })
        .Advance(kMainTimerMs)
        .Do([&] {
            EXPECT_EQ(States(), "C* C!!");
            testkit::write_file(dir + "zwzslow2.go", "");
            const int pid = main_window()->runProcessId;
            EXPECT_TRUE(testkit::wait_for_process_work([&] { return testkit::process_ended(pid); }));
        })
        .Advance(kMainTimerMs);
    // The end: one question, and Yes makes the failed computation one to do again.
    Answer("Yes");
    env.input.Do([&] {
        EXPECT_EQ(States(), "C- C+");
        EXPECT_EQ(said.size(), 1u);
        // A long run, stopped.
        for (const char* name : {"zwzslow1.go", "zwzslow2.go", "zwzslow.pid"}) fs::remove(dir + name);
        ZWZ_ITEM* second = main_window()->project->List().Last(ZWZ_TOOLPATH);
        second->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        ASSERT_EQ(main_window()->project->Save(), 0);
        main_window()->Event(UI_EVENT(CMD_EXEC));
    });
    Press(WL_EXECUTE);
    env.input.Do([&] { EXPECT_TRUE(testkit::wait_for_process_work([&] { return started(dir) == 1; })); })
        .Advance(kMainTimerMs)
        .Do([] {
            EXPECT_EQ(States(), "C!! C!");
            main_window()->Event(UI_EVENT(CMD_STOP_RUN));
        });
    Answer("OK");
    env.input.Do([&] {
        EXPECT_EQ(States(), "C- C-");
        EXPECT_TRUE(Shows("Stopped")) << ScreenText();
        int slow = 0;
        std::ifstream(dir + "zwzslow.pid") >> slow;
        EXPECT_GT(slow, 0);
        EXPECT_TRUE(testkit::wait_for_process_work([&] { return ::kill(slow, 0) != 0; })) << "no computation left behind";
    })
        .Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("Some operations failed"), std::string::npos) << said[0];
    EXPECT_NE(said[1].find("The computation was stopped."), std::string::npos) << said[1];
}

// The part geometry's activation through the work file with the installation's interpreter: the
// procedure's stand-in converts the zone's STL file, the part base is made, and the row that the
// tick reads back says "C+".
TEST_F(ZonedeskRun, ThePartGeometryIsActivatedThroughTheWorkFile) {
    const std::string dir = start.file("job") + "/";
    env.input.Do([&] { OpenZone(dir, true); });
    RunTheWorkList();
    env.input.Do([&] {
        const ZWZ_ITEM* pg = main_window()->project->List().First(ZWZ_PART_GEOMETRY);
        ASSERT_NE(pg, nullptr);
        EXPECT_EQ(DTUI_WZITEM::StateCode(ZOT_PG_ACTIVATE, pg->OperationFlags(ZOT_PG_ACTIVATE)), "C+") << ScreenText();
        EXPECT_NE(ScreenLine("Part geometry").find("C+"), std::string::npos) << ScreenText();
        for (const char* name : {"base.dim", "base.res", "basepart.bas", "basevisu.bas"})
            EXPECT_TRUE(fs::exists(dir + name)) << name;
    })
        .Send(L_EXIT);
    EXPECT_EQ(Run(), 0);
}

// Post-processing from the main window: the button's post-processing of the selected toolpath, run
// through the work file with isopost, whose G-code file lands in the output directory and is named
// in the toolpath's posted-file records; then, composite by the setting, both toolpaths into one
// file in the list's order, after the question about their one cutter number with two cutters.
// The post-processing window is a stand-in here that takes the installation's first post-processor.
TEST_F(ZonedeskRun, ThePostProcessingButtonPostsTheToolpathThroughTheWorkFile) {
    const std::string dir = start.file("job") + "/";
    env.input.Do([&] {
        OpenZone(dir);
        MAIN_WINDOW* main = main_window();
        ZPROJECT& project = *main->project;
        ASSERT_EQ(project.Config().SetDataOutDir("nc"), 0);
        fs::create_directories(dir + "nc");
        for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
            item->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
            item->ToolpathDetails()->cutter.body = 5.0f;
        }
        project.List().First()->SetOperationState(ZOT_PG_ACTIVATE, ZIS_DONE, 0);
        ASSERT_EQ(project.Save(), 0);
        testkit::write_file(dir + "outil1.res", "5.0 1 0 0\n0 0 50 -1001\n10 0 2 -1003\n");
        main->runPpWindow = [main](PPCOMP_INFO& record, int composite) {
            EXPECT_EQ(composite, 0);
            record.SetPpEntry(main->project->PpList().First());
            return 1;
        };
        main->DeselectAll();
        main->RowOfItem(project.List().First(ZWZ_TOOLPATH))->SetState(1);
        main->Event(UI_EVENT(CMD_PP_BUTTON));
    });
    env.input.Do([&] { EXPECT_TRUE(Shows("P-")) << ScreenText(); });
    RunTheWorkList();
    env.input.Do([&] {
        EXPECT_TRUE(Shows("P+")) << ScreenText();
        EXPECT_TRUE(fs::exists(dir + "nc/outil1.iso"));
        char text[256] = "";
        zone_set_dir(dir.c_str());
        EXPECT_GT(zone_toolpath_record_read(1, 0, 36, text, sizeof text), 0);
        zone_reset_dir();
        EXPECT_STREQ(text, "nc/outil1.iso");
        // Both toolpaths, composite by the setting; one cutter number with two cutters.
        MAIN_WINDOW* main = main_window();
        ZPROJECT& project = *main->project;
        testkit::write_file(dir + "outil2.res", "5.0 1 0 0\n70 0 50 -1001\n80 5 3 -1003\n");
        ZWZ_ITEM* second = project.List().Last(ZWZ_TOOLPATH);
        second->ToolpathDetails()->cutter.body = 3.0f;
        for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
            item->ToolpathDetails()->cppnum = 3;
            main->RowOfItem(item)->SetState(1);
        }
        main->runPpWindow = [main](PPCOMP_INFO& record, int composite) {
            EXPECT_EQ(composite, 1);
            record.SetName("both");
            record.SetPpEntry(main->project->PpList().First());
            return 1;
        };
        main->Event(UI_EVENT(CMD_PP_BUTTON));
    });
    Answer("Yes");
    env.input.Do([&] {
        MAIN_WINDOW* main = main_window();
        ASSERT_NE(main->cutterList, nullptr);
        EXPECT_EQ(window_manager()->Current(), main->cutterList.get());
        ASSERT_NE(main->cutterList->Header(3), nullptr);
        EXPECT_TRUE(main->cutterList->Header(3)->Conflict()) << "its red header";
        UI_WINDOW_OBJECT* ok = main->cutterList->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_BUTTON) && o.text == "OK"; });
        ASSERT_NE(ok, nullptr);
        static_cast<UIW_BUTTON*>(ok)->Select();
    });
    env.input.Do([&] {
        const ZWZ_ITEM* composite = main_window()->project->List().Last();
        ASSERT_EQ(composite->Type(), ZWZ_PP_COMPOSITE);
        EXPECT_STREQ(composite->PpCompInfo()->ToolpathList(), "1 2 ");
    });
    RunTheWorkList();
    env.input.Do([&] {
        const std::string posted = testkit::read_file(dir + "nc/both.iso");
        const std::size_t first = posted.find("(TOOLPATH 1)"), second = posted.find("(TOOLPATH 2)");
        ASSERT_NE(first, std::string::npos) << posted;
        ASSERT_NE(second, std::string::npos) << posted;
        EXPECT_LT(first, second) << "in the list's order";
    })
        .Send(L_EXIT);
    SetConfig("POSTPROCESS BUTTON", "composite");
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("use different cutters"), std::string::npos) << said[0];
}

}  // namespace
