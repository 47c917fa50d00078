// The assignment and list commands: SET and SETEVAL (a generator or an environment variable),
// SETOPER, UNSET, STRTAB, COUNT, MERGE, STRTIME and STRTPNUM; BMPTOJPEG and JPEG are recognised
// and do nothing. Every handler takes the template line and the position after the command word;
// the variables they write are of the template class.
#pragma once

#include <cstddef>
#include <string>

// SET when directory is null, SETEVAL (the text expanded) otherwise.
void eval_SET(const std::string& line, std::size_t pos, const char* directory);
void eval_SETOPER(const std::string& line, std::size_t pos, const char* zone);
void eval_UNSET(const std::string& line, std::size_t pos);
void eval_STRTAB(const std::string& line, std::size_t pos, const char* zone);
void eval_COUNT(const std::string& line, std::size_t pos, const char* zone);
void eval_MERGE(const std::string& line, std::size_t pos, const char* zone);
void eval_STRTIME(const std::string& line, std::size_t pos);
void eval_STRTPNUM(const std::string& line, std::size_t pos, const char* zone);
void eval_BMPTOJPEG(const std::string& line, std::size_t pos);
void eval_JPEG(const std::string& line, std::size_t pos);

// The variable name of these commands: from pos to the first '=' or the line end, blanks and the
// `dropped` characters left out, upper-cased. `equal` is the place of the '=', npos without one.
std::string read_variable_name(const std::string& line, std::size_t pos, const char* dropped, std::size_t& equal);

// The text with its hidden escapes back to "#", "&" and "$", whatever the restoring switch says
// (a value that leaves the generator: an environment variable, a program's argument, a file name).
std::string with_escapes_restored(std::string text);
