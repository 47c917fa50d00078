/*
 * Throws the stop as a C++ exception, unwinding to whichever handler catches it.
 */
#include "calc/lib/stop.h"

namespace calc {

void program_stop(const std::string& message) { throw ProgramStop(message); }

}  // namespace calc
