#include "calc/zrough/links.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/lib/outilres.h"
#include "calc/lib/zbuf1.h"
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
    // The part base says nothing of the stock the levels above left standing (the cusps under a round
    // tool's flanks along the walls, higher the steeper the wall): a crossing through it rises to the
    // clearance instead.
    if (has_last && state.stock && h < mv.safe_z && state.stock->meets(mv.last_x, mv.last_y, mv.x, mv.y, h)) h = mv.safe_z;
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

// Of a cell: how much smaller the tool that cuts the stock model is, and how much larger the one that
// looks for it.
constexpr float kTrim = 0.75f;

}  // namespace

LinkStock::LinkStock(const Box& box, float top, float corner, float radius)
    : zbuf_(std::make_unique<ZBuffer>()), corner_(corner) {
    cell_ = std::clamp(radius / 8.0f, 0.1f, 1.0f);
    // Only the box holds stock: the walls round a pocket are the part, which the part base answers for.
    if (zbuf_->create_grid(cell_, box.xmin, box.xmax, box.ymin, box.ymax, 2.0f * radius + 2.0f * cell_, kZbufNone) != 0) {
        zbuf_.reset();
        return;
    }
    zbuf_->fill_rect(top);
    // The z-buffer's cutters: a corner of 0 is a flat end, a radius of 0 a ball of the corner. The stock
    // is cut by the tool less kTrim and looked at with the tool grown by kTrim, so that what the cells
    // hold between their centres is taken as there.
    auto cutter = [&](float c, float r) { return c <= 0.0f ? zbuf_->add_cutter(0.0f, r) : zbuf_->add_cutter(c, r > c ? r : 0.0f); };
    const float trim = kTrim * cell_;
    cut_corner_ = std::max(corner - trim, 0.0f);
    cut_ = cutter(cut_corner_, std::max(radius - trim, trim));
    check_ = cutter(corner, radius + trim);
    if (cut_ < 0 || check_ < 0) zbuf_.reset();
}

LinkStock::~LinkStock() = default;

void LinkStock::move(float x, float y, float z, int code) {
    if (!zbuf_ || code == kSeparator || is_separator(x)) return;
    // The tool less a cell, its tip where the tool's is, cut at points of the way no more than half a
    // cell apart: between them it leaves more than there is, never less.
    const float shift = cut_corner_ - corner_;
    const Point p{x, y, z};
    if (!has_last_) {
        zbuf_->cut_point(p.x, p.y, p.z + shift, cut_);
        last_ = p;
        has_last_ = true;
        return;
    }
    const float dx = p.x - last_.x, dy = p.y - last_.y, dz = p.z - last_.z;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz)));
    const float spacing = 0.5f * cell_;
    // From the last point cut, every spacing along the way, and the move's end when it is that far.
    float along = spacing - travelled_;
    for (; along <= length; along += spacing) {
        const float t = along / length;
        zbuf_->cut_point(last_.x + t * dx, last_.y + t * dy, last_.z + t * dz + shift, cut_);
    }
    travelled_ = length - (along - spacing);
    last_ = p;
}

bool LinkStock::meets(float x1, float y1, float x2, float y2, float h) const {
    if (!zbuf_) return true;
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    const int n = static_cast<int>(std::min(length / cell_, 1.0e6f)) + 1;
    for (int k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        if (zbuf_->drop_cutter(x1 + t * dx, y1 + t * dy, check_) > h) return true;
    }
    return false;
}

int write_link(int stream, LinkState& state, const LinkMove& move) { return link(stream, state, move, std::nullopt); }

int write_link_zone(int stream, LinkState& state, const LinkMove& move, float floor) {
    return link(stream, state, move, floor);
}

}  // namespace calc
