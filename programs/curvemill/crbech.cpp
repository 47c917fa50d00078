// Curve sampling.

#include "programs/curvemill/crbech.h"

#include <algorithm>
#include <array>
#include <optional>

#include "calc/lib/runreport.h"
#include "foundation/errfuns.h"
#include "foundation/modstate.h"

namespace curvemill {

float crbdst(const Point& a, const Point& b) { return distance3(a, b); }

Point calpon(float, float) { return {}; }

// End markers go through here as well, so they count towards the table limit just like curve
// points.
void CurveSampler::append(const Point& p) {
    if (points_.size() >= static_cast<std::size_t>(kMaxSampledPoints)) {
        // The table has its size: a curve that needs more stops the run rather than being cut.
        calc::report_error(" Too many sampled points on one curve (more than 30000)");
        table_overflow_f("crbech", 6, "dimcour", 7, kMaxSampledPoints, kMaxSampledPoints + 1);
    }
    points_.push_back(p);
}

// Evaluates what crbech has loaded: the shared buffer, or for an arc the store entry arc_, which
// must not be released yet. Scaling comes last, so the lengths and tolerance in sample_span apply
// to scaled points.
Point CurveSampler::calpoc(int type, float u) const {
    Point p;
    switch (type) {
    case 9: p = nurbs_eval(buffer_.nurbs, u); break;
    case 4: p = power_point(buffer_.control, u); break;
    case 1:
    case 2:
    case 6: p = bezier_point(buffer_.control, u); break;
    case kArc: p = eval_arc(store_, arc_, u); break;
    default: fatal_error("calpoc", "type de courbe % inconnu", {type});
    }
    if (scale_flag_) p = {p.x * scale, p.y * scale, p.z * scale};
    return p;
}

// chained: a polyline or a NURBS, whose spans share their end points.
void CurveSampler::sample_span(int type, float u0, float u1, bool chained, bool& first_span, bool& pending) {
    // An empty parameter range, such as between repeated knots, leaves before first_span is set,
    // so it does not use up the first span's exemption from the length threshold.
    if (u1 == u0) return;
    std::array<Point, 99> trial;
    int steps = chained && type != 9 ? 4 : 10;
    StepEstimate est;
    // Refines the trial until the estimate asks for no more steps than were used. An estimate of
    // 40 after 10 steps gives a second pass with 40; one of 200 gives 98, whose 99 points just
    // fill trial, and as 98 is above 94 that pass is the last. Steps grow on every pass, so the
    // loop ends.
    for (;;) {
        for (int k = 0; k <= steps; ++k)
            trial[static_cast<std::size_t>(k)] = calpoc(type, u0 + static_cast<float>(k) * (u1 - u0) / static_cast<float>(steps));
        est = step_estimate(std::span<const Point>(trial.data(), static_cast<std::size_t>(steps) + 1), tolerance);
        if (!(est.count > steps && steps <= 94)) break;
        steps = est.count > 97 ? 98 : est.count;
    }
    // The estimate is used here as a number of points, not intervals: n = 5 gives parameters at 0,
    // 1/4, 1/2, 3/4 and 1 of the span.
    const int n = std::min(est.count, 500);
    // The first span of a polyline or a NURBS is kept however short.
    const float threshold = chained && !first_span ? 0.0f : 0.003f;
    first_span = true;
    if (est.length < threshold) {
        if (chained && pending) {
            // The point held back is the curve's again.
            append(pending_point_);
            pending = false;
        }
        return;
    }
    if (pending) pending = false;  // the first point of this span writes it anew
    for (int k = 0; k < n; ++k)
        append(calpoc(type, u0 + static_cast<float>(k) * (u1 - u0) / static_cast<float>(n - 1)));
    // The end point is held back because the next span starts on it. Two segments of three points
    // each thus give five points, not six; finish writes the last one.
    if (chained) {
        pending_point_ = points_.back();
        points_.pop_back();
        pending = true;
    } else {
        append({kCurveEnd, kCurveEnd, kCurveEnd});
    }
}

// Appends to points_ without clearing it, so curves of successive calls follow one another,
// separated by end markers.
void CurveSampler::crbech(int unit, int n, int type) {
    scale_flag_ = true;
    bool first_span = false, pending = false;
    float u0 = 0.0f, u1 = 1.0f;
    NurbsRules rules{true, never_clamp, false};
    EntityReader reader(store_, buffer_, rules);
    switch (type) {
    case kArc:
        arc_ = reader.licorb(unit, n, 1, kArc, 0.0f);
        u0 = store_.cell(arc_ + 1);
        u1 = store_.cell(arc_ + 2);
        break;
    case 22:
        // The reader's result replaces n as the point count of the polyline, which is then sampled
        // like type 1.
        n = litp22(unit, n, buffer_.polyline);
        type = 1;
        break;
    case 2: n = litype2(unit, n, buffer_.polyline); break;
    case 4:
    case 6: litpcp(unit, n, buffer_); break;
    case 5:
        litp05(unit, n, buffer_);
        u0 = static_cast<float>(buffer_.u0);
        u1 = static_cast<float>(buffer_.u1);
        // The curve keeps the parameter bounds just read but is evaluated by calpoc as type 4.
        type = 4;
        break;
    case 9: litp09(unit, n, buffer_.nurbs, rules); break;
    default: break;  // calpoc names the type
    }
    auto finish = [&] {
        if (pending) append(pending_point_);
        append({kCurveEnd, kCurveEnd, kCurveEnd});
    };
    if (type == 1 || type == 2) {
        for (int i = 1; i < n; ++i) {
            // A segment is a two-point control-point curve over 0 to 1.
            const Point& a = buffer_.polyline[static_cast<std::size_t>(i - 1)];
            const Point& b = buffer_.polyline[static_cast<std::size_t>(i)];
            buffer_.control = {{a.x, a.y, a.z}, {b.x, b.y, b.z}};
            sample_span(type, 0.0f, 1.0f, true, first_span, pending);
        }
        finish();
        return;
    }
    if (type == 9) {
        const Nurbs& c = buffer_.nurbs;
        for (int i = 1;; ++i) {
            // Knots are indexed from 1. Each span is clipped to the curve's bounds: knots 0.2 and
            // 0.6 with bounds 0.3 and 0.5 sample 0.3 to 0.5. A span that only touches a bound
            // becomes empty and sample_span skips it.
            if (c.knots[static_cast<std::size_t>(i)] > c.u1 || i + 1 > c.degree + c.n) break;
            const float a = c.knots[static_cast<std::size_t>(i)], b = c.knots[static_cast<std::size_t>(i + 1)];
            if (b >= c.u0) sample_span(9, std::max(a, c.u0), std::min(b, c.u1), true, first_span, pending);
        }
        finish();
        return;
    }
    sample_span(type, u0, u1, false, first_span, pending);
    if (type == kArc) {
        // Released only now, since calpoc reads the arc from the store for every sampled point.
        store_.release_entity(arc_);
        arc_ = 0;
    }
}

void CurveSampler::reset() {
    buffer_ = CurveBuffer();
    points_.clear();
    scale = 1.0f;
    tolerance = 0.005f;
    never_clamp = false;
    option_known = false;
    scale_flag_ = false;
    arc_ = 0;
    pending_point_ = {};
}

CurveSampler& curve_sampler() {
    static CurveSampler sampler(srfrtab());
    return sampler;
}

void reset_curve_sampler() { curve_sampler().reset(); }

}  // namespace curvemill

namespace {
// The initializer is there for its side effect: it registers the reset during static
// initialization.
const bool state_registered =
    tvk::register_module_state("programs/curvemill/crbech", curvemill::reset_curve_sampler, tvk::ResetOrder::program);
}  // namespace
