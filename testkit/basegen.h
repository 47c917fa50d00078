// The faceted part base (base.dim, base.res, basepart.bas) of a generated part: the part's top as
// triangles over a grid, in entries of a given number of faces, so that the tool-height queries of a
// roughing run on a generated part meet a part base of the size a benchmark asks for.
#pragma once

#include <span>

#include "testkit/dropcutter.h"
#include "testkit/facetbase.h"
#include "testkit/fieldgen.h"
#include "testkit/roughgen.h"

namespace testkit {

// The top h(x, y) over the box x0..x1 by y0..y1 cut into nx by ny cells of two triangles each;
// entries of at most faces_per_entry faces (0: one entry).
FacetBase height_field_base(const HeightField& h, float x0, float x1, float y0, float y1, int nx, int ny,
                            int faces_per_entry);

// Triangles as faces with upward normals, in entries of at most faces_per_entry faces (0: one entry).
FacetBase triangle_base(std::span<const Triangle> triangles, int faces_per_entry);

// The part's top of an analytic scene, over its stock's box.
HeightField rough_part_height(const RoughScene& scene);

}  // namespace testkit
