// The evaluators of the template commands, by command number.
#pragma once

#include <cstddef>
#include <string>

// Evaluates command `number` of the line, whose arguments start at `arguments`; the characters it
// added to the output (INCLUDE), 0 for the others.
int evaluate_command(int number, const std::string& line, std::size_t arguments, const char* zone);
// A line of text on the PostScript page.
void ps_render_line(const std::string& text);
// The IF, DO and SWITCH states of a fresh top-level run.
void reset_control_state();
// At the end of a top-level run: an IF or a DO left open fails.
void check_control_closed();
