// Stock mode: the result file assembled from the zone work files, zones and passes ordered so that
// material above is cut first, links raised over the stock that is still there.
#pragma once

#include <span>

#include "calc/lib/box.h"
#include "calc/zrough/links.h"

namespace zrough {

// Box of a zone over its pocket points, and the height of the level at which it was opened.
struct ZoneBox : calc::Box {
    float z = 0.0f;  // opening level height
};

// What the run hands to the assembly; its links' settings, whose safe height is also the final retract.
struct ZoneAssembly : calc::LinkSettings {
    std::span<const float> level_z{};  // level i at i - 1, up to the last level of level.tmp
    int cut_code = -1003;            // the other move codes are the links'
    int tool_number = 0;             // names outil<n>.mul and outil<n>.res
    float tool_size = 0.0f;          // header real of the result
    float pass_step = 0.0f;          // radial step between passes
    float reach = 0.0f;              // the run's reach, times 0.75
    std::span<const ZoneBox> zones{};  // zones 1 to the highest opened, zone k at k - 1
    int direction_mode = 0;          // 3 or more: open passes either way
};

// Builds outil<n>.res from $TMP/zone<k>.tmp, deleting each zone work file it reads; nothing outside
// stock mode. The links' stock mode is cleared and their level separator set, so that the links of
// the assembly write no level separators.
void assemble_zones(const ZoneAssembly& args, calc::LinkState& links);

}  // namespace zrough
