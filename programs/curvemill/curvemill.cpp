// The curve machining run: the parameter values, the working-file records and the main sequence.
#include "programs/curvemill/curvemill.h"

#include <cmath>
#include <string>

#include "calc/lib/chtexg.h"
#include "calc/lib/outilres.h"
#include "calc/lib/runreport.h"
#include "foundation/modstate.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"
#include "programs/curvemill/insert.h"
#include "programs/curvemill/passes.h"
#include "programs/curvemill/prepar.h"

namespace curvemill {
namespace {

RunState g_state;  // what one phase leaves for the next

int open_unit(std::string_view name, tvk::OpenMode mode) {
    const int unit = tvk::free_unit();
    int status = 1;
    if (unit > 0) tvk::opensq(unit, name, tvk::mode_value(mode), status);
    return status == 0 ? unit : 0;
}

bool finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

RunState& run_state() { return g_state; }
void reset_run_state() { g_state = RunState{}; }

void stop_curvemill(std::string_view message) {
    calc::report_error(message);
    tvk::program_stop();
}

void stop_curvemill(std::string_view message, std::string_view routine) {
    calc::report_error(message);
    calc::report_error(routine);
    tvk::program_stop();
}

RunValues read_run_values() {
    RunValues r;
    tvk::read_par_scaled(r.par);
    if (r.v(1) == 0.0f) stop_curvemill("rdata(1)=0 in curvemill");
    for (int i = 1; i <= kProgramValues; ++i)
        if (!std::isfinite(r.v(i)))
            stop_curvemill("Invalid value at line " + std::to_string(i) + " of $TMP/outil.par in curvemill");
    if (r.v(2) < 1.0f || r.v(2) >= 100000.0f)
        stop_curvemill("Invalid toolpath number at line 2 of $TMP/outil.par in curvemill");
    return r;
}

void update_run_values(std::span<const std::pair<int, float>> values) {
    // The file as it stands, unscaled: the lines this program does not set go back as they came.
    tvk::ParArray raw;
    if (tvk::read_par_number(0, raw) != 0) stop_curvemill("Unable to read file $TMP/outil.par in curvemill");
    for (const auto& [i, v] : values) raw.values[static_cast<std::size_t>(i - 1)] = v;
    if (tvk::write_par_number(0, raw) != 0) stop_curvemill("Unable to write to file $TMP/outil.par in curvemill");
}

std::vector<Record> read_records(std::string_view name, bool* missing) {
    std::vector<Record> records;
    const int unit = open_unit(name, tvk::OpenMode::read);
    if (missing) *missing = unit == 0;
    if (unit == 0) {
        if (!missing) stop_curvemill("Unable to open file " + std::string(name) + " in curvemill");
        return records;
    }
    tvk::ScopedUnit file(unit);
    std::string line;
    for (int n = 1; tvk::unit_read_line(unit, line) == 0; ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Record r;
        std::int32_t code = 0;
        const tvk::ReadItem items[] = {&r.x, &r.y, &r.z, &code};
        if (tvk::read_values(line, items) != 0 || !finite(r.point()))
            stop_curvemill("Invalid record in file " + std::string(name) + " at line " + std::to_string(n) +
                           " in curvemill");
        r.code = code;
        records.push_back(r);
    }
    return records;
}

void write_records(std::string_view name, std::span<const Record> records) {
    const int unit = tvk::free_unit();
    int status = 0;
    tvk::opensq(unit, name, tvk::fatal_on_failure(tvk::OpenMode::create), status);
    tvk::ScopedUnit file(unit);
    for (const Record& r : records) calc::ecores(unit, r.x, r.y, r.z, r.code);
}

void delete_work_file(std::string_view name) {
    const int unit = open_unit(name, tvk::OpenMode::read);
    if (unit > 0) tvk::unit_close(unit, true);
}

std::vector<Point> read_point_records(std::string_view name) {
    std::vector<Point> points;
    const int unit = tvk::free_unit();
    int status = 0;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(tvk::OpenMode::read), status);
    if (status != 0) stop_curvemill("Unable to open file " + std::string(name) + " in curvemill");
    tvk::ScopedUnit file(unit);
    for (int n = 1;; ++n) {
        Point p;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        const int read = tvk::unit_read_record(unit, items);
        if (read == tvk::kUnitEnd) break;
        if (read != 0 || !finite(p))
            stop_curvemill("Invalid record " + std::to_string(n) + " in file " + std::string(name) + " in curvemill");
        points.push_back(p);
    }
    return points;
}

void write_point_records(std::string_view name, std::span<const Point> points) {
    const int unit = tvk::free_unit();
    int status = 0;
    tvk::open_unformatted_f(unit, name, tvk::mode_value(tvk::OpenMode::create), status);
    tvk::ScopedUnit file(unit);
    for (const Point& p : points) {
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        if (tvk::unit_write_record(unit, items) != 0)
            stop_curvemill("Unable to write to file " + std::string(name) + " in curvemill");
    }
}

void curvemill_main() {
    reset_run_state();
    calc::set_tvksccs("@(#)curvemill\t1.0 TARVEK VERSION");
    calc::report_start(0);
    tvk::console_line("    ");
    tvk::console_line(calc::textg_message(166) + " ...");
    prepar();
    passes();
    insert();
    tvk::console_line("   ");
    tvk::console_line("   ");
    calc::report_end();
}

}  // namespace curvemill

namespace {
const bool state_registered =
    tvk::register_module_state("programs/curvemill/curvemill", curvemill::reset_run_state, tvk::ResetOrder::program);
}  // namespace
