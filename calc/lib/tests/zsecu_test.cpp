#include "calc/lib/zsecu.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "testkit/calcrun.h"
#include "zonefiles/journal.h"

namespace {

class Clearance : public ::testing::Test {
protected:
    void SetUp() override { tvk::journal_reset(); }
    void TearDown() override { tvk::journal_reset(); }
    // A found line comes back as the full 40 characters, so callers compare a prefix taken with
    // substr.
    static std::string line41(int n) {
        std::array<char, 40> text{};
        int rec = 0;
        journal_get_f(n, rec, 41, text.data(), 40);
        return rec >= 1 ? std::string(text.data(), 40) : std::string("<none>");
    }
    // ASSERT_GE leaves only this helper when it fails; the calling test still goes on.
    static void set_line41(int n, const std::string& text) {
        int rec = -1;
        journal_set(n, rec, 41, text.data(), static_cast<int>(text.size()));
        ASSERT_GE(rec, 1);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(zone.zone_file(name)); }
    testkit::CalcZone zone;
};

// 20005 reduces to 5, yet 1000 and 1001 must stay whole: a plain remainder by 1000 would give 0
// and 1.
TEST_F(Clearance, FileNumbers) {
    EXPECT_EQ(calc::clearance_file_number(20005), 5);
    EXPECT_EQ(calc::clearance_file_number(1000), 1000);
    EXPECT_EQ(calc::clearance_file_number(1001), 1001);
    EXPECT_EQ(calc::clearance_file_number(12), 12);
}

TEST_F(Clearance, FromTheJournal) {
    set_line41(5, "2.5   outil.zma");
    float value = -1.0f;
    // Starts at neither 0 nor 1, so the check below proves that the call set it.
    int iconf = 7;
    calc::lizsecu(20, 20005, value, iconf);
    EXPECT_EQ(iconf, 1);
    EXPECT_EQ(value, 2.5f);
    EXPECT_FALSE(exists("outil5.zma"));
    EXPECT_TRUE(zone.console.text().empty());
}

TEST_F(Clearance, FromTheOlderFileThenFromTheJournal) {
    testkit::write_file(zone.zone_file("outil5.zma"), "  3.0\n");
    float value = -1.0f;
    int iconf = 0;
    calc::lizsecu(20, 5, value, iconf);
    EXPECT_EQ(iconf, 1);
    EXPECT_EQ(value, 3.0f);
    const auto lines = zone.console.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "     ");
    EXPECT_EQ(lines[1], "  !!! attention vous utilisez outil.zma !!!" + zone.zone_file("outil5.zma"));
    EXPECT_EQ(lines[2], "     ");
    EXPECT_EQ(line41(5).substr(0, 16), " 3.0   outil.zma");
    // The next call finds the value in the journal, with the older file gone.
    std::filesystem::remove(zone.zone_file("outil5.zma"));
    // Without this the first call's warning would still be there and fail the last check.
    zone.console.clear();
    value = -1.0f;
    calc::lizsecu(20, 5, value, iconf);
    EXPECT_EQ(iconf, 1);
    EXPECT_EQ(value, 3.0f);
    EXPECT_TRUE(zone.console.text().empty());
}

TEST_F(Clearance, NeitherSource) {
    // 42 must survive both failed lookups: value is written only when a number is found.
    float value = 42.0f;
    int iconf = 1;
    calc::lizsecu(20, 8, value, iconf);
    EXPECT_EQ(iconf, 0);
    EXPECT_EQ(value, 42.0f);
    // A journal line that is not a number counts as none; so does such an older file.
    set_line41(8, "abc");
    testkit::write_file(zone.zone_file("outil8.zma"), "x\n");
    calc::lizsecu(20, 8, value, iconf);
    EXPECT_EQ(iconf, 0);
    EXPECT_EQ(value, 42.0f);
    // Only the first number counts, and the result replaces the unusable "abc" in the journal.
    testkit::write_file(zone.zone_file("outil8.zma"), "1.25 9\n");
    calc::lizsecu(20, 8, value, iconf);
    EXPECT_EQ(iconf, 1);
    EXPECT_EQ(value, 1.25f);
    EXPECT_EQ(line41(8).substr(0, 18), " 1.25   outil.zma ");
}

TEST_F(Clearance, StoreRewritesTheLine) {
    int iconf = 0;
    calc::store_tool_clearance(3, 4.5f, iconf);
    EXPECT_EQ(iconf, 1);
    calc::store_tool_clearance(3, 6.0f, iconf);
    EXPECT_EQ(iconf, 1);
    EXPECT_EQ(line41(3).substr(0, 16), " 6.0   outil.zma");
    EXPECT_EQ(testkit::read_file(zone.zone_file("outil3.zma")).substr(0, 4), " 6.0");
    int rec = 0;
    std::array<char, 40> text{};
    journal_get_f(3, rec, 41, text.data(), 40);
    EXPECT_EQ(rec, 1);  // rewritten, not appended
}

}  // namespace
