// The two roughings of a work zone that zmkzone made, checked against its part itself: the z-level
// roughing (toolpath 1) by the roughing checker over the chain's levels made again from the part and
// its parameter file, the plunge roughing (toolpath 2) move by move clear of the part with the
// allowance. For the tests that compute such a zone end to end.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct ZoneRoughings {
    std::vector<std::string> faults;  // every fault of either roughing, named
    int levels = 0;                   // of the z-level roughing
    int plunges = 0;                  // of the plunge roughing
};

// zone: the work zone; stl: its part; tmp: the zone's temporary directory of the run; min_cleared:
// the share of the stock the tool reaches that the z-level roughing must clear.
ZoneRoughings check_zone_roughings(const std::string& zone, const std::string& stl, const std::string& tmp,
                                   double min_cleared);

// That share for an example zone of examples/parts/zones. Where a round tool's corner meets the edge
// of its region, the cell of the height field blurs the height it leaves: on the sphere's slope and
// at the corners the wheel's spokes and scallops make, a few per cent of those cells stay just above it.
double min_cleared(const std::string& example);

}  // namespace testkit
