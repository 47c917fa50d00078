// Passes along the open contours of a piece, and outside pocket mode the first contour, with their
// links, stock-mode lead-in and lead-out ramps, and the excursions to single points and detour rings.
#pragma once

#include <span>

#include "calc/zrough/passes.h"

namespace zrough {

// Machines the first contour (outside pocket mode) and every open contour of the piece.
void rough_open_contours(PieceRun& run);

// 1 when the segment may not be travelled at the level: it crosses a section segment away from its
// ends, or more than 3 of its middle and the four diagonal neighbours lie outside the section.
int segment_crosses_section(std::span<const Point> section, const Point& a, const Point& b);
// 1 when a tested ramp point lies outside the section: mode 1 points 1 to n - 2, mode 2 points 3 to n.
int ramp_outside_section(std::span<const Point> section, std::span<const Point> ramp, int mode);
// The largest z of the samples; -1.0e8 when there is none.
float max_sample_height(std::span<const Point> samples);
// The single point to visit from the segment a-b (1-based; 0 for none) and the leaving point q.
int nearest_single_point(const PieceData& piece, const Point& a, const Point& b, float r, Point& q);
// Machines at most one detour ring near the segment a-b at height z with the code.
void detour_ring(PieceRun& run, const Point& a, const Point& b, float z, int code);

// The open contour to machine after the last one (points s to e), and its distance; contour 0 when
// none qualifies.
struct NextOpen {
    int contour = 0;
    float distance = 0.0f;
};
NextOpen next_open_contour(const PieceData& piece, int s, int e);
// 1 when p lies closer than 0.75 d to the contour run from `from` to `to` in the direction.
int near_polyline(const PieceData& piece, int from, int to, int direction, const Point& p, float d);

}  // namespace zrough
