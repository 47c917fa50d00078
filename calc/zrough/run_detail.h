// Pieces of the roughing run that the tests reach without a whole run.
#pragma once

#include <array>
#include <cstdint>

namespace zrough::detail {

// The settings a run derives from its parameter array and its options.
struct DerivedSettings {
    bool variant_205 = false;      // value 28 within 0.01 of 205
    bool pocket_mode = false;      // value 27 is 3
    int min_closed_points = 4;     // points of the smallest closed contour
    float collapse_step = 0.0f;    // value 7; 9999 in variant 205
    int tool_number = 0;           // value 2, truncated
    float tool_size = 0.0f;        // the larger of value 3 + value 10 and 0.2
    float reach = 0.0f;            // value 10 + the larger of values 3 and 4
    float radius_gap = 0.0f;       // |value 4 - value 3|
    float small_size = 0.0f;       // rings within it collapse to points
    float approach_height = 0.0f;  // value 20
    float safe_base = 0.0f;        // the larger of value 18 and twice value 3
    float ramp_angle = 0.0f;       // value 42: 90 below 0.05, 45 above 45 and below 90
    float ramp_rise = 0.0f;        // value 56
    float skip_size = 0.0f;        // value 58
    float entry_size = 0.0f;       // half of value 59 when positive, else half of value 58
    int direction_mode = 0;        // |value 34|, truncated
    bool stock_mode = false;       // passes go through zone work files
};

// The settings of the values (value i at index i - 1), which the rules may change (values 27 and 42).
DerivedSettings derive_settings(std::array<float, 140>& values, bool sorted_ordering);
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
