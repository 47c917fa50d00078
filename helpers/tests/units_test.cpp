/*
 * Tests the process-wide defaults for unit, scale and diameter mode, and the objects that fall
 * back to them. A counted change of a default raises a counter and tells the live observers; an
 * object learns of it by comparing that counter with the value it last acknowledged. UNIT_VALUE
 * and unit_factor are checked on their own. The defaults outlive a test, so the fixture resets
 * them before and after each one that uses it.
 */
#include "helpers/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// The reset sets the counters back to 0 but not what existing objects have acknowledged, so
// objects must be made after it. One that had acknowledged 3 would miss the next three changes.
struct Units : testing::Test {
    Units() { reset_units_for_tests(); }
    ~Units() override { reset_units_for_tests(); }
};

// Counts what it is told; may run an action when told.
struct Counting : UNITS_OBSERVER {
    void UnitsUpdated() override {
        ++told;
        if (action) action();
    }
    int told = 0;
    std::function<void()> action;
};

TEST_F(Units, ObjectFallsBackToDefaultsAndAcknowledgesChanges) {
    UNITS_SCALED object;
    EXPECT_EQ(object.Unit(), 1);
    EXPECT_EQ(object.Scale(), 1.0f);
    // A new object has acknowledged 0 and the counter is 0 after the reset, so nothing has changed
    // for it.
    EXPECT_EQ(object.UnitsChanged(0), 0);

    EXPECT_EQ(set_default_unit(2), 2);
    EXPECT_EQ(object.Unit(), 2);
    EXPECT_EQ(object.UnitsChanged(0), 1);
    EXPECT_EQ(object.UnitsChanged(0), 1) << "asking without acknowledging keeps the answer";
    EXPECT_EQ(object.UnitsChanged(1), 1) << "the acknowledgement comes after the comparison";
    EXPECT_EQ(object.UnitsChanged(0), 0);

    // Unit and scale share one counter: these two calls take it from 1 to 3, and the next
    // acknowledgement jumps straight to 3.
    set_default_scale(2.0f);
    set_default_unit(1);
    EXPECT_EQ(object.UnitsChanged(1), 1) << "one acknowledgement covers several changes";
    EXPECT_EQ(object.UnitsChanged(0), 0);

    EXPECT_EQ(object.SetUnit(2), 2);
    EXPECT_EQ(object.SetUnit(0), 2) << "0 leaves the object's unit";
    EXPECT_EQ(object.SetScale(0.5f), 0.5f);
    // NaN is neither below nor above zero, so it is treated like 0, "not set", and the scale
    // stays.
    EXPECT_EQ(object.SetScale(std::numeric_limits<float>::quiet_NaN()), 0.5f);
    EXPECT_EQ(object.Unit(), 2);
    EXPECT_EQ(object.Scale(), 0.5f);
    EXPECT_EQ(object.UnitsChanged(0), 0) << "object setters never count";
}

TEST_F(Units, CountersCountEffectiveChangesOnly) {
    // The expected numbers count the calls that take effect, not all calls. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    struct Case {
        const char* what;
        void (*act)();
        int unit_changes;
        int diameter_changes;
    } cases[] = {
        {"unit 2 twice", [] { set_default_unit(2), set_default_unit(2); }, 1, 0},
        {"unit 1 (the default)", [] { set_default_unit(1); }, 0, 0},
        {"unit 0 only asks", [] { set_default_unit(0); }, 0, 0},
        {"scale 2 twice", [] { set_default_scale(2.0f), set_default_scale(2.0f); }, 1, 0},
        {"scale 0", [] { set_default_scale(0.0f); }, 0, 0},
        {"scale NaN", [] { set_default_scale(std::numeric_limits<float>::quiet_NaN()); }, 0, 0},
        {"diameter 2 twice", [] { set_default_diameter_mode(2), set_default_diameter_mode(2); }, 0, 2},
        {"diameter 1 (the default) counts", [] { set_default_diameter_mode(1); }, 0, 1},
        {"diameter 0 only asks", [] { set_default_diameter_mode(0); }, 0, 0},
    };
    for (const Case& c : cases) {
        // The reset comes before the objects are made, so that their acknowledged 0 matches the
        // counters.
        reset_units_for_tests();
        UNITS_SCALED units;
        DIAMETER_INFO diameter;
        Counting observer;
        c.act();
        // The objects only answer whether something changed; the observer's count below shows how
        // often. Setting diameter mode 2 twice gives 1 here but 2 there.
        EXPECT_EQ(units.UnitsChanged(1), c.unit_changes > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(diameter.ModeChanged(1), c.diameter_changes > 0 ? 1 : 0) << c.what;
        EXPECT_EQ(observer.told, c.unit_changes + c.diameter_changes) << c.what << ": told once per counted change";
    }
    reset_units_for_tests();
    EXPECT_EQ(set_default_scale(0.0f), 1.0f);
    EXPECT_EQ(set_default_scale(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(set_default_unit(0), 1);
}

TEST_F(Units, LiveObserversAreToldAndDestroyedOnesAreNot) {
    Counting first;
    auto second = std::make_unique<Counting>();
    Counting copy(first);
    // An observer told first destroys the next one before its turn, and makes a new one.
    std::unique_ptr<Counting> made;
    // The round walks a snapshot holding first, second and copy. By its turn second is no longer
    // live and is skipped, and made is not in the snapshot. Even at the address of second it would
    // have a different serial number.
    first.action = [&] {
        second.reset();
        if (!made) made = std::make_unique<Counting>();
    };
    set_default_unit(2);
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(copy.told, 1) << "a copy observes too";
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->told, 0) << "made during the round: told from the next change on";
    // Cleared before the assignment below as well, which would otherwise hand the action to the
    // copy.
    first.action = nullptr;
    set_default_scale(2.0f);
    EXPECT_EQ(first.told, 2);
    EXPECT_EQ(made->told, 1);
    // The assignment copies the count, 2, but adds no second entry to the list; the next change
    // therefore brings it to 3, not 4.
    copy = first;
    set_default_diameter_mode(2);
    EXPECT_EQ(copy.told, 3) << "assignment keeps the observer where it is";
}

// A window kept by a static made before the first observer, given its fields later, goes at exit
// after the list of observers would have gone.
TEST(UnitsDeathTest, AnObserverKeptUntilExitLeavesCleanly) {
    // The threadsafe style runs the test program afresh for the child, so the list of observers
    // does not exist yet when the static is made. Earlier tests in this process have already
    // created it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::unique_ptr<Counting> kept;
            kept = std::make_unique<Counting>();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(Units, DiameterModeFallsBackToTheDefault) {
    DIAMETER_INFO info;
    EXPECT_EQ(info.Mode(), 1);
    set_default_diameter_mode(2);
    EXPECT_EQ(info.Mode(), 2);
    EXPECT_EQ(info.SetMode(1), 1);
    EXPECT_EQ(info.SetMode(0), 1);
    // The object's own mode wins over the default, which is still 2.
    EXPECT_EQ(info.Mode(), 1);
    // The change reported is the default's; setting the object's own mode does not touch the
    // counter.
    EXPECT_EQ(info.ModeChanged(1), 1);
    EXPECT_EQ(info.ModeChanged(1), 0);
}

TEST(UnitFactor, ByCode) {
    EXPECT_EQ(unit_factor(1), 1.0);
    EXPECT_EQ(unit_factor(2), 25.4);
    // Codes other than 1 and 2 get this huge factor instead of an error.
    for (int invalid : {0, 3, -1}) EXPECT_EQ(unit_factor(invalid), 1e20) << invalid;
}

TEST(UnitValue, NarrowsToTheNearestSingleReal) {
    // 0.1 has no exact binary form, and narrowing it to single precision moves it to about
    // 0.100000001490116, so it no longer equals the double 0.1.
    UNIT_VALUE v(0.1);
    EXPECT_EQ(v.Value(), static_cast<double>(0.1f));
    EXPECT_NEAR(v.Value(), 0.100000001490116, 1e-15);
    EXPECT_NE(v.Value(), 0.1);
    v.SetFloat(2.5f);
    // 2.5 is exact in single precision, so it survives the round trip unchanged.
    EXPECT_EQ(v.Value2(), 2.5);
    v.Clear();
    EXPECT_EQ(v.Value(), 0.0);
    float nan = std::numeric_limits<float>::quiet_NaN();
    v.CopyFloat(nan);
    // NaN never compares equal, not even to itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(v.Float())) << "copied bit for bit";
}

}  // namespace
