// The procedure interpreter and the preparation step run as processes: arguments, the copy, a line
// that fails stops the procedure and runs the on-failure line; the preparation refuses what it cannot prepare and leaves the run
// marker, so the roughing run does not start.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <map>

#include "testkit/install.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "tools/zprepare.h"

namespace {

namespace fs = std::filesystem;

TEST(ProcedureInterpreter, RunsLinesWithArgumentsUntilOneFails) {
    testkit::TempDir dir;
    const std::string shellrun = testkit::built_program("tools/shellrun01");
    dir.write("in.txt", "laid\n");
    struct Case {
        const char* what;
        const char* procedure;
        std::vector<std::string> args;
        int status;
        const char* out;  // what out.txt holds after the run ("" for none)
    } cases[] = {
        {"arguments and copy", "@echo off\ncopy %1 out.txt\n", {"in.txt"}, 0, "laid\n"},
        {"percent sign", "@echo off\ncopy in%%.txt out.txt\n", {}, 1, ""},
        {"a missing argument stops", "@echo off\ncopy %2 out.txt\n", {"in.txt"}, 1, ""},
        {"a failing line stops the rest", "@echo off\n/bin/false\ncopy in.txt out.txt\n", {}, 1, ""},
        {"lines go on while they succeed", "@echo off\n/bin/true\r\nrem %9 is not read in a remark\r\ncopy in.txt out.txt\r\n", {}, 0, "laid\n"},
        {"the on-failure line runs when a later line fails, and the failed line's status stays",
         "@echo off\nonerror copy %1 out.txt\n/bin/sh -c \"exit 3\"\n/bin/true\n", {"in.txt"}, 3, "laid\n"},
        {"the on-failure line waits for a failure", "@echo off\nonerror copy in.txt out.txt\n/bin/true\n", {}, 0, ""},
        {"a failure before it does not run it", "@echo off\n/bin/false\nonerror copy in.txt out.txt\n", {}, 1, ""},
        {"a line that cannot be made is a failure", "@echo off\nonerror copy in.txt out.txt\ncopy %3 x\n", {}, 1, "laid\n"},
        {"if exist: the command when the file is there", "@echo off\nif exist %1 copy %1 out.txt\n", {"in.txt"}, 0, "laid\n"},
        {"if exist: nothing when it is not", "@echo off\nif exist none.txt copy in.txt out.txt\n", {}, 0, ""},
        {"if not exist: the command when it is not", "@echo off\nIF NOT EXIST none.txt copy in.txt out.txt\n", {}, 0, "laid\n"},
        {"if not exist: nothing when it is", "@echo off\nif not exist in.txt copy in.txt out.txt\n", {}, 0, ""},
        {"an if without its command stops", "@echo off\nif exist in.txt\ncopy in.txt out.txt\n", {}, 1, ""},
        {"an if of another kind stops", "@echo off\nif errorlevel 1 copy in.txt out.txt\ncopy in.txt out.txt\n", {}, 1, ""},
    };
    for (const Case& c : cases) {
        fs::remove(dir.file("out.txt"));
        const std::string prc = dir.write("p.prc", c.procedure);
        std::vector<std::string> args{prc};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = testkit::run_program(shellrun, args, dir.str(), {});
        EXPECT_EQ(r.exit_code, c.status) << c.what << "\n" << r.output;
        EXPECT_EQ(fs::exists(dir.file("out.txt")) ? testkit::read_file(dir.file("out.txt")) : "", c.out) << c.what;
    }
    // A bare name is a procedure of the procedure directory.
    fs::create_directories(dir.file("proc"));
    dir.write("proc/lay.prc", "@echo off\ncopy %1 out.txt\n");
    fs::remove(dir.file("out.txt"));
    auto r = testkit::run_program(shellrun, {"lay", "in.txt"}, dir.str(), {{"PROCDATAPATH", dir.file("proc")}});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir.file("out.txt"))) << r.output;
}

// A square plate 0..20 x 0..20 at height 5 on a floor at 0 (its two top triangles and a floor).
std::vector<testkit::PartFacet> plate() {
    return {{0, 0, 5, 20, 0, 5, 20, 20, 5}, {0, 0, 5, 20, 20, 5, 0, 20, 5}, {-10, -10, 0, 30, -10, 0, 30, 30, 0}};
}

tvk::ParArray parameters(std::map<int, float> values) {
    tvk::ParArray par;
    std::map<int, float> v{{1, 1}, {2, 1}, {3, 1}, {4, 3}, {7, 2}, {9, 0.1f}, {10, 0.25f}, {19, 2}, {20, 1}, {42, 5}};
    for (const auto& [k, x] : values) v[k] = x;
    for (const auto& [k, x] : v) par.values[static_cast<std::size_t>(k - 1)] = x;
    return par;
}

TEST(Preparation, RefusesValuesItCannotPrepare) {
    struct Case {
        const char* what;
        std::map<int, float> values;
        const char* error;  // a part of the message; "" when the scene is made
    } cases[] = {
        {"a sound toolpath", {}, ""},
        {"no Z step", {{19, 0}}, "value 19"},
        {"no ring step", {{7, -1}}, "value 7"},
        {"a tool radius under its corner", {{3, 2}, {4, 1}}, "values 3 and 4"},
        {"a tolerance that is no number", {{9, std::numeric_limits<float>::quiet_NaN()}}, "value 9"},
        {"a raster too large for the tolerance", {{9, 0.001f}}, "too large"},
    };
    for (const Case& c : cases) {
        const tvk::PrepScene s = tvk::prep_scene(plate(), parameters(c.values));
        if (*c.error == 0) {
            EXPECT_EQ(s.error, "") << c.what;
            continue;
        }
        EXPECT_NE(s.error.find(c.error), std::string::npos) << c.what << ": " << s.error;
    }
}

TEST(Preparation, LevelsAreReferenceHeightsOfTheToolAndTheFirstLiesUnderTheTop) {
    // A bull nose with corner 1 over a part whose lowest height is 0 (in the open: value 27 not 3).
    const tvk::PrepScene s = tvk::prep_scene(plate(), parameters({}));
    ASSERT_EQ(s.error, "");
    const tvk::PrepLevels l = tvk::prep_levels(s.scene);
    ASSERT_EQ(l.error, "");
    ASSERT_GE(l.levels.size(), 3u);
    // The first tip an approach height (1) under the top (5); the last at the floor's allowance.
    EXPECT_NEAR(l.levels.front().z, 5 - 1 + 1, 1e-4);
    EXPECT_NEAR(l.levels.back().z, 0 + 0.25f + 1, 1e-4);
    for (std::size_t i = 1; i < l.levels.size(); ++i) EXPECT_LE(l.levels[i - 1].z - l.levels[i].z, 2.0001f);
}

TEST(Preparation, APartTooFineForTheTablesIsRefused) {
    // Thin ridges a cell apart: far more points than a section takes at this tolerance.
    std::vector<testkit::PartFacet> ridges{{-1, -1, 0, 61, -1, 0, 61, 61, 0}, {-1, -1, 0, 61, 61, 0, -1, 61, 0}};
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            ridges.push_back({x, y, 3, x + 0.4f, y, 3, x, y + 0.4f, 3});
        }
    const tvk::PrepScene s = tvk::prep_scene(ridges, parameters({{3, 0.1f}, {4, 0.2f}, {10, 0}, {9, 0.05f}}));
    ASSERT_EQ(s.error, "");
    const tvk::PrepLevels l = tvk::prep_levels(s.scene);
    EXPECT_NE(l.error.find("too fine"), std::string::npos) << l.error;
    EXPECT_TRUE(l.levels.empty());
}

}  // namespace
