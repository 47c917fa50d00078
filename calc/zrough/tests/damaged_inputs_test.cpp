// zrough run as a process on the example work zone with each input file damaged in turn. One property
// per case: the run stops with its marker left and a message that names the file, or the toolpath is
// the undamaged run's byte for byte; never a non-finite number in an output, a work-zone input changed
// otherwise than the undamaged run changes it, or a file outside the run's directories.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <regex>
#include <set>

#include "testkit/damage.h"
#include "testkit/facetbase.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::Damage;
using testkit::NumberAt;

struct Input {
    const char* file;     // under the run's root
    NumberAt number;      // where the number damages go: a value that has a range
    bool minus_one_bad;   // -1 lies outside that range
};

// The inputs of the example; a piece file and a level section of the first level and of a later one.
const Input kInputs[] = {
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

const Damage kDamages[] = {Damage::missing,   Damage::empty, Damage::cut_in_half, Damage::cut_at_record,   Damage::byte_flipped,
                           Damage::random_bytes, Damage::huge, Damage::minus_one, Damage::nan,
                           Damage::twenty_digits, Damage::long_line, Damage::crlf};

bool is_output(const std::string& name) {
    return name.ends_with(".res") || name == "tmp/journal.tmp" || name == "tmp/list.tmp";
}

class DamagedInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        baseline_dir_ = new testkit::TempDir;
        testkit::ExampleRun run{baseline_dir_->str()};
        testkit::lay_out_example(run, "zrough");
        auto r = testkit::run_example(run, "calc/zrough/zrough");
        ASSERT_FALSE(fs::exists(run.path("tmp/erreur.tmp"))) << r.output;
        after_ = new std::map<std::string, std::string>(testkit::files_of(run));
    }
    static void TearDownTestSuite() {
        delete baseline_dir_;
        delete after_;
    }
    static testkit::TempDir* baseline_dir_;
    static std::map<std::string, std::string>* after_;   // and after its undamaged run
};
testkit::TempDir* DamagedInputs::baseline_dir_ = nullptr;
std::map<std::string, std::string>* DamagedInputs::after_ = nullptr;

TEST_F(DamagedInputs, StopNamingTheFileOrGiveTheSameToolpath) {
    const std::regex non_finite("(^|[^A-Za-z])[-+]?(inf|nan)([^A-Za-z]|$)", std::regex::icase);
    for (const Input& in : kInputs) {
        for (Damage d : kDamages) {
            if (d == Damage::minus_one && !in.minus_one_bad) continue;
            testkit::TempDir dir;
            testkit::ExampleRun run{dir.str()};
            testkit::lay_out_example(run, "zrough");
            if (!testkit::damage_file(run.path(in.file), d, in.number)) continue;
            const std::string what = std::string(in.file) + " " + testkit::damage_name(d);
            const auto damaged = testkit::files_of(run);
            const auto r = testkit::run_example(run, "calc/zrough/zrough");
            const auto files = testkit::files_of(run);
            EXPECT_EQ(r.exit_code, 0) << what;
            const std::string name = fs::path(in.file).filename().string();
            if (files.count("tmp/erreur.tmp")) {
                const std::string report = files.count("tmp/tvkerror.prg") ? files.at("tmp/tvkerror.prg") : "";
                EXPECT_NE(report.find(name), std::string::npos) << what << ": the error report does not name the file\n"
                                                                << r.output;
                EXPECT_NE(r.output.find(name), std::string::npos) << what;
                // The example has no earlier result: a stop leaves none, not a partial one.
                EXPECT_FALSE(files.count("zone/outil7.res")) << what << ": a partial result";
                // Nor a journal that describes a result it did not write.
                for (const auto& [file, bytes] : files) {
                    if (file.rfind("zone/", 0) != 0) continue;
                    EXPECT_TRUE(damaged.count(file) && damaged.at(file) == bytes)
                        << what << ": a stopped run changed the work zone's " << file;
                }
            } else {
                ASSERT_TRUE(files.count("zone/outil7.res")) << what << r.output;
                EXPECT_EQ(files.at("zone/outil7.res"), after_->at("zone/outil7.res"))
                    << what << ": a different toolpath reported as done\n" << r.output;
            }
            for (const auto& [file, bytes] : files) {
                if (is_output(file)) {
                    EXPECT_FALSE(std::regex_search(bytes, non_finite)) << what << ": " << file << "\n" << bytes.substr(0, 2000);
                }
                const bool in_dirs = file == "zone" || file == "tmp" || file.rfind("zone/", 0) == 0 || file.rfind("tmp/", 0) == 0;
                EXPECT_TRUE(in_dirs) << what << ": " << file << " written outside the run's directories";
                EXPECT_FALSE(file.ends_with(".new")) << what << ": " << file << " left behind";
            }
            for (const auto& [file, bytes] : damaged) {
                if (file.rfind("zone/", 0) != 0 || !files.count(file)) continue;
                const bool kept = files.at(file) == bytes;
                // What a readable value gives: the undamaged run's write-back.
                const bool as_undamaged = after_->count(file) && files.at(file) == after_->at(file);
                EXPECT_TRUE(kept || as_undamaged) << what << ": the work-zone input " << file << " was changed to\n"
                                                  << files.at(file).substr(0, 200);
            }
        }
    }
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
