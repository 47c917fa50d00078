// What the pass modules of one piece share: the pass file $TMP/first.tmp, the output of positions, and
// the calls into the links, the part-base heights and the ramp entry.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "calc/zrough/passes.h"

namespace zrough::detail {

using calc::is_level_mark;
using calc::kLevelMark;

float plane_distance(const Point& a, const Point& b);
inline Point last_position(const PassState& s) { return {s.last_x, s.last_y, 0.0f}; }
inline void set_last(PassState& s, const Point& p) { s.last_x = p.x, s.last_y = p.y; }

// The records of the pass file; stops the run when the file cannot be read (it is written just before).
std::vector<Point> read_pass_file();
// Replaces the pass file by the records.
void write_pass_file(std::span<const Point> records);

// One position to the current output.
void put(PassState& state, float x, float y, float z, int code);
// A link from the last position to the target at level height z, start height zs; the link's answer
// (1 when it was not needed and nothing was written).
int link(const PieceRun& run, const Point& target, float z, float zs);
// The part-base heights sampled along a-b (x, y, height); no value when the query gave no answer.
std::optional<std::vector<Point>> height_profile(const Point& a, const Point& b, float offset, float step);
// The part-base height at a point; no value when the query gives none.
std::optional<float> point_height(const Point& p, float offset);
// The ramp entry along points first..last (1-based) of the list into the pass file.
void ramp_entry(int direction, float angle, std::span<const Point> points, int first, int last,
                const Point& entry, float top_z, float level_z);

// Height the ramps of the level start from: z + approach on level 1; below it the level before, where
// the material is already gone (never higher, and never lower either, since between the level before
// and z + approach lies stock that no level has cut yet). The plunge variant keeps the lower of the two.
float ramp_start_height(const RunSettings& settings, const PassState& state);

// Whether the part rises above z + 0.3 between a and b; a profile without an answer counts as rising.
bool part_rises(const Point& a, const Point& b, float z);

}  // namespace zrough::detail
