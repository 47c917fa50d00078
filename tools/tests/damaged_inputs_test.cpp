// The import converter, the work-zone maker and the preparation run as processes on what a user can
// get wrong: directories set but empty, option values no tool or part can have, a part the tool or
// its levels cannot machine, too many facets. One property per case: the run stops with a message
// naming the value, and leaves nothing behind, no zone and no file outside what was there.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "testkit/damage.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"
#include "testkit/zonerun.h"

namespace {

namespace fs = std::filesystem;

// A block 0..20 x 0..20 x 0..5 as two top facets and a floor, in ASCII.
std::string plate() {
    std::string s = "solid plate\n";
    const char* facets[] = {"0 0 5  20 0 5  20 20 5", "0 0 5  20 20 5  0 20 5", "-2 -2 0  22 -2 0  22 22 0"};
    for (const char* f : facets) {
        float v[9];
        std::sscanf(f, "%f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
        s += "facet normal 0 0 1\nouter loop\n";
        for (int k = 0; k < 3; ++k)
            s += "vertex " + std::to_string(v[3 * k]) + " " + std::to_string(v[3 * k + 1]) + " " + std::to_string(v[3 * k + 2]) + "\n";
        s += "endloop\nendfacet\n";
    }
    return s + "endsolid plate\n";
}

// A binary STL of n small triangles, one more than a part base takes when n is 1,290,556.
std::string many_facets(std::uint32_t n) {
    std::string b(84 + 50 * static_cast<std::size_t>(n), '\0');
    std::memcpy(&b[80], &n, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % 1000), y = static_cast<float>(i / 1000);
        const float corners[9] = {x, y, 1, x + 0.5f, y, 1, x, y + 0.5f, 1};
        std::memcpy(&b[84 + 50 * static_cast<std::size_t>(i) + 12], corners, sizeof corners);
    }
    return b;
}

struct Case {
    const char* what;
    const char* program;                                       // of the build's installation
    std::vector<std::string> args;                             // PART, BIG and ZONE stand for the files
    std::map<std::string, std::optional<std::string>> env;     // beside the installation's
    const char* message;                                       // a part of what it says
};

class DamagedToolInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new testkit::TempDir;
        testkit::lay_out_installation(root_->str());
        root_->write("parts/plate.stl", plate());
        root_->write("parts/big.stl", many_facets(1290556));
    }
    static void TearDownTestSuite() { delete root_; }
    static testkit::TempDir* root_;
};
testkit::TempDir* DamagedToolInputs::root_ = nullptr;

TEST_F(DamagedToolInputs, StopNamingTheValueAndLeaveNothing) {
    const std::string empty_home = root_->file("no-installation");
    fs::create_directories(empty_home);
    const Case cases[] = {
        // An empty directory would put the part base, or a run's files, at the root of the file system.
        {"stlimport, TVKZONE empty", "stlimport", {"PART"}, {{"TVKZONE", ""}}, "TVKZONE is empty"},
        {"stlimport, TVKZONE blank", "stlimport", {"PART"}, {{"TVKZONE", "  "}}, "TVKZONE is empty"},
        {"stlimport, no unit", "stlimport", {"PART", "-u", "furlong"}, {{"TVKZONE", "ZONE"}}, "-u furlong"},
        {"stlimport, no axis", "stlimport", {"PART", "-up", "w"}, {{"TVKZONE", "ZONE"}}, "-up w"},
        {"zprep, TVKZONE empty", "zprep", {}, {{"TVKZONE", ""}, {"TVKTMPDIR", "ZONE"}}, "TVKZONE is empty"},
        {"zprep, TVKTMPDIR empty", "zprep", {}, {{"TVKZONE", "ZONE"}, {"TVKTMPDIR", ""}}, "TVKTMPDIR is empty"},
        {"shellrun01, TVKTMPDIR empty", "shellrun01", {"newrun"}, {{"TVKZONE", "ZONE"}, {"TVKTMPDIR", ""}},
         "TVKTMPDIR is empty"},
        // Values no tool or part can have.
        {"diameter 1e30", "zmkzone", {"PART", "ZONE", "-d", "1e30"}, {}, "-d 1e30: the tool diameter lies above 0"},
        {"diameter 0", "zmkzone", {"PART", "ZONE", "-d", "0"}, {}, "-d 0: the tool diameter"},
        {"corner -1", "zmkzone", {"PART", "ZONE", "-r", "-1"}, {}, "-r -1: the corner radius lies from 0"},
        {"allowance 1e30", "zmkzone", {"PART", "ZONE", "-a", "1e30"}, {}, "-a 1e30: the allowance"},
        {"Z step 1e30", "zmkzone", {"PART", "ZONE", "-z", "1e30"}, {}, "-z 1e30: the Z step"},
        {"Z step -1", "zmkzone", {"PART", "ZONE", "-z", "-1"}, {}, "-z -1: the Z step lies above 0"},
        {"Z step 0", "zmkzone", {"PART", "ZONE", "-z", "0"}, {}, "-z 0: the Z step"},
        {"ring step 1e30", "zmkzone", {"PART", "ZONE", "-s", "1e30"}, {}, "-s 1e30: the step between rings"},
        {"ring step -1", "zmkzone", {"PART", "ZONE", "-s", "-1"}, {}, "-s -1: the step between rings"},
        {"ring step over the diameter", "zmkzone", {"PART", "ZONE", "-d", "4", "-s", "5"}, {}, "up to the tool's diameter"},
        {"tolerance 1e30", "zmkzone", {"PART", "ZONE", "-t", "1e30"}, {}, "-t 1e30: the tolerance lies from 0.001"},
        {"tolerance 0", "zmkzone", {"PART", "ZONE", "-t", "0"}, {}, "-t 0: the tolerance"},
        {"stock 1e30", "zmkzone", {"PART", "ZONE", "-k", "1e30"}, {}, "-k 1e30: the stock above the part"},
        {"not a number", "zmkzone", {"PART", "ZONE", "-z", "nan"}, {}, "-z nan: not a number"},
        {"no unit", "zmkzone", {"PART", "ZONE", "-u", "cm"}, {}, "-u cm: the part's unit is mm or inch"},
        {"no axis", "zmkzone", {"PART", "ZONE", "-up", "+q"}, {}, "-up +q"},
        // What the part and the tool cannot make.
        {"a part smaller than the tool, as a part in inches read as millimetres", "zmkzone", {"PART", "ZONE", "-d", "30"}, {},
         "(24.000 x 24.000 x 5.000 mm) is smaller than the tool (30.000 mm): is its unit inch (-u inch)?"},
        {"a Z step larger than the part", "zmkzone", {"PART", "ZONE", "-z", "8"}, {},
         "-z 8: the Z step is larger than the height to cut, 4.500 mm"},
        {"an allowance that leaves no level", "zmkzone", {"PART", "ZONE", "-a", "6"}, {},
         "-a 6: the allowance leaves no level to cut"},
        {"too many facets for a part base", "zmkzone", {"BIG", "ZONE"}, {}, "too many facets for a part base (1290556"},
        // A failure once the zone is made: the installation has none of its files.
        {"an installation without its files", "zmkzone", {"PART", "ZONE"}, {{"TVKHOME", empty_home}}, "Error loading"},
        {"no installation", "zmkzone", {"PART", "ZONE"}, {{"TVKHOME", std::nullopt}}, "TVKHOME is not defined"},
    };
    for (bool zone_exists : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (zone_exists ? ", into an empty zone" : "");
            testkit::TempDir dir;
            const std::string zone = dir.file("zone");
            if (zone_exists) fs::create_directories(zone);
            auto sub = [&](std::string s) {
                if (s == "PART") return root_->file("parts/plate.stl");
                if (s == "BIG") return root_->file("parts/big.stl");
                if (s == "ZONE") return zone;
                return s;
            };
            std::vector<std::string> args;
            for (const std::string& a : c.args) args.push_back(sub(a));
            auto env = testkit::zone_env(root_->str());
            for (const auto& [k, v] : c.env) env[k] = v ? std::optional<std::string>(sub(*v)) : std::nullopt;
            const auto before = testkit::files_under(dir.str());
            const bool root_had = fs::exists("/base.dim") || fs::exists("/erreur.tmp");
            const auto r = testkit::run_program(root_->file("install/bin/") + c.program, args, dir.str(), env);
            EXPECT_NE(r.exit_code, 0) << what << "\n" << r.output;
            EXPECT_NE(r.output.find(c.message), std::string::npos) << what << "\n" << r.output;
            EXPECT_EQ(testkit::files_under(dir.str()), before) << what << ": something was left\n" << r.output;
            if (!root_had) {
                EXPECT_FALSE(fs::exists("/base.dim") || fs::exists("/erreur.tmp")) << what << ": written at /";
            }
        }
    }
}

}  // namespace
