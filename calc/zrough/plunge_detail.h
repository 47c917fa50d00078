// The plunge-point report without its files, for the run and the tests.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zrough::detail {

// One point of the plunge-point list.
struct PlungePoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;  // position, in the calculation frame
    int kind = 0;                         // 0 zone plunge point, 1 drill point inside, 2 outside
};

// One plunge-point record of the information file.
struct PlungeRecord {
    int type = 0;                          // 3 drill outside, 2 drill inside, 1 zone plunge point
    float x = 0.0f, y = 0.0f;              // position
    float zmax = 0.0f, zmin = 0.0f;        // highest and lowest level that used it
};

// What the report writes.
struct PlungeReport {
    std::vector<std::string> lines;       // journal lines
    std::vector<std::string> notes;       // text lines of the information file
    std::vector<std::size_t> note_at;     // note i goes before records[note_at[i]]: each heads its groups
    std::vector<PlungeRecord> records;    // plunge-point records
};

// The three headings of the report: drill points outside, points inside, the starred note.
struct PlungeTexts {
    std::string outside, inside, starred;
};

// The report of the points; the caller has cut the list to its first 2000 points.
PlungeReport plunge_report(std::span<const PlungePoint> points, float unit_factor, const PlungeTexts& texts);

}  // namespace zrough::detail
