// Parameter files of the toolpath operations: 140 values, one line each, with comments from the
// texte table. By name or toolpath number the file is read and written raw; the "scaled" forms apply
// the work zone's scale and gap. Every operation gives 0 or a negative result code, and on failure
// also sets value 1 to 0, the sign callers take for "no usable parameter file".
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tvk {

inline constexpr int kParCount = 140;     // values of a parameter file
inline constexpr int kParTextWidth = 80;  // text slot width of the work-zone manager

// What a value holds.
enum ParKind : int {
    kParPlain = 0,   // a plain number
    kParLength = 1,  // a length in the zone's unit, scaled by the zone scale
    kParText = 2,    // a text; the value itself stays 0
};

// The kind of value i (1 to 140), and the texte entry of its comment (0: none).
int par_kind(int i);
int par_comment(int i);

// The 140 values of a parameter file and the texts of its text values; value i at index i - 1.
struct ParArray {
    std::array<float, kParCount> values{};       // the values
    std::array<std::string, kParCount> texts{};  // texts of the kind-2 values, without trailing blanks
};

// By file name (trailing blanks of the name ignored). Writing sets value 44 of the caller's array to
// 3.0; the file is written under a temporary name and renamed over the old one, so a failed write
// leaves the old file. A file of fewer than 140 lines, or a line that does not hold its number, is an
// error; what was read before stays in the array.
int read_par_file(std::string_view name, ParArray& par);
int write_par_file(std::string_view name, ParArray& par);
// By toolpath number: outil<n>.par in the work-zone directory, $TMP/outil.par for 0.
int read_par_number(int n, ParArray& par);
int write_par_number(int n, ParArray& par);

// With the work zone's scale s and gap g: par_scale adds g to value 10, then, when s is not 1,
// multiplies every length (value 10 included) by s; par_unscale takes g s from value 10, then
// divides every length by s. So a value 10 of f in the file reads as (f + g) s and writes back as f.
void par_scale(ParArray& par);
void par_unscale(ParArray& par);
// read_par_number, then par_scale.
int read_par_number_scaled(int n, ParArray& par);
// par_unscale on the caller's array (it keeps the unscaled values), then write_par_number.
int write_par_number_unscaled(int n, ParArray& par);
// The scratch file $TMP/outil.par, scaled: what the computation programs read.
int read_par_scaled(ParArray& par);
// Writes a copy of the array unscaled to $TMP/outil.par; the caller's array stays as it is.
int write_par_scratch(const ParArray& par);

// The line formats on an open stream of the stream table.
int par_read_lines(int stream, ParArray& par);
int par_write_lines(int stream, ParArray& par);

// Every value 0, every text empty.
void par_clear(ParArray& par);
// 140 values, text slots of 80 characters.
void par_file_dims(int& count, int& width);

}  // namespace tvk
