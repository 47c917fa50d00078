// Ordering and optimisation routines of the roughing run: the ramp entry along a closed pocket
// contour, and the readers of the part base's faces and values.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "calc/lib/points.h"

namespace calc {

// Writes the ramp file (records x, y, z): the ramp from the top down to the entry point, climbing
// against the direction (1 or -1) of the contour stretch first..last (0-based, both included) at the
// angle in degrees, then the contour at -99999.0 from the entry point round to it again.
void write_ramp_entry(int direction, float angle, std::span<const Point> contour, int first, int last,
                      const Point& entry, float top_z, float level_z,
                      const std::string& file = "$TMP/first.tmp");

// One face of base.res.
struct BaseFace {
    Point normal;         // as stored
    Contour points;       // its points; x above 90000 is a separator
};
// Reads the face that starts at the position and moves the position past it.
BaseFace read_face(int& position);
// Value j of base.res (from 1) of the run's part base; 0 when it cannot be read.
float base_value(int position);
// The value truncated towards zero.
int base_value_int(int position);

}  // namespace calc
