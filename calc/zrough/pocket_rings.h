// The closed rings of a piece, machined one after another from an entry point: each ring is written to
// the pass file (as a loop, or after a ramp) and copied to the output with visits to the single points
// and detour rings near it.
#pragma once

#include <span>

#include "calc/zrough/passes.h"

namespace zrough {

// Where and how the rings of a piece are entered.
struct RingEntry {
    Point entry = calc::kNoPlanePoint;  // entry point; x 99999 when none
    float zt = 0.0f;                        // start height of the ramps
    int entry_from_open = 0;                // the entry point comes from the open contours just cut
};

// Machines every ring of the piece that is not done.
void rough_piece(PieceRun& run, const RingEntry& entry);

// The point of ring k nearest to a and its distance; with `write`, the ring as a closed loop from
// there into the pass file, in the direction q (0 forward; else q times the ring's own turn, reversed
// when a lies outside the ring).
struct RingPoint {
    float distance = 0.0f;
    Point nearest;
};
RingPoint write_ring_file(bool write, int q, const PieceData& piece, int k, const Point& a);

// A ramp descending dz along the ring (its points, closed) from its point nearest to `last` at
// `angle` degrees, then the whole ring at the level, into the pass file.
void write_ring_ramp(std::span<const Point> ring, float dz, float angle, const Point& last, float z);

// Visits of the single points near the pass in the pass file (at most 100).
struct Visit {
    Point start;    // pass vertex where the visit starts
    Point leave;    // leaving point on the pass
    int single = 0; // single point (1-based); 0 once made
};
std::vector<Visit> build_visit_list(PieceData& piece, std::span<const Point> pass, float pass_step);
// The visit to make at p (1-based), 0 for none.
int find_visit(std::span<const Visit> visits, const Point& p);

}  // namespace zrough
