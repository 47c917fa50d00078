// Curve files: a toolpath's "outil<n>.cur" into one scaled point list with a separator after each
// curve, joining curves that touch.
//
// A curve file is a text file of records read in free form; each record is a header line
// "n m type value" (n and m of 0 count as 1) followed by the data lines of its type:
//   100      scale record: one line with one real f > 0; the curves after it are scaled by f
//   1, 2, 6  control-point curve (as type 6): n lines x y z
//   4        power form: n lines x y z
//   5        power form with a range: one line u0 u1, then n lines x y z
//   22       polyline (as type 1): n lines x y z, at most 15000, reduced within 0.001
//   9        NURBS, 14 arc: the lines of the entity reader
#pragma once

#include <string_view>
#include <vector>

#include "programs/curvemill/crbech.h"

namespace curvemill {

// Status of trtcrv.
enum : int {
    kCurvesRead = 0,     // the file was read to its end
    kCurvesNoFile = 1,   // the file did not open
    kCurvesTooMany = 2,  // the list reached its maximum; the points collected so far stay
};

// The points: separators (|z| >= 90000) as the sampler gave them, every other point divided by the
// zone scale. The count is points.size().
int trtcrv(CurveSampler& sampler, float zone_scale, std::string_view file_name, int maximum,
           std::vector<Point>& points, float tolerance);
// Reads records up to the next curve and has it sampled: 1 at the end of the file.
int crbsui(CurveSampler& sampler, int unit, float zone_scale);
// Joins curves that touch: a separator goes, with the point before it, when the point after it lies
// within 0.001 in x, y and z of the last point kept.
void cmprpt(std::vector<Point>& points);
// Looks up "?CFG/nurbsopt.dat" once per run.
void linurb(CurveSampler& sampler);

// The system's faces over the program's sampler.
void trtcrv(float zone_scale, std::string_view file_name, int maximum, std::vector<Point>& points, int& count,
            float tolerance, int& status);
void trtcrt(float zone_scale, std::string_view file_name, int maximum, std::vector<Point>& points, int& count,
            int& status);
void licrbe(int unit, int n, int type);
void set_working_scale(float scale);

}  // namespace curvemill
