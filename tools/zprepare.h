// The preparation step of the roughing chain: from a part's facets and a toolpath's parameter values
// it makes the height-field scene of the part and its levels, sections and piece rings, simplified
// until every table of the roughing run holds them.
#pragma once

#include <string>
#include <vector>

#include "testkit/fieldgen.h"
#include "testkit/partfield.h"
#include "zonefiles/outildat.h"

namespace tvk {

// The parameter values the preparation reads (as the roughing run reads them, scaled to the zone):
//   2 tool number, 3 corner radius, 4 tool radius (0: the corner's), 7 ring step, 9 tolerance (the
//   raster's cell), 10 allowance, 11 stock above the part's top, 19 Z step, 20 approach height,
//   27 pocket mode when 3 (material all round the part's box; else the part stands free), 42 ramp angle.
struct PrepScene {
    testkit::FieldScene scene;
    std::string error;  // empty when the values and the part make a scene
};
PrepScene prep_scene(const std::vector<testkit::PartFacet>& facets, const ParArray& par);

struct PrepLevels {
    std::vector<testkit::GenLevel> levels;
    float tolerance = 0.0f;  // simplification that made them fit
    std::string error;       // empty when they fit
};
// The levels of the scene; the iso-lines are simplified from a tenth of the tolerance up to the
// tolerance, the least that makes every section, ring and piece fit the roughing run's tables. A
// part too fine for that is refused, never cut short.
PrepLevels prep_levels(testkit::FieldScene scene);

// The facets of the work zone's part base (base.dim, base.res): every face as a fan of triangles.
// Empty with the error set when there is no part base or no face.
std::vector<testkit::PartFacet> part_base_facets(std::string& error);

}  // namespace tvk
