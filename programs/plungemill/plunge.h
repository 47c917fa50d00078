// Plunging one level of a z-level roughing toolpath: the level is split into stretches between
// vertical moves and the stretches into runs of one move code; every run is resampled at an even step
// near the sampling step, every sample not offered before is plunged where it lies below the stock,
// with its link from the previous plunge, and the stock is lowered there.
#pragma once

#include <span>
#include <vector>

#include "programs/plungemill/plunge_state.h"

namespace plunge {

// Escape cases of a later plunge.
enum EscapeCase : int {
    kEscapeNone = -1,    // at the last plunge's place: nothing is written
    kEscapeBlocked = 0,  // no direction free: straight up over the last plunge
    kEscapeSide = 1,     // out sideways through the middle of the widest free run
    kEscapeOpen = 2,     // every direction free: straight up over the last plunge
};

// Points and codes are numbered from 1 (count of them); a code is the move that ends at its point.
void plunge_level(PlungeState& state, std::span<const calc::Point> points, std::span<const int> codes, int count);
// The next stretch from pos: start = count + 1 (and end = count) when there is none.
void next_stretch(std::span<const calc::Point> points, std::span<const int> codes, int count, int pos, int& start,
                  int& end);
// The end of the run from s with the current code, and the code of the next run.
void code_run_end(std::span<const int> codes, int end, int s, int& code, int& e);
// L(1) = 0 and the x/y lengths along the run [s, e].
void cumulative_length(std::span<const calc::Point> points, int s, int e, std::vector<float>& lengths);
// The samples of the run [s, e]: its start, about total / echantil - 1 evenly spaced inner points and
// its end. A sampling step not above 0 is a fatal stop.
int resample_run(std::span<const calc::Point> points, int s, int e, float echantil, std::vector<calc::Point>& samples);
void plunge_samples(PlungeState& state, std::span<const calc::Point> samples, int first, int count);
// -1 when the point was not in the hash set (it is now), 1 when it was.
int is_new_point(const calc::Point& p);
void plunge_point_new(PlungeState& state, const calc::Point& p);
void choose_escape(PlungeState& state, const calc::Point& p, calc::Point& e, int& escape_case);
// The next run of free directions from start (1-based): first and last, or -1 and -1.
void widest_free_run(int start, std::span<const EscapeDirection> directions, int& first, int& last);
void cut_stock_at(PlungeState& state, const calc::Point& p);

// Shared with the other plunge routines.
// The height of cutter k at (x, y) plus the shift.
float cutter_height(const PlungeState& state, float x, float y, int k, float shift);
// The link height from `from` to p: the highest stock swept by a disc of R + 4 plus the approach and
// the corner radius, and at least the approach above the higher of p and the last plunge.
float link_height(const PlungeState& state, const calc::Point& from, const calc::Point& p);
// The stock test and the first plunge of the run (down from the safe height, through the clearance,
// to p): true when p lies below the stock and a later plunge to it is still to be written.
bool later_plunge_due(PlungeState& state, const calc::Point& p);
// Down to the clearance when it lies below h, the plunge to p, the stock cut, the count and the last plunge.
void descend_and_plunge(PlungeState& state, const calc::Point& p, float h);

}  // namespace plunge
