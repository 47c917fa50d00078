/*
 * Checks the conversion between tool numbers and file names in both directions, then the building
 * of full paths from file kinds. A tool number packs two parts, so 20005 is written "5.2" and must
 * be read back from a name as 20005. The later tests run against a temporary installation and work
 * zone, because the paths they expect come from TVKZONE and from the zone's own files.
 */
#include "foundation/crenom.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/catalogues.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// The part before the dot is the number modulo 10000 and the part after it is the quotient: 20005
// gives 5 and 2. A zero quotient is left out with its dot, and zero itself gives an empty text. At
// INT_MIN both parts carry a sign, as C++ division truncates towards zero.
TEST(ToolNames, NumberTexts) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {0, ""}, {12, "12"}, {20005, "5.2"}, {10000, "0.1"}, {9999, "9999"},
        {INT_MAX, "3647.214748"}, {INT_MIN, "-3648.-214748"},
    };
    for (const auto& c : cases) EXPECT_STREQ(tool_number_text(c.number), c.text) << c.number;
    // Five consecutive texts stay valid together.
    const char* t[5];
    for (int i = 0; i < 5; ++i) t[i] = tool_number_text(i + 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(std::string(t[i]), std::to_string(i + 1));
    EXPECT_STREQ(tool_file_name(0, ".par"), "outil.par");
    EXPECT_STREQ(tool_file_name(20005, ".res"), "outil5.2.res");
    EXPECT_STREQ(tool_file_name(3, nullptr), "outil3");
}

// The last path component decides, after either kind of slash, so "x/outil3/plan.dat" gives 0
// although a directory has a number. A bare "42.3" is read as 3 * 10000 + 42 = 30042.
TEST(ToolNames, NumberFromName) {
    struct Case {
        const char* path;
        int number;
    } cases[] = {
        {"/zone/outil5.2.res", 20005}, {"C:\\zone\\outil5.2.res", 20005}, {"outil12.inf", 12},
        {"x/outil3/plan.dat", 0},      {"outil.par", 0},                  {"", 0},
        {"outiloutil7.mul", 7},        {"a/outil1/outil8.lim", 8},        {"42.3", 30042},
    };
    for (const auto& c : cases) EXPECT_EQ(tool_number_from_name(c.path), c.number) << c.path;
    EXPECT_EQ(tool_number_from_name(nullptr), 0);
    // A batch line's number text: exactly the text of a number, or none.
    struct Text {
        const char* text;
        int number;
    } texts[] = {{"5", 5}, {"5.2", 20005}, {"9999", 9999}, {"12345", 0}, {"05", 0}, {"5.", 0},
                 {"x5", 0}, {"5/1", 0}, {"0", 0}, {"-3", 0}, {"", 0}, {"99999999999999", 0}};
    // 12345 is refused as a text because that number is written "2345.1".
    for (const auto& t : texts) EXPECT_EQ(tool_number_of_text(t.text), t.number) << t.text;
    EXPECT_EQ(tool_number_of_text(nullptr), 0);
}

// The zone directory is declared before the variable that takes its path, since members are built
// in that order.
class FileKinds : public testing::Test {
protected:
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv zone_env{"TVKZONE", zone.str().c_str()};
};

TEST_F(FileKinds, DefaultAndConfiguredPatterns) {
    char out[384];
    EXPECT_EQ(file_kind_name(out, 1010, "outil12", sizeof out), 0);
    EXPECT_EQ(std::string(out), zone.str() + "/outil12.res");
    EXPECT_EQ(file_kind_name(out, 1022, "ignored", sizeof out), 0);
    EXPECT_EQ(std::string(out), zone.str() + "/transfo.dat");
    EXPECT_EQ(file_kind_name(out, 101, "v1", sizeof out), 0);
    EXPECT_EQ(std::string(out), zone.str() + "/v1.trn");  // TVKDATA is "." here
    EXPECT_STREQ(file_kind_extension(1016), "mul");
    EXPECT_STREQ(file_kind_pattern(4711), "*");
    EXPECT_EQ(file_kind_name(out, 4711, "plain", sizeof out), 0);
    EXPECT_STREQ(out, "plain");

    zone.write("tvk.cfg", "[TARVEK files names]\nTOOLPATH = $TVKZONE/results/*.res\nHOLDER =\n");
    ASSERT_EQ(load_config_file("tvk.cfg", zone.str().c_str()), 0);
    EXPECT_EQ(file_kind_name(out, 1010, "outil12", sizeof out), 0);
    EXPECT_EQ(std::string(out), zone.str() + "/results/outil12.res");
    EXPECT_STREQ(file_kind_pattern(1026), "$TVKZONE/*.hld");  // an empty value is not used
}

TEST_F(FileKinds, TooLong) {
    char out[16] = "untouched";
    EXPECT_EQ(file_kind_name(out, 1010, "x", 14), -42);  // the pattern alone needs 14
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(file_kind_name(out, 1022, nullptr, sizeof out), -42);
    char small[24];
    EXPECT_EQ(file_kind_name(small, 1010, "a-rather-long-name", sizeof small), -42);
    EXPECT_STREQ(small, "a-rather-long-name");
    // The name has 23 characters and fills the 24-byte buffer with its terminator, so it is still
    // copied whole although the call fails.
    EXPECT_EQ(file_kind_name(small, 1010, "a-name-of-twenty-four-x", sizeof small), -42);
    EXPECT_EQ(std::string(small), "a-name-of-twenty-four-x");
}

TEST_F(FileKinds, ToolFilePath) {
    zone.write("workzone.num", "00000003\n");
    EXPECT_EQ(std::string(tool_file_path(20005, ".par")), zone.str() + "/outil5.2.par");
    // Number 0 has no file in the zone: it goes to the temporary directory named by the identity
    // in workzone.num.
    EXPECT_EQ(std::string(tool_file_path(0, ".par")), install.home() + "/tmp/00000003/outil.par");
}

}  // namespace
