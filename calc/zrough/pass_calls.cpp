// The calls of the passes into the result file, the part-base heights and the ramp entry.
#include <cmath>

#include "calc/lib/outilres.h"
#include "calc/zrough/links.h"
#include "calc/zrough/mathf.h"
#include "calc/zrough/outbase.h"
#include "calc/zrough/passes_detail.h"

namespace zrough::detail {

void put(PassState& st, float x, float y, float z, int code) { calc::ecores(st.output, x, y, z, code); }

// The last position is only read here: a caller that goes on from the target has to store it with
// set_last.
int link(const PieceRun& run, const Point& target, float z, float zs) {
    calc::LinkMove move{run.settings.link_settings()};
    move.last_x = run.state.last_x;
    move.last_y = run.state.last_y;
    move.x = target.x;
    move.y = target.y;
    move.z = z;
    move.zs = zs;
    return calc::write_link(run.state.output, run.links, move);
}

// The query takes step by reference and turns 0 into 1 there. The copy made here keeps that change
// from the caller, whose 0 can come from two coinciding end points, as in part_rises.
std::optional<std::vector<Point>> height_profile(const Point& a, const Point& b, float offset, float step) {
    return calc::height_profile_along_segment(a, b, offset, step);
}

std::optional<float> point_height(const Point& p, float offset) { return calc::height_at_point(p.x, p.y, offset); }

void ramp_entry(int direction, float angle, std::span<const Point> points, int first, int last, const Point& entry,
                float top_z, float level_z) {
    // The passes number points from 1 and the ramp code from 0: points 3 to 7 go in as 2 to 6.
    calc::write_ramp_entry(direction, angle, points, first - 1, last - 1, entry, top_z, level_z);
}

}  // namespace zrough::detail
