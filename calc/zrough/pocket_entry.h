// Where the rings of a piece are entered: a drill point inside the pocket, the zone's plunge point for
// vertical entries, or a point near the open contours just cut; the choice is listed in $TMP/list.tmp
// ("(3f13.2,i2)": x, y, level height, kind 1 drill point or 0 plunge point).
#pragma once

#include <span>

#include "calc/zrough/passes.h"

namespace zrough {

struct EntryPoints {
    std::span<const Point> drill_points;           // the tool's drill points (x, y)
    Point zone_plunge = calc::kNoPlanePoint;  // the plunge point of the record's zone
    int list_unit = 0;                             // list.tmp, 0 when it was not created
};

// Chooses the entry of a piece that has closed contours and machines its rings.
void enter_and_rough_rings(PieceRun& run, const EntryPoints& points);

// The drill point to plunge at (1-based; 0 for none) and its kind: 1 inside the pocket, 2 outside.
struct PlungeChoice {
    int number = 0;
    int kind = 0;
};
PlungeChoice choose_plunge_point(const PieceRun& run, std::span<const Point> drill_points);

// A point of the open contours from which the rings are entered; x 99999 when none.
Point entry_near_open(const PieceData& piece, float pass_step, const Point& last);

}  // namespace zrough
