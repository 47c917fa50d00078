// The point insertion phase of a curvemill run.
#include "programs/curvemill/insert.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/lib/maths.h"
#include "programs/curvemill/curvemill.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace curvemill {
namespace {

// Lies below the 99999 that a separator carries, so no exact float match is needed; in return a
// real point must keep its x under this limit.
constexpr float kInsertSeparatorX = 99988.0f;  // "x at or above 99988 ends the piece"

// F of "?CFG/cur.par": its single value, 100 without the file.
float step_height_limit() {
    const int unit = tvk::free_unit();
    int status = 1;
    // No free unit leaves status at 1 and is treated like an absent file. insert takes the smaller
    // of this result and value 9, so the default of 100 matters only when value 9 is larger still.
    if (unit > 0) tvk::opensq(unit, "?CFG/cur.par", tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) return 100.0f;
    tvk::ScopedUnit file(unit);
    tvk::console_line(" cur.par found");
    float f = 0.0f;
    const tvk::ReadItem items[] = {&f};
    if (tvk::unit_read_values(unit, items) != 0 || !std::isfinite(f))
        stop_curvemill("Invalid value in file cur.par at line 1", "subroutine insert, curvemill");
    return f;
}

// The segment in equal parts no longer than the step, ends included: only the ends when the step is
// below 1e-6, the segment shorter than 0.0001 or fewer than 3 parts would do.
calc::Contour chord_subdivide(const Point& a, const Point& b, float step) {
    const float length = calc::point_distance(a, b);
    // Returns before the division below, which a step of 0 would send to infinity.
    if (step < 1e-6f || length < 0.0001f) return {a, b};
    // Rounded up: a count rounded down would make every step longer than the chord.
    const double parts = std::ceil(static_cast<double>(length) / step);
    // A length of 10 with step 6 gives 2 parts, so only the ends come back; with step 3 it gives 4
    // parts, that is 5 points 2.5 apart.
    if (parts < 3.0) return {a, b};
    // Tested while the count is still a double, because converting one too large for an int is
    // undefined.
    if (parts > 9999.0) stop_curvemill("nn > 10000 for interpolation", "subroutine insert, curvemill");
    const int n = static_cast<int>(parts);
    calc::Contour out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (int k = 0; k <= n; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    }
    // Interpolating at t = 1 can miss b by a rounding error. densify writes the segment's end
    // again after these points, and group_points drops a repeat only when it is exactly equal.
    out.back() = b;
    return out;
}

}  // namespace

// With reff 5 and h 1, a is 0.8 and the chord 2 * 5 * 0.6 = 6. Limiting h to reff keeps a from
// going negative, where the chord would shrink again. reff must be above 0, which insert checks
// first.
float insertion_chord(float reff, float h) {
    h = std::min(h, reff);
    const float a = 1.0f - h / reff;
    return 2.0f * reff * std::sqrt(1.0f - a * a);
}

// With reff 5 a chord of 0.5 gives 10 / 0.501, so 19; a chord of 6 gives 1, raised to 5. The added
// 0.001 keeps the divisor above 0 for a chord of 0.
int group_limit(float reff, float chord) {
    const int nb = static_cast<int>(2.0f * reff / (chord + 0.001f));
    return std::clamp(nb, 5, 48);
}

// A large remainder means a well-filled last group. For count 23 and nb 10 the sizes 10, 9, 8, 7,
// 6 leave 3, 5, 7, 2, 5, so 8 is chosen. Starting best_rest at -1 lets the first size in even with
// remainder 0.
int group_size(int count, int nb) {
    int best = nb, best_rest = -1;
    for (int g = nb; g >= std::max(nb - 4, 4); --g)
        if (count % g >= best_rest) best = g, best_rest = count % g;  // downwards: ties go to the smaller
    return best;
}

// Seven points in groups of 3 come out as 1 2 3, then 3 4 5 6, then 6 7: groups after the first
// hold the shared point in addition to their g. With six points the last group is the repeated
// point 6 alone.
void write_groups(std::span<const Point> points, int g, std::vector<Point>& out) {
    out.push_back(calc::kNoPoint);
    for (std::size_t i = 0; i < points.size(); ++i) {
        out.push_back(points[i]);
        if ((i + 1) % static_cast<std::size_t>(g) == 0) {
            out.push_back(calc::kNoPoint);
            out.push_back(points[i]);
        }
    }
    out.push_back(calc::kNoPoint);
}

std::vector<Point> densify(std::span<const Record> pieces, float chord, bool subdivide, long& total) {
    std::vector<Point> out;
    bool have_previous = false, wrote = false;
    Point previous;
    for (const Record& r : pieces) {
        if (r.x >= kInsertSeparatorX) {
            // A piece of a single point forms no segment and writes nothing, so it gets no
            // separator either.
            if (wrote) out.push_back(calc::kNoPoint);
            have_previous = wrote = false;
            continue;
        }
        const Point q = r.point();
        if (have_previous) {
            // Three tenths of the length forces at least 4 parts, however long the chord: length
            // 10 and chord 6 give step 3 and 4 parts. The huge step for the undivided case makes
            // chord_subdivide return just the ends.
            const float step = subdivide ? std::min(chord, 0.3f * calc::point_distance(previous, q)) : 1000000.0f;
            const calc::Contour sub = chord_subdivide(previous, q, step);
            // The subdivision already holds both ends, so they are written twice here;
            // group_points removes the repeats, and total leaves these extra two out.
            out.push_back(previous);
            out.insert(out.end(), sub.begin(), sub.end());
            out.push_back(q);
            total += static_cast<long>(sub.size());
            wrote = true;
        }
        previous = q;
        have_previous = true;
    }
    out.push_back(calc::kNoPoint);
    return out;
}

std::vector<Point> group_points(std::span<const Point> densified, int nb) {
    std::vector<Point> out, buffer;
    for (const Point& p : densified) {
        if (p.x >= kInsertSeparatorX) {
            // The group size is chosen per piece from its own number of points, after repeats are
            // dropped.
            if (!buffer.empty()) write_groups(buffer, group_size(static_cast<int>(buffer.size()), nb), out);
            buffer.clear();
            continue;
        }
        // "a point exactly equal to the previous collected point replaces it"
        if (!buffer.empty() && buffer.back() == p) continue;
        buffer.push_back(p);
    }
    // Flushes a last piece that no separator closes.
    if (!buffer.empty()) write_groups(buffer, group_size(static_cast<int>(buffer.size()), nb), out);
    return out;
}

void insert() {
    const RunValues r = read_run_values();
    const int t = r.type();
    if (insertion_skipped(t)) return;
    // Only the pieces this run joined: an older piece.dat is no input of this toolpath.
    if (!run_state().piece_written) return;
    const float reff = r.effective_radius();
    // Written as a negated test so that a NaN radius stops as well; insertion_chord divides by
    // this value.
    if (!(reff > 0.0f)) stop_curvemill("Tool radius 0 for the insertion", "subroutine insert, curvemill");
    // The floor of 0.001 keeps the chord above 0 even when cur.par or value 9 holds 0 or less.
    const float h = std::max(std::min(step_height_limit(), r.v(9)), 0.001f);
    const float chord = insertion_chord(reff, h);
    int nb = group_limit(reff, chord);

    const std::vector<Record> pieces = read_records("$TMP/piece.dat");
    // The copy has to be made before piece.dat is deleted at the end of the phase.
    write_records("$TMP/iso1.dat", pieces);
    long total = 0;
    write_point_records("$TMP/essai.tmp", densify(pieces, chord, t != 730, total));
    // Needs the total that densify has just counted. 70000 points raise a limit of 10 to 21, while
    // fewer than 3500 leave it as it was; from 175000 on the result is 51 and the run stops.
    const long raised = std::max<long>(nb, total / 3500 + 1);
    if (raised > 50) stop_curvemill("nbpts > 50", "subroutine insert, curvemill");
    nb = static_cast<int>(raised);
    const std::vector<Point> densified = read_point_records("$TMP/essai.tmp");
    write_point_records("$TMP/essai.dat", group_points(densified, nb));
    delete_work_file("$TMP/essai.tmp");
    delete_work_file("$TMP/piece.dat");
    // Comes last, so value 27 changes only once the point files are written.
    if (t == 730) {
        const std::pair<int, float> three[] = {{27, 3.0f}};
        update_run_values(three);
    }
}

}  // namespace curvemill
