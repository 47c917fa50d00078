// Files of point sections and small point-table helpers.
//
// A section point file holds sequential records of three 4-byte reals x, y, z (binary record
// streams of the run-time units, or three numbers per line in the text form); a record whose x is
// above 99998 ends a section (written as 99999, 99999, 99999). Some files begin with one header record
// of a real and an integer. A value that is not finite is a fatal stop naming the file.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "programs/plungemill/point.h"

namespace plunge {

// Readers fill points 1, 2, ... of the table, which grows to hold them; n = the points of the section.
// An end record ends the section when a point was read and is skipped otherwise; end = 1 at the end of
// the file or on a read error.
void read_section(const int& unit, std::vector<Point>& table, int& n, int& end);
// Keeps a point only when its squared distance from the point kept before it exceeds 0.0001.
void read_section_filtered(const int& unit, std::vector<Point>& table, int& n, int& end);
// As filtered; tag = the integer part of the third value of the record that ended the section.
void read_section_tagged(const int& unit, std::vector<Point>& table, int& n, int& end, int& tag);
// As filtered, stored after the running number k (the last number used, 0 at first); k goes on.
void read_section_append(const int& unit, std::vector<Point>& table, int& n, int& k, int& end);
// As filtered, from a text unit.
void read_section_text(const int& unit, std::vector<Point>& table, int& n, int& end);
// Every section of a file with (or, raw, without) its header record; starts(s) = the first point of
// section s and starts(count + 1) the number after the last; count = the sections that hold points.
void read_sections_file(std::string_view name, std::vector<Point>& table, std::vector<int>& starts, int& count);
void read_sections_file_raw(std::string_view name, std::vector<Point>& table, std::vector<int>& starts, int& count);

// One record per point from i1 to i2, backwards when i2 < i1; write_section adds the end record.
void write_points(const int& unit, std::span<const Point> table, const int& i1, const int& i2);
void write_section(const int& unit, std::span<const Point> table, const int& i1, const int& i2);
// Into direct-access records r, r + 1, ...; r is advanced.
void write_points_direct(const int& unit, std::span<const Point> table, const int& i1, const int& i2, int& r);

void step_sign(const int& i1, const int& i2, int& s);  // -1 when i2 < i1, else 1
void code_class(const int& c, int& s);                  // 1 for 1 or 2, else 2
// Points i1 to i2 of S (backwards when i2 < i1) into D from number n on; D grows; n is advanced.
void copy_points(std::span<const Point> s, const int& i1, const int& i2, std::vector<Point>& d, int& n);
// directory + "/" + base + the number + the suffix (left out when blank); trailing blanks cut.
void section_file_name(std::string_view directory, std::string_view base, const int& number,
                       std::string_view suffix, std::string& name);
void polyline_length(std::span<const Point> table, const int& n, float& length);
// L(1) = 0, L(k + 1) = L(k) + the x/y length from point p + k - 1 to point p + k, up to point q + 1.
void cumulative_length_to(std::span<const Point> table, const int& p, const int& q, std::vector<float>& l);
// d(k) = the x/y distance from P to point i1 + k - 1.
void distances_xy_from(const Point& p, std::span<const Point> table, const int& i1, const int& i2,
                       std::vector<float>& d);
// Mode 2: a new file in place of the old; other modes: the existing file at its start, else -21.
// The name is used as it stands, without path search.
void open_unformatted(const int& unit, std::string_view name, const int& mode, int& status);
void z_range(std::span<const Point> table, const int& i1, const int& i2, float& zmin, float& zmax);
void set_z(std::span<Point> table, const int& n, const float& z);
// Keeps point 1 and every later point more than 0.01 (|dx| + |dy| + |dz|) from the last one kept.
void remove_close_points(std::span<Point> table, int& n);
// Expands both names along their path lists and moves the file; the expansion's status when a name
// cannot be expanded, -1 when the move fails (the source missing), else 0.
void rename_section_file(std::string_view from, std::string_view to, int& status);

}  // namespace plunge
