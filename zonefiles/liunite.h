// The work zone's length unit (1 millimetre, 2 inch) from TVKUNITS, worked out once per process.
#pragma once

namespace tvk {

// The unit code: 2 when TVKUNITS expands to exactly "inch" (trailing blanks aside), else 1.
void unit_code(int& unit);
// Inches per millimetre for unit 2, else 1.
float unit_factor(int unit);
// 2 for 2, else 1.
int unit_code_valid(int unit);

// Forgets the unit, so that the next use works it out again (tests).
void reset_units();

}  // namespace tvk
