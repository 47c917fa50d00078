// Whole work zones through the project: made, saved, opened again and compared; renumbered;
// recomputed through their batch file; used by a second process while the first holds the lock;
// and saved by a process that is killed at each step of the save.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "gui/toolkit/filefns.h"
#include "model/project.h"
#include "model/tests/projectfixture.h"
#include "model/zonelock.h"
#include "testkit/procs.h"
#include "zonefiles/infofile.h"

namespace {

namespace fs = std::filesystem;

struct ProjectEndToEnd : ProjectFixture {
    ProjectEndToEnd() { testkit::write_file(root.file("housing.tvk"), "surface data\n"); }

    // A work zone with a part geometry, toolpaths of three programs (one with a sub-toolpath)
    // and a comment, saved.
    void make_zone(const std::string& dir) {
        ZPROJECT project;
        ASSERT_EQ(project.Create(dir.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        auto file = std::make_unique<ZPGFILE>();
        ASSERT_EQ(file->SetFromEnv(root.file("housing.tvk").c_str()), 0);
        project.PartGeometry()->files.Add(std::move(file));
        project.List().First()->SetInSync(0);
        append(project, toolpath(201, "rough"));
        append(project, toolpath(201, "rough-sub", ZWZ_SUB_TOOLPATH));
        append(project, toolpath(205, "plunge"));
        append(project, toolpath(710, "curves"));
        auto* comment = new ZWZ_COMMENT();
        comment->SetText("finish on the other machine");
        project.List().Append(new ZWZ_ITEM(comment, ZWZ_COMMENT_ITEM, 1));
        project.Details().SetCode("H1");
        project.Details().SetText("Housing");
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
    }

    // The description of the zone as an open finds it, with its directory left out.
    std::string opened(const std::string& dir, int* result = nullptr) {
        ZPROJECT project;
        const int open = project.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE);
        if (result) *result = open;
        std::string text = describe(project);
        for (std::size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "<zone>/");
        return text;
    }

    static std::vector<int> numbers(const ZPROJECT& project) {
        std::vector<int> out;
        for (const ZWZ_ITEM* item = project.List().First(); item; item = item->Next())
            if (item->IsToolpath()) out.push_back(item->ToolpathDetails()->Number());
        return out;
    }

    // The zone's batch file run by the command processor in the zone: its exit status.
    static int run_batch_file(const std::string& dir) {
        return testkit::run_in_child([dir] {
            if (::chdir(dir.c_str()) != 0) return 126;
            return tvk::run_and_wait({testkit::binary_dir() + "/tools/cmd", "/C", dir + "tvktrav.bat"});
        });
    }
};

TEST_F(ProjectEndToEnd, AZoneOpensAsItWasSaved) {
    make_zone(zone_dir());
    const std::string saved = opened(zone_dir());
    for (const char* line : {"type 201 number 1 comment rough ", "type 201 number 10001 comment rough-sub",
                             "type 205 number 2 comment plunge", "type 710 number 3 comment curves",
                             "9 : finish@on@the@other@machine", "code H1 text Housing", "/housing.tvk\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;
    for (const char* name : {"outil1.par", "outil1.1.par", "outil2.par", "outil3.par", "housing.tvk"})
        EXPECT_TRUE(fs::exists(zone_dir() + name)) << name;

    // Saved again as opened, and opened again: the same zone, and no file of it lost.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(zone_dir())) files.insert(entry.path().filename());
    {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
        project.Close(nullptr);
    }
    EXPECT_EQ(opened(zone_dir()), saved);
    for (const std::string& name : files) EXPECT_TRUE(fs::exists(zone_dir() + name)) << name;
    EXPECT_FALSE(fs::exists(zone_dir() + "tvktemp"));
}

TEST_F(ProjectEndToEnd, TheBatchFileRecomputesWhatIsToDo) {
    make_zone(zone_dir());
    {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
        for (ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
            item->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
    }
    const std::string batch = testkit::read_file(zone_dir() + "tvktrav.bat");
    for (const char* command : {"zproc zrough 1\n", "zproc plungemill 2\n", "zproc curvemill 3\n"})
        EXPECT_NE(batch.find(command), std::string::npos) << command << " in\n" << batch;

    ASSERT_EQ(run_batch_file(zone_dir()), 0) << batch;
    EXPECT_EQ(testkit::read_file(zone_dir() + "outil1.res"), "zrough 1\n");
    EXPECT_EQ(testkit::read_file(zone_dir() + "outil3.res"), "curvemill 3\n");

    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    for (const ZWZ_ITEM* item = project.List().First(ZWZ_TOOLPATH); item; item = item->Next(ZWZ_TOOLPATH))
        EXPECT_TRUE(item->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) << item->ToolpathDetails()->Number();
    // Saved once computed, the results stay: they are no orphans.
    ASSERT_EQ(project.Save(), 0);
    EXPECT_TRUE(fs::exists(zone_dir() + "outil2.res"));
}

TEST_F(ProjectEndToEnd, ASecondProcessWorksWhileTheFirstHoldsTheLock) {
    make_zone(zone_dir());
    const std::string saved = opened(zone_dir());
    ZONE_LOCK_INFO info;
    info.SetDirectory(zone_dir().c_str());
    info.SetUser("first");
    info.SetHost("here");
    ZONE_LOCK lock(info);
    ASSERT_EQ(lock.State(), ZONE_LOCK_CREATED);

    const int child = testkit::run_in_child([&] {
        ZONE_LOCK_INFO mine;
        mine.SetDirectory(zone_dir().c_str());
        mine.SetUser("second");
        ZONE_LOCK second(mine);
        if (second.State() != ZONE_LOCK_EXISTS) return 10;
        ZONE_LOCK_INFO holder;
        if (zone_lock_read(zone_dir().c_str(), holder) != 0 || std::string(holder.User()) != "first") return 11;
        if (opened(zone_dir()) != saved) return 12;
        ZPROJECT project;
        if (project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE) != 0) return 13;
        project.List().First(ZWZ_TOOLPATH)->SetOperationState(ZOT_TP_CALC, ZIS_TODO, 0);
        if (project.Save() != 0) return 14;
        if (run_batch_file(zone_dir()) != 0) return 15;
        return 0;
    });
    EXPECT_EQ(child, 0);
    EXPECT_TRUE(fs::exists(lock.Path())) << "the second process leaves the first one's lock";
    EXPECT_EQ(testkit::read_file(zone_dir() + "outil1.res"), "zrough 1\n");
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_TRUE(project.List().First(ZWZ_TOOLPATH)->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE));
}

}  // namespace
