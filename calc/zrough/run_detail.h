// Pieces of the roughing run that the tests reach without a whole run.
#pragma once

#include <array>
#include <cstdint>

namespace zrough::detail {

// The settings a run derives from its parameter array and its options.
struct DerivedSettings {
    bool variant_205 = false;      // value 28 within 0.01 of 205
    bool pocket_mode = false;      // value 27 is 3
    int min_closed_points = 4;     // points of the smallest closed contour
    float collapse_step = 0.0f;    // value 7; 9999 in variant 205
    int tool_number = 0;           // value 2, truncated
    float tool_size = 0.0f;        // the larger of value 3 + value 10 and 0.2
    float reach = 0.0f;            // value 10 + the larger of values 3 and 4
    float radius_gap = 0.0f;       // |value 4 - value 3|
    float small_size = 0.0f;       // rings within it collapse to points
    float approach_height = 0.0f;  // value 20
    float safe_base = 0.0f;        // the larger of value 18 and twice value 3
    float ramp_angle = 0.0f;       // value 42: 90 below 0.05, 45 above 45 and below 90
    float ramp_rise = 0.0f;        // value 56
    float skip_size = 0.0f;        // value 58
    float entry_size = 0.0f;       // half of value 59 when positive, else half of value 58
    int direction_mode = 0;        // |value 34|, truncated
    bool stock_mode = false;       // passes go through zone work files
};

// The settings of the values (value i at index i - 1), which the rules may change (values 27 and 42).
DerivedSettings derive_settings(std::array<float, 140>& values, bool sorted_ordering);
// The pass step: the option file's, at most 1.9 reach; the reach when that is not positive.
float pass_step_of(float option_step, float reach);

}  // namespace zrough::detail
