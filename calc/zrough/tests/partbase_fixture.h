// A work zone of its own for each test, with a faceted part base in it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "calc/zrough/libbase.h"
#include "calc/zrough/outbase.h"
#include "foundation/recfile.h"
#include "foundation/reperes.h"
#include "foundation/unitio.h"
#include "testkit/calcrun.h"
#include "testkit/facetbase.h"
#include "testkit/testkit.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"

class PartBaseZone : public ::testing::Test {
protected:
    // Forgets the part base and what it was read through, for a test that loads several in turn.
    static void forget() {
        calc::reset_part_base();
        calc::reset_part_heights();
        tvk::base_reset();
        tvk::reset_units();
        tvk::reset_frames();
        tvk::unit_close_all();
    }
    // Writes the base and reads it, with the zone scale.
    int load(const testkit::FacetBase& base, float scale = 1.0f) {
        base.write(czone.zone());
        return calc::read_part_base(0, 0, scale);
    }
    // The zone's file of the name.
    std::string zone_file(const std::string& name) const { return czone.zone_file(name); }
    testkit::CalcZone czone;  // TVKHOME, TVKZONE and TMP, with the console captured; fresh state
};
