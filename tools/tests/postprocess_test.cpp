// Post-processing through the work file: a work zone made by the model, with a simple and a composite
// post-processing to do, saved, and its batch file run by the command processor as the work-zone
// manager runs it. The G-code files land in the zone's output data directory, each recorded as a
// posted file, and the model reads their states back as done.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "helpers/strtable.h"
#include "model/cfgdbase.h"
#include "model/ppcomp.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/tpparams.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"
#include "testkit/install.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "testkit/zonerun.h"
#include "zonefiles/fileinfo.h"

namespace {

namespace fs = std::filesystem;

struct PostProcessing : testing::Test {
    PostProcessing() {
        zcfg_dbase().Load("menu97.cfg");
        EXPECT_EQ(string_table().Open("menu97-2.en"), 0);
        EXPECT_EQ(tp_command_config().Open("tpinfo97.cfg"), 0);
        testkit::write_file(root.file("part.tvk"), "surface data\n");
    }
    ~PostProcessing() override {
        reset_tp_command_config_for_tests();
        string_table() = STRING_TABLE();
        reset_zcfg_dbase_for_tests();
    }

    // A computed z-level roughing of a 10 mm bull nose with corner 1.
    static ZWZ_ITEM* toolpath(ZPROJECT& project, int post_process) {
        auto* details = new ZM_TOOLPATH_DETAILS();
        details->SetDefaults(201, "", 1, kWildcardReal, kWildcardText);
        details->cutter.body = 5.0f;
        details->cutter.corner = 1.0f;
        details->frcut = 800.0f;
        details->frapproach = 250.0f;
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        details->CopyPpTriple(&entry);
        auto* item = new ZWZ_ITEM(details, ZWZ_TOOLPATH, 1);
        project.List().Append(item);
        project.List().RenumberToolpaths();
        item->SetOperationState(ZOT_TP_CALC, ZIS_DONE, 0);
        item->SetOperationEnabled(ZOT_TP_PP, post_process);
        if (post_process) item->SetOperationState(ZOT_TP_PP, ZIS_TODO, 0);
        return item;
    }

    // Post-processed files go to nc/ of the zone.
    void make_zone() {
        ZPROJECT project;
        ASSERT_EQ(project.Create(zone.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        auto file = std::make_unique<ZPGFILE>();
        ASSERT_EQ(file->SetFromEnv(root.file("part.tvk").c_str()), 0);
        project.PartGeometry()->files.Add(std::move(file));
        ASSERT_EQ(project.Config().SetDataOutDir("nc"), 0);
        fs::create_directories(zone + "nc");
        toolpath(project, 1);
        toolpath(project, 0);
        auto* composite = new PPCOMP_INFO();
        ASSERT_EQ(composite->SetToolpathList("2 1"), 0);
        ASSERT_EQ(composite->SetName("both"), 0);
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        composite->SetPpEntry(&entry);
        auto* item = new ZWZ_ITEM(composite, ZWZ_PP_COMPOSITE, 1);
        project.List().Append(item);
        item->SetOperationState(ZOT_PP_COMPOSITE, ZIS_TODO, 0);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
        // The computations' results, a rapid and a cut each.
        testkit::write_file(zone + "outil1.res", "5.0 1 0 0\n0 0 50 -1001\n10 0 2 -1003\n");
        testkit::write_file(zone + "outil2.res", "5.0 1 0 0\n70 0 50 -1001\n80 5 3 -1003\n");
    }

    testkit::TempDir root;
    std::string zone = root.file("wz") + "/";
    testkit::ScopedEnv home{"TVKHOME", (testkit::lay_out_installation(root.str()), root.file("install")).c_str()};
    testkit::ScopedEnv tmp{"TVKTMP", root.file("tmp").c_str()};
    testkit::ScopedEnv tvkzone{"TVKZONE", nullptr};
    testkit::FreshState fresh;
    testkit::CaptureReports reports;
};

TEST_F(PostProcessing, TheWorkFileWritesRecordsAndReportsTheGCode) {
    make_zone();
    const std::string batch = testkit::read_file(zone + "tvktrav.bat");
    EXPECT_NE(batch.find("call shellrun01 \"isopost\" 1 \"iso.dat\"\n"), std::string::npos) << batch;
    EXPECT_NE(batch.find("call shellrun01 ppcomp 1 \"iso.dat\"\n"), std::string::npos) << batch;
    EXPECT_EQ(batch.find("\"isopost\" 2"), std::string::npos) << "toolpath 2 has no post-processing of its own";

    auto env = testkit::zone_env(root.str());
    env["TVKZONE"] = zone;
    auto run = testkit::run_program(root.file("install/bin/cmd"), {"/C", zone + "tvktrav.bat"}, zone, env);
    ASSERT_EQ(run.exit_code, 0) << run.output;

    EXPECT_EQ(testkit::read_file(zone + "nc/outil1.iso"),
              "%\nO1 (iso.dat)\n(TOOL DIAMETER 10.000 CORNER 1.000)\n(UNITS MM)\n"
              "(ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS 1.000)\n"
              "G21 G90 G17\nG0 X0.000 Y0.000 Z49.000\nG1 X10.000 Y0.000 Z1.000 F800.000\nM30\n%\n");
    // The composite: both toolpaths in the list's order, each with its tool and its own first feed.
    EXPECT_EQ(testkit::read_file(zone + "nc/both.iso"),
              "%\nO1 (iso.dat)\n(UNITS MM)\nG21 G90 G17\n"
              "(TOOLPATH 2)\n(TOOL DIAMETER 10.000 CORNER 1.000)\n"
              "(ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS 1.000)\n"
              "G0 X70.000 Y0.000 Z49.000\nG1 X80.000 Y5.000 Z2.000 F800.000\n"
              "(TOOLPATH 1)\n(TOOL DIAMETER 10.000 CORNER 1.000)\n"
              "(ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS 1.000)\n"
              "G0 X0.000 Y0.000 Z49.000\nG1 X10.000 Y0.000 Z1.000 F800.000\nM30\n%\n");
    EXPECT_FALSE(fs::exists(zone + "outil1.iso")) << "nothing in the zone itself";

    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, zone.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    const ZWZ_ITEM* first = project.List().First(ZWZ_TOOLPATH);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->HasOperationFlags(ZOT_TP_PP, ZIS_DONE)) << first->OperationFlags(ZOT_TP_PP);
    const ZWZ_ITEM* composite = project.List().First(ZWZ_PP_COMPOSITE);
    ASSERT_NE(composite, nullptr);
    EXPECT_TRUE(composite->HasOperationFlags(ZOT_PP_COMPOSITE, ZIS_DONE)) << composite->OperationFlags(ZOT_PP_COMPOSITE);
    // The posted files, relative to the zone, where the manager's delete finds them.
    char text[256] = "";
    EXPECT_GT(zone_toolpath_record_read(1, 0, 36, text, sizeof text), 0);
    EXPECT_STREQ(text, "nc/outil1.iso");
    EXPECT_LE(zone_toolpath_record_read(2, 0, 36, text, sizeof text), 0);
    int rec = 0;
    fileinfo_get("batch", 1, rec, 36, text, sizeof text);
    EXPECT_GT(rec, 0);
    EXPECT_STREQ(text, "nc/both.iso");

    // Run again: the same file is recorded once.
    run = testkit::run_program(root.file("install/bin/cmd"), {"/C", zone + "tvktrav.bat"}, zone, env);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    const int at = zone_toolpath_record_read(1, 0, 36, text, sizeof text);
    EXPECT_LE(zone_toolpath_record_read(1, at, 36, text, sizeof text), 0);
}

}  // namespace
