// Links between the passes of one level: up from the last position, across at a height that clears
// the part, quickly down to the start height, then down to the level with an approach move. The first
// link after a change of level is preceded by the level separator.
#pragma once

#include "calc/lib/points.h"

namespace calc {

// What the run keeps for its links.
struct LinkState {
    int separator_counter = 0;  // kept by the run: below 2 while the tool is still high in the run or zone
    int level_separator = 1;    // 0 after a change of level; set by the first link that writes the separator
    float safe_base = 0.0f;     // the larger of value 18 and twice value 3
    bool stock_mode = false;    // the run's stock mode
};

// What every link of a run, and of its zone assembly, is written with.
struct LinkSettings {
    float default_height = 0.0f;   // the height where the part base has nothing under the tool
    float approach_height = 0.0f;  // added above the higher end of a link
    float safe_z = 0.0f;           // safe height
    int rapid_code = -1001;
    int approach_code = -1002;
    float ramp_angle = 0.0f;       // degrees
};

// One link.
struct LinkMove : LinkSettings {
    float last_x = kNoValue, last_y = kNoValue;  // last position; x above 99990: none
    float x = 0.0f, y = 0.0f;                    // target
    float z = 0.0f;               // level height of the target
    float zs = 0.0f;              // start height
};

// Writes the link to the result stream. 1 when it was not needed and nothing was written, else 0.
int write_link(int stream, LinkState& state, const LinkMove& move);
// The same over the stock model, the crossing raised to at least the floor height.
int write_link_zone(int stream, LinkState& state, const LinkMove& move, float floor);

}  // namespace calc
