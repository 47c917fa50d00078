// The blocker and chaining tests of the zone assembly over a grid of each pass's segments: a point
// or a segment looks only at the segments of the other pass that may come within the limit, which
// keeps the answers of the plain loops, first-found and last-of-equal rules included.
#pragma once

#include <span>
#include <vector>

#include "calc/zrough/assemble_detail.h"
#include "calc/zrough/spatial_grid.h"

namespace zrough::detail {

// The segments of one pass (consecutive points) on a grid, with the pass's box.
class PassSegments {
public:
    explicit PassSegments(std::span<const ZonePoint> points);
    // Segments k (from points k and k + 1) whose box may come within d of r, ascending.
    void near(const calc::Box& r, float d, std::vector<int>& out) const;
    const calc::Box& box() const { return box_; }
    float magnitude() const { return magnitude_; }

private:
    BoxGrid grid_;     // segment boxes
    calc::Box box_;      // the pass's box
    float magnitude_;  // its largest coordinate
};

// Whether a segment of a and a segment of b, each between two points with the cut code, come closer
// than the limit (segments_near); the same answer as the plain loop over every pair.
bool cut_segments_near_indexed(std::span<const ZonePoint> a, std::span<const ZonePoint> b, const PassSegments& bs,
                               std::int32_t cut_code, float limit);

// contour_gap over the pairs that can come nearer than the limit: the same gap and side as
// contour_gap whenever its gap is below the limit (mode 1: or it returned early); otherwise a gap
// not below the limit.
Gap contour_gap_below(int mode, std::span<const ZonePoint> a, const PassSegments& as, std::span<const ZonePoint> b,
                      const PassSegments& bs, float limit);

}  // namespace zrough::detail
