// The section-contact test of a piece's contours over a grid of the level section's segments and of
// the reference points: each contour point looks only at the segments that may lie within the
// tolerance of it, in the order of the plain loop, so the first segment found is the same.
#pragma once

#include <span>
#include <vector>

#include "calc/lib/points.h"
#include "calc/zrough/spatial_grid.h"

namespace zrough {

class SectionContactIndex {
public:
    // The section and the reference points of one piece; w and t as for section_contact.
    SectionContactIndex(std::span<const calc::Point> references, std::span<const calc::Point> section, float w,
                        float t);
    // section_contact of points s to e (numbered from 1), the same answer.
    int contact(std::span<const calc::Point> pts, int s, int e) const;

private:
    bool reference_near(const calc::Point& foot) const;

    std::span<const calc::Point> refs_;      // reference points
    std::span<const calc::Point> section_;   // section points
    float w_, t_;                            // reference width and section tolerance
    float slack_;                            // rounding allowance of the grid boxes
    BoxGrid segments_;                       // segment j joins section points j and j + 1
    BoxGrid references_;                     // one point box per reference point
    mutable std::vector<int> found_;         // candidates of one query
};

}  // namespace zrough
