// Runs a program of the build as a child process with its own environment, for end-to-end tests and
// benchmarks: exit code, console output, wall time and peak memory.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

struct ProgramResult {
    int exit_code = -1;     // -1 when the child did not end normally
    std::string output;     // standard output and standard error, in order
    double wall_ms = 0.0;   // from start to end
    long peak_rss_kb = 0;   // largest resident set of the child
};

// Runs `path` with the arguments in `dir`, with the process environment changed by `env` (a value of
// no value unsets the variable). No shell is involved. The child reads `input` on its standard input
// (at most a pipe's worth), then the end of it: it never waits on the test's own input.
ProgramResult run_program(const std::string& path, const std::vector<std::string>& args, const std::string& dir,
                          const std::map<std::string, std::optional<std::string>>& env,
                          const std::string& input = {});

// The environment of a computation program run on an installation, a work zone and a temporary
// directory of its own: nothing taken from the caller's TVKTMP, TVKCONF or ENVPATH.
std::map<std::string, std::optional<std::string>> computation_env(const std::string& install, const std::string& zone,
                                                                  const std::string& tmp);

// Path of a program of the build tree (TVK_BINARY_DIR), for example "calc/zrough/zrough".
std::string built_program(const std::string& relative);

}  // namespace testkit
