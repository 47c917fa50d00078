// The work-zone lifecycle of the main window on work zones of the fixture's tree: the lock and its
// window, reset, destruction, the posted files of a save, the load's checks and the information and
// settings dialogs. Each box the program shows is answered by the label of one of its buttons.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/environ.h"
#include "gui/fixture/windowfixture.h"
#include "gui/kit/fields.h"
#include "gui/main/mainwin.h"
#include "gui/main/statbar.h"
#include "gui/main/tests/boxanswers.h"
#include "gui/main/wzinfo.h"
#include "gui/main/zonelife.h"
#include "gui/toolkit/filebutton.h"
#include "gui/toolkit/msgbox.h"
#include "model/cfgdbase.h"
#include "model/project.h"
#include "model/tpdetails.h"
#include "model/zonefns.h"
#include "model/zonelock.h"
#include "model/zonerec.h"
#include "model/zwzitem.h"

namespace {

using namespace zkit;
namespace fs = std::filesystem;

// The process in a directory for the test's time, back where it was at the end.
struct InDirectory {
    explicit InDirectory(const std::string& path) : previous(fs::current_path()) { fs::current_path(path); }
    ~InDirectory() { fs::current_path(previous); }
    fs::path previous;
};

// The program's classes of the object table, before any window is read.
struct ProgramClasses {
    ProgramClasses() {
        register_main_window_classes();
        register_file_button_classes();
    }
};

struct Lifecycle : WindowFixture {
    Lifecycle() { DTUI_WINDOW::errorSystem = &boxes; }
    ~Lifecycle() override { DTUI_WINDOW::errorSystem = nullptr; }

    // The next boxes, in order, each answered by the button of that label; a box without it is
    // closed. What each box said is in `said`.
    void Answer(const std::vector<std::string>& labels) { answer_boxes(env, main.get(), said, labels); }
    // True when a box said a text holding the part.
    bool Said(const std::string& part) const {
        for (const std::string& s : said)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::string AllSaid() const {
        std::string all;
        for (const std::string& s : said) all += "[" + s + "] ";
        return all;
    }

    // A work zone made and saved by the model, closed again.
    std::string MadeZone(const char* name) {
        ZPROJECT& made = NewZone(name);
        EXPECT_EQ(made.Save(), 0) << reports.last_error();
        return ZoneDir(name);
    }

    ProgramClasses classes;
    std::vector<std::string> said;
    MSGBOX_ERROR_SYSTEM boxes{nullptr, &env.windows};
    testkit::ScopedEnv lockZone{"LOCKZONE", nullptr};
    testkit::ScopedEnv user{"TVKUSER", "ann"};
    testkit::ScopedEnv host{"TVKHOST", "bench1"};
    testkit::ScopedEnv multicheck{"TVK_MENU_MULTICHECK", nullptr};
    InDirectory cwd{root.str()};
    std::unique_ptr<MAIN_WINDOW> main = std::make_unique<MAIN_WINDOW>();
};

// A file written with the directories it lies in.
void put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    testkit::write_file(path, text);
}

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::string text = testkit::read_file(path), line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    return lines;
}

TEST_F(Lifecycle, TheLockOfAWorkZoneAndItsWindow) {
    const std::string a = MadeZone("a"), b = MadeZone("b");
    // LOCKZONE off: no lock file at all.
    EXPECT_EQ(main->LockZone(a.c_str()), 1);
    EXPECT_FALSE(fs::exists(a + "zonedesk.lck"));
    EXPECT_EQ(main->zoneLock, nullptr);

    testkit::ScopedEnv on("LOCKZONE", "on");
    EXPECT_EQ(main->LockZone(a.c_str()), 1);
    EXPECT_EQ(lines_of(a + "zonedesk.lck"), (std::vector<std::string>{"ann", "bench1"}));
    EXPECT_EQ(main->LockZone(a.c_str()), 1) << "its own lock asks nothing";
    EXPECT_TRUE(said.empty()) << AllSaid();

    // A lock left behind: the window says whose it is; closing it keeps the lock and stops.
    put(b + "zonedesk.lck", "bob\nfar-away\n");
    std::vector<std::string> shown;
    const auto note = [&] {
        env.input.Do([&] {
            for (int id : {11, 16, 15, 17}) shown.push_back(main->lockWindow->Get(id)->text);
        });
    };
    note();
    Answer({"Close"});
    EXPECT_EQ(main->LockZone(b.c_str()), 0);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], b);
    EXPECT_EQ(shown[1], "bob");
    EXPECT_EQ(shown[2], "far-away");
    EXPECT_FALSE(shown[3].empty()) << "the lock file's date";
    EXPECT_EQ(lines_of(b + "zonedesk.lck")[0], "bob") << "left as it was";
    EXPECT_TRUE(fs::exists(a + "zonedesk.lck")) << "the lock held before stays";

    // Unlock: the file goes, the lock is taken, and the one held before is released.
    Answer({"Unlock"});
    EXPECT_EQ(main->LockZone(b.c_str()), 1);
    EXPECT_EQ(lines_of(b + "zonedesk.lck")[0], "ann");
    EXPECT_FALSE(fs::exists(a + "zonedesk.lck"));

    // A directory where no lock file can be made is said.
    said.clear();
    Answer({"OK"});
    EXPECT_EQ(main->LockZone(root.file("missing/").c_str()), 0);
    EXPECT_TRUE(Said("neither made nor read")) << AllSaid();
    main.reset();
    EXPECT_FALSE(fs::exists(b + "zonedesk.lck")) << "the main window gives its lock back";
}

TEST_F(Lifecycle, ResetDeletesExactlyTheFilesOfTheSettings) {
    SetConfig("ASSIST", "off");
    SetConfig("DELFILES", "workzone.dat;zone.inf, *.tmp outil1.res:../outside.tmp;sub/x.tmp");
    const std::string d = MadeZone("wz");
    for (const char* name : {"a.tmp", "b.tmp", "outil1.res", "outil2.res", "keep.dat", "sub/x.tmp"})
        put(d + name, "x");
    put(root.file("outside.tmp"), "x");

    Answer({"Yes", "OK", "OK"});
    main->CreateOrOpenWorkzone(0, d);
    EXPECT_TRUE(Said("is reset")) << AllSaid();
    EXPECT_TRUE(Said("../outside.tmp")) << "refused: it leads out of the work zone. " << AllSaid();
    EXPECT_TRUE(Said("sub/x.tmp")) << AllSaid();
    for (const char* gone : {"a.tmp", "b.tmp", "outil1.res"}) EXPECT_FALSE(fs::exists(d + gone)) << gone;
    for (const char* kept : {"outil2.res", "keep.dat", "sub/x.tmp"}) EXPECT_TRUE(fs::exists(d + kept)) << kept;
    EXPECT_TRUE(fs::exists(root.file("outside.tmp")));
    // A fresh work zone in its place, with the part-geometry marker.
    EXPECT_EQ(workzone_is_valid(d.c_str()), 1);
    EXPECT_STREQ(main->project->ZoneDir(), d.c_str());
    char marker[8] = "";
    EXPECT_GE(zone_record_read(0, 90, marker, sizeof marker), 0);
    EXPECT_STREQ(marker, "1");

    // No keeps everything.
    said.clear();
    Answer({"No"});
    main->CreateOrOpenWorkzone(0, d);
    EXPECT_TRUE(fs::exists(d + "keep.dat"));
    EXPECT_EQ(said.size(), 1u) << AllSaid();
}

TEST_F(Lifecycle, DestroyingATreeListsNineteenDirectoriesAndNeverFollowsALink) {
    const std::string d = MadeZone("wz");
    // 22 directories in all, nested; files with and without a dot, and a link to a directory outside.
    for (int i = 0; i < 7; ++i)
        for (const char* sub : {"", "/deep", "/deep/er"})
            put(d + "d" + std::to_string(i) + sub + "/file", "x");
    put(d + "d0/.hidden", "x");
    put(d + "d0/name.txt", "x");
    put(root.file("outside/precious"), "keep me");
    fs::create_directory_symlink(root.file("outside"), d + "d1/link");

    // A directory that holds no work zone is asked about first.
    said.clear();
    Answer({"No"});
    main->DestroyWorkzone((d + "d2").c_str(), 1);
    EXPECT_TRUE(Said("holds no work zone")) << AllSaid();
    EXPECT_TRUE(fs::exists(d + "d2/file"));

    // With LOCKZONE off a lock file in the tree is asked about all the same.
    put(d + "d3/zonedesk.lck", "bob\nfar\n");
    said.clear();
    Answer({"Yes", "Yes"});
    main->DestroyWorkzone(d.c_str(), 1);
    ASSERT_EQ(said.size(), 2u) << AllSaid();
    EXPECT_NE(said[1].find(d + "d3/"), std::string::npos) << said[1];
    // The question lists the zone first and 18 below it, one a line.
    const std::string& question = said[0];
    int listed = 0;
    for (std::size_t at = 0; (at = question.find(root.str(), at)) != std::string::npos; ++at) ++listed;
    EXPECT_EQ(listed, 19) << question;
    EXPECT_NE(question.find("\r\n" + d + "\r\n"), std::string::npos) << question;
    EXPECT_FALSE(fs::exists(d));
    EXPECT_EQ(testkit::read_file(root.file("outside/precious")), "keep me") << "the link's target is untouched";
}

TEST_F(Lifecycle, DestroyingTheOpenZoneReleasesItsLockAndStartsAgain) {
    testkit::ScopedEnv on("LOCKZONE", "on");
    const std::string d = MadeZone("wz");
    ASSERT_EQ(main->LoadWorkzone(d.c_str(), 1), 1) << AllSaid();
    ASSERT_TRUE(fs::exists(d + "zonedesk.lck"));
    ASSERT_EQ(chdir(d.c_str()), 0);
    // A second zone below, whose lock belongs to someone else: asked about, Yes.
    put(d + "inner/zonedesk.lck", "bob\nfar\n");
    Answer({"Yes", "Yes"});
    main->DestroyWorkzone(d.c_str(), 1);
    EXPECT_TRUE(Said("holds the lock file")) << AllSaid();
    EXPECT_FALSE(fs::exists(d));
    EXPECT_EQ(main->zoneLock, nullptr);
    EXPECT_EQ(fs::current_path().string() + "/", root.str() + "/") << "back in the directory above";
    EXPECT_EQ(main->project->Mode(), ZPROJECT_NONE);
    // Start comes again through the queue.
    UI_EVENT next;
    ASSERT_EQ(env.events.Get(next, Q_NO_WAIT), 0);
    EXPECT_EQ(next.type, CMD_START);
}

TEST_F(Lifecycle, TheSaveOffersThePostedFilesByExactName) {
    const std::string d = root.file("wz") + "/";
    ASSERT_EQ(main->project->Create(d.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    SetConfig("PP_FILE_DELETE", "");
    const std::string out = root.file("nc") + "/";
    ASSERT_EQ(main->project->Config().SetDataOutDir(out.c_str()), 0);
    for (const char* name : {"a.nc", "b.nc", "star*.nc", "stars.nc"}) put(d + name, "x");
    put(out + "c.nc", "x");
    put(root.file("elsewhere.nc"), "x");
    fs::create_directory(d + "adir");
    const std::vector<std::string> records = {"a.nc", "adir", out + "c.nc", "star*.nc", "missing.nc"};
    for (const std::string& r : records) ASSERT_GE(zone_toolpath_record_write(3, -1, 36, r.c_str()), 0);
    ASSERT_GE(zone_toolpath_record_write(4, -1, 36, "b.nc"), 0);
    ASSERT_GE(zone_toolpath_record_write(5, -1, 36, root.file("elsewhere.nc").c_str()), 0);

    // One question a toolpath; No keeps its files.
    int yes = 0, no = 0;
    Answer({"No"});
    main->DeletePostedFiles(d.c_str(), 3, 3, yes, no);
    EXPECT_EQ(said.size(), 1u) << AllSaid();
    EXPECT_TRUE(fs::exists(d + "a.nc"));
    // Yes: exactly the files named, never a pattern's matches nor a directory.
    said.clear();
    Answer({"Yes"});
    main->DeletePostedFiles(d.c_str(), 3, 3, yes, no);
    EXPECT_EQ(said.size(), 1u) << AllSaid();
    EXPECT_FALSE(fs::exists(d + "a.nc"));
    EXPECT_FALSE(fs::exists(out + "c.nc")) << "the output directory is the work zone's";
    EXPECT_FALSE(fs::exists(d + "star*.nc"));
    EXPECT_TRUE(fs::exists(d + "stars.nc"));
    EXPECT_TRUE(fs::is_directory(d + "adir"));

    // ALWAYS: no question inside the work zone, but one for a file outside its places.
    SetConfig("PP_FILE_DELETE", "always");
    said.clear();
    main->DeletePostedFiles(d.c_str(), 4, 4, yes, no);
    EXPECT_TRUE(said.empty()) << AllSaid();
    EXPECT_FALSE(fs::exists(d + "b.nc"));
    Answer({"No"});
    main->DeletePostedFiles(d.c_str(), 5, 5, yes, no);
    EXPECT_EQ(said.size(), 1u) << AllSaid();
    EXPECT_TRUE(fs::exists(root.file("elsewhere.nc")));
    // No to all holds for the rest of the command.
    SetConfig("PP_FILE_DELETE", "");
    said.clear();
    Answer({"No to all"});
    main->DeletePostedFiles(d.c_str(), 5, 5, yes, no);
    EXPECT_EQ(no, 1);
    main->DeletePostedFiles(d.c_str(), 5, 5, yes, no);
    EXPECT_EQ(said.size(), 1u) << AllSaid();
    EXPECT_TRUE(fs::exists(root.file("elsewhere.nc")));
}

TEST_F(Lifecycle, TheLoadChecksWriteLockToolpathsAndRunningOperations) {
    testkit::ScopedEnv on("LOCKZONE", "on");
    ZPROJECT& made = NewZone("wz");
    AddToolpath(made, 201, 1, 5, 0);
    AddToolpath(made, 201, 2, 5, 0);
    ASSERT_EQ(made.Save(), 0) << reports.last_error();
    const std::string d = ZoneDir("wz");
    env.windows.Add(main.get());

    // A stand-in for the operation window's check finds errors in toolpath 2.
    testkit::ScopedEnv check("TVK_MENU_MULTICHECK", "on");
    std::vector<int> checked;
    main->checkToolpath = [&](ZM_TOOLPATH_DETAILS&, ZPROJECT&, int number) {
        checked.push_back(number);
        return number == 2 ? 3 : 0;
    };
    ASSERT_EQ(main->LoadWorkzone(d.c_str(), 1), 1) << AllSaid();
    EXPECT_TRUE(said.empty()) << AllSaid();
    EXPECT_EQ(checked, (std::vector<int>{1, 2}));
    EXPECT_TRUE(main->project->List().Get(2)->HasOperationFlags(ZOT_TP_CALC, ZIS_INVALID));
    EXPECT_FALSE(main->project->List().Get(1)->HasOperationFlags(ZOT_TP_CALC, ZIS_INVALID));
    EXPECT_TRUE(Shows("C?")) << ScreenText();
    EXPECT_FALSE(fs::exists(d + "tvktest0.tmp"));
    EXPECT_TRUE(fs::exists(d + "zonedesk.lck"));
    env.windows.Subtract(main.get());

    // Missing data directories are offered, a relative one in the work zone, an absolute one where
    // it says; an operation found executing: Yes, the run goes on outside this program.
    ASSERT_EQ(main->project->Config().SetDataInDir("surfaces"), 0);
    ASSERT_EQ(main->project->Config().SetDataOutDir(root.file("abs-out").c_str()), 0);
    main->project->List().Get(1)->SetOperationState(ZOT_TP_CALC, ZIS_EXECUTING, 0);
    said.clear();
    Answer({"Yes", "Yes", "Yes"});
    main->ReportPrjLoadErrors();
    EXPECT_EQ(said.size(), 3u) << AllSaid();
    EXPECT_TRUE(fs::is_directory(d + "surfaces"));
    EXPECT_TRUE(fs::is_directory(root.file("abs-out")));
    EXPECT_TRUE(Said("being computed")) << AllSaid();
    EXPECT_EQ(main->runProcessId, -1);

    // A zone that cannot be read: said, and its lock goes again.
    const std::string broken = root.file("broken") + "/";
    put(broken + "workzone.dat", "1\n");
    said.clear();
    Answer({"OK"});
    EXPECT_EQ(main->LoadWorkzone(broken.c_str(), 1), 0);
    EXPECT_TRUE(Said("could not be read")) << AllSaid();
    EXPECT_FALSE(fs::exists(broken + "zonedesk.lck"));
}

TEST_F(Lifecycle, QuitAsksToSaveChanges) {
    const std::string d = MadeZone("wz");
    ASSERT_EQ(main->LoadWorkzone(d.c_str(), 1), 1);
    const struct {
        const char* answer;
        int quits;
    } cases[] = {{"Cancel", 0}, {"No", 1}, {"Yes", 1}};
    for (const auto& c : cases) {
        said.clear();
        Answer({c.answer});
        EXPECT_EQ(main->Quit(), c.quits) << c.answer;
        EXPECT_TRUE(Said("not saved")) << AllSaid();
    }
}

TEST_F(Lifecycle, TheInformationDialog) {
    ZPROJECT& made = NewZone("wz");
    made.Details().SetShortText("ann");
    made.Details().SetCode("AB");
    made.Details().SetText("line one\nline two\r\nthree");
    const struct {
        const char* autoId;
        int workZone;
        bool questionButton;
    } cases[] = {{"on", 1, false}, {"ON", 0, false}, {"off", 1, true}, {"off", 0, true}};
    for (const auto& c : cases) {
        SetConfig("AUTO ID", c.autoId);
        WZINFO_WINDOW window;
        WZINFO_ARGS args{&made.Details(), 0, c.workZone};
        window.Set(&args);
        const std::string label = std::string(c.autoId) + " " + std::to_string(c.workZone);
        EXPECT_EQ(window.nextCode != nullptr, c.questionButton) << label;
        EXPECT_EQ(window.Get(46) != nullptr, c.questionButton && c.workZone == 1) << label;
        EXPECT_EQ(window.author->parent == window.general, c.workZone == 1) << label;
        EXPECT_EQ(window.code->parent == window.general, c.workZone == 1) << label;
        EXPECT_EQ(window.description->text, "line one\r\nline two\r\nthree") << label;
        ZPROJECT_DETAILS back;
        window.Get(back);
        EXPECT_STREQ(back.ShortText(), c.workZone ? "ann" : "") << label;
        EXPECT_STREQ(back.Code(), c.workZone ? "AB" : "") << label;
    }
}

TEST_F(Lifecycle, TheSettingsDialogOffersToMakeAMissingDirectory) {
    ZPROJECT& made = NewZone("wz");
    ASSERT_EQ(made.Config().SetDataInDir(root.file("in").c_str()), 0);
    ASSERT_EQ(made.Config().SetDataOutDir(root.file("out").c_str()), 0);
    ASSERT_EQ(made.Config().SetSeriesDir(root.file("series").c_str()), 0);
    fs::create_directory(root.file("in"));
    fs::create_directory(root.file("series"));
    CONFIG_WINDOW window;
    window.Set(made.Config());
    Answer({"No"});
    EXPECT_EQ(window.CanClose(), 0) << "No keeps the dialog open";
    EXPECT_TRUE(Said("output data directory")) << AllSaid();
    EXPECT_FALSE(fs::exists(root.file("out")));
    said.clear();
    Answer({"Yes"});
    EXPECT_EQ(window.CanClose(), 1);
    EXPECT_TRUE(fs::is_directory(root.file("out")));
    EXPECT_EQ(said.size(), 1u) << AllSaid();
}

}  // namespace

namespace {

TEST_F(Lifecycle, TheModelsCriticalErrorIsAskedInABox) {
    const struct {
        const char* answer;
        int result;
    } cases[] = {{"Abort", 1}, {"Ignore", 0}};
    for (const auto& c : cases) {
        said.clear();
        std::string title;
        env.input.Do([&] {
            if (auto* t = env.windows.Current()->Find([](const UI_WINDOW_OBJECT& o) { return o.Inherits(ID_TITLE); }))
                title = t->text;
        });
        Answer({c.answer});
        EXPECT_EQ(ask_critical_error("Critical error: workzone.dat line 3"), c.result) << c.answer;
        EXPECT_EQ(title, "TVK Critical Error");
        EXPECT_TRUE(Said("workzone.dat line 3")) << AllSaid();
    }
}

}  // namespace
