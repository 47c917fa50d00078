// The level section and the contours of one piece of the roughing run: the names of the per-level,
// per-piece and per-zone work files, reading niv<L>.tmp and pm<L>.<P>, and the classification of every
// contour (closed or open, on the section, collapsed to a single point, short, detour). File layouts:
// see piece.cpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calc/lib/points.h"
#include "calc/zrough/settings.h"

namespace zrough {

using calc::Point;

// Table sizes of one piece.
inline constexpr int kMaxSectionPoints = 5000;
inline constexpr int kMaxPiecePoints = 50000;
inline constexpr int kMaxContours = 1000;
inline constexpr int kMaxSinglePoints = 500;
inline constexpr int kMaxContourPoints = 5000;

// "$TMP/niv<L>.tmp" for levels 1 to 999, "$TMP/zone<Z>.tmp" for zones 1 to 999, "$TMP/pm<L>.<P>" for
// pieces 1 to 99; no value for a number out of range.
std::optional<std::string> level_file_name(int level);
std::optional<std::string> zone_file_name(int zone);
std::optional<std::string> piece_file_name(int level, int piece);

// One entry of the contour table. Points are numbered from 1 in reading order.
struct ContourEntry {
    int end = 0;      // number of the last point; the contour runs from the previous end + 1
    int closed = 0;   // 1 when the last point repeats the first
    int contact = 0;  // 1 when it runs on the section where no reference point lies (pocket mode)
    int done = 0;     // 1 when it needs no pass of its own any more
    int detour = 0;   // -1 for a ring machined only by a detour from a pass that comes near it
};

// A point machined by a short excursion from a pass.
struct SinglePoint {
    float x = 0.0f;
    float y = 0.0f;
    int visited = 0;  // 1 once an excursion went there
};

// The piece data of the current record.
struct PieceData {
    std::vector<Point> points;            // piece_points; point i is points[i - 1]
    std::vector<ContourEntry> contours;   // contour_table; contour k is contours[k - 1]
    std::vector<SinglePoint> singles;     // single_points
    int mark = 0;                         // the plunge variant: the first closed contour, whose ring is reversed
    float xmin = 1.0e7f, ymin = 1.0e7f;   // box of every point read (grows the zone box in stock mode)
    float xmax = -1.0e7f, ymax = -1.0e7f;

    // Numbers from 1, checked: a number past the tables throws rather than reading past them.
    int count() const { return static_cast<int>(contours.size()); }
    const Point& p(int i) const { return points.at(static_cast<std::size_t>(i - 1)); }
    Point& p(int i) { return points.at(static_cast<std::size_t>(i - 1)); }
    ContourEntry& c(int k) { return contours.at(static_cast<std::size_t>(k - 1)); }
    const ContourEntry& c(int k) const { return contours.at(static_cast<std::size_t>(k - 1)); }
    int first(int k) const { return k == 1 ? 1 : c(k - 1).end + 1; }  // first point of contour k
    int last(int k) const { return c(k).end; }
    void add_single(float x, float y);  // stops the run on the 501st
};

// Reads the level section: false when the file cannot be opened. More than 5000 points stop the run.
bool read_level_section(int level, std::vector<Point>& section);

enum class PieceStatus {
    missing,  // the piece file could not be opened
    empty,    // no points or no contours
    skipped,  // every contour fits within the skip size
    ready,    // to be machined
};

// Reads, classifies and deletes the piece file of (level, piece).
PieceStatus read_piece(int level, int piece, const RunSettings& rules, std::span<const Point> section,
                       std::span<const Point> references, PieceData& data);

// Box test of points s to e against radius w: -1 when a point lies farther than 0.9 w from the box
// centre, else 1 when both extents are below 2 w, else 0.
struct RingSize {
    int result = 0;
    float size = 0.0f;  // the larger box extent (0 at least)
    Point centre;       // middle of the box
};
RingSize ring_within_size(std::span<const Point> pts, int s, int e, float w);

// Centre and radius of the largest circle inside points s to e, checked against width w; radius 1.0e7
// when it does not fit.
struct SmallCircle {
    Point centre;
    float radius = 1.0e7f;
};
SmallCircle small_circle_centre(std::span<const Point> pts, int s, int e, float w);

// 1 when a point of s to e lies within t of the section, on a segment, with no reference point near.
int section_contact(std::span<const Point> references, std::span<const Point> section,
                    std::span<const Point> pts, int s, int e, float w, float t);

// 1 when s to e is one point, or no longer than w, or fits a box of w by w.
int is_short_contour(std::span<const Point> pts, int s, int e, float w);

// Stops the run when contour 1, or a later one, has more than 5000 points.
void check_contour_sizes(const PieceData& data);

}  // namespace zrough
