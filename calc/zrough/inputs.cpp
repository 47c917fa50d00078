// The input files of the roughing run.
//
// $TMP/usict.tmp    binary record stream of (a, b, c) float32; a and b of at most 20000 records kept
// $TMP/opt02        text, free-form: real, integer, integer, real (the pass step)
// outil<n>.per      text, one point "x y z" a line (design frame); at most 500 kept
// $TMP/level.tmp    text, one level "i z" a line; i from 1 to 1000
// $TMP/percage.tmp  binary record stream of (n int32, a, b, x, y, z float32); n from 0 to 999 is the
//                   zone whose plunge point is (x, y)
// $TMP/journal.tmp  text, written by the run: its summary, then the plunge-point report

#include <cmath>

#include "calc/lib/chtexg.h"
#include "calc/zrough/ordfile.h"
#include "calc/zrough/rough_detail.h"
#include "calc/zrough/run_detail.h"
#include "foundation/crenom.h"
#include "foundation/reperef.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace zrough::detail {
namespace {

int open_text(std::string_view name) {
    int unit = tvk::free_unit();
    int status = 0;
    if (unit < 0) return 0;
    tvk::opensq(unit, name, tvk::mode_value(tvk::OpenMode::read), status);
    return status == 0 ? unit : 0;
}

}  // namespace

std::vector<calc::Point> read_reference_points() {
    std::vector<calc::Point> points;
    int unit = open_record_stream("$TMP/usict.tmp");
    if (!unit) return {calc::kNoPlanePoint};
    tvk::ScopedUnit file(unit);
    while (points.size() < 20000) {
        float a = 0.0f, b = 0.0f, c = 0.0f;
        tvk::ReadItem items[] = {&a, &b, &c};
        if (tvk::unit_read_record(unit, items) != 0) break;
        points.push_back({a, b, 0.0f});
    }
    return points;
}

float read_option_step() {
    if (!file_exists("$TMP/opt02")) stop_run("opt02 ???");
    int unit = open_text("$TMP/opt02");
    if (!unit) stop_run("opt02 ???");
    tvk::ScopedUnit file(unit);
    float first = 0.0f, step = 0.0f;
    std::int32_t second = 0, third = 0;
    tvk::ReadItem items[] = {&first, &second, &third, &step};
    int rc = tvk::unit_read_values(unit, items);
    file.close();
    if (rc != 0) stop_run("opt02: its four values cannot be read");
    return step;
}

std::vector<calc::Point> read_drill_points(int tool_number) {
    std::vector<calc::Point> points;
    int unit = open_text(tool_file_path(tool_number, ".per"));
    if (!unit) return points;
    tvk::ScopedUnit file(unit);
    while (points.size() < 500) {
        float p[3] = {0.0f, 0.0f, 0.0f}, q[3];
        tvk::ReadItem items[] = {&p[0], &p[1], &p[2]};
        if (tvk::unit_read_values(unit, items) != 0) break;
        int result = 0;
        tvk::frame_point_direct_f(1, p, q, result);
        points.push_back({q[0], q[1], 0.0f});
    }
    return points;
}

LevelTable read_level_table() {
    int unit = open_text("$TMP/level.tmp");
    if (!unit) stop_run("level.tmp ???");
    tvk::ScopedUnit file(unit);
    LevelTable t;
    for (;;) {
        std::int32_t i = 0;
        float z = 0.0f;
        tvk::ReadItem items[] = {&i, &z};
        if (tvk::unit_read_values(unit, items) != 0) break;
        // The level number indexes the level table.
        if (i < 1 || i > 1000) {
            file.close();
            stop_run("level.tmp: level number " + std::to_string(i) + " outside 1 to 1000");
        }
        t.z[static_cast<std::size_t>(i - 1)] = z;
        t.last_level = i;
        t.last_z = z;
    }
    return t;
}

std::vector<calc::Point> read_zone_plunge_points() {
    int unit = open_record_stream("$TMP/percage.tmp");
    if (!unit) stop_run("percage.tmp ???");
    tvk::ScopedUnit file(unit);
    // A zone without a record has no plunge point (99999), not one at the origin.
    std::vector<calc::Point> points(1000, calc::kNoPlanePoint);
    for (;;) {
        std::int32_t n = 0;
        float a = 0.0f, b = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
        tvk::ReadItem items[] = {&n, &a, &b, &x, &y, &z};
        if (tvk::unit_read_record(unit, items) != 0) break;
        if (n >= 1000 || n < 0) {
            file.close();
            stop_run(n >= 1000 ? "nb > 1000" : "percage.tmp: zone number " + std::to_string(n) + " below 0");
        }
        points[static_cast<std::size_t>(n)] = {x, y, 0.0f};
    }
    return points;
}

std::vector<std::string> journal_summary(const JournalFigures& f) {
    auto value_line = [&](int text, float v) {
        std::string t = calc::textg_message(text);
        tvk::WriteItem items[] = {std::string_view(t), v * f.unit_factor};
        return tvk::format_line("(a25,f9.2)", items);
    };
    std::vector<std::string> lines = {calc::textg_message(29), std::string(11, ' '), calc::textg_message(30),
                                      calc::textg_message(31), std::string(11, ' '),
                                      value_line(32, f.top), value_line(33, f.bottom), value_line(34, f.safe_z)};
    if (f.with_step) lines.push_back(value_line(35, f.level_step));
    lines.insert(lines.end(), {std::string(9, ' '), std::string(9, ' ')});
    return lines;
}

}  // namespace zrough::detail
