// A work zone of the test's own: a private installation, a fresh directory that the zone and
// journal libraries and TVKZONE point at, and their states forgotten afterwards.
#pragma once

#include <gtest/gtest.h>

#include "model/zonerec.h"
#include "testkit/install.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"
#include "zonefiles/journal.h"
#include "zonefiles/zone.h"

struct ZoneFixture : testing::Test {
    ZoneFixture() { zone_set_dir(zone.str().c_str()); }
    ~ZoneFixture() override {
        tvk::base_reset();
        tvk::zone_reset();
        tvk::journal_reset();
        zone_reset_dir();
    }
    testkit::InstallTree install;
    testkit::TempDir zone;
    testkit::ScopedEnv tvkzone{"TVKZONE", (zone.str() + "/").c_str()};
};
