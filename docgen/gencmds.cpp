#include "docgen/gencmds.h"

#include "docgen/geneval.h"
#include "docgen/genstate.h"

// The commands are evaluated by the conditional, assignment, file and PostScript layers; a command
// whose layer is not in this build is refused as an unknown command, naming the word.
int evaluate_command(int number, const std::string&, std::size_t, const char*) {
    geninfo_fail(-31, 11, number >= 0 && number < kCommands ? kCommandWords[number] : "");
}

void ps_render_line(const std::string&) { geninfo_fail(-31, 59); }

void reset_control_state() {}
void check_control_closed() {}
