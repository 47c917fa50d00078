/*
 * Checks the text of result files by writing them through numbered units into a test zone and
 * comparing them once the unit is closed. Creating a file writes a header line, each ecores call
 * adds a position with its code, and the read routines return both in that order. A failed write
 * raises tvk::ProgramStop and leaves lines on the captured console, while an unreadable header
 * comes back as -1.
 */
#include "calc/lib/outilres.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/testkit.h"

namespace {

using calc::ecores;

class ResultFiles : public ::testing::Test {
protected:
    testkit::CalcZone zone;
};

TEST_F(ResultFiles, ColumnsOfEveryLineLayout) {
    const std::string path = zone.zone_file("outil12.res");
    // The blanks after the path are dropped: the text is read back below under the path without
    // them.
    calc::crfres(7, path + "  ", 0, 5.0f);
    ecores(7, 1.5f, -2.25f, 10.0f, calc::kRapidMove);
    ecores(7, 0.5f, -0.125f, 0.0f, calc::kApproachMove);
    ecores(7, 89999.0f, -9999.5f, 89999.0f, calc::kCutMove);
    // One coordinate at -10000 puts the whole line into two decimals, because -10000.000 would
    // fill all ten columns; -9999.500 above takes nine and leaves a separating blank. A z of 90000
    // does the same.
    ecores(7, -10000.0f, 0.0f, 0.0f, calc::kCutMove);
    ecores(7, 0.0f, -10000.0f, 0.0f, calc::kCutMove);
    ecores(7, 0.0f, 0.0f, -10000.0f, calc::kCutMove);
    ecores(7, 1.0f, 2.0f, 90000.0f, calc::kCutMove);
    ecores(7, 99999.0f, 99999.0f, 99999.0f, calc::kSeparator);
    ASSERT_EQ(tvk::unit_close(7), 0);
    EXPECT_EQ(testkit::read_file(path),
              "      5.00         0         0     0\n"
              "     1.500    -2.250    10.000 -1001\n"
              "     0.500    -0.125     0.000 -1002\n"
              " 89999.000 -9999.500 89999.000 -1003\n"
              " -10000.00      0.00      0.00 -1003\n"
              "      0.00 -10000.00      0.00 -1003\n"
              "      0.00      0.00 -10000.00 -1003\n"
              "      1.00      2.00  90000.00 -1003\n"
              "  99999.00  99999.00  99999.00 -1004\n");
}

TEST_F(ResultFiles, ValuesTooWideStaySeparated) {
    const std::string path = zone.zone_file("wide.res");
    calc::crfres(3, path, 1234567890, 12345678.0f);
    // A large x or y alone does not select two decimals: with z at 5 this line keeps three, and y,
    // eleven characters long, pushes the columns to its right.
    ecores(3, 123456.789f, 1234567.5f, 5.0f, calc::kCutMove);
    // Here x is below -10000, so two decimals apply, and the seven-digit code overruns its six
    // columns.
    ecores(3, -123456.5f, -1.0e9f, 5.0f, -1234567);
    ASSERT_EQ(tvk::unit_close(3), 0);
    const std::string text = testkit::read_file(path);
    EXPECT_EQ(text.find('*'), std::string::npos);
    EXPECT_EQ(text,
              " 12345678.00 1234567890         0     0\n"
              "123456.789 1234567.500     5.000 -1003\n"  // the first field may fill its columns
              "-123456.50 -1000000000.00      5.00 -1234567\n");
    testkit::ResultFile file = testkit::read_result_file(path);
    EXPECT_EQ(file.header_int, 1234567890);
    ASSERT_EQ(file.positions.size(), 2u);
    // Exact comparison works because 1234567.5 and -1.0e9 are both representable as floats and
    // were printed with all their digits.
    EXPECT_EQ(file.positions[0].y, 1234567.5f);
    EXPECT_EQ(file.positions[1].y, -1.0e9f);
    EXPECT_EQ(file.positions[1].code, -1234567);
}

TEST_F(ResultFiles, RecreatingReplacesTheFile) {
    // The number 12 becomes the file name outil12.res, as the read below shows. The second
    // creation must drop both the old header and the record.
    calc::create_result_file(4, 12, 0, 3.0f);
    ecores(4, 1, 2, 3, calc::kCutMove);
    tvk::unit_close(4);
    calc::create_result_file(4, 12, 0, 2.5f);
    tvk::unit_close(4);
    EXPECT_EQ(testkit::read_file(zone.zone_file("outil12.res")), "      2.50         0         0     0\n");
}

TEST_F(ResultFiles, ReadingBack) {
    calc::create_result_file(5, 20003, 9, 4.25f);
    ecores(5, 1, 2, 3, calc::kRapidMove);
    ecores(5, 99999, 99999, 99999, calc::kSeparator);
    tvk::unit_close(5);
    int header_int = 0;
    float header_real = 0;
    calc::open_result_file(6, 20003, header_int, header_real);
    EXPECT_EQ(header_int, 9);
    EXPECT_EQ(header_real, 4.25f);
    float x, y, z;
    int code;
    // Starts as true so that the first read has to clear it.
    bool end = true;
    calc::read_result_record(6, x, y, z, code, end);
    EXPECT_FALSE(end);
    EXPECT_EQ(code, calc::kRapidMove);
    EXPECT_EQ(z, 3.0f);
    calc::read_result_record(6, x, y, z, code, end);
    EXPECT_FALSE(end);
    EXPECT_EQ(x, 99999.0f);
    calc::read_result_record(6, x, y, z, code, end);
    EXPECT_TRUE(end);
    tvk::unit_close(6);

    // Inputs without a readable header; the lambdas create their files while the array is being
    // initialised.
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {{"missing", zone.zone_file("none.res")},
                 {"empty", [&] { testkit::write_file(zone.zone_file("e.res"), ""); return zone.zone_file("e.res"); }()},
                 {"not numbers", [&] { testkit::write_file(zone.zone_file("t.res"), "abc\n"); return zone.zone_file("t.res"); }()}};
    for (const Case& c : cases) {
        // Zeroed for each case, so the -1 values must come from this call and not the previous
        // one.
        header_int = 0;
        header_real = 0;
        calc::open_result_path(8, c.path, header_int, header_real);
        EXPECT_EQ(header_int, -1) << c.what;
        EXPECT_EQ(header_real, -1.0f) << c.what;
        tvk::unit_close(8);
    }
}

TEST_F(ResultFiles, FailuresStopTheProgram) {
    EXPECT_THROW(ecores(9, 1, 2, 3, calc::kCutMove), tvk::ProgramStop);
    EXPECT_EQ(zone.console.lines(), (std::vector<std::string>{" Fatal error in ecores : ",
                                                              " Error writing to file on unit 9",
                                                              " Program terminated.", "Stop - Program terminated."}));
    // Cleared so that the first line below belongs to the second failure, which is reported by
    // opensq and not by crfres.
    zone.console.clear();
    EXPECT_THROW(calc::crfres(9, zone.zone_file("no/such/dir/x.res"), 0, 1.0f), tvk::ProgramStop);
    EXPECT_EQ(zone.console.lines().at(0), " Fatal error in opensq : ");
}

// A non-finite position or tool size would reach the machine as "inf" or "nan": it stops the program
// before the line is written.
TEST_F(ResultFiles, NonFiniteValuesAreNeverWritten) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const std::string res = zone.zone_file("outil3.res");
    // The header value is checked before the file is created, so a refused call leaves no file
    // behind.
    EXPECT_THROW(calc::crfres(9, res, 0, nan), tvk::ProgramStop);
    EXPECT_FALSE(std::filesystem::exists(res));
    calc::crfres(9, res, 0, 5.0f);
    ecores(9, 1, 2, 3, calc::kCutMove);
    for (auto [x, y, z] : {std::array{inf, 0.0f, 0.0f}, std::array{0.0f, nan, 0.0f}, std::array{0.0f, 0.0f, -inf}}) {
        zone.console.clear();
        EXPECT_THROW(ecores(9, x, y, z, calc::kRapidMove), tvk::ProgramStop);
        EXPECT_EQ(zone.console.lines().at(1), " Position not finite, not written to file on unit 9");
    }
    tvk::unit_close(9);
    EXPECT_EQ(testkit::read_file(res).find("n"), std::string::npos);  // neither "inf" nor "nan"
    // The three refused positions leave no partial line: the header and the one finite record are
    // all there is.
    EXPECT_EQ(testkit::read_file(res), "      5.00         0         0     0\n     1.000     2.000     3.000 -1003\n");

    // The formatted writes of the run-time I/O refuse them too.
    ASSERT_EQ(tvk::unit_open_text(10, zone.zone_file("zone1.tmp")), 0);
    const tvk::WriteItem items[] = {nan, std::int32_t{0}};
    EXPECT_THROW(tvk::unit_write_formatted(10, "(f10.3,i10)", items), tvk::ProgramStop);
    EXPECT_THROW(tvk::unit_write_free(10, items), tvk::ProgramStop);
    tvk::unit_close(10);
    EXPECT_EQ(testkit::read_file(zone.zone_file("zone1.tmp")), "");
}

}  // namespace
