// The curve machining run: the parameter values, the working-file records and the main sequence.
#include "programs/curvemill/curvemill.h"

#include <cmath>
#include <string>

#include "calc/lib/chtexg.h"
#include "calc/lib/inputcheck.h"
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

// Filled in step by step during a run: passes sets piece_written, which insert tests before it
// reads $TMP/piece.dat, and ecrres falls back on clearance when clearance_set is true.
RunState g_state;  // what one phase leaves for the next

// Gives the unit, or 0 both when no unit is free and when the open fails; status starts at 1 so
// that the first case counts as a failure too. Callers test for 0 and decide themselves whether
// that is fatal.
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

// Does not return, so callers need no code path after it and a failed check cannot run on with bad
// values.
void stop_curvemill(std::string_view message) {
    calc::report_error(message);
    tvk::program_stop();
}

void stop_curvemill(std::string_view message, std::string_view routine) {
    calc::report_error(message);
    calc::report_error(routine);
    tvk::program_stop();
}

// Called afresh by each phase, so a value set through update_run_values is seen by the next read.
// The checks build on each other: file read, value 1, finiteness, size, then the ranges of single
// values.
RunValues read_run_values() {
    RunValues r;
    constexpr std::string_view file = "$TMP/outil.par";
    auto where = [](int i) { return "line " + std::to_string(i); };
    if (const int rc = tvk::read_par_scaled(r.par); rc != 0)
        calc::input_fault(file, "its 140 lines", "cannot be read (" + std::to_string(rc) + ")", "rdata(1)=0 in curvemill");
    if (r.v(1) == 0.0f) calc::input_fault(file, where(1), "value 1 is 0", "rdata(1)=0 in curvemill");
    // Comes before the range tests because a NaN compares false: a test such as r.v(28) < 0 would
    // let it pass.
    for (int i = 1; i <= kProgramValues; ++i)
        if (!std::isfinite(r.v(i)))
            stop_curvemill("Invalid value at line " + std::to_string(i) + " of $TMP/outil.par in curvemill");
    // Every value the run uses is a coordinate, length, code or count of the chain's size; the codes
    // and numbers it takes as integers (2, 23 to 25, 28, 34) are then safe to convert.
    for (int i : {2, 3, 4, 5, 6, 9, 10, 17, 18, 20, 23, 24, 25, 27, 28, 34, 36, 37, 38, 40, 50})
        calc::checked_coordinate(r.v(i), file, where(i), "value " + std::to_string(i));
    // The test is on the real value, while tool() cuts off the decimals: 0.9 stops here, 1.5
    // passes and is used as toolpath 1.
    if (r.v(2) < 1.0f || r.v(2) >= 100000.0f)
        stop_curvemill("Invalid toolpath number at line 2 of $TMP/outil.par in curvemill");
    if (r.v(28) < 0.0f) calc::input_fault(file, where(28), "the toolpath type " + calc::value_text(r.v(28)) + " is below 0");
    for (int i : {3, 4})
        if (r.v(i) < 0.0f) calc::input_fault(file, where(i), "the tool radius " + calc::value_text(r.v(i)) + " is below 0");
    if (r.v(37) < 0.0f)
        calc::input_fault(file, where(37), "the joining distance " + calc::value_text(r.v(37)) + " is below 0");
    return r;
}

void update_run_values(std::span<const std::pair<int, float>> values) {
    // The file as it stands, unscaled: the lines this program does not set go back as they came.
    tvk::ParArray raw;
    if (tvk::read_par_number(0, raw) != 0) stop_curvemill("Unable to read file $TMP/outil.par in curvemill");
    // Indexes count from 1 as the file's lines do, so the pair (27, 3.0) goes to values[26]; the
    // caller must keep them within the array, as nothing is checked here.
    for (const auto& [i, v] : values) raw.values[static_cast<std::size_t>(i - 1)] = v;
    if (tvk::write_par_number(0, raw) != 0) stop_curvemill("Unable to write to file $TMP/outil.par in curvemill");
}

// The missing pointer chooses how an absent file is treated: with it the caller gets the flag and
// an empty list, without it the program stops. An existing file without records gives an empty
// list and the flag false.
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
    // Blank lines are counted in n though they give no record, so the number in the message is the
    // line's place in the file.
    for (int n = 1; tvk::unit_read_line(unit, line) == 0; ++n) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        Record r;
        std::int32_t code = 0;
        const tvk::ReadItem items[] = {&r.x, &r.y, &r.z, &code};
        // The code is an integer and needs no finiteness test; only the three coordinates can come
        // in as NaN or infinity.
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
    // The mode is wrapped by fatal_on_failure, so status is not looked at afterwards.
    tvk::opensq(unit, name, tvk::fatal_on_failure(tvk::OpenMode::create), status);
    tvk::ScopedUnit file(unit);
    for (const Record& r : records) calc::ecores(unit, r.x, r.y, r.z, r.code);
}

// The file is opened only so that it can be closed with the delete flag. If it does not open, the
// unit is 0 and nothing happens, so callers need not know whether it exists.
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
    // n numbers the records from 1 and serves the messages only; the loop ends when
    // next_stream_record finds no further record.
    for (int n = 1;; ++n) {
        Point p;
        const tvk::ReadItem items[] = {&p.x, &p.y, &p.z};
        // A file that ends without its end mark (empty, or cut after a record) is not the whole table.
        if (!calc::next_stream_record(unit, items, name, n)) break;
        if (!finite(p))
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
    // One record per point in the order x, y, z, the layout that read_point_records reads back.
    for (const Point& p : points) {
        const tvk::WriteItem items[] = {p.x, p.y, p.z};
        if (tvk::unit_write_record(unit, items) != 0)
            stop_curvemill("Unable to write to file " + std::string(name) + " in curvemill");
    }
}

void curvemill_main() {
    // Clears what an earlier run in the same process left, so that an old piece_written cannot
    // make insert take up an old piece.dat.
    reset_run_state();
    calc::set_tvksccs("@(#)curvemill\t1.0 TARVEK VERSION");
    calc::report_start(0);
    tvk::console_line("    ");
    tvk::console_line(calc::textg_message(166) + " ...");
    prepar();
    // Must run before insert, which works on the $TMP/piece.dat written here and returns at once
    // while piece_written is false.
    passes();
    insert();
    tvk::console_line("   ");
    tvk::console_line("   ");
    calc::report_end();
}

}  // namespace curvemill

namespace {
// The constant exists for its initializer, which registers the reset when the program starts up.
const bool state_registered =
    tvk::register_module_state("programs/curvemill/curvemill", curvemill::reset_run_state, tvk::ResetOrder::program);
}  // namespace
