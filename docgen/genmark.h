// Marks and value lookup: reading a mark ("&" name, toolpath and index, format; "$" name), the
// value of a name (variables, then work-zone keywords, then toolpath variables, then a field of
// a compound value), the value of an environment mark, and a command's literal argument.
#pragma once

#include <cstddef>
#include <string>

#include "model/tpvars.h"

// Reads the mark at or after pos and returns the position after it. A mark's name keeps its "&"
// or "$" and is upper-cased; without a mark before the line end a plain name is read in its own
// case. The format ("*" for none) and separator (one blank by default) are read when asked for,
// the toolpath and index likewise; an environment mark takes no format, so that a path may
// follow it.
std::size_t get_keyword(const std::string& line, std::size_t pos, std::string& name, std::string* format,
                        std::string* separator, int* toolpath, int& index, const char* zone);

// The value of a name, or an empty value; without a zone only the variables are searched.
void get_value(const char* name, const char* zone, int toolpath, gen_value& v);

// The value of an environment mark ("$" and a name), at most `length` characters.
void expand_text(const std::string& name, std::string& buffer, int length, const char* zone);

// A command's literal argument: an int, a real or a text (environment and marks expanded).
std::size_t Get_A_Value(const std::string& line, std::size_t pos, const char* zone, gen_value& v);
std::size_t get_int_argument(const std::string& line, std::size_t pos, const char* zone, int& out);
