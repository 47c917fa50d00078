/*
 * Computes single-precision geometry for contours: distances, projections, crossings, offsets,
 * arcs, thinning and the search for the inner point farthest from the outline. A contour is a
 * point list in which separator points may part several pieces. The inside test rests on
 * inside_by_crossings, which point_in_contour and probe_rings share; contour_orientation applies
 * it to shifted edges. simplify_contour and deepest_point both thin by angle first and then by
 * chord deviation. Degenerate input often yields marker values, an empty optional or the unchanged
 * input, so callers have to test results before using them.
 */
#include "calc/lib/maths.h"

#include <algorithm>
#include <cmath>

#include "calc/lib/maths_detail.h"
#include "foundation/unitio.h"

namespace calc {

namespace {

constexpr float kTiny = 1e-7f;  // squared length, box margin, shared-end and parallelism limit
constexpr float kBoxMargin = 0.002f;
constexpr float kShortest = 0.00001f;
constexpr float kNotOnSegment = 1e7f;

// Past this threshold every angle between lines (at most pi/2) is below it: thinning can drop no more.
constexpr float kAllAngles = 2.0f;

float plane_distance(const Point& a, const Point& b) { return point_distance(flat(a), flat(b)); }

}  // namespace

float fsqrt(float v) { return static_cast<float>(std::sqrt(static_cast<double>(v))); }

int truncate_to_int(float v, int limit) {
    // Clamped before the cast, since converting a float outside the int range is undefined. The
    // negated test also sends NaN to limit: 1e12 with limit 1000 gives 1000, and so does NaN.
    if (!(v < static_cast<float>(limit)))
        return limit;
    if (!(v > static_cast<float>(-limit)))
        return -limit;
    return static_cast<int>(v);
}

// Counts the edges passing above and below q and calls it inside when both counts are odd. In a
// square from 0 to 10, (5, 5) has one edge above and one below; (5, 12) has none above and two
// below. Each range must repeat its first point at the end, since no closing edge is added.
bool inside_by_crossings(const Point& q, std::span<const Point> list, std::span<const Range> ranges) {
    int above = 0;
    int below = 0;
    for (const Range& r : ranges) {
        for (std::size_t j = r.begin; j + 1 < r.end; ++j) {
            const Point& p1 = list[j];
            const Point& p2 = list[j + 1];
            const float lo = std::min(p1.x, p2.x);
            const float hi = std::max(p1.x, p2.x);
            // With the strict comparison an edge ending at q.x counts on neither side;
            // point_in_contour moves its point off vertex abscissae for that reason. hi is the
            // larger x, so testing it alone covers a separator at either end.
            if (!(lo < q.x && q.x < hi) || is_separator(hi))
                continue;
            const int s = crossing_side(p1, p2, q);
            if (s == 1)
                ++above;
            else if (s == -1)
                ++below;
        }
    }
    return above % 2 == 1 && below % 2 == 1;
}

// Tries points on rings around the centre of box and keeps the inside one with the largest
// distance to the outline. A box of 100 by 100 gives radii from 0.5 in steps of about 3.54 while
// they stay within 70.7, that is 20 rings. A clearance left at -10000 means no probe was inside.
DeepestPoint probe_rings(std::span<const Point> list, std::span<const Range> ranges, const Box& box) {
    DeepestPoint best{{0.0f, 0.0f, 0.0f}, -10000.0f};
    if (box.empty())  // no probe lies in it
        return best;
    const float w = box.xmax - box.xmin;
    const float h = box.ymax - box.ymin;
    const Point c{box.xmin + w / 2.0f, box.ymin + h / 2.0f, 0.0f};
    const float r0 = 0.005f * std::max(w, h);
    const float rmax = fsqrt((h / 2.0f) * (h / 2.0f) + (w / 2.0f) * (w / 2.0f));
    const float dr = rmax / 20.0f;
    // The bound ends the loop for a box without extent, where r stays 0 and never exceeds rmax.
    for (int i = 1; i <= 1000; ++i) {
        const float r = static_cast<float>(i - 1) * dr + r0;
        if (r > rmax)
            break;
        for (int deg = 0; deg <= 360; deg += 5) {
            const float angle = static_cast<float>(deg) / 180.0f * 3.14159f;
            const float cs = static_cast<float>(std::cos(static_cast<double>(angle)));
            const float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
            const Point q{c.x + r * cs, c.y + r * sn, 0.0f};
            if (!box.contains(q))
                continue;
            if (!inside_by_crossings(q, list, ranges))
                continue;
            float dmin = 1e6f;
            for (const Range& rg : ranges) {
                for (std::size_t k = rg.begin; k + 1 < rg.end; ++k) {
                    const Point& p1 = list[k];
                    const Point& p2 = list[k + 1];
                    std::optional<Point> foot;
                    if (p1.x < 90000.0f && p2.x < 90000.0f)
                        foot = segment_projection(q, flat(p1), flat(p2));
                    // Without a foot the distance to p1 is enough: p2 is the p1 of the next edge,
                    // and on a closed ring the last point repeats the first.
                    const float d = foot ? point_distance(q, *foot) : point_distance(q, flat(p1));
                    dmin = std::min(dmin, d);
                }
            }
            best.clearance = std::max(best.clearance, dmin);
            // "on equal clearances the later probe wins"
            if (best.clearance == dmin)
                best.point = q;
        }
    }
    return best;
}

float point_distance(const Point& a, const Point& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return fsqrt(dx * dx + dy * dy + dz * dz);
}

float point_line_distance(const Point& p, const Point& a, const Point& b) {
    const float len = point_distance(a, b);
    if (!(len > 0.0f))
        return kNoValue;
    return point_distance({}, cross(minus(b, a), minus(p, a))) / len;
}

// Gives 1 when a to b runs counter-clockwise around o, -1 when clockwise and 0 when the three are
// in line: a = (1, 0), b = (0, 1) around the origin gives 1.
int turn_sign(const Point& a, const Point& b, const Point& o) {
    const float k = (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    if (k > 0.0f)
        return 1;
    if (k < 0.0f)
        return -1;
    return 0;
}

// Gives 1 when the line through a and b passes above p, -1 when below, and 0 when p is on it,
// outside the edge's x range, or the edge is vertical.
int crossing_side(const Point& a, const Point& b, const Point& p) {
    if (a.x == b.x)
        return 0;
    const float ystar = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
    if (std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)) {
        if (p.y < ystar)
            return 1;
        if (p.y > ystar)
            return -1;
    }
    return 0;
}

float triangle_area(const Point& p1, const Point& p2, const Point& p3) {
    return ((p3.y - p1.y) * (p2.x - p1.x) - (p2.y - p1.y) * (p3.x - p1.x)) / 2.0f;
}

// Weights b by k against a, so k = 1 gives the middle and k = 3 the point three quarters of the
// way to b. k near -1 has no finite point.
Point divide_segment(const Point& a, const Point& b, float k) {
    if (!(std::fabs(k + 1.0f) > kShortest))
        return kNoPlanePoint;
    return {(k * b.x + a.x) / (k + 1.0f), (k * b.y + a.y) / (k + 1.0f), 0.0f};
}

Point extend_segment(const Point& a, const Point& b, float d, int end) {
    if (d < kShortest)
        return end == 1 ? flat(a) : flat(b);
    const float len = plane_distance(a, b);
    if (len < kShortest)
        return kNoPlanePoint;
    if (end == 1)
        return {a.x + (a.x - b.x) * d / len, a.y + (a.y - b.y) * d / len, 0.0f};
    return {b.x + (b.x - a.x) * d / len, b.y + (b.y - a.y) * d / len, 0.0f};
}

std::optional<Point> segment_projection(const Point& p, const Point& a, const Point& b) {
    const Point d = minus(b, a);
    const float q = dot(d, d);
    // q is a squared length, so segments shorter than about 0.0003 have no foot.
    if (q <= kTiny)
        return std::nullopt;
    const float t = dot(minus(p, a), d) / q;
    if (t < 0.0f || t > 1.0f)
        return std::nullopt;
    return Point{a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
}

Contour segment_subdivide(const Point& a, const Point& b, float step) {
    Contour out{a, b};
    if (step < 1e-6f)
        return out;
    const float len = point_distance(a, b);
    if (len < 0.0001f)
        return out;
    int n = truncate_to_int(len / step, 1000);
    // Truncation keeps the pieces at least step long: length 10 with step 3 gives 3 pieces and 4
    // points, while step 4 gives n = 2 and returns the two ends only.
    if (n <= 2)
        return out;
    n = std::min(n, 1000);
    out.clear();
    for (int i = 1; i <= n; ++i) {
        const float f = static_cast<float>(i - 1);
        const float nn = static_cast<float>(n);
        out.push_back({a.x + (b.x - a.x) * f / nn, a.y + (b.y - a.y) * f / nn, a.z + (b.z - a.z) * f / nn});
    }
    out.push_back(b);
    return out;
}

std::optional<Point> segment_intersection(const Point& a, const Point& b, const Point& c, const Point& d) {
    // The segment that starts further left is the first one; on a tie cd comes first.
    const bool ab_first = std::min(c.x, d.x) > std::min(a.x, b.x);
    const Point& p = ab_first ? a : c;
    const Point& q = ab_first ? b : d;
    const Point& r = ab_first ? c : a;
    const Point& s = ab_first ? d : b;

    const float pq_xmin = std::min(p.x, q.x), pq_xmax = std::max(p.x, q.x);
    const float pq_ymin = std::min(p.y, q.y), pq_ymax = std::max(p.y, q.y);
    const float rs_xmin = std::min(r.x, s.x), rs_xmax = std::max(r.x, s.x);
    const float rs_ymin = std::min(r.y, s.y), rs_ymax = std::max(r.y, s.y);
    if (pq_xmin > rs_xmax + kTiny || pq_xmax < rs_xmin - kTiny || pq_ymin > rs_ymax + kTiny ||
        pq_ymax < rs_ymin - kTiny)
        return std::nullopt;

    // Shared end points come before the parallel test, so collinear segments meeting end to end report
    // their common point.
    auto shared = [](const Point& u, const Point& v) {
        return std::fabs(u.x - v.x) < kTiny && std::fabs(u.y - v.y) < kTiny;
    };
    if (shared(p, r) || shared(p, s))
        return flat(p);
    if (shared(q, r) || shared(q, s))
        return flat(q);

    // Shift the origin to an integer near the data so that single precision keeps its digits.
    auto origin = [](float v1, float v2, float v3, float v4) {
        const float lo = std::min({v1, v2, v3, v4});
        const float hi = std::max({v1, v2, v3, v4});
        // Truncating the value of larger size gives the shift: x values from 1000.2 to 1003.7 are
        // moved by 1003, so the products below stay small.
        return std::trunc(std::fabs(hi) > std::fabs(lo) ? hi : lo);
    };
    const float x0 = origin(p.x, q.x, r.x, s.x);
    const float y0 = origin(p.y, q.y, r.y, s.y);
    const Point p1{p.x - x0, p.y - y0, 0.0f};
    const Point q1{q.x - x0, q.y - y0, 0.0f};
    const Point r1{r.x - x0, r.y - y0, 0.0f};
    const Point s1{s.x - x0, s.y - y0, 0.0f};

    const float det = (p1.x - q1.x) * (r1.y - s1.y) - (p1.y - q1.y) * (r1.x - s1.x);
    if (std::fabs(det) <= kTiny)
        return std::nullopt;
    const float ea = p1.x * q1.y - p1.y * q1.x;
    const float eb = r1.x * s1.y - r1.y * s1.x;
    const float x = (ea * (r1.x - s1.x) - eb * (p1.x - q1.x)) / det + x0;
    if (x < pq_xmin - kBoxMargin || x < rs_xmin - kBoxMargin || x > pq_xmax + kBoxMargin ||
        x > rs_xmax + kBoxMargin)
        return std::nullopt;
    const float y = (ea * (r1.y - s1.y) - eb * (p1.y - q1.y)) / det + y0;
    if (y < pq_ymin - kBoxMargin || y < rs_ymin - kBoxMargin || y > pq_ymax + kBoxMargin ||
        y > rs_ymax + kBoxMargin)
        return std::nullopt;
    return Point{x, y, 0.0f};
}

bool segments_near(const Point& a, const Point& b, const Point& c, const Point& d, float dist) {
    if (std::max(a.x, b.x) < std::min(c.x, d.x) - dist || std::min(a.x, b.x) > std::max(c.x, d.x) + dist ||
        std::max(a.y, b.y) < std::min(c.y, d.y) - dist || std::min(a.y, b.y) > std::max(c.y, d.y) + dist)
        return false;
    bool any_foot = false;
    const Point* ends[4][3] = {{&a, &c, &d}, {&b, &c, &d}, {&c, &a, &b}, {&d, &a, &b}};
    for (const auto& e : ends) {
        const Point pe = flat(*e[0]);
        const std::optional<Point> foot = segment_projection(pe, flat(*e[1]), flat(*e[2]));
        if (!foot)
            continue;
        any_foot = true;
        // The sum of the two offsets is never less than the straight distance, so this test is the
        // stricter one: offsets 3 and 4 count as 7, not 5.
        if (std::fabs(foot->x - pe.x) + std::fabs(foot->y - pe.y) < dist)
            return true;
    }
    // Where two segments cross, the end of the shortest of the four arms projects onto the other
    // segment, so without a foot there is no crossing to look for.
    if (any_foot && segment_intersection(a, b, c, d))
        return true;
    return plane_distance(a, c) < dist || plane_distance(a, d) < dist || plane_distance(b, c) < dist ||
           plane_distance(b, d) < dist;
}

// The absolute dot product folds the angle into 0 to pi/2, so a full reversal gives 0 just like
// going straight on. Zero-length input gives kNoValue.
float line_angle(const Point& a, const Point& b, const Point& c, const Point& d) {
    const Point u = minus(b, a);
    const Point v = minus(d, c);
    const float lengths = point_distance({}, u) * point_distance({}, v);
    if (lengths == 0.0f)
        return kNoValue;
    const float cosine = std::min(std::fabs(dot(u, v)) / lengths, 1.0f);
    return static_cast<float>(std::acos(static_cast<double>(cosine)));
}

// Side 1 shifts to the left of a to b and -1 to the right. For a = (0, 0), b = (10, 0), d = 1 the
// right-hand start (0, -1) gives area -5, so side 1 switches to (0, 1).
Segment offset_segment(int side, const Point& a, const Point& b, float d) {
    const float ux = b.x - a.x;
    const float uy = b.y - a.y;
    const float len = plane_distance(a, b);
    if (len < kShortest)
        return {kNoPlanePoint, kNoPlanePoint};
    // The right-hand normal scaled by d.
    const float nx = uy * d / len;
    const float ny = -ux * d / len;
    Segment out{{a.x + nx, a.y + ny, 0.0f}, {}};
    if (static_cast<float>(side) * triangle_area(out.a, a, b) >= 0.0f) {
        out.b = {b.x + nx, b.y + ny, 0.0f};
    } else {
        out.a = {a.x - nx, a.y - ny, 0.0f};
        out.b = {b.x - nx, b.y - ny, 0.0f};
    }
    return out;
}

// Samples the whole circle from angle 0, keeps the points that pass as lying between a and b, and
// turns the kept run so that it starts near a. The first and last points are a and b themselves,
// without z.
Contour arc_points(float& tolerance, const Point& o, float radius, const Point& a, const Point& b) {
    Contour out{flat(a)};
    // No circle to sample, or a tolerance that gives no step: the arc is its two ends.
    if (!(radius > 0.0f) || !(tolerance > 0.0f)) {
        out.push_back(flat(b));
        return out;
    }
    if (radius < tolerance)
        tolerance = radius;
    // The step whose chord strays from the circle by tolerance: radius 10 and tolerance 0.1 give 2
    // acos(0.99), about 0.283 radians.
    float step = 2.0f * static_cast<float>(std::acos(static_cast<double>(1.0f - tolerance / radius)));
    const int s = turn_sign(a, b, o);
    Contour kept;
    std::size_t nearest = 0;
    if (s != 0 && step > 0.0f) {
        constexpr float kFullTurn = 6.2831855f;
        step = static_cast<float>(s) * step;
        const float start = s == 1 ? 0.0f : kFullTurn;
        const float end = s == 1 ? kFullTurn : 0.0f;
        const int positions = truncate_to_int((end - start + step) / step, 1 << 30);
        const float chord = plane_distance(a, b);
        float nearest_distance = 9999.0f;
        float theta = start;
        for (int i = 0; i < positions && kept.size() < 999; ++i, theta += step) {
            const double t = static_cast<double>(theta);
            const Point q{o.x + radius * static_cast<float>(std::cos(t)), o.y + radius * static_cast<float>(std::sin(t)),
                          0.0f};
            const float qa = plane_distance(q, a);
            if (chord >= qa && chord >= plane_distance(q, b) && radius > point_line_distance(q, flat(a), flat(b))) {
                kept.push_back(q);
                // "on equal distances the later point is remembered"
                if (qa <= nearest_distance) {
                    nearest_distance = qa;
                    nearest = kept.size() - 1;
                }
            }
        }
    }
    // An arc across angle 0 is collected in two parts: samples kept as 0, 16, 341, 357 degrees for
    // an arc from 335 to 20 are written as 341, 357, 0, 16.
    out.insert(out.end(), kept.begin() + static_cast<std::ptrdiff_t>(nearest), kept.end());
    out.insert(out.end(), kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(nearest));
    out.push_back(flat(b));
    return out;
}

bool point_in_contour(int mode, const Point& p, std::span<const Point> list) {
    if (list.size() < 3)
        return false;
    Point q = flat(p);
    Box box;
    for (const Point& v : list) {
        if (is_separator(v))
            continue;
        box.add(v);
        // Dodge vertex abscissae; points already scanned are not checked again after a move.
        if (std::fabs(q.x - v.x) < 0.001f)
            q.x = q.x + 0.001f;
    }
    // Only mode 0 can stop here, since outside the box the other modes must answer true.
    if (mode == 0 && (box.xmax <= q.x || box.ymax <= q.y || box.xmin >= q.x || box.ymin >= q.y))
        return false;
    const Range whole{0, list.size()};
    const bool inside = inside_by_crossings(q, list, {&whole, 1});
    return mode == 0 ? inside : !inside;
}

// Moves sampled edges a little to their left and counts how many midpoints land inside. Mostly
// inside means counter-clockwise, 1; ties and an empty list also give 1. A d of 0 or less is
// replaced in the caller's variable by 0.2.
int contour_orientation(std::span<const Point> list, float& d) {
    if (d <= 0.0f)
        d = 0.2f;
    const float delta = std::min(0.1f * d, 1.0f);
    const int n = static_cast<int>(list.size());
    if (n <= 0)
        return 1;
    int stride = 1;
    // Long lists are sampled at about ten edges: 200 points give stride 20.
    if (n > 50)
        stride = std::max(static_cast<int>(0.1f * static_cast<float>(n)), 1);
    int inside = 0;
    int outside = 0;
    for (int j = 0; j + 1 < n; j += stride) {
        const Point& p1 = list[static_cast<std::size_t>(j)];
        const Point& p2 = list[static_cast<std::size_t>(j) + 1];
        if (!(plane_distance(p1, p2) >= 0.1f))
            continue;
        const Segment moved = offset_segment(1, p1, p2, delta);
        if (point_in_contour(0, divide_segment(moved.a, moved.b, 1.0f), list))
            ++inside;
        else
            ++outside;
    }
    return inside < outside ? -1 : 1;
}

namespace {

// Thinning as thin_contour; also tells whether the threshold reached the point where it lets every
// droppable point go, so that no larger threshold would change the result.
Contour thin_to_threshold(float threshold, std::span<const Point> list, bool& exhausted) {
    // A threshold of 0 could not grow by doubling, hence the lower limit.
    float theta = std::max(threshold, 0.0001f);
    Contour out;
    for (;;) {
        out.clear();
        float budget = 0.0f;
        bool restart = false;
        for (const Point& p : list) {
            const std::size_t m = out.size();
            // The middle point goes only when it and both neighbours are real points, so
            // separators and the points beside them stay.
            if (m >= 2 && !is_separator(out[m - 2]) && !is_separator(out[m - 1]) && !is_separator(p)) {
                const float angle = line_angle(out[m - 2], out[m - 1], out[m - 1], p);
                // "An angle above 4.0 only arises from a zero-length segment": repeated points go too.
                if ((angle < theta || angle > 4.0f) && budget < 0.005f) {
                    out.pop_back();
                    // Halves of the dropped angles add up over a run, so a gentle curve is not
                    // flattened: three drops at 0.004 bring 0.006, past 0.005, and the next point
                    // is kept.
                    budget += std::fabs(angle) / 2.0f;
                } else {
                    budget = 0.0f;
                }
            }
            out.push_back(p);
            // A full list starts again with a doubled threshold, unless the threshold already lets every
            // droppable point go (then no doubling would end the loop).
            if (out.size() == 9999 && theta <= kAllAngles) {
                restart = true;
                break;
            }
        }
        if (!restart) {
            exhausted = theta > kAllAngles;
            return out;
        }
        theta = 2.0f * theta;
    }
}

}  // namespace

Contour thin_contour(float threshold, std::span<const Point> list) {
    bool exhausted = false;
    return thin_to_threshold(threshold, list, exhausted);
}

namespace {

// The thinning step of simplify_contour, which does not depend on the tolerance.
Contour thin_for_simplify(std::span<const Point> list) {
    float theta = 0.005f;
    bool exhausted = false;
    Contour t = thin_to_threshold(theta, list, exhausted);
    // Stops stepping once the threshold lets every droppable point go (or even the widest threshold
    // leaves the list full), going on with what is left.
    while (t.size() >= 5000 && theta <= kAllAngles && !exhausted) {
        theta += 0.005f;
        t = thin_to_threshold(theta, list, exhausted);
    }
    return t;
}

// The chord step of simplify_contour over the thinned list t.
Contour simplify_by_chords(float tolerance, const Contour& t) {
    if (t.size() <= 2 || tolerance < 0.01f)
        return t;
    Contour out;
    std::size_t anchor = 0;
    out.push_back(t[0]);
    std::size_t j = anchor + 1;
    // Extends the chord from the anchor until a point between strays too far, then restarts from
    // the point before. With tolerance 0.1, (0, 0), (1, 0.05), (2, 0), (3, 1) becomes (0, 0), (2,
    // 0), (3, 1).
    while (j < t.size()) {
        const Point& a = t[anchor];
        const Point& b = t[j];
        bool fails = false;
        for (std::size_t g = anchor + 1; g < j && !fails; ++g) {
            // Stays at this value when an end is a separator or the point has no foot, which fails
            // the chord and so keeps the points around separators.
            float deviation = kNotOnSegment;
            if (!is_separator(a) && !is_separator(b)) {
                if (const std::optional<Point> foot = segment_projection(t[g], a, b))
                    deviation = point_distance(t[g], *foot);
            }
            fails = deviation > tolerance;
        }
        if (fails) {
            anchor = j - 1;
            out.push_back(t[anchor]);
            j = anchor + 1;
        } else {
            ++j;
        }
    }
    out.push_back(t.back());
    const Point& last = out.back();
    if (last.x != t.back().x || last.y != t.back().y || last.z != t.back().z)
        out.push_back(t.back());
    return out;
}

}  // namespace

Contour simplify_contour(float tolerance, std::span<const Point> list) {
    if (list.empty())
        return {};
    return simplify_by_chords(tolerance, thin_for_simplify(list));
}

DeepestPoint deepest_point(std::span<const Point> list) {
    const int n = static_cast<int>(list.size());
    // The starting tolerance grows per full thousand points: 2500 points give 0.04, and the first
    // round uses 0.06.
    float tau = n >= 1000 ? 0.02f * static_cast<float>(n / 1000) : 0.0f;
    if (n > 5000)
        tvk::program_stop("nn > 5000");
    if (n < 3)
        return {};
    Box box;
    Contour flat_list;
    flat_list.reserve(list.size());
    for (const Point& v : list) {
        if (!is_separator(v))
            box.add(v);
        flat_list.push_back(flat(v));
    }
    // Simplify below 499 points; the rounds are bounded, since a zigzag may never get there: the probes
    // then run over the longer contour.
    const Contour thinned = thin_for_simplify(flat_list);
    Contour simple;
    for (int round = 0; round < 1000; ++round) {
        tau += 0.02f;
        simple = simplify_by_chords(tau, thinned);
        if (simple.size() < 499)
            break;
    }
    // The crossing test adds no closing edge, so an open contour is closed here.
    if (!simple.empty() && (simple.back().x != simple.front().x || simple.back().y != simple.front().y))
        simple.push_back(simple.front());
    const Range whole{0, simple.size()};
    return probe_rings(simple, {&whole, 1}, box);
}

}  // namespace calc
