#include "zonefiles/liunite.h"

#include <gtest/gtest.h>

#include "foundation/environ.h"
#include "testkit/install.h"

namespace {

TEST(Units, OnlyInchIsInches) {
    struct Case {
        const char* value;  // TVKUNITS; null: unset
        int unit;
    } cases[] = {{"inch", 2}, {"inch  ", 2}, {"INCH", 1}, {"inches", 1}, {"mm", 1}, {"", 1}, {nullptr, 1}};
    testkit::InstallTree install;  // its environ.cfg says mm
    for (const Case& c : cases) {
        testkit::ScopedEnv units("TVKUNITS", c.value);
        reset_environment();
        tvk::reset_units();
        int unit = 0;
        tvk::unit_code(unit);
        EXPECT_EQ(unit, c.unit) << (c.value ? c.value : "(unset)");
    }
    tvk::reset_units();
    reset_environment();
}

TEST(Units, AreWorkedOutOncePerProcess) {
    testkit::ScopedEnv units("TVKUNITS", "inch");
    tvk::reset_units();
    int unit = 0;
    tvk::unit_code(unit);
    ::setenv("TVKUNITS", "mm", 1);
    tvk::unit_code(unit);
    EXPECT_EQ(unit, 2);
    tvk::reset_units();
}

TEST(Units, Factors) {
    EXPECT_EQ(tvk::unit_factor(2), 0.03937008f);
    EXPECT_EQ(tvk::unit_factor(1), 1.0f);
    EXPECT_EQ(tvk::unit_factor(3), 1.0f);
    EXPECT_EQ(tvk::unit_code_valid(2), 2);
    EXPECT_EQ(tvk::unit_code_valid(0), 1);
}

}  // namespace
