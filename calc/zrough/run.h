// The roughing program's run: a toolpath computed level by level from the parameter file and the
// prepared temporary files of the chain.
#pragma once

namespace zrough {

// The whole run, from the run marker to its removal; a fatal condition stops the program (its message
// in the error report, the marker left).
void run();

}  // namespace zrough
