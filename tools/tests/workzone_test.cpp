// A work zone made by zmkzone and computed through its batch file as a user does: the zone's own
// temporary folder and journal, a failed run that stops only itself, a TVKZONE left from another
// zone that no longer decides which zone is computed, and the state each computation leaves where the
// work-zone model reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/cfgdbase.h"
#include "model/partgeom.h"
#include "model/project.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "testkit/install.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "testkit/zonerun.h"
#include "tools/partgen.h"
#include "zonefiles/outildat.h"

namespace {

namespace fs = std::filesystem;

class WorkZone : public ::testing::Test {
protected:
    WorkZone() {
        testkit::lay_out_installation(dir.str());
        EXPECT_TRUE(tvk::write_stl_file(part, tvk::example_part("pocket_island"), "pocket_island"));
    }
    testkit::ProgramResult make(const std::string& zone, std::vector<std::string> options = {}) {
        std::vector<std::string> args{part, zone, "-d", "10", "-r", "1", "-z", "8", "-s", "4", "-t", "0.5", "-p"};
        args.insert(args.end(), options.begin(), options.end());
        return testkit::run_program(program("zmkzone"), args, dir.str(), env);
    }
    testkit::ProgramResult compute(const std::string& zone, const std::optional<std::string>& tvkzone = std::nullopt) {
        auto e = env;
        e["TVKZONE"] = tvkzone;
        return testkit::run_program(program("cmd"), {"/C", "tvktrav.bat"}, zone, e);
    }
    std::string program(const std::string& name) const { return dir.file("install/bin/" + name); }
    bool stopped(const std::string& zone) const {
        const std::string tmp = testkit::zone_temp_dir(dir.str(), zone);
        return !tmp.empty() && fs::exists(tmp + "/erreur.tmp");
    }

    testkit::TempDir dir;
    std::string part = dir.file("pocket_island.stl");
    std::map<std::string, std::optional<std::string>> env = testkit::zone_env(dir.str());
};

TEST_F(WorkZone, TheMakerWritesWhatTheBatchFileComputes) {
    const std::string zone = dir.file("zone");
    auto made = make(zone + "/");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    EXPECT_EQ(testkit::read_file(zone + "/tvktrav.bat"),
              "@echo off\r\n"
              "rem The work zone of this folder: its z-level roughing, then its plunge roughing.\r\n"
              "set TVKZONE=%~dp0\r\n"
              "call shellrun01 newrun\r\n"
              "echo [1/2] toolpath 1, z-level roughing\r\n"
              "call shellrun01 zrough 1\r\n"
              "echo [2/2] toolpath 2, plunge roughing\r\n"
              "call shellrun01 plungemill 2\r\n");
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_file(zone + "/outil1.par", par), 0);
    EXPECT_EQ(par.texts[64], "pocket_island.stl, mm, z up");
    EXPECT_EQ(par.texts[66], "bull nose D10.000 R1.000");
    EXPECT_EQ(par.values[22], 600.0f);  // the feeds the post-processor needs
    EXPECT_EQ(par.values[23], 200.0f);
    // The clearance is in the toolpaths' journals, so no run warns of the older file.
    EXPECT_TRUE(fs::exists(zone + "/outil1.inf"));
    EXPECT_TRUE(fs::exists(zone + "/outil2.inf"));

    auto run = compute(zone);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_FALSE(stopped(zone)) << run.output;
    EXPECT_EQ(run.output.find("outil.zma"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[1/2] toolpath 1, z-level roughing\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(zone + "/outil1.res"));
    EXPECT_TRUE(fs::exists(zone + "/outil2.res"));
    // The zone's temporary folder is its own, under TVKTMP, named by its identity.
    EXPECT_EQ(testkit::read_file(zone + "/workzone.num"), "00000001\n");
    EXPECT_TRUE(fs::exists(dir.file("tmp/00000001/journal.tmp")));
}

// The zone is the work-zone model's own, as the manager reads it: the part geometry with the STL file
// in its import format and its activation done, a z-level roughing (201) and a plunge roughing (206)
// to compute. The parameter files that the model wrote from the toolpaths' records hold the values
// the programs read as the maker gives them, also value 4 of a ball-nose tool (its radius), which
// the records carry as the corner's; the stock top is in the zone's settings.
TEST_F(WorkZone, TheZoneIsTheModelsOwn) {
    const std::string zone = dir.file("zone");
    ASSERT_EQ(make(zone, {"-d", "6", "-r", "3", "-z", "4"}).exit_code, 0);
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_file(zone + "/outil2.par", par), 0);
    EXPECT_EQ(par.values[27], 206.0f);
    EXPECT_EQ(par.values[2], 3.0f);
    EXPECT_EQ(par.values[3], 3.0f) << "value 4 as the maker gives it";
    EXPECT_EQ(par.values[19], 2.0f);
    EXPECT_EQ(par.values[18], 4.0f);
    EXPECT_NE(testkit::read_file(zone + "/environ.cfg").find("STOCKTOP=30.0000\n"), std::string::npos);

    testkit::ScopedEnv home("TVKHOME", dir.file("install").c_str()), tvkzone("TVKZONE", nullptr);
    testkit::FreshState fresh;
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, (zone + "/").c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(project.PartGeometryDone(), 1);
    ASSERT_EQ(project.PartGeometry()->files.Files().size(), 1u);
    const ZPGFILE& file = *project.PartGeometry()->files.First();
    EXPECT_STREQ(file.Name(), "pocket_island.stl");
    EXPECT_EQ(file.format, 2) << "the STL import format";
    std::vector<std::pair<int, std::string>> toolpaths;
    for (const ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH)) {
        toolpaths.emplace_back(item->ToolpathDetails()->type, item->ToolpathDetails()->comment);
        EXPECT_TRUE(item->HasOperationFlags(ZOT_TP_CALC, ZIS_TODO)) << item->ToolpathDetails()->Number();
        EXPECT_FLOAT_EQ(item->ToolpathDetails()->cutter.body.Float(), 3.0f) << "a ball-nose tool";
    }
    EXPECT_EQ(toolpaths, (std::vector<std::pair<int, std::string>>{{201, "z-level roughing"}, {206, "plunge roughing"}}));
}

// A failed run leaves its marker in its own zone's temporary folder: another zone computes beside it,
// and the next run of the zone, once its cause is mended, clears the marker and computes. A TVKZONE
// left set from another zone does not decide which zone a batch file computes.
TEST_F(WorkZone, AFailureStopsOnlyItsOwnRun) {
    const std::string a = dir.file("a"), b = dir.file("b");
    ASSERT_EQ(make(a).exit_code, 0);
    ASSERT_EQ(make(b).exit_code, 0);
    const std::string par = testkit::read_file(a + "/outil1.par");
    testkit::write_file(a + "/outil1.par", par.substr(0, par.size() / 2));
    auto failed = compute(a);
    EXPECT_TRUE(stopped(a)) << failed.output;
    EXPECT_FALSE(fs::exists(a + "/outil1.res")) << failed.output;

    auto other = compute(b, a);  // TVKZONE names zone a
    EXPECT_EQ(other.exit_code, 0) << other.output;
    EXPECT_FALSE(stopped(b)) << other.output;
    EXPECT_TRUE(fs::exists(b + "/outil1.res") && fs::exists(b + "/outil2.res")) << other.output;
    EXPECT_FALSE(fs::exists(a + "/outil1.res")) << "zone a was not computed";
    EXPECT_NE(testkit::zone_temp_dir(dir.str(), a), testkit::zone_temp_dir(dir.str(), b));

    testkit::write_file(a + "/outil1.par", par);
    auto again = compute(a);
    EXPECT_EQ(again.output.find("A previous error has been detected"), std::string::npos) << again.output;
    EXPECT_FALSE(stopped(a)) << again.output;
    EXPECT_TRUE(fs::exists(a + "/outil1.res") && fs::exists(a + "/outil2.res")) << again.output;
}

// The procedures record each computation in its toolpath's journal (key CO) as the model reads it
// back: one that ran to its end is calculated ("C+"), one that stopped on a failing line is in error
// ("C*"), and a toolpath that the work file does not name keeps its state.
TEST_F(WorkZone, TheJournalSaysHowEachComputationEnded) {
    const std::string zone = dir.file("zone");
    ASSERT_EQ(make(zone).exit_code, 0);
    auto e = env;
    e["TVKZONE"] = zone;
    ASSERT_EQ(testkit::run_program(program("tpstate"), {"2", "error"}, zone, e).exit_code, 1) << "an earlier run";
    testkit::ScopedEnv home("TVKHOME", dir.file("install").c_str()), tvkzone("TVKZONE", zone.c_str());
    testkit::FreshState fresh;
    auto state = [&](int n) {
        ZM_TOOLPATH_DETAILS details;
        details.SetFileNumber(n);
        return ws_state_to_bits(details.ReadState(TP_STATE::CALC));
    };
    // The work file as the model writes it: toolpath 1, a type no program computes, and a toolpath
    // whose procedure stops on its first line (no parameter file to copy).
    testkit::write_file(zone + "/run.bat",
                        "call shellrun01 zrough 1\ncall shellrun01 nocalc 3\ncall shellrun01 zrough 4\n");
    auto run = testkit::run_program(program("cmd"), {"/C", "run.bat"}, zone, e);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(state(1), ZIS_DONE) << run.output;
    EXPECT_EQ(state(3), ZIS_ERROR) << run.output;
    EXPECT_EQ(state(4), ZIS_ERROR) << run.output;
    EXPECT_EQ(state(2), ZIS_ERROR) << "not in the work file";

    // The preparation refuses a Z step of 0: it stops, leaving its run marker, and the roughing after
    // it does not start.
    tvk::ParArray par;
    ASSERT_EQ(tvk::read_par_file(zone + "/outil1.par", par), 0);
    par.values[18] = 0.0f;
    ASSERT_EQ(tvk::write_par_file(zone + "/outil1.par", par), 0);
    fs::remove(zone + "/outil1.res");
    testkit::write_file(zone + "/run.bat", "call shellrun01 zrough 1\n");
    ASSERT_EQ(testkit::run_program(program("tpstate"), {"2", "calculated"}, zone, e).exit_code, 0);
    run = testkit::run_program(program("cmd"), {"/C", "run.bat"}, zone, e);
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(state(1), ZIS_ERROR) << run.output;
    EXPECT_FALSE(fs::exists(zone + "/outil1.res")) << run.output;
    EXPECT_EQ(state(2), ZIS_DONE) << "not in the work file";
}

// The activation of the part geometry, as the work file runs it: the part base made anew from the
// zone's STL file through its import converter and the file recorded calculated; a file the
// converter cannot read is recorded in error and the run fails.
TEST_F(WorkZone, TheActivationMakesThePartBaseAnew) {
    const std::string zone = dir.file("zone");
    ASSERT_EQ(make(zone).exit_code, 0);
    // The zone keeps the converted copy of the part under the native name.
    fs::copy_file(part, zone + "/pocket_island.tvk");
    fs::remove(zone + "/basevisu.bas");
    auto e = env;
    e["TVKZONE"] = zone + "/";
    auto state = [&] {
        testkit::ScopedEnv home("TVKHOME", dir.file("install").c_str()), tvkzone("TVKZONE", (zone + "/").c_str());
        testkit::FreshState fresh;
        ZPARTGM geometry;
        EXPECT_EQ(geometry.Load(), 0);
        return geometry.files.Files().empty() ? -1 : geometry.files.First()->status;
    };
    testkit::write_file(zone + "/run.bat", "call shellrun01 pgactiv\n");
    auto run = testkit::run_program(program("cmd"), {"/C", "run.bat"}, zone, e);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(state(), WS_CALCULATED) << run.output;
    for (const char* name : {"base.dim", "base.res", "basepart.bas", "basevisu.bas"})
        EXPECT_TRUE(fs::exists(zone + "/" + name)) << name << run.output;

    testkit::write_file(zone + "/pocket_island.tvk", "solid broken\nfacet normal 0 0 1\n");
    run = testkit::run_program(program("cmd"), {"/C", "run.bat"}, zone, e);
    EXPECT_NE(run.exit_code, 0) << run.output;
    EXPECT_EQ(state(), WS_CALCERROR) << run.output;
    EXPECT_NE(run.output.find("pocket_island.stl"), std::string::npos) << run.output;
}

}  // namespace
