// scripts/mill as a user runs it, on two parts at once in one folder: a generated part written in
// inches with y up, and a part the preparation refuses. The first ends with its toolpaths, G-code and
// pictures; the second with a message; the build's installation is not written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/procs.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "tools/partgen.h"
#include "tools/stlpart.h"

namespace {

namespace fs = std::filesystem;

struct Position {
    double x, y, z;
};

// The tool positions of a result file, separators left out.
std::vector<Position> result_positions(const std::string& path) {
    std::vector<Position> out;
    std::istringstream in(testkit::read_file(path));
    std::string line;
    std::getline(in, line);
    for (Position p; std::getline(in, line);) {
        int code = 0;
        std::istringstream w(line);
        if ((w >> p.x >> p.y >> p.z >> code) && code != -1004) out.push_back(p);
    }
    return out;
}

// The G0 and G1 moves of the G-code, with whether they cut.
std::vector<std::pair<Position, bool>> gcode_moves(const std::string& path) {
    std::vector<std::pair<Position, bool>> out;
    std::istringstream in(testkit::read_file(path));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("G0 ", 0) != 0 && line.rfind("G1 ", 0) != 0) continue;
        Position p{};
        if (std::sscanf(line.c_str() + 3, "X%lf Y%lf Z%lf", &p.x, &p.y, &p.z) == 3) out.push_back({p, line[1] == '1'});
    }
    return out;
}

TEST(Mill, TwoPartsAtOnceAFailureInOneTheOtherEndsWithItsResults) {
    testkit::TempDir dir;
    // The pocket part in inches with y up, and a plate far too large for its tolerance.
    tvk::PartFrame inch_y;
    inch_y.inch = true;
    inch_y.up = 1;
    auto pocket = tvk::example_part("pocket_island");
    tvk::to_part_frame(pocket, inch_y);
    ASSERT_TRUE(tvk::write_stl_file(dir.file("pocket.stl"), pocket, "pocket"));
    ASSERT_TRUE(tvk::write_stl_file(dir.file("plate.stl"),
                                    {{0, 0, 10, 4000, 0, 10, 4000, 4000, 10}, {0, 0, 10, 4000, 4000, 10, 0, 4000, 10},
                                     {0, 0, 0, 4000, 4000, 0, 4000, 0, 0}},
                                    "plate"));
    const std::string counter = testkit::binary_dir() + "/install/client/tvkconf/workzone.num";
    const std::string counter_before = testkit::read_file(counter);

    const std::string mill = testkit::source_dir() + "/scripts/mill";
    const std::map<std::string, std::optional<std::string>> env{
        {"TVK_MILL_DIR", dir.file("run")}, {"TVK_BUILD", testkit::binary_dir()}, {"TVKDEBUG", std::nullopt},
        {"TVKZONE", dir.file("elsewhere")}, {"TVKTMPDIR", dir.file("elsewhere")}};
    const std::vector<std::vector<std::string>> args{
        {dir.file("pocket.stl"), "-d", "10", "-r", "1", "-z", "6", "-s", "4", "-t", "0.4", "-p", "-u", "inch", "-up", "y"},
        {dir.file("plate.stl"), "-d", "10", "-t", "0.05"}};
    const std::vector<int> codes = testkit::run_children(2, [&](int i) {
        auto r = testkit::run_program(mill, args[static_cast<std::size_t>(i)], dir.str(), env);
        testkit::write_file(dir.file("out" + std::to_string(i)), r.output);
        return r.exit_code;
    });
    const std::string good = testkit::read_file(dir.file("out0")), bad = testkit::read_file(dir.file("out1"));
    ASSERT_EQ(codes[0], 0) << good;
    EXPECT_EQ(codes[1], 1) << bad;
    EXPECT_NE(bad.find("mill: the computation of " + dir.file("run/plate") + " failed"), std::string::npos) << bad;
    EXPECT_NE(bad.find("too large for the tolerance"), std::string::npos) << bad;
    EXPECT_NE(good.find("  [1/2] toolpath 1, z-level roughing\n  [2/2] toolpath 2, plunge roughing\n"), std::string::npos)
        << good;
    EXPECT_NE(good.find("G-code     outil1.iso outil2.iso"), std::string::npos) << good;
    EXPECT_EQ(testkit::read_file(counter), counter_before) << "the build's installation was written";
    EXPECT_FALSE(fs::exists(dir.file("elsewhere"))) << "a TVKZONE or TVKTMPDIR of the caller was used";

    // Every move of the G-code is the result's at the tool tip: its height less the corner radius.
    const std::string zone = dir.file("run/pocket");
    for (const char* n : {"1", "2"}) {
        SCOPED_TRACE(std::string("toolpath ") + n);
        const auto res = result_positions(zone + "/outil" + n + ".res");
        const auto iso = gcode_moves(zone + "/outil" + n + ".iso");
        ASSERT_EQ(iso.size(), res.size());
        int cuts = 0, off = 0;
        for (std::size_t i = 0; i < res.size(); ++i) {
            cuts += iso[i].second;
            if (std::abs(iso[i].first.x - res[i].x) > 5e-4 || std::abs(iso[i].first.y - res[i].y) > 5e-4 ||
                std::abs(iso[i].first.z - (res[i].z - 1.0)) > 1.5e-3)
                ++off;
        }
        EXPECT_GT(cuts, 0);
        EXPECT_EQ(off, 0);
        const std::string head = testkit::read_file(zone + "/outil" + n + ".iso").substr(0, 400);
        EXPECT_NE(head.find("(PART pocket.stl, inch, y up)"), std::string::npos) << head;
        EXPECT_NE(head.find("(UNITS MM)"), std::string::npos) << head;
        const std::string svg = testkit::read_file(zone + "/outil" + n + ".svg");
        for (const char* part : {"id=\"title\"", "pocket.stl, inch, y up - toolpath", "id=\"legend\"", "id=\"scale\"",
                                 "id=\"axes\"", "class=\"rapids\"", "class=\"plunges\"", "from the front"})
            EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    // The part read in inches with y up is the generated part in millimetres with z up.
    EXPECT_NE(good.find("box x 0.000 .. 100.000  y 0.000 .. 80.000  z 0.000 .. 30.000"), std::string::npos) << good;
}

}  // namespace
