// Pieces of the roughing run that the tests reach without a whole run.
#pragma once

#include <array>
#include <cstdint>

#include "calc/zrough/settings.h"

namespace zrough::detail {

// The settings of the values (value i at index i - 1), which the rules may change (values 27 and 42);
// the safe height and the pass step are the run's, from the tool's clearance and the option file.
RunSettings derive_settings(std::array<float, 140>& values);
// Stops the run, naming the line of outil.par, on a value the run uses that is not finite or lies
// outside what it means (a tool number or mode outside its table, a radius of 0 or less, a negative
// clearance height).
void check_parameters(const std::array<float, 140>& values);
// The pass step: the option file's, at most 1.9 reach; the reach when that is not positive.
float pass_step_of(float option_step, float reach);

}  // namespace zrough::detail

#include <optional>
#include <string>
#include <vector>

#include "calc/lib/points.h"

namespace zrough::detail {

// The level heights of level.tmp.
struct LevelTable {
    std::vector<float> z = std::vector<float>(1000, 0.0f);  // level i at i - 1
    std::vector<bool> known = std::vector<bool>(1000, false);  // level i has a record
    int last_level = 0;                                      // number of the last record read
    float last_z = 0.0f;                                     // its height
};

// Readers of the run's input files; the required ones stop the run with their message when missing
// or corrupt.
std::vector<calc::Point> read_reference_points();           // $TMP/usict.tmp, (99999, 99999) without it
float read_option_step();                                   // value 4 of $TMP/opt02
std::vector<calc::Point> read_drill_points(int tool_number);  // outil<n>.per, at most 500
LevelTable read_level_table();                              // $TMP/level.tmp
std::vector<calc::Point> read_zone_plunge_points();         // $TMP/percage.tmp, zones 0 to 999

// The journal's summary lines 1 to 11, before the plunge-point report.
struct JournalFigures {
    float top = 0.0f, bottom = 0.0f, safe_z = 0.0f, level_step = 0.0f;  // the four values
    bool with_step = true;   // line 9: no level file outil<n>.niv
    float unit_factor = 1.0f;
};
std::vector<std::string> journal_summary(const JournalFigures& f);

}  // namespace zrough::detail
