/*
 * Runs isopost as a separate process on small hand-written parameter and result files, then checks
 * its exit code, the G-code text and what it recorded in the zone. The fixture gives each test its
 * own zone and points TVKZONE at it, so the child process and the model calls made here work on
 * the same files. A test first writes the outil files, then runs the program, and only then reads
 * back the state or the posted name. Refused input has to give exit code 1, and where the state is
 * read after a refusal it has to be an error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/wsystem.h"
#include "model/cfgdbase.h"
#include "model/ppcomp.h"
#include "model/status.h"
#include "model/tpdetails.h"
#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/parfile.h"
#include "testkit/testkit.h"

namespace {

// Member order matters: tvkzone is built from zone.str(), so zone has to be declared before it.
struct IsoPost : testing::Test {
    int run(const std::vector<std::string>& args) {
        std::vector<std::string> argv{testkit::binary_dir() + "/tools/isopost"};
        argv.insert(argv.end(), args.begin(), args.end());
        return tvk::run_and_wait(argv);
    }
    // The post-processing state the model reads back.
    int state(int number) {
        // The state was written by another process, so it is read back through a details object
        // made for this call.
        testkit::FreshState fresh;
        ZM_TOOLPATH_DETAILS details;
        details.SetFileNumber(number);
        return details.ReadState(TP_STATE::POST_PROCESS);
    }
    // The least a toolpath needs to be posted: value 23 comes out as the F word of -1003 moves,
    // value 24 as that of -1002 moves.
    void feeds(const std::string& number) {
        testkit::ParFile().value(23, 800.0f).value(24, 250.0f).write(zone.file("outil" + number + ".par"));
    }
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv tvkzone{"TVKZONE", (zone.str() + "/").c_str()};
    testkit::CaptureReports reports;
};

// The result file holds the reference point of the tool, its tip plus the corner radius; the G-code
// the tip, with a header that says what it holds.
TEST_F(IsoPost, TurnsAResultFileIntoGCodeAtTheToolTip) {
    // Value 3 is the corner radius and value 4 the tool's radius, so 5.0 gives DIAMETER 10.000 in
    // the header. The parentheses in text 65 come out as brackets, since a closing one would end
    // the G-code comment early.
    testkit::ParFile()
        .value(3, 1.5f)
        .value(4, 5.0f)
        .value(23, 800.0f)
        .value(24, 250.0f)
        .text(65, "block (2).stl, inch, y up")
        .text(67, "bull nose D10.000 R1.500")
        .write(zone.file("outil5.par"));
    // Code -1001 becomes G0, -1002 and -1003 become G1, and the -1004 separator gives no line.
    // Each height loses the 1.5 corner radius: 50 gives 48.500 and -1 gives -2.500. F is written
    // only when the feed changes, and one line ends in CR LF to show that it reads the same.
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
    EXPECT_EQ(state(5), WS_CALCULATED);
    char posted[256] = "";
    EXPECT_GT(zone_toolpath_record_read(5, 0, 36, posted, sizeof posted), 0);
    EXPECT_STREQ(posted, "outil5.iso");
}

// An output directory named absolute is recorded so; a sub-toolpath is posted by its number text.
TEST_F(IsoPost, WritesIntoTheOutputDirectory) {
    testkit::TempDir out;
    zone.write("environ.cfg", "[var]\nTVKDATAOUT = " + out.str() + "\n");
    feeds("5.1");
    zone.write("outil5.1.res", "6.0 1 0 0\n0 0 50 -1001\n");
    ASSERT_EQ(run({"5.1", "iso.dat"}), 0);
    // Files keep the text 5.1, while the O word, the record and the state use 10005, which is 1 *
    // 10000 + 5.
    EXPECT_NE(testkit::read_file(out.file("outil5.1.iso")).find("%\nO10005 (iso.dat)\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(zone.file("outil5.1.iso")));
    char posted[256] = "";
    EXPECT_GT(zone_toolpath_record_read(10005, 0, 36, posted, sizeof posted), 0);
    EXPECT_EQ(std::string(posted), out.file("outil5.1.iso"));
    EXPECT_EQ(state(10005), WS_CALCULATED);
    // The run before left the state calculated, so the error read below can only come from this
    // failed run.
    std::filesystem::remove_all(out.path());
    EXPECT_EQ(run({"5.1", "iso.dat"}), 1) << "no output directory";
    EXPECT_EQ(state(10005), WS_CALCERROR);
}

// A composite record that would write outside the output directory, or names another
// post-processor, is refused and its state is an error.
TEST_F(IsoPost, RefusesACompositeItCannotPost) {
    ASSERT_EQ(zcfg_dbase().Load("menu97.cfg"), 0);
    ZMPP_LIST installed;
    ASSERT_EQ(installed.Load(), 0);
    feeds("1");
    zone.write("outil1.res", "6.0 1 0 0\n0 0 50 -1001\n");
    // Each row spoils one thing in an otherwise good record: a name that climbs out, an empty
    // name, another post-processor, a list with a stray word, a list with no number.
    struct Case {
        const char* list;
        const char* name;
        const char* post_processor;
    } cases[] = {
        {"1", "../out", "isopost"}, {"1", "", "isopost"}, {"1", "out", "otherpost"}, {"1 x", "out", "isopost"},
        {",", "out", "isopost"},
    };
    for (const Case& c : cases) {
        PPCOMP_INFO info;
        // The setters accept these values, so the refusal has to come from isopost itself.
        ASSERT_EQ(info.SetToolpathList(c.list), 0);
        ASSERT_EQ(info.SetName(c.name), 0);
        const ZMPP_ENTRY entry(c.post_processor, "", "iso.dat");
        info.SetPpEntry(&entry);
        info.Write(1, installed);
        EXPECT_EQ(run({"-c", "1", "iso.dat"}), 1) << c.name << " " << c.post_processor;
        EXPECT_EQ(PPCOMP_INFO::ReadState(1), WS_CALCERROR) << c.name;
        // Reset, so that an error left by this case can't pass for the next one's.
        PPCOMP_INFO::StoreState(1, WS_TOCALCULATE);
    }
    // Where "../out" would have landed; the line after covers the names that stay inside the zone.
    EXPECT_FALSE(std::filesystem::exists(zone.path().parent_path() / "out.iso"));
    EXPECT_FALSE(std::filesystem::exists(zone.file("out.iso")));
}

TEST_F(IsoPost, StopsOnWhatItCannotRead) {
    testkit::ParFile().value(23, 800.0f).value(24, 250.0f).write(zone.file("outil5.par"));
    zone.write("outil5.res", "6.0 1 0 0\n0 0 nan -1001\n");
    EXPECT_EQ(run({"5"}), 1);
    // A well-formed position with a move code that isopost doesn't know.
    zone.write("outil5.res", "6.0 1 0 0\n0 0 1 -7\n");
    EXPECT_EQ(run({"5"}), 1);
    EXPECT_FALSE(std::filesystem::exists(zone.file("outil5.iso"))) << "nothing half written";
    EXPECT_EQ(state(5), WS_CALCERROR);
    testkit::ParFile().write(zone.file("outil6.par"));
    zone.write("outil6.res", "6.0 1 0 0\n");
    EXPECT_EQ(run({"6"}), 1) << "no feeds";
    // Corner radius 4 against a tool radius of 3.
    testkit::ParFile().value(23, 800.0f).value(24, 250.0f).value(3, 4.0f).value(4, 3.0f).write(zone.file("outil7.par"));
    zone.write("outil7.res", "6.0 1 0 0\n");
    EXPECT_EQ(run({"7"}), 1) << "a corner larger than the tool";
    EXPECT_EQ(run({"x5"}), 1);
}

}  // namespace
