// The other plunge and resampling routines of the program: a plunge whose escape follows a fixed
// escape vector turned into the direction of travel, a plunge shortened by the tool holder's collision
// depth, resamplers that carry the remaining length from one segment to the next, and the stock cut at
// the points of a file. The level loop calls none of them; the fixed escape vector is set at start-up.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "programs/plungemill/plunge_state.h"

namespace plunge {

// The fixed escape vector from parameter 7, the integer parts of parameters 8 and 21, the tool
// radius and the sampling step. Arguments outside the domains of the square root and arc sine are
// taken at the domain's edge.
void escape_vector(PlungeState& state, float p7, int p8, int p21);
// The escape point along the fixed vector turned from the last plunge towards p: code 1 when the way
// out is free, 0 when not, -1 (with a message) when p lies at the last plunge's place.
void escape_point(PlungeState& state, const calc::Point& p, calc::Point& e, int& code);
void plunge_point_old(PlungeState& state, const calc::Point& p);
// Needs a holder registered in the z-buffer (state.holder); without one it is a fatal stop.
void plunge_point_holder(PlungeState& state, const calc::Point& p);
// Points every step along AB, carrying the length d from the segment before; mode 1 puts A first and
// mode 2 B last. Returns the number of points appended. A step not above 0 is a fatal stop.
int resample_segment(int mode, const calc::Point& a, const calc::Point& b, float& d, float step,
                     std::vector<calc::Point>& out);
// The points s to e resampled every echantil in x/y; 0 when e < s.
int resample_polyline_xy(const PlungeState& state, std::span<const calc::Point> points, int s, int e,
                         std::vector<calc::Point>& out);
// Lowers the stock with the working cutter at every point of a toolpath result file, at its own height.
void cut_points_file(PlungeState& state, std::string_view name);

}  // namespace plunge
