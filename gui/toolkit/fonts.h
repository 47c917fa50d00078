// Font options of the command line: "-zf0", "-zf1" and "-zf2" followed by
// "<width>x<height>x<weight>x<pitch-and-family>@<face>" replace fonts 0 to 2 of the display;
// font 1 also sets the cell size that every layout is measured in.
#pragma once

// Longest face name a font description holds.
inline constexpr int kFaceNameLimit = 31;

// Scans the arguments from the second on; always 0.
int SetFonts(int argc, const char* const* argv);
// Replaces a font of the current display, printing the old and new descriptions; always 0.
int ReplaceFont(int font, int width, int height, int weight, int pitchAndFamily, const char* faceName);
// The display's metrics of a font: 0, or 1 when there is no display yet.
int GetFontMetrics(int font, int* averageWidth, int* height, int* weight);
