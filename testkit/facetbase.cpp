// base.dim: direct-access record file, descriptor "015R ", record 1 real 1 = the number of records,
// records 2.. one entry each: start code, end code, box (6), thickness, tag, base-part record, the
// second halves of the codes, 2 unused. base.res: descriptor "001R ", value j is record j; a face is
// its point count, its normal and its points.
#include "testkit/facetbase.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "testkit/testkit.h"

namespace testkit {

namespace {

// The one numbering behind both files: base.res takes the values and base.dim the codes, so a code
// is the record number of a value.
struct Layout {
    std::vector<float> values;                      // base.res values, from 1
    // In the order of the entries, one pair for an entry even when it has no faces.
    std::vector<std::pair<int, int>> codes;         // per entry: start code, end code
};

// An entry's start is the record of its first value and its end is one past its last. One
// rectangle has 5 stored points and takes 1 + 3 + 15 = 19 values, so as the first entry it gets 1
// and 20, and the next entry starts at 20.
Layout lay_out(const std::vector<FacetEntry>& entries) {
    Layout l;
    for (const FacetEntry& e : entries) {
        const int start = static_cast<int>(l.values.size()) + 1;
        for (const FacetFace& f : e.faces) {
            l.values.push_back(static_cast<float>(f.points.size()));
            l.values.insert(l.values.end(), {f.normal.x, f.normal.y, f.normal.z});
            for (const PartPoint& p : f.points) l.values.insert(l.values.end(), {p.x, p.y, p.z});
        }
        const int end = static_cast<int>(l.values.size()) + 1;
        // Without faces the start is 0, which is no record number; the end is still the next free
        // record.
        l.codes.emplace_back(e.faces.empty() ? 0 : start, end);
    }
    return l;
}

// Ordered as x, y, z, the lowest before the highest of each. An entry with neither a box nor
// points keeps the inverted starting limits.
std::array<float, 6> box_of(const FacetEntry& e) {
    if (e.box) return *e.box;
    std::array<float, 6> b{1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (const FacetFace& f : e.faces)
        for (const PartPoint& p : f.points) {
            // A separator is no corner, and its x would stretch the box beyond 90000.
            if (p.x > 90000.0f) continue;
            b[0] = std::min(b[0], p.x);
            b[1] = std::max(b[1], p.x);
            b[2] = std::min(b[2], p.y);
            b[3] = std::max(b[3], p.y);
            b[4] = std::min(b[4], p.z);
            b[5] = std::max(b[5], p.z);
        }
    return b;
}

// Cross product of ab and ac, turned so that z is not negative, which makes the winding irrelevant
// unless the face is vertical. The points must not lie on one line, since the length divides.
PartPoint unit_normal(PartPoint a, PartPoint b, PartPoint c) {
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    PartPoint n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / len, n.y / len, n.z / len};
    if (n.z < 0.0f) n = {-n.x, -n.y, -n.z};
    return n;
}

// Needs at least three points, the first three not in line, because they alone give the normal;
// the outline is closed here, so callers pass it open.
FacetFace polygon(std::vector<PartPoint> pts) {
    FacetFace f;
    f.normal = unit_normal(pts[0], pts[1], pts[2]);
    pts.push_back(pts.front());
    f.points = std::move(pts);
    return f;
}

}  // namespace

// The reference holds only until entries grows again, so fill one entry before adding the next.
FacetEntry& FacetBase::add() { return entries.emplace_back(); }

std::string FacetBase::res_bytes() const {
    const Layout l = lay_out(entries);
    std::vector<std::string> records;
    records.reserve(l.values.size());
    for (float v : l.values) records.push_back(real_record({v}));
    return direct_file_bytes("001R ", records);
}

std::string FacetBase::dim_bytes() const {
    // Laid out afresh here and in res_bytes, so the two images agree only if entries is unchanged
    // between the calls.
    const Layout l = lay_out(entries);
    std::vector<std::string> records;
    // The count includes this record itself: 3 entries give 4.
    records.push_back(real_record({static_cast<float>(entries.size() + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FacetEntry& e = entries[k];
        const auto [start, end] = l.codes[k];
        const std::array<float, 6> b = box_of(e);
        std::vector<float> r{static_cast<float>(start), static_cast<float>(end)};
        r.insert(r.end(), b.begin(), b.end());
        r.push_back(e.thickness);
        r.push_back(static_cast<float>(e.tag));
        r.push_back(static_cast<float>(10 + k));  // its base-part record
        r.push_back(0.0f);
        r.push_back(0.0f);
        // Overwrites by index, so it must follow the 13 reals pushed so far. A start of 12345
        // becomes -12 in real 1 and 345 in real 12.
        if (e.pair_codes) {
            r[0] = -static_cast<float>(start / 1000);
            r[1] = -static_cast<float>(end / 1000);
            r[11] = static_cast<float>(start % 1000);
            r[12] = static_cast<float>(end % 1000);
        }
        r.push_back(0.0f);
        r.push_back(0.0f);
        records.push_back(real_record(r));
    }
    return direct_file_bytes("015R ", records);
}

void FacetBase::write(const std::string& dir) const {
    const std::filesystem::path d(dir);
    write_file((d / "base.dim").string(), dim_bytes());
    write_file((d / "base.res").string(), res_bytes());
    // A basepart.bas already in the directory is left as it is.
    if (!write_basepart) return;
    PartBase parts;
    for (const FacetEntry& e : entries) parts.add().state = e.active ? 1 : 2;
    parts.write(dir);
}

FacetFace horizontal_rectangle(float x0, float x1, float y0, float y1, float z) {
    return polygon({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
}

// The strips run from y = cy + r over the top to y = cy - r. Their long edges lie on the cylinder
// and their middles below it, by r (1 - cos(pi / 2n)): about 0.76 for r = 10 and n = 4.
std::vector<FacetFace> upper_half_cylinder(float x0, float x1, float cy, float cz, float r, int n) {
    std::vector<FacetFace> faces;
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < n; ++i) {
        const double a = pi * i / n, b = pi * (i + 1) / n;
        const float ya = cy + r * static_cast<float>(std::cos(a)), za = cz + r * static_cast<float>(std::sin(a));
        const float yb = cy + r * static_cast<float>(std::cos(b)), zb = cz + r * static_cast<float>(std::sin(b));
        // With x0 < x1 this order gives a downward cross product, which unit_normal turns up.
        faces.push_back(polygon({{x0, ya, za}, {x1, ya, za}, {x1, yb, zb}, {x0, yb, zb}}));
    }
    return faces;
}

std::vector<FacetFace> upper_half_sphere(PartPoint c, float r, int nu, int nv) {
    const double pi = 3.14159265358979323846;
    // Row 0 is the equator and row nu the pole; column nv comes round to column 0.
    auto at = [&](int i, int j) {
        const double lat = pi / 2 * i / nu, lon = 2 * pi * j / nv;
        return PartPoint{c.x + r * static_cast<float>(std::cos(lat) * std::cos(lon)),
                         c.y + r * static_cast<float>(std::cos(lat) * std::sin(lon)),
                         c.z + r * static_cast<float>(std::sin(lat))};
    };
    std::vector<FacetFace> faces;
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            // In the last band the two upper corners would coincide at the pole, so one point, the
            // same for the whole band, replaces them. With nu = 2 and nv = 4 this makes 4
            // quadrilaterals and 4 triangles.
            if (i + 1 == nu)
                faces.push_back(polygon({at(i, j), at(i, j + 1), at(nu, 0)}));
            else
                faces.push_back(polygon({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)}));
        }
    return faces;
}

}  // namespace testkit
