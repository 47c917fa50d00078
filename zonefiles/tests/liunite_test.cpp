#include "zonefiles/liunite.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "foundation/environ.h"
#include "foundation/modstate.h"
#include "testkit/calcrun.h"
#include "testkit/install.h"
#include "zonefiles/zone.h"

namespace {

// A work zone whose zone.inf the tests write; units and scale forgotten around each test (by the zone).
class ZoneUnits : public ::testing::Test {
protected:
    // The old EC record is deleted first, so that the appended one is the only one a search can
    // find.
    static void set_scale(float scale) {
        int rec = 0;
        zone_ec_delete(rec);
        rec = 0;
        zone_ec_set(rec, scale);
        ASSERT_GT(rec, 0);
    }
    static std::string gap_line(int& rec) {
        std::array<char, 60> buffer;
        rec = 0;
        zone_get_f(rec, 31, buffer.data(), 60);
        return rec > 0 ? std::string(buffer.data(), 60) : std::string();
    }
    testkit::CalcZone zone;
};

TEST(Units, OnlyInchIsInches) {
    struct Case {
        const char* value;  // TVKUNITS; null: unset
        int unit;
    } cases[] = {{"inch", 2}, {"inch  ", 2}, {"INCH", 1}, {"inches", 1}, {"mm", 1}, {"", 1}, {nullptr, 1}};
    testkit::InstallTree install;  // its environ.cfg says mm
    for (const Case& c : cases) {
        testkit::ScopedEnv units("TVKUNITS", c.value);
        // Both resets are needed for each case: the environment and the unit derived from it are
        // remembered separately.
        reset_environment();
        tvk::reset_units();
        int unit = 0;
        tvk::unit_code(unit);
        EXPECT_EQ(unit, c.unit) << (c.value ? c.value : "(unset)");
    }
    tvk::reset_units();
    reset_environment();
}

TEST(Units, Factors) {
    EXPECT_EQ(tvk::unit_factor(2), 0.03937008f);
    EXPECT_EQ(tvk::unit_factor(1), 1.0f);
    EXPECT_EQ(tvk::unit_factor(3), 1.0f);
    EXPECT_EQ(tvk::unit_code_valid(2), 2);
    EXPECT_EQ(tvk::unit_code_valid(0), 1);
}

TEST_F(ZoneUnits, TheScaleIsTheZonesWhenAboveZero) {
    struct Case {
        float ec;  // 0: no EC record
        float scale;
    } cases[] = {{0.0f, 1.0f}, {2.5f, 2.5f}, {-2.0f, 1.0f}};
    // A scale of 0 or below is no use as a divisor, so a missing record and -2 both give 1.
    for (const Case& c : cases) {
        tvk::reset_module_states();  // the zone read again for each case
        int rec = 0;
        zone_delete(rec, -1);
        if (c.ec != 0.0f) set_scale(c.ec);
        float scale = 0;
        tvk::zone_scale(scale);
        EXPECT_EQ(scale, c.scale) << c.ec;
    }
}

// With inches and a scale of 2 the factor is 0.03937008 / 2 = 0.01968504. Changing the variable
// and the record afterwards has no effect, because nothing is reset in between.
TEST_F(ZoneUnits, UnitAndScaleAreWorkedOutOncePerProcess) {
    testkit::ScopedEnv units("TVKUNITS", "inch");
    set_scale(2.0f);
    int unit = 0;
    float scale = 0, factor = 0;
    tvk::read_units(unit, scale);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(scale, 2.0f);
    tvk::unit_factor_per_scale(factor);
    EXPECT_EQ(factor, 0.03937008f / 2.0f);
    ::setenv("TVKUNITS", "mm", 1);
    set_scale(4.0f);
    tvk::read_units(unit, scale);
    EXPECT_EQ(unit, 2);
    EXPECT_EQ(scale, 2.0f);
}

// The number fills the first 10 columns with three decimals, and the word gap ends at column 30. A
// second write goes over record 1 instead of adding a line, and a line without a number reads as
// 0.
TEST_F(ZoneUnits, TheGapLine) {
    float gap = 9.0f;
    tvk::read_gap(gap);
    EXPECT_EQ(gap, 0.0f);  // no zone.inf
    ASSERT_EQ(tvk::write_gap(1.5f), 0);
    int rec = 0;
    EXPECT_EQ(gap_line(rec), "     1.500                 gap" + std::string(30, ' '));
    EXPECT_EQ(rec, 1);
    tvk::read_gap(gap);
    EXPECT_EQ(gap, 1.5f);
    ASSERT_EQ(tvk::write_gap(-0.25f), 0);  // over the line found
    EXPECT_EQ(gap_line(rec).substr(0, 30), "    -0.250                 gap");
    EXPECT_EQ(rec, 1);
    tvk::read_gap(gap);
    EXPECT_EQ(gap, -0.25f);

    rec = 1;
    zone_set_c(rec, 31, "gap unknown");
    tvk::read_gap(gap);
    EXPECT_EQ(gap, 0.0f);
}

}  // namespace
