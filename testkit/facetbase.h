// Builder of the faceted part base of a work zone (base.dim and base.res, with basepart.bas) for
// tests: entries made of planar polygons, and analytic shapes cut into such polygons so that tool
// heights over them can be checked against exact values.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "testkit/partbase.h"

namespace testkit {

// A planar polygon of the part base, closed (its first point repeated as its last).
struct FacetFace {
    std::vector<PartPoint> points;  // the outline; x above 90000 is a separator
    PartPoint normal{0, 0, 1};      // the face's normal as stored
};

// One entry of base.dim and its faces.
struct FacetEntry {
    std::vector<FacetFace> faces;                // stored one after another in base.res
    float thickness = 0.0f;                      // real 9
    int tag = 0;                                 // real 10
    bool active = true;                          // its base-part record's third value: 1.0, else 0.0
    bool pair_codes = false;                     // codes stored as -(c div 1000) with c mod 1000 in reals 12, 13
    std::optional<std::array<float, 6>> box;     // reals 3 to 8; the faces' own box when not given
};

class FacetBase {
public:
    FacetEntry& add();
    std::vector<FacetEntry> entries;
    // When false no basepart.bas is written.
    bool write_basepart = true;

    // base.dim and base.res as record-file images, then the base-part file, into the directory.
    void write(const std::string& dir) const;
    std::string dim_bytes() const;
    std::string res_bytes() const;
};

// Shapes as closed polygons with outward (upward) normals.
// The horizontal rectangle x0..x1 by y0..y1 at height z.
FacetFace horizontal_rectangle(float x0, float x1, float y0, float y1, float z);
// The upper half of a cylinder of radius r round the line y = cy, z = cz, from x0 to x1, in n strips.
std::vector<FacetFace> upper_half_cylinder(float x0, float x1, float cy, float cz, float r, int n);
// The upper half of a sphere round c of radius r: nu bands in latitude by nv sectors, triangles at the pole.
std::vector<FacetFace> upper_half_sphere(PartPoint c, float r, int nu, int nv);

}  // namespace testkit
