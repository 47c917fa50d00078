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
    void OpenZone(const std::string& dir) {
        MAIN_WINDOW* main = main_window();
        ASSERT_NE(main, nullptr);
        {
            ZPROJECT made;
            ASSERT_EQ(made.Create(dir.c_str(), ZPROJECT_WORKZONE), 0);
            testkit::write_file(start.file("part.tvk"), "surface\n");
            auto file = std::make_unique<ZPGFILE>();
            ASSERT_EQ(file->SetFromEnv(start.file("part.tvk").c_str()), 0);
            made.PartGeometry()->files.Add(std::move(file));
            made.List().First()->SetInSync(0);
            for (int i = 0; i < 2; ++i) {
                auto* details = new ZM_TOOLPATH_DETAILS();
                details->SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
                made.List().Append(new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1));
            }
            made.List().RenumberToolpaths();
            ASSERT_EQ(made.Save(), 0);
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

    // The button of the dialog on top, pressed.
    void Press(int number) {
        env.input.Do([number] {
            UIW_WINDOW* top = window_manager()->Current();
            ASSERT_NE(top, nullptr);
            auto* button = dynamic_cast<UIW_BUTTON*>(GetChildByNumber(top, number));
            ASSERT_NE(button, nullptr) << number;
            button->Select();
        });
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

    // hostrun along EXE, the command processor along PATH.
    testkit::ScopedEnv bin{"TVKBIN", (testkit::binary_dir() + "/tools").c_str()};
    testkit::ScopedEnv path{"PATH", (testkit::binary_dir() + "/tools:" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()};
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

}  // namespace
