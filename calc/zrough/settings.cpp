// The settings a roughing run derives from its parameter array.

#include <algorithm>
#include <cmath>

#include "calc/zrough/passes.h"
#include "calc/zrough/rough_detail.h"
#include "calc/zrough/run_detail.h"

namespace zrough {

// Where the part base has nothing under the tool, the links go at the safe height.
calc::LinkSettings RunSettings::link_settings() const {
    return {.default_height = safe_z,
            .approach_height = approach_height,
            .safe_z = safe_z,
            .rapid_code = kRapid,
            .approach_code = kApproach,
            .ramp_angle = ramp_angle};
}

}  // namespace zrough

namespace zrough::detail {

RunSettings derive_settings(std::array<float, 140>& v) {
    auto value = [&](int i) -> float& { return v[static_cast<std::size_t>(i - 1)]; };
    RunSettings s;
    // The plunge roughing's own z-level roughing: type 206, and 205, which parameter files written
    // before plunge roughing became 206 still carry. The test is made on the stored single-precision
    // value: 205.005 is the variant, 205.02 is not.
    s.plunge_variant = std::fabs(value(28) - 206.0f) < 0.01f || std::fabs(value(28) - 205.0f) < 0.01f;
    if (s.plunge_variant) {
        s.min_closed_points = 2;
        value(27) = 3.0f;
    }
    s.pocket_mode = value(27) == 3.0f;
    s.ring_step = s.plunge_variant ? 9999.0f : value(7);
    s.tool_number = static_cast<int>(std::trunc(value(2)));
    s.tool_size = std::max(value(3) + value(10), 0.2f);
    s.reach = value(10) + std::max(value(3), value(4));
    s.radius_gap = std::fabs(value(4) - value(3));
    s.small_size = value(4) == 0.0f ? s.radius_gap * 0.5f : s.radius_gap;
    s.approach_height = value(20);
    s.safe_base = std::max(value(18), 2.0f * value(3));
    if (value(42) < 0.05f) value(42) = 90.0f;
    s.ramp_angle = value(42);
    if (s.ramp_angle > 45.0f && s.ramp_angle < 90.0f) s.ramp_angle = 45.0f;
    s.ramp_rise = value(56);
    s.skip_size = value(58);
    s.entry_size = value(59) > 0.0f ? value(59) * 0.5f : value(58) * 0.5f;
    if (s.plunge_variant) s.small_size = s.skip_size = s.entry_size = 0.01f;
    s.direction_mode = static_cast<int>(std::fabs(value(34)));
    s.sorted_ordering = value(46) == 2.0f;
    s.separators_by_zone = value(46) == 1.0f;
    s.stock_mode = !s.sorted_ordering && s.pocket_mode && !s.plunge_variant && !(value(56) < 0.2f);
    s.ramp_start_raise = value(19);
    s.chain_step = value(19) < 0.001f ? 5.0f : value(19);
    return s;
}

void check_parameters(const std::array<float, 140>& v) {
    auto value = [&](int i) { return v[static_cast<std::size_t>(i - 1)]; };
    auto where = [](int i) { return "line " + std::to_string(i); };
    // Every value the run uses is a finite length, angle or code of the chain's size.
    for (int i : {1, 2, 3, 4, 7, 10, 18, 19, 20, 27, 28, 34, 42, 46, 56, 58, 59})
        checked_coordinate(value(i), "outil.par", where(i), "value " + std::to_string(i));
    // The integers the run takes from reals: checked before the conversion.
    if (!(value(2) >= 0.0f && value(2) < 100000000.0f))
        input_fault("outil.par", where(2), "tool number " + std::to_string(value(2)) + " outside 0 to 99999999");
    if (!(std::fabs(value(34)) < 100.0f))
        input_fault("outil.par", where(34), "direction mode " + std::to_string(value(34)) + " outside -99 to 99");
    for (int i : {3, 4})
        if (value(i) < 0.0f) input_fault("outil.par", where(i), "the tool radius " + std::to_string(value(i)) + " is below 0");
    if (!(std::max(value(3), value(4)) > 0.0f)) input_fault("outil.par", where(4), "the tool has no radius above 0");
    if (value(18) < 0.0f)
        input_fault("outil.par", where(18), "the minimum clearance height " + std::to_string(value(18)) + " is below 0");
}

float pass_step_of(float option_step, float reach) {
    float step = std::min(option_step, 1.9f * reach);
    return step > 0.0f ? step : reach;
}

}  // namespace zrough::detail
