// EXECUTE: a template runs a program and keeps its exit status.
//
//   EXECUTE command          the status goes to RET_CODE
//   EXECUTE NAME = command   the status goes to NAME
//
// A '=' anywhere on the line makes the text before it the variable name, as the templates have
// always been read: "EXECUTE grep a=b x" stores into GREPA the status of "b x". A program whose
// arguments hold a '=' is run as "EXECUTE R = grep a=b x".
//
// The command is split into words (blanks separate, double quotes group) and started from that
// argument vector, never through a shell. When the line holds a '&', each word is expanded on its
// own, so that a value that holds blanks, quotes or '>' stays one argument. "> file", ">> file",
// "2> file" and "2>> file" written in the command send the program's output or errors to the
// file; without any '>' the output goes to the null device. A pipe or an input redirection cannot
// be done without a shell and is refused.
#pragma once

#include <cstddef>
#include <string>

void eval_EXECUTE(const std::string& line, std::size_t pos, const char* zone);
