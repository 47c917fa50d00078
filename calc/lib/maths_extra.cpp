/*
 * Sorts float arrays in place and answers distance, circle, band, clearance and path questions
 * from the arguments alone, with no state kept between calls. The public sorts check the companion
 * array first and then hand over to one of two shared loops, where an empty companion span means
 * keys only. The geometry routines build on one another: band crossings come from offset segments
 * and circle crossings, and the region search prepares ranges and a box for the ring probes. A
 * geometric miss comes back as kNoValue, an empty result or a failed flag, so callers must test
 * for it before using the numbers.
 */
#include "calc/lib/maths_extra.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "calc/lib/maths_detail.h"
#include "foundation/unitio.h"

namespace calc {

namespace {

float length(const Point& u) { return fsqrt(dot(u, u)); }

// Runs before any element moves, so a throw leaves both arrays as they were. Companions beyond the
// key count are allowed and stay where they are.
void check_companion(std::size_t keys, std::size_t companions) {
    if (companions < keys)
        throw std::invalid_argument("sort: companion array shorter than the keys");
}

template <typename T>
void insertion_sort(std::span<float> a, std::span<T> b) {
    for (std::size_t i = 1; i < a.size(); ++i) {
        const float key = a[i];
        // The companion is lifted out together with its key, because the shift below overwrites
        // position i in both arrays.
        const T companion = b.empty() ? T{} : b[i];
        std::size_t j = i;
        // Moves left past every element strictly greater, so equal keys keep their order.
        while (j > 0 && a[j - 1] > key) {
            a[j] = a[j - 1];
            if (!b.empty())
                b[j] = b[j - 1];
            --j;
        }
        a[j] = key;
        if (!b.empty())
            b[j] = companion;
    }
}

void shell_sort(std::span<float> a, std::span<float> b) {
    const int n = static_cast<int>(a.size());
    if (n <= 0)
        return;
    // The factor is just above 1/ln 2 and the small addend lifts it further, so rounding cannot
    // drop an exact power of two to the pass below. For n = 8 this gives 3 passes with gaps 4, 2,
    // 1; with only 2 passes the sort would end at gap 2 and leave neighbours unordered. A single
    // element gets no pass.
    const float log2n = 1.4427f * static_cast<float>(std::log(static_cast<double>(n))) + 0.00001f;
    const int passes = truncate_to_int(log2n, 64);
    int gap = n;
    for (int pass = 0; pass < passes; ++pass) {
        gap /= 2;
        // k is the lower index of the pair, so k + gap is the element being sunk into its chain; j
        // then walks down that chain in steps of gap.
        for (int k = 0; k + gap < n; ++k) {
            // Swaps on equal keys too, so their order is not kept.
            for (int j = k; j >= 0 && a[static_cast<std::size_t>(j)] >= a[static_cast<std::size_t>(j + gap)]; j -= gap) {
                std::swap(a[static_cast<std::size_t>(j)], a[static_cast<std::size_t>(j + gap)]);
                if (!b.empty())
                    std::swap(b[static_cast<std::size_t>(j)], b[static_cast<std::size_t>(j + gap)]);
            }
        }
    }
}

}  // namespace

void sort_reals(std::span<float> a) { insertion_sort<int>(a, {}); }

void sort_reals_with_indices(std::span<float> a, std::span<int> b) {
    check_companion(a.size(), b.size());
    insertion_sort(a, b);
}

void shell_sort_reals(std::span<float> a) { shell_sort(a, {}); }

void shell_sort_reals_with_values(std::span<float> a, std::span<float> b) {
    check_companion(a.size(), b.size());
    shell_sort(a, b);
}

float line_line_distance(const Point& p1, const Point& p2, const Point& p3, const Point& p4) {
    // The cross product of the directions is the common normal, and the distance is the part of p1
    // - p3 along it. With directions (1,0,0) and (0,1,0) and p1 - p3 = (0,0,-2), the normal is
    // (0,0,1) and the result 2. A line given by two equal points also makes q zero and ends in
    // kNoValue.
    const Point c = cross(minus(p2, p1), minus(p4, p3));
    const float q = dot(c, c);
    if (q == 0.0f)
        return kNoValue;
    return std::fabs(dot(minus(p1, p3), c)) / fsqrt(q);
}

Point cross_product(const Point& a, const Point& b, const Point& c, const Point& d) {
    return cross(minus(b, a), minus(d, c));
}

float triple_product_abs(const Point& u, const Point& v, const Point& w) { return std::fabs(dot(u, cross(v, w))); }

Point matrix_vector_product(const Point& p, const Point& r1, const Point& r2, const Point& r3) {
    return {dot(r1, p), dot(r2, p), dot(r3, p)};
}

int direction_turn_sign(const Point& a, const Point& b, const Point& c, const Point& d) {
    const float k = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
    // The threshold applies to the product of both lengths and the sine, not to the angle, so
    // short segments count as parallel: two perpendicular ones of length 0.005 give 0.000025 and
    // return 0.
    if (std::fabs(k) < 0.0001f)
        return 0;
    return k > 0.0f ? 1 : -1;
}

float chord_length(float r, float h) {
    if (r <= 0.0f)
        return 0.0f;
    // e is the signed distance of the chord from the centre as a share of r. For r = 5 and h = 2,
    // e = 0.6 and the chord is 2 * 5 * 0.8 = 8.
    const float e = 1.0f - h / r;
    // A depth outside 0 .. 2r cuts no chord.
    return 2.0f * r * fsqrt(std::max(1.0f - e * e, 0.0f));
}

std::pair<float, float> circle_axis_line_intersection(int mode, float r, const Point& centre, float c) {
    const float along = mode == 1 ? centre.y : centre.x;
    const float off = mode == 1 ? centre.x - c : centre.y - c;
    // Pythagoras on the offset of the line from the centre: r = 5, centre (1, 2) and the line x =
    // 4 give g = 25 - 9 = 16 and the ordinates 6 and -2. The larger value comes first, and a
    // tangent line returns the same value twice.
    const float g = r * r - off * off;
    if (g < 0.0f)
        return {kNoValue, kNoValue};
    const float t = fsqrt(g);
    return {along + t, along - t};
}

Point circle_centre(const Point& a, const Point& b, float r) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float q = dx * dx + dy * dy;
    // A = B gives the point itself, as a chord no longer than the diameter does.
    float g = q > 0.0f ? 4.0f * r * r / q - 1.0f : 0.0f;
    // A chord longer than the diameter has no centre at distance r; zero here places the result at
    // the midpoint.
    if (g < 0.0f)
        g = 0.0f;
    // h is twice the distance from midpoint to centre divided by the chord length, so multiplying
    // by dx and dy needs no unit vector. For a = (0, 0), b = (6, 0), r = 5, h becomes -1.333 and
    // the centre (3, 4), left of a->b.
    float h = fsqrt(g);
    if (r >= 0.0f)
        h = -h;
    return {(a.x + b.x) / 2.0f + h * dy / 2.0f, (a.y + b.y) / 2.0f - h * dx / 2.0f, 0.0f};
}

std::pair<Point, Point> circle_intersection(const Point& c1, float r1, const Point& c2, float r2) {
    const float dx = c2.x - c1.x;
    const float dy = c2.y - c1.y;
    const float d = fsqrt(dx * dx + dy * dy);
    const float a1 = std::fabs(r1);
    const float a2 = std::fabs(r2);
    // Coinciding centres give no crossing points to name (and a division by zero below).
    if (d - (a1 + a2) >= 0.00001f || std::fabs(a1 - a2) - d > 0.00001f || d == 0.0f) {
        return {kNoPlanePoint, kNoPlanePoint};
    }
    // A first circle of radius 0 that lies on the second one meets it at its centre.
    if (a1 == 0.0f)
        return {flat(c1), flat(c1)};
    // Law of cosines for the angle at centre 1 between the centre line and a crossing. With
    // centres (0, 0) and (6, 0) and both radii 5, cs = 0.6 and sn = -0.8, so the first crossing is
    // (3, -4) and the second (3, 4). The division relies on the zero tests for d and a1 above.
    const float cs = (r1 * r1 + d * d - r2 * r2) / (2.0f * a1 * d);
    // The tolerance above admits circles that just fail to touch, where cs can slightly exceed 1;
    // fabs keeps the root's argument from going negative. The sign of r1 only decides which
    // crossing comes first.
    float sn = fsqrt(std::fabs(1.0f - cs * cs));
    if (r1 >= 0.0f)
        sn = -sn;
    const float ux = dx / d;
    const float uy = dy / d;
    const float p = a1 * cs;
    const float q = a1 * sn;
    return {{c1.x + (p * ux - q * uy), c1.y + (p * uy + q * ux), 0.0f},
            {c1.x + (p * ux + q * uy), c1.y + (p * uy - q * ux), 0.0f}};
}

TangentArc tangent_arc_points(const Point& p1, const Point& p2, const Point& p3) {
    constexpr float e = 1e-7f;
    TangentArc out;
    // Set ahead of the checks so that each failure return already carries the single zero point;
    // it is cleared once the arc is known to exist.
    out.points = {Point{}};
    const Point d12 = minus(p2, p1);
    const float l12 = length(d12);
    if (l12 <= e) {
        out.failed = true;
        return out;
    }
    const Point u{d12.x / l12, d12.y / l12, d12.z / l12};
    const Point nrm = cross(d12, minus(p3, p2));
    const float ln = length(nrm);
    if (ln <= e) {
        out.failed = true;
        return out;
    }
    const Point w{nrm.x / ln, nrm.y / ln, nrm.z / ln};
    // u runs along the tangent and v is square to it in the plane of the three points, so the arc
    // can be worked out in plane coordinates (x, y) with p1 as origin.
    const Point v = cross(w, u);
    const Point d13 = minus(p3, p1);
    const float a = dot(u, d13);
    const float b = dot(v, d13);
    if (std::fabs(b) <= e) {
        out.failed = true;
        return out;
    }
    // The circle touching the tangent at p1 and passing through (a, b) has radius (a² + b²) /
    // 2|b|: a = 4, b = 2 gives 5. The floor a + 0.5 takes over for a = 3, b = 3, where 3 becomes
    // 3.5.
    out.radius = std::max((a * a + b * b) / (2.0f * std::fabs(b)), a + 0.5f);
    out.points.clear();
    // The step has the sign of a, so x moves from a towards 0 on either side of p1, and the
    // quotient below stays positive.
    const float step = 0.1f * a;
    // p3 square to the tangent at p1: the arc shrinks to p1 (a zero step would never advance).
    const int count = step == 0.0f ? 1 : truncate_to_int(1.1f * a / step, 1000);
    float x = a;
    for (int i = 0; i < count; ++i, x -= step) {
        // The radius is at least |a|; where it equals it, rounding must not make the root's argument negative.
        const float h = fsqrt(std::max(out.radius * out.radius - x * x, 0.0f));
        const float y = b > 0.0f ? out.radius - h : out.radius + h;
        out.points.push_back({p1.x + x * u.x + y * v.x, p1.y + x * u.y + y * v.y, p1.z + x * u.z + y * v.z});
    }
    return out;
}

Contour band_intersections(float r, const Segment& s, const Segment& e) {
    Contour out;
    const bool vertical = s.a.x == s.b.x;
    const bool horizontal = s.a.y == s.b.y;
    if (!vertical && !horizontal)
        return out;
    const Segment left = offset_segment(1, e.a, e.b, r);
    // Offsetting the reversed segment to its left gives the opposite side of the band. Its points
    // run on from the end of the first side, so the five entries form a closed outline in order.
    const Segment back = offset_segment(1, e.b, e.a, r);
    const Point band[5] = {left.a, left.b, back.a, back.b, left.a};
    for (int i = 0; i < 4; ++i) {
        if (const std::optional<Point> x = segment_intersection(s.a, s.b, band[i], band[i + 1]))
            out.push_back(*x);
    }
    for (const Point& end : {e.a, e.b}) {
        // The margin of 0.001 keeps lines that only graze an end circle out, so the circle call
        // below is made for lines that clearly cut it and not for misses that would add kNoValue
        // points.
        if (!(point_line_distance(flat(end), flat(s.a), flat(s.b)) < r - 0.001f))
            continue;
        if (vertical) {
            const auto [t1, t2] = circle_axis_line_intersection(1, r, end, s.a.x);
            out.push_back({s.a.x, t1, 0.0f});
            out.push_back({s.a.x, t2, 0.0f});
        } else {
            const auto [t1, t2] = circle_axis_line_intersection(2, r, end, s.a.y);
            out.push_back({t1, s.a.y, 0.0f});
            out.push_back({t2, s.a.y, 0.0f});
        }
    }
    return out;
}

DeepestPoint deepest_point_in_region(std::span<const Point> list, std::span<const int> ends) {
    if (list.size() < 3)
        return {};
    std::vector<Range> ranges;
    std::size_t begin = 0;
    for (int end : ends) {
        // Ends past the list are held to it; an end before its start gives an empty contour.
        const std::size_t stop = std::min(static_cast<std::size_t>(std::max(end, 0)), list.size());
        // The next contour starts where this one stopped, so ranges never overlap: ends 4, 2, 8
        // give [0, 4), [4, 4) and [4, 8).
        ranges.push_back({begin, std::max(begin, stop)});
        begin = std::max(begin, stop);
    }
    Box box;
    for (const Range& r : ranges)
        for (std::size_t i = r.begin; i < r.end; ++i)
            if (!is_separator(list[i]))
                box.add(list[i]);
    return probe_rings(list, ranges, box);
}

HopPath shortest_path(float a, float b, std::span<const Point> list) {
    const int n = static_cast<int>(list.size());
    if (n > 300)
        tvk::program_stop(" n > 300");
    if (n < 1)
        return {};
    const auto un = static_cast<std::size_t>(n);
    std::vector<float> table(un * un);
    // The distances do not depend on the hop limit, so they are computed once and reused by each
    // round.
    for (std::size_t i = 0; i < un; ++i)
        for (std::size_t j = 0; j < un; ++j)
            table[i * un + j] = point_distance(flat(list[i]), flat(list[j]));

    float limit = a;
    const float step = std::max(std::fabs(b - a) / 4.0f, 0.2f);
    // For a = 1 and b = 3 the step is 0.5 and the 5 rounds use limits 1, 1.5, 2, 2.5 and 3. With b
    // below a there is no round and the result is empty.
    const int rounds = truncate_to_int((b - a + step) / step, 1000);
    std::vector<float> dist(un);
    std::vector<std::size_t> pred(un);
    std::vector<bool> visited(un);
    for (int round = 0; round < rounds; ++round, limit += step) {
        std::fill(dist.begin(), dist.end(), kNoValue);
        std::fill(pred.begin(), pred.end(), 0);
        std::fill(visited.begin(), visited.end(), false);
        visited[0] = true;
        dist[0] = 0.0f;
        std::size_t current = 0;
        for (;;) {
            for (std::size_t i = 0; i < un; ++i) {
                if (visited[i])
                    continue;
                // A hop over the limit costs kNoValue, which can never beat the starting value of
                // dist, so such a point stays unreached in this round.
                const float hop = table[i * un + current] <= limit ? table[i * un + current] : kNoValue;
                const float via = hop + dist[current];
                if (via < dist[i]) {
                    dist[i] = via;
                    pred[i] = current;
                }
            }
            // The nearest unvisited point, the first found on equal distances.
            std::size_t next = un;
            for (std::size_t i = 0; i < un; ++i)
                if (!visited[i] && dist[i] < kNoValue && (next == un || dist[i] < dist[next]))
                    next = i;
            if (next == un)
                break;
            visited[next] = true;
            current = next;
            // The first limit that reaches the last point ends the search, so a shorter path
            // needing longer hops is not looked for. The point is final when chosen, since hop
            // lengths are not negative.
            if (current == un - 1) {
                HopPath out;
                out.length = dist[current];
                // Predecessors lead from the last point back to 0, hence the reversal afterwards;
                // the size bound keeps the walk to at most n entries.
                for (std::size_t p = current; out.path.size() < un; p = pred[p]) {
                    out.path.push_back(static_cast<int>(p));
                    if (p == 0)
                        break;
                }
                std::reverse(out.path.begin(), out.path.end());
                return out;
            }
        }
    }
    return {};
}

void console_cursor_up() {
    std::printf(" \x1b[2A\n");
    // Pushes the escape sequence out at once, even where stdout is not line-buffered.
    std::fflush(stdout);
}

}  // namespace calc
