// A work zone of its own for each test, with a faceted part base in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "calc/zrough/libbase.h"
#include "calc/zrough/outbase.h"
#include "foundation/recfile.h"
#include "foundation/reperes.h"
#include "foundation/unitio.h"
#include "testkit/facetbase.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"

class PartBaseZone : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TVKZONE", zone.str().c_str(), 1);
        forget();
    }
    void TearDown() override {
        forget();
        unsetenv("TVKZONE");
    }
    static void forget() {
        calc::reset_part_base();
        calc::reset_part_heights();
        tvk::base_reset();
        tvk::reset_frames();
        tvk::unit_close_all();
    }
    // Writes the base and reads it, with the zone scale.
    int load(const testkit::FacetBase& base, float scale = 1.0f) {
        base.write(zone.str());
        return calc::read_part_base(0, 0, scale);
    }
    testkit::TempDir zone;
};
