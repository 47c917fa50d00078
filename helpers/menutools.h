// The environment switch, joining a directory and a name, and the stack that saves and restores
// the work-zone directory variable TVKZONE.
#pragma once

#include <cstddef>
#include <string>

// 1 when the variable is set, not empty, and neither "off" nor "OFF".
int env_switch_on(const char* name);
// directory, a "/" unless it is empty or ends with a separator, and the name, into `out` of `size`
// bytes; null (and an empty `out`) when the result does not fit. Null texts count as empty.
char* path_join3(char* out, std::size_t size, const char* directory, const char* name);
std::string path_join3(const std::string& directory, const std::string& name);
// Saves TVKZONE (empty when unset) and, when a directory is given, sets TVKZONE to it; answers
// the directory. Null when the stack (10 entries) is full: TVKZONE is then left alone, and the
// matching pop leaves it alone too.
const char* tvkzone_push(const char* directory);
// Restores the value saved last and answers it (an unset TVKZONE is unset again and answers "");
// null when the stack is empty (no change).
const char* tvkzone_pop();
// Empties the stack (tests).
void tvkzone_reset();
