// The plunge roughing program: its start-up (parameters, part box, cutters, the stock model), the loop
// over the levels of the roughing toolpath, the end of the run and the interactive test mode.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "programs/plungemill/plunge_state.h"

namespace plunge {

// The offset rule for one cutter: corner radius rc and radius r (0: a ball of radius rc) offset by d
// give the offset pair and the height shift that goes with it. "offset impossible" when no radius is
// left.
void offset_tool(const float& rc, const float& r, const float& d, float& rc2, float& r2, float& shift);

// The x/y box of a toolpath result file's positions, separators left out; 99999 / -99999 when it
// has none. A file that cannot be opened, or a line that cannot be read, stops the program with its
// error report.
struct ResultBox {
    float xmin = 99999.0f, xmax = -99999.0f, ymin = 99999.0f, ymax = -99999.0f;
};
ResultBox read_result_box(std::string_view path);

// The grid margin: the largest overhang m of the toolpath box beyond the part box, m + 4R when it is
// positive, else 4R. part = xmin, xmax, ymin, ymax (zmin, zmax).
float grid_margin(const ResultBox& res, const float* part, float radius);

// Raises the stock sections $TMP/brx.res and $TMP/bry.res into the z-buffer through frame slot 3;
// the highest section height plus 2. A file that is missing, a record shorter than its point or a
// point that is not a finite coordinate, a stream cut without its end, or more than 1,000,000 points
// in a section stop the program naming the file and the record.
float stock_from_sections(PlungeState& state);

// One position line of a toolpath result file: x, y and z, then a move code of -1001 to -1004,
// and nothing more on the line.
struct Position {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::int32_t code = 0;
};
// The next position of the open toolpath on the unit (blank lines passed over); false at the end of
// the file. A line that holds anything else (a line cut short, a value that is not a finite
// coordinate below 99990 but in a separator, a move code of no move) stops the program naming the
// file and the line; line counts the lines read so far (the header is line 1).
bool read_position(int unit, std::string_view name, int& line, Position& position);

// The next level of the open toolpath on the unit into points and codes (from 0); its point count,
// 0 at the end of the input. Leading separators are skipped; a separator after a point ends the level.
// A position that cannot be read (read_position) or more than 1,000,000 points stop the program with
// the error report.
int lecture_niveau(int unit, std::string_view name, int& line, std::vector<calc::Point>& points,
                   std::vector<int>& codes);

// The interactive test loop on the console, until an x above 99998 (or the end of the input).
void test_mode(PlungeState& state);

// The whole program, from the run marker to its removal.
void run();

}  // namespace plunge
