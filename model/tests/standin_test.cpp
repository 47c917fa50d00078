// The interpreter stand-ins of the tests of running computations record what the model reads back:
// zwzrun calculated, zwzfail in error, zwzslow executing until its go file says how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "model/status.h"
#include "model/tpdetails.h"
#include "testkit/install.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace {

TEST(InterpreterStandIns, RecordTheOutcomeTheirNameAndGoFileGive) {
    struct Case {
        const char* program;
        const char* go_file;  // written before the run, "" for none
        const char* go_text;
        int status;
        int calc, pp;  // the states then read back for toolpath 3
    } cases[] = {
        {"zwzrun", "", "", 0, WS_CALCULATED, WS_CALCULATED},
        {"zwzfail", "", "", 1, WS_CALCERROR, WS_CALCERROR},
        {"zwzslow", "zwzslow.go", "", 0, WS_CALCULATED, WS_CALCULATED},
        {"zwzslow", "zwzslow3.go", "error\n", 1, WS_CALCERROR, WS_CALCERROR},
    };
    for (const Case& c : cases) {
        testkit::InstallTree install;
        testkit::TempDir zone;
        testkit::ScopedEnv tvkzone("TVKZONE", zone.str().c_str());
        if (*c.go_file) zone.write(c.go_file, c.go_text);
        const std::string program = testkit::built_program(std::string("model/") + c.program);
        EXPECT_EQ(testkit::run_program(program, {"zrough", "3"}, zone.str(), {}).exit_code, c.status) << c.program;
        EXPECT_EQ(testkit::run_program(program, {"isopost", "3", "iso.dat"}, zone.str(), {}).exit_code, c.status);
        testkit::FreshState fresh;
        ZM_TOOLPATH_DETAILS details;
        details.SetFileNumber(3);
        EXPECT_EQ(details.ReadState(TP_STATE::CALC), c.calc) << c.program << " " << c.go_file;
        EXPECT_EQ(details.ReadState(TP_STATE::POST_PROCESS), c.pp) << c.program << " " << c.go_file;
        EXPECT_EQ(testkit::read_file(zone.file("zwzrun.log")), "zrough|3\nisopost|3|iso.dat\n");
        // The waiting one names its process for the cancel tests, once per operation.
        const std::string pids = std::string(c.program) == "zwzslow" ? testkit::read_file(zone.file("zwzslow.pid")) : "";
        EXPECT_EQ(std::count(pids.begin(), pids.end(), '\n'), std::string(c.program) == "zwzslow" ? 2 : 0);
    }
}

}  // namespace
