// The roughing program run as a process on a generated part laid out in a directory of its own
// (installation, work zone, temporary directory), with its plain reference loops or its indexed ones,
// and everything the run left in the work zone and the temporary directory, for the equivalence
// tests and the benchmark.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "testkit/runprog.h"

namespace testkit {

// Lays out <dir>/install, and calls write(tmp, zone, expected) to write the part's chain files into
// <dir>/tmp, <dir>/zone and <dir>/expected; the tool number 7 gets a clearance file.
void lay_out_rough_run(const std::string& dir,
                       const std::function<void(const std::string&, const std::string&, const std::string&)>& write);

// Runs the program of the build on a directory laid out as above.
ProgramResult run_zrough_in(const std::string& dir, bool reference_loops);

// Every file under <dir>/zone and <dir>/tmp by its path there ("zone/outil7.res"), with its bytes.
std::map<std::string, std::string> rough_run_files(const std::string& dir);

}  // namespace testkit
