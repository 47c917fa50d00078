// plungemill run as a process after zrough on the example work zone, with each of its inputs damaged
// in turn (the harness of testkit/damage.h): it stops naming the file, leaving no result and the zone
// as it was, or it gives the undamaged run's toolpath byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/damage.h"
#include "testkit/recstream.h"
#include "testkit/testkit.h"

namespace {

namespace fs = std::filesystem;
using testkit::DamagedInput;

// The roughing result of the example and what the plunge operation brings (its parameter file, the
// part base of the stock box 0..60 x 0..40 x 10..20, the cell size), made once.
const testkit::ExampleRun& roughed() {
    static testkit::TempDir dir;
    static const testkit::ExampleRun run = [] {
        testkit::ExampleRun r{dir.str()};
        testkit::lay_out_example(r, "zrough");
        const auto rough = testkit::run_example(r, "calc/zrough/zrough");
        EXPECT_FALSE(fs::exists(r.path("tmp/erreur.tmp"))) << rough.output;
        const fs::path plunge = fs::path(testkit::source_dir()) / "examples" / "plungemill";
        for (const auto& e : fs::directory_iterator(plunge / "zone"))
            fs::copy_file(e.path(), r.path("zone/" + e.path().filename().string()), fs::copy_options::overwrite_existing);
        fs::copy_file(plunge / "tmp" / "outil.par", r.path("tmp/outil.par"), fs::copy_options::overwrite_existing);
        testkit::write_file(r.path("tmp/step.dat"), "0.5\n");  // the cell size the run takes without it
        return r;
    }();
    return run;
}

// Stock sections over the stock box at its top, every 10 in x and in y, with their marker.
void write_stock_sections(const testkit::ExampleRun& run) {
    auto bytes = [](bool along_x) {
        std::vector<testkit::StreamRecord> records{testkit::StreamRecord().f32(0.0f).i32(0)};
        for (float c = 0.0f; c <= (along_x ? 40.0f : 60.0f); c += 10.0f) {
            for (float t = 0.0f; t <= (along_x ? 60.0f : 40.0f); t += 20.0f)
                records.push_back(along_x ? testkit::StreamRecord().f32(t).f32(c).f32(20.0f)
                                          : testkit::StreamRecord().f32(c).f32(t).f32(20.0f));
            records.push_back(testkit::StreamRecord().f32(99999.0f).f32(99999.0f).f32(99999.0f));
        }
        return testkit::record_stream_bytes(records);
    };
    testkit::write_file(run.path("tmp/brx.res"), bytes(true));
    testkit::write_file(run.path("tmp/bry.res"), bytes(false));
    testkit::write_file(run.path("zone/brutx.bin"), "");
}

bool is_output(const std::string& name) { return name == "zone/plungemill.res"; }

// With the stock top as its argument, and from the stock sections.
const testkit::DamagedRuns kFromTop{
    .lay_out = [](const testkit::ExampleRun& run) { testkit::copy_run(roughed(), run); },
    .run = [](const testkit::ExampleRun& run) { return testkit::run_example(run, "programs/plungemill/plungemill", {"20"}); },
    .results = {"zone/plungemill.res"},
    .is_output = is_output,
};
const testkit::DamagedRuns kFromSections{
    .lay_out =
        [](const testkit::ExampleRun& run) {
            testkit::copy_run(roughed(), run);
            write_stock_sections(run);
        },
    .run = [](const testkit::ExampleRun& run) { return testkit::run_example(run, "programs/plungemill/plungemill"); },
    .results = {"zone/plungemill.res"},
    .is_output = is_output,
};

const testkit::DamagedCase kCases[] = {
    {&kFromTop, {"tmp/outil.par", {.line = 108}, true}},
    {&kFromTop, {"tmp/outil.par", {.line = 4}, true, true}},
    {&kFromTop, {"tmp/step.dat", {.line = 1}, true}},
    {&kFromTop, {"zone/outil7.res", {.line = 3, .token = 3}, false}},
    {&kFromTop, {"zone/basevisu.bas", {.offset = 334}, false}},
    {&kFromTop, {"zone/basepart.bas", {.offset = 294 + 9 * 48 + 7 * 4}, true}},
    {&kFromSections, {"tmp/brx.res", {.binary = true, .record = 3, .item = 3}, false}},
    {&kFromSections, {"tmp/bry.res", {.binary = true, .record = 1, .item = 1}, false}},
};

class PlungemillDamagedInputs : public ::testing::TestWithParam<testkit::DamagedCase> {};

TEST_P(PlungemillDamagedInputs, StopNamingTheFileOrGiveTheSameToolpath) {
    for (const std::string& fault : testkit::damaged_case_faults(GetParam())) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Plungemill, PlungemillDamagedInputs, ::testing::ValuesIn(kCases), testkit::damaged_case_name);

}  // namespace
