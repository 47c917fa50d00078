/*
 * Prepares a directory for the curve program, runs the program there as a separate process, and
 * reads its number files back. lay_out_curve_run must come before run_curvemill_in, which only
 * points the variables at the directories. Files a test adds to the zone go in between the two
 * calls.
 */
#include "testkit/curverun.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testkit/testkit.h"

namespace testkit {

namespace fs = std::filesystem;

void lay_out_curve_run(const std::string& dir, const ParFile& par) {
    fs::create_directories(fs::path(dir) / "zone");
    fs::create_directories(fs::path(dir) / "tmp");
    // The copy has no overwrite option, so laying out the same directory twice throws on the first
    // file already there.
    fs::copy(fs::path(source_dir()) / "install", fs::path(dir) / "install", fs::copy_options::recursive);
    par.write_scratch(dir + "/tmp");
}

ProgramResult run_curvemill_in(const std::string& dir) {
    return run_program(built_program("programs/curvemill/curvemill"), {}, dir + "/zone",
                       {{"TVKHOME", dir + "/install"}, {"TVKZONE", dir + "/zone"}, {"TVKTMPDIR", dir + "/tmp"},
                        {"TVKTMP", std::nullopt}, {"TVKCONF", std::nullopt}, {"ENVPATH", std::nullopt},
                        {"TVKLANG", std::nullopt}, {"TXTPATH", std::nullopt}, {"CFGPATH", std::nullopt},
                        {"TVKUNITS", std::nullopt}, {"TVKNULL", std::nullopt}});
}

std::vector<CurveRecord> read_curve_records(const std::string& path, int skip) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("no file " + path);
    std::vector<CurveRecord> records;
    std::string line;
    // n counts skipped and blank lines too, so the number in an error message is the line's place
    // in the file.
    for (int n = 1; std::getline(in, line); ++n) {
        if (n <= skip || line.find_first_not_of(" \r") == std::string::npos) continue;
        std::istringstream s(line);
        CurveRecord r{};
        if (!(s >> r.x >> r.y >> r.z >> r.code)) throw std::runtime_error(path + ": bad line " + std::to_string(n));
        records.push_back(r);
    }
    return records;
}

}  // namespace testkit
