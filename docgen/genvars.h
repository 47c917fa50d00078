// The generator's values and variables: item layouts of gen_value, copy, free and conversion,
// the table of 250 variables with their classes, the predefined variables and the mode variables
// whose assignment changes the generator's settings.
//
// Item layout of a gen_value by type (count items; a count of -1 stands for one item):
//   1 dist, 2 real       reals[i]
//   3 int                ints[i]
//   4 char               texts[i]
//   5 coord, 6 step, 7 vector   reals[3i .. 3i+2]: X Y Z, H L S, DX DY DZ
//   13 ppercage          reals[6i .. 6i+5]: XMIN XMAX YMIN YMAX ZMIN ZMAX; ints[i]: TYPE
//   14 surface           texts[i]: NAME; reals[i]: ALLOW; ints[4i .. 4i+3]: TYPE STATUS FORMAT COLOUR
//   15 2_int             ints[2i], ints[2i+1]: I, J
//   16 box               reals[6i .. 6i+5]
#pragma once

#include <string>

#include "model/tpvars.h"

inline constexpr int kUserVariables = 250;

// Variable classes.
enum : int {
    VAR_FREE = 0,      // not yet set
    VAR_TEMPLATE = 1,  // created by a template command
    VAR_INTERNAL = 2,  // created by the generator
    VAR_LIST = 3,      // the work-zone lists, read-only
    VAR_INTERNAL_UNCHECKED = 4,  // class 2 without the name check
};

// A real rounded down, held within the integers (a real of a template may be anything).
int floor_to_int(double x);

// A number of a text as a value holds it (a text that is no number reads as 0); a number that an
// int or a real cannot hold is refused (-32, 39), never cut.
int text_to_int(const std::string& text);
float text_to_real(const std::string& text);
// A double as a real, or the refusal naming the text it came from.
float real_of(double x, const std::string& text);
[[noreturn]] void out_of_range(const std::string& text);

// A value of one int, one real or one text.
gen_value one_int(int n);
gen_value one_real(float x);
gen_value one_text(const std::string& text);

// Bytes per item; 0 for type 0; (-33, 1) for a type without a layout.
int value_item_size(int type);
// Items of the value (1 for a count of -1).
int value_items(const gen_value& v);
void value_free(gen_value& v);
void value_copy(gen_value& destination, const gen_value& source);
// 1 when the value now has the type, 0 when it cannot be converted (the value is unchanged).
int value_convert(gen_value& v, int type);
// A char list of the blank-separated words; one item holding the whole text when it has none.
void split_string_value(const char* text, gen_value& v);

void GetUserVariable(const char* name, int toolpath, gen_value& v);
void set_user_variable(const char* name, const gen_value& v, int var_class);
// 1 when removed, 0 when there was none; a checked removal refuses classes other than 1.
int unset_user_variable(const char* name, bool checked);
void free_user_variables();
void init_predefined_variables();
// EXPAND_LEVEL when it is an integer, else 10.
int expand_level();
// The store under set_user_variable: slot -1 for a new variable.
void InitUserVariable(int slot, const char* name, const gen_value& v, int var_class);
// (-13, 48) for a name reserved for the keywords.
void check_protected_name(const char* name);

// The class of a variable; VAR_FREE when there is none (tests and the commands).
int user_variable_class(const char* name);
