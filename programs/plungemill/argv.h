// Command-line access of the computation code.
#pragma once

namespace plunge {

// The program's arguments, as main received them; kept until reset.
void set_arguments(int argc, const char* const* argv);
// The number of arguments, the program name not counted.
int argument_count();
// Copies argument n (0: the program name) into the buffer, blank-padded; an argument longer than the
// buffer keeps its first characters. Returns the argument's whole length, so that a caller can refuse
// one that did not fit; -1, the buffer unchanged, when there is no argument n.
int get_argument(const int& n, char* buffer, const int& length);
// Forgets the arguments (module state reset).
void reset_arguments();

}  // namespace plunge
