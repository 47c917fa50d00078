// Run marker $TMP/erreur.tmp (text, one line, LF):
//   " " followed by the identification line of the running program without its trailing blanks.
//   Created when a program starts, deleted at its normal end; a program that stops on an error
//   leaves it, and every later start (but those of mode 1) refuses to run while it exists.
//
// Error report $TMP/tvkerror.prg (text, LF lines), appended to and never emptied:
//   " <message>"                                  a message of report_error
//   "dd/mm/yyyy - hh:mm:ss"                       a numbered error: "(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)",
//   " Error number nnnn : <message>"                numbers blank-filled; nnnn in 4 columns,
//   " in program : <identification line>"           "****" when wider
#include "calc/lib/runreport.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/modstate.h"
#include "foundation/recfile.h"
#include "foundation/streams.h"
#include "foundation/unitio.h"

namespace calc {
namespace {

constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kMarkerBuffer = 150;
constexpr std::string_view kMarker = "$TMP/erreur.tmp";
constexpr std::string_view kReport = "$TMP/tvkerror.prg";
constexpr std::string_view kJournal = "$TMP/journal";

struct RunState {
    std::string id = std::string(kLineWidth, ' ');  // the identification line, blank-padded
    bool started = false;                           // report_start has run
    bool no_marker = false;                         // the run marker could not be created
    std::vector<std::pair<int, std::string>> pending;  // unit and temporary path of each replaced file
    std::vector<std::function<void()>> at_end;         // journal writes of a run that reaches its end
};

RunState& state() {
    static RunState s;
    return s;
}

std::string trimmed(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The previous program's line from its marker, "<unknown>" when it cannot be read or is blank.
std::string previous_program() {
    std::string buffer;
    int unit = tvk::free_unit(), status = 0;
    tvk::opensq(unit, kMarker, tvk::mode_value(tvk::OpenMode::read), status);
    if (status == 0) {
        tvk::ScopedUnit marker(unit);
        if (tvk::unit_read_line(unit, buffer) != 0) buffer.clear();
        if (buffer.size() > kMarkerBuffer) buffer.resize(kMarkerBuffer);
    }
    std::string shown = trimmed(buffer);
    return shown.empty() ? std::string("<unknown>") : shown;
}

// Appends the lines to the error report; says so on the console when it cannot be opened.
void append_to_report(std::initializer_list<std::string> lines) {
    int unit = tvk::free_unit(), status = 0;
    tvk::opensq(unit, kReport, tvk::mode_value(tvk::OpenMode::update), status);
    if (status != 0) {
        const tvk::WriteItem items[] = {std::string_view(" Error opening tvkerror.prg. "), status, unit};
        tvk::console_free(items);
        return;
    }
    tvk::ScopedUnit report(unit);
    for (const std::string& line : lines) tvk::unit_write_line(unit, line);
}

// A line of a fatal stop as a free-form line of the report: one blank, then the text.
void report_stop_line(std::string_view line) {
    const std::size_t from = line.find_first_not_of(' ');
    append_to_report({std::string(" ").append(trimmed(from == std::string_view::npos ? std::string_view() : line.substr(from)))});
}

// "(I4)", asterisks when the number needs more columns.
std::string four_columns(int number) {
    std::string text = std::to_string(number);
    if (text.size() > 4) return "****";
    return std::string(4 - text.size(), ' ') + text;
}

}  // namespace

void set_tvksccs(std::string_view line) {
    std::string id(line.substr(0, kLineWidth));
    id.resize(kLineWidth, ' ');
    state().id = id;
}

const std::string& tvksccs() { return state().id; }

void report_start(int mode) {
    RunState& s = state();
    if (s.started) return;
    s.started = true;
    int status = 0;
    tvk::fb_delete_file_f(kJournal, status);
    if (mode != 1) {
        int exists = 0;
        tvk::path_file_exists_f(kMarker, exists);
        if (exists == 1) {
            tvk::console_line(" A previous error has been detected. Previous program was:");
            tvk::console_line(" - " + previous_program());
            tvk::program_stop();
        }
    }
    int unit = tvk::free_unit();
    tvk::opensq(unit, kMarker, tvk::mode_value(tvk::OpenMode::create), status);
    if (status != 0) {
        tvk::console_line(" " + s.id);
        tvk::console_line(" Cannot open erreur.tmp");
        // No marker can carry this failure down the chain: the exit code does.
        s.no_marker = true;
        tvk::program_stop();
    }
    tvk::ScopedUnit marker(unit);
    tvk::unit_write_line(unit, std::string(" ").append(trimmed(s.id)));  // a write error is no reason to stop
}

std::string pending_name(std::string_view name) {
    std::string own = trimmed(name);
    return state().started ? own + std::string(kPendingSuffix) : own;
}

void replace_at_end(int unit) {
    const std::string path = tvk::unit_file_name(unit);
    if (state().started && path.ends_with(kPendingSuffix)) state().pending.emplace_back(unit, path);
}

void discard_pending_files() {
    for (const auto& [unit, path] : state().pending) {
        if (tvk::unit_in_use(unit) && tvk::unit_file_name(unit) == path) tvk::unit_close(unit);
        std::remove(path.c_str());
    }
    state().pending.clear();
    state().at_end.clear();
}

bool run_started() { return state().started; }

void at_normal_end(std::function<void()> action) {
    if (!state().started) return action();
    state().at_end.push_back(std::move(action));
}

void report_end() {
    std::vector<std::function<void()>> actions;
    actions.swap(state().at_end);
    for (const auto& action : actions) action();
    std::vector<std::pair<int, std::string>> pending;
    pending.swap(state().pending);
    for (const auto& [unit, path] : pending) {
        if (tvk::unit_in_use(unit) && tvk::unit_file_name(unit) == path) tvk::unit_close(unit);
        const std::string name = path.substr(0, path.size() - kPendingSuffix.size());
        if (std::rename(path.c_str(), name.c_str()) != 0) {
            report_error(name + " cannot be replaced by " + path);
            tvk::program_stop();
        }
    }
    int status = 0;
    tvk::fb_delete_file_f(kMarker, status);
}

void program_finished() { report_end(); }

void report_error(std::string_view message) {
    const std::string line = std::string(" ").append(trimmed(message));
    tvk::console_line(line);
    append_to_report({line});
}

void report_error_number(int number, std::string_view message) {
    report_start(1);
    std::array<std::int32_t, 3> time{}, date{};
    tvk::current_time_f(time);
    tvk::current_date_f(date);
    const tvk::WriteItem when[] = {date[0], date[1], date[2], time[0], time[1], time[2]};
    const std::string lines[] = {
        tvk::format_line("(I2,'/',I2,'/',I4,' - ',I2,':',I2,':',I2)", when),
        " Error number " + four_columns(number) + " : " + trimmed(message),
        " in program : " + trimmed(state().id),
    };
    tvk::console_line(" *** The following error(s) occurred ***");
    for (const std::string& line : lines) tvk::console_line(line);
    append_to_report({lines[0], lines[1], lines[2]});
    tvk::program_stop();
}

void set_program_name(int mode, std::string_view name) {
    set_tvksccs(trimmed(name));
    report_start(mode);
}

int run_program(const std::function<void()>& main_sequence) {
    tvk::set_stop_throws(true);
    // Read errors and fatal errors of the libraries reach the error report too.
    tvk::set_stop_report(report_stop_line);
    try {
        main_sequence();
    } catch (const tvk::ProgramStop&) {
        // The stop has printed its text; the chain reads the failure from the marker.
        discard_pending_files();
    }
    tvk::set_stop_report({});
    return state().no_marker ? 1 : 0;
}

void reset_run_report() { state() = RunState{}; }

const bool state_registered =
    tvk::register_module_state("calc/lib/runreport", reset_run_report, tvk::ResetOrder::program);

}  // namespace calc
