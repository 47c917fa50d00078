// The preparation phase: from the toolpath's curves to the clipped contours of $TMP/iso2.dat, with
// the drill points, the curve box and the tool clearance on the way.
#include "programs/curvemill/prepar.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "calc/lib/inputcheck.h"
#include "calc/lib/maths.h"
#include "calc/lib/repenv.h"
#include "calc/lib/runreport.h"
#include "calc/lib/zsecu.h"
#include "foundation/crenom.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/curvemill/crbech.h"
#include "programs/curvemill/trtcrv.h"
#include "programs/plungemill/multvu.h"
#include "zonefiles/axes.h"
#include "zonefiles/basepart.h"
#include "zonefiles/liunite.h"

namespace curvemill {
namespace {

namespace fs = std::filesystem;

// Collects curve points into one flat list in which marker points keep the curves apart, cuts the
// list into index ranges over a second point array, flags repeated ranges, clips the others to a
// limit polygon and writes the result as text. `prepar` sets the order of these steps: the curve
// box and the clearance are measured on the clipped records, so they come after clipping. Markers
// travel in the same lists as the points and are recognised by very large x or z, which is why the
// steps test for them before treating a record as a coordinate. Input that cannot be used ends in
// `stop_curvemill` with the file and record named where they are known.
constexpr float kBaseEndMark = 99998.0f;  // ends an entity's run in basevisu.bas
constexpr float kSeparatorBound = 100000.0f;  // separators of the limit file lie below this
constexpr float kMaxBaseRecord = 100000000.0f;  // record numbers of the part base files lie below this

Point to_calculation_frame(const Point& p) {
    Point out;
    tvk::transform_point_by_frame_direct_f(p.x, p.y, p.z, out.x, out.y, out.z, 1);
    return out;
}

// A point of an input: finite coordinates of a part's size.
bool usable(const Point& p) {
    // The comparison is negated because NaN fails any `<`: written as `>=` the test would let a
    // NaN coordinate through.
    for (float v : {p.x, p.y, p.z})
        if (!(std::fabs(v) < calc::kCoordinateLimit)) return false;
    return true;
}

// Called before a point is appended. With 49999 points in the list one more is accepted, with
// 50000 the run stops, so the list holds at most kMaxCurvePoints.
void check_list_size(const std::vector<Point>& points) {
    if (static_cast<int>(points.size()) >= kMaxCurvePoints) stop_curvemill("Too many curve points in curvemill");
}

// Returns 0 both when no unit is free and when the open fails. Status starts at 1 so that the
// first case, where opensq is not called, also counts as a failure.
int open_text(std::string_view name, tvk::OpenMode mode) {
    const int unit = tvk::free_unit();
    int status = 1;
    if (unit > 0) tvk::opensq(unit, name, tvk::mode_value(mode), status);
    return status == 0 ? unit : 0;
}

// The mode makes a failed open fatal, so status is not examined and callers use the unit without a
// test, unlike the result of `open_text`.
int create_text(std::string_view name) {
    const int unit = tvk::free_unit();
    int status = 0;
    tvk::opensq(unit, name, tvk::fatal_on_failure(tvk::OpenMode::create), status);
    return unit;
}

void write_free(int unit, std::span<const tvk::WriteItem> items, std::string_view name) {
    if (tvk::unit_write_free(unit, items) != 0)
        stop_curvemill("Unable to write to file " + std::string(name) + " in curvemill");
}

// Drill points: the ".per" lines x y z, moved into the calculation frame, as x y and value 36.
void write_drill_points(const RunValues& r, int direction) {
    const std::string per = tool_file_path(r.tool(), ".per");
    const int in = open_text(per, tvk::OpenMode::read);
    // Without a .per file there are no drill points, and $TMP/outil.poi is not created at all.
    if (in == 0) return;
    tvk::ScopedUnit input(in);
    const int out = create_text("$TMP/outil.poi");
    tvk::ScopedUnit output(out);
    // The header line precedes the points and carries the direction, 1 or -1, that `prepar`
    // derives from value 34.
    const tvk::WriteItem head[] = {std::int32_t{1000}, std::int32_t{direction}, std::int32_t{0}};
    write_free(out, head, "$TMP/outil.poi");
    std::string line;
    // n counts blank lines too, since `continue` still passes through ++n. The number in the error
    // message is therefore the line's true position in the file.
    for (int n = 1; tvk::unit_read_line(in, line) == 0; ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Point p;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        // A drill point that does not read is not dropped silently: the rest would be lost with it.
        if (tvk::read_values(line, items) != 0 || !usable(p))
            stop_curvemill("Invalid drill point in file " + per + " at line " + std::to_string(n) + " in curvemill");
        const Point q = to_calculation_frame(p);
        const tvk::WriteItem values[] = {q.x, q.y, r.v(36)};
        write_free(out, values, "$TMP/outil.poi");
    }
}

std::vector<Point> limit_polygon(const RunValues& r, bool have_view_file) {
    std::vector<Point> polygon;
    if (r.v(40) == 0.0f) {
        float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
        plunge::read_view_rect(r.tool(), xmin, xmax, ymin, ymax);
        if (clipped_type(r.type()) && !have_view_file)
            tvk::console_line(" Warning: no view file " + std::string(tool_file_path(r.tool(), ".mul")) +
                              ": the limit is the square -0.2 to 0.2");
        // The rectangle grows by 0.2 on each side, so 0 to 10 becomes -0.2 to 10.2, and a
        // rectangle left at zero gives the square named in the warning. The fifth point repeats
        // the first, which `intseg` recognises as an already closed polygon.
        polygon = {{xmin - 0.2f, ymin - 0.2f, 0.0f}, {xmax + 0.2f, ymin - 0.2f, 0.0f}, {xmax + 0.2f, ymax + 0.2f, 0.0f},
                   {xmin - 0.2f, ymax + 0.2f, 0.0f}, {xmin - 0.2f, ymin - 0.2f, 0.0f}};
        return polygon;
    }
    const std::string bin = tool_file_path(r.tool(), ".bin");
    if (!fs::exists(bin)) {
        if (clipped_type(r.type())) stop_curvemill("Limit file " + bin + " not found in curvemill");
        return polygon;
    }
    // Counts from 1 and includes separators, so that the message names the record's place in the
    // file and not its place in the polygon.
    int record = 0;
    for (const Point& p : read_point_records(bin)) {
        ++record;
        // A separator is written as 99999: far above it is a damaged point.
        if (calc::is_separator(p) && p.x < kSeparatorBound) continue;
        if (!usable(p)) stop_curvemill("Invalid record " + std::to_string(record) + " in file " + bin + " in curvemill");
        // Height is dropped because the inside test works in the plane and `intseg` takes z from
        // the clipped segment, not from the limit.
        polygon.push_back({p.x, p.y, 0.0f});
    }
    return polygon;
}

// Each axis is compared alone, so the region is a cube and not a sphere. With a tolerance of 0.19,
// points 0.18 apart on all three axes match although they are about 0.31 apart in space.
bool near(const Point& a, const Point& b, float tol) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

}  // namespace

// The ranges index the appended points, which hold no separators. A list of separator, A, B, C,
// two separators, D, E gives the contours 0-2 and 3-4 when points starts empty. A first of -1
// marks a contour that has no point yet.
std::vector<ContourSpan> split_contours(std::span<const Point> list, float z_offset, std::vector<Point>& points) {
    std::vector<ContourSpan> contours(1);
    for (const Point& p : list) {
        if (p.z >= kCurveSeparatorZ) {
            // A new contour opens only when the current one has points, so leading or repeated
            // separators create no empty contours in between.
            if (contours.back().first >= 0) contours.emplace_back();
            continue;
        }
        points.push_back({p.x, p.y, p.z + z_offset});
        ContourSpan& c = contours.back();
        c.last = static_cast<int>(points.size()) - 1;
        if (c.first < 0) c.first = c.last;
    }
    // The order of the two tests matters. For A, B, separator, D, separator the empty contour goes
    // first, which brings D's single-point contour to the back, and the next line drops that as
    // well. Dropped points stay in the array but no range refers to them.
    if (contours.back().first < 0) contours.pop_back();
    if (!contours.empty() && contours.back().count() == 1) contours.pop_back();
    return contours;
}

// Keeps the tolerance below the smallest opening, so the two ends of a short open contour do not
// pass for the same point. An opening of 0.1 gives 0.09, one of 3 gives 0.19, and a closed contour
// with opening 0 gives -0.01 and hence 0.01. The opening is the larger of the x and y gaps; z does
// not count.
float duplicate_tolerance(std::span<const Point> points, std::span<const ContourSpan> contours) {
    float smallest = 1000000.0f;
    for (const ContourSpan& c : contours) {
        if (c.last - c.first >= 5) continue;
        const Point& a = points[static_cast<std::size_t>(c.first)];
        const Point& b = points[static_cast<std::size_t>(c.last)];
        smallest = std::min(smallest, std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)));
    }
    const float tol = std::min(0.2f, smallest) - 0.01f;
    return tol < 0.0f ? 0.01f : tol;
}

void mark_duplicates(std::span<const Point> points, std::span<ContourSpan> contours, float tolerance) {
    // Only contours of the same count are compared: grouped by count, in table order.
    std::map<int, std::vector<std::size_t>> by_count;
    for (std::size_t i = 0; i < contours.size(); ++i) by_count[contours[i].count()].push_back(i);
    auto at = [&](int k) -> const Point& { return points[static_cast<std::size_t>(k)]; };
    for (const auto& [count, group] : by_count) {
        for (std::size_t a = 0; a < group.size(); ++a) {
            // The earlier contour of a pair gets the flag, so the last copy survives: of three
            // equal contours 0, 3 and 7, the first two are flagged and 7 is kept.
            ContourSpan& ci = contours[group[a]];
            // Only three points are compared: both ends and the one m steps from the start. With
            // four points m is 1.
            const int m = (ci.last - ci.first) / 2;
            for (std::size_t b = a + 1; b < group.size(); ++b) {
                const ContourSpan& cj = contours[group[b]];
                if (near(at(ci.first), at(cj.first), tolerance) && near(at(ci.last), at(cj.last), tolerance) &&
                    near(at(ci.first + m), at(cj.first + m), tolerance))
                    ci.duplicate = true;
                // The same contour run backwards: ends are swapped and the middle point is counted
                // from the other end. With four points, the second point of ci is compared with
                // the third of cj.
                if (near(at(ci.last), at(cj.first), tolerance) && near(at(ci.first), at(cj.last), tolerance) &&
                    near(at(ci.first + m), at(cj.last - m), tolerance))
                    ci.duplicate = true;
            }
        }
    }
}

// After a quick box test it counts the edges crossed by a ray from p towards larger x; an odd
// count means inside. In the square 0 to 10, the ray from (5, 5) crosses the side at x = 10 but
// not the one at x = 0, so one crossing gives inside.
bool point_in_polygon(const Point& p, std::span<const Point> polygon) {
    if (polygon.size() < 3) return false;
    float xmin = polygon[0].x, xmax = xmin, ymin = polygon[0].y, ymax = ymin;
    for (const Point& q : polygon) {
        xmin = std::min(xmin, q.x), xmax = std::max(xmax, q.x);
        ymin = std::min(ymin, q.y), ymax = std::max(ymax, q.y);
    }
    if (p.x < xmin || p.x > xmax || p.y < ymin || p.y > ymax) return false;
    bool inside = false;
    // j starts at the last point, so the closing edge is tested too. When the polygon repeats its
    // first point that edge has no height and the test below ignores it.
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // One strict and one non-strict side make a vertex at the ray's height count once for the
        // two edges that pass through it. Horizontal edges fail the test, which keeps the division
        // below from having a zero divisor.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (static_cast<double>(p.y) - a.y) * (static_cast<double>(b.x) - a.x) /
                                       (static_cast<double>(b.y) - a.y);
            if (p.x < x) inside = !inside;
        }
    }
    return inside;
}

std::optional<Point> intseg(std::span<const Point> polygon, const Point& a, const Point& b) {
    if (std::hypot(b.x - a.x, b.y - a.y) < 0.1f || polygon.size() < 2) return std::nullopt;
    // The edges in order; a polygon that does not repeat its first point is closed by a last edge.
    const bool closed = polygon.front().x == polygon.back().x && polygon.front().y == polygon.back().y;
    // A closed polygon of five points has four edges, and an open one of four points also has
    // four, the last found through the modulo below.
    const std::size_t edges = polygon.size() - (closed ? 1 : 0);
    for (std::size_t i = 0; i < edges; ++i) {
        const Point& c = polygon[i];
        const Point& d = polygon[(i + 1) % polygon.size()];
        std::optional<Point> x = calc::segment_intersection(a, b, c, d);
        if (!x) continue;
        Point r{x->x, x->y, 0.0f};
        // Interpolates along x unless the segment is nearly vertical in the plane. The length test
        // above then ensures that y changes enough to divide by. From (0, 0, 0) to (10, 0, 5), a
        // crossing at x = 4 gets z = 2.
        if (std::fabs(b.x - a.x) > 0.01f) r.z = a.z + (r.x - a.x) * (b.z - a.z) / (b.x - a.x);
        else r.z = a.z + (r.y - a.y) * (b.z - a.z) / (b.y - a.y);
        return r;
    }
    return std::nullopt;
}

// For a contour whose points lie outside, inside, inside, outside, the output is two separators,
// both inside points, the crossing and two separators. Coming back in adds no crossing: the piece
// starts at its first inside point. Readers must accept consecutive separators.
std::vector<Point> clip_contours(std::span<const Point> points, std::span<const ContourSpan> contours,
                                 const std::vector<Point>* polygon) {
    std::vector<Point> out;
    for (const ContourSpan& c : contours) {
        if (c.duplicate) continue;
        out.push_back(calc::kNoPoint);
        bool previous_inside = false;
        for (int k = c.first; k <= c.last; ++k) {
            const Point& p = points[static_cast<std::size_t>(k)];
            // Without a polygon each point counts as inside, so the branch below that dereferences
            // the polygon is not entered.
            const bool inside = !polygon || point_in_polygon(p, *polygon);
            if (inside) {
                out.push_back(p);
            } else {
                if (k != c.first && previous_inside)
                    if (auto x = intseg(*polygon, points[static_cast<std::size_t>(k - 1)], p)) out.push_back(*x);
                out.push_back(calc::kNoPoint);
            }
            previous_inside = inside;
        }
        out.push_back(calc::kNoPoint);
    }
    return out;
}

void lecrbs(std::string_view file_name, std::vector<Point>& points) {
    float scale = 1.0f;
    tvk::zone_scale(scale);
    const int status = trtcrv(curve_sampler(), scale, file_name, kMaxCurvePoints, points, 0.001f);
    // The points of a curve file that did not fit would be lost: the run stops instead.
    if (status == kCurvesTooMany) stop_curvemill("Too many curve points in curvemill");
    if (status == kCurvesNoFile) stop_curvemill("Unable to open file " + std::string(file_name) + " in curvemill");
    // Separators must not go through the transform, which would change the marker values that
    // `split_contours` looks for.
    for (Point& p : points)
        if (p.z < 50000.0f) p = to_calculation_frame(p);
}

void crbbas(std::vector<Point>& points) {
    int status = 0;
    tvk::base_set_open_mode(tvk::mode_value(tvk::OpenMode::read));
    tvk::base_part_open(status);
    // A base that does not open leaves the list as it was. In `prepar` that means no contour,
    // which is reported and stops the run there.
    if (status != 0) return;
    tvk::base_file_open_visu(status);
    if (status != 0) {
        tvk::base_files_close_all();
        return;
    }
    std::array<float, 12> rec{};
    // Record numbers and kinds are stored as reals: each is checked before it becomes an integer.
    auto whole = [](float v, int record, const char* file) {
        // The negated range also rejects NaN. Converting NaN or a real beyond the range of int is
        // undefined in C++, and the bound lies within that range.
        if (!(v >= 0.0f && v < kMaxBaseRecord))
            stop_curvemill("Invalid record " + std::to_string(record) + " in file " + file + " in curvemill");
        return static_cast<int>(v);
    };
    tvk::base_part_read_record(1, rec.data(), status);
    // The first record gives the number of the last entity record. If it does not read, count is 0
    // and the loop below does nothing.
    const int count = status == 0 ? whole(rec[0], 1, "basepart.bas") : 0;
    for (int e = 10; e <= count; ++e) {
        tvk::base_part_read_record(e, rec.data(), status);
        if (status != 0) stop_curvemill("Invalid record " + std::to_string(e) + " in file basepart.bas in curvemill");
        // A kind from 2 up to but not including 3 passes. Field 7 is the entity's first record in
        // basevisu.bas, and 0 there means nothing to read.
        if (!(rec[2] == 1.0f && rec[0] >= 2.0f && rec[0] < 3.0f && rec[7] != 0.0f)) continue;
        bool started = false;
        // The run has no stored length: it ends at the end mark, and a failed read before that
        // stops the program.
        for (int k = whole(rec[7], e, "basepart.bas");; ++k) {
            std::array<float, 3> v{};
            tvk::base_visu_read(k, v.data(), status);
            if (status != 0) stop_curvemill("Invalid record " + std::to_string(k) + " in file basevisu.bas in curvemill");
            const Point p{v[0], v[1], v[2]};
            const bool separator = p.x > 90000.0f || p.z >= 90000.0f;
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || (!separator && !usable(p)))
                stop_curvemill("Invalid record " + std::to_string(k) + " in file basevisu.bas in curvemill");
            // Tested after the finite check, since lround has no defined result for NaN, and
            // before the separator handling, because the end mark is itself large enough to count
            // as a separator.
            if (std::lround(v[0]) == static_cast<long>(kBaseEndMark)) break;
            if (!started && separator) continue;
            check_list_size(points);
            // A separator inside an entity stays one, whatever its y and z.
            points.push_back(separator ? calc::kNoPoint : to_calculation_frame(p));
            started = true;
        }
        // Entities are kept apart: the next one must not join this one with a move.
        if (started) {
            check_list_size(points);
            points.push_back(calc::kNoPoint);
        }
    }
    tvk::base_files_close_all();
    tvk::base_part_close();
}

void prepar() {
    const RunValues r = read_run_values();
    const int n = r.tool();
    float scale = 1.0f;
    tvk::zone_scale(scale);
    const std::string view_file = tool_file_path(n, ".mul");
    const bool have_view_file = fs::exists(view_file);
    // Comes before the curves and the drill points are read, since both are moved into the
    // calculation frame as they are read.
    calc::load_frame_by_name_scaled(3, scale, view_file);

    std::vector<Point> list;
    const std::string curve_file = tool_file_path(n, ".cur");
    if (fs::exists(curve_file)) lecrbs(curve_file, list);
    else crbbas(list);

    // Value 34 is truncated first, so anything from 2 up to but not including 3 gives -1.
    const int direction = static_cast<int>(r.v(34)) == 2 ? -1 : 1;
    write_drill_points(r, direction);

    // When the rule holds, contours are raised by the size of value 38, so -3 lifts them by 3, and
    // $TMP/appro.tmp is written; otherwise the offset is 0 and the file is not created.
    const bool approach = (r.v(38) < 0.0f && r.v(17) < 9990.0f) || r.v(50) == 4.0f;
    const float z_offset = approach ? std::fabs(r.v(38)) : 0.0f;
    if (approach) {
        const int unit = create_text("$TMP/appro.tmp");
        tvk::ScopedUnit file(unit);
        const tvk::WriteItem one[] = {1.0f};
        write_free(unit, one, "$TMP/appro.tmp");
    }

    const std::vector<Point> polygon = limit_polygon(r, have_view_file);

    std::vector<Point> points;
    std::vector<ContourSpan> contours = split_contours(list, z_offset, points);
    if (contours.empty()) {
        // The chain's report says where the curves were looked for.
        calc::report_error(fs::exists(curve_file) ? "No curve in " + curve_file
                                                  : "No curve file " + curve_file + " and no curve in the part base");
        stop_curvemill("No database in curvemill");
    }
    mark_duplicates(points, contours, duplicate_tolerance(points, contours));

    write_point_records("$TMP/iso4.tmp", clip_contours(points, contours, clipped_type(r.type()) ? &polygon : nullptr));
    const std::vector<Point> clipped = read_point_records("$TMP/iso4.tmp");

    const int iso2 = create_text("$TMP/iso2.dat");
    tvk::ScopedUnit iso2_file(iso2);
    // The box starts inside out so that the first real point sets all its sides. If only
    // separators were written, xmin stays above xmax, which is what the test after the loop
    // detects.
    float xmin = 1000000.0f, xmax = -1000000.0f, ymin = 1000000.0f, ymax = -1000000.0f, top = -1000000.0f;
    for (const Point& p : clipped) {
        const tvk::WriteItem items[] = {p.x, p.y, p.z, std::int32_t{0}};
        write_free(iso2, items, "$TMP/iso2.dat");
        // Separators go into iso2.dat but must stay out of the box, which they would stretch to
        // the marker value.
        if (p.x < kCurveSeparatorZ) {
            xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
            ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
            top = std::max(top, p.z);
        }
    }
    // With nothing inside the limit the box and the clearance would be absurd: no toolpath instead.
    if (xmin > xmax) stop_curvemill("No curve inside the limit in curvemill");

    // Value 38 can raise the top but not lower it.
    if (r.v(50) == 1.0f || r.v(17) > 9990.0f) top = std::max(top, r.v(38));
    // Clearance sits above the highest clipped point by the larger of values 3 and 4 plus value
    // 10. With 2, 5, 1 and a top of 12 it is 5 + 1 + 12 = 18.
    const float clearance = std::max(r.v(3), r.v(4)) + r.v(10) + top;
    int stored = 0;
    calc::store_tool_clearance(n, clearance, stored);
    run_state().clearance = clearance;
    run_state().clearance_set = true;

    {
        const int unit = create_text("$TMP/cur.lim");
        tvk::ScopedUnit file(unit);
        const tvk::WriteItem box[] = {xmin, xmax, ymin, ymax};
        write_free(unit, box, "$TMP/cur.lim");
    }
    delete_work_file("$TMP/iso4.tmp");
    // The end record follows the last contour, which is why iso2.dat stays open until here.
    const tvk::WriteItem end[] = {calc::kNoValue, calc::kNoValue, calc::kNoValue, std::int32_t{0}};
    write_free(iso2, end, "$TMP/iso2.dat");
    // Closing by hand gives a status to test, so a failure that shows only when the file is closed
    // still stops the run.
    if (iso2_file.close() != 0) stop_curvemill("Unable to write to file $TMP/iso2.dat in curvemill");

    // Updated last, once iso2.dat has been closed without error.
    const std::pair<int, float> codes[] = {{23, -1003.0f}, {24, -1002.0f}, {25, -1001.0f}};
    update_run_values(codes);
}

}  // namespace curvemill
