#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace {

// The work-zone files are closed while the record files, locks and environment under them are known.
TEST(ZoneStates, FilesAreForgottenBeforeWhatTheyStandOn) {
    const struct {
        const char* before;
        const char* after;
    } pairs[] = {
        {"zonefiles/zone", "foundation/recfile"},    {"zonefiles/journal", "foundation/recfile"},
        {"zonefiles/fileinfo", "foundation/recfile"}, {"zonefiles/basepart", "foundation/recfile"},
        {"zonefiles/liunite", "foundation/environ"},  {"zonefiles/litext", "foundation/streams"},
        {"zonefiles/axes", "foundation/reperes"},     {"foundation/recfile", "foundation/lock"},
    };
    for (const auto& p : pairs)
        EXPECT_TRUE(testkit::forgotten_before(p.before, p.after)) << p.before << " / " << p.after;
}

}  // namespace
