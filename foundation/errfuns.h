// Fatal stops of the computation code, and its number formatter.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

// Prints " Fatal error in <routine> : ", the message with the values in place of its '%' marks
// (marks beyond the values become '?'), " Program terminated.", then the stop line, and ends
// the program with exit code 0: the chain of programs goes by the run marker, not the code.
[[noreturn]] void fatal_error_f(const char* routine, int routine_length, const char* message,
                                int message_length, std::span<const int> values);
[[noreturn]] void fatal_error1_f(const char* routine, int routine_length, const char* message,
                                 int message_length, int value);
// fatal_error_f over texts of their own length.
[[noreturn]] void fatal_error(std::string_view routine, std::string_view message, std::initializer_list<int> values = {});
// A fatal stop "Table <name> overflow, index=<index> > max=<maximum>" when maximum < index.
void table_overflow_f(const char* routine, int routine_length, const char* name, int name_length,
                      int maximum, int index);

// Writes the value right-justified in length - 1 columns with the decimals and a point, then a
// blank, and reads it back; asterisks when it does not fit.
void float_format_f(float value, int decimals, char* text, int length, float& read_back);
