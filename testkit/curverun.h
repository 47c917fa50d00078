// The curve machining program run as a process in a directory of its own (installation, work zone,
// temporary directory), with the parameter file and the zone files a test gives, and what the run
// left there read back.
#pragma once

#include <string>
#include <vector>

#include "testkit/parfile.h"
#include "testkit/runprog.h"

namespace testkit {

// Lays out <dir>/install (a copy of install/), <dir>/zone and <dir>/tmp, and writes the parameter
// file into <dir>/tmp/outil.par.
void lay_out_curve_run(const std::string& dir, const ParFile& par);

// Runs the program of the build on a directory laid out as above; nothing of the caller's
// environment but the path reaches it.
ProgramResult run_curvemill_in(const std::string& dir);

// A record "x y z code" of the program's working text files and result file, read free-form.
struct CurveRecord {
    float x, y, z;
    int code;
};
// Every line after the first `skip` lines; throws std::runtime_error when the file is missing or a
// line does not hold its four numbers.
std::vector<CurveRecord> read_curve_records(const std::string& path, int skip = 0);

}  // namespace testkit
