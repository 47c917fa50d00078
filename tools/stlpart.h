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

// The facets of an STL file with those of no area dropped (how many in `dropped`); the error names
// the file when it cannot be opened or trusted, or when no facet is left.
StlRead read_stl_file(const std::string& path, int& dropped);

// How a part's file lies: the unit of its coordinates and the axis that points up. A work zone
// holds the part in millimetres with z up.
struct PartFrame {
    bool inch = false;  // the coordinates are inches (else millimetres)
    int up = 2;         // the axis that points up: 0 x, 1 y, 2 z ...
    bool down = false;  // ... or its opposite
};
// Takes "-u mm|inch" or "-up x|y|z|-x|-y|-z" into the frame: true when the option is one of the two;
// an error names a value that is neither.
bool part_frame_option(PartFrame& frame, const std::string& option, const std::string& value, std::string& error);
// "inch, y up", "mm, z up": the frame as the zone's files and the G-code's header name it.
std::string part_frame_text(const PartFrame& frame);
// The facets in millimetres with the frame's up axis turned to z: a rotation, so that a part is never
// mirrored. to_part_frame is its inverse (the generator writes parts in any frame).
void to_zone_frame(std::vector<StlFacet>& facets, const PartFrame& frame);
void to_part_frame(std::vector<StlFacet>& facets, const PartFrame& frame);

// The facets as a binary STL file (normals from the corners' order); false when it cannot be written.
bool write_stl_file(const std::string& path, const std::vector<StlFacet>& facets, const std::string& header);

// Empty when the facets fit a part base; else why not.
std::string part_base_room(const std::vector<StlFacet>& facets);

// Writes base.dim, base.res, basepart.bas and basevisu.bas of $TVKZONE: one entry per faces_per_entry
// facets (0: one entry), each face a facet with its normal turned upward, every entry active and
// shown by its box's two corners. A work zone
// that already has a part base is refused. On any failure nothing of the part base is left behind.
// Returns an empty text, or the error.
std::string write_stl_part_base(const std::vector<StlFacet>& facets, int faces_per_entry);
// The files of the part base write_stl_part_base makes, and their removal from $TVKZONE (the error, or
// nothing): a part base is made anew only in a zone that has none.
inline constexpr const char* kStlBaseFiles[4] = {"base.dim", "base.res", "basepart.bas", "basevisu.bas"};
std::string remove_stl_part_base();

}  // namespace tvk
