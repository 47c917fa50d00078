/*
 * Machines the closed contours of a piece one after another at one level, each time picking the
 * next ring from the tool's position or the entry point. Control alternates between two halves:
 * choosing a ring leaves its path in the pass file, and write_pass then reads that file and copies
 * it to the output. The copy adds links, detours and side trips to single points near the path.
 * Marks in the piece data record which rings and single points are dealt with; they end the loop
 * and must be set before the next choice. A ring is entered either by a ramp or as a loop from its
 * point nearest to the entry.
 */
#include "calc/zrough/pocket_rings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/lib/maths.h"
#include "calc/zrough/open_passes.h"
#include "calc/zrough/passes_detail.h"
#include "calc/zrough/polyline.h"
#include "calc/zrough/rough_detail.h"

namespace zrough {

using detail::plane_distance;
using detail::put;

namespace {

constexpr int kMaxVisits = 100;

// The span looks into pc.points, so it must not be kept across a change of that array's size.
std::span<const Point> ring_points(const PieceData& pc, int k) {
    return std::span<const Point>(pc.points)
        .subspan(static_cast<std::size_t>(pc.first(k) - 1), static_cast<std::size_t>(pc.last(k) - pc.first(k) + 1));
}

// Nearest point of the segments of points s..e to p: the foot when it falls on a segment, else the
// segment's first point; the later of equal distances. `next` is the index after the nearest segment's
// start when the foot fell on it, else the start itself.
struct Nearest {
    float distance = 1.0e30f;
    Point point;
    int segment = 0;  // first point of the nearest segment
    int next = 0;
    bool on_segment = false;
};
Nearest nearest_on(const PieceData& pc, int s, int e, const Point& p) {
    Nearest n;
    // A contour of one point has no segment and leaves the distance at 1.0e30; write_ring_file
    // replaces that result itself.
    for (int m = s; m < e; ++m) {
        const auto f = calc::segment_projection(p, pc.p(m), pc.p(m + 1));
        const Point c = f ? *f : pc.p(m);
        const float d = plane_distance(p, c);
        if (d <= n.distance) n = {d, c, m, f ? m + 1 : m, f.has_value()};
    }
    return n;
}

int turn_of(std::span<const Point> ring) {
    float d = 0.2f;
    return calc::contour_orientation(ring, d);
}

// What one choice or pass leaves for the next while the rings of a piece are machined. The fields
// that concern a single pass are reset at the end of each round in Rings::run.
struct RingState {
    // Size a ring must reach to be entered by a ramp where the size is tested.
    float ring_limit = 0.0f;
    float far_penalty = 0.0f;
    // Point from which the next ring is entered; x equal to kNoValue sends the choice to
    // first_ring when there is no previous ring.
    Point entry;
    // 0 before the first pass, and again after ramp_entry, so that write_pass treats the ramp as a
    // fresh approach.
    int previous_ring = 0;
    // Ring on which the entry point was found, -1 when it did not come from a ring machined
    // before.
    int entry_ring = -1;
    int ramp_written = 0;
    // Set by ramp_entry but not by first_ring; only then may write_pass skip the first record of a
    // steep ramp.
    int after_ramp = 0;
    // Asks common_steps for one link test even though no ring precedes.
    int check_link = 0;
};

// The working state of rough_piece for one piece. It holds references to the run, so its marks in
// the piece and its changes of the last position remain after it is gone.
class Rings {
public:
    Rings(PieceRun& run, const RingEntry& e) : run_(run), set_(run.settings), st_(run.state), pc_(run.piece), in_(e) {
        // An entry size of 10 gives a limit of 20, or 40 when the ramp angle is below 1 degree.
        rs_.ring_limit = 2 * set_.entry_size;
        if (set_.ramp_angle < 1.0f) rs_.ring_limit *= 2;
        rs_.far_penalty = (set_.plunge_variant ? 5.0f : 3.0f) * set_.pass_step;
        rs_.entry = e.entry;
        rs_.check_link = e.entry_from_open;
    }

    // Ends because every ring returned by choose, and every ring it drops, has been marked done.
    // The per-pass fields are cleared only after write_pass, which still reads them.
    void run() {
        while (true) {
            const int ring = choose();
            if (ring == 0) return;
            write_pass(ring);
            rs_.previous_ring = ring;
            rs_.entry_ring = -1;
            rs_.after_ramp = 0;
            rs_.ramp_written = 0;
        }
    }

private:
    float z() const { return st_.z; }
    Point last() const { return detail::last_position(st_); }
    bool last_known() const { return !calc::is_separator(st_.last_x); }
    bool entry_known() const { return !calc::is_separator(rs_.entry); }

    void ramp_entry(int k) {
        const int dir = set_.direction_mode == 2 ? -1 : 1;
        // Angles below 1 degree are raised to 1 here, while first_ring passes the set angle
        // unchanged.
        detail::ramp_entry(dir, std::max(set_.ramp_angle, 1.0f), pc_.points, pc_.first(k), pc_.last(k),
                           pc_.p(pc_.first(k)), in_.zt, z());
        rs_.ramp_written = 1;
        // Clearing both the entry and the previous ring makes write_pass give the moves above the
        // level the approach code.
        rs_.entry.x = calc::kNoValue;
        pc_.c(k).done = 1;
        rs_.previous_ring = 0;
        rs_.after_ramp = 1;
    }

    // Steps A to C2: the ring to machine next, its pass file written; 0 when none is left.
    int choose() {
        // Another round is needed only when a ring below the size limit was marked done without a
        // pass; the remaining rings are then judged afresh.
        while (true) {
            if (rs_.previous_ring == 0 && rs_.entry.x == calc::kNoValue) return first_ring();
            int ring = 0;
            if (rs_.previous_ring == 0) {
                bool any_done = false;
                float best = 1.0e30f;
                for (int k = 1; k <= pc_.count(); ++k) {
                    if (pc_.c(k).done != 0) {
                        any_done = any_done || pc_.c(k).closed == 1;
                        continue;
                    }
                    // Called without writing, write_ring_file only measures the distance from the
                    // entry point to the ring.
                    const float d = write_ring_file(false, 0, pc_, k, rs_.entry).distance;
                    if (d <= best) best = d, ring = k;
                }
                if (set_.plunge_variant && ring != 0 && entry_known() && last_known() && any_done &&
                    detail::part_rises(last(), rs_.entry, z())) {
                    if (ring_within_size(pc_.points, pc_.first(ring), pc_.last(ring), set_.entry_size).size <
                        rs_.ring_limit) {
                        pc_.c(ring).done = 1;
                        // Without an entry the next round goes to first_ring, which chooses by
                        // size instead of distance.
                        rs_.entry.x = calc::kNoValue;
                        continue;
                    }
                    ramp_entry(ring);
                    return ring;
                }
            } else {
                float best = 1.0e30f;
                Point q;
                // Both loops stop once a ring lies within one pass step plus 0.1, so a nearer one
                // further on is not looked for.
                for (int k = 1; k <= pc_.count() && best > set_.pass_step + 0.1f; ++k) {
                    if (pc_.c(k).done != 0) continue;
                    const int s = pc_.first(k), e = pc_.last(k);
                    // In the plunge variant, contours that do not revisit a point are put back by
                    // 5 pass steps: with a step of 10, one at distance 30 counts as 80 and loses
                    // to a revisiting one at 70.
                    const float penalty =
                        set_.plunge_variant && !calc::contour_revisits_point(pc_.points, s - 1, e - 1) ? rs_.far_penalty : 0.0f;
                    auto consider = [&](const Point& c) {
                        const float d = plane_distance(last(), c) + penalty;
                        if (d <= best) best = d, ring = k, q = c;
                    };
                    if (e - s + 1 <= 2) {
                        for (int i = s; i <= e; ++i) consider(pc_.p(i));
                    } else {
                        for (int m = s; m < e && best > set_.pass_step + 0.1f; ++m) {
                            const auto f = calc::segment_projection(last(), pc_.p(m), pc_.p(m + 1));
                            consider(f ? *f : pc_.p(m));
                        }
                    }
                }
                if (ring != 0) {
                    // Only rings machined before count: an open contour marked done may never have
                    // been cut (a short one kept as a single point).
                    float nearest = 1.0e30f;
                    // The entry moves from the end of the last pass to the point of the finished
                    // rings nearest to q, the point found on the new ring.
                    for (int k = 1; k <= pc_.count(); ++k) {
                        if (pc_.c(k).done == 0 || pc_.c(k).closed != 1) continue;
                        const Nearest n = nearest_on(pc_, pc_.first(k), pc_.last(k), q);
                        if (n.distance <= nearest) nearest = n.distance, rs_.entry = n.point, rs_.entry_ring = k;
                    }
                    float reference = plane_distance(q, rs_.entry);
                    if (set_.plunge_variant && entry_known() && last_known() && detail::part_rises(q, rs_.entry, z())) {
                        // Three pass steps exceed the limit of two tested below, so a part that
                        // rises in between forces a ramp.
                        reference = 3 * set_.pass_step;
                        if (ring_within_size(pc_.points, pc_.first(ring), pc_.last(ring), set_.entry_size).size <
                            rs_.ring_limit) {
                            pc_.c(ring).done = 1;
                            continue;
                        }
                    }
                    if (reference > 2 * set_.pass_step) {
                        ramp_entry(ring);
                        return ring;
                    }
                }
            }
            return common_steps(ring);
        }
    }

    // A: the smallest ring above the ring limit (or ring 1), entered by a ramp.
    int first_ring() {
        // Ring 1 is only the fallback: any other ring that passes the tests below replaces it,
        // whatever its size.
        int cand = pc_.c(1).done == 0 ? 1 : 0;
        float best = 1.0e6f;
        for (int k = 2; k <= pc_.count(); ++k) {
            const ContourEntry& c = pc_.c(k);
            if ((c.detour == -1 && st_.open_done == 0) || c.done != 0) continue;
            if (set_.plunge_variant && pc_.last(k) - pc_.first(k) + 1 < 10) continue;
            const RingSize r = ring_within_size(pc_.points, pc_.first(k), pc_.last(k), set_.entry_size);
            if (r.result == 1 || r.size <= rs_.ring_limit) continue;
            if (r.size <= best) best = r.size, cand = k;  // the last of equal sizes
        }
        if (cand == 0) return 0;
        const int s = pc_.first(cand), e = pc_.last(cand);
        int longest = s;
        float length = -1.0f;
        for (int m = s; m < e; ++m) {
            const float l = plane_distance(pc_.p(m), pc_.p(m + 1));
            if (l >= length) length = l, longest = m;  // the later of equal segments
        }
        // The ramp starts at the end of the longest segment: if that runs from point 6 to 7, at
        // point 7. The minimum covers a ring of one point, where no segment was measured.
        const Point start = pc_.p(std::min(longest + 1, e));
        const int dir = set_.direction_mode == 2 ? -1 : 1;
        // With one contour and a known position, the ramp starts at the ring's point nearest to
        // the tool instead of at the longest segment.
        if (pc_.count() == 1 && run_.links.separator_counter > 1 && st_.last_x < calc::kNoValue) {
            write_ring_ramp(ring_points(pc_, cand), std::abs(in_.zt - z()), set_.ramp_angle, last(), z());
        } else {
            detail::ramp_entry(dir, set_.ramp_angle, pc_.points, s, e, start, in_.zt, z());
        }
        rs_.ramp_written = 1;
        pc_.c(cand).done = 1;
        return cand;
    }

    // C2: the ring entered from the entry point, as a loop from its nearest point.
    int common_steps(int ring) {
        if (ring == 0) return 0;
        pc_.c(ring).done = 1;
        float reference = plane_distance(rs_.entry, last());
        int q = 1;
        const auto c1 = ring_points(pc_, 1);
        if (ring == 1 && rs_.previous_ring == 0 && turn_of(c1) == 1) {
            const int o = calc::contour_revisits_point(pc_.points, 0, pc_.last(1) - 1) ? -1 : 1;
            // This sign cancels the side and revisit tests of write_ring_file, so the first pass
            // on ring 1 runs forward from either side. With the entry outside and no revisited
            // point, q is -1 and the test there gives -(-1) * 1 = 1. Direction mode 2 then
            // reverses it.
            q = calc::point_in_contour(0, rs_.entry, c1) ? o : -o;
        }
        if (set_.direction_mode == 2) q = -q;
        if (ring == pc_.mark && ring != 1) q = -q;
        const Point n = write_ring_file(true, q, pc_, ring, rs_.entry).nearest;
        float d = plane_distance(n, last());
        if (set_.plunge_variant) d = std::min(d, plane_distance(rs_.entry, last()));
        if (!set_.plunge_variant && reference > 2 * set_.pass_step && st_.last_x < 90000.0f) {
            rs_.check_link = 1;
            // Distance 0 makes sure the link test below is entered, although the entry lies more
            // than two pass steps from the tool.
            d = 0.0f;
        }
        direct_limit_ = reference;
        if ((rs_.previous_ring != 0 || rs_.check_link != 0) && (set_.plunge_variant || rs_.far_penalty > d) && last_known()) {
            rs_.check_link = 0;
            int r = segment_crosses_section(run_.section, n, last());
            // Beyond four pass steps the way counts as blocked, whatever the section says.
            if (reference > 4 * set_.pass_step) r = 1;
            if (set_.plunge_variant || (r == 1 && rs_.previous_ring == 0)) {
                if (detail::part_rises(n, last(), z())) {
                    r = 1;
                    // A ramp is made only when the part rises both on the way from the tool and on
                    // the way from the entry point; when only the first rises, the link is used.
                    if (detail::part_rises(n, rs_.entry, z())) {
                        ramp_entry(ring);
                        return ring;
                    }
                }
            }
            // One pass step stays below the threshold in write_pass, so the tool goes straight to
            // the ring; two pass steps make it call link. Straight moves need a clear way, a short
            // distance and, outside the plunge variant, an entry on the ring just cut.
            direct_limit_ = r == 0 && (rs_.entry_ring == rs_.previous_ring || set_.plunge_variant) && rs_.far_penalty > d
                                ? set_.pass_step
                                : 2 * set_.pass_step;
        }
        return ring;
    }

    // D and E: the pass file copied to the output.
    void write_pass(int ring) {
        std::vector<Point> recs = detail::read_pass_file();
        // Building the list already marks its single points as visited, before the moves to them
        // are made.
        std::vector<Visit> visits = build_visit_list(pc_, recs, set_.pass_step);
        bool tiny = false;
        if (set_.plunge_variant && ring != 1 && rs_.ramp_written == 0) {
            const RingSize r = ring_within_size(pc_.points, pc_.first(ring), pc_.last(ring), 0.0f);
            // A ring smaller than half a pass step is reduced to a single copied move.
            tiny = r.size < set_.pass_step / 2;
        }
        Point farthest = calc::kNoPlanePoint;
        if (set_.plunge_variant && ring != 1 && !tiny) farthest = calc::farthest_contour_point("$TMP/first.tmp");
        if (recs.empty()) return;
        std::size_t next = 1;
        Point first = recs[0];
        bool linked = false;
        if (rs_.ramp_written != 0) {
            // For a nearly vertical ramp made by ramp_entry, the copy starts from the second
            // record and leaves the first out.
            if (set_.ramp_angle > 89.0f && rs_.after_ramp != 0 && recs.size() > 1) first = recs[1], next = 2;
            // When link returns 1, the copy runs from record 0 and makes the moves to the start
            // itself.
            if (detail::link(run_, first, std::max(first.z, z()), st_.start_height) == 1) next = 0;
        } else if (rs_.previous_ring == 0 || direct_limit_ > set_.pass_step + 0.1f) {
            // A ring close to the previous one gets no link; the copy then joins the two by a
            // plain move.
            linked = detail::link(run_, first, z(), st_.start_height) == 0;
        }
        // A ring's pass starts at its entry point, which is never copied as a move: when the tool stands
        // there, the visits that start at it are made now, as at every vertex that is copied.
        const Point at = linked ? first : last();
        const bool on_first = rs_.ramp_written == 0 && detail::is_level_mark(first.z) && std::abs(at.x - first.x) <= 0.001f &&
                              std::abs(at.y - first.y) <= 0.001f && find_visit(visits, first) != 0;
        // With no last position, the first copied record is always output and gets no detour.
        st_.last_x = st_.last_y = calc::kNoValue;
        if (on_first) {
            detail::set_last(st_, at);
            make_visits(visits, first, z(), kCut);
        }
        // Starting above the level lets the first record count as an approach even when it already
        // lies at the level.
        float previous_height = std::max(first.z, z()) + set_.approach_height;
        Point kept = calc::kNoPlanePoint;
        Point last_read = first;
        for (std::size_t i = next; i < recs.size(); ++i) {
            const Point& r = recs[i];
            last_read = r;
            auto within = [&](const Point& p) { return std::abs(r.x - p.x) <= 0.001f && std::abs(r.y - p.y) <= 0.001f; };
            // Comparing with the last kept record too drops a repeated vertex after a visit, when
            // the tool stands at the leave point and not at the vertex.
            if (within(last()) || within(kept)) continue;
            kept = r;
            const float height = std::max(r.z, z());
            // The move that reaches the level still counts as approach, because the height before
            // it was above. At level 10, heights 12, 10, 10 after a start at 15 give approach,
            // approach, cut.
            const int code = rs_.previous_ring == 0 && std::max(previous_height, height) > z() && rs_.entry.x == calc::kNoValue
                                 ? kApproach
                                 : kCut;
            move_to(r, height, code);
            previous_height = height;
            if (code == kCut && !visits.empty()) make_visits(visits, r, height, code);
            if (tiny) break;
            // In the plunge variant the pass ends at the farthest contour point instead of closing
            // the ring.
            if (set_.plunge_variant && !calc::is_separator(farthest) && std::abs(r.x - farthest.x) <= 0.01f &&
                std::abs(r.y - farthest.y) <= 0.01f) {
                break;
            }
        }
        // Set only after the copy, since the loop above tests the old entry for the approach code.
        rs_.entry = {last_read.x, last_read.y, 0.0f};
    }

    // One move of the copy: a detour first for a cut from a known position, then the position.
    void move_to(const Point& p, float height, int code) {
        if (std::abs(p.x - st_.last_x) > 0.00001f || std::abs(p.y - st_.last_y) > 0.00001f) {
            if (code == kCut && last_known() && !set_.plunge_variant) detour_ring(run_, last(), p, z(), kCut);
            put(st_, p.x, p.y, height, code);
        }
        detail::set_last(st_, p);
    }

    // Unlike move_to, this makes no detour and compares positions exactly.
    void go(const Point& p, float height, int code) {
        if (p.x != st_.last_x || p.y != st_.last_y) {
            put(st_, p.x, p.y, height, code);
            detail::set_last(st_, p);
        }
    }

    // Makes all side trips that start at this vertex: along the path to the leave point, out to
    // the single point and back. Each ends where it left the path, so the ring goes on from there.
    // Clearing vis.single takes the visit off the list and ends the loop.
    void make_visits(std::vector<Visit>& visits, const Point& at, float height, int code) {
        while (const int v = find_visit(visits, at)) {
            Visit& vis = visits[static_cast<std::size_t>(v - 1)];
            if (vis.leave.x != st_.last_x || vis.leave.y != st_.last_y) {
                if (code == kCut && last_known() && !set_.plunge_variant) detour_ring(run_, last(), vis.leave, z(), kCut);
                go(vis.leave, height, code);
            }
            const SinglePoint& target = pc_.singles[static_cast<std::size_t>(vis.single - 1)];
            const Point sp{target.x, target.y, 0.0f};
            go(sp, height, code);
            bool added = false;
            // Hops on to unvisited points less than a pass step from the current position,
            // starting the search again after each hop. With a step of 10, points at 0, 8 and 16
            // on a line are all reached, though the last is 16 from the first.
            for (bool found = true; found;) {
                found = false;
                for (SinglePoint& other : pc_.singles) {
                    if (other.visited != 0) continue;
                    const Point o{other.x, other.y, 0.0f};
                    if (plane_distance(o, last()) < set_.pass_step) {
                        other.visited = 1;
                        go(o, height, code);
                        found = added = true;
                        break;
                    }
                }
            }
            // After such hops the tool goes back through the first single point before it returns
            // to the path.
            if (added) go(sp, height, code);
            go(vis.leave, height, code);
            vis.single = 0;
        }
    }

    PieceRun& run_;
    const RunSettings& set_;
    PassState& st_;
    PieceData& pc_;
    RingEntry in_;
    RingState rs_;
    // Distance measure set by common_steps for write_pass, which calls link when it exceeds one
    // pass step plus 0.1. It is not read after a ramp.
    float direct_limit_ = 0.0f;
};

}  // namespace

void rough_piece(PieceRun& run, const RingEntry& entry) { Rings(run, entry).run(); }

RingPoint write_ring_file(bool write, int q, const PieceData& pc, int k, const Point& a) {
    const int i1 = pc.first(k), i2 = pc.last(k);
    if (i2 - i1 >= 5000) detail::stop_run("i2-i1 > 5000");
    Nearest n = nearest_on(pc, i1, i2, a);
    // A single point has no segment, so the distance is measured to the point itself and the loops
    // below find it at j.
    if (i1 == i2) n = {plane_distance(a, pc.p(i1)), pc.p(i1), i1, i1, false};
    RingPoint out{n.distance, n.point};
    if (!write) return out;
    bool forward = true;
    if (q != 0) {
        const auto ring = ring_points(pc, k);
        if (ring.size() > 5000) detail::stop_run("kb > 5000");
        int o = turn_of(ring);
        // A contour that revisits a point has its orientation taken the other way round.
        if (calc::contour_revisits_point(pc.points, i1 - 1, i2 - 1)) o = -o;
        forward = (calc::point_in_contour(0, a, ring) ? q * o : -q * o) > 0;
    }
    // The first record is the entry point itself, which write_pass uses as the start of the pass
    // and not as part of the ring.
    std::vector<Point> recs{{a.x, a.y, detail::kLevelMark}, {n.point.x, n.point.y, detail::kLevelMark}};
    const Point* before = nullptr;
    auto add = [&](int i) {
        const Point& p = pc.p(i);
        // Drops a point equal to the one before it, such as the closing point that repeats the
        // first one where the loop wraps.
        if (before == nullptr || p.x != before->x || p.y != before->y) recs.push_back({p.x, p.y, detail::kLevelMark});
        before = &p;
    };
    // With points 1 to 5, 5 repeating 1, and the foot between 2 and 3, j is 3: forward gives 3, 4,
    // 5, 2 and backward 2, 1, 4, 3, each closed at the foot.
    const int j = n.next;
    if (forward) {
        for (int i = j; i <= i2; ++i) add(i);
        for (int i = i1; i <= j - 1; ++i) add(i);
    } else {
        for (int i = j - 1; i >= i1; --i) add(i);
        for (int i = i2; i >= j; --i) add(i);
    }
    recs.push_back({n.point.x, n.point.y, detail::kLevelMark});
    detail::write_pass_file(recs);
    return out;
}

// Ramps down along the ring itself from its point nearest to the last position, then goes once
// round at the level, so that the stretch under the ramp is cut too. For an angle of 0.02 degrees
// or less it returns without writing a pass file.
void write_ring_ramp(std::span<const Point> ring, float dz, float a, const Point& last, float z) {
    if (!(a > 0.02f)) return;
    const int n = static_cast<int>(ring.size());
    auto P = [&](int i) -> const Point& { return ring[static_cast<std::size_t>(i - 1)]; };
    Point s = P(1);
    int j = std::min(2, n);
    float best = 1.0e30f;
    for (int m = 1; m < n; ++m) {
        const auto f = calc::segment_projection(last, P(m), P(m + 1));
        const Point c = f ? *f : P(m);
        const float d = plane_distance(last, c);
        if (d <= best) best = d, s = c, j = m + 1;
    }
    std::vector<Point> recs{{s.x, s.y, z + dz}};
    float perimeter = 0.0f;
    for (int m = 1; m < n; ++m) perimeter += plane_distance(P(m), P(m + 1));
    Point e = s;
    int reached = j;
    if (perimeter > 0.0f) {
        // From 80 degrees on the ramp is practically vertical: it is over after 0.01 of the ring.
        // Below that the length follows from the angle: a drop of 5 at 5 degrees takes about 57,
        // which on a ring of perimeter 40 is one round and 17 more.
        float slope = 100.0f, length = 0.01f;
        if (a < 80.0f) {
            slope = static_cast<float>(std::tan(static_cast<double>(a) * 3.141593 / 180.0));
            length = dz / (slope + 0.00001f);
        }
        // Walk on round the ring (point n repeats point 1) until the ramp's length is reached.
        float done = 0.0f;
        Point at = s;
        // Since point n repeats point 1, the walk wraps from n - 1 to 1 and does not meet the same
        // place twice.
        int c = j > n - 1 ? 1 : j;
        while (true) {
            const float seg = plane_distance(at, P(c));
            if (done + seg >= length) {
                // The ramp ends inside this segment, at the fraction of it that is still needed;
                // the zero case avoids a division by a segment of no length.
                const float t = seg > 0.0f ? (length - done) / seg : 0.0f;
                e = {at.x + t * (P(c).x - at.x), at.y + t * (P(c).y - at.y), 0.0f};
                reached = c;
                break;
            }
            done += seg;
            at = P(c);
            recs.push_back({at.x, at.y, z + (length - done) * slope});
            c = c >= n - 1 ? 1 : c + 1;
        }
    } else {
        reached = 1;  // a ring of no length: no ramp, only its points at the level
    }
    recs.push_back({e.x, e.y, z});
    // The round at the level starts with the vertex after the ramp's end, wraps at n and comes
    // back to the ramp's end.
    for (int i = reached; i <= n; ++i) recs.push_back({P(i).x, P(i).y, detail::kLevelMark});
    for (int i = 1; i < reached; ++i) recs.push_back({P(i).x, P(i).y, detail::kLevelMark});
    recs.push_back({e.x, e.y, detail::kLevelMark});
    detail::write_pass_file(recs);
}

// Assigns unvisited single points to the nearest segment of the pass. Each visit keeps the
// segment's start, by which find_visit recognises it during the copy, and the point where the tool
// leaves the path.
std::vector<Visit> build_visit_list(PieceData& pc, std::span<const Point> pass, float pass_step) {
    std::vector<Visit> visits;
    if (pc.singles.empty() || pass.empty()) return visits;
    std::vector<Point> path;
    Point approach{calc::kNoValue, 0.0f, 0.0f};
    for (const Point& r : pass) {
        if (detail::is_level_mark(r.z)) {
            // The last record above the level becomes the start of the path, so the segment that
            // leads down to the level can carry visits as well.
            if (path.empty() && !calc::is_separator(approach)) path.push_back({approach.x, approach.y, 0.0f});
            path.push_back({r.x, r.y, 0.0f});
            if (path.size() > 4990) detail::stop_run("nn > 5000 ");
        } else if (path.empty()) {
            approach = r;
        }
    }
    if (path.size() < 2) return visits;
    // The first sweep takes points inside the pass; those outside are considered only when it
    // listed none.
    for (int sweep = 0; sweep < 2 && visits.empty(); ++sweep) {
        for (std::size_t i = 0; i < pc.singles.size(); ++i) {
            SinglePoint& sp = pc.singles[i];
            const Point p{sp.x, sp.y, 0.0f};
            if (sp.visited != 0 || calc::point_in_contour(0, p, path) != (sweep == 0)) continue;
            float best = 1.0e30f;
            Visit v;
            for (std::size_t m = 0; m + 1 < path.size(); ++m) {
                const auto f = calc::segment_projection(p, path[m], path[m + 1]);
                const Point c = f ? *f : path[m];
                const float d = plane_distance(p, c);
                if (d <= best) best = d, v = {path[m], c, static_cast<int>(i) + 1};
            }
            // A full list leaves the further points unvisited and unmarked.
            if (best < pass_step + 0.5f && static_cast<int>(visits.size()) < kMaxVisits) {
                visits.push_back(v);
                sp.visited = 1;
            }
        }
    }
    return visits;
}

// Returns the 1-based number of an open visit that starts at p, 0 when there is none. The nearest
// leave point comes first, so repeated calls from make_visits work along the segment away from its
// start.
int find_visit(std::span<const Visit> visits, const Point& p) {
    int found = 0;
    float best = 1.0e30f;
    for (std::size_t i = 0; i < visits.size(); ++i) {
        const Visit& v = visits[i];
        if (v.single == 0 || std::abs(v.start.x - p.x) > 0.001f || std::abs(v.start.y - p.y) > 0.001f) continue;
        const float d = plane_distance(v.leave, p);
        if (d <= best) best = d, found = static_cast<int>(i) + 1;
    }
    return found;
}

}  // namespace zrough
