// The entity file reader. Layouts: see srflire.h.

#include "programs/curvemill/srflire.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "calc/lib/inputcheck.h"
#include "calc/lib/runreport.h"
#include "foundation/errfuns.h"
#include "zonefiles/basepart.h"
#include "foundation/modstate.h"

namespace curvemill {

using tvk::ReadItem;

namespace {

// Every real of the entity and curve files is a coordinate, a parameter or a weight of a part's size.
bool usable(double v) { return std::isfinite(v) && std::fabs(v) < calc::kCoordinateLimit; }

// The reals are checked after they are stored, so on false the caller's variables already hold the
// bad values. Integer items are passed over here; their ranges are checked by the callers.
bool usable_items(std::span<const ReadItem> items) {
    for (const ReadItem& item : items) {
        if (auto* f = std::get_if<float*>(&item); f && !usable(**f)) return false;
        if (auto* d = std::get_if<double*>(&item); d && !usable(**d)) return false;
    }
    return true;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

// The header line is read once to see that it is not blank, then stepped back over, so the next
// request reads it again from its start. An end of file or a read error is handed on as it came.
int at_header(int unit) {
    std::string line;
    for (;;) {
        int rc = tvk::unit_read_line(unit, line);
        if (rc != 0) return rc;
        if (!blank(line)) return tvk::unit_backspace(unit) == 0 ? 0 : tvk::kUnitError;
    }
}

namespace {

// The line must be shown before fatal_error, since show_failed_line also adds its text to the stop
// that follows. The message is picked at compile time from T.
template <typename T>
void read_or_stop(int unit, std::span<T> values) {
    if (read_items(unit, values) == 0) return;
    show_failed_line(unit, false);
    if constexpr (std::is_same_v<T, int>) fatal_error("liints", "erreur de lecture de % entiers", {static_cast<int>(values.size())});
    else fatal_error("lirels", "erreur de lecture de % reels", {static_cast<int>(values.size())});
}

// A count of the file that the buffers must hold; the line it was read from is shown.
void check_count(int unit, std::string_view routine, int n, int low, int high) {
    // Both bounds are inclusive. Callers check before they fill a buffer or allocate, so a bad
    // count stops the run before it can drive a loop.
    if (n >= low && n <= high) return;
    show_failed_line(unit, true);
    fatal_error(routine, "Count % out of range % to %", {n, low, high});
}

// A fault of the file's structure at the line last read.
[[noreturn]] void structure_fault(int unit, std::string_view routine, std::string_view text, std::initializer_list<int> values) {
    show_failed_line(unit, true);
    fatal_error(routine, text, values);
}

}  // namespace

// A line that was read but holds an unusable real is reported as kUnitError, the same as a line
// that could not be read. Only the code of the unit itself can be kUnitEnd.
int read_line_values(int unit, std::span<const ReadItem> items) {
    const int rc = tvk::unit_read_values(unit, items);
    if (rc != 0) return rc;
    return usable_items(items) ? 0 : tvk::kUnitError;
}

void show_failed_line(int unit, bool with_file) {
    std::string line;
    // Stepping back one line and reading it again leaves the unit where it was, after the failed
    // line. If either step fails, an empty line is shown instead.
    if (tvk::unit_backspace(unit) != 0 || tvk::unit_read_line(unit, line) != 0) line.clear();
    if (line.size() > 80) line.resize(80);
    // For a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (with_file) {
        std::string name = tvk::unit_file_name(unit).substr(0, 64);
        name.erase(name.find_last_not_of(' ') + 1);
        const tvk::WriteItem items[] = {std::string_view(name), std::string_view(line)};
        tvk::console_formatted("('file \"',A,'\" line=[',A,']')", items);
    } else {
        const tvk::WriteItem items[] = {std::string_view(line)};
        tvk::console_formatted("(' line=[',A,']')", items);
    }
    // A line of the stop that follows, so that the error report the chain reads names the file and
    // the line too.
    tvk::stop_line(" " + tvk::unit_file_name(unit) + ", line " + std::to_string(tvk::unit_line_number(unit)) +
                   ": cannot be read");
}

// Only a "#" in the first column marks a comment; an empty line or a blank before the "#" ends the
// skipping. The end of the file ends it silently, and the caller's next read meets it.
void skip_comment_lines(int unit) {
    std::string line;
    while (tvk::unit_read_line(unit, line) == 0) {
        if (line.empty() || line[0] != '#') {
            tvk::unit_backspace(unit);
            return;
        }
    }
}

void liints(int unit, std::span<int> values) { read_or_stop(unit, values); }
void lirels(int unit, std::span<float> values) { read_or_stop(unit, values); }
void lirels(int unit, std::span<double> values) { read_or_stop(unit, values); }

// Point numbers run from 1 here, which is why at() subtracts 1. The lambda reads pts while
// keep_anchored works; the result replaces pts only after the call returns.
void reduce_polyline(std::vector<Point>& pts, float tolerance) {
    auto at = [&](int i) -> const Point& { return pts[static_cast<std::size_t>(i - 1)]; };
    pts = keep_anchored(pts, [&](int anchor, int c) {
        // With the anchor at 1, point 21 is still tested against the chord (20 apart), while point
        // 22 fails at once. Otherwise one point between them lying off the chord by more than the
        // tolerance is enough to fail.
        bool fail = c - anchor > 20;
        for (int k = anchor + 1; k < c && !fail; ++k) fail = chord_deviation(at(k), at(anchor), at(c)) > tolerance;
        return fail;
    });
}

namespace {

// Returns the number of points kept after the reduction, which can be less than n. The n lines are
// read in full before any point is dropped.
int read_polyline(int unit, int n, std::vector<Point>& points, bool plane, float tolerance) {
    if (n > kMaxPolylinePoints) {
        // Both readers say the same.
        const tvk::WriteItem items[] = {std::string_view("Software error in subroutine litype2 "), n,
                                        std::string_view(" : >"), kMaxPolylinePoints};
        tvk::console_free(items);
        show_failed_line(unit, true);
        tvk::base_files_close_all();
        tvk::program_stop();
    }
    // Counts above the limit took the branch above, so a negative n is what remains to be caught.
    // An n of 0 passes and leaves an empty polyline.
    check_count(unit, plane ? "litype2" : "litp22", n, 0, kMaxPolylinePoints);
    points.clear();
    for (int i = 0; i < n; ++i) {
        // The array is set to 0 for each point: a plane polyline reads two values, and z must then
        // stay 0.
        float v[3] = {0, 0, 0};
        lirels(unit, std::span<float>(v, plane ? 2 : 3));
        points.push_back({v[0], v[1], v[2]});
    }
    reduce_polyline(points, tolerance);
    return static_cast<int>(points.size());
}

}  // namespace

int litype2(int unit, int n, std::vector<Point>& points) { return read_polyline(unit, n, points, true, 0.0001f); }
int litp22(int unit, int n, std::vector<Point>& points) { return read_polyline(unit, n, points, false, 0.001f); }

// At least one point is required, unlike the polylines. The range u0, u1 of the buffer is not
// touched here; litp05 sets it before it calls this.
void litpcp(int unit, int n, CurveBuffer& buffer) {
    check_count(unit, "litpcp", n, 1, kMaxControlPoints);
    buffer.control.clear();
    for (int i = 0; i < n; ++i) {
        std::array<double, 3> p{};
        lirels(unit, std::span<double>(p));
        buffer.control.push_back(p);
    }
}

void litp05(int unit, int n, CurveBuffer& buffer) {
    double range[2] = {0, 1};
    lirels(unit, std::span<double>(range));
    buffer.u0 = range[0];
    buffer.u1 = range[1];
    litpcp(unit, n, buffer);
}

void litp09(int unit, int n, Nurbs& c, const NurbsRules& rules) {
    check_count(unit, "litp09", n, 1, kMaxNurbsPoints);
    // Starting from a fresh Nurbs empties the vectors, which the push_back calls below rely on.
    c = Nurbs();
    c.n = n;
    for (int i = 0; i < n; ++i) {
        float v[4];
        lirels(unit, std::span<float>(v));
        c.x.push_back(rules.swapped ? v[1] : v[0]);
        c.y.push_back(rules.swapped ? v[0] : v[1]);
        c.z.push_back(v[2]);
        c.w.push_back(v[3]);
    }
    int p = 0, rational = 0, k = 0;
    liints(unit, std::span<int>(&p, 1));
    check_count(unit, "litp09", p, 0, kMaxNurbsDegree);
    // A curve of degree p needs p + 1 control points.
    if (n < p + 1) structure_fault(unit, "litp09", "NURBS of % points with degree %", {n, p});
    // The check above also keeps n - p at 1 or more, and the step of the generated knots divides
    // by n - p.
    c.degree = p;
    liints(unit, std::span<int>(&rational, 1));
    c.rational = rational;
    // Weights in the file count only when the flag is exactly 1; with another flag they are read
    // and then overwritten by 1.
    if (rational != 1) std::fill(c.w.begin(), c.w.end(), 1.0f);
    float range[2];
    lirels(unit, std::span<float>(range));
    c.u0 = range[0];
    c.u1 = range[1];
    // An empty request takes no value but still consumes one line. Without it the next read would
    // take this line for the knot count.
    lirels(unit, std::span<float>());
    liints(unit, std::span<int>(&k, 1));
    if (k != 0) {
        // More knots than n + p + 1 are accepted and kept; fewer, or a negative k, stop the run.
        // The clamping below relies on this lower bound.
        check_count(unit, "litp09", k, n + p + 1, kMaxNurbsPoints);
        for (int i = 0; i < k; ++i) {
            float t = 0;
            lirels(unit, std::span<float>(&t, 1));
            c.knots.push_back(t);
        }
    }
    lirels(unit, std::span<float>());

    // Short ranges were stretched for the old evaluators; the sampler's scale flag keeps them.
    float f = 1.0f;
    // The factor depends on the range as read: 0 to 5 becomes 0 to 500 (times 100), 0 to 50
    // becomes 0 to 500 (times 10), and 0 to 200 stays.
    if (!rules.no_stretch) {
        const float span = c.u1 - c.u0;
        if (span < 10.0f) f = 100.0f;
        else if (span < 100.0f) f = 10.0f;
    }
    c.u0 *= f;
    c.u1 *= f;
    // Knots from the file are scaled by the same factor as the range, so that both stay in one
    // parameter scale. Generated knots start from the scaled u0 and u1 and must not be multiplied
    // again.
    if (k != 0) {
        float previous = -100000000.0f;
        for (float& t : c.knots) {
            t *= f;
            // A knot below the one before it is raised to it, so the sequence never falls: 0, 2,
            // 1, 3 becomes 0, 2, 2, 3.
            t = std::max(t, previous);
            previous = t;
        }
    } else {
        k = p + n + 1;
        // n alone passed its check, but the degree adds to it: 10000 points of degree 3 would need
        // 10004 knots.
        if (k > kMaxNurbsPoints) structure_fault(unit, "litp09", "Count % out of range % to %", {k, 1, kMaxNurbsPoints});
        c.knots.assign(static_cast<std::size_t>(k), 0.0f);
        // Knots numbered from 1 here: 1 to p + 1 at u0, n + 1 to p + n + 1 at u1, even steps between.
        const float step = (c.u1 - c.u0) / static_cast<float>(n - p);
        // Example with n = 5, p = 3 and a range of 0 to 1: k is 9 and the step 0.5, which gives 0
        // 0 0 0 0.5 1 1 1 1. With n = p + 1 no knot lies between the ends.
        for (int j = 1; j <= k; ++j) {
            float t;
            if (j <= p + 1) t = c.u0;
            else if (j >= n + 1) t = c.u1;
            else t = c.u0 + static_cast<float>(j - p - 1) * step;
            c.knots[static_cast<std::size_t>(j - 1)] = t;
        }
    }
    // The range may not run past the last knot. Both branches leave at least two knots, so back()
    // is valid.
    c.u1 = std::min(c.u1, c.knots.back());
    // Knots that begin -3, -2, -1, 0 are left unclamped. The comparison is exact and sees the
    // values after scaling.
    const bool marked = k >= 4 && c.knots[0] == -3.0f && c.knots[1] == -2.0f && c.knots[2] == -1.0f && c.knots[3] == 0.0f;
    // The first p + 1 knots take the value of the last of them, and the last p + 1 the value of
    // the first of them. For p = 3, knots 0 to 7 become 3 3 3 3 4 4 4 4. The two runs cannot
    // overlap, because k is at least n + p + 1 and n at least p + 1.
    if (!marked && !rules.never_clamp) {
        const float head = c.knots[static_cast<std::size_t>(p)];
        const float tail = c.knots[static_cast<std::size_t>(k - p - 1)];
        for (int j = 0; j <= p; ++j) c.knots[static_cast<std::size_t>(j)] = head;
        for (int j = k - p - 1; j < k; ++j) c.knots[static_cast<std::size_t>(j)] = tail;
    }
}

int li15(int unit, int& n, int& m, int& type, float& value) {
    int rc = at_header(unit);
    // Only an end of file before the header is a normal end. A file that ends inside the header
    // gives the same code from read_line_values, but takes the failure branch.
    if (rc == tvk::kUnitEnd) return 1;
    const ReadItem items[] = {&n, &m, &type, &value};
    if (rc == 0) rc = read_line_values(unit, items);
    if (rc != 0) {
        show_failed_line(unit, true);
        tvk::base_files_close_all();
        tvk::console_line("   Software error in subroutine li15 ");
        tvk::console_line("  whilst reading surface.dat or tvk file  ");
        calc::report_error(" Software error in subroutine li15 ");
        calc::report_error_number(0, " Software error in subroutine li15 ");
    }
    if (n == 0) n = 1;
    if (m == 0) m = 1;
    // This must follow the default for m: a type 1 header with m of 0 stays type 1, one with m of
    // 3 becomes type 2.
    if (type == 1 && m != 1) type = 2;
    return 0;
}

// Unlike li15, the values are passed on as written: no default for n or m, and no change of type.
int EntityReader::litete(int unit, int& n, int& m, int& type, float& value) {
    int rc = at_header(unit);
    if (rc == tvk::kUnitEnd) return 1;
    const ReadItem items[] = {&n, &m, &type, &value};
    if (rc == 0) rc = read_line_values(unit, items);
    if (rc != 0) {
        show_failed_line(unit, false);
        fatal_error("litete", "Erreur de lecture");
    }
    return 0;
}

// A curve is expected here, so an end of file is an error. The result is a store address when
// positive and a buffer curve when negative; liccmp calls back into this for each of its
// components.
int EntityReader::licrba(int unit) {
    int n = 0, m = 0, type = 0;
    float value = 0;
    if (litete(unit, n, m, type, value) == 1) {
        show_failed_line(unit, false);
        fatal_error("licrba", "Unexpected EOF unit %", {unit});
    }
    if (type == kComposite) return liccmp(unit, n, value);
    return licorb(unit, n, m, type, value);
}

// Blocks of one entity rise in the store: a reference of 0 or below would read as the buffer curve.
int EntityReader::store_curve_reference(int referrer, int address) const {
    // Example: an arc at 1 with its placement at 10 stores 9. Store::allocate takes the first gap
    // that fits, so after releases a later block can land below its owner, and the run stops here.
    if (address <= referrer) fatal_error("srflire", "Block @% lies below its owner @%", {address, referrer});
    return address - referrer;
}

// Each call is one request and so starts on a new line of the file. Joining or splitting calls
// changes the file layout that is accepted.
void EntityReader::read_cells(int unit, int first, int count) {
    float v[3];
    lirels(unit, std::span<float>(v, static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i) store_.cell(first + i) = v[i];
}

// Store curves return their block's address, buffer curves a negative number. The composite type
// never comes from licrba to here, so it has no case.
int EntityReader::licorb(int unit, int n, int, int type, float) {
    switch (type) {
    case kArc: {
        const int a = store_.allocate_type(kArc);
        read_cells(unit, a + 1, 2);
        read_cells(unit, a + 3, 1);
        if (!(store_.cell(a + 3) > 0.0f)) structure_fault(unit, "licorb", "Arc radius not above 0", {});
        read_cells(unit, a + 4, 3);
        const int placement = store_.allocate_type(kPlacement);
        store_.cell(a + 7) = static_cast<float>(store_curve_reference(a, placement));
        for (int row = 1; row <= 3; ++row) {
            float v[3];
            // The file gives the matrix by rows, the block holds it by columns: row 1 goes to
            // cells 1, 4, 7, row 2 to 2, 5, 8, row 3 to 3, 6, 9. The translation follows in 10 to
            // 12.
            lirels(unit, std::span<float>(v, 3));
            for (int j = 0; j < 3; ++j) store_.cell(placement + row + 3 * j) = v[j];
        }
        read_cells(unit, placement + 10, 3);
        return a;
    }
    case kLine: {
        const int a = store_.allocate_type(kLine);
        read_cells(unit, a + 1, 2);
        read_cells(unit, a + 3, 3);
        read_cells(unit, a + 6, 3);
        return a;
    }
    case 2: litype2(unit, n, buffer_.polyline); return -2;
    case 22: litp22(unit, n, buffer_.polyline); return -1;
    case 1:
    case 4:
    case 6: litpcp(unit, n, buffer_); return -type;
    case 5: litp05(unit, n, buffer_); return -5;
    case 9: {
        // The exchange of x and y is switched off for entity files, on a copy, so that rules_
        // keeps its setting.
        NurbsRules normal = rules_;
        normal.swapped = false;
        litp09(unit, n, buffer_.nurbs, normal);
        return -9;
    }
    default: structure_fault(unit, "licorb", "Type de courbe % inconnu", {type});
    }
}

int EntityReader::liccmp(int unit, int n, float) {
    check_count(unit, "liccmp", n, 1, kStoreFree);
    // The block is allocated before its components are read, so they normally lie above it, as the
    // relative references need. The highest cell written below is a + 3n + 3.
    const int cells = composite_cells(n);
    const int a = store_.allocate(cells);
    if (a == 0) structure_fault(unit, "liccmp", "Not enough memory (% needed) for % curves", {cells, n});
    store_.cell(a) = static_cast<float>(kComposite);
    store_.cell(a + 3) = static_cast<float>(n);
    float total = 0.0f;
    int buffered = 0;
    for (int k = 1; k <= n; ++k) {
        // Each component takes three cells: reference, type, and the parameter at which it ends
        // within the composite.
        const int c = a + 4 + 3 * (k - 1);
        const int ref = licrba(unit);
        if (ref <= 0) {
            // One buffer serves every buffer curve: a second would replace the first.
            if (++buffered > 1) structure_fault(unit, "liccmp", "Composite curve @% holds two buffer curves", {a});
            store_.cell(c) = static_cast<float>(ref);
            store_.cell(c + 1) = static_cast<float>(-ref);
            // A buffer curve counts as 1 long, a stored curve as long as its own range. A line
            // over 0 to 2, a buffer curve and an arc over 0 to 1.5 end at 2, 3 and 4.5.
            total += 1.0f;
        } else {
            const int type = store_.type_at(ref);
            if (type == kComposite) structure_fault(unit, "lbccmp", "Composite curve @% in a composite curve @%", {k, a});
            store_.cell(c) = static_cast<float>(store_curve_reference(a, ref));
            store_.cell(c + 1) = static_cast<float>(type);
            total += store_.cell(ref + 2) - store_.cell(ref + 1);
        }
        store_.cell(c + 2) = total;
    }
    store_.cell(a + 1) = 0.0f;
    store_.cell(a + 2) = total;
    return a;
}

int EntityReader::lisrfa(int unit, int type, float value) {
    if (type != kRuled && type != kRevolution) structure_fault(unit, "lisrfa", "Surface type % unknown", {type});
    const int a = store_.allocate_type(type);
    store_.cell(a + 1) = value;
    if (type == kRuled) {
        int i = 0;
        int buffered = 0;
        liints(unit, std::span<int>(&i, 1));
        store_.cell(a + 8) = static_cast<float>(i);
        liints(unit, std::span<int>(&i, 1));
        store_.cell(a + 9) = static_cast<float>(i);
        for (int curve = 0; curve < 2; ++curve) {
            read_cells(unit, a + 2 + 2 * curve, 2);
            const int ref = licrba(unit);
            // The counter rises only for buffer curves, because && stops before it for a stored
            // one.
            if (ref <= 0 && ++buffered > 1) structure_fault(unit, "lisrfa", "Ruled surface @% holds two buffer curves", {a});
            store_.cell(a + 6 + curve) = static_cast<float>(ref <= 0 ? ref : store_curve_reference(a, ref));
        }
        return a;
    }
    read_cells(unit, a + 4, 2);
    for (int group = 0; group < 3; ++group) read_cells(unit, a + 6 + 3 * group, 3);
    const int ref = licrba(unit);
    if (ref <= 0) {
        store_.cell(a + 39) = static_cast<float>(ref);
        // In both branches a plus cell 40 gives the profile's reference back: with a = 1 and ref =
        // -5 the cell is -6. Being negative, it also tells release_entity that there is no block
        // to free.
        store_.cell(a + 40) = static_cast<float>(ref - a);
        float start = 0, end = 1;
        buffer_curve_range(buffer_, -ref, start, end);
        store_.cell(a + 2) = start;
        store_.cell(a + 3) = end;
    } else {
        store_.cell(a + 40) = static_cast<float>(store_curve_reference(a, ref));
        store_.cell(a + 39) = static_cast<float>(store_.type_at(ref));
        // Arcs, lines and composites all keep their range in cells 1 and 2, so no case by type is
        // needed.
        store_.cell(a + 2) = store_.cell(ref + 1);
        store_.cell(a + 3) = store_.cell(ref + 2);
    }
    Transform inverse{}, direct{};
    auto point = [&](int k) { return Point{store_.cell(a + k), store_.cell(a + k + 1), store_.cell(a + k + 2)}; };
    revolution_frames(point(6), point(9), point(12), inverse, direct);
    // The two frames fill cells 15 to 26 and 27 to 38, directly below the profile cells. They are
    // computed once: a later change of the points in cells 6 to 14 does not update them.
    for (int i = 0; i < 12; ++i) {
        store_.cell(a + 15 + i) = inverse[static_cast<std::size_t>(i)];
        store_.cell(a + 27 + i) = direct[static_cast<std::size_t>(i)];
    }
    return a;
}

namespace {
CurveBuffer program_buffer;
}

CurveBuffer& reader_buffer() { return program_buffer; }
// The buffer is assigned in place, so references obtained from reader_buffer stay valid and see
// the emptied buffer.
void reset_reader_buffer() { program_buffer = CurveBuffer(); }

}  // namespace curvemill

namespace {
const bool state_registered =
    tvk::register_module_state("programs/curvemill/srflire", curvemill::reset_reader_buffer, tvk::ResetOrder::program);
}  // namespace
