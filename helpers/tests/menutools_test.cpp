/*
 * Tests the environment switch, the path joiner and the stack of TVKZONE values. A push saves the
 * variable's current value and sets a new one; a pop puts the saved value back and returns it. The
 * stack and the variable are shared by the whole process, so the ZoneStack fixture clears them
 * between tests.
 */
#include "helpers/menutools.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "helpers/menulog.h"
#include "testkit/install.h"
#include "testkit/testkit.h"

namespace {

// Sets or, for null, unsets a variable for one scope. The destructor unsets it whatever it held
// before, and the name is kept as a pointer, so it must outlive the object.
struct Env {
    Env(const char* name, const char* value) : name_(name) {
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~Env() { unsetenv(name_); }
    const char* name_;
};

TEST(EnvSwitch, OnlyOffAndOFFSwitchOff) {
    testkit::InstallTree install;
    // The spelling must match exactly: "Off", "0" and "no" all count as on, while an unset or
    // empty variable is off.
    struct { const char* value; int on; } cases[] = {
        {nullptr, 0}, {"", 0}, {"off", 0}, {"OFF", 0}, {"Off", 1}, {"on", 1}, {"0", 1}, {"no", 1},
    };
    for (const auto& c : cases) {
        Env var("TVK_TEST_SWITCH", c.value);
        EXPECT_EQ(env_switch_on("TVK_TEST_SWITCH"), c.on) << (c.value ? c.value : "unset");
    }
    EXPECT_EQ(env_switch_on(nullptr), 0);
}

TEST(PathJoin, SeparatorOnlyWhereNeededAndNeverPastTheBuffer) {
    EXPECT_EQ(path_join3("/zone", "a.res"), "/zone/a.res");
    EXPECT_EQ(path_join3("/zone/", "a.res"), "/zone/a.res");
    EXPECT_EQ(path_join3("C:\\zone\\", "a.res"), "C:\\zone\\a.res");
    EXPECT_EQ(path_join3("", "a.res"), "a.res");
    // "/ab/cde" fills the buffer exactly, 7 characters and the terminator. "/abc/cde" would need 9
    // bytes, so it is refused and the buffer left empty instead of holding a cut path.
    char out[8];
    EXPECT_STREQ(path_join3(out, sizeof out, "/ab", "cde"), "/ab/cde");
    EXPECT_EQ(path_join3(out, sizeof out, "/abc", "cde"), nullptr);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(path_join3(out, sizeof out, nullptr, nullptr), "");
}

struct ZoneStack : testing::Test {
    ZoneStack() {
        tvkzone_reset();
        menu_log_reset();
        menu_log_level();  // read the threshold (and the environment) while TVKZONE is sound
    }
    testkit::InstallTree install;
    ~ZoneStack() override {
        tvkzone_reset();
        menu_log_reset();
        unsetenv("TVKZONE");
    }
    // A marker for the unset variable keeps it apart from an empty one, which the tests below
    // depend on.
    static std::string zone() {
        const char* v = getenv("TVKZONE");
        return v ? v : "<unset>";
    }
};

TEST_F(ZoneStack, PushesAndPopsRestoreTheFirstValue) {
    setenv("TVKZONE", "/first", 1);
    EXPECT_STREQ(tvkzone_push("/second"), "/second");
    EXPECT_EQ(zone(), "/second");
    tvkzone_push("/third");
    EXPECT_STREQ(tvkzone_pop(), "/second");
    EXPECT_STREQ(tvkzone_pop(), "/first");
    EXPECT_EQ(zone(), "/first");
    EXPECT_EQ(tvkzone_pop(), nullptr);
    EXPECT_EQ(zone(), "/first") << "a pop on an empty stack changes nothing";

    // A null push still takes an entry, so it needs its own pop.
    EXPECT_EQ(tvkzone_push(nullptr), nullptr) << "no directory saves without changing";
    EXPECT_EQ(zone(), "/first");
    EXPECT_STREQ(tvkzone_pop(), "/first");
}

TEST_F(ZoneStack, UnsetValueIsRestoredUnsetAndLongValuesAreKeptWhole) {
    unsetenv("TVKZONE");
    const std::string deep = "/" + std::string(700, 'z');
    tvkzone_push(deep.c_str());
    EXPECT_EQ(zone(), deep);
    tvkzone_push("/x");
    EXPECT_EQ(std::string(tvkzone_pop()), deep) << "no cut at 610 characters";
    // The pop returns "" for a saved unset value and for a saved empty one; only the variable
    // itself tells them apart.
    EXPECT_STREQ(tvkzone_pop(), "");
    EXPECT_EQ(zone(), "<unset>") << "an empty variable would hide the configuration's TVKZONE";
    setenv("TVKZONE", "", 1);
    tvkzone_push("/y");
    EXPECT_STREQ(tvkzone_pop(), "");
    EXPECT_EQ(zone(), "") << "an empty one stays empty";
}

TEST_F(ZoneStack, FullStackRefusesWithoutLosingTheSavedValues) {
    testkit::CaptureReports reports;
    setenv("TVKZONE", "/z0", 1);
    // Ten pushes save "/z0" to "/z9" and leave "/z10" in force, which fills the stack.
    for (int i = 1; i <= 10; ++i) tvkzone_push(("/z" + std::to_string(i)).c_str());
    EXPECT_EQ(tvkzone_push("/z11"), nullptr);
    EXPECT_TRUE(reports.error_contains("TVKZONE stack full"));
    EXPECT_EQ(zone(), "/z10");
    // The refused push is remembered, so callers can pair every push with a pop. This first pop
    // answers it, and the next ten restore "/z9" down to "/z0".
    EXPECT_STREQ(tvkzone_pop(), "/z10") << "the refused push's pop leaves TVKZONE alone";
    for (int i = 9; i >= 0; --i) EXPECT_EQ(std::string(tvkzone_pop()), "/z" + std::to_string(i));
    EXPECT_EQ(tvkzone_pop(), nullptr);
}

}  // namespace
