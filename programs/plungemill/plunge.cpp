/*
 * Turns the points of a level into plunge moves on the output unit and lowers the stock model at
 * each plunge. Stretches are cut into runs, runs into samples, and a sample must pass the hash set
 * and then the stock test before a move is written. The first plunge is written by the stock test
 * itself; later ones get an escape from the last hole, a link height and a descent. The last
 * plunge and the stock carry over from sample to sample, so the order of the samples shapes both
 * the links and what is skipped.
 */
#include "programs/plungemill/plunge.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "calc/lib/inputcheck.h"
#include "foundation/errfuns.h"
#include "foundation/unitio.h"
#include "programs/plungemill/droite.h"
#include "programs/plungemill/htable.h"
#include "programs/plungemill/point.h"
#include "programs/plungemill/section.h"

namespace plunge {
namespace {

using calc::Point;

constexpr int kRunSamples = 1000000;  // the samples of one run

// A move in x/y, as opposed to a vertical one. The sum of the absolute differences: the sum of the
// differences would take a move along dx = -dy for a vertical one.
float xy_move(const Point& a, const Point& b) { return std::fabs(b.x - a.x) + std::fabs(b.y - a.y); }

void write(const PlungeState& state, float x, float y, float z, int code) { calc::ecores(state.out_unit, x, y, z, code); }

}  // namespace

float cutter_height(const PlungeState& state, float x, float y, int k, float shift) {
    return state.zbuf->drop_cutter(x, y, k) + shift;
}

void next_stretch(std::span<const Point> points, std::span<const int> codes, int count, int pos, int& start,
                  int& end) {
    // This default leaves start above end, which is how plunge_level recognizes that no stretch is
    // left.
    start = count + 1, end = count;
    for (int i = std::max(pos, 1); i <= count - 1; ++i) {
        bool both_rapid = table_entry(codes, i) == calc::kRapidMove && table_entry(codes, i + 1) == calc::kRapidMove;
        // The segment must move in x/y and have a code other than rapid at one of its two points
        // at least.
        if (xy_move(table_point(points, i), table_point(points, i + 1)) > 1e-6f && !both_rapid) {
            start = i;
            break;
        }
    }
    if (start > count) return;
    for (int i = start; i <= count - 1; ++i) {
        const Point &a = table_point(points, i), &b = table_point(points, i + 1);
        // A z step of 0.1 or less without x/y motion stays inside the stretch. The segment at
        // start does move in x/y, so end is at least start + 1.
        if (xy_move(a, b) < 1e-6f && std::fabs(b.z - a.z) > 0.1f) {
            end = i;  // a vertical move begins here
            return;
        }
    }
}

// On entry code must be the code of point s + 1, so that e always comes out beyond s. With s = 1,
// end = 6 and codes 1, 1, 1, 2, 2 at points 2 to 6, the first call gives e = 4 and code 2; the
// call from s = 4 then gives e = 6.
void code_run_end(std::span<const int> codes, int end, int s, int& code, int& e) {
    for (int i = s + 1; i <= end; ++i) {
        if (table_entry(codes, i) != code) {
            e = i - 1;
            code = table_entry(codes, i);
            return;
        }
    }
    e = end;
}

void cumulative_length(std::span<const Point> points, int s, int e, std::vector<float>& lengths) {
    // The callee counts segments by their first point, hence e - 1; the result has one entry per
    // point, with point j at index j - s.
    cumulative_length_to(points, s, e - 1, lengths);
}

int resample_run(std::span<const Point> points, int s, int e, float echantil, std::vector<Point>& samples) {
    // Written as a negation so that a step that is not a number is refused as well.
    if (!(echantil > 0.0f) || !std::isfinite(echantil)) {
        constexpr std::string_view routine = "resample_run", message = "sampling step not above 0";
        fatal_error_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()),
                      {});
    }
    std::vector<float> l;
    cumulative_length(points, s, e, l);
    const float total = l.back();
    // The samples of a run have room for 1,000,000 points: a step too small for the run's length
    // stops the run before any is made.
    if (!(total / echantil < static_cast<float>(kRunSamples - 2)))
        calc::input_fault("outil.par", "line 108",
                          "the sampling step " + calc::value_text(echantil) + " gives more than 1000000 samples on a run of " +
                              calc::value_text(total));
    // One more than the whole steps that fit, so the even step never exceeds the sampling step. A
    // length of 10 with a sampling step of 3 gives k = 4, a step of 2.5 and samples at 0, 2.5, 5,
    // 7.5 and 10.
    const int k = static_cast<int>(total / echantil) + 1;
    const float step = total / static_cast<float>(k);
    samples.clear();
    samples.push_back(table_point(points, s));
    if (k > 1) {
        // t is measured from the start of the run, not of the segment, so the spacing carries on
        // across the points in between.
        float t = step, previous = 0.0f;
        for (int j = s + 1; j <= e; ++j) {
            const Point &a = table_point(points, j - 1), &b = table_point(points, j);
            const float lj = l[static_cast<std::size_t>(j - s)];
            // t is never below previous here, so a segment without x/y length is passed over and
            // the division below cannot be by zero.
            while (t < lj) {
                Point p;
                line_point_at(a, b, p, (t - previous) / (lj - previous));
                samples.push_back(p);
                t += step;
            }
            previous = lj;
        }
    }
    // The end point is copied rather than reached by adding steps, so rounding in t cannot shift
    // it.
    samples.push_back(table_point(points, e));
    return static_cast<int>(samples.size());
}

void plunge_level(PlungeState& state, std::span<const Point> points, std::span<const int> codes, int count) {
    std::vector<Point> samples;
    int pos = 1;
    do {
        int start = 0, end = 0;
        next_stretch(points, codes, count, pos, start, end);
        if (start > end) return;
        // A code belongs to the move that ends at its point, so the first segment's code stands at
        // start + 1.
        int s = start, code = table_entry(codes, start + 1);
        for (;;) {
            int e = s;
            code_run_end(codes, end, s, code, e);
            int n = resample_run(points, s, e, state.echantil, samples);
            plunge_samples(state, samples, 1, n);
            if (e >= end) break;
            s = e;  // the next run starts at this run's last point
        }
        // The vertical move from end to end + 1 is left out; the search resumes at the point where
        // it lands.
        pos = end + 1;
    } while (pos < count);
}

void plunge_samples(PlungeState& state, std::span<const Point> samples, int first, int count) {
    for (int i = first; i <= count; ++i) {
        const Point& p = table_point(samples, i);
        // The test also registers the sample, so one that turns out to lie above the stock is not
        // tried again when the same point returns.
        if (is_new_point(p) == -1) plunge_point_new(state, p);
    }
}

// Newness is judged by whether the insertion raised the set's count. When the insertion yields a
// negative index, the point is reported and treated as new, so it still goes on to the stock test.
int is_new_point(const Point& p) {
    int before = 0, after = 0, index = -1;
    htable_count(before);
    const float q[3] = {p.x, p.y, p.z};
    htable_insert(q, index);
    htable_count(after);
    if (index < 0) {
        tvk::console_line(" pb htable");
        return -1;
    }
    return after == before ? 1 : -1;
}

bool later_plunge_due(PlungeState& state, const Point& p) {
    float zs = cutter_height(state, p.x, p.y, state.stock_cutter, state.stock_shift);
    if (p.z >= zs) return false;
    if (state.first_plunge_done) return true;
    state.first_plunge_done = 1;
    float zc = cutter_height(state, p.x, p.y, state.clearance_cutter, 0.0f);
    // The order is rapid to the safe height over p, rapid down to the clearance if p lies below
    // it, then the cut. False is returned afterwards because nothing is left for the caller to
    // write.
    write(state, p.x, p.y, state.safe_height, calc::kRapidMove);
    if (p.z < zc) write(state, p.x, p.y, zc, calc::kRapidMove);
    write(state, p.x, p.y, p.z, calc::kCutMove);
    cut_stock_at(state, p);
    ++state.update_count;
    state.last = p;
    return false;
}

float link_height(const PlungeState& state, const Point& from, const Point& p) {
    float h0 = state.zbuf->max_along_segment(from.x, from.y, p.x, p.y, state.radius + 4.0f);
    float h = h0 + state.approach + state.rcoin;
    // state.last must still be the previous plunge here. With h0 = 20, approach 5 and rcoin 2, h
    // is 27; if the higher of the two depths is 24, the result is 29.
    return std::max(h, state.approach + std::max(p.z, state.last.z));
}

void descend_and_plunge(PlungeState& state, const Point& p, float h) {
    float zc = cutter_height(state, p.x, p.y, state.clearance_cutter, 0.0f);
    // When the clearance is not below h, the cutting move starts directly from h.
    if (zc < h) write(state, p.x, p.y, zc, calc::kRapidMove);
    write(state, p.x, p.y, p.z, calc::kCutMove);
    cut_stock_at(state, p);
    ++state.update_count;
    state.last = p;
}

void plunge_point_new(PlungeState& state, const Point& p) {
    if (!later_plunge_due(state, p)) return;
    Point e;
    int escape = kEscapeNone;
    choose_escape(state, p, e, escape);
    if (escape == kEscapeNone) return;
    const Point& last = state.last;
    // The stock is searched from the escape point, which equals the last plunge unless the tool
    // leaves sideways.
    float h = link_height(state, e, p);
    if (escape == kEscapeSide) {
        // The sideways move also climbs by 2, unless that would reach the link height. From depth
        // -30 with h = 5 it ends at -28; from depth 4 it stays at 4.
        float ze = last.z + 2.0f >= h ? last.z : last.z + 2.0f;
        write(state, e.x, e.y, ze, calc::kCutMove);
        write(state, e.x, e.y, h, calc::kRapidMove);
    } else {
        write(state, last.x, last.y, h, calc::kRapidMove);
    }
    write(state, p.x, p.y, h, calc::kRapidMove);
    descend_and_plunge(state, p, h);
}

void choose_escape(PlungeState& state, const Point& p, Point& e, int& escape_case) {
    const Point& last = state.last;
    float dx = p.x - last.x, dy = p.y - last.y;
    if (dx * dx + dy * dy < 1e-6f) {
        escape_case = kEscapeNone;
        return;
    }
    const float threshold = last.z + 0.1f;
    std::size_t free = 0;
    // Each entry's h and free are rewritten here, so nothing found around an earlier plunge
    // survives.
    for (EscapeDirection& d : state.directions) {
        d.h = cutter_height(state, last.x + d.dx, last.y + d.dy, state.escape_cutter, state.working_shift);
        d.free = d.h <= threshold;  // the tool could leave the last hole sideways at its depth
        free += d.free ? 1 : 0;
    }
    e = last;
    if (free == 0 || free == state.directions.size()) {
        escape_case = free == 0 ? kEscapeBlocked : kEscapeOpen;
        return;
    }
    // The widest run of free directions, the first among equal ones; runs do not wrap around.
    int best_first = -1, best_last = -1;
    // With directions 2 to 4 and 7 to 11 free, the second run wins and direction 9 is taken. An
    // even run takes the lower middle: 3 to 6 gives 4.
    for (int start = 1;;) {
        int first = -1, run_last = -1;
        widest_free_run(start, state.directions, first, run_last);
        if (first < 0) break;
        if (best_first < 0 || run_last - first > best_last - best_first) best_first = first, best_last = run_last;
        start = run_last + 1;
    }
    const EscapeDirection& d = table_entry(std::span<const EscapeDirection>(state.directions), (best_first + best_last) / 2);
    e = {last.x + d.dx, last.y + d.dy, last.z};
    escape_case = kEscapeSide;
}

// Finds the next run rather than the widest; choose_escape calls it repeatedly and compares the
// widths.
void widest_free_run(int start, std::span<const EscapeDirection> directions, int& first, int& last) {
    const int n = static_cast<int>(directions.size());
    first = last = -1;
    for (int i = std::max(start, 1); i <= n; ++i)
        if (directions[static_cast<std::size_t>(i - 1)].free) {
            first = i;
            break;
        }
    if (first < 0) return;
    last = n;
    for (int j = first + 1; j <= n; ++j)
        if (!directions[static_cast<std::size_t>(j - 1)].free) {
            last = j - 1;
            break;
        }
}

void cut_stock_at(PlungeState& state, const Point& p) {
    // Takes off the shift that cutter_height adds: a plunge to 12 with a working shift of 2 cuts
    // the model at 10.
    state.zbuf->cut_point(p.x, p.y, p.z - state.working_shift, state.working_cutter);
}

}  // namespace plunge
