// Level section $TMP/niv<L>.tmp and piece file $TMP/pm<L>.<P>: binary record streams of records
//   OFFSET SIZE DESCRIPTION
//        0    4 x, float32
//        4    4 y, float32
//        8    4 z, float32
// Section: x above 99990 separates two polylines; z is not used; at most 5000 records; kept.
// Piece: x up to 99990 is a point of the current contour (z not used); x above 99990 ends the
// contour, and its z exactly 99998 means the contour is never replaced by a single point. At most
// 50000 points in 1000 contours of 5000 points. The file is deleted once read.

#include "calc/zrough/piece.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "calc/lib/maths.h"
#include "calc/lib/runreport.h"
#include "calc/zrough/loops.h"
#include "calc/zrough/polyline.h"
#include "calc/zrough/rough_detail.h"
#include "calc/zrough/sectionindex.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough {

namespace detail {
// The writers mark an end with 99999: far above it is a damaged point, not an end.
constexpr float kEndMarkLimit = 100000.0f;

// Callers have no path for going on after this call: read_piece would push a point past its table
// limit if it came back.
void stop_run(const std::string& message) {
    calc::report_error(message);
    tvk::program_stop();
}

// The record number goes up before the read, so callers start it at 0 and messages count from 1.
bool next_chain_point(int unit, std::string_view file, int& record, float& x, float& y, float& z) {
    const tvk::ReadItem items[] = {&x, &y, &z};
    if (!next_stream_record(unit, items, file, ++record)) return false;
    const std::string where = "record " + std::to_string(record);
    if (!std::isfinite(x)) input_fault(file, where, "x is not a finite number");
    // End marks such as 99998 and 99999 pass, while an x of 150000 is reported instead of quietly
    // ending a contour.
    if (x > kEndMarkLimit) input_fault(file, where, "x " + std::to_string(x) + " is neither a coordinate nor an end mark");
    // The y of an end record is not used, so only real points have their coordinates checked.
    if (!calc::is_separator(x)) {
        checked_coordinate(x, file, where, "x");
        checked_coordinate(y, file, where, "y");
    }
    return true;
}
}  // namespace detail

namespace {

// Compared with ==, which works because a float holds this whole number exactly.
constexpr float kNeverCollapse = 99998.0f;

// Numbers count from 1 as in PieceData::p, but nothing is range checked here: i must lie within 1
// to pts.size().
const Point& at(std::span<const Point> pts, int i) { return pts[static_cast<std::size_t>(i - 1)]; }

// Differences are taken in float and only the squares in double, so the result can differ in its
// last digits from detail::plane_distance, which subtracts in double.
float plane_distance(const Point& a, const Point& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// Opens a binary record stream that must exist; the unit, or 0 when the file is not there.
int open_existing(const std::string& name) {
    int exists = 0;
    tvk::path_file_exists_f(name, exists);
    if (exists != 1) return 0;
    const int unit = tvk::free_unit();
    if (unit < 0) return 0;
    int status = 0;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(tvk::OpenMode::read), status);
    // Success is judged by the unit being in use after the call; status is not looked at.
    return tvk::unit_in_use(unit) ? unit : 0;
}

std::optional<std::string> numbered(const char* prefix, int n, const char* suffix) {
    if (n < 1 || n > 999) return std::nullopt;
    return std::string("$TMP/") + prefix + std::to_string(n) + suffix;
}

// Both ways of finding contact, the index built in read_piece and section_contact, must get this
// same value. With a reach of 5 the plunge variant accepts 5.5, the other modes 0.01.
float section_tolerance(const RunSettings& rules) { return rules.plunge_variant ? rules.reach + 0.5f : 0.01f; }

// Classifies contour k at its end record; true when it collapsed to a single point.
bool classify_contour(PieceData& d, int k, float end_z, const RunSettings& rules,
                      std::span<const Point> section, std::span<const Point> refs,
                      const SectionContactIndex* contact_index) {
    const int s = d.first(k), e = d.last(k);
    ContourEntry& c = d.c(k);
    const Point &ps = d.p(s), &pe = d.p(e);
    // The end must repeat the start within 0.01 in x and y, and e - s counts steps, not points:
    // with min_closed_points 3, four points including the repeat can be closed, three cannot.
    c.closed = std::abs(ps.x - pe.x) < 0.01f && std::abs(ps.y - pe.y) < 0.01f && e - s >= rules.min_closed_points;
    c.contact = 0;
    if (rules.pocket_mode) {
        const float t = section_tolerance(rules);
        c.contact = contact_index ? contact_index->contact(d.points, s, e)
                                  : section_contact(refs, section, d.points, s, e, rules.small_size, t);
        // In the plunge variant only a closed contour keeps its contact.
        if (rules.plunge_variant && c.closed == 0) c.contact = 0;
    }
    // "The first contour is never collapsed and never gets the detour flag."
    if (k == 1 || c.closed != 1 || c.contact != 0) return false;
    // Result 1 makes the ring a candidate for collapsing. The end mark or the check against the
    // section can still turn it down.
    const RingSize ring = ring_within_size(d.points, s, e, rules.small_size);
    int r = ring.result;
    if (end_z == kNeverCollapse) r = 0;
    if (r > 0) {
        // The ends are numbered from 0 for this call, hence s - 1 and e - 1.
        r = calc::step_multiple_clear(section, d.points, s - 1, e - 1, rules.ring_step) ? 1 : 0;
    }
    if (r > 0) {
        const SmallCircle fit = small_circle_centre(d.points, s, e, rules.radius_gap);
        // The box centre stands unless the circle's radius is below half the gap. With radius_gap
        // 4, a radius of 1.5 gives the circle's centre, 0 gives the contour's last point, and 3 or
        // the 1.0e7 of a failed fit leaves the box centre.
        Point q = ring.centre;
        if (rules.radius_gap / 2 > fit.radius) q = fit.radius > 0 ? fit.centre : d.p(e);
        d.add_single(q.x, q.y);
        return true;
    }
    // Small rings that did not collapse end here. With small_size 5, an 8 by 8 square has corners
    // 5.66 from its middle, more than 4.5, so it is no candidate; but 10 > 8 makes it a detour
    // ring.
    if (2 * rules.small_size > ring.size) c.detour = -1;
    return false;
}

}  // namespace

void PieceData::add_single(float x, float y) {
    if (static_cast<int>(singles.size()) >= kMaxSinglePoints) detail::stop_run("nbres > 500 !");
    singles.push_back({x, y, 0});
}

std::optional<std::string> level_file_name(int level) { return numbered("niv", level, ".tmp"); }
std::optional<std::string> zone_file_name(int zone) { return numbered("zone", zone, ".tmp"); }
std::optional<std::string> piece_file_name(int level, int piece) {
    if (level < 1 || level > 999 || piece < 1 || piece > 99) return std::nullopt;
    return "$TMP/pm" + std::to_string(level) + "." + std::to_string(piece);
}

// The list is cleared first, so it is empty after a false return.
bool read_level_section(int level, std::vector<Point>& section) {
    section.clear();
    const auto name = level_file_name(level);
    if (!name) return false;
    const int unit = open_existing(*name);
    if (unit == 0) return false;
    tvk::ScopedUnit file(unit);
    float x = 0, y = 0, z = 0;
    int record = 0;
    while (detail::next_chain_point(unit, *name, record, x, y, z)) {
        // The table ends here: refuse the file rather than cut the section short.
        if (static_cast<int>(section.size()) >= kMaxSectionPoints) {
            file.close();
            detail::stop_run("niv > 5000");
        }
        // Separators are stored with the points and count towards the limit. Whoever walks the
        // section must not join points across them.
        section.push_back({x, y, 0.0f});
    }
    return true;
}

// Contours are classified one by one as their end records arrive, since a collapsed one gives its
// points and its number back before the next is read. The rules that need the finished table, such
// as skipping, the mark and short contours, run after the loop.
PieceStatus read_piece(int level, int piece, const RunSettings& rules, std::span<const Point> section,
                       std::span<const Point> refs, PieceData& d) {
    const auto name = piece_file_name(level, piece);
    if (!name) return PieceStatus::missing;
    const int unit = open_existing(*name);
    if (unit == 0) return PieceStatus::missing;
    // Data of an earlier piece is dropped only from here on: a missing file leaves d as it was.
    d = PieceData{};
    d.points.reserve(1024);
    std::optional<SectionContactIndex> contact_index;
    // Built once for all contours of the piece. Without it classify_contour falls back on the
    // plain loops of section_contact.
    if (rules.pocket_mode && !reference_loops())
        contact_index.emplace(refs, section, rules.small_size, section_tolerance(rules));
    // Entry k has to exist before its first point arrives; an end of 0 means that it has no points
    // yet.
    d.contours.push_back({});
    int k = 1;
    float x = 0, y = 0, z = 0;
    int record = 0;
    // A damaged piece file stops the run: it stays for a look at it.
    while (detail::next_chain_point(unit, *name, record, x, y, z)) {
        if (!calc::is_separator(x)) {
            if (static_cast<int>(d.points.size()) >= kMaxPiecePoints) detail::stop_run("nb > 50000");
            if (k > kMaxContours) detail::stop_run("ncont > 1000");
            d.points.push_back({x, y, 0.0f});
            // The box grows before any contour is collapsed, so it also covers points that are
            // taken out again.
            d.xmin = std::min(d.xmin, x), d.xmax = std::max(d.xmax, x);
            d.ymin = std::min(d.ymin, y), d.ymax = std::max(d.ymax, y);
            const int n = static_cast<int>(d.points.size());
            // An exact repeat of the point before is dropped, within the current contour only.
            if (n > d.first(k) && d.p(n).x == d.p(n - 1).x && d.p(n).y == d.p(n - 1).y) d.points.pop_back();
            d.c(k).end = static_cast<int>(d.points.size());
            continue;
        }
        // Consecutive end records make no empty contours; past the last table entry there is no
        // current contour to end.
        if (k > kMaxContours || d.c(k).end == 0) continue;
        if (classify_contour(d, k, z, rules, section, refs, contact_index ? &*contact_index : nullptr)) {
            // If contour 2 ends at point 40 and contour 3 with points 41 to 52 collapses, the list
            // goes back to 40 points, entry 3 is cleared and k stays 3 for the next contour.
            d.points.resize(static_cast<std::size_t>(k == 1 ? 0 : d.c(k - 1).end));
            d.c(k) = ContourEntry{};
        } else {
            ++k;
            if (k <= kMaxContours) d.contours.push_back({});
        }
    }
    // This comes before the status checks, so an empty or skipped piece leaves no file behind
    // either.
    tvk::unit_close(unit, true);

    if (d.points.empty()) return PieceStatus::empty;
    // After an end record k is already one further: two finished contours leave k at 3 with end 0,
    // so count becomes 2. A last contour without an end record has its end from the loop and stays
    // in the table, unclassified and thus open.
    int count = std::min(k, kMaxContours);
    if (d.c(count).end == 0) --count;
    if (count == 0) return PieceStatus::empty;
    if (d.c(count).end != static_cast<int>(d.points.size())) --count;
    if (count == 0) return PieceStatus::empty;
    d.contours.resize(static_cast<std::size_t>(count));
    check_contour_sizes(d);

    if (d.c(1).closed == 1) {
        bool machined = false;
        for (int j = 1; j <= count && !machined; ++j) {
            // One contour with a point farther than 0.45 times skip_size from its box centre keeps
            // the piece: 4.5 for a skip_size of 10. A piece whose first contour is open is not
            // tested at all.
            machined = ring_within_size(d.points, d.first(j), d.last(j), rules.skip_size / 2).result == -1;
        }
        if (!machined) return PieceStatus::skipped;
    }
    d.mark = 0;
    if (rules.plunge_variant) {
        for (int j = 1; j <= count && d.mark == 0; ++j) {
            if (d.c(j).closed == 1) d.mark = j;
        }
    }
    for (int j = 1; j <= count; ++j) {
        const int s = d.first(j), e = d.last(j);
        ContourEntry& c = d.c(j);
        if (e == s) c.done = 1;
        // Both rules hold for a contour of one point: off the section it is still visited as a point.
        if (!rules.plunge_variant && c.closed == 0 && c.contact == 0 && e - s < 5) {
            // Open contours of at most five points off the section: a short one becomes a single
            // point at its last point, to be visited by an excursion instead of a pass.
            c.done = is_short_contour(d.points, s, e, rules.radius_gap);
            if (c.done == 1) d.add_single(d.p(e).x, d.p(e).y);
        }
    }
    return PieceStatus::ready;
}

// The distance test comes last and overrides the box test. With w 5, a ring of 8 by 2 has corners
// 4.12 from its middle, within 4.5, and gives 1; one of 8 by 8 gives -1 although its box fits.
RingSize ring_within_size(std::span<const Point> pts, int s, int e, float w) {
    float xmin = 1.0e6f, ymin = 1.0e6f, xmax = -1.0e6f, ymax = -1.0e6f;
    for (int i = s; i <= e; ++i) {
        const Point& p = at(pts, i);
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    RingSize r;
    const float ex = xmax - xmin, ey = ymax - ymin;
    r.result = ex < 2 * w && ey < 2 * w ? 1 : 0;
    // The 0 matters for an empty range, where the start values would make both extents negative.
    r.size = std::max({0.0f, ex, ey});
    r.centre = {(xmin + xmax) / 2, (ymin + ymax) / 2, 0.0f};
    for (int i = s; i <= e; ++i) {
        if (plane_distance(at(pts, i), r.centre) > 0.9f * w) {
            r.result = -1;
            break;
        }
    }
    return r;
}

SmallCircle small_circle_centre(std::span<const Point> pts, int s, int e, float w) {
    SmallCircle out;
    // Above 100 points no circle is sought. The radius stays 1.0e7, which tells the caller not to
    // use this centre.
    if (e - s + 1 > 100) {
        out.centre = {0.0f, 0.0f, 0.0f};
        return out;
    }
    const calc::DeepestPoint deep = calc::deepest_point(pts.subspan(static_cast<std::size_t>(s - 1),
                                                                    static_cast<std::size_t>(e - s + 1)));
    out.centre = deep.point;
    out.radius = deep.clearance;
    // A small circle counts only if every point lies within w / 2 of its centre. For w 4, a
    // clearance of 1.5 with one point 2.6 away, as in a long narrow ring, becomes 1.0e7. Radii of
    // 0 or less, or from w / 2 up, are returned unchecked.
    if (out.radius > 0 && out.radius < w / 2) {
        for (int i = s; i <= e; ++i) {
            if (plane_distance(at(pts, i), out.centre) > w / 2) {
                out.radius = 1.0e7f;
                break;
            }
        }
    }
    return out;
}

int section_contact(std::span<const Point> refs, std::span<const Point> section, std::span<const Point> pts,
                    int s, int e, float w, float t) {
    for (int i = s; i <= e; ++i) {
        const Point& p = at(pts, i);
        if (calc::is_separator(p)) continue;
        std::optional<Point> foot;
        for (std::size_t j = 0; j + 1 < section.size(); ++j) {
            // A pair that includes a separator is no segment; without this, two separate polylines
            // would be joined by a false edge.
            if (calc::is_separator(section[j]) || calc::is_separator(section[j + 1])) continue;
            auto f = calc::segment_projection(p, section[j], section[j + 1]);
            if (f && plane_distance(p, *f) < t) {
                // The first segment near enough decides the foot, even if a later one is nearer,
                // so the order of the section matters.
                foot = f;
                break;
            }
        }
        if (!foot) continue;
        bool reference_near = false;
        for (const Point& r : refs) {
            // A reference must pass both the square and the circle. With w 10, an offset of (9, 9)
            // is inside the square but 12.7 away, more than 12, and (11, 0) is within 12 but
            // outside the square.
            if (std::abs(r.x - foot->x) <= w && std::abs(r.y - foot->y) <= w && plane_distance(r, *foot) < 1.2f * w) {
                reference_near = true;
                break;
            }
        }
        // One such point settles it for the whole contour.
        if (!reference_near) return 1;
    }
    return 0;
}

int is_short_contour(std::span<const Point> pts, int s, int e, float w) {
    if (s == e) return 1;
    float length = 0.0f;
    float xmin = 1.0e6f, ymin = 1.0e6f, xmax = -1.0e6f, ymax = -1.0e6f;
    for (int i = s; i <= e; ++i) {
        const Point& p = at(pts, i);
        if (i > s) length += plane_distance(at(pts, i - 1), p);
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    // The box test also accepts a path that winds about in a small space: 14 long within 5 by 5 is
    // short for w 5.
    return length <= w || (xmax - xmin <= w && ymax - ymin <= w) ? 1 : 0;
}

void check_contour_sizes(const PieceData& d) {
    if (d.count() == 0) return;
    if (d.c(1).end > kMaxContourPoints) detail::stop_run("id(1)>5000");
    for (int k = 2; k <= d.count(); ++k) {
        // Ends are running totals, so the size is a difference: ends of 4000 and 9100 make 5100
        // points and stop the run. Collapsed contours are gone by now and do not count.
        if (d.c(k).end - d.c(k - 1).end > kMaxContourPoints) detail::stop_run(" control n>5000");
    }
}

}  // namespace zrough
