// HP-GL drawings: the reader of plot-file commands, and the path output that draws a plot file into
// a cell of a PostScript page, its coordinates normalised to the unit square by the window that the
// file's IP and IW commands give.
#pragma once

#include <cstdio>
#include <string>

// The mnemonics the reader knows; 0 for any other.
enum : int {
    HPGL_PU = 1, HPGL_PD, HPGL_PA, HPGL_IN, HPGL_SP, HPGL_VS, HPGL_IP,
    HPGL_LT, HPGL_IW, HPGL_AF, HPGL_NR, HPGL_FT, HPGL_PM, HPGL_FP,
};

inline constexpr int kHpglArguments = 5;

// One command: 0, 1 at the end of the file before a command, -1 for an error (printed on the
// standard error stream).
int hpgl_read_command(std::FILE* file, int& code, int& count, float arguments[kHpglArguments]);
// The next significant character (the pushed-back one first); 0 at the end of the file.
int hpgl_next_char(std::FILE* file);
// Skips blanks, control characters and bytes above the 7-bit range: the next other, or EOF.
int hpgl_skip(std::FILE* file);

// Applies one command to the path: PU and PD set the pen, PA moves or draws to its first point.
int hpgl_draw_command(std::FILE* output, int code, int count, const float* arguments);
// Draws the plot file into the output, between the cell operators that the caller writes. The two
// factors are the cell's proportions, which the normalised drawing does not use.
int ps_draw_hpgl(float horizontal, float vertical, std::FILE* file, std::FILE* output);

// Path tokens, after a blank or, past 128 characters, a line feed; nonzero when the write failed.
int ps_path_token(std::FILE* output, const std::string& text);
// A point of the plot in the unit square of the window.
void ps_moveto(std::FILE* output, float x, float y);
void ps_lineto(std::FILE* output, float x, float y);
// The window from a box (xmin, ymin, xmax, ymax); a box with its minimum above its maximum is empty.
void hpgl_set_window(const float box[4]);

// The pen, kept from one drawing to the next and shared with the viewport layer.
bool hpgl_pen_down();
void hpgl_set_pen_down(bool down);
// The path output's line starts anew (the device of the viewport layer).
void hpgl_reset_path_line_length();

// Forgets the pushed-back character, the pen, the window and the path line (tests).
void reset_hpgl_state();
