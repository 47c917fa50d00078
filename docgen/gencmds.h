// The evaluators of the template commands, by command number.
#pragma once

#include <cstddef>
#include <string>

#include "model/tpvars.h"

// Evaluates command `number` of the line, whose arguments start at `arguments`; the characters it
// added to the output (INCLUDE), 0 for the others.
int evaluate_command(int number, const std::string& line, std::size_t arguments, const char* zone);
// A line of text on the PostScript page.
void ps_render_line(const std::string& text);
// The IF, DO and SWITCH states of a fresh top-level run.
void reset_control_state();
// At the end of a top-level run: an IF or a DO left open fails.
void check_control_closed();

// 0 when "a op b" holds, 1 when it does not; op indexes "==", "!=", ">", "<", ">=", "=>", "<=",
// "=<", and any other fails with (-31, 4). Texts have their marks expanded first; "==" and "!="
// compare them exactly, the ordering operators compare their lengths.
int test_int(int op, int a, int b);
int test_real(int op, double a, double b);
int test_string(int op, const std::string& a, const std::string& b, const char* zone);
// 1 when element i of a and element j of b satisfy "a op b" in every component, 0 when not, -1
// for a type that has no comparison (the loop types).
int element_holds(int op, const gen_value& a, int i, const gen_value& b, int j, const char* zone);
// 1 when the two values have the same type and count and every element of the first satisfies
// "first op second" against the second's; 0 otherwise, and for the types without comparison.
int values_compare(const gen_value& first, const gen_value& second, int op);
