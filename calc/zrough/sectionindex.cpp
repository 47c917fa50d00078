/*
 * Tests whether a run of contour points touches the level section away from the reference points.
 * The constructor files segments and reference points in two grids; the contact test projects each
 * point on its candidate segments and passes the first foot within tolerance to the reference
 * test. The grids only narrow the candidates, exact distances decide.
 */
#include "calc/zrough/sectionindex.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "calc/lib/maths.h"

namespace zrough {
namespace {

using calc::Point;

float plane_distance(const Point& a, const Point& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

}  // namespace

// Both spans are kept as views, so the caller's points must outlive the index.
SectionContactIndex::SectionContactIndex(std::span<const Point> refs, std::span<const Point> section, float w,
                                         float t)
    : refs_(refs), section_(section), w_(w), t_(t) {
    calc::Box extent;
    float magnitude = 0.0f;
    for (const Point& p : section) {
        if (calc::is_separator(p)) continue;
        extent.add(p);
        magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
    }
    slack_ = rounding_margin(std::max(std::fabs(t), std::fabs(w)), magnitude);
    const float grow = std::fabs(t) + slack_;
    // Box j keeps its segment's number even beside a separator, where it is left unfilled. The
    // size test stops 0 - 1 from wrapping on an empty section.
    std::vector<calc::Box> boxes(section.size() > 0 ? section.size() - 1 : 0);
    for (std::size_t j = 0; j + 1 < section.size(); ++j) {
        if (calc::is_separator(section[j]) || calc::is_separator(section[j + 1])) continue;
        boxes[j] = segment_box(section[j].x, section[j].y, section[j + 1].x, section[j + 1].y, grow);
    }
    segments_ = BoxGrid(boxes, extent, grow);
    std::vector<calc::Box> points(refs.size());
    for (std::size_t k = 0; k < refs.size(); ++k) points[k] = {refs[k].x, refs[k].x, refs[k].y, refs[k].y};
    const float reach = std::fabs(w) + slack_;
    references_ = BoxGrid(points, extent.grown(reach), reach);
}

// With w 10, an offset of (8, 8) is near at 11.31, below 12; (9, 9) is not, at 12.73. The shared
// found_ means calls on one index must not overlap.
bool SectionContactIndex::reference_near(const Point& foot) const {
    const float reach = std::fabs(w_) + slack_;
    references_.query({foot.x - reach, foot.x + reach, foot.y - reach, foot.y + reach}, found_);
    for (int k : found_) {
        const Point& r = refs_[static_cast<std::size_t>(k)];
        if (std::abs(r.x - foot.x) <= w_ && std::abs(r.y - foot.y) <= w_ && plane_distance(r, foot) < 1.2f * w_)
            return true;
    }
    return false;
}

int SectionContactIndex::contact(std::span<const Point> pts, int s, int e) const {
    for (int i = s; i <= e; ++i) {
        const Point& p = pts[static_cast<std::size_t>(i - 1)];
        if (calc::is_separator(p)) continue;
        std::optional<Point> foot;
        // The candidates in ascending order: the first one that fits is the plain loop's first.
        for (int j : segments_.at(p.x, p.y)) {
            const auto f = calc::segment_projection(p, section_[static_cast<std::size_t>(j)],
                                                    section_[static_cast<std::size_t>(j) + 1]);
            if (f && plane_distance(p, *f) < t_) {
                foot = f;
                break;
            }
        }
        // Only the first fitting segment counts: when its foot is near a reference point, the next
        // contour point is tried, not a later segment.
        if (foot && !reference_near(*foot)) return 1;
    }
    return 0;
}

}  // namespace zrough
