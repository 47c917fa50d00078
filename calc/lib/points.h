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

// "routines recognise a separator by its x: above 99990.0"
inline bool is_separator(const Point& p) { return p.x > 99990.0f; }

}  // namespace calc
