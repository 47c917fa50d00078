// A box of the plane, grown by points, of the computation programs.
#pragma once

#include <algorithm>
#include <limits>

#include "calc/lib/points.h"

namespace calc {

// A box of plane points. Empty (no point added) it is inverted infinite: xmin above xmax, so that the
// first point added sets every side, and an empty box meets and holds nothing.
struct Box {
    float xmin = std::numeric_limits<float>::infinity();   // lower x
    float xmax = -std::numeric_limits<float>::infinity();  // upper x
    float ymin = std::numeric_limits<float>::infinity();   // lower y
    float ymax = -std::numeric_limits<float>::infinity();  // upper y

    bool empty() const { return !(xmin <= xmax) || !(ymin <= ymax); }
    void add(const Point& p) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    void add(const Box& b) {
        xmin = std::min(xmin, b.xmin), xmax = std::max(xmax, b.xmax);
        ymin = std::min(ymin, b.ymin), ymax = std::max(ymax, b.ymax);
    }
    // The box moved out by d on every side.
    Box grown(float d) const { return {xmin - d, xmax + d, ymin - d, ymax + d}; }
    // Whether the boxes share a point (edges included).
    bool meets(const Box& b) const { return !(xmax < b.xmin || xmin > b.xmax || ymax < b.ymin || ymin > b.ymax); }
    bool contains(const Point& p) const { return xmin <= p.x && p.x <= xmax && ymin <= p.y && p.y <= ymax; }
};

}  // namespace calc
