#include "calc/zrough/assemble_index.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/lib/maths.h"

namespace zrough::detail {
namespace {

calc::Point flat(const ZonePoint& p) { return {p.x, p.y, 0.0f}; }

bool boxes_apart(const calc::Box& a, const calc::Box& b, float d) {
    return a.xmax + d < b.xmin || b.xmax + d < a.xmin || a.ymax + d < b.ymin || b.ymax + d < a.ymin;
}

}  // namespace

PassSegments::PassSegments(std::span<const ZonePoint> points) {
    std::vector<calc::Box> boxes(points.size() > 0 ? points.size() - 1 : 0);
    box_ = {};
    magnitude_ = 0.0f;
    for (const ZonePoint& p : points) {
        box_.add(flat(p));
        magnitude_ = std::max({magnitude_, std::fabs(p.x), std::fabs(p.y)});
    }
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        boxes[k] = segment_box(points[k].x, points[k].y, points[k + 1].x, points[k + 1].y, 0.0f);
    grid_ = BoxGrid(boxes, box_, 0.5f);
}

void PassSegments::near(const calc::Box& r, float d, std::vector<int>& out) const {
    grid_.query(r.grown(d), out);
}

bool cut_segments_near_indexed(std::span<const ZonePoint> a, std::span<const ZonePoint> b, const PassSegments& bs,
                               std::int32_t cut_code, float limit) {
    std::vector<int> found;
    const float reach = std::fabs(limit) + rounding_margin(limit, bs.magnitude());
    for (std::size_t i = 0; i + 1 < a.size(); ++i) {
        if (a[i].code != cut_code || a[i + 1].code != cut_code) continue;
        const calc::Box s = segment_box(a[i].x, a[i].y, a[i + 1].x, a[i + 1].y, 0.0f);
        // segments_near refuses at once a pair whose boxes lie farther apart than the limit.
        if (boxes_apart(s, bs.box(), reach)) continue;
        bs.near(s, reach, found);
        for (int k : found) {
            const ZonePoint &c = b[static_cast<std::size_t>(k)], &d = b[static_cast<std::size_t>(k) + 1];
            if (c.code != cut_code || d.code != cut_code) continue;
            if (calc::segments_near(flat(a[i]), flat(a[i + 1]), flat(c), flat(d), limit)) return true;
        }
    }
    return false;
}

Gap contour_gap_below(int mode, std::span<const ZonePoint> a, const PassSegments& as, std::span<const ZonePoint> b,
                      const PassSegments& bs, float limit) {
    // Only distances below the limit can make a gap below it; a new smallest distance below the
    // limit is one below every earlier distance below it, so the others need not be seen.
    Gap g;
    float best = 10000000.0f;  // the smallest distance below the limit so far
    bool foot_seen = false;    // a new smallest distance below the limit had a foot
    std::vector<int> found;
    for (int half = 0; half < 2; ++half) {
        std::span<const ZonePoint> from = half == 0 ? a : b;
        std::span<const ZonePoint> to = half == 0 ? b : a;
        const PassSegments& ts = half == 0 ? bs : as;
        const float reach = std::fabs(limit) + rounding_margin(limit, std::max(as.magnitude(), bs.magnitude()));
        if (boxes_apart(as.box(), bs.box(), reach)) break;
        for (const ZonePoint& p : from) {
            const calc::Point pp = flat(p);
            ts.near({p.x, p.x, p.y, p.y}, reach, found);
            for (int k : found) {
                const calc::Point s1 = flat(to[static_cast<std::size_t>(k)]), s2 = flat(to[static_cast<std::size_t>(k) + 1]);
                std::optional<calc::Point> foot = calc::segment_projection(pp, s1, s2);
                const float d = calc::point_distance(pp, foot ? *foot : s1);
                if (!(d < limit) || !(d < best)) continue;
                best = d;
                if (mode != 1 || !foot) continue;
                foot_seen = true;
                const int side = calc::turn_sign(s1, s2, pp);
                if (side != 0) return {d, half == 0 ? side : -side};
            }
        }
    }
    if (!(best < limit)) return g;  // no gap below the limit
    g.gap = best;
    // The side the plain loop leaves is that of its last new smallest distance with a foot; when
    // none of those below the limit had one, it lies among the others.
    if (mode == 1 && !foot_seen) return contour_gap(mode, a, b, limit);
    g.side = 0;
    return g;
}

}  // namespace zrough::detail
