/*
 * Decides where the tool enters the closed contours of a piece, then passes the piece on to
 * rough_piece. enter_and_rough_rings tries its sources in a fixed order: a drill point, the zone's
 * plunge point and, once open contours have been cut, a point near them. Part-base heights decide
 * whether a drill point can be reached at the current level. The two search functions only read
 * the piece; marking rings as done is left to the ring code.
 */
#include "calc/zrough/pocket_entry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/lib/maths.h"
#include "calc/zrough/open_passes.h"
#include "calc/zrough/passes_detail.h"
#include "calc/zrough/pocket_rings.h"
#include "calc/zrough/polyline.h"
#include "calc/zrough/rough_detail.h"
#include "foundation/unitio.h"

namespace zrough {

using detail::plane_distance;

namespace {

// Contour numbers and point indices count from 1 and the last index is inclusive: a contour from 4
// to 8 gives offset 3 and length 5.
std::span<const Point> contour_points(const PieceData& pc, int k) {
    return std::span<const Point>(pc.points)
        .subspan(static_cast<std::size_t>(pc.first(k) - 1), static_cast<std::size_t>(pc.last(k) - pc.first(k) + 1));
}

// The highest part-base height along a-b; 1.0e7 when the profile has no sample or no answer.
float highest_on_way(const Point& a, const Point& b, float step) {
    const auto samples = detail::height_profile(a, b, 0.0f, step);
    // The huge height makes an unknown way fail the callers' comparison with the level, so it
    // counts as blocked.
    if (!samples || samples->empty()) return 1.0e7f;
    return max_sample_height(*samples);
}

void list_record(int unit, const Point& p, float z, int kind) {
    if (unit == 0) return;
    tvk::unit_write_formatted(unit, "(3F13.2,I2)", std::vector<tvk::WriteItem>{p.x, p.y, z, kind});
}

}  // namespace

void enter_and_rough_rings(PieceRun& run, const EntryPoints& points) {
    const RunSettings& set = run.settings;
    PassState& st = run.state;
    const PieceData& pc = run.piece;
    RingEntry entry;
    PlungeChoice choice;
    if (!points.drill_points.empty() && pc.c(1).closed == 1 && st.open_done == 0) {
        choice = choose_plunge_point(run, points.drill_points);
        const int n = choice.number;
        // A point of kind 2 is not used as the entry, but its number stays nonzero and so also
        // rules out the zone's plunge point below.
        if (n > 0 && n <= static_cast<int>(points.drill_points.size()) && choice.kind != 2) {
            entry.entry = points.drill_points[static_cast<std::size_t>(n - 1)];
            list_record(points.list_unit, entry.entry, st.z, choice.kind);
        }
    }
    if (set.ramp_angle == 90.0f && choice.number == 0 && pc.c(1).closed == 1 && st.open_done == 0) {
        float d = 0.2f;
        // A single contour must have orientation 1 for the plunge point to be taken; with several
        // contours the orientation is not tested.
        if (pc.count() > 1 || calc::contour_orientation(contour_points(pc, 1), d) == 1) {
            entry.entry = points.zone_plunge;
            list_record(points.list_unit, entry.entry, st.z, 0);
        }
    }
    entry.zt = detail::ramp_start_height(set, st);
    if (set.plunge_variant && set.ramp_start_raise > 0.0f) entry.zt = st.z + set.ramp_start_raise;
    entry.entry_from_open = 0;
    if (entry.entry.x == calc::kNoValue && st.open_done != 0) {
        entry.entry = entry_near_open(pc, set.pass_step, detail::last_position(st));
        // The flag makes the ring code check the link to its first ring, which it otherwise does
        // only from the second ring on.
        entry.entry_from_open = entry.entry.x < 90000.0f ? 1 : 0;
    }
    rough_piece(run, entry);
}

PlungeChoice choose_plunge_point(const PieceRun& run, std::span<const Point> drills) {
    const PieceData& pc = run.piece;
    const float z = run.state.z;
    PlungeChoice out;
    if (pc.last(1) > kMaxContourPoints) detail::stop_run("id(1)>5000");
    const auto c1 = contour_points(pc, 1);
    // Marks the points already found outside contour 1, which need no second contour test.
    std::vector<bool> tried(drills.size(), false);
    if (!run.settings.plunge_variant) {
        float best = 1.0e30f;
        for (std::size_t i = 0; i < drills.size(); ++i) {
            if (calc::point_in_contour(0, drills[i], c1)) continue;
            tried[i] = true;
            Point q = c1.front();
            float d = 1.0e30f;
            for (std::size_t m = 0; m + 1 < c1.size(); ++m) {
                const auto f = calc::segment_projection(drills[i], c1[m], c1[m + 1]);
                const Point c = f ? *f : c1[m];
                const float dm = plane_distance(drills[i], c);
                if (dm <= d) d = dm, q = c;  // the later of equal distances
            }
            // The sampling step grows with the distance: 2 up to a distance of 1000, 6 at 3000.
            // The way may rise at most 0.3 above the level.
            if (highest_on_way(drills[i], q, std::max(0.002f * d, 2.0f)) <= z + 0.3f && d <= best) {
                best = d;
                out = {static_cast<int>(i) + 1, 2};
            }
        }
        // A reachable outside point wins over every inside one, because the inside points are
        // tried only after this return.
        if (out.number != 0) return out;
    }
    // Here the first point that passes all tests is returned, not the nearest one.
    for (std::size_t i = 0; i < drills.size(); ++i) {
        if (tried[i] || !calc::point_in_contour(0, drills[i], c1)) continue;
        tried[i] = true;
        // The way is tested to this contour alone: contour 1, or the last closed one examined in
        // the loop below.
        std::span<const Point> last_copied = c1;
        bool rejected = false;
        for (int k = 2; k <= pc.count() && !rejected; ++k) {
            if (pc.c(k).closed != 1 || (run.settings.plunge_variant && pc.c(k).contact == 0)) continue;
            const auto ck = contour_points(pc, k);
            if (ck.size() > 5000) detail::stop_run("nn>5000");
            last_copied = ck;
            // A point inside a further closed contour is refused, even though it lies inside
            // contour 1.
            rejected = calc::point_in_contour(0, drills[i], ck);
        }
        if (rejected) continue;
        const auto h = detail::point_height(drills[i], 0.1f);
        if (!h || *h > z + 0.5f) continue;
        const auto q = calc::nearest_point_on_polyline(last_copied, drills[i]);
        if (q && highest_on_way(drills[i], *q, 1.0f) <= z + 0.3f) return {static_cast<int>(i) + 1, 1};
    }
    return out;
}

Point entry_near_open(const PieceData& pc, float pass_step, const Point& last) {
    const float limit = 1.5f * pass_step;
    Point entry = calc::kNoPlanePoint, target = entry;
    float best = 1.0e7f;
    for (int i = 1; i <= pc.count(); ++i) {
        if (pc.c(i).closed != 0) continue;
        const int s = pc.first(i), e = pc.last(i);
        // Walking from the end nearer to the last position lets the early return below come soon
        // when the tool stands at that end.
        const bool forward = plane_distance(pc.p(s), last) < plane_distance(pc.p(e), last);
        for (int j = 1; j <= pc.count(); ++j) {
            if (pc.c(j).closed != 1 || pc.c(j).done != 0) continue;
            const int sj = pc.first(j), ej = pc.last(j);
            for (int t = 0; t <= e - s; ++t) {
                const Point& p = pc.p(forward ? s + t : e - t);
                for (int m = sj; m < ej; ++m) {
                    auto consider = [&](const Point& c) {
                        const float d = plane_distance(p, c);
                        if (d <= best) best = d, entry = p, target = c;
                    };
                    const auto f = calc::segment_projection(p, pc.p(m), pc.p(m + 1));
                    consider(f ? *f : pc.p(m));
                    // A segment without a foot offers only its first point, so the contour's end
                    // point has to be tried separately.
                    if (!f && m + 1 == ej) consider(pc.p(ej));
                    // A point where the tool already stands, less than 1.5 pass steps from a ring,
                    // ends the search at once, without comparing the remaining pairs.
                    if (best < limit && std::abs(entry.x - last.x) <= 0.01f && std::abs(entry.y - last.y) <= 0.01f) {
                        return entry;
                    }
                }
            }
        }
    }
    // Without any pair best is still 1.0e7 and entry still has x 99999, which tells the caller
    // that there is none.
    if (best <= 1.2f * pass_step || best >= 1.0e6f) return entry;
    // The ratio passed is the distance beyond one pass step, divided by the pass step: a distance
    // of 10 with a step of 4 gives 1.5.
    return calc::divide_segment(entry, target, best / pass_step - 1.0f);
}

}  // namespace zrough
