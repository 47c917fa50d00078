// The view rectangle of a tool's view file (.mul).
#pragma once

namespace plunge {

// Lines 1 to 9 of the view file are skipped; line 10 begins with x min and x max, line 11 with y min
// and y max, read free-form, in the work zone's unit: multiplied by the zone scale when all four were
// read. A file that cannot be opened leaves the values as they were; a line that cannot be read (or
// holds a value that is not finite) leaves it and the lines after it as they were, and nothing scaled.
void read_view_rect(const int& tool, float& xmin, float& xmax, float& ymin, float& ymax);

}  // namespace plunge
