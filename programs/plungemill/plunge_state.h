// The working record of the plunge roughing program, shared by its plunge routines.
#pragma once

#include <vector>

#include "calc/lib/outilres.h"
#include "calc/lib/points.h"
#include "calc/lib/zbuf1.h"

namespace plunge {

// One escape direction: a step of length 3 from the last plunge, and what the escape test found there.
struct EscapeDirection {
    float dx = 0.0f, dy = 0.0f;  // the step
    float h = 0.0f;              // height of the escape cutter at the step, with the working shift
    bool free = false;           // h at most the last plunge's depth + 0.1
};

struct PlungeState {
    calc::ZBuffer* zbuf = nullptr;  // the stock model
    int out_unit = 11;              // the output toolpath result file

    float radius = 0.0f;     // tool radius R
    float rcoin = 0.0f;      // corner radius
    float rplat = 0.0f;      // flat radius (debug output only)
    float echantil = 0.0f;   // sampling step
    float approach = 0.0f;   // height kept above the stock on every link
    int debug = 0;           // 1 when $TMP/dbug.dat exists
    int working_cutter = -1, clearance_cutter = -1, stock_cutter = -1, escape_cutter = -1;  // z-buffer indexes
    float working_shift = 0.0f;  // height shift of the working (and escape) cutter
    float stock_shift = 0.0f;    // height shift of the stock cutter
    float allowance = 0.0f;      // stock allowance
    float safe_height = 0.0f;    // clearance above the stock top

    calc::Point last;             // the last plunge written; (0, 0, 0) before the first
    int first_plunge_done = 0;    // 1 once the first plunge of the run is written
    int link_code = calc::kRapidMove;  // -1002 with $TMP/simul.tmp (the holder variant)
    int holder = -1;                   // holder profile of the holder variant; -1: none registered
    float escape_vx = 0.0f, escape_vy = 0.0f;  // the fixed escape vector
    std::vector<EscapeDirection> directions;  // the escape directions, at most 200
    int update_count = 0;  // plunges written
    int level_count = 0;   // levels read
};

// Fills the direction table with n directions of length 3, every 360 / n whole degrees, the first at
// one step; n outside 1 to 200 is a fatal stop.
void escape_directions(PlungeState& state, int n);

}  // namespace plunge
