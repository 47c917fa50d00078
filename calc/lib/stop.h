// The program stop of the computation programs, as an exception on its way to main, which ends the run:
// its own message (or "Stop - Program terminated." without one), the at-exit handlers, exit code 0. The
// run marker stays, so the chain knows the run failed.
#pragma once

#include <stdexcept>
#include <string>

namespace calc {

struct ProgramStop : std::runtime_error {
    explicit ProgramStop(const std::string& message) : std::runtime_error(message) {}
    // The stop's own message; empty for the fixed text.
    std::string message() const { return what(); }
};

// Stops the program with its own message, or with the fixed text when the message is empty.
[[noreturn]] void program_stop(const std::string& message = {});

}  // namespace calc
