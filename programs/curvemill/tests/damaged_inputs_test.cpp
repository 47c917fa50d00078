// curvemill run as a process on the example curve toolpath, with each of its inputs damaged in turn
// (the harness of testkit/damage.h): it stops naming the file, leaving no result and the zone as it
// was, or it gives the undamaged run's toolpath byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testkit/recstream.h"
#include "testkit/damage.h"
#include "testkit/testkit.h"

namespace {

using testkit::DamagedInput;

bool is_output(const std::string& name) {
    return name == "zone/outil7.res" || name.ends_with(".dat") || name == "tmp/journal" || name == "tmp/outil.poi";
}

// The example: a polyline, an arc at scale 2 and a NURBS, type 712.
const testkit::DamagedRuns kExample{
    .lay_out = [](const testkit::ExampleRun& run) { testkit::lay_out_example(run, "curvemill"); },
    .run = [](const testkit::ExampleRun& run) { return testkit::run_example(run, "programs/curvemill/curvemill"); },
    .results = {"zone/outil7.res"},
    .is_output = is_output,
};
// The same curves clipped to a limit file round them (type 710, value 40 = 1), with drill points.
const testkit::DamagedRuns kLimited{
    .lay_out =
        [](const testkit::ExampleRun& run) {
            testkit::lay_out_example(run, "curvemill");
            for (auto [line, value] : {std::pair{28, "710.00000"}, std::pair{40, "1.00000"}})
                ASSERT_TRUE(testkit::replace_file_word(run.path("tmp/outil.par"), {.line = line}, value));
            testkit::write_point_stream(run.path("zone/outil7.bin"),
                                        {{-50, -50, 0}, {80, -50, 0}, {80, 80, 0}, {-50, 80, 0}, {-50, -50, 0}});
            testkit::write_file(run.path("zone/outil7.per"), "1 2 0\n3 4 0\n");
        },
    .run = kExample.run,
    .results = {"zone/outil7.res"},
    .is_output = is_output,
};

const testkit::DamagedCase kCases[] = {
    {&kExample, {"tmp/outil.par", {.line = 4}, true}},
    {&kExample, {"tmp/outil.par", {.line = 28}, true, true}},
    {&kExample, {"tmp/outil.par", {.line = 37}, true, true}},
    {&kExample, {"zone/outil7.cur", {.line = 2, .token = 1}, false}},
    {&kExample, {"zone/outil7.cur", {.line = 1, .token = 1}, true, true}},
    {&kExample, {"zone/outil7.cur", {.line = 9, .token = 1}, true, true}},
    {&kLimited, {"zone/outil7.bin", {.binary = true, .record = 2, .item = 1}, false}},
    {&kLimited, {"zone/outil7.per", {.line = 1, .token = 1}, false}},
    {&kLimited, {"tmp/outil.par", {.line = 40}, false, true}},
};

class CurvemillDamagedInputs : public ::testing::TestWithParam<testkit::DamagedCase> {};

TEST_P(CurvemillDamagedInputs, StopNamingTheFileOrGiveTheSameToolpath) {
    for (const std::string& fault : testkit::damaged_case_faults(GetParam())) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Curvemill, CurvemillDamagedInputs, ::testing::ValuesIn(kCases), testkit::damaged_case_name);

}  // namespace
