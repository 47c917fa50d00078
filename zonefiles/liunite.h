// The work zone's length unit (1 millimetre, 2 inch, from TVKUNITS) and scale (the zone
// description's EC), both worked out once per process, and the gap kept as text line 31 of the
// zone description, read at every use.
#pragma once

namespace tvk {

// The unit code and the zone scale.
void read_units(int& unit, float& scale);
// The unit code: 2 when TVKUNITS expands to exactly "inch" (trailing blanks aside), else 1.
void unit_code(int& unit);
// The zone scale: the zone description's, or 1.0 when it has none above 0.
void zone_scale(float& scale);
// Inches per millimetre for unit 2, else 1.
float unit_factor(int unit);
// 2 for 2, else 1.
int unit_code_valid(int unit);
// The unit factor of the zone's unit divided by the zone scale.
void unit_factor_per_scale(float& factor);

// The gap: the first number of zone text line 31, 0 when there is no such line.
void read_gap(float& gap);
// Writes line 31 as "(f10.3,a20)" with the gap and "   gap", over the line found or as a new one;
// 0, or the zone description's failure code.
int write_gap(float gap);

// Forgets the unit and the scale, so that the next use works them out again (tests).
void reset_units();

}  // namespace tvk
