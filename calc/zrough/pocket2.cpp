// Work files of the second pocketing method, binary record streams (see foundation/unitio.cpp),
// little-endian:
//   $TMP/pk.tmp, the pocket contours, one record per point:
//     OFFSET SIZE DESCRIPTION
//          0    4 x (float32); above 99990.0 ends the current contour
//          4    4 y (float32)
//          8    4 z (float32), the pocket's height (taken from the first point)
//   $TMP/intsec.tmp, the scan runs, one record per point:
//          0    4 x (float32); 99999.0 closes the run
//          4    4 y (float32)
//          8    4 contour number (int32, from 1) the point lies on
//     A run is its join from the previous line's run (when there is one), then its two ends on its
//     own scan line.
//   $TMP/pm.tmp, the ordered runs, one record per point:
//          0    4 x (float32); 99999.0 closes the run
//          4    4 y (float32)
//          8    4 pocket z (float32)
//         12    4 contour number (int32); 999 in the closing record

#include "calc/zrough/pocket2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "calc/lib/maths_extra.h"
#include "calc/zrough/libbase.h"
#include "calc/zrough/mathf.h"
#include "foundation/recfile.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough {

namespace {

using calc::Contour;
using calc::Point;
using calc::Segment;

// Limits of this unit. Too many points in the pocket file or in the scan-run file, or too many
// runs, stop the program; kWrittenRuns only bounds the ordering loop, and kCentrePieces makes the
// centre path start again with a coarser step.
constexpr std::size_t kPocketPoints = 10000;
constexpr std::size_t kRunPoints = 250000;
constexpr std::size_t kRuns = 4999;
constexpr std::size_t kWrittenRuns = 500000;
constexpr std::size_t kCentrePieces = 9999;

using calc::dot;
using calc::flat;
using calc::minus;

bool file_exists(std::string_view name) {
    int exists = 0;
    tvk::path_file_exists_f(name, exists);
    return exists != 0;
}

// Gives the unit number, or -1 when no unit is free, the open reports a status, or the unit is not
// in use afterwards. Callers test for a negative value before they hand the unit to a ScopedUnit.
int open_stream(std::string_view name, tvk::OpenMode mode) {
    const int unit = tvk::free_unit();
    if (unit < 0)
        return -1;
    int status = 0;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(mode), status);
    if (status != 0 || !tvk::unit_in_use(unit))
        return -1;
    return unit;
}

// A pocket contour: its corners without the closing repeat, taken as closed.
struct PocketContour {
    Contour points;
};

struct PocketInput {
    std::vector<PocketContour> contours;
    float z = 0.0f;
};

// Collects points until a separator or the end of the stream. A file that cannot be opened gives
// no contours, which the caller takes as nothing to scan.
PocketInput read_pocket_file() {
    PocketInput in;
    const int unit = open_stream(kPocketFile, tvk::OpenMode::read);
    if (unit < 0)
        return in;
    tvk::ScopedUnit file(unit, true);  // read once, then gone
    std::size_t points = 0;
    bool first = true;
    Contour current;
    auto end_contour = [&] {
        // The closing repeat is found by exact equality, so a last point that differs from the
        // first by any amount stays as a corner. Later code joins the last corner to the first by
        // index, and a repeat left in would add a segment of no length.
        if (current.size() >= 2 && current.front().x == current.back().x && current.front().y == current.back().y)
            current.pop_back();
        // What is left with fewer than two corners encloses nothing and is dropped, so two
        // separators in a row do no harm.
        if (current.size() >= 2)
            in.contours.push_back({current});
        current.clear();
    };
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const tvk::ReadItem items[] = {&x, &y, &z};
        if (tvk::unit_read_record(unit, items) != 0)
            break;
        if (calc::is_separator(x)) {
            end_contour();
            continue;
        }
        // Separators are not counted: the limit holds for the contour points of the whole file
        // together.
        if (++points > kPocketPoints) {
            file.close();
            tvk::program_stop("depassement !");
        }
        if (first)
            in.z = z;
        first = false;
        current.push_back({x, y, 0.0f});
    }
    // The last contour may end with the stream instead of a separator; without this call it would
    // be lost.
    end_contour();
    return in;
}

// The scan frame: the line coordinate across the lines and the coordinate along them.
struct Frame {
    int axis = 1;
    float across(const Point& p) const { return axis == 1 ? p.x : p.y; }
    float along(const Point& p) const { return axis == 1 ? p.y : p.x; }
    Point at(float line, float t) const { return axis == 1 ? Point{line, t, 0.0f} : Point{t, line, 0.0f}; }
    // Lines advance up in x, down in y.
    float advance() const { return axis == 1 ? 1.0f : -1.0f; }
};

// A crossing of a scan line with a pocket contour.
struct Crossing {
    float t = 0.0f;         // position along the line
    int contour = 0;        // its contour, from 0
    std::size_t segment = 0;  // its segment within the contour: from corner segment to the next
};

// A scan run: from start to end on its line, in its direction.
struct Run {
    Crossing start;
    Crossing end;
    float line = 0.0f;
    Contour join;  // contour points from the previous line's run end, without this run's start
};

// Cuts one scan line with all the contours, including the segment from the last corner back to the
// first. The crossings come sorted along the line, so the caller can take them two by two as the
// stretches inside the pocket, islands being left out by the same pairing.
std::vector<Crossing> line_crossings(const Frame& f, const std::vector<PocketContour>& contours, float line) {
    std::vector<Crossing> out;
    for (std::size_t c = 0; c < contours.size(); ++c) {
        const Contour& pts = contours[c].points;
        for (std::size_t s = 0; s < pts.size(); ++s) {
            const Point& a = pts[s];
            const Point& b = pts[(s + 1) % pts.size()];
            const float ua = f.across(a);
            const float ub = f.across(b);
            // Segments that hardly cross the lines are passed over.
            if (std::fabs(ub - ua) < 0.000001f)
                continue;
            // The lower end belongs to the segment and the upper one does not, so a corner the
            // contour passes through counts once. With segments 0 to 10 and 10 to 20 and the line
            // at 10, only the second is crossed. At a peak of 10 neither segment counts, at a dip
            // to 10 both do, and the count stays even.
            if (!(std::min(ua, ub) <= line && line < std::max(ua, ub)))
                continue;
            const float t = f.along(a) + (line - ua) * (f.along(b) - f.along(a)) / (ub - ua);
            out.push_back({t, static_cast<int>(c), s});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Crossing& u, const Crossing& v) { return u.t < v.t; });
    return out;
}

// The contour points between two crossings of one contour, when one way round stays between the lines.
std::optional<Contour> contour_join(const Frame& f, const PocketContour& c, const Crossing& from, const Crossing& to,
                                    float line_a, float line_b) {
    const std::size_t n = c.points.size();
    // Both crossings lie on one straight segment, so no corner comes between them. An empty
    // contour means a direct join, while nullopt means that there is no way.
    if (from.segment == to.segment)
        return Contour{};
    // The tolerance of 0.001 keeps corners that lie on one of the two lines from being refused
    // through rounding.
    const float lo = std::min(line_a, line_b) - 0.001f;
    const float hi = std::max(line_a, line_b) + 0.001f;
    auto between = [&](const Point& p) { return lo <= f.across(p) && f.across(p) <= hi; };
    std::optional<Contour> best;
    // Forward: corners from.segment + 1 .. to.segment.
    Contour forward;
    bool ok = true;
    // With 4 corners, from segment 0 to segment 2, this way takes corners 1 and 2 and the backward
    // way takes 0 and 3. The index wraps round the closed contour, so the target corner is reached
    // within n steps unless a corner outside the lines ends the search first.
    for (std::size_t i = (from.segment + 1) % n;; i = (i + 1) % n) {
        if (!between(c.points[i])) {
            ok = false;
            break;
        }
        forward.push_back(c.points[i]);
        if (i == to.segment)
            break;
    }
    if (ok)
        best = forward;
    // Backward: corners from.segment .. to.segment + 1.
    Contour backward;
    ok = true;
    for (std::size_t i = from.segment;; i = (i + n - 1) % n) {
        if (!between(c.points[i])) {
            ok = false;
            break;
        }
        backward.push_back(c.points[i]);
        if (i == (to.segment + 1) % n)
            break;
    }
    // The way with fewer corners wins, whatever its length; with equal counts the forward way
    // stays.
    if (ok && (!best || backward.size() < best->size()))
        best = backward;
    return best;
}

// Length from the first point to the point of index `last`, so `last` = 0 gives 0. The ordering
// measures a run's join with it.
float path_length(const Contour& pts, std::size_t last) {
    float length = 0.0f;
    for (std::size_t i = 0; i < last && i + 1 < pts.size(); ++i)
        length += calc::point_distance(pts[i], pts[i + 1]);
    return length;
}

// Writes each run as its join, its start, its end and a closing record. Contour numbers go from 0
// in memory to 1 in the file. The join points carry the number of the start's contour, since a
// join follows that contour. If the file cannot be created nothing is written.
void write_scan_runs(const Frame& f, const std::vector<Run>& runs) {
    const int unit = open_stream(kScanRunFile, tvk::OpenMode::create);
    if (unit < 0)
        return;
    tvk::ScopedUnit file(unit);
    auto put = [&](const Point& p, int contour) {
        const tvk::WriteItem items[] = {p.x, p.y, static_cast<std::int32_t>(contour + 1)};
        tvk::unit_write_record(unit, items);
    };
    for (const Run& r : runs) {
        for (const Point& p : r.join)
            put(p, r.start.contour);
        put(f.at(r.line, r.start.t), r.start.contour);
        put(f.at(r.line, r.end.t), r.end.contour);
        put(calc::kNoPlanePoint, r.end.contour);
    }
}

// A run read back from the scan-run file.
struct ReadRun {
    Contour points;
    std::vector<std::int32_t> contours;
    std::size_t on_line = 0;  // first point on the run's own scan line
    bool written = false;
};

}  // namespace

// Cuts the pocket with parallel lines, joins each run where possible to one of the previous line,
// writes the runs to the scan-run file and has order_zigzag_runs put them in order. Returns false
// when there is no pocket file, no usable contour, no positive step, or when the runs are refused
// at the end.
bool zigzag_pocket_scan(bool widen, float margin, int axis, int mode, float step, float run_limit, int direction,
                        float first_offset) {
    if (!file_exists(kPocketFile))
        return false;
    const PocketInput in = read_pocket_file();
    if (in.contours.empty() || !(step > 0.0f))
        return false;
    const Frame f{axis == 2 ? 2 : 1};
    float lo = 1e30f, hi = -1e30f;
    for (const PocketContour& c : in.contours)
        for (const Point& p : c.points) {
            lo = std::min(lo, f.across(p));
            hi = std::max(hi, f.across(p));
        }
    // Widening moves only the limits between which lines are laid, and with them the first line;
    // the contours stay as they are.
    if (widen) {
        lo -= margin;
        hi += margin;
    }
    const bool alternate = mode == 2 || mode == 4;
    int dir = direction < 0 ? -1 : 1;
    std::vector<Run> runs;
    std::vector<std::size_t> previous;  // runs of the previous line
    float previous_line = 0.0f;
    float longest = 0.0f;
    // Lines start from the low side in x and from the high side in y. With axis 2, hi = 100,
    // first_offset = 5 and step = 10 they lie at y = 95, 85, 75 and so on.
    const float first = f.advance() > 0 ? lo + first_offset : hi - first_offset;
    for (int j = 0;; ++j) {
        // Worked out from the line number instead of added up, so the small moves made below for
        // one line do not shift the ones after it.
        float line = first + f.advance() * static_cast<float>(j) * step;
        if (line < lo || line > hi)
            break;
        std::vector<Crossing> xs = line_crossings(f, in.contours, line);
        // An odd count means the line grazes a corner: move it a little.
        for (int tries = 0; xs.size() % 2 == 1 && tries < 10; ++tries) {
            line += f.advance() * 0.01f;
            xs = line_crossings(f, in.contours, line);
        }
        // After ten moves, 0.1 in all, the crossings still do not pair up. The line then gives no
        // runs, as a wrong pairing would cut outside the pocket.
        if (xs.size() % 2 == 1)
            xs.clear();
        std::vector<std::size_t> current;
        std::vector<Run> line_runs;
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            Run r{xs[i], xs[i + 1], line, {}};
            // Crossings are sorted upwards. For a line travelled downwards both the ends of each
            // run and, below, the order of the runs are turned round, so that runs are stored in
            // the order they are travelled.
            if (dir < 0)
                std::swap(r.start, r.end);
            longest = std::max(longest, std::fabs(r.end.t - r.start.t));
            line_runs.push_back(r);
        }
        if (dir < 0)
            std::reverse(line_runs.begin(), line_runs.end());
        // Each run of the previous line is continued by at most one run of this line; a second one
        // on the same contour must find another run or start without a join.
        std::vector<bool> joined(previous.size(), false);
        for (Run& r : line_runs) {
            // Joined to a run of the previous line that ends on the same contour, along the contour.
            for (std::size_t k = 0; k < previous.size(); ++k) {
                const Run& p = runs[previous[k]];
                if (joined[k] || p.end.contour != r.start.contour)
                    continue;
                const std::optional<Contour> way =
                    contour_join(f, in.contours[static_cast<std::size_t>(r.start.contour)], p.end, r.start,
                                 previous_line, line);
                if (!way)
                    continue;
                joined[k] = true;
                // The join begins at the end of the earlier run and goes on with the corners of
                // the contour. The run's own start is left out here because write_scan_runs adds
                // it.
                r.join.push_back(f.at(p.line, p.end.t));
                r.join.insert(r.join.end(), way->begin(), way->end());
                break;
            }
            // Indices are kept instead of references because `runs` may move its elements when it
            // grows.
            current.push_back(runs.size());
            runs.push_back(std::move(r));
        }
        // A line without runs leaves this list empty, so the next line's runs get no joins across
        // the gap. The direction still turns after such a line.
        previous = std::move(current);
        previous_line = line;
        if (alternate)
            dir = -dir;
    }
    write_scan_runs(f, runs);
    // Apart from mode 2, the result is also refused when the first offset is larger than the
    // longest run. The scan-run file is already written at this point, so it is deleted and no
    // later step can pick it up.
    if (runs.empty() || (first_offset > longest && mode != 2)) {
        int status = 0;
        tvk::fb_delete_file_f(kScanRunFile, status);
        return false;
    }
    order_zigzag_runs(step, in.z, mode, f.axis, run_limit);
    return true;
}

// Reads the scan runs back, then writes them one at a time to the ordered file, each exactly once
// unless kWrittenRuns is reached. Modes 1 and 2 look for the nearest run one step ahead; in other
// modes the runs keep their order in the file.
void order_zigzag_runs(float step, float pocket_z, int mode, int axis, float run_limit) {
    const Frame f{axis == 2 ? 2 : 1};
    const int in = open_stream(kScanRunFile, tvk::OpenMode::read);
    if (in < 0)
        return;
    tvk::ScopedUnit in_file(in, true);
    std::vector<ReadRun> runs;
    ReadRun current;
    std::size_t points = 0;
    for (;;) {
        float x = 0.0f, y = 0.0f;
        std::int32_t contour = 0;
        const tvk::ReadItem items[] = {&x, &y, &contour};
        if (tvk::unit_read_record(in, items) != 0)
            break;
        if (calc::is_separator(x)) {
            // A closing record with no points before it makes no run, so each stored run has a
            // last point and the calls of back() below are valid.
            if (!current.points.empty())
                runs.push_back(std::move(current));
            current = {};
        } else {
            ++points;
            current.points.push_back({x, y, 0.0f});
            current.contours.push_back(contour);
        }
        if (points > kRunPoints || runs.size() > kRuns) {
            in_file.close();
            const tvk::WriteItem counts[] = {std::string_view("nb,nbb"), static_cast<std::int32_t>(points),
                                             static_cast<std::int32_t>(runs.size())};
            tvk::console_free(counts);
            tvk::program_stop("depassement optim0 !");
        }
    }
    if (!current.points.empty())
        runs.push_back(std::move(current));
    in_file.close();  // before the ordered file takes the first free unit

    for (ReadRun& r : runs) {
        const float line = f.across(r.points.back());
        r.on_line = 0;
        while (r.on_line + 1 < r.points.size() && std::fabs(f.across(r.points[r.on_line]) - line) > 0.001f)
            ++r.on_line;
    }
    // The stretch a run covers on its own line, lower end first and without its join, whichever
    // way it is travelled.
    auto span_of = [&](const ReadRun& r) {
        const float a = f.along(r.points[r.on_line]);
        const float b = f.along(r.points.back());
        return std::pair<float, float>{std::min(a, b), std::max(a, b)};
    };
    // True when `to` lies beyond `from` in the direction the lines advance, by no more than one
    // step. With axis 2 and step 5, going from y = 50 to y = 45 gives 5 and passes; y = 40 gives
    // 10 and does not. Runs of the same line give 0 and fail.
    auto steps_ahead = [&](const ReadRun& from, const ReadRun& to) {
        const float d = (f.across(to.points.back()) - f.across(from.points.back())) * f.advance();
        return d >= 0.001f && d <= step + 0.001f;
    };

    const int out = open_stream(kOrderedRunFile, tvk::OpenMode::create);
    if (out < 0)
        return;
    tvk::ScopedUnit out_file(out);
    std::size_t written = 0;
    std::optional<std::size_t> run = runs.empty() ? std::nullopt : std::optional<std::size_t>(0);
    // Each pass marks one run as written and then chooses among the others, so the loop ends when
    // no run is left.
    while (run && written < kWrittenRuns) {
        ReadRun& r = runs[*run];
        r.written = true;
        // With run_limit = 20, a join of 8 + 15 = 23 is skipped and writing starts at on_line; a
        // join of exactly 20 is kept.
        ++written;
        // A long join along the contour is left out: the run starts on its own line.
        const std::size_t from = path_length(r.points, r.on_line) > run_limit ? r.on_line : 0;
        for (std::size_t i = from; i < r.points.size(); ++i) {
            const tvk::WriteItem items[] = {r.points[i].x, r.points[i].y, pocket_z, r.contours[i]};
            tvk::unit_write_record(out, items);
        }
        const tvk::WriteItem end[] = {calc::kNoValue, calc::kNoValue, calc::kNoValue, static_cast<std::int32_t>(999)};
        tvk::unit_write_record(out, end);

        std::optional<std::size_t> next;
        // The distance is taken as |dx| + |dy| from the end of this run to the first point of the
        // candidate, which is the start of its join if it has one. Mode 1 also refuses candidates
        // that begin further along the line than this run ended.
        if (mode == 1 || mode == 2) {
            const Point& last = r.points.back();
            float best = 1e30f;
            for (std::size_t c = 0; c < runs.size(); ++c) {
                const ReadRun& cand = runs[c];
                if (cand.written || !steps_ahead(r, cand))
                    continue;
                if (mode == 1 && f.along(cand.points.front()) > f.along(last))
                    continue;
                const float m = std::fabs(cand.points.front().x - last.x) + std::fabs(cand.points.front().y - last.y);
                if (m < best) {
                    best = m;
                    next = c;
                }
            }
            // A run still to be cut on this line under the chosen one comes first.
            if (next) {
                const auto [lo, hi] = span_of(runs[*next]);
                for (std::size_t c = 0; c < runs.size(); ++c) {
                    if (runs[c].written || c == *next || !steps_ahead(runs[c], runs[*next]))
                        continue;
                    const auto [clo, chi] = span_of(runs[c]);
                    if (clo <= hi && lo <= chi) {
                        next.reset();
                        break;
                    }
                }
            }
        }
        // Nothing suitable ahead, or a mode that does not search: take the first unwritten run in
        // file order. If there is none, `next` stays empty and the loop ends.
        if (!next) {
            for (std::size_t c = 0; c < runs.size(); ++c)
                if (!runs[c].written) {
                    next = c;
                    break;
                }
        }
        run = next;
    }
}

// Crosses the separated polylines of `list` with one line between lo and hi. The result is sorted
// along the line and has an even number of points, so callers can read it in pairs. The points may
// lie up to about 0.002 off `position`, because the line is moved away from corners.
Contour scan_line_crossings(std::span<const Point> list, int axis, float position, float lo, float hi) {
    const Frame f{axis == 2 ? 2 : 1};
    auto crossings = [&](float line) {
        Contour out;
        const Point a = f.at(line, lo);
        const Point b = f.at(line, hi);
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            if (calc::is_separator(list[i]) || calc::is_separator(list[i + 1]))
                continue;
            if (const std::optional<Point> x = calc::segment_intersection(a, b, list[i], list[i + 1]))
                out.push_back(*x);
        }
        std::stable_sort(out.begin(), out.end(), [&](const Point& u, const Point& v) { return f.along(u) < f.along(v); });
        return out;
    };
    float line = position;
    // A line through a segment end counts it twice or not at all: move it off.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // One move is made for the first point found too close; the remaining points are not
        // tested again. An odd count after that gets one more move, and if it is still odd the
        // line gives nothing.
        if (!calc::is_separator(list[i]) && std::fabs(f.across(list[i]) - line) < 0.0001f) {
            line += 0.001f;
            break;
        }
    }
    Contour out = crossings(line);
    if (out.size() % 2 == 1)
        out = crossings(line + 0.001f);
    if (out.size() % 2 == 1)
        out.clear();
    return out;
}

// Returns, as pairs of points, the parts of a segment that stay at least about `offset` away from
// the contour. The segment is first lengthened by `margin` at both ends. It must run along x or y
// within 0.0001; a slanted one gives an empty result.
Contour clip_segment_by_contour(std::span<const Point> list, const Segment& s, float offset, float margin) {
    Contour out;
    const bool vertical = std::fabs(s.a.x - s.b.x) <= 0.0001f;
    const bool horizontal = std::fabs(s.a.y - s.b.y) <= 0.0001f;
    if (!vertical && !horizontal)
        return out;
    const Frame f{vertical ? 1 : 2};
    const float line = f.across(s.a);
    const float t0 = std::min(f.along(s.a), f.along(s.b)) - margin;
    const float t1 = std::max(f.along(s.a), f.along(s.b)) + margin;
    const Segment seg{f.at(line, t0), f.at(line, t1)};
    // The stretches of the segment within each contour segment's band.
    std::vector<std::pair<float, float>> covered;
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
        if (calc::is_separator(list[i]) || calc::is_separator(list[i + 1]))
            continue;
        const Segment e{flat(list[i]), flat(list[i + 1])};
        // With these starting values a contour segment that does not touch the band leaves hi far
        // below lo, and the length test below passes it over.
        float lo = 1e30f, hi = -1e30f;
        for (const Point& x : calc::band_intersections(offset, seg, e)) {
            lo = std::min(lo, f.along(x));
            hi = std::max(hi, f.along(x));
        }
        // The band holds the segment's ends too where they lie within the offset of the contour segment.
        for (const Point& end : {seg.a, seg.b}) {
            // When the end has no foot on the contour segment, the nearer of that segment's two
            // ends gives the distance.
            const std::optional<Point> foot = calc::segment_projection(end, e.a, e.b);
            const float d = foot ? calc::point_distance(end, *foot)
                                 : std::min(calc::point_distance(end, e.a), calc::point_distance(end, e.b));
            if (d < offset) {
                lo = std::min(lo, f.along(end));
                hi = std::max(hi, f.along(end));
            }
        }
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        // Covered stretches of 0.05 or less are ignored, so they do not split a piece in two.
        if (hi - lo > 0.05f)
            covered.emplace_back(lo, hi);
    }
    std::sort(covered.begin(), covered.end());
    float t = t0;
    // Sorted stretches are swept once and what lies between them is kept. For a segment from 0 to
    // 10 covered over 0 to 2, 1 to 3 and 8 to 10, t goes to 2, then 3, the gap 3 to 8 is written,
    // and t ends at 10 with nothing left over. Taking the maximum handles stretches that lie
    // inside earlier ones.
    for (const auto& [lo, hi] : covered) {
        if (lo > t) {
            out.push_back(f.at(line, t));
            out.push_back(f.at(line, lo));
        }
        t = std::max(t, hi);
    }
    if (t < t1) {
        out.push_back(f.at(line, t));
        out.push_back(f.at(line, t1));
    }
    return out;
}

// Each interval is widened by five margins at both ends. An empty list gives false, so the caller
// tests for that case itself.
bool near_interval(std::span<const std::pair<float, float>> intervals, float value, float margin) {
    for (const auto& [start, end] : intervals)
        if (start - 5.0f * margin <= value && value <= end + 5.0f * margin)
            return true;
    return false;
}

// Scans the area in both directions, keeps the pieces that stay clear of the contour by `radius`,
// and chains one point per piece. Only the first box_points points set the scanned box, but the
// whole list is used for cutting and clearance. An empty box gives an empty path.
CentrePath pocket_centre_path(std::span<const Point> list, std::size_t box_points, float radius) {
    calc::Box box;
    for (std::size_t i = 0; i < std::min(box_points, list.size()); ++i) {
        if (calc::is_separator(list[i]))
            continue;
        box.add(list[i]);
    }
    CentrePath out;
    if (box.empty())
        return out;
    const float w = box.xmax - box.xmin;
    const float h = box.ymax - box.ymin;
    std::vector<Segment> x_pieces, y_pieces;
    float previous_step = -1.0f;
    // The step is one hundredth of the larger side, at most `bound`, at least 0.2, then at most a
    // quarter of the radius, which may bring it under 0.2. A 600 by 300 box with radius 20 starts
    // at 2; if there are too many pieces it tries 3, 4 and 5, and stops there as 5 is the quarter
    // radius.
    for (float bound = 2.0f;; bound += 1.0f) {
        float step = std::min(std::max(0.01f * w, 0.01f * h), bound);
        if (step <= 0.2f)
            step = 0.2f;
        if (step > 0.25f * radius)
            step = 0.25f * radius;
        // A larger bound that no longer changes the step would scan the same pieces again.
        if (step == previous_step || !(step > 0.0f))
            break;
        previous_step = step;
        out.step = step;
        x_pieces.clear();
        y_pieces.clear();
        std::vector<std::pair<float, float>> x_spans;
        // Returns false as soon as both lists together pass the limit, which asks for a larger
        // bound. The scan with axis 1 must run first: it fills x_spans, the y ranges of its
        // pieces, and the scan with axis 2 then skips lines far from all of them.
        auto scan = [&](int axis, float lo, float hi, float from, float to, std::vector<Segment>& pieces) {
            for (float line = from + step; line < to; line += step) {
                if (axis == 2 && !x_spans.empty() && !near_interval(x_spans, line, step))
                    continue;
                const Contour xs = scan_line_crossings(list, axis, line, lo, hi);
                for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                    const Contour kept = clip_segment_by_contour(list, {xs[i], xs[i + 1]}, radius, step);
                    for (std::size_t k = 0; k + 1 < kept.size(); k += 2) {
                        pieces.push_back({kept[k], kept[k + 1]});
                        if (axis == 1)
                            x_spans.emplace_back(std::min(kept[k].y, kept[k + 1].y), std::max(kept[k].y, kept[k + 1].y));
                    }
                }
                if (x_pieces.size() + y_pieces.size() > kCentrePieces)
                    return false;
            }
            return true;
        };
        if (scan(1, box.ymin, box.ymax, box.xmin, box.xmax, x_pieces) &&
            scan(2, box.xmin, box.xmax, box.ymin, box.ymax, y_pieces))
            break;
    }
    out.points = chain_piece_midpoints(x_pieces, y_pieces, out.step, radius);
    return out;
}

// Turns each piece into one point and links points of neighbouring lines into chains, each closed
// by a separator. The chains of the x pieces come before those of the y pieces, and the two kinds
// are not linked to each other.
Contour chain_piece_midpoints(std::span<const Segment> x_pieces, std::span<const Segment> y_pieces, float step,
                              float link_limit) {
    Contour out;
    for (int axis = 1; axis <= 2; ++axis) {
        const Frame f{axis};
        Contour mids;
        for (const Segment& s : axis == 1 ? x_pieces : y_pieces)
            mids.push_back(calc::divide_segment(s.a, s.b, 1.0f));
        // Sorting by line makes a chain begin on the lowest line that still has an unused point,
        // which matters because links only go to higher lines.
        std::stable_sort(mids.begin(), mids.end(), [&](const Point& u, const Point& v) {
            return f.across(u) < f.across(v) || (f.across(u) == f.across(v) && f.along(u) < f.along(v));
        });
        std::vector<bool> used(mids.size(), false);
        for (std::size_t i = 0; i < mids.size(); ++i) {
            if (used[i])
                continue;
            used[i] = true;
            Contour chain{mids[i]};
            std::size_t cur = i;
            for (;;) {
                std::optional<std::size_t> best;
                float measure = 1e30f;
                for (std::size_t j = 0; j < mids.size(); ++j) {
                    // The next point must lie on a higher line, at most 1.7 steps away. With step
                    // 2 the neighbouring line at 2 is accepted and the one after it at 4 is
                    // refused, as the limit is 3.4.
                    const float ahead = f.across(mids[j]) - f.across(mids[cur]);
                    if (used[j] || !(ahead > 0.001f) || ahead > 1.7f * step)
                        continue;
                    const float m = std::fabs(mids[j].x - mids[cur].x) + std::fabs(mids[j].y - mids[cur].y);
                    if (m < measure) {
                        measure = m;
                        best = j;
                    }
                }
                if (!best || !(measure < link_limit))
                    break;
                // A turn that is too sharp ends the chain; the second nearest point is not tried.
                // The refused point stays unused and can start or join another chain. The first
                // link has no direction before it and is not tested.
                if (chain.size() >= 2 &&
                    calc::line_angle(chain[chain.size() - 2], chain.back(), chain.back(), mids[*best]) > 0.5f)
                    break;
                used[*best] = true;
                chain.push_back(mids[*best]);
                cur = *best;
            }
            out.insert(out.end(), chain.begin(), chain.end());
            out.push_back(calc::kNoPlanePoint);
        }
    }
    return out;
}

// Tries 90 directions and returns the four corners of the smallest rectangle found, in order round
// it and without repeating the first. A list with no points besides separators gives an empty
// contour.
Contour enclosing_rectangle(std::span<const Point> list) {
    Contour best;
    float best_area = 1e30f;
    // Directions a degree apart over a quarter turn: a rectangle turned by a quarter is the same.
    for (int deg = 0; deg < 90; ++deg) {
        const double a = deg * 3.14159265358979323846 / 180.0;
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        float umin = 1e30f, umax = -1e30f, vmin = 1e30f, vmax = -1e30f;
        bool any = false;
        for (const Point& p : list) {
            if (calc::is_separator(p))
                continue;
            any = true;
            // Coordinates in axes turned by the angle; `corner` below turns them back. Points
            // along the diagonal from (0,0) to (10,10) need an area of 100 at 0 degrees, but at 45
            // degrees v is about 0 for all of them and so is the area.
            const float u = p.x * c + p.y * s;
            const float v = -p.x * s + p.y * c;
            umin = std::min(umin, u), umax = std::max(umax, u);
            vmin = std::min(vmin, v), vmax = std::max(vmax, v);
        }
        if (!any)
            return {};
        // The smallest by the distances between its corners: the product of its sides.
        const float area = (umax - umin) * (vmax - vmin);
        if (area < best_area) {
            best_area = area;
            auto corner = [&](float u, float v) { return Point{u * c - v * s, u * s + v * c, 0.0f}; };
            best = {corner(umin, vmin), corner(umax, vmin), corner(umax, vmax), corner(umin, vmax)};
        }
    }
    return best;
}

// Lowers `distance` and moves `nearest` only when a segment of the face comes closer, so the
// caller sets the starting distance and can carry both from face to face. The box passes over
// distant segments by x and y alone.
void nearest_point_on_face(std::span<const Point> face, const calc::Box& box, const Point& p, float& distance,
                           Point& nearest) {
    for (std::size_t i = 0; i + 1 < face.size(); ++i) {
        const Point& a = face[i];
        const Point& b = face[i + 1];
        if (!(a.x < 90000.0f && b.x < 90000.0f))
            continue;
        if (std::max(a.x, b.x) < box.xmin || std::min(a.x, b.x) > box.xmax || std::max(a.y, b.y) < box.ymin ||
            std::min(a.y, b.y) > box.ymax)
            continue;
        const Point d = minus(b, a);
        const float q = dot(d, d);
        // The clamp keeps the foot on the segment. From (0,0,0) to (10,0,0) with p = (14,3,0), t =
        // 140 / 100 = 1.4 becomes 1, the foot is (10,0,0) and the distance 5. A segment of no
        // length takes its first point.
        float t = q > 0.0f ? dot(minus(p, a), d) / q : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Point foot{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
        const float dist = distance_3d(p, foot);
        if (dist < distance) {
            distance = dist;
            nearest = foot;
        }
    }
}

// Searches the part base from entry 2 on. Entries without a start, or whose box widened by
// `radius` does not hold the point, are skipped before their faces are read. The best distance is
// carried through all the faces, and of equally near entries the first is kept.
BasePoint nearest_base_point(const Point& p, float radius) {
    BasePoint out;
    const calc::Box box{p.x - radius - 10.0f, p.x + radius + 10.0f, p.y - radius - 10.0f, p.y + radius + 10.0f};
    for (int k = 2; k <= calc::part_base_count(); ++k) {
        const calc::BaseEntry e = calc::part_base_entry(k);
        if (e.start == 0 || p.x < e.xmin - radius || p.x > e.xmax + radius || p.y < e.ymin - radius ||
            p.y > e.ymax + radius || p.z < e.zmin - radius || p.z > e.zmax + radius)
            continue;
        for (int position = e.start; position < e.end;) {
            const int before = position;
            // read_face also moves `position` on to the next face, which is what carries this loop
            // forward.
            const calc::BaseFace face = calc::read_face(position);
            const float previous = out.distance;
            nearest_point_on_face(face.points, box, p, out.distance, out.point);
            if (out.distance < previous)
                out.entry = k;
            // A face that does not advance would be read for ever.
            if (position <= before)
                break;
        }
    }
    return out;
}

float distance_3d(const Point& a, const Point& b) { return calc::point_distance(a, b); }

// Raises `height` to the highest profile at x and returns it unchanged when no segment covers x or
// all lie lower. Both ends of a segment count as covered.
float highest_profile_height(std::span<const ProfileSegment> profiles, float x, float height) {
    for (const ProfileSegment& s : profiles) {
        if (!(std::min(s.x1, s.x2) <= x && x <= std::max(s.x1, s.x2)))
            continue;
        // From (0, 10) to (10, 20), x = 4 gives 10 + 4 * 10 / 10 = 14. The higher end is taken
        // when x2 is not at least 0.001 past x1, which keeps a vertical segment from dividing by
        // zero.
        const float z = s.x2 - s.x1 >= 0.001f ? s.z1 + (x - s.x1) * (s.z2 - s.z1) / (s.x2 - s.x1) : std::max(s.z1, s.z2);
        height = std::max(height, z);
    }
    return height;
}

}  // namespace zrough
