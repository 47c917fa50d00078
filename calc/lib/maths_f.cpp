/*
 * Adapts the value-returning geometry routines to by-reference calls. Each function packs its
 * scalars or parallel arrays into points, makes one call and unpacks the result into the output
 * arguments. No state is kept between calls.
 */
#include "calc/lib/maths_f.h"

#include <algorithm>
#include <stdexcept>

#include "calc/lib/maths.h"

namespace calc {

void point_distance_f(const float& x1, const float& y1, const float& z1, const float& x2, const float& y2,
                      const float& z2, float& distance) {
    distance = point_distance({x1, y1, z1}, {x2, y2, z2});
}

void point_in_contour_f(const int& mode, const float& x, const float& y, int& inside, const int& n,
                        std::span<const float> px, std::span<const float> py) {
    // The test for n > 0 comes first because a negative count cast to size_t would become huge and
    // throw; with n <= 0 the loop adds nothing and the list stays empty.
    if (n > 0 && (px.size() < static_cast<std::size_t>(n) || py.size() < static_cast<std::size_t>(n)))
        throw std::length_error("point_in_contour_f: fewer coordinates than the count");
    Contour list;
    for (int i = 0; i < n; ++i)
        list.push_back({px[static_cast<std::size_t>(i)], py[static_cast<std::size_t>(i)], 0.0f});
    inside = point_in_contour(mode, {x, y, 0.0f}, list) ? 1 : 0;
}

void segment_intersection_f(int& found, const float& x1, const float& y1, const float& x2, const float& y2,
                            const float& x3, const float& y3, const float& x4, const float& y4, float& x,
                            float& y) {
    const std::optional<Point> p = segment_intersection({x1, y1, 0.0f}, {x2, y2, 0.0f}, {x3, y3, 0.0f},
                                                        {x4, y4, 0.0f});
    // Only this flag tells a crossing at the origin from no crossing, as both give (0, 0).
    found = p ? 1 : 0;
    x = p ? p->x : 0.0f;
    y = p ? p->y : 0.0f;
}

void segment_subdivide_f(const float& xa, const float& ya, const float& za, const float& xb, const float& yb,
                         const float& zb, const float& step, int& count, std::span<float> xs,
                         std::span<float> ys, std::span<float> zs) {
    const Contour points = segment_subdivide({xa, ya, za}, {xb, yb, zb}, step);
    // The shortest array decides, against the points really produced: 11 points with room for 10
    // in zs throws. Checking before the first write leaves count and the arrays untouched on a
    // throw.
    if (std::min({xs.size(), ys.size(), zs.size()}) < points.size())
        throw std::length_error("segment_subdivide_f: output arrays too short");
    for (std::size_t i = 0; i < points.size(); ++i) {
        xs[i] = points[i].x;
        ys[i] = points[i].y;
        zs[i] = points[i].z;
    }
    count = static_cast<int>(points.size());
}

}  // namespace calc
