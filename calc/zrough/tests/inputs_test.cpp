/*
 * Feeds the readers of the run's input files with files written into a test zone, and checks both
 * the values they return and the text they leave when they stop. A stop arrives as
 * tvk::ProgramStop, and its message is read back from the error report in the zone's temporary
 * directory. Within a test the order matters, since a later write replaces the file the earlier
 * calls read.
 */
#include <gtest/gtest.h>

#include <functional>

#include "calc/lib/chtexg.h"
#include "calc/zrough/run_detail.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/recstream.h"

namespace {

using namespace zrough::detail;

struct RunInputs : ::testing::Test {
    testkit::CalcZone zone;
    void TearDown() override { calc::reset_text_tables(); }
    // The message the call stopped with, as the error report holds it; empty when it did not stop.
    std::string stop_message(const std::function<void()>& call) {
        try {
            call();
        } catch (const tvk::ProgramStop&) {
            return testkit::read_file(zone.tmp_file("tvkerror.prg"));
        }
        return {};
    }
};

TEST_F(RunInputs, MissingAndCorruptInputsStopWithTheirMessage) {
    // These three calls must come before any write: they need the zone without its input files.
    EXPECT_NE(stop_message([] { read_option_step(); }).find("opt02 ???"), std::string::npos);
    EXPECT_NE(stop_message([] { read_level_table(); }).find("level.tmp ???"), std::string::npos);
    EXPECT_NE(stop_message([] { read_zone_plunge_points(); }).find("percage.tmp ???"), std::string::npos);

    testkit::write_file(zone.tmp_file("level.tmp"), "1 20.0\n1001 10.0\n");
    EXPECT_NE(stop_message([] { read_level_table(); }).find("level number 1001"), std::string::npos);

    auto percage = [&](int n) {
        testkit::write_file(zone.tmp_file("percage.tmp"),
                            testkit::record_stream_bytes({testkit::StreamRecord().i32(n).f32(0).f32(0).f32(4).f32(5).f32(6)}));
    };
    percage(1000);
    EXPECT_NE(stop_message([] { read_zone_plunge_points(); }).find("nb > 1000"), std::string::npos);
    percage(-1);
    EXPECT_NE(stop_message([] { read_zone_plunge_points(); }).find("zone number -1"), std::string::npos);
    // 999 is the highest number accepted, as 1000 stopped above. The point takes the record's
    // third and fourth reals, 4 and 5, and its z is 0, not the 6 that follows.
    percage(999);
    EXPECT_EQ(read_zone_plunge_points()[999], (calc::Point{4, 5, 0}));
}

TEST_F(RunInputs, FilesReadToTheirLimits) {
    testkit::write_file(zone.tmp_file("opt02"), "0.0 0 0\r\n 4.5\r\n");
    EXPECT_FLOAT_EQ(read_option_step(), 4.5f);
    testkit::write_file(zone.tmp_file("level.tmp"), "1 20.0\n2 18.5\r\n\n3 17");
    LevelTable t = read_level_table();
    EXPECT_EQ(t.last_level, 3);
    EXPECT_FLOAT_EQ(t.z[1], 18.5f);
    EXPECT_FLOAT_EQ(t.last_z, 17.0f);
    // Level n sits at index n - 1, so z[1] above is level 2, and known[3] belongs to a level 4
    // that the file does not have.
    EXPECT_FALSE(t.known[3]);
    // A record that does not read is a damaged table, not its end.
    testkit::write_file(zone.tmp_file("level.tmp"), "1 20.0\n2 18.5\n3 17\nx\n4 1.0\n");
    EXPECT_THROW(read_level_table(), tvk::ProgramStop);

    std::string per;
    for (int i = 0; i < 600; ++i) per += std::to_string(i) + " 1 0\n";
    testkit::write_file(zone.zone_file("outil7.per"), per);
    auto drills = read_drill_points(7);
    // Of the 600 points written the first 500 are kept and the rest dropped without a stop, so the
    // last one held is number 499.
    ASSERT_EQ(drills.size(), 500u);
    EXPECT_FLOAT_EQ(drills[499].x, 499.0f);
    EXPECT_EQ(read_reference_points(), (std::vector<calc::Point>{{99999, 99999, 0}}));
}

TEST_F(RunInputs, JournalSummary) {
    JournalFigures f{20.0f, 10.3f, 30.0f, 1.9f, true, 1.0f};
    auto lines = journal_summary(f);
    ASSERT_EQ(lines.size(), 11u);
    // 25 characters of label and a value 9 wide with two decimals make the 34.
    EXPECT_EQ(lines[5].size(), 34u);
    EXPECT_EQ(lines[5].substr(25), "    20.00");
    EXPECT_EQ(lines[7].substr(25), "    30.00");
    EXPECT_EQ(lines[8].substr(25), "     1.90");
    f.with_step = false;
    EXPECT_EQ(journal_summary(f).size(), 10u);
}

}  // namespace
