/*
 * Cuts the open contours of one piece at the current level, writing positions through put and
 * crossings through detail::link. Outside pocket mode contour 1 goes first; then the
 * highest-numbered open contour not yet done starts a chain that moves on to close neighbours
 * until none qualifies. The passes share the done flags of the contours, which keep a contour from
 * being cut twice, and the last position in the run state, which must be set after each pass
 * because the next link and the choice of direction start from it.
 */
#include "calc/zrough/open_passes.h"

#include <algorithm>
#include <cmath>

#include "calc/lib/maths.h"
#include "calc/zrough/passes_detail.h"
#include "calc/zrough/polyline.h"

namespace zrough {

using detail::plane_distance;
using detail::put;

namespace {

// The stock-mode lead-in (lead_out false) or lead-out ramp of the pass from `from` to `to`.
std::vector<Point> stock_ramp(const PieceRun& run, int from, int to, int step, bool lead_out) {
    const PieceData& pc = run.piece;
    const float r = std::min(run.settings.pass_step, run.settings.approach_height);
    // The tolerance follows the radius between fixed limits: r = 5 gives 0.015, r = 2 is raised to
    // 0.01 and r = 50 is held at 0.1.
    float tol = std::clamp(r * 0.003f, 0.01f, 0.1f);
    const Point end = lead_out ? pc.p(to) : pc.p(from);
    const Point a = lead_out ? pc.p(to - step) : pc.p(from);
    const Point b = lead_out ? pc.p(to) : pc.p(from + step);
    const calc::Segment off = calc::offset_segment(1, a, b, r);
    std::vector<Point> ramp;
    Point c;
    if (!lead_out) {
        c = calc::extend_segment(off.a, off.b, r, 1);
        ramp = calc::arc_points(tol, off.a, r, c, end);
    } else {
        c = calc::extend_segment(off.a, off.b, r, 2);
        ramp = calc::arc_points(tol, off.b, r, end, c);
    }
    // An arc that leaves the section is replaced by a straight piece between c and a point 0.2
    // beside the contour's end. That piece must not cross the section and its point must lie
    // inside; otherwise the ramp stays empty, and the caller then links straight to the contour or
    // leaves without a lead-out.
    if (ramp_outside_section(run.section, ramp, lead_out ? 2 : 1) == 1) {
        const calc::Segment near = calc::offset_segment(1, a, b, 0.2f);
        const Point q = lead_out ? near.b : near.a;  // A'' or B''
        if (segment_crosses_section(run.section, q, c) == 1) {
            ramp.clear();
        } else if (calc::point_in_contour(0, q, run.section)) {
            ramp = lead_out ? std::vector<Point>{c, q} : std::vector<Point>{q, c};
        } else {
            ramp.clear();
        }
    }
    // A ramp whose outer point comes within 0.75 r of the pass itself, as on a contour that bends
    // back, would run into its own cut. Two points 0.1 and 0.2 beside the end take its place, in
    // the order of travel.
    if (!ramp.empty()) {
        const Point& probe = lead_out ? ramp.back() : ramp.front();
        if (near_polyline(pc, from, to, step, probe, r) == 1) {
            const calc::Segment s1 = calc::offset_segment(1, a, b, 0.1f);
            const calc::Segment s2 = calc::offset_segment(1, a, b, 0.2f);
            ramp = lead_out ? std::vector<Point>{s1.b, s2.b} : std::vector<Point>{s2.a, s1.a};
        }
    }
    return ramp;
}

// The first contour outside pocket mode: cut along it when open, entered by a ramp when closed.
void first_contour(PieceRun& run) {
    const RunSettings& set = run.settings;
    PassState& st = run.state;
    PieceData& pc = run.piece;
    // Marked before cutting, so that the search in rough_open_contours does not take an open
    // contour 1 a second time.
    pc.c(1).done = 1;
    const float z = st.z;
    const float zc = detail::ramp_start_height(set, st);
    if (pc.c(1).closed == 0) {
        detail::link(run, pc.p(1), z, st.start_height);
        for (int i = 1; i <= pc.last(1); ++i) put(st, pc.p(i).x, pc.p(i).y, z, kCut);
        detail::set_last(st, pc.p(pc.last(1)));
        return;
    }
    detail::ramp_entry(1, set.ramp_angle, pc.points, 1, pc.last(1), pc.p(1), zc, z);
    const std::vector<Point> recs = detail::read_pass_file();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Point& q = recs[i];
        if (i == 0) {
            // The first record is reached by a link, not a cut. If it carries the level mark, a
            // large negative height, the maximum turns it into the level z.
            detail::link(run, q, std::max(q.z, z), st.start_height);
        } else if (q.x != st.last_x || q.y != st.last_y) {
            // Records with a height of their own belong to the ramp and go out as approach moves;
            // marked ones are the contour at the level. A record that repeats the last x and y
            // writes nothing.
            if (!detail::is_level_mark(q.z)) {
                put(st, q.x, q.y, q.z, kApproach);
            } else {
                put(st, q.x, q.y, z, kCut);
            }
        }
        detail::set_last(st, q);
    }
}

// The plunge variant: with contour 1 closed only the highest-numbered open contour is kept.
void keep_last_open_contour(PieceData& pc) {
    int open = 0;
    for (int k = 1; k <= pc.count(); ++k) open += pc.c(k).closed == 0 && pc.c(k).done == 0;
    // With one open contour or none, or with contour 1 open, the piece stays as it is.
    if (open <= 1 || pc.c(1).closed != 1) return;
    bool kept = false;
    for (int k = pc.count(); k >= 1; --k) {
        ContourEntry& c = pc.c(k);
        if (c.closed != 0 || c.done != 0) continue;
        if (!kept) {
            kept = true;
            continue;
        }
        // A dropped contour loses its points as well as its turn, so its geometry cannot be
        // recovered from the piece afterwards.
        c.done = 1;
        for (int i = pc.first(k); i <= pc.last(k); ++i) pc.p(i) = calc::kNoPlanePoint;
    }
}

// Length of the way to the start of the pass, as the link rule sees it.
float link_length(const PieceRun& run, const Point& start) {
    const RunSettings& set = run.settings;
    const PassState& st = run.state;
    // 1.0e7 is longer than the limit of two pass steps in open_pass and so forces a link: for the
    // first open pass, in stock mode, across the section's edge or over a rising part. The part is
    // asked only about short ways. With a pass step of 3, a clear way of 5 is cut straight across,
    // and one of 8 is linked.
    if (st.open_done == 0 || set.stock_mode) return 1.0e7f;
    const Point last = detail::last_position(st);
    const float d = plane_distance(last, start);
    if (segment_crosses_section(run.section, last, start) == 1) return 1.0e7f;
    if (d >= 2 * set.pass_step) return d;
    return detail::part_rises(last, start, st.z) ? 1.0e7f : d;
}

// One pass along open contour k.
void open_pass(PieceRun& run, int k) {
    const RunSettings& set = run.settings;
    PassState& st = run.state;
    PieceData& pc = run.piece;
    const float z = st.z;
    pc.c(k).done = 1;
    const int s = pc.first(k), e = pc.last(k);
    // Stock mode and the plunge variant override direction mode 2. In the remaining modes the pass
    // starts at the end nearer the last position, and at the first point when both are equally
    // near.
    bool forward = true;
    if (set.direction_mode == 1 || set.stock_mode || set.plunge_variant) {
        forward = true;
    } else if (set.direction_mode == 2) {
        forward = false;
    } else {
        const Point last = detail::last_position(st);
        forward = plane_distance(last, pc.p(s)) <= plane_distance(last, pc.p(e));
    }
    const int from = forward ? s : e, to = forward ? e : s, step = forward ? 1 : -1;
    const float len = link_length(run, pc.p(from));
    // A ramp needs a segment at each end: stock_ramp reads the points at from + step and to -
    // step, which for a contour of one point would belong to its neighbours.
    const bool ramped = set.stock_mode && pc.c(k).contact != 0 && from != to;
    std::vector<Point> ramp = ramped ? stock_ramp(run, from, to, step, false) : std::vector<Point>{};
    if (len > 2 * set.pass_step) {
        if (ramp.empty()) {
            detail::link(run, pc.p(from), z, st.start_height);
        } else {
            float dz = 0.0f;
            if (set.ramp_rise > 0.99f) {
                // A height query without an answer takes the safe branch: the full rise.
                const auto h = detail::point_height(ramp.front(), 0.2f);
                // The rise is added when the part reaches above z less the rise. With z = 10 and a
                // rise of 2, a height of 8.5 brings the link down at 12, while a height of 7
                // brings it down at 10.
                if (!h || *h > z - set.ramp_rise) dz = set.ramp_rise;
            }
            detail::link(run, ramp.front(), z + dz, st.start_height);
            const float total = calc::polyline_length(ramp);
            for (std::size_t j = 0; j < ramp.size(); ++j) {
                // Without a rise, or on a ramp of no length, the points stay at the level; the
                // test on total keeps a zero length out of ramp_height_at.
                const float h = dz > 0.01f && total > 0.0f
                                    ? calc::ramp_height_at(ramp, set.ramp_rise, static_cast<int>(j), total)
                                    : 0.0f;
                put(st, ramp[j].x, ramp[j].y, z + h, kApproach);
            }
        }
    }
    // The exit sits after the write, so the end point is cut too and a contour of one point still
    // gives one position. It tests for equality because step may be -1.
    for (int j = from;; j += step) {
        if (j != from) {
            const Point& a = pc.p(j - step);
            const Point& b = pc.p(j);
            // A side trip from the segment to a single point and back to the same foot, so the
            // pass goes on where it left. There is at most one per segment, and the visited mark
            // keeps later segments from repeating it. With a pass step of 5 the reach is 6.
            if (!pc.singles.empty()) {
                Point q;
                const int i = nearest_single_point(pc, a, b, 1.2f * set.pass_step, q);
                if (i > 0) {
                    SinglePoint& sp = pc.singles[static_cast<std::size_t>(i - 1)];
                    sp.visited = 1;
                    put(st, q.x, q.y, z, kCut);
                    put(st, sp.x, sp.y, z, kCut);
                    put(st, q.x, q.y, z, kCut);
                }
            }
            // Like the side trip, the ring is cut before b is written, while the tool is still on
            // its way from a to b.
            if (!set.plunge_variant) detour_ring(run, a, b, z, kCut);
        }
        put(st, pc.p(j).x, pc.p(j).y, z, kCut);
        if (j == to) break;
    }
    // Set before the lead-out, so that an empty lead-out leaves the contour's end as the last
    // position.
    detail::set_last(st, pc.p(to));
    if (ramped) {
        const std::vector<Point> out = stock_ramp(run, from, to, step, true);
        for (const Point& q : out) put(st, q.x, q.y, z, kApproach);
        if (!out.empty()) detail::set_last(st, out.back());
    }
}

}  // namespace

// Expects the level and start height in the run state. Each round of the outer loop marks at least
// one contour done, so it ends; a piece without contours leaves the state untouched.
void rough_open_contours(PieceRun& run) {
    PieceData& pc = run.piece;
    PassState& st = run.state;
    if (pc.count() == 0) return;
    if (!run.settings.pocket_mode) first_contour(run);
    if (run.settings.plunge_variant) keep_last_open_contour(pc);
    // Cleared after the first contour, so that the first pass of the loop below is always linked,
    // however near it starts.
    st.open_done = 0;
    st.has_closed = 0;
    while (true) {
        int k = 0;
        // The scan stops at the first open contour it finds and may miss closed ones below it. The
        // last scan finds none and so passes every contour, which makes has_closed complete on
        // return.
        for (int j = pc.count(); j >= 1; --j) {
            if (pc.c(j).closed != 0) {
                st.has_closed = 1;
            } else if (pc.c(j).done == 0) {
                k = j;
                break;
            }
        }
        if (k == 0) return;
        while (k != 0) {
            open_pass(run, k);
            st.open_done = 1;
            // In stock mode there is no chaining: each pass is followed by a new scan from the
            // highest number.
            if (run.settings.stock_mode) break;
            const NextOpen next = next_open_contour(pc, pc.first(k), pc.last(k));
            // With a pass step of 4, a neighbour at 5.9 continues the chain and one at 6 ends it.
            k = next.contour != 0 && next.distance < 1.5f * run.settings.pass_step ? next.contour : 0;
        }
    }
}

// Answers 1 when the way from a to b cuts an edge of the section or runs outside it. Crossings
// within 0.1 of either end do not count, since the ends may lie on the edge itself. Pairs with a
// separator are skipped, because they would join two separate contours.
int segment_crosses_section(std::span<const Point> section, const Point& a, const Point& b) {
    for (std::size_t j = 0; j + 1 < section.size(); ++j) {
        if (calc::is_separator(section[j]) || calc::is_separator(section[j + 1])) continue;
        const auto x = calc::segment_intersection(a, b, section[j], section[j + 1]);
        if (x && plane_distance(*x, a) > 0.1f && plane_distance(*x, b) > 0.1f) return 1;
    }
    // A way that crosses no edge may still lie wholly outside. The midpoint and four points set
    // off by 0.5 in x and y are tried, and at least four of the five must be outside, so a
    // midpoint close to an edge does not decide alone.
    const Point m{(a.x + b.x) / 2, (a.y + b.y) / 2, 0.0f};
    int outside = 0;
    for (const Point& q : {m, Point{m.x + 0.5f, m.y + 0.5f, 0.0f}, Point{m.x - 0.5f, m.y + 0.5f, 0.0f},
                           Point{m.x + 0.5f, m.y - 0.5f, 0.0f}, Point{m.x - 0.5f, m.y - 0.5f, 0.0f}}) {
        outside += !calc::point_in_contour(0, q, section);
    }
    return outside > 3 ? 1 : 0;
}

// Leaves out the two points next to the pass, which may lie on the section's edge: the last two of
// a lead-in (mode 1), the first two otherwise. Of 8 points, mode 1 tests 1 to 6 and mode 2 tests 3
// to 8. A ramp of two points or fewer gives 0 untested.
int ramp_outside_section(std::span<const Point> section, std::span<const Point> ramp, int mode) {
    const int n = static_cast<int>(ramp.size());
    const int lo = mode == 1 ? 1 : 3, hi = mode == 1 ? n - 2 : n;
    for (int i = lo; i <= hi; ++i) {
        if (!calc::point_in_contour(0, ramp[static_cast<std::size_t>(i - 1)], section)) return 1;
    }
    return 0;
}

// Without samples the answer is -1.0e8, which lies below any real height.
float max_sample_height(std::span<const Point> samples) {
    float h = -1.0e8f;
    for (const Point& p : samples) h = std::max(h, p.z);
    return h;
}

// Takes the first unvisited single point in list order that is within reach, not the closest one.
// The result is its number from 1, or 0 when there is none, and q is set only when one is found.
// The caller has to mark the point visited.
int nearest_single_point(const PieceData& pc, const Point& a, const Point& b, float r, Point& q) {
    for (std::size_t i = 0; i < pc.singles.size(); ++i) {
        const SinglePoint& sp = pc.singles[i];
        if (sp.visited != 0) continue;
        const Point p{sp.x, sp.y, 0.0f};
        if (const auto foot = calc::segment_projection(p, a, b)) {
            if (plane_distance(p, *foot) <= r) {
                q = *foot;
                return static_cast<int>(i) + 1;
            }
        } else if (plane_distance(p, b) < 0.9f * r) {
            const float angle = std::abs(calc::line_angle(a, b, b, p));
            if (angle > 1.4f && angle < 1.7f) {
                q = b;
                return static_cast<int>(i) + 1;
            }
        }
    }
    return 0;
}

// Cuts the first contour marked for a detour that has a point within the pass step plus 0.2 of the
// segment a to b, then returns to the foot on that segment. One call cuts at most one ring, and
// marking it done keeps it out of later calls.
void detour_ring(PieceRun& run, const Point& a, const Point& b, float z, int code) {
    PieceData& pc = run.piece;
    for (int k = 1; k <= pc.count(); ++k) {
        ContourEntry& c = pc.c(k);
        if (c.done != 0 || c.detour != -1) continue;
        const int s = pc.first(k), e = pc.last(k);
        int found = 0;
        float best = 1.0e30f;
        Point foot;
        for (int i = s; i <= e; ++i) {
            const auto f = calc::segment_projection(pc.p(i), a, b);
            if (!f) continue;
            const float d = plane_distance(pc.p(i), *f);
            if (d <= best) best = d, found = i, foot = *f;  // the last of equal distances
        }
        if (found == 0 || best >= run.settings.pass_step + 0.2f) continue;
        c.done = 1;
        put(run.state, foot.x, foot.y, z, code);
        // Round the ring backwards from the nearest point. With s = 10, e = 14 and found = 12 the
        // order is 12, 11, 10, 13, 12; point 14 is passed over because the last point of a ring is
        // taken to repeat the first.
        for (int i = found; i >= s; --i) put(run.state, pc.p(i).x, pc.p(i).y, z, code);
        for (int i = e - 1; i >= found; --i) put(run.state, pc.p(i).x, pc.p(i).y, z, code);
        put(run.state, foot.x, foot.y, z, code);
        return;
    }
}

namespace {

// The smallest distance from the samples of contour k's segments to the segments of s..e, counting only
// samples that lie to the right of a segment with their foot on it; 1.0e30 when none.
float right_side_distance(const PieceData& pc, int k, int s, int e) {
    float best = 1.0e30f;
    for (int i = pc.first(k); i < pc.last(k); ++i) {
        for (const Point& q : calc::segment_subdivide(pc.p(i), pc.p(i + 1), 2.0f)) {
            for (int j = s; j < e; ++j) {
                const auto f = calc::segment_projection(q, pc.p(j), pc.p(j + 1));
                // A negative area marks the right side. Samples on the line or to its left are
                // ignored, so a contour lying only to the left gives no distance.
                if (!f || calc::triangle_area(pc.p(j), pc.p(j + 1), q) >= 0.0f) continue;
                best = std::min(best, plane_distance(q, *f));
            }
        }
    }
    return best;
}

}  // namespace

// Picks the open contour nearest on the right of the stretch s to e, which the caller has already
// marked done. An empty answer ends the chain, and the caller then scans again from the highest
// number.
NextOpen next_open_contour(const PieceData& pc, int s, int e) {
    int best_k = 0;
    float best = 1.0e30f;
    for (int k = pc.count(); k >= 1; --k) {
        if (pc.c(k).closed != 0 || pc.c(k).done != 0) continue;
        const float d = right_side_distance(pc, k, s, e);
        if (d < 1.0e30f && d <= best) best = d, best_k = k;  // the last of equal distances
    }
    if (best_k == 0 || best >= 1.0e6f) return {};
    for (int k = pc.count(); k >= 1; --k) {
        if (k == best_k || pc.c(k).closed != 0 || pc.c(k).done != 0) continue;
        // The candidate is given up when it also lies to the right of another waiting contour at
        // less than its own distance plus 0.5, since that one may have to be cut before it. With a
        // best of 4, another at 4.3 rejects it and one at 4.5 does not.
        if (right_side_distance(pc, best_k, pc.first(k), pc.last(k)) < best + 0.5f) return {};
    }
    return {best_k, best};
}

// Answers 1 when p is closer than 0.75 d to the stretch; for d = 4 that is below 3. The direction
// must lead from the first index to the second, or the loop runs past the contour. Where p has no
// foot on a segment, the distance to the segment's starting point is used.
int near_polyline(const PieceData& pc, int from, int to, int direction, const Point& p, float d) {
    for (int j = from; j != to; j += direction) {
        const Point& a = pc.p(j);
        const auto f = calc::segment_projection(p, a, pc.p(j + direction));
        const float dist = f ? plane_distance(p, *f) : plane_distance(p, a);
        if (dist < 0.75f * d) return 1;
    }
    return 0;
}

}  // namespace zrough
