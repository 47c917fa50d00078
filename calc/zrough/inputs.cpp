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
        const int record = static_cast<int>(points.size()) + 1;
        if (!next_stream_record(unit, items, "usict.tmp", record)) break;
        if (!std::isfinite(a) || !std::isfinite(b))
            input_fault("usict.tmp", "record " + std::to_string(record), "a reference point is not a finite number");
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
    if (rc != 0) input_fault("opt02", "line 1", "its four values cannot be read", "opt02 ???");
    // 0 stands for "the reach"; below it there is no step.
    if (step < 0.0f) input_fault("opt02", "value 4", "the pass step " + std::to_string(step) + " is below 0");
    return checked_coordinate(step, "opt02", "value 4", "the pass step");
}

namespace {

// The values of each line of a text file in turn, numbered from 1; blank lines are passed over.
// False at the end of the file; a line that does not hold the values stops the run.
bool next_line_values(int unit, std::span<const tvk::ReadItem> items, std::string_view file, int& line) {
    std::string text;
    for (;;) {
        if (tvk::unit_read_line(unit, text) != 0) return false;
        ++line;
        if (text.find_first_not_of(" \t\r") != std::string::npos) break;
    }
    if (tvk::read_values(text, items) != 0)
        input_fault(file, "line " + std::to_string(line), "the line does not hold its values");
    return true;
}

}  // namespace

std::vector<calc::Point> read_drill_points(int tool_number) {
    std::vector<calc::Point> points;
    const std::string path = tool_file_path(tool_number, ".per");
    int unit = open_text(path);
    if (!unit) return points;
    tvk::ScopedUnit file(unit);
    const std::string shown = path.substr(path.find_last_of('/') + 1);
    int line = 0;
    while (points.size() < 500) {
        float p[3] = {0.0f, 0.0f, 0.0f}, q[3];
        tvk::ReadItem items[] = {&p[0], &p[1], &p[2]};
        if (!next_line_values(unit, items, shown, line)) break;
        const std::string where = "line " + std::to_string(line);
        for (float& v : p) checked_coordinate(v, shown, where, "a drill point coordinate");
        int result = 0;
        tvk::frame_point_direct_f(1, p, q, result);
        points.push_back({checked_coordinate(q[0], shown, where, "x in the tool's frame"),
                          checked_coordinate(q[1], shown, where, "y in the tool's frame"), 0.0f});
    }
    return points;
}

LevelTable read_level_table() {
    int unit = open_text("$TMP/level.tmp");
    if (!unit) stop_run("level.tmp ???");
    tvk::ScopedUnit file(unit);
    LevelTable t;
    int line = 0;
    for (;;) {
        std::int32_t i = 0;
        float z = 0.0f;
        tvk::ReadItem items[] = {&i, &z};
        if (!next_line_values(unit, items, "level.tmp", line)) break;
        const std::string where = "line " + std::to_string(line);
        // The level number indexes the level table.
        if (i < 1 || i > 1000) input_fault("level.tmp", where, "level number " + std::to_string(i) + " outside 1 to 1000");
        t.z[static_cast<std::size_t>(i - 1)] = checked_coordinate(z, "level.tmp", where, "the height");
        t.known[static_cast<std::size_t>(i - 1)] = true;
        t.last_level = i;
        t.last_z = z;
    }
    // Every level would be cut at height 0.
    if (t.last_level == 0) input_fault("level.tmp", "line 1", "the file holds no level", "level.tmp ???");
    return t;
}

std::vector<calc::Point> read_zone_plunge_points() {
    int unit = open_record_stream("$TMP/percage.tmp");
    if (!unit) stop_run("percage.tmp ???");
    tvk::ScopedUnit file(unit);
    // A zone without a record has no plunge point (99999), not one at the origin.
    std::vector<calc::Point> points(1000, calc::kNoPlanePoint);
    for (int record = 1;; ++record) {
        std::int32_t n = 0;
        float a = 0.0f, b = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
        tvk::ReadItem items[] = {&n, &a, &b, &x, &y, &z};
        if (!next_stream_record(unit, items, "percage.tmp", record)) break;
        if (n >= 1000) input_fault("percage.tmp", "record " + std::to_string(record), "zone number " + std::to_string(n), "nb > 1000");
        if (n < 0) input_fault("percage.tmp", "record " + std::to_string(record), "zone number " + std::to_string(n) + " below 0");
        // 99999 is the mark of a zone without a plunge point.
        for (float v : {x, y})
            if (!std::isfinite(v) || !(std::fabs(v) <= calc::kNoValue))
                input_fault("percage.tmp", "record " + std::to_string(record), "a plunge point coordinate is not a finite number in range");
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
