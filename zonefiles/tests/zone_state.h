// Forgets every process-wide state of the work-zone files between tests: the unit and scale, the
// language texts, the information files with their record files and locks.
#pragma once

#include "foundation/lock.h"
#include "foundation/recfile.h"
#include "zonefiles/journal.h"
#include "zonefiles/litext.h"
#include "zonefiles/liunite.h"
#include "zonefiles/zone.h"

inline void reset_zone_state() {
    tvk::reset_units();
    tvk::reset_language_texts();
    tvk::zone_reset();
    tvk::journal_reset();
    tvk::fb_reset();
    tvk::lock_reset();
}
