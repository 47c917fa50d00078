// Input files damaged in the ways a user's disk, editor or a stopped writer damage them, and a run of
// a computation program on a copy of an example work zone, for the tables of damaged-input tests
// that every computation program keeps.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testkit/runprog.h"

namespace testkit {

// One way of damaging a file.
enum class Damage {
    missing,       // removed
    empty,         // cut to 0 bytes
    cut_in_half,   // its first half kept
    cut_at_record, // binary: the records of its first half kept, without the end byte
    byte_flipped,  // the high bit of one byte flipped (the first digit of a text, the first length byte of a record stream)
    random_bytes,  // random bytes of the same size (fixed seed)
    huge,          // a number replaced by 1e300 (binary: the float's infinity, or its bits as an integer)
    minus_one,     // a number replaced by -1
    nan,           // a number replaced by NaN (binary: the float's NaN, or its bits as an integer)
    twenty_digits, // a number replaced by a 20-digit integer (binary: 1e20, or the largest integer)
    long_line,     // text: the first line run out to 100,000 characters with blanks
    crlf,          // text: every line end LF made CR LF
    bytes_flipped, // text: eight bytes from the middle of the file on, every bit flipped
};
const char* damage_name(Damage d);

// Where the number damages of a file apply.
struct NumberAt {
    bool binary = false;   // a binary record stream of 4-byte items
    int line = 1;          // text: the line (from 1) ...
    int token = 1;         // ... and the blank-separated word on it (from 1)
    int record = 1;        // binary: the record (from 1) ...
    int item = 1;          // ... and the item in it (from 1)
    bool integer = false;  // binary: the item is an int32
    long offset = -1;      // a file of another layout (a record file): the 4-byte real at this byte offset
};

// Damages the file; false when the damage does not apply to it (a text damage of a binary file).
bool damage_file(const std::string& path, Damage d, const NumberAt& at);
// Text: the word at.token of line at.line becomes the given one (empty: the word goes); false when
// the file has no such word.
bool replace_file_word(const std::string& path, const NumberAt& at, const std::string& word);

// A copy of an example work zone laid out as <dir>/install, <dir>/zone and <dir>/tmp, each directory
// name as given (blanks allowed), run by a program of the build.
struct ExampleRun {
    std::string root;                         // the directory that holds the three
    std::string install = "install", zone = "zone", tmp = "tmp";
    std::string path(const std::string& sub) const { return root + "/" + sub; }
};
// Copies the installation of the source tree and examples/<example>/{zone,tmp} into the run's layout.
void lay_out_example(const ExampleRun& run, const std::string& example);
// Runs the program (a path of the build tree) with the arguments in the work zone, with nothing of the
// test's environment but what the layout gives.
ProgramResult run_example(const ExampleRun& run, const std::string& program, const std::vector<std::string>& args = {});
// Copies the run's three directories (the installation too) into another run's layout.
void copy_run(const ExampleRun& from, const ExampleRun& to);
// Every file under the root, by its path relative to it, with its bytes; the installation left out.
std::map<std::string, std::string> files_of(const ExampleRun& run);
// Every file and directory under the root, by its path relative to it: a file with its bytes, a
// directory as "<directory>".
std::map<std::string, std::string> files_under(const std::string& root);

// The damaged-input harness: a computation program run as a process on a copy of an example with
// one input damaged at a time, each run judged by one property. The run stops with its marker left
// and a message on the console and in the error report that names the file, leaving no result file
// and every file of the work zone as it was; or it gives the undamaged run's results byte for byte.
// Never a non-finite number in an output, a work-zone input changed otherwise than the undamaged run
// changes it, a pending ".new" file, or a file outside the run's directories.
struct DamagedInput {
    const char* file;            // under the run's root
    NumberAt number;             // where the number damages go: a value that has a range
    bool minus_one_bad = false;  // -1 lies outside that range
    bool numbers_only = false;   // a second place in a file already in the table: number damages only
};
struct DamagedRuns {
    std::function<void(const ExampleRun&)> lay_out;               // the run's directories and files
    std::function<ProgramResult(const ExampleRun&)> run;          // the program on them
    std::vector<std::string> results;                             // its result files: "zone/outil7.res"
    std::function<bool(const std::string&)> is_output;            // files that must hold no "inf" or "nan"
};
// Every damage of the harness (the enumeration in order).
std::vector<Damage> all_damages();
// The files after the undamaged run; a failure of the test when it stopped.
std::map<std::string, std::string> undamaged_run(const DamagedRuns& runs);
// The faults found over the damages that apply to the input, one line each ("<file> <damage>: ...");
// none when every run was sound.
std::vector<std::string> damaged_run_faults(const DamagedRuns& runs, const DamagedInput& input,
                                            const std::map<std::string, std::string>& undamaged,
                                            const std::vector<Damage>& damages = all_damages());

// A row of a program's table, for a parameterised test (one test per row, so that rows run apart).
struct DamagedCase {
    const DamagedRuns* runs;  // lives as long as the tests
    DamagedInput input;
};
// damaged_run_faults of the row, the undamaged run of its runs made once per process.
std::vector<std::string> damaged_case_faults(const DamagedCase& row);
// The row's test name: its index and file.
std::string damaged_case_name(const ::testing::TestParamInfo<DamagedCase>& info);

}  // namespace testkit
