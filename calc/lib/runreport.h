// The chain protocol of the computation programs: the run marker $TMP/erreur.tmp that a failed run
// leaves behind for the next program of the chain, and the error report $TMP/tvkerror.prg.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace calc {

// The program's identification line `tvksccs`: 80 characters, blank-padded; a longer text is cut.
void set_tvksccs(std::string_view line);
const std::string& tvksccs();

// Start of a run, once per process: deletes $TMP/journal; unless mode is 1, a marker left by a
// failed predecessor shows that program and stops this one; then writes this program's marker.
void report_start(int mode);
// Normal end of a run: renames the pending files over their names, then deletes the marker; a file
// that cannot be renamed is a fatal stop that leaves the marker.
void report_end();
// The message on the console and at the end of the error report; the caller then stops the program.
void report_error(std::string_view message);
// A numbered error on the console and in the error report, then a program stop.
[[noreturn]] void report_error_number(int number, std::string_view message);
// Sets the identification line from the name, then report_start(mode).
void set_program_name(int mode, std::string_view name);
// report_end under its second name.
void program_finished();

// Runs a program's main sequence: from here on a program stop unwinds to this call, which then
// returns the exit code, 0 whether the sequence ended or stopped. main returns it, so the at-exit
// handlers run as they do at any exit.
int run_program(const std::function<void()>& main_sequence);

// Files of the work zone that a run replaces (its result file) are written under the name followed by
// kPendingSuffix, in the same directory, and renamed over the name at the normal end (report_end), so
// that a stop leaves the previous file as it was and never a partial one. The unit has just been
// opened on the temporary name; it is closed at the end if it is still open.
// Outside a run (before report_start) files are written under their own names.
inline constexpr std::string_view kPendingSuffix = ".new";
std::string pending_name(std::string_view name);
void replace_at_end(int unit);
// Closes and deletes the temporary files of a run that did not reach its end, and drops its
// pending journal writes.
void discard_pending_files();

// Records of the work zone's journals that only a run reaching its end may write (they describe its
// result): report_end runs them, in order, before it renames the pending files; a stop drops them.
// An action that cannot write stops the program, so the previous result stays with its journal.
// Outside a run the action runs at once.
void at_normal_end(std::function<void()> action);
// Whether report_start has run in this process.
bool run_started();

// Forgets the started flag, the identification line and the pending files (tests).
void reset_run_report();

}  // namespace calc
