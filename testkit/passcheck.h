// Checks of roughing moves against a generated scene, knowing nothing of how the moves were made:
// cuts at the level height, every position and every move inside the region where the tool centre may
// be, ramps no steeper than their angle, rapid moves across the part only above it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "testkit/calcrun.h"
#include "testkit/roughgen.h"

namespace testkit {

// Each check gives one text per fault found (empty when none), naming the position (from 0).
std::vector<std::string> check_cut_heights(std::span<const ResultPosition> moves, float z);
// Every move ending below the stock top, sampled along its way, keeps the tool centre inside the
// region at the lower of its two heights; separators are skipped. The default tolerance takes the
// generator's chords of arcs (0.005) and the rounding of printed positions.
std::vector<std::string> check_tool_centre(const RoughScene& scene, std::span<const ResultPosition> moves,
                                           float tol = 0.0075f);
// The same with the clearance of the tool centre at (x, y) for a tool at height z given by the caller;
// moves at or above the top are not checked.
using CentreClearance = std::function<float(float z, float x, float y)>;
std::vector<std::string> check_tool_centre(const CentreClearance& clearance, float top,
                                           std::span<const ResultPosition> moves, float tol);
// Approach and cut moves that travel sideways descend or climb no steeper than the angle (degrees).
std::vector<std::string> check_ramp_angles(std::span<const ResultPosition> moves, float angle);
// Rapid moves that travel sideways stay at or above the stock top.
std::vector<std::string> check_links_above(const RoughScene& scene, std::span<const ResultPosition> moves);

// Position of the cut moves (from 0) that lie on a vertex of the loop (within 0.001), in order.
std::vector<std::size_t> loop_visits(std::span<const ResultPosition> moves, const GenLoop& loop);

}  // namespace testkit
