// The settings of a roughing run: derived once from its parameter array (value i at index i - 1), its
// tool's clearance and its option file, and read by every stage of the run.
#pragma once

#include "calc/zrough/links.h"

namespace zrough {

struct RunSettings {
    // The variant and the modes.
    bool plunge_variant = false;    // value 28 within 0.01 of 206 or 205
    bool pocket_mode = false;       // value 27 is 3 (set to 3 in the plunge variant)
    bool stock_mode = false;        // passes go through zone work files: pocket mode, value 56 from 0.2
    bool sorted_ordering = false;   // value 46 is 2: the ordering file is sorted by level and piece
    bool separators_by_zone = false;  // value 46 is 1: the separator counter restarts at each zone end
    int direction_mode = 0;         // |value 34|, truncated: 1 forward, 2 backward, else the nearer end

    // The tool.
    int tool_number = 0;            // value 2, truncated
    float tool_size = 0.0f;         // the larger of value 3 + value 10 and 0.2
    float reach = 0.0f;             // value 10 + the larger of values 3 and 4

    // Heights.
    float approach_height = 0.0f;   // value 20: height of the approach above a level
    float safe_base = 0.0f;         // the larger of value 18 and twice value 3
    float safe_z = 0.0f;            // safe_base + the tool's clearance; where the part base has nothing
    float ramp_start_raise = 0.0f;  // value 19: the plunge variant starts its ramps this far above the level
    float chain_step = 0.0f;        // value 19, 5 below 0.001: level step of the plunge-variant chains

    // Passes and ramps.
    float pass_step = 0.0f;         // distance between rings: the option file's, at most 1.9 reach
    float ramp_angle = 0.0f;        // value 42: 90 below 0.05, 45 above 45 and below 90; degrees
    float ramp_rise = 0.0f;         // value 56: rise of the stock-mode ramps
    float entry_size = 0.0f;        // ring size of the entry tests: half of value 59, else of value 58

    // How the contours of a piece are classified.
    int min_closed_points = 4;      // e - s of a closed contour; 2 in the plunge variant
    float radius_gap = 0.0f;        // |value 4 - value 3|: circle fit width and short contour length
    float small_size = 0.0f;        // ring collapse and detour size
    float ring_step = 0.0f;         // value 7: step of the multiple test; 9999 in the plunge variant
    float skip_size = 0.0f;         // value 58: skip rule

    // What every link of the run and of its zone assembly is written with.
    calc::LinkSettings link_settings() const;
};

}  // namespace zrough
