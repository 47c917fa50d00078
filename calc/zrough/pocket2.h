// The second pocketing method: a zigzag scan of a pocket with the ordering of its scan runs, a
// centre-line search over a grid of scan pieces, an oriented enclosing rectangle, and the nearest
// point of the part base.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "calc/lib/box.h"
#include "calc/lib/maths.h"
#include "calc/lib/points.h"

namespace zrough {

// Names of the method's work files.
inline constexpr const char* kPocketFile = "$TMP/pk.tmp";
inline constexpr const char* kScanRunFile = "$TMP/intsec.tmp";
inline constexpr const char* kOrderedRunFile = "$TMP/pm.tmp";

// Centre-line points of a pocket.
struct CentrePath {
    float step = 0.0f;       // the scan step used
    calc::Contour points;    // chains of midpoints, each ended by a separator (99999.0, 99999.0)
};

// A profile segment: heights z over abscissae x.
struct ProfileSegment {
    float x1 = 0.0f;  // first abscissa
    float z1 = 0.0f;  // its height
    float x2 = 0.0f;  // second abscissa
    float z2 = 0.0f;  // its height
};

// The nearest point of the part base.
struct BasePoint {
    float distance = 999999.0f;  // its distance; 999999.0 when no entry came within the radius
    int entry = 0;               // its entry of base.dim; 0 when none
    calc::Point point;           // the point, in the part's coordinates
};

// Zigzag scan of the pocket contours of $TMP/pk.tmp (deleted) into $TMP/intsec.tmp, then
// order_zigzag_runs into $TMP/pm.tmp. widen: widen the contours' box by the margin. axis 1 scans
// lines of constant x upwards, 2 lines of constant y downwards. Modes 2 and 4 alternate the run
// direction (direction: 1 along the line's coordinate, -1 against it on the first line). True when
// runs were made.
bool zigzag_pocket_scan(bool widen, float margin, int axis, int mode, float step, float run_limit, int direction,
                        float first_offset);
// Orders the runs of $TMP/intsec.tmp (deleted) into $TMP/pm.tmp.
void order_zigzag_runs(float step, float pocket_z, int mode, int axis, float run_limit);
// Centre line of the pocket list; its box is that of its first box_points points.
CentrePath pocket_centre_path(std::span<const calc::Point> list, std::size_t box_points, float radius);
// Stretches (point pairs) of the axis-parallel segment, extended by the margin, that lie farther than
// offset from every segment of the list.
calc::Contour clip_segment_by_contour(std::span<const calc::Point> list, const calc::Segment& s, float offset,
                                      float margin);
// Crossings of the line x = position (axis 1) or y = position (axis 2), from lo to hi along the line,
// with the list's segments, sorted along the line; none when they stay odd.
calc::Contour scan_line_crossings(std::span<const calc::Point> list, int axis, float position, float lo, float hi);
// Midpoints of the pieces on lines of constant x, then of constant y, chained; chains ended by
// separators.
calc::Contour chain_piece_midpoints(std::span<const calc::Segment> x_pieces, std::span<const calc::Segment> y_pieces,
                                    float step, float link_limit);
// Corners (counter-clockwise) of the smallest rectangle round the points; empty without points.
calc::Contour enclosing_rectangle(std::span<const calc::Point> list);
// Whether value lies within 5 margins of one of the intervals (start, end).
bool near_interval(std::span<const std::pair<float, float>> intervals, float value, float margin);
// The nearest point of the faces of the part-base entries whose box comes within the radius of p.
BasePoint nearest_base_point(const calc::Point& p, float radius);
// The nearest point of the face's segments that meet the box, when nearer than distance (updated).
void nearest_point_on_face(std::span<const calc::Point> face, const calc::Box& box, const calc::Point& p,
                           float& distance, calc::Point& nearest);
float distance_3d(const calc::Point& a, const calc::Point& b);
// The highest height of the profiles at x, and of the height given.
float highest_profile_height(std::span<const ProfileSegment> profiles, float x, float height);

}  // namespace zrough
