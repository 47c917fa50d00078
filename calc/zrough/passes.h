// The run state that the passes of one piece share with the roughing run: where the
// tool is, the level, and the output the positions go to.
#pragma once

#include <span>

#include "calc/zrough/links.h"
#include "calc/zrough/piece.h"
#include "calc/zrough/settings.h"

namespace zrough {

// Move codes of the result file.
inline constexpr int kRapid = -1001;
inline constexpr int kApproach = -1002;
inline constexpr int kCut = -1003;

struct PassState {
    int output = 0;                   // stream of the current output
    float last_x = calc::kNoValue;    // last written position; 99999 when nothing was written
    float last_y = calc::kNoValue;
    float start_height = 0.0f;        // where the tool comes down to the level from
    int level = 1;                    // level number of the record
    float z = 0.0f;                   // its height
    float previous_z = 0.0f;          // height of the level before (levels above 1)
    int open_done = 0;                // an open contour of this piece has been machined
    int has_closed = 0;               // a closed contour was met while looking for open ones
};

// What the passes of one piece work on.
struct PieceRun {
    const RunSettings& settings;
    PassState& state;
    PieceData& piece;
    std::span<const Point> section;  // section points of the level
    calc::LinkState& links;          // the run's separator counter and level-separator flag
};

}  // namespace zrough
