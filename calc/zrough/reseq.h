// Re-sequencing of the ordering file into chains of pockets of similar extent, one height step apart.
#pragma once

#include <span>
#include <string_view>

namespace zrough {

// Rewrites the ordering file `path` into chains that go down `step` at a time through the pieces whose
// boxes are nearest, each chain closed by (9999, 9999, 9999). level_z[i - 1] is the height of level i.
// More than 100 levels or 50 pieces leave the file as it stands.
void resequence_levels_by_boxes(std::string_view path, float step, std::span<const float> level_z);

}  // namespace zrough
