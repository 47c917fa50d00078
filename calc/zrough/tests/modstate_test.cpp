#include <gtest/gtest.h>

#include "testkit/testkit.h"

namespace {

// The part base closes its files before the base-part files under it forget theirs.
TEST(RoughingStates, PartBaseIsForgottenBeforeTheFilesUnderIt) {
    const struct {
        const char* before;
        const char* after;
    } pairs[] = {
        {"calc/zrough/libbase", "zonefiles/basepart"},
        {"calc/zrough/outbase", "zonefiles/basepart"},
        {"calc/lib/runreport", "foundation/recfile"},
        {"calc/zrough/libbase", "foundation/recfile"},
    };
    for (const auto& p : pairs)
        EXPECT_TRUE(testkit::forgotten_before(p.before, p.after)) << p.before << " / " << p.after;
}

}  // namespace
