// The example parts of the system, made here rather than read from elsewhere: closed solids of
// triangles, in millimetres with z up, each facet's corners counter-clockwise seen from outside.
//   pocket_island  a block 100 x 80 x 30 with a pocket 70 x 50, 18 deep, round a round island
//   bowl           a block 100 x 100 x 40 with a spherical cut-out of radius 40, 25 deep
//   relief         a block 120 x 90 whose top is a free-form relief from 8 to 28 high
#pragma once

#include <string>
#include <vector>

#include "tools/stlpart.h"

namespace tvk {

// The names of the example parts, in the order above.
std::vector<std::string> example_part_names();

// The facets of the named part; empty for a name that is none.
std::vector<StlFacet> example_part(const std::string& name);

}  // namespace tvk
