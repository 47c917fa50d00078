#include "foundation/modstate.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/lock.h"
#include "testkit/testkit.h"

namespace {

// The resets of the entries below, in the order they ran.
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}

// Registered out of order, at static initialisation as a module would: the last step first, and two
// in one step, which must keep the order of registration.
const bool reporting = tvk::register_module_state(
    "foundation/tests/reporting", [] { calls().push_back("reporting"); }, tvk::ResetOrder::reporting);
const bool first_program = tvk::register_module_state(
    "foundation/tests/program1", [] { calls().push_back("program1"); }, tvk::ResetOrder::program);
const bool record_files = tvk::register_module_state(
    "foundation/tests/record_files", [] { calls().push_back("record_files"); }, tvk::ResetOrder::record_files);
const bool second_program = tvk::register_module_state(
    "foundation/tests/program2", [] { calls().push_back("program2"); }, tvk::ResetOrder::program);

TEST(ModuleStates, ForgottenByStepThenByRegistration) {
    calls().clear();
    tvk::reset_module_states();
    EXPECT_EQ(calls(), (std::vector<std::string>{"program1", "program2", "record_files", "reporting"}));
}

TEST(ModuleStates, LinkedModulesAreRegisteredOnceInTheirOrder) {
    const std::vector<std::string> names = tvk::module_state_names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    // Each pair: the first is forgotten before the second (open files before the settings that name
    // where they live, everything before the report hooks).
    const struct {
        const char* before;
        const char* after;
    } pairs[] = {
        {"foundation/recfile", "foundation/lock"},
        {"foundation/unitio", "foundation/environ"},
        {"foundation/streams", "foundation/environ"},
        {"foundation/lock", "foundation/environ"},
        {"foundation/environ", "foundation/tvkerr"},
        {"foundation/wsystem", "foundation/wmalloc"},
    };
    for (const auto& p : pairs)
        EXPECT_TRUE(testkit::forgotten_before(p.before, p.after)) << p.before << " / " << p.after;
}

TEST(ModuleStates, FreshStateForgetsOnEntryAndOnExit) {
    calls().clear();
    {
        testkit::FreshState fresh;
        EXPECT_EQ(calls().size(), 4u);
    }
    EXPECT_EQ(calls().size(), 8u);
}

TEST(ModuleStatesDeathTest, ANameRegisteredTwiceStopsTheProgram) {
    EXPECT_DEATH(tvk::register_module_state("foundation/lock", tvk::lock_reset, tvk::ResetOrder::locks),
                 "module state foundation/lock registered twice");
}

}  // namespace
