// Points and point lists of the computation programs.
#pragma once

#include <vector>

namespace calc {

// A point of the plane or of space (also used as a vector); plane routines ignore z.
struct Point {
    float x = 0.0f;  // abscissa; above 99990.0 marks a separator
    float y = 0.0f;  // ordinate
    float z = 0.0f;  // height; 0.0 for plane points
    friend bool operator==(const Point&, const Point&) = default;
};

// A point list: one or more contours one after another. A closed contour repeats its first point as its
// last; contours in one list are ended by separator points.
using Contour = std::vector<Point>;

// A coordinate that marks "no value" in a result, and the coordinates of a separator point.
inline constexpr float kNoValue = 99999.0f;
inline constexpr Point kNoPoint{kNoValue, kNoValue, kNoValue};
// The separator, or no point, of a plane list (z = 0).
inline constexpr Point kNoPlanePoint{kNoValue, kNoValue, 0.0f};

// "routines recognise a separator by its x: above 99990.0"
inline constexpr float kSeparatorLimit = 99990.0f;
inline constexpr bool is_separator(float x) { return x > kSeparatorLimit; }
inline constexpr bool is_separator(const Point& p) { return is_separator(p.x); }

// The z of a pass-file record at the level height; "a record whose z is -99990 or less is a cutting
// point at the level height".
inline constexpr float kLevelMark = -kNoValue;
inline constexpr bool is_level_mark(float z) { return z <= -kSeparatorLimit; }

}  // namespace calc
