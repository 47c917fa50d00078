// Triangulated parts (STL) and the part base of a work zone made from them: base.dim, base.res and
// basepart.bas, one entry per run of faces.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tvk {

// A facet's three corners (x, y, z each).
using StlFacet = std::array<float, 9>;

struct StlRead {
    std::vector<StlFacet> facets;
    std::string error;  // empty when the file could be trusted
};

// Facets of the bytes of an STL file, ASCII or binary; a binary file may begin with "solid" too.
// A file that is truncated, holds no facet or a coordinate that is not a finite number, or whose
// facet count does not match its size, is refused with an error naming the file.
StlRead read_stl_bytes(const std::string& bytes, const std::string& name);

// Drops facets of no area; returns how many.
int drop_degenerate_facets(std::vector<StlFacet>& facets);

// Writes base.dim, base.res, basepart.bas and basevisu.bas of $TVKZONE: one entry per faces_per_entry
// facets (0: one entry), each face a facet with its normal turned upward, every entry active and
// shown by its box's two corners. A work zone
// that already has a part base is refused. On any failure nothing of the part base is left behind.
// Returns an empty text, or the error.
std::string write_stl_part_base(const std::vector<StlFacet>& facets, int faces_per_entry);

}  // namespace tvk
