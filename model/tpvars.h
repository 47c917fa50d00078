// The toolpath variables: the process-wide table of the TP_ names (79 built-in rows that read a
// toolpath record, then the user variables), the typed value that carries a variable's value,
// and the getter that reads or writes a variable of a record.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TOOLPATH_RECORD;
class VIEW_TRANSFORM;

// Value types: 1 dist, 2 real, 3 int, 4 char, 5 coord, 6 step, 7 vector, 8 to 12 loop,
// 13 ppercage, 14 surface, 15 2_int; 0 no value.
struct gen_value {
    int type = 0;
    int count = 0;                   // -1: one item standing for a recognised work-zone keyword
    std::vector<float> reals;        // types 1 and 2: one a item; 5, 6 and 7: three an item
    std::vector<int> ints;           // type 3
    std::vector<std::string> texts;  // type 4
    void Clear() { *this = gen_value(); }
};

// The name of a value type ("dist" ... "2_int", else "unknown").
const char* tp_var_type_name(int type);

// Row sources.
enum : int { TPV_RECORD = 1, TPV_USER = 3, TPV_END = 4 };

struct TP_VAR {
    std::string name;
    int id = 0;
    int source = 0;
    int type = 0;
    int read_only = 0;
    bool has_data = false;  // a user row's value: the real or int of types 1 to 3, the text of type 4
    float real = 0.0f;
    int integer = 0;
    std::string text;
};

inline constexpr int kTpVarRows = 200;  // rows before the end row

// The row of the name (exact comparison), or null.
const TP_VAR* tp_var_find(const char* name);
int tp_var_type(const char* name);
int tp_var_source(const char* name);
// The name of the row at 0 to 199, or null.
const char* tp_var_name(int index);

// An existing row is returned unchanged; else a new user row, or null when the table is full.
const TP_VAR* tp_var_define(const char* name, const gen_value& value);
const TP_VAR* tp_var_define_text(const char* name, const char* text);
const TP_VAR* tp_var_define_real(const char* name, float value);
const TP_VAR* tp_var_define_int(const char* name, int value);
// 0 set, 1 read-only, 2 the table is full.
int tp_var_set(const char* name, const gen_value& value);

// Where a caller keeps toolpath records of its own (the records being edited), it answers for
// the numbers it holds and null for the others, which are then read from the work zone.
using TOOLPATH_PROVIDER = std::function<TOOLPATH_RECORD*(const char* directory, int number)>;
// Installs the provider (empty: none) and returns the one it replaces.
TOOLPATH_PROVIDER set_toolpath_provider(TOOLPATH_PROVIDER provider);

// Installs a provider for its scope and puts the previous one back.
class ScopedToolpathProvider {
public:
    explicit ScopedToolpathProvider(TOOLPATH_PROVIDER provider) : previous_(set_toolpath_provider(std::move(provider))) {}
    ~ScopedToolpathProvider() { set_toolpath_provider(std::move(previous_)); }
    ScopedToolpathProvider(const ScopedToolpathProvider&) = delete;
    ScopedToolpathProvider& operator=(const ScopedToolpathProvider&) = delete;

private:
    TOOLPATH_PROVIDER previous_;
};

// The provider's record, else the record of the work zone's files (cached by directory, number
// and the parameter file on disk); null when it cannot be loaded.
TOOLPATH_RECORD* get_toolpath_for_vars(const char* directory, int number);
// Forgets the cached record (at the start and end of a generation).
void tp_vars_drop_cache();

// The variable's value for the toolpath; an empty value when the name is unknown or the toolpath
// cannot be read.
void tp_var_value(const char* name, const char* directory, int number, gen_value& out);
// Writes the value into the record: 0, 1 no such variable, 2 no value, 3 the value's type differs.
int get_tp_variable(TOOLPATH_RECORD& record, const char* name, const gen_value* value);
// "3D", "XY", "X" or "Y": the dimensions the toolpath moves in.
void tp_dims_value(const char* directory, int number, gen_value& out);
// The view into the calculation frame; 1 when the machine frame tilts the tool axis.
int value_text_to_frame(const VIEW_TRANSFORM& view);
// Every row to standard output.
void tp_var_dump();

// Back to the 80 initial rows, no cache, no provider, "UNIT" not defined (tests).
void reset_tp_vars_for_tests();
