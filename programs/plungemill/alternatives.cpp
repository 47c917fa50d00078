/*
 * Writes plunge moves to the output unit, resamples lines and lowers the z-buffer, with
 * PlungeState carrying what one call leaves for the next. escape_vector has to run before
 * plunge_point_old, whose escape_point turns the stored vector into the travel direction. Both
 * plunge routines link from state.last; plunge_point_holder updates it itself, while
 * plunge_point_old hands the final descent to descend_and_plunge. The resamplers append to the
 * caller's list and leave the state alone.
 */
#include "programs/plungemill/alternatives.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "calc/lib/outilres.h"
#include "foundation/errfuns.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/plungemill/droite.h"
#include "programs/plungemill/plunge.h"
#include "programs/plungemill/point.h"

namespace plunge {
namespace {

using calc::Point;

constexpr float kPi = 3.1415927f;  // "pi taken as 3.1415927"

[[noreturn]] void fail(std::string_view routine, const std::string& message) {
    fatal_error_f(routine.data(), static_cast<int>(routine.size()), message.data(), static_cast<int>(message.size()), {});
}

// a / b within [-1, 1], for an arc sine; the sign of a when b is not above 0.
float unit_ratio(float a, float b) {
    if (!(b > 0.0f)) return a > 0.0f ? 1.0f : a < 0.0f ? -1.0f : 0.0f;
    return std::clamp(a / b, -1.0f, 1.0f);
}

void write(const PlungeState& state, float x, float y, float z, int code) { calc::ecores(state.out_unit, x, y, z, code); }

// With a step of 0 the resampling loops would never advance; written as !(step > 0), the test also
// stops NaN.
void check_step(std::string_view routine, float step) {
    if (!(step > 0.0f) || !std::isfinite(step)) fail(routine, "step not above 0");
}

}  // namespace

void escape_vector(PlungeState& state, float p7, int p8, int p21) {
    const float r = state.radius, e = state.echantil;
    // b is the distance from the centre of a circle of radius r to a chord of length e. With r 5,
    // e 6 and p7 at most 4, b is 4, alpha 90 degrees, beta 36.87 and theta 116.57, which gives the
    // vector (-1.34, 2.68) of length 3.
    const float b = std::sqrt(std::max(r * r - e * e / 4.0f, 0.0f));
    const float g = p7 - b;
    const float alpha = g > 0.0f ? std::asin(unit_ratio(g, r)) + kPi / 2.0f : kPi / 2.0f;
    const float beta = std::asin(unit_ratio(e, 2.0f * r));
    const float theta = (alpha - beta + kPi) / 2.0f;
    state.escape_vx = 3.0f * std::cos(theta);
    state.escape_vy = 3.0f * std::sin(theta);
    const bool odd_side = p21 == 1 || p21 == 3;
    // In the frame of travel x points ahead and y to the left, so the sign picks the side: with p8
    // at 0, p21 of 2 goes right and p21 of 1 goes left.
    if ((p8 == 0 && !odd_side) || (p8 != 0 && odd_side)) state.escape_vy = -state.escape_vy;
}

void escape_point(PlungeState& state, const Point& p, Point& e, int& code) {
    const Point& last = state.last;
    float dx = p.x - last.x, dy = p.y - last.y;
    float l = std::sqrt(dx * dx + dy * dy);
    if (l < 0.00001f) {
        const tvk::WriteItem items[] = {std::string_view("points  identiques der p2 :"), last.z, p.z};
        tvk::console_free(items);
        // e is not set on this path, so a caller must test for -1 before using it.
        code = -1;
        return;
    }
    float ux = dx / l, uy = dy / l;
    const float vx = state.escape_vx, vy = state.escape_vy;
    // A rotation by the travel direction: heading along +y, (-1.34, 2.68) becomes the offset
    // (-2.68, -1.34), back and to the left.
    e = {last.x + vx * ux - vy * uy, last.y + vy * ux + vx * uy, last.z};
    float ze = cutter_height(state, e.x, e.y, state.escape_cutter, state.working_shift);
    code = last.z >= ze ? 1 : 0;
}

void plunge_point_old(PlungeState& state, const Point& p) {
    if (!later_plunge_due(state, p)) return;
    Point e;
    int code = -1;
    escape_point(state, p, e, code);
    if (code == -1) return;
    const Point last = state.last;
    float h = link_height(state, code == 1 ? e : last, p);
    // A free way out is taken at the old depth first, so the rapid climb happens at e; otherwise
    // the tool rises on the spot, as a cut move.
    if (code == 1) {
        write(state, e.x, e.y, last.z, calc::kCutMove);
        write(state, e.x, e.y, h, calc::kRapidMove);
    } else {
        write(state, last.x, last.y, h, calc::kCutMove);
    }
    write(state, p.x, p.y, h, calc::kRapidMove);
    descend_and_plunge(state, p, h);
}

void plunge_point_holder(PlungeState& state, const Point& p) {
    if (state.holder < 0) fail("plunge_point_holder", "no holder registered");
    float zs = cutter_height(state, p.x, p.y, state.stock_cutter, state.stock_shift);
    if (p.z >= zs) return;
    // The collision depth raises the plunge: p.z 10 and a depth of 4 give 14, cut when zs is 20. A
    // depth of 12 gives 22, and the point is skipped with state.last unchanged, so the next link
    // still starts from the last real plunge.
    float zp = p.z + state.zbuf->holder_collision(p.x, p.y, p.z, state.holder);
    if (zp >= zs) {
        const tvk::WriteItem items[] = {std::string_view("holder collision: "), p.x, p.y, p.z};
        tvk::console_free(items);
        return;
    }
    float zc = cutter_height(state, p.x, p.y, state.clearance_cutter, 0.0f);
    if (!state.first_plunge_done) {
        state.first_plunge_done = 1;
        write(state, p.x, p.y, state.safe_height, calc::kRapidMove);
        if (zc > zp) write(state, p.x, p.y, zc, calc::kRapidMove);
    } else {
        float h = link_height(state, state.last, p);
        write(state, state.last.x, state.last.y, h, state.link_code);
        write(state, p.x, p.y, h, calc::kRapidMove);
        if (zc < h) write(state, p.x, p.y, zc, calc::kRapidMove);
    }
    write(state, p.x, p.y, zp, calc::kCutMove);
    state.zbuf->cut_point(p.x, p.y, zp, state.working_cutter);  // no shift here
    ++state.update_count;
    // Keeps the raised height, not p.z, because the next link starts from where the tool stopped.
    state.last = {p.x, p.y, zp};
}

int resample_segment(int mode, const Point& a, const Point& b, float& d, float step, std::vector<Point>& out) {
    check_step("resample_segment", step);
    const std::size_t before = out.size();
    if (mode == 1) out.push_back(a);
    float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    float sum = d + len;
    // A segment without length carries the length on; it has no parameter to step along.
    if (step <= sum && len > 0.0f) {
        // d is the length run since the last point and must not exceed step, or t would start
        // before A. With d 1, step 4 and len 10, points fall at t 0.3 and 0.7; t ends at 1.1, so
        // the new d is (0.4 + 1 - 1.1) * 10 = 3.
        float t = (step - d) / len, dt = step / len;
        while (t <= 1.0f) {
            Point p;
            line_point_at(a, b, p, t);
            out.push_back(p);
            t += dt;
        }
        sum = (dt + 1.0f - t) * len;
    }
    d = sum;
    if (mode == 2) out.push_back(b);
    return static_cast<int>(out.size() - before);
}

int resample_polyline_xy(const PlungeState& state, std::span<const Point> points, int s, int e,
                         std::vector<Point>& out) {
    if (e < s) return 0;
    const float step = state.echantil;
    check_step("resample_polyline_xy", step);
    const std::size_t before = out.size();
    out.push_back(table_point(points, s));
    auto xy = [](const Point& p, const Point& q) { return std::sqrt((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y)); };
    float carried = 0.0f;
    for (int i = s; i < e; ++i) {
        const Point &a = table_point(points, i), &b = table_point(points, i + 1);
        float len = xy(a, b);
        if (step > len + carried) {
            carried += len;
            continue;
        }
        // carried can round to just above step; t then starts at 0 instead of before a. With step
        // 4 and x at 0, 3, 11, the first segment only carries 3 and the second gives points at 4
        // and 8.
        float t = carried <= step ? (step - carried) / len : 0.0f, dt = step / len;
        while (t <= 1.0f) {
            Point p;
            line_point_at(a, b, p, t);
            out.push_back(p);
            t += dt;
        }
        carried = xy(out.back(), b);
    }
    const Point& last = table_point(points, e);
    // An end within half a step of the last point is left off: with step 4 and a last point at 8,
    // an end at 11 is added, one at 9 is not.
    if (xy(out.back(), last) > step / 2.0f) out.push_back(last);
    return static_cast<int>(out.size() - before);
}

void cut_points_file(PlungeState& state, std::string_view name) {
    const int unit = 10;
    int status = 0;
    tvk::opensq2(unit, name, 1, status);
    if (status != 0) fail("cut_points_file", "cannot open " + std::string(name));
    tvk::ScopedUnit open(unit);
    float real = 0.0f;
    std::int32_t integer = 0;
    const tvk::ReadItem header[] = {&real, &integer};
    if (tvk::unit_read_values(unit, header) != 0) return;
    for (int line = 2;; ++line) {
        Point p;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        if (tvk::unit_read_values(unit, items) != 0) return;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            fail("cut_points_file", "value not finite in " + std::string(name) + ", line " + std::to_string(line));
        state.zbuf->cut_point(p.x, p.y, p.z, state.working_cutter);
    }
}

}  // namespace plunge
