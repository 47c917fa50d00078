// The process-wide states of the modules, each with the reset that forgets it, so that a test starts
// from what a fresh process would see. Every module that keeps such a state registers its reset once,
// in its own source file, at static-initialisation time:
//
//     const bool registered = tvk::register_module_state("zonefiles/zone", zone_reset, tvk::ResetOrder::work_zone);
//
// The entries are named by the module's source path without the extension. A module of a static library
// that nothing links is not in the program, so neither its state nor its entry is.
#pragma once

#include <string>
#include <vector>

namespace tvk {

// When a state is forgotten: the users of a layer before the layer, so that files are closed while the
// directories, record files and locks under them are still known.
enum class ResetOrder {
    program,       // states of the computation programs, the batch client and the windows
    work_zone,     // information files, journals and base-part files of a zone, with their units and texts
    record_files,  // open record files, run-time units and named streams
    locks,         // lock settings
    settings,      // environment, catalogues, messages, frames and child processes
    reporting,     // report hooks and memory accounting, last, so that the resets above report as usual
};

using StateReset = void (*)();

// Registers the reset of a module's state; true, for initialising a namespace-scope constant. A name
// registered twice is a fault of the program and stops it.
bool register_module_state(const char* name, StateReset reset, ResetOrder order);

// Forgets every registered state, in the order above, in the order of registration within one step.
void reset_module_states();

// The names of the registered states, in the order they are forgotten.
std::vector<std::string> module_state_names();

}  // namespace tvk
