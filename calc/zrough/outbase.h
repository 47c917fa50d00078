// How high the tool's reference point must be, at a point or along a segment in x and y, to keep clear
// of the part base. The tool is a tube of radius R' round a horizontal circle of radius q2 (q2 may be
// 0); the contacts are the faces offset by the tube and spheres sampled along the faces' edges.
// A height below -90000 means that nothing of the part base lies under the tool; a query that could
// not be answered is "unknown", which is not the same.
#pragma once

#include <optional>
#include <string>

#include "calc/lib/points.h"

namespace calc {

// Sets R (the tool's radius with its allowance) and q2 (at least 0), and loads the tool's view file
// outil<n>.mul as the calculation frame with the zone scale of the part base.
void part_heights_init(float r, float q2, int tool_number);
// The height at (x, y) for the tube radius R + offset; none when the query overflowed.
std::optional<float> height_at_point(float x, float y, float offset);
// The profile (x, y, height) along p1 -> p2 sampled about every step (0 becomes 1, in the caller's
// variable); none when a gathering overflowed.
std::optional<Contour> height_profile_along_segment(const Point& p1, const Point& p2, float offset, float& step);

// The highest height along a segment, heights below -90000 counting as the default height.
struct SegmentHeight {
    float height = 0.0f;  // the highest height; the default height when the profile is unknown
    bool known = true;    // false when the profile could not be made
};
SegmentHeight max_height_along_segment(const Point& p1, const Point& p2, float default_height, float offset,
                                       float& step);

// Profile post-processing: heights below -90000 become the default height; then the profile is raised
// to its last (or lower) end height. True when it was changed through to the end.
bool raise_profile_to_end(float default_height, Contour& profile, int exchange);
bool raise_profile_to_lower_end(float default_height, Contour& profile, int exchange);

// Writes every active entry's offset faces to outil900.res in the current directory on the stream.
void dump_offset_faces(int stream, float r, float q2);

// Forgets R, q2 and the lists (tests).
void reset_part_heights();

}  // namespace calc
