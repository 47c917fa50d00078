// The entity file reader `srflire`: entities of a text file (a header line "n m type value", then
// the data lines of the type) into the reader's curve buffer or blocks of the store.
//
// Values are read in free form: each request starts on a new line, takes the values it needs from it
// and the following lines, and skips the rest of its last line. Data lines by type:
//   2      n lines x y (at most 15000)           buffer polyline, z 0, reduced within 0.0001
//   22     n lines x y z (at most 15000)         buffer polyline, reduced within 0.001, then type 1
//   1 4 6  n lines x y z (at most 21)            buffer control points (double precision)
//   5      u0 u1, then n lines x y z             buffer control points and range
//   9      n lines x y z w; p; rational flag; u0 u1; a skipped line; k; k knot lines (none when
//          k is 0); a skipped line                buffer NURBS (n and k at most 10000, p at most 29)
//   14     u0 u1; r; cx cy cz; three rows of the placement matrix; tx ty tz   store arc + placement
//   27     u0 u1; x1 y1 z1; x2 y2 z2              store line
//   15     n complete entities                    store composite (arcs, lines, one buffer curve)
//   13     an integer; an integer; u0 u1; curve 1; u0 u1; curve 2          store ruled surface
//   11     two reals; axis point; axis direction; point of angle 0; profile curve   store surface
// A buffer curve's reference is minus its type (-1 for type 22).
#pragma once

#include <span>
#include <vector>

#include "foundation/unitio.h"
#include "programs/curvemill/srfeval.h"
#include "programs/curvemill/store.h"

namespace curvemill {

// Line requests. The reads stop the program on any failure, showing the line ("liints", "lirels").
void liints(int unit, std::span<int> values);
void lirels(int unit, std::span<float> values);
void lirels(int unit, std::span<double> values);
// Reads the items starting on a new line: 0, tvk::kUnitEnd at the end of the file, else
// tvk::kUnitError (a real that is not finite included).
int read_line_values(int unit, std::span<const tvk::ReadItem> items);
template <typename T>
int read_items(int unit, std::span<T> values) {
    std::vector<tvk::ReadItem> items;
    for (T& v : values) items.emplace_back(&v);
    return read_line_values(unit, items);
}
// Shows the line a read failed on: " line=[...]", with the file "file \"...\" line=[...]".
void show_failed_line(int unit, bool with_file);
// Before a header: skips blank lines and steps back to the first other one; tvk::kUnitEnd at the
// end of the file, which is no failure there.
int at_header(int unit);
// Skips lines whose first character is "#" and steps back to the first other one.
void skip_comment_lines(int unit);

// How the NURBS reader treats its knots.
struct NurbsRules {
    // The sampler's scale flag, set before every curve: in this program ranges are never stretched.
    // Off, ranges shorter than 10 or 100 are stretched by 100 or 10.
    bool no_stretch = true;
    bool never_clamp = false;  // "?CFG/nurbsopt.dat" exists: knots are never end-clamped
    bool swapped = false;      // the first value of a control point is y
};

// The data readers of the buffer curves, into the caller's buffers; the polyline readers give the
// kept count.
int litype2(int unit, int n, std::vector<Point>& points);
int litp22(int unit, int n, std::vector<Point>& points);
void litpcp(int unit, int n, CurveBuffer& buffer);
void litp05(int unit, int n, CurveBuffer& buffer);
void litp09(int unit, int n, Nurbs& nurbs, const NurbsRules& rules);
// Keeps the points a chord within the tolerance cannot replace, at most 20 points apart.
void reduce_polyline(std::vector<Point>& points, float tolerance);

// A curve-file record header: end 1 at the end of the file; n and m of 0 read as 1, type 1 with
// m other than 1 as type 2. A bad header stops the run with the error report.
int li15(int unit, int& n, int& m, int& type, float& value);

class EntityReader {
public:
    EntityReader(Store& store, CurveBuffer& buffer, NurbsRules rules = {}) : store_(store), buffer_(buffer), rules_(rules) {}

    // Header line: 1 at the end of the file (blank lines before it skipped), else 0.
    int litete(int unit, int& n, int& m, int& type, float& value);
    int licrba(int unit);                                        // a whole curve: its reference
    int licorb(int unit, int n, int m, int type, float value);   // the data of a non-composite curve
    int liccmp(int unit, int n, float value);                    // a composite: its address
    int lisrfa(int unit, int type, float value);                 // a surface: its address

    Store& store() { return store_; }
    CurveBuffer& buffer() { return buffer_; }

private:
    int store_curve_reference(int referrer, int ref) const;
    void read_cells(int unit, int first, int count);  // count (at most 3) reals of a line into cells
    Store& store_;
    CurveBuffer& buffer_;
    NurbsRules rules_;
};

// The program's curve buffer and its reset (tests).
CurveBuffer& reader_buffer();
void reset_reader_buffer();

}  // namespace curvemill
