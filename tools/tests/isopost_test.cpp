#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/wsystem.h"
#include "testkit/install.h"
#include "testkit/parfile.h"
#include "testkit/testkit.h"

namespace {

struct IsoPost : testing::Test {
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{testkit::binary_dir() + "/tools/isopost"};
        argv.insert(argv.end(), args.begin(), args.end());
        return tvk::run_and_wait(argv);
    }
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv tvkzone{"TVKZONE", (zone.str() + "/").c_str()};
};

// The result file holds the reference point of the tool, its tip plus the corner radius; the G-code
// the tip, with a header that says what it holds.
TEST_F(IsoPost, TurnsAResultFileIntoGCodeAtTheToolTip) {
    testkit::ParFile()
        .value(3, 1.5f)
        .value(4, 5.0f)
        .value(23, 800.0f)
        .value(24, 250.0f)
        .text(65, "block (2).stl, inch, y up")
        .text(67, "bull nose D10.000 R1.500")
        .write(zone.file("outil5.par"));
    zone.write("outil5.res",
               "6.0 1 0 0\n"
               "0 0 50 -1001\n"
               "10 0 5 -1002\n"
               "10 0 -1 -1003\r\n"
               "20 0 -1 -1003\n"
               "99999 99999 99999 -1004\n"
               "20 0 50 -1001\n");
    ASSERT_EQ(run({"5", "iso.dat"}), 0);
    EXPECT_EQ(testkit::read_file(zone.file("outil5.iso")),
              "%\nO5 (iso.dat)\n"
              "(PART block [2].stl, inch, y up)\n"
              "(TOOL bull nose D10.000 R1.500, DIAMETER 10.000 CORNER 1.500)\n"
              "(UNITS MM)\n"
              "(ZERO: THE WORK ZONE'S ORIGIN; Z AT THE TOOL TIP, THE RESULT FILE'S HEIGHT LESS 1.500)\n"
              "G21 G90 G17\n"
              "G0 X0.000 Y0.000 Z48.500\n"
              "G1 X10.000 Y0.000 Z3.500 F250.000\n"
              "G1 X10.000 Y0.000 Z-2.500 F800.000\n"
              "G1 X20.000 Y0.000 Z-2.500\n"
              "G0 X20.000 Y0.000 Z48.500\n"
              "M30\n%\n");
}

TEST_F(IsoPost, StopsOnWhatItCannotRead) {
    testkit::ParFile().value(23, 800.0f).value(24, 250.0f).write(zone.file("outil5.par"));
    zone.write("outil5.res", "6.0 1 0 0\n0 0 nan -1001\n");
    EXPECT_EQ(run({"5"}), 1);
    zone.write("outil5.res", "6.0 1 0 0\n0 0 1 -7\n");
    EXPECT_EQ(run({"5"}), 1);
    EXPECT_FALSE(std::filesystem::exists(zone.file("outil5.iso"))) << "nothing half written";
    testkit::ParFile().write(zone.file("outil6.par"));
    zone.write("outil6.res", "6.0 1 0 0\n");
    EXPECT_EQ(run({"6"}), 1) << "no feeds";
    testkit::ParFile().value(23, 800.0f).value(24, 250.0f).value(3, 4.0f).value(4, 3.0f).write(zone.file("outil7.par"));
    zone.write("outil7.res", "6.0 1 0 0\n");
    EXPECT_EQ(run({"7"}), 1) << "a corner larger than the tool";
    EXPECT_EQ(run({"x5"}), 1);
}

}  // namespace
