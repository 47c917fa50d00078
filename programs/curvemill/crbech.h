// Curve sampling `crbech`: one curve of a curve file into points dense enough for machining, cut into
// spans (one for a single curve, one per polyline segment, one per knot interval of a NURBS), each
// sampled at the count that the step estimate derives from a trial sampling; every curve ends with
// the separator (100000, 100000, 100000).
#pragma once

#include <vector>

#include "programs/curvemill/srfeval.h"
#include "programs/curvemill/srflire.h"
#include "programs/curvemill/store.h"

namespace curvemill {

inline constexpr int kMaxSampledPoints = 30000;  // dimcour
inline constexpr float kCurveEnd = 100000.0f;    // the sampler's separator, in x, y and z

class CurveSampler {
public:
    explicit CurveSampler(Store& store) : store_(store) {}

    // Samples the curve of type and count whose data lines follow on the unit; the points go after
    // those already in points(), which the caller clears before each curve.
    void crbech(int unit, int n, int type);
    // The current curve at u, times the working scale while the scale flag is set.
    Point calpoc(int type, float u) const;

    // Back to the state of the program's start.
    void reset();

    std::vector<Point>& points() { return points_; }  // dimcour
    CurveBuffer& buffer() { return buffer_; }
    float scale = 1.0f;         // the working scale
    float tolerance = 0.005f;   // the sampling tolerance of the step estimates
    bool never_clamp = false;   // "?CFG/nurbsopt.dat" exists
    bool option_known = false;  // its existence was looked up this run

private:
    void sample_span(int type, float u0, float u1, bool chained, bool& first_span, bool& pending);
    void append(const Point& p);
    Store& store_;
    CurveBuffer buffer_;          // the sampler's own copy of the curve buffers
    std::vector<Point> points_;   // sampled points, at most 30000
    bool scale_flag_ = false;     // set by every call
    int arc_ = 0;                 // the arc block of a type-14 curve
    Point pending_point_;         // the last point of the previous span, held back
};

// The program's sampler (over the program's store) and its reset (tests).
CurveSampler& curve_sampler();
void reset_curve_sampler();

// 3-D distance of two points.
float crbdst(const Point& a, const Point& b);

// The module's check routine: it affects no result. As the base point of an offset surface
// (eval_offset_surface) it gives no point in this system, the origin.
Point calpon(float u, float v);

}  // namespace curvemill
