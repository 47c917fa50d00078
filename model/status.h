// Codes and names of the work-zone model: calculation states, operation types and statuses,
// state bits, time slots and data sources; the conversions between calculation states and state
// bits; the lookup helpers over code tables. The names serve the traces only; no file stores them.
#pragma once

#include <span>
#include <string>

// Calculation states, as the work zone's records hold them.
enum : int {
    WS_CALCULATING = 0,
    WS_TOCALCULATE = 1,
    WS_CALCULATED = 2,
    WS_CALCERROR = 3,
    WS_INPUT = 4,
    WS_NOSTATUS = 998,     // no state recorded
    WS_STATUSERROR = 999,  // the state was not readable
};

// Toolpath calculation messages.
enum : int { VMSG_NOTPCALC = 0, VMSG_TPCALC = 1, VMSG_TPCALCINVALID = 2 };

// Operation types; the code is also the index of the operation's slot in an item.
enum : int {
    ZOT_NONE = 0,
    ZOT_PG_ACTIVATE = 1,    // activation of the part geometry
    ZOT_TP_CALC = 2,        // toolpath computation
    ZOT_TP_MODEDIT = 3,     // model edit of a toolpath
    ZOT_TP_COLCHK = 4,      // collision check
    ZOT_TP_RSTUPDATE = 5,   // rest-material update
    ZOT_TP_STKUPDATE = 6,   // stock update
    ZOT_TP_PP = 7,          // post-processing of a toolpath
    ZOT_PP_COMPOSITE = 8,   // composite post-processing
    ZOT_RST_INIT = 9,       // rest-material init
    ZOT_RST_RESET = 10,     // rest-material reset
    ZOT_RST_SMOOTH = 11,    // rest-material smoothing
    ZOT_RST_LIMIT = 12,     // rest-material limit
    ZOT_STK_INIT = 13,      // stock init
    ZOT_LAST = 14,
};

// Operation statuses (names only; the model keeps state bits).
enum : int {
    ZOS_NONE = 0,
    ZOS_TODO = 3,
    ZOS_SUBMITTED = 4,
    ZOS_EXECUTING = 5,
    ZOS_DONE = 6,
    ZOS_ERROR = 7,
    ZOS_LOCKED = 8,
    ZOS_LAST = 9,
};

// State bits of an operation slot; bit 64 marks a locked operation and has no name.
enum : int {
    ZIS_TODO = 1,
    ZIS_SUBMITTED = 2,
    ZIS_EXECUTING = 4,
    ZIS_DONE = 8,
    ZIS_ERROR = 16,
    ZIS_INVALID = 32,
    ZIS_LOCKED = 64,
};

// Time slots of a data item.
enum : int { MT_NULL = 0, MT_BEFORE_MAKE = 1, MT_AFTER_OPERATION = 2 };

// Data items; 21 + n is the recompute request of operation type n (n = 1 .. 13).
enum : int {
    WDS_NONE = 0,
    WDS_PART_GEOMETRY_FILES,
    WDS_STOCK_MODEL_FILES,
    WDS_REST_MATERIAL_FILES,
    WDS_TP_RES_FILE,
    WDS_TP_PP_FILE,
    WDS_TP_EDT_FILE,
    WDS_COMP_PP_FILE,
    WDS_PART_GEOMETRY_PARAMS,
    WDS_TP_INFO,
    WDS_TP_PATH_PARAMS,
    WDS_TP_PP_PARAMS,
    WDS_TP_PP_DAT_FILE,
    WDS_TP_RST_UPDATE_PARAMS,
    WDS_TP_STK_UPDATE_PARAMS,
    WDS_TP_COL_CHECK_PARAMS,
    WDS_COMP_PP_PARAMS,
    WDS_STOCK_MODEL_PARAMS,
    WDS_REST_MATERIAL_INIT_PARAMS,
    WDS_REST_MATERIAL_RESET_PARAMS,
    WDS_REST_MATERIAL_SMOOTH_PARAMS,
    WDS_REST_MATERIAL_LIMIT_PARAMS,
    WDS_RECALC_PG_ACTIVATE,
    WDS_RECALC_TP_CALC,
    WDS_RECALC_TP_MODEDIT,
    WDS_RECALC_TP_COLCHK,
    WDS_RECALC_TP_RSTUPDATE,
    WDS_RECALC_TP_STKUPDATE,
    WDS_RECALC_TP_PP,
    WDS_RECALC_PP_COMPOSITE,
    WDS_RECALC_RST_INIT,
    WDS_RECALC_RST_RESET,
    WDS_RECALC_RST_SMOOTH,
    WDS_RECALC_RST_LIMIT,
    WDS_RECALC_STK_INIT,
    WDS_LAST,
};
static_assert(WDS_RECALC_PG_ACTIVATE == 21 + ZOT_PG_ACTIVATE && WDS_RECALC_STK_INIT == 21 + ZOT_STK_INIT);

// Ends every code table; the end row's second column is the table's default.
constexpr int kTableEnd = -1;

// Rows of the code tables: a code and a name, or a code and an integer.
struct CODE_NAME {
    int code;
    const char* name;
};
struct CODE_VALUE {
    int code;
    int value;
};

using CodeNames = std::span<const CODE_NAME>;
using CodeValues = std::span<const CODE_VALUE>;

// The tables of the model, each closed by its end row.
extern const CodeNames WZ_OPERATION_TYPE;
extern const CodeNames WZ_OPERATION_STATUS;
extern const CodeNames MODIFICATIONTIME;
extern const CodeNames WZ_DATA_SOURCE;

// The second column of the first row whose code equals the code or the end marker.
const char* lookup_name(CodeNames table, int code, int end);
int lookup_value_by_code(CodeValues table, int code, int end);
// lookup_name with end -1; "<table name>(<code>)" where that gives none.
std::string lookup_name_or_number(CodeNames table, int code, const char* table_name);
// Index of the first row before the end row whose name equals the text (case-sensitive); -1 for
// a null text or when there is none.
int lookup_index_by_name(CodeNames table, const char* text, int end);
// Index of the first row before the end row with the code or value; -1 when none.
int lookup_index_by_code(CodeNames table, int code, int end);
int lookup_index_by_value(CodeValues table, int value, int end);
// The code of the row whose name or value matches; the end marker when none.
int lookup_code_by_name(CodeNames table, const char* text, int end);
int lookup_code_by_value(CodeValues table, int value, int end);
// Rows before the end row.
int lookup_count(CodeNames table, int end);

// Names; an unknown code gives an empty text, or for the *_type/_status/_slot/_source names the
// table name with the code in parentheses.
const char* ws_state_name(int code);
std::string zwz_op_state_name(int code);  // "WS(<code>)" for an unknown code
const char* vmsg_state_name(int code);
std::string wz_operation_type_name(int code);
std::string wz_operation_status_name(int code);
std::string wz_time_slot_name(int code);
std::string wz_data_source_name(int code);
// The names of the set bits in bit order, joined by "|" (a bit without a name adds an empty name).
std::string zwz_item_state_names(int bits);
// "Item #%2d type %2d" of an item's list position (from 0) and its type.
std::string zwz_item_label(int position, int type);

// Calculation state to state bits (0 for a state without bits), and back by the first bit set
// of ZIS_ERROR, ZIS_DONE, ZIS_EXECUTING, ZIS_TODO or ZIS_SUBMITTED (WS_NOSTATUS when none).
int ws_state_to_bits(int state);
int bits_to_ws_state(int bits);
