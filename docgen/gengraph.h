// A small two-dimensional graphics layer of the PostScript back end: a device that writes path
// operators to a file, a tree of viewports that map a window onto their box by a uniform scale,
// 3x3 matrices for the mappings, lines clipped to a viewport's box, and an HP-GL interpreter that
// drives the viewports from the commands the reader gives.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Row-major, applied to row vectors: (x, y) becomes (x·M00 + y·M10 + M20, x·M01 + y·M11 + M21).
using MAT3 = std::array<float, 9>;

struct GBOX {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct GPOINT {
    float x = 0, y = 0;
};

struct VIEWPORT {
    VIEWPORT* parent = nullptr;  // none for the root
    GBOX box;                    // in the viewport's own coordinates; the clipping rectangle
    MAT3 local{};                // window to parent coordinates
    MAT3 combined{};             // local times the parent's combined matrix
    MAT3 inverse{};              // of the combined matrix
    GPOINT current;              // in viewport coordinates
    unsigned pattern = 0xFFFFFFFFu;  // dash mask set by LT
};

struct GDEV {
    std::FILE* output = nullptr;
    float width = 0, height = 0;  // the size given, plus one
    MAT3 matrix{};                // root viewport to device
    MAT3 inverse{};
    VIEWPORT root;
    std::vector<std::unique_ptr<VIEWPORT>> viewports;  // the others, owned by the device
    GPOINT current;               // the device's current point
};

// Makes a device current over the output; the previous one and its viewports are released.
GDEV* gdev_open(std::FILE* output, float width, float height);
GDEV* gdev_current();
VIEWPORT* viewport_current();

VIEWPORT* viewport_create(const GBOX& box, VIEWPORT* parent);
int viewport_delete(VIEWPORT* viewport);
int viewport_set_window(const GBOX& window, VIEWPORT* viewport);
int viewport_move(GPOINT p);
int viewport_line(GPOINT p);
int viewport_set_pattern(unsigned value);

void gdev_moveto(float x, float y);
void gdev_lineto(float x, float y);
void gdev_put_token(const std::string& text);

void mat3_identity(MAT3& m);
void mat3_transpose(MAT3& out, const MAT3& in);
// 0, or -1 for a singular matrix (out unchanged).
int mat3_invert(MAT3& out, const MAT3& in);
// out = second × first.
void mat3_multiply(MAT3& out, const MAT3& first, const MAT3& second);
GPOINT mat3_apply(const MAT3& m, GPOINT p);

// The dash mask of line pattern n (0 to 8).
unsigned hpgl_line_pattern(int n);
int hpgl_trace_command(int code, int count, const float* arguments);

// Releases the device and its viewports (tests).
void reset_graphics_device();
