/*
 * Exercises a project's whole life inside one process: create, change, save, open, copy, close,
 * and the refusals along the way. Most tests build a zone with one ZPROJECT, save it, then open
 * the same directory with a second one and compare the two describe() texts or the files on disk.
 * Return codes are checked together with the reported errors, so reports are cleared before an
 * expected failure. The zone's environment variable, the generator hooks, the expression evaluator
 * and the configuration database live outside the project objects, so a test that changes them
 * affects the code that runs after it.
 */
#include "model/project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "model/tests/projectfixture.h"
#include "model/zonerec.h"
#include "zonefiles/zone.h"

namespace {

namespace fs = std::filesystem;

using Project = ProjectFixture;

TEST_F(Project, CreateWritesANewWorkZone) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    EXPECT_EQ(project.Flags(), 1);
    EXPECT_STREQ(project.ZoneDir(), zone_dir().c_str());
    EXPECT_STREQ(std::getenv("TVKZONE"), zone_dir().c_str());
    for (const char* name : {"workzone.dat", "zone.inf", "workzone.txt", "environ.cfg", "tvktrav.bat"})
        EXPECT_TRUE(fs::exists(zone_dir() + name)) << name;
    // The details text is still empty here, so the file ends right after the heading line. Once a
    // text is set it follows that line without a line end of its own, as in "Workzone\nthe first".
    EXPECT_EQ(testkit::read_file(zone_dir() + "workzone.txt"), "Workzone\n");
    ASSERT_NE(project.PartGeometry(), nullptr);
    ASSERT_NE(project.List().First(), nullptr);
    EXPECT_EQ(project.List().First()->Type(), ZWZ_PART_GEOMETRY);
    // Pointer equality, not equal contents: in a work zone the list item and the project share one
    // part geometry object, so a change made through either is seen through both.
    EXPECT_EQ(project.List().First()->PartGeometry(), project.PartGeometry());
    EXPECT_EQ(project.Details().UserData().Entries().size(), 3u) << "from \"User Info\"";
    EXPECT_EQ(project.PartGeometryDone(), 0);

    // The read is given no directory, so it depends on the zone that Create has just made current.
    char text[256] = "";
    EXPECT_GT(zone_record_read(0, 53, text, sizeof text), 0) << "the post-processor list's name";
    EXPECT_STREQ(text, "default.ppl");
}

TEST_F(Project, CreateRefusesAnExistingWorkZoneAndOverlongPaths) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    project.Details().SetText("the first");
    ASSERT_EQ(project.Save(), 0);
    // Taken after the save, so that the refused Create below can be shown to have left the list
    // byte for byte as it was.
    const std::string list = testkit::read_file(zone_dir() + "workzone.dat");

    ZPROJECT other;
    EXPECT_EQ(other.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 23);
    EXPECT_TRUE(reports.error_contains("already holds a work zone"));
    EXPECT_EQ(other.Mode(), ZPROJECT_NONE);
    EXPECT_EQ(testkit::read_file(zone_dir() + "workzone.txt"), "Workzone\nthe first");
    EXPECT_EQ(testkit::read_file(zone_dir() + "workzone.dat"), list);

    // "tvktemp/outil9999.1.inf", where a save stores a toolpath's journal first, is the longest name:
    // with "/" it must leave 126 characters.
    const std::string base = root.file("");
    // The name is 23 characters long and the separator adds one. A directory of 102 characters
    // gives 102 + 1 + 23 = 126 and is accepted; one of 103 gives 127 and is refused. The two
    // lengths also give two different directories, so the second Create cannot fail merely because
    // the first one's zone is there.
    for (std::size_t length : {std::size_t{126 - 24}, std::size_t{126 - 23}}) {
        // The temporary root must not be longer than the wanted length: the subtraction is
        // unsigned and would wrap to a huge count.
        const std::string deep = base + std::string(length - base.size(), 'd');
        ASSERT_EQ(deep.size(), length);
        reports.clear();
        const int created = other.Create(deep.c_str(), ZPROJECT_WORKZONE);
        if (length + 1 + 23 <= 126) {
            EXPECT_EQ(created, 0) << reports.last_error();
        } else {
            EXPECT_EQ(created, -42);
            EXPECT_TRUE(reports.error_contains("tvktemp/outil9999.1.inf")) << reports.last_error();
            EXPECT_FALSE(fs::exists(deep)) << "nothing is made for a refused path";
            // Open applies the same limit. The directory does not exist, so getting -42 rather
            // than 23 shows that the length is judged before the zone's files are looked for.
            EXPECT_EQ(other.Open(nullptr, nullptr, (deep + "/").c_str(), ZPROJECT_WORKZONE), -42);
        }
    }
}

TEST_F(Project, AFailedOpenLeavesTheProjectClosedOrReadOnlyAndUnsaveable) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    append(project, toolpath(201, "first"));
    ASSERT_EQ(project.Save(), 0) << reports.last_error();
    const std::string list = testkit::read_file(zone_dir() + "workzone.dat");

    // Each round takes one file away and puts it back, so every failure has a single cause and the
    // next round starts from a complete zone.
    for (const char* missing : {"zone.inf", "workzone.dat"}) {
        SCOPED_TRACE(missing);
        fs::rename(zone_dir() + missing, zone_dir() + missing + ".away");
        ZPROJECT opened;
        reports.clear();
        EXPECT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 23);
        EXPECT_TRUE(reports.error_contains(missing)) << reports.last_error();
        EXPECT_EQ(opened.Mode(), ZPROJECT_NONE);
        EXPECT_EQ(opened.List().First(), nullptr);
        // A failed Open leaves no mode and no list; saving in that state has to fail, since it
        // would otherwise replace the real list with an empty one.
        EXPECT_EQ(opened.Save(), 23) << "nothing is written over the zone";
        fs::rename(zone_dir() + missing + ".away", zone_dir() + missing);
        EXPECT_EQ(testkit::read_file(zone_dir() + "workzone.dat"), list);
        EXPECT_TRUE(fs::exists(zone_dir() + "outil1.par"));
    }

    // A list file that is there but cannot be read: the zone opens read-only and is never saved.
    fs::rename(zone_dir() + "workzone.dat", zone_dir() + "workzone.away");
    // A directory under the list's name exists but cannot be read as a file. Unlike removed
    // permissions, this also works when the tests run as root.
    fs::create_directory(zone_dir() + "workzone.dat");
    ZPROJECT opened;
    reports.clear();
    // Open reports success here, so a result of 0 does not yet mean that the zone can be saved; a
    // caller has to ask ReadOnly() as well.
    EXPECT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(opened.ReadOnly(), 1);
    EXPECT_TRUE(reports.error_contains("opened read-only")) << reports.last_error();
    EXPECT_EQ(opened.Save(), 23);
    EXPECT_TRUE(fs::is_directory(zone_dir() + "workzone.dat"));
    EXPECT_TRUE(fs::exists(zone_dir() + "outil1.par"));
}

TEST_F(Project, OpenAndSaveKeepDetailsPostProcessorsAndScale) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    project.Details().SetCode("B3");
    project.Details().SetText("Cover plate");
    project.Details().SetShortText("CVR");
    project.Config().SetPartScale(2.0f);
    project.Config().SetDefaultComment("{TOOLNAME}");
    ASSERT_EQ(project.Save(), 0) << reports.last_error();
    EXPECT_EQ(testkit::read_file(zone_dir() + "workzone.txt"), "Workzone\nCover plate");
    const std::string before = describe(project);

    ZPROJECT opened;
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0) << reports.last_error();
    // Create leaves the flags at 1, Open at 3, so the value tells a newly made zone from one read
    // from disk.
    EXPECT_EQ(opened.Flags(), 3);
    EXPECT_EQ(describe(opened), before);
    EXPECT_STREQ(opened.Config().DefaultComment(), "{TOOLNAME}") << "from the zone's environ.cfg";
    ASSERT_EQ(opened.Save(), 0);
    // Opens through an object that already holds the zone: Open must replace the contents, as
    // items added to the old list would show up twice in the description.
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(describe(opened), before) << "saved again unchanged";
}

TEST_F(Project, ASeriesKeepsItsScaleAndHasNoBatchFile) {
    ZPROJECT series;
    ASSERT_EQ(series.Create(zone_dir("series").c_str(), ZPROJECT_SERIES), 0) << reports.last_error();
    // A series differs from a work zone in that its part geometry belongs to the project alone,
    // with no list item standing for it.
    EXPECT_EQ(series.List().First(), nullptr) << "no part-geometry item";
    ASSERT_NE(series.PartGeometry(), nullptr);
    series.Details().SetText("Drills");
    series.Config().SetPartScale(0.5f);
    append(series, toolpath(201, "drill"));
    ASSERT_EQ(series.Save(), 0) << reports.last_error();
    EXPECT_EQ(testkit::read_file(zone_dir("series") + "workzone.txt"), "Series\nDrills");
    EXPECT_FALSE(fs::exists(zone_dir("series") + "tvktrav.bat"));
    EXPECT_FALSE(fs::exists(zone_dir("series") + "environ.cfg"));

    ZPROJECT opened;
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir("series").c_str(), ZPROJECT_SERIES), 0);
    // Compared without a tolerance, which works because 0.5 is exact in binary; a scale such as
    // 0.1 could differ after a conversion.
    EXPECT_EQ(opened.Config().PartScale(), 0.5f);
    EXPECT_EQ(describe(opened), describe(series));
}

// The zone is made as a series, so its list has no part geometry item, and is then opened as a
// work zone. Open still succeeds, but PartGeometry() is null: for a work zone it comes from the
// list, and callers must be ready for that.
TEST_F(Project, OpenWithoutAPartGeometryItemHasNoPartGeometry) {
    ZPROJECT series;
    ASSERT_EQ(series.Create(zone_dir().c_str(), ZPROJECT_SERIES), 0);
    ZPROJECT opened;
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(opened.PartGeometry(), nullptr);
}

TEST_F(Project, CloseWithAnotherMakesAnIndependentCopy) {
    for (int mode : {ZPROJECT_WORKZONE, ZPROJECT_SERIES}) {
        SCOPED_TRACE(mode);
        ZPROJECT project;
        ASSERT_EQ(project.Create(zone_dir(mode == 1 ? "wz" : "series").c_str(), mode), 0);
        append(project, toolpath(201, "kept"));
        project.Details().SetText("original");
        auto file = std::make_unique<ZPGFILE>();
        ASSERT_EQ(file->SetFromEnv("/parts/base.tvk"), 0);
        project.PartGeometry()->files.Add(std::move(file));
        const std::string before = describe(project);

        ZPROJECT copy;
        // Given another project, Close does not just empty this one but takes over a copy of the
        // other's contents, and returns 1.
        EXPECT_EQ(copy.Close(&project), 1);
        EXPECT_EQ(describe(copy), before);
        EXPECT_EQ(copy.Mode(), mode);
        EXPECT_STREQ(copy.ZoneDir(), project.ZoneDir());
        ASSERT_NE(copy.PartGeometry(), nullptr);
        EXPECT_NE(copy.PartGeometry(), project.PartGeometry());
        if (mode == ZPROJECT_WORKZONE) {
            // The copy's pointer has to lead to the item in its own list. Were it still the
            // original's, clearing the files below would change the original too.
            EXPECT_EQ(copy.PartGeometry(), copy.List().First()->PartGeometry());
        }

        // Four changes, one each to the list, the details, the part geometry and the
        // configuration, so that any part still shared with the original shows up in its
        // description.
        copy.List().First(ZWZ_TOOLPATH)->ToolpathDetails()->comment = "changed";
        copy.Details().SetText("changed");
        copy.PartGeometry()->files.Clear();
        copy.Config().SetPartScale(3.0f);
        EXPECT_EQ(describe(project), before) << "the original is untouched";

        copy.Close(nullptr);
        EXPECT_EQ(copy.Mode(), ZPROJECT_NONE);
        EXPECT_STREQ(copy.EnvText(), "TVKZONE=");
        EXPECT_EQ(copy.PartGeometry(), nullptr);
        EXPECT_EQ(describe(project), before);
    }
}

TEST_F(Project, OpenEvaluatesCommentsInsideTheGeneratorContext) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    append(project, toolpath(201, "rough"));
    append(project, toolpath(206, "plunge"));
    ASSERT_EQ(project.Save(), 0);

    // Static because the evaluator lambda captures nothing and can reach only a variable with
    // static storage. It therefore outlives the test and is cleared before use, in case the test
    // is repeated in one process.
    static std::vector<std::string> calls;
    calls.clear();
    const auto evaluator = set_toolpath_expression_evaluator([](const char* text, const char*, char* out, int size) {
        calls.push_back(std::string("eval ") + text);
        std::snprintf(out, static_cast<std::size_t>(size), "<%s>", text);
        return 0;
    });
    ZPROJECT_GENERATOR_HOOKS hooks;
    hooks.begin = [](const std::string& zone) {
        calls.push_back("begin " + zone);
        return 0;
    };
    hooks.end = [] { calls.push_back("end"); };
    // Installed after the save, so the log holds only what the Open below does.
    const ZPROJECT_GENERATOR_HOOKS before = zproject_set_generator_hooks(hooks);
    EXPECT_FALSE(before.begin) << "none installed at first";

    ZPROJECT opened;
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    // One begin, one evaluation for each of the two toolpaths in list order, and one end. The part
    // geometry item adds no evaluation.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls.front(), "begin " + zone_dir());
    EXPECT_NE(calls[1].find("rough"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find("plunge"), std::string::npos) << calls[2];
    EXPECT_EQ(calls.back(), "end");
    // Installing an empty set both removes the test's hooks and returns them, which shows that the
    // setter hands back what was in place.
    EXPECT_TRUE(zproject_set_generator_hooks({}).begin) << "the previous hooks come back";
    set_toolpath_expression_evaluator(evaluator);

    calls.clear();
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0) << "unset hooks do nothing";
}

}  // namespace

namespace {

TEST_F(Project, ALineThatCannotBeTakenLeavesTheRestOpenAndIsKept) {
    ZPROJECT project;
    ASSERT_EQ(project.Create(zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    append(project, toolpath(201, "first"));
    ASSERT_EQ(project.Save(), 0);
    // Appended behind the good lines, so the first toolpath can show that an unusable line does
    // not cost its neighbours.
    const std::string bad = "2 : 77 : -1 -1 -1 -1 -1 -1 ";
    testkit::write_file(zone_dir() + "workzone.dat", testkit::read_file(zone_dir() + "workzone.dat") + bad + "\n");

    ZPROJECT opened;
    reports.clear();
    // An unusable line does not fail the open; it shows only in FailedLines() and in the reported
    // errors.
    ASSERT_EQ(opened.Open(nullptr, nullptr, zone_dir().c_str(), ZPROJECT_WORKZONE), 0);
    EXPECT_EQ(opened.Mode(), ZPROJECT_WORKZONE);
    ASSERT_EQ(opened.List().FailedLines().size(), 1u);
    EXPECT_FALSE(reports.errors.empty()) << "the line is reported";
    EXPECT_NE(opened.List().First(ZWZ_TOOLPATH), nullptr);
    opened.Save();
    EXPECT_NE(testkit::read_file(zone_dir() + "workzone.dat").find("77"), std::string::npos)
        << "a save never drops what it could not read";
}

TEST_F(Project, TheDefaultParameterFileIsFoundAlongCfg) {
    EXPECT_STREQ(ZCONFIG::FilePath(), "") << "DEFPARFILE is empty";
    // An empty file is enough, as only its path is asked for.
    testkit::write_file(install.file("config/default.par"), "");
    const std::string config = install.file("config/menu97.cfg");
    std::string text = testkit::read_file(config);
    text.replace(text.find("DEFPARFILE ="), std::strlen("DEFPARFILE ="), "DEFPARFILE = default.par");
    testkit::write_file(config, text);
    // The database already holds the old text of the file, so it is reset and loaded again before
    // the new entry can count.
    reset_zcfg_dbase_for_tests();
    zcfg_dbase().Load("menu97.cfg");
    // The entry gives a bare file name; the full path in the result shows that the directory was
    // found by searching.
    EXPECT_EQ(std::string(ZCONFIG::FilePath()), install.file("config/default.par"));
}

}  // namespace
