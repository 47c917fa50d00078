#include "calc/zrough/links.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/lib/outilres.h"
#include "calc/zrough/outbase.h"

namespace calc {

namespace {

int link(int stream, LinkState& state, const LinkMove& mv, std::optional<float> floor) {
    const bool has_last = !is_separator(mv.last_x);
    const float m = state.separator_counter < 2 || !has_last ? mv.approach_height : -0.2f;
    float h = mv.safe_z;
    if (has_last) {
        const float dx = mv.x - mv.last_x, dy = mv.y - mv.last_y;
        const float d = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (d < 0.01f) return 0;
        if (!((d > 1.0f && state.stock_mode) || d >= 500.0f)) {
            float step = std::min(0.1f * d, 1.0f);
            const SegmentHeight h0 =
                max_height_along_segment({mv.last_x, mv.last_y, 0.0f}, {mv.x, mv.y, 0.0f}, mv.default_height, m, step);
            if (!h0.known) {
                // The part under the link is unknown: cross at the safe height.
                h = mv.safe_z;
            } else if (state.separator_counter >= 2) {
                if (mv.z >= h0.height && d < 1.0f && mv.ramp_angle > 0.0f && mv.ramp_angle < 90.0f) return 1;
                h = std::max(h0.height, mv.z) + 2.0f * mv.approach_height;
            } else {
                h = state.safe_base + h0.height;
            }
            h = std::min(h, mv.safe_z);
        }
    }
    h = std::max(h, mv.z + mv.approach_height);
    if (mv.zs >= h) h = mv.zs + 0.2f;
    if (floor) h = std::max(h, *floor);
    if (has_last) ecores(stream, mv.last_x, mv.last_y, h, mv.rapid_code);
    if (state.level_separator == 0) {
        ecores(stream, kNoValue, kNoValue, kNoValue, kSeparator);
        state.level_separator = 1;
    }
    ecores(stream, mv.x, mv.y, h, mv.rapid_code);
    ecores(stream, mv.x, mv.y, std::min(h, mv.zs), mv.rapid_code);
    ecores(stream, mv.x, mv.y, mv.z, mv.approach_code);
    return 0;
}

}  // namespace

int write_link(int stream, LinkState& state, const LinkMove& move) { return link(stream, state, move, std::nullopt); }

int write_link_zone(int stream, LinkState& state, const LinkMove& move, float floor) {
    return link(stream, state, move, floor);
}

}  // namespace calc
