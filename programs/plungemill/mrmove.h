// Moving a file onto another name.
#pragma once

namespace plunge {

// Moves the source file onto the target name (blank-padded names, trailing blanks cut), replacing a
// target that exists. 0 when moved; -1, with the target left as it was, when the source is missing
// or the move fails.
int rename_file(const char* source, const int& source_length, const char* target, const int& target_length);

}  // namespace plunge
