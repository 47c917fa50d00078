/*
 * Measures and tests point lists in the plane: z is dropped before a distance or projection is
 * taken, so points at different heights compare as if level. The list routines keep no state and
 * leave their input unchanged. The ramp file search reads the file into one list, turns it away if
 * it revisits a point or is wide, and only then looks for the farthest point.
 */
#include "calc/zrough/polyline.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "calc/lib/maths.h"
#include "calc/zrough/loops.h"
#include "calc/zrough/ringindex.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace calc {

namespace {

float plane_distance(const Point& a, const Point& b) { return point_distance(flat(a), flat(b)); }

constexpr int kMostRampPoints = 100;

}  // namespace

bool step_multiple_clear(std::span<const Point> reference, std::span<const Point> pass, int first, int last,
                         float step) {
    if (first < 0) first = 0;
    for (int p = first; p <= last && p < static_cast<int>(pass.size()); ++p) {
        const Point q = flat(pass[static_cast<std::size_t>(p)]);
        for (std::size_t i = 0; i + 1 < reference.size(); ++i) {
            const Point& a = reference[i];
            const Point& b = reference[i + 1];
            // A separator divides two contours, so a segment touching one would be a false bridge
            // between them.
            if (is_separator(a) || is_separator(b)) continue;
            const auto foot = segment_projection(q, flat(a), flat(b));
            if (!foot) continue;
            const float d = point_distance(q, *foot);
            // Counting starts at 1, so with step 2 a point on the reference (d 0) passes, while d
            // 6.03 fails at h 3, being 0.03 from 6.
            for (int h = 1; h <= 100; ++h)
                if (std::fabs(d - static_cast<float>(h) * step) < 0.05f) return false;
        }
    }
    return true;
}

bool contour_revisits_point(std::span<const Point> points, int first, int last) {
    const int n = static_cast<int>(points.size());
    if (first < 0) first = 0;
    if (last >= n) last = n - 1;
    // The sweep uses the same end margins, index gap and 0.00001 limit as the loops below; a
    // change to one form must be made in the other.
    if (!zrough::reference_loops()) return zrough::contour_revisits_point_by_sweep(points, first, last);
    // Leaving out two points at each end keeps a closed contour, whose last point repeats its
    // first, from counting as a revisit. From 0, last must be at least 7 for a pair to be
    // compared.
    for (int i = first + 2; i <= last - 2; ++i)
        for (int k = last - 2; k >= first + 2; --k) {
            if (std::abs(i - k) <= 2) continue;
            const Point& a = points[static_cast<std::size_t>(i)];
            const Point& b = points[static_cast<std::size_t>(k)];
            if (std::fabs(a.x - b.x) < 0.00001f && std::fabs(a.y - b.y) < 0.00001f) return true;
        }
    return false;
}

Point farthest_contour_point(const std::string& file) {
    const Point none{kNoValue, kNoValue, 0.0f};
    const int unit = tvk::free_unit();
    if (unit < 0) return none;
    int status = 0;
    tvk::open_unformatted_f(unit, file, tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0 || !tvk::unit_in_use(unit)) return none;
    tvk::ScopedUnit stream(unit);
    std::vector<Point> pts;
    for (;;) {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const tvk::ReadItem items[] = {&x, &y, &z};
        if (tvk::unit_read_record(unit, items) != 0) break;
        if (is_separator(x)) continue;
        pts.push_back({x, y, z});
        // At most 99 points go on to the tests; separators do not count.
        if (static_cast<int>(pts.size()) == kMostRampPoints) return none;
    }
    if (pts.empty()) return none;
    if (contour_revisits_point(pts, 0, static_cast<int>(pts.size()) - 1)) return none;
    if (deepest_point(pts).clearance >= 0.2f) return none;
    Point best = none;
    // Any distance beats -1, but a single point never enters the loop and gives none.
    float far = -1.0f;
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const float d = plane_distance(pts[0], pts[i]);
        // "a later point winning ties"
        if (d >= far) {
            far = d;
            best = {pts[i].x, pts[i].y, 0.0f};
        }
    }
    return best;
}

float polyline_length(std::span<const Point> points) {
    float sum = 0.0f;
    // Separators are not looked for, so the list must be one contour.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) sum += plane_distance(points[i], points[i + 1]);
    return sum;
}

float ramp_height_at(std::span<const Point> points, float rise, int index, float total) {
    if (index < 0) index = 0;
    float len = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(index); i + 1 < points.size(); ++i)
        len += plane_distance(points[i], points[i + 1]);
    // A ramp of no length has no height to lose.
    if (total == 0.0f) return 0.0f;
    // With rise 5, total 20 and points at x 0, 10 and 20, index 0 gives 5, index 1 gives 2.5 and
    // index 2 gives 0.
    return rise * len / total;
}

std::optional<Point> nearest_point_on_polyline(std::span<const Point> points, const Point& p) {
    if (points.empty()) return std::nullopt;
    Point result = flat(points[0]);
    float minimum = 10000000.0f;
    const Point q = flat(p);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto foot = segment_projection(q, flat(points[i]), flat(points[i + 1]));
        const Point candidate = foot ? *foot : flat(points[i]);
        const float d = point_distance(q, candidate);
        if (d < minimum) minimum = d;
        // The minimum is already updated, so a new nearest always passes; after 5.000, a candidate
        // at 5.005 also replaces the result while the minimum stays 5.000.
        if (std::fabs(minimum - d) < 0.01f) result = candidate;
    }
    return result;
}

}  // namespace calc
