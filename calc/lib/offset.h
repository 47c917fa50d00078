// Contour offset engine: closed plane contours moved sideways by a distance, the way a tool centre
// follows the walls of a pocket (inwards from a counter-clockwise outer contour, outwards from the
// clockwise contours of its islands), with round corners where a contour turns away, the loops of the
// move removed and the moved contours merged.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "calc/lib/points.h"

namespace calc {

// Outcome of an offset.
enum OffsetStatus : int {
    kOffsetOk = 0,           // the result is valid
    kOffsetCapacity = 1,     // a working capacity was exceeded
    kOffsetOpen = 2,         // an input contour is open by 0.2 or more
    kOffsetNotFound = 3,     // no offset found within a growth of 1
    kOffsetMergeFailed = 4,  // the merge failed also on the retry
};

// Offset contours: closed contours, each ended by a separator point (99999.0, 99999.0).
struct OffsetResult {
    Contour points;           // not to be used unless status is kOffsetOk
    int status = kOffsetOk;   // an OffsetStatus
};

// Clearance of a segment from a contour.
struct SegmentClearance {
    bool clear = true;              // no contour point or crossing within the band round the segment
    float smallest_angle = 100.0f;  // smallest angle between the segment and the contour's segments
};

// The merged contours of a set of closed pieces.
struct MergedContours {
    Contour points;                  // closed contours, each ended by a separator
    bool failed = false;             // a chain could not be continued or closed
    bool capacity_exceeded = false;  // more than 5000 pieces after the cuts
};

// The contour list offset by d to the left of each contour.
OffsetResult offset_contours(float d, std::span<const Point> list);
// One contour offset by d to its left, with its loops removed; orientation is the contour's turning
// sense (1 counter-clockwise, -1 clockwise). Nothing for d <= 0.
OffsetResult offset_contour(int orientation, float d, std::span<const Point> contour);
// The first point of the contour found closer to p than d less 1.2 tolerances.
std::optional<Point> point_near_contour(float tolerance, std::span<const Point> contour, const Point& p,
                                        float d);
// Whether the band of half-width d - 0.02 round ab is free of the contour.
SegmentClearance segment_clear_of_contour(float d, std::span<const Point> contour, const Point& a,
                                          const Point& b);
// Whether point k (from 0) of the list returns within 0.05 onto one of the window's segments before it.
bool recent_loop_check(int window, std::span<const Point> list, std::size_t k);
// Closed pieces combined: cut at their crossings, the parts that bound the region kept and chained.
MergedContours merge_offset_contours(std::span<const Contour> pieces);
// The points sorted by their distance from the reference, nearest first; equal distances keep their order.
void sort_by_distance(const Point& reference, std::span<Point> points);
// The list simplified to 0.2 in the plane.
Contour simplify_contour_flat(std::span<const Point> list);
// Midpoint of the longest segment (by |dx| + |dy|) between positions start and end (from 0); a later
// segment also wins within 0.01 of the longest so far.
Point longest_segment_midpoint(std::size_t end, std::size_t start, std::span<const Point> list);

}  // namespace calc
