// Helpers shared by the piece and pass modules of the roughing run.
#pragma once

#include <string>

namespace zrough::detail {

// A fatal condition of the run: the message is reported, then the program stops (the run marker stays).
[[noreturn]] void stop_run(const std::string& message);

}  // namespace zrough::detail
