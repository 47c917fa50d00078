// The curve machining program `curvemill`: its run (`curvemill_main`: preparation, joining passes,
// point insertion), the parameter values its phases read, and the record lines of its working files.
//
// Working text files ($TMP/iso2.dat, iso1.dat, piece.dat): one record per line, "x y z code", read
// free-form; a separator is 99999.0 in x, y and z with code 0 (readers take x above a limit of
// their own). Unformatted working files ($TMP/iso4.tmp, essai.tmp, essai.dat, the limit file .bin):
// records of three 4-byte reals x, y, z.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calc/lib/points.h"
#include "zonefiles/outildat.h"

namespace curvemill {

using calc::Point;

inline constexpr int kProgramValues = 100;  // values of the parameter file this program uses

// The parameter values of a phase: $TMP/outil.par, scaled, value i at index i - 1.
struct RunValues {
    tvk::ParArray par;
    float v(int i) const { return par.values[static_cast<std::size_t>(i - 1)]; }
    int tool() const { return static_cast<int>(v(2)); }
    int type() const { return static_cast<int>(v(28)); }
    // Value 4, or value 3 when value 4 is 0, plus value 10.
    float effective_radius() const { return (v(4) != 0.0f ? v(4) : v(3)) + v(10); }
};
// Reads $TMP/outil.par for a phase: value 1 of 0 (also a missing file) stops with "rdata(1)=0 in
// curvemill"; a value that is not finite, or a toolpath number below 1, stops naming the line.
RunValues read_run_values();
// Sets the values (index, value) in $TMP/outil.par as it stands, every other line kept.
void update_run_values(std::span<const std::pair<int, float>> values);

// What the type code (value 28) selects.
inline bool clipped_type(int t) { return t == 710 || t == 730; }
inline bool result_type(int t) { return t < 720; }
inline bool insertion_skipped(int t) { return (t >= 710 && t < 719) || (t >= 740 && t < 750); }

// A record of the working text files.
struct Record {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    int code = 0;
    Point point() const { return {x, y, z}; }
    friend bool operator==(const Record&, const Record&) = default;
};
inline constexpr Record kSeparatorRecord{calc::kNoValue, calc::kNoValue, calc::kNoValue, 0};

// Every record of a working text file; a line that does not hold four finite numbers stops the
// program naming the file and the line. missing is set (and nothing read) when the file does not open.
std::vector<Record> read_records(std::string_view name, bool* missing = nullptr);
// Creates the file and writes the records with the result writer's record form.
void write_records(std::string_view name, std::span<const Record> records);

// Deletes a working file when it is there.
void delete_work_file(std::string_view name);

// Unformatted files of three reals a record; a record that cannot be read or holds a value that is
// not finite stops the program naming the file and the record.
std::vector<Point> read_point_records(std::string_view name);
void write_point_records(std::string_view name, std::span<const Point> points);

// The message to the error report, then the program stop; the run marker stays.
[[noreturn]] void stop_curvemill(std::string_view message);
[[noreturn]] void stop_curvemill(std::string_view message, std::string_view routine);

// Facts one phase of the run leaves for the next.
struct RunState {
    float clearance = 0.0f;      // the tool clearance the preparation stored
    bool clearance_set = false;  // the preparation computed it
    bool piece_written = false;  // the passes of this run wrote $TMP/piece.dat
};
RunState& run_state();
void reset_run_state();

// The program's main sequence (the chain protocol around preparation, passes and insertion).
void curvemill_main();

}  // namespace curvemill
