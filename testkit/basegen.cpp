/*
 * Turns a height function or a list of triangles into a faceted part base. A height function is
 * sampled at the corners of a grid, each cell is split into two triangles, and these take the same
 * path as a ready-made list: each becomes a face with its normal, packed into entries of limited
 * size. The analytic scenes supply such a height function.
 */
#include "testkit/basegen.h"

#include <algorithm>
#include <cmath>

namespace testkit {
namespace {

FacetFace triangle(PartPoint a, PartPoint b, PartPoint c) {
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    PartPoint n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0.0f) n = {n.x / len, n.y / len, n.z / len};
    // Only the normal is turned upward; the points keep their order. A vertical face keeps the
    // sign it has, and a triangle without area keeps a zero normal.
    if (n.z < 0.0f) n = {-n.x, -n.y, -n.z};
    FacetFace f;
    f.points = {a, b, c, a};
    f.normal = n;
    return f;
}

}  // namespace

FacetBase height_field_base(const HeightField& h, float x0, float x1, float y0, float y1, int nx, int ny,
                            int faces_per_entry) {
    // Neighbouring cells compute a shared corner from the same indices, so their triangles meet
    // without gaps.
    auto at = [&](int i, int j) {
        const float x = x0 + (x1 - x0) * static_cast<float>(i) / static_cast<float>(nx);
        const float y = y0 + (y1 - y0) * static_cast<float>(j) / static_cast<float>(ny);
        return PartPoint{x, y, h(x, y)};
    };
    std::vector<Triangle> triangles;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return triangle_base(triangles, faces_per_entry);
}

FacetBase triangle_base(std::span<const Triangle> triangles, int faces_per_entry) {
    FacetBase base;
    FacetEntry* entry = &base.add();
    for (const Triangle& t : triangles) {
        // Tested before adding, so a new entry opens only when a face needs it: 5 triangles at 2
        // per entry give 2, 2 and 1. No triangles leave one empty entry.
        if (faces_per_entry > 0 && static_cast<int>(entry->faces.size()) >= faces_per_entry) entry = &base.add();
        entry->faces.push_back(triangle(t.a, t.b, t.c));
    }
    return base;
}

HeightField rough_part_height(const RoughScene& s) {
    // The scene is captured by value because the returned function may outlive the caller's scene.
    return [s](float x, float y) {
        const float d = std::hypot(x - s.cx, y - s.cy);
        // The bounds are strict: a point on the pocket's edge has the stock top's height.
        const bool in_pocket = x > s.x0 && x < s.x1 && y > s.y0 && y < s.y1;
        switch (s.part) {
            case RoughPart::box: return in_pocket ? s.floor : s.top;
            case RoughPart::boss: return !in_pocket ? s.top : d < s.radius ? s.boss_top : s.floor;
            case RoughPart::dome:
                return !in_pocket ? s.top : d < s.radius ? s.floor + std::sqrt(s.radius * s.radius - d * d) : s.floor;
            case RoughPart::bowl: return d < s.radius ? s.top - std::sqrt(s.radius * s.radius - d * d) : s.top;
        }
        return s.top;
    };
}

}  // namespace testkit
