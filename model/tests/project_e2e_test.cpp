// Whole work zones through the project: made, saved, opened again and compared; renumbered;
// recomputed through their batch file; used by a second process while the first holds the lock;
// saved by a process that is killed at each step of the save; and opened and saved with a damaged
// list file.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/wsystem.h"
#include "helpers/filefns.h"
#include "model/project.h"
#include "model/tests/projectfixture.h"
#include "model/zonelock.h"
#include "testkit/damage.h"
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
        append(project, toolpath(206, "plunge"));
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
                             "type 206 number 2 comment plunge", "type 710 number 3 comment curves",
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

TEST_F(ProjectEndToEnd, RenumberingMovesEachToolpathsFiles) {
    make_zone(zone_dir());
    // The comment line of a parameter file tells whose it is.
    auto comment_of = [this](const char* name) {
        const std::string text = testkit::read_file(zone_dir() + name);
        const std::size_t at = text.find(" 61 :");
        return at == std::string::npos ? std::string() : text.substr(at + 5, text.find('\r', at) - at - 5);
    };
    ASSERT_EQ(comment_of("outil1.par"), "rough");
    {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
        // The plunge roughing dropped, and a new first toolpath.
        delete project.List().Remove(project.List().First(ZWZ_TOOLPATH)->Next(ZWZ_TOOLPATH));
        project.List().Insert(project.List().First(ZWZ_TOOLPATH), toolpath(201, "new-first"));
        project.List().RenumberToolpaths();
        EXPECT_EQ(numbers(project), (std::vector<int>{1, 2, 10002, 3}));
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
    }
    EXPECT_EQ(comment_of("outil1.par"), "new-first");
    EXPECT_EQ(comment_of("outil2.par"), "rough") << "the old first is second now";
    EXPECT_EQ(comment_of("outil2.1.par"), "rough-sub");
    EXPECT_EQ(comment_of("outil3.par"), "curves");
    EXPECT_FALSE(fs::exists(zone_dir() + "outil1.1.par")) << "the sub-toolpath moved with its toolpath";
    EXPECT_FALSE(fs::exists(zone_dir() + "tvktemp"));
    const std::string text = opened(zone_dir());
    for (const char* line : {"number 1 comment new-first", "number 2 comment rough ", "number 10002 comment rough-sub",
                             "number 3 comment curves"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_EQ(text.find("plunge"), std::string::npos);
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
    for (const char* command : {"zwzrun zrough 1\n", "zwzrun plungemill 2\n", "zwzrun curvemill 3\n"})
        EXPECT_NE(batch.find(command), std::string::npos) << command << " in\n" << batch;

    ASSERT_EQ(run_batch_file(zone_dir()), 0) << batch;
    EXPECT_EQ(testkit::read_file(zone_dir() + "zwzrun.log"), "pgactiv\nzrough|1\nplungemill|2\ncurvemill|3\n")
        << "the sub-toolpath is computed with its toolpath";

    // The interpreter records the roughing as calculated; the zone reads it back, also after a
    // save of what it read.
    for (int pass = 0; pass < 2; ++pass) {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
        const ZWZ_ITEM* rough = project.List().First(ZWZ_TOOLPATH);
        EXPECT_TRUE(rough->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) << pass;
        EXPECT_FALSE(rough->Next(ZWZ_TOOLPATH)->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE)) << pass;
        ASSERT_EQ(project.Save(), 0);
    }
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
    EXPECT_NE(testkit::read_file(zone_dir() + "zwzrun.log").find("zrough|1\n"), std::string::npos);
    ZPROJECT project;
    ASSERT_EQ(project.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_TRUE(project.List().First(ZWZ_TOOLPATH)->HasOperationFlags(ZOT_TP_CALC, ZIS_DONE));
}

// ---- a save killed at each of its steps ----

int steps_left = 0;

void step_taken() {
    if (--steps_left == 0) ::raise(SIGKILL);
}

void at_save_step(const char*) { step_taken(); }
void at_write_back(const char*) { step_taken(); }
int at_file_op(int, const char*, const char*) {
    step_taken();
    return 0;
}

TEST_F(ProjectEndToEnd, ASaveKilledAtAnyStepLosesNothing) {
    // The change that is saved: a new first toolpath (the files of the others move through the
    // staging), the plunge roughing dropped, the text and a comment changed.
    auto change = [this](ZPROJECT& project) {
        project.List().Insert(project.List().First(ZWZ_TOOLPATH), toolpath(201, "new-first"));
        delete project.List().Remove(project.List().First(ZWZ_TOOLPATH)->Next(ZWZ_TOOLPATH)->Next(ZWZ_TOOLPATH));
        project.List().RenumberToolpaths();
        project.List().Last(ZWZ_TOOLPATH)->ToolpathDetails()->comment = "curves-changed";
        project.List().Last(ZWZ_TOOLPATH)->SetInSync(0);
        project.Details().SetText("Housing, changed");
    };

    const std::string reference = zone_dir("reference");
    make_zone(reference);
    const std::string before = opened(reference);
    {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, reference.c_str(), ZPROJECT_WORKZONE), 0);
        change(project);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
    }
    const std::string after = opened(reference);
    ASSERT_NE(before, after);
    // The items, and the records of the zone (details, configuration, part geometry).
    auto split = [](const std::string& text) {
        const std::size_t at = text.find("\ncode ");
        return std::pair{text.substr(0, at), text.substr(at)};
    };
    const auto [before_list, before_records] = split(before);
    const auto [after_list, after_records] = split(after);

    int finished = -1;
    for (int k = 1; k < 500 && finished != 0; ++k) {
        SCOPED_TRACE("killed at step " + std::to_string(k));
        const std::string dir = zone_dir(("killed" + std::to_string(k)).c_str());
        make_zone(dir);
        finished = testkit::run_in_child([&] {
            ZPROJECT project;
            if (project.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE) != 0) return 20;
            change(project);
            steps_left = k;
            zproject_set_save_hook(at_save_step);
            tvk::info_set_write_back_hook(at_write_back);
            file_op_hook_set(at_file_op);
            return project.Save() == 0 ? 0 : 21;
        });
        ASSERT_TRUE(finished == 0 || finished == -1) << "the save itself failed: " << finished;
        // The killed process leaves its locks; they are stale at once on this clock.
        testkit::FakeClock clock;
        int result = 0;
        const std::string found = opened(dir, &result);
        EXPECT_EQ(result, 0) << reports.last_error();
        // The list with every item's files, and the zone's records, are each as before or as
        // saved: each is committed by one rename.
        const auto [found_list, found_records] = split(found);
        EXPECT_TRUE(found_list == before_list || found_list == after_list) << found;
        EXPECT_TRUE(found_records == before_records || found_records == after_records) << found;
        if (finished == 0) {
            EXPECT_EQ(found, after);
        }
        fs::remove_all(dir);
    }
    EXPECT_EQ(finished, 0) << "the save ran to its end";
}

// The list file damaged as a disk or an editor damages it; the zone opened and saved by a process of
// its own, then opened again. No toolpath or composite item loses a file or a journal record; every
// line the open could not take is written back byte for byte; a list that cannot be read at all
// opens the zone read-only and is never saved over.
TEST_F(ProjectEndToEnd, ADamagedListLosesNoItem) {
    using testkit::Damage;
    using testkit::NumberAt;
    using Spoil = std::function<bool(const std::string&)>;
    auto damage = [](Damage d) -> Spoil { return [d](const std::string& p) { return testkit::damage_file(p, d, {}); }; };
    // The lines: 1 part geometry, 2 toolpath 1, 3 its sub-toolpath, 4 and 5 toolpaths 2 and 3, 6 the
    // comment, 7 the composite item.
    auto word = [](int line, int token, std::string w) -> Spoil {
        return [=](const std::string& p) { return testkit::replace_file_word(p, NumberAt{.line = line, .token = token}, w); };
    };
    auto line = [](int n, std::string text) -> Spoil {
        return [=](const std::string& p) {
            std::string bytes = testkit::read_file(p);
            std::size_t at = 0;
            for (int k = 1; k < n; ++k) at = bytes.find('\n', at) + 1;
            bytes.replace(at, bytes.find('\n', at) - at, text);
            testkit::write_file(p, bytes);
            return true;
        };
    };
    struct Case {
        const char* what;
        Spoil spoil;
        bool fails;  // a line cannot be taken, or the list not read at all
    };
    const Case cases[] = {
        {"empty", damage(Damage::empty), true},
        {"cut mid-line", damage(Damage::cut_in_half), true},
        {"cut at a line end", [](const std::string& p) {
             const std::string bytes = testkit::read_file(p);
             testkit::write_file(p, bytes.substr(0, bytes.find("2 : 2 :")));
             return true;
         }, false},
        {"eight bytes flipped", damage(Damage::bytes_flipped), true},
        {"the first digit flipped", damage(Damage::byte_flipped), true},
        {"binary garbage", damage(Damage::random_bytes), true},
        {"toolpath number NaN", word(2, 3, "NaN"), true},
        {"toolpath number 1e300", word(2, 3, "1e300"), true},
        {"toolpath number -1", word(4, 3, "-1"), true},
        {"toolpath number 99999999999", word(5, 3, "99999999999"), true},
        {"toolpath number 100000", word(5, 3, "100000"), true},
        {"toolpath number 2.5", word(5, 3, "2.5"), true},
        {"item type 2147483648", word(4, 1, "2147483648"), true},
        {"a command number NaN", word(4, 5, "NaN"), true},
        {"a line of colons", line(4, "::::::::::"), true},
        {"composite id 999", word(7, 3, "999"), true},
        {"composite without an id", word(7, 3, ""), true},
        {"binary bytes in a line", line(5, "2 : 3 : -1 " + std::string("\0\x01\x02\xff", 4) + " -1"), true},
        {"CR LF line ends", damage(Damage::crlf), false},
        {"a line run out with blanks", damage(Damage::long_line), false},
    };
    auto lines_of = [](const std::string& bytes) {
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
            lines.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    };

    const std::string made = zone_dir("made");
    make_zone(made);
    {
        ZPROJECT project;
        ASSERT_EQ(project.Open(nullptr, nullptr, made.c_str(), ZPROJECT_WORKZONE), 0);
        ZWZ_ITEM* comp = project.List().Append(new ZWZ_ITEM(new PPCOMP_INFO(), ZWZ_PP_COMPOSITE, 1));
        comp->SetInSync(0);
        ASSERT_EQ(comp->PpCompInfo()->SetName("both"), 0);
        const ZMPP_ENTRY entry("isopost", "ISO", "iso.dat");
        comp->PpCompInfo()->SetPpEntry(&entry);
        ASSERT_EQ(project.Save(), 0) << reports.last_error();
    }
    ASSERT_EQ(lines_of(testkit::read_file(made + "workzone.dat")).size(), 7u) << testkit::read_file(made + "workzone.dat");
    ASSERT_TRUE(lines_of(testkit::read_file(made + "workzone.dat"))[6].starts_with("8 : 1 :"));
    // Every file of the items, by name, with its bytes.
    auto item_files = [](const std::string& dir) {
        std::map<std::string, std::string> files;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("outil") || name.starts_with("batch")) files[name] = testkit::read_file(e.path().string());
        }
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = zone_dir("damaged");
        fs::remove_all(dir);
        fs::copy(made, dir, fs::copy_options::recursive);
        ASSERT_TRUE(c.spoil(dir + "workzone.dat"));
        const std::string list = testkit::read_file(dir + "workzone.dat");
        const auto files = item_files(dir);
        // 0 saved, 1 not saved (read-only), 2 not opened.
        const int saved = testkit::run_in_child([&] {
            ZPROJECT project;
            if (project.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE) != 0) return 2;
            return project.Save() == 0 ? 0 : 1;
        });
        ASSERT_TRUE(saved == 0 || saved == 1) << saved;
        EXPECT_EQ(item_files(dir), files) << "an item lost a file or a record";

        ZPROJECT again;
        reports.clear();
        ASSERT_EQ(again.Open(nullptr, nullptr, dir.c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
        const std::vector<std::string>& failed = again.List().FailedLines();
        EXPECT_EQ(c.fails, !failed.empty() || again.ReadOnly()) << testkit::read_file(dir + "workzone.dat");
        if (again.ReadOnly()) {
            EXPECT_EQ(saved, 1);
            EXPECT_EQ(testkit::read_file(dir + "workzone.dat"), list) << "saved over a list that cannot be read";
            continue;
        }
        // What the first open could not take, the save wrote back as it stood.
        const std::vector<std::string> written = lines_of(testkit::read_file(dir + "workzone.dat"));
        const std::vector<std::string> original = lines_of(list);
        for (const std::string& f : failed) {
            EXPECT_NE(std::find(written.begin(), written.end(), f), written.end()) << "a line lost";
            EXPECT_NE(std::find(original.begin(), original.end(), f), original.end()) << "a line changed";
        }
        EXPECT_EQ(again.Save(), 0) << reports.last_error();
        EXPECT_EQ(item_files(dir), files);
    }
}

}  // namespace
