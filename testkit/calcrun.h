// Fixtures for the computation programs: the console captured with program stops thrown, and an
// installation with a work zone and its temporary directory laid out in a fresh directory.
#pragma once

#include <string>
#include <vector>

#include "testkit/install.h"
#include "testkit/testkit.h"

namespace testkit {

// For its lifetime the run-time console goes here instead of standard output, and a program stop
// throws tvk::ProgramStop after printing its text.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far, and the same cut into lines (line ends LF or CR LF removed).
    const std::string& text() const { return text_; }
    std::vector<std::string> lines() const;
    void clear() { text_.clear(); }

private:
    std::string text_;
};

// <dir>/install is the installation (TVKHOME, a copy of install/), <dir>/zone the work zone
// (TVKZONE) and <dir>/tmp its temporary directory (TVKTMPDIR, so that $TMP names it). Every module's
// state is forgotten once the zone is there and again before it goes.
class CalcZone {
public:
    CalcZone();
    CalcZone(const CalcZone&) = delete;
    CalcZone& operator=(const CalcZone&) = delete;

    std::string home() const { return install_.home(); }
    std::string zone() const { return zone_dir_; }
    std::string tmp() const { return tmp_dir_; }
    std::string zone_file(const std::string& name) const { return zone_dir_ + "/" + name; }
    std::string tmp_file(const std::string& name) const { return tmp_dir_ + "/" + name; }

    ConsoleCapture console;  // the program's console

private:
    InstallTree install_;
    std::string zone_dir_, tmp_dir_;
    ScopedEnv zone_, tmpdir_;
    FreshState fresh_;  // last: files are closed while the zone and TMP still name their directories
};

// A toolpath result file read back free-form, line by line.
struct ResultPosition {
    float x, y, z;  // the position
    int code;       // the move code
};
struct ResultFile {
    float header_real = 0;                 // the tool size the program recorded
    int header_int = 0;                    // the caller's integer
    int zero1 = 0, zero2 = 0;              // the two constants of the header
    std::vector<ResultPosition> positions; // every line after the header
};
// Throws std::runtime_error when the file is missing or a line does not hold its four numbers.
ResultFile read_result_file(const std::string& path);

}  // namespace testkit
