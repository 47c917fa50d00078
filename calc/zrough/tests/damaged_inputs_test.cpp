// zrough run as a process on the example work zone with each input file damaged in turn. One property
// per case: the run stops with its marker left and a message that names the file, or the toolpath is
// the undamaged run's byte for byte; never a non-finite number in an output, a work-zone input changed
// otherwise than the undamaged run changes it, or a file outside the run's directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "testkit/damage.h"
#include "testkit/facetbase.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;

// The inputs of the example; a piece file and a level section of the first level and of a later one.
const testkit::DamagedInput kInputs[] = {
    {"tmp/outil.par", {.line = 18}, true},
    {"tmp/level.tmp", {.line = 2}, true},
    {"tmp/opt02", {.token = 4}, true},
    {"tmp/optimiz.tmp", {.binary = true, .record = 2, .item = 1, .integer = true}, true},
    {"tmp/percage.tmp", {.binary = true, .item = 1, .integer = true}, true},
    {"tmp/niv1.tmp", {.binary = true, .item = 1}, false},
    {"tmp/niv3.tmp", {.binary = true, .record = 4, .item = 2}, false},
    {"tmp/pm1.1", {.binary = true, .record = 2, .item = 1}, false},
    {"tmp/pm3.1", {.binary = true, .record = 5, .item = 2}, false},
    {"zone/outil7.zma", {}, true},
};

const testkit::DamagedRuns kRuns{
    .lay_out = [](const testkit::ExampleRun& run) { testkit::lay_out_example(run, "zrough"); },
    .run = [](const testkit::ExampleRun& run) { return testkit::run_example(run, "calc/zrough/zrough"); },
    .results = {"zone/outil7.res"},
    .is_output = [](const std::string& name) {
        return name.ends_with(".res") || name == "tmp/journal.tmp" || name == "tmp/list.tmp";
    },
};

class DamagedInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { after_ = new std::map<std::string, std::string>(testkit::undamaged_run(kRuns)); }
    static void TearDownTestSuite() { delete after_; }
    static std::map<std::string, std::string>* after_;   // after the undamaged run
};
std::map<std::string, std::string>* DamagedInputs::after_ = nullptr;

TEST_F(DamagedInputs, StopNamingTheFileOrGiveTheSameToolpath) {
    for (const testkit::DamagedInput& in : kInputs)
        for (const std::string& fault : testkit::damaged_run_faults(kRuns, in, *after_)) ADD_FAILURE() << fault;
}

// The run's directories as a user sets them: with blanks in their names the run is the same; an empty
// or missing temporary directory is refused before anything is written, with a non-zero exit code
// where no marker can be left.
TEST_F(DamagedInputs, TheRunsDirectories) {
    testkit::TempDir dir;
    testkit::ExampleRun blanks{dir.str(), "inst all", "work zone", "tmp dir"};
    testkit::lay_out_example(blanks, "zrough");
    auto r = testkit::run_example(blanks, "calc/zrough/zrough");
    ASSERT_FALSE(fs::exists(blanks.path("tmp dir/erreur.tmp"))) << r.output;
    EXPECT_EQ(testkit::read_file(blanks.path("work zone/outil7.res")), after_->at("zone/outil7.res"));
    EXPECT_EQ(testkit::read_file(blanks.path("tmp dir/journal.tmp")), after_->at("tmp/journal.tmp"));

    for (const std::string& tmp : {std::string(), dir.file("not there")}) {
        testkit::TempDir other;
        testkit::ExampleRun run{other.str()};
        testkit::lay_out_example(run, "zrough");
        const auto before = testkit::files_of(run);
        auto p = testkit::run_program(testkit::built_program("calc/zrough/zrough"), {}, run.path(run.zone),
                                      {{"TVKHOME", run.path(run.install)}, {"TVKZONE", run.path(run.zone)},
                                       {"TVKTMPDIR", tmp}, {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt},
                                       {"ENVPATH", std::nullopt}});
        EXPECT_NE(p.exit_code, 0) << "TVKTMPDIR=\"" << tmp << "\"\n" << p.output;
        EXPECT_EQ(testkit::files_of(run), before) << "TVKTMPDIR=\"" << tmp << "\"";
        EXPECT_FALSE(fs::exists(tmp));
    }
}

// A part base in the work zone whose face holds a value that is not a coordinate stops the run naming
// base.res; the same part base undamaged gives a toolpath.
TEST_F(DamagedInputs, ADamagedPartBaseStopsTheRun) {
    for (bool damaged : {false, true}) {
        testkit::TempDir dir;
        testkit::ExampleRun run{dir.str()};
        testkit::lay_out_example(run, "zrough");
        testkit::FacetBase base;
        base.add().faces.push_back(testkit::horizontal_rectangle(-500, -400, -500, -400, 0));
        if (damaged) base.entries[0].faces[0].points[2].z = std::numeric_limits<float>::quiet_NaN();
        base.write(run.path(run.zone));
        const auto r = testkit::run_example(run, "calc/zrough/zrough");
        EXPECT_EQ(fs::exists(run.path("tmp/erreur.tmp")), damaged) << r.output;
        EXPECT_EQ(fs::exists(run.path("zone/outil7.res")), !damaged) << r.output;
        if (damaged) {
            EXPECT_NE(r.output.find("base.res, record"), std::string::npos) << r.output;
        }
    }
}

}  // namespace
