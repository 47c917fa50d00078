// INCLUDE evaluates another template in place, with the same variables and control stacks, and
// puts what it generates where the INCLUDE line stands. FILE ... ENDFILE sends a copy of the text
// generated between them to a side file.
//
// A FILE output is written under a temporary name beside it and takes its name when it is closed
// (ENDFILE, the next FILE, the end of a successful evaluation); a failed evaluation leaves the
// file as it was. An included template's FILE output is its own: the including template's output
// is left open, receives the included text as the document does, and goes on after the INCLUDE;
// a FILE the included template leaves open is closed when it ends.
#pragma once

#include <cstddef>
#include <string>

// *INCLUDE = name*: the characters the included template added to the output.
int eval_INCLUDE(const std::string& line, std::size_t pos, const char* zone);
// The nested evaluation of one template file: the characters it added to the output.
int eval_file(const char* name, const char* zone);
// *FILE = name*
void eval_FILE(const std::string& line, std::size_t pos, const char* zone);
// *ENDFILE*
void eval_ENDFILE();

// The entry point's end of an open FILE output: kept after a successful evaluation (a failure to
// give it its name is reported), dropped after a failed one.
void end_file_output(bool keep);
