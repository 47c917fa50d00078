// The plunge roughing program run as a process: a directory with its installation, work zone and
// temporary directory, the files the program reads (parameter file, view file, part base with a box,
// a roughing toolpath, stock sections), and readers of what it writes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testkit/calcrun.h"
#include "testkit/runprog.h"
#include "testkit/testkit.h"

namespace testkit {

// One line of a toolpath result file to write.
struct PlungeMove {
    float x, y, z;
    int code;
};

// A synthetic z-level roughing toolpath with the moves the roughing program writes: per level, per
// rectangle loop, a rapid up to the safe height, a rapid across, a rapid down, a vertical approach, the
// cuts around the loop, and a separator after the level (none in stock mode).
struct RoughLevel {
    float z = 0.0f;
    // Closed loops: rectangles x0, x1, y0, y1, cut around from (x0, y0) at points every `spacing`.
    struct Loop {
        float x0, x1, y0, y1;
    };
    std::vector<Loop> loops;
};
std::vector<PlungeMove> synthetic_rough_moves(const std::vector<RoughLevel>& levels, float safe_z, float spacing,
                                              bool stock_mode = false);

// <dir>/install, <dir>/zone (TVKZONE) and <dir>/tmp (TVKTMPDIR); the program runs in <dir>/run.
class PlungeZone {
public:
    PlungeZone();
    std::string zone(const std::string& name) const { return dir_.file("zone/" + name); }
    std::string tmp(const std::string& name) const { return dir_.file("tmp/" + name); }
    std::string cwd(const std::string& name) const { return dir_.file("run/" + name); }

    // $TMP/outil.par with the values given (value 2, the tool number, defaults to 7).
    void write_parameters(const std::map<int, float>& values) const;
    // A part base whose box is the two corners.
    void write_part_box(float x0, float x1, float y0, float y1, float z0, float z1) const;
    // The tool's roughing result outil<tool>.res.
    void write_rough_result(const std::vector<PlungeMove>& moves, float header_real = 5.0f, int header_int = 0,
                            int tool = 7) const;
    // Stock sections into $TMP/brx.res and $TMP/bry.res (with the marker $TVKZONE/brutx.bin): each
    // section a polyline, ended by the 99999 record.
    void write_stock_sections(const std::vector<std::vector<PlungeMove>>& x_sections,
                              const std::vector<std::vector<PlungeMove>>& y_sections) const;

    // `input`: the console lines of the test mode.
    ProgramResult run(const std::vector<std::string>& args = {}, const std::string& input = {}) const;
    // $TVKZONE/plungemill.res.
    ResultFile result() const { return read_result_file(zone("plungemill.res")); }

private:
    TempDir dir_;
};

// Z-buffer sections as the debug output writes them ("avant.res", "apres.res"): lines of x, y, z and
// a code; separators left out. Throws std::runtime_error when the file is missing or a line is broken.
std::vector<PlungeMove> read_section_lines(const std::string& path);

// The number a console line "<label> <n>" of the output gives; no value when there is none.
std::optional<long> console_count(const std::string& output, const std::string& label);

}  // namespace testkit
