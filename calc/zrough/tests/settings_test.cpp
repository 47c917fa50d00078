/*
 * Checks how derive_settings turns an array of 140 input values into a run's settings, and how
 * pass_step_of limits a step. derive_settings also writes corrected values back into the array it
 * is given, so several tests read the array again after the call. The table tests therefore build
 * a new array from bull_nose() for each case.
 */
#include <gtest/gtest.h>

#include "calc/zrough/run_detail.h"

namespace {

using zrough::detail::derive_settings;

// Element i holds what the comments here call value i + 1, so v[3] is value 4. Elements not set
// stay zero.
std::array<float, 140> bull_nose() {
    std::array<float, 140> v{};
    v[0] = 1, v[1] = 7.9f, v[2] = 1, v[3] = 5, v[9] = 0.5f, v[17] = 10, v[19] = 2, v[26] = 3, v[41] = 5;
    return v;
}

TEST(RunSettings, RampAngles) {
    // 0 and 0.04 become 90 in the array too, whereas 60 is used as 45 and the array keeps 60.
    struct Case {
        float value;
        float angle;
        float stored;
    } cases[] = {{0, 90, 90}, {0.04f, 90, 90}, {0.05f, 0.05f, 0.05f}, {60, 45, 60}, {90, 90, 90}, {120, 120, 120}};
    for (const Case& c : cases) {
        auto v = bull_nose();
        v[41] = c.value;
        auto s = derive_settings(v);
        EXPECT_FLOAT_EQ(s.ramp_angle, c.angle) << c.value;
        EXPECT_FLOAT_EQ(v[41], c.stored) << c.value;
    }
}

TEST(RunSettings, ToolSizesAndModes) {
    auto v = bull_nose();
    auto s = derive_settings(v);
    // Value 2 is 7.9: the fraction is dropped, not rounded up to 8.
    EXPECT_EQ(s.tool_number, 7);
    EXPECT_FLOAT_EQ(s.tool_size, 1.5f);
    EXPECT_FLOAT_EQ(s.reach, 5.5f);
    // Value 4 less value 3: 5 - 1 = 4.
    EXPECT_FLOAT_EQ(s.small_size, 4.0f);
    EXPECT_FLOAT_EQ(s.safe_base, 10.0f);
    EXPECT_TRUE(s.pocket_mode);
    EXPECT_FALSE(s.stock_mode);  // value 56 below 0.2

    v[3] = 0;  // value 4 = 0: half of value 3
    EXPECT_FLOAT_EQ(derive_settings(v).small_size, 0.5f);
    v[3] = 1;  // value 4 = value 3
    EXPECT_FLOAT_EQ(derive_settings(v).small_size, 0.0f);

    v = bull_nose();
    v[55] = 0.2f;
    EXPECT_TRUE(derive_settings(v).stock_mode);
    v[45] = 2;
    EXPECT_FALSE(derive_settings(v).stock_mode);  // a sorted ordering file
    v[45] = 0;
    v[26] = 2;
    EXPECT_FALSE(derive_settings(v).stock_mode);

    // 0.005 either side of 205 or 206 still selects the variant; 0.02 above does not.
    struct Variant {
        float value;
        bool on;
    } variants[] = {{206.0f, true},  {206.005f, true}, {205.995f, true}, {206.02f, false},
                       {205.0f, true},  {205.005f, true}, {204.995f, true}, {205.02f, false},
                       {205.5f, false}, {201.0f, false},  {0.0f, false}};
    for (const Variant& c : variants) {
        v = bull_nose();
        v[27] = c.value;
        // Starts at 1 so that the 3 read back below must come from derive_settings.
        v[26] = 1;
        v[55] = 1;
        auto t = derive_settings(v);
        EXPECT_EQ(t.plunge_variant, c.on) << c.value;
        if (c.on) {
            EXPECT_FLOAT_EQ(v[26], 3.0f);
            EXPECT_FLOAT_EQ(t.small_size, 0.01f);
            EXPECT_EQ(t.min_closed_points, 2);
            EXPECT_FALSE(t.stock_mode);
        }
    }
}

TEST(RunSettings, OrderingAndChainStep) {
    struct Case {
        float value_46;
        bool sorted, by_zone;
    } orderings[] = {{0, false, false}, {1, false, true}, {2, true, false}, {1.5f, false, false}};
    // 1.5 selects neither ordering, so the value is not cut to 1 or rounded to 2.
    for (const Case& c : orderings) {
        auto v = bull_nose();
        v[45] = c.value_46;
        auto s = derive_settings(v);
        EXPECT_EQ(s.sorted_ordering, c.sorted) << c.value_46;
        EXPECT_EQ(s.separators_by_zone, c.by_zone) << c.value_46;
    }
    // Below 0.001, negatives included, the chain step falls back to 5.
    struct Step {
        float value_19;
        float chain_step;
    } steps[] = {{0, 5}, {0.0009f, 5}, {0.001f, 0.001f}, {3, 3}, {-1, 5}};
    for (const Step& c : steps) {
        auto v = bull_nose();
        v[18] = c.value_19;
        auto s = derive_settings(v);
        EXPECT_FLOAT_EQ(s.chain_step, c.chain_step) << c.value_19;
        EXPECT_FLOAT_EQ(s.ramp_start_raise, c.value_19) << c.value_19;  // the raise keeps the value as it is
    }
}

TEST(RunSettings, PassStep) {
    EXPECT_FLOAT_EQ(zrough::detail::pass_step_of(0.0f, 5.5f), 5.5f);
    // A step of 20 is held to 1.9 times the second argument, 10.45; 0 takes that argument itself.
    EXPECT_FLOAT_EQ(zrough::detail::pass_step_of(20.0f, 5.5f), 1.9f * 5.5f);
    EXPECT_FLOAT_EQ(zrough::detail::pass_step_of(4.0f, 5.5f), 4.0f);
}

}  // namespace
