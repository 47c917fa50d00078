/*
 * Holds the code tables and the functions that search them, and converts between calculation
 * states and state bits. Two templates do the searching and differ at the end row: row_for can
 * answer with it, so an unknown code gets the table's default, while index_where stops before it
 * and gives -1. Lookups by code, name or value build on these two. What a name function returns
 * for an unknown code therefore depends on whether the end row holds null or an empty text.
 */
#include "model/status.h"

#include <cstring>

#include "foundation/sformat.h"

namespace {

// The end row must hold a text, not null: zwz_op_state_name reads the first character of what the
// lookup gives.
constexpr CODE_NAME kCalcStates[] = {
    {WS_CALCULATING, "WS_CALCULATING"}, {WS_TOCALCULATE, "WS_TOCALCULATE"}, {WS_CALCULATED, "WS_CALCULATED"},
    {WS_CALCERROR, "WS_CALCERROR"},     {WS_INPUT, "WS_INPUT"},             {WS_NOSTATUS, "WS_NOSTATUS"},
    {WS_STATUSERROR, "WS_STATUSERROR"}, {kTableEnd, ""},
};

constexpr CODE_NAME kCalcMessages[] = {
    {VMSG_NOTPCALC, "VMSG_NOTPCALC"},
    {VMSG_TPCALC, "VMSG_TPCALC"},
    {VMSG_TPCALCINVALID, "VMSG_TPCALCINVALID"},
    {kTableEnd, ""},
};

// Row order is not code order: the post-processing row comes right after the computation.
constexpr CODE_NAME kOperationTypes[] = {
    {ZOT_NONE, "ZOT_NONE"},
    {ZOT_PG_ACTIVATE, "ZOT_PG_ACTIVATE"},
    {ZOT_TP_CALC, "ZOT_TP_CALC"},
    {ZOT_TP_PP, "ZOT_TP_PP"},
    {ZOT_TP_MODEDIT, "ZOT_TP_MODEDIT"},
    {ZOT_TP_RSTUPDATE, "ZOT_TP_RSTUPDATE"},
    {ZOT_TP_STKUPDATE, "ZOT_TP_STKUPDATE"},
    {ZOT_TP_COLCHK, "ZOT_TP_COLCHK"},
    {ZOT_PP_COMPOSITE, "ZOT_PP_COMPOSITE"},
    {ZOT_RST_INIT, "ZOT_RST_INIT"},
    {ZOT_RST_RESET, "ZOT_RST_RESET"},
    {ZOT_RST_SMOOTH, "ZOT_RST_SMOOTH"},
    {ZOT_RST_LIMIT, "ZOT_RST_LIMIT"},
    {ZOT_STK_INIT, "ZOT_STK_INIT"},
    {ZOT_LAST, "ZOT_LAST"},
    {kTableEnd, nullptr},
};

// The null in the end row sends lookup_name_or_number to its numbered form: code 1, which has no
// row, gives "WZ_OPERATION_STATUS(1)".
constexpr CODE_NAME kOperationStatuses[] = {
    {ZOS_NONE, "ZOS_NONE"},     {ZOS_TODO, "ZOS_TODO"},   {ZOS_SUBMITTED, "ZOS_SUBMITTED"},
    {ZOS_EXECUTING, "ZOS_EXECUTING"}, {ZOS_DONE, "ZOS_DONE"}, {ZOS_ERROR, "ZOS_ERROR"},
    {ZOS_LOCKED, "ZOS_LOCKED"}, {ZOS_LAST, "ZOS_LAST"},   {kTableEnd, nullptr},
};

// Names in row order; bit 64 has none.
constexpr CODE_NAME kStateBits[] = {
    {ZIS_TODO, "ZIS_TODO"}, {ZIS_SUBMITTED, "ZIS_SUBMITTED"}, {ZIS_EXECUTING, "ZIS_EXECUTING"},
    {ZIS_DONE, "ZIS_DONE"}, {ZIS_INVALID, "ZIS_INVALID"},     {ZIS_ERROR, "ZIS_ERROR"},
    {kTableEnd, ""},
};

// The end row holds an empty text rather than null, so wz_time_slot_name gives an empty text for
// an unknown slot, not the numbered form.
constexpr CODE_NAME kTimeSlots[] = {
    {MT_NULL, "MT_NULL"},
    {MT_BEFORE_MAKE, "MT_BEFORE_MAKE"},
    {MT_AFTER_OPERATION, "MT_AFTER_OPERATION"},
    {kTableEnd, ""},
};

constexpr CODE_NAME kDataSources[] = {
    {WDS_NONE, "WDS_NONE"},
    {WDS_PART_GEOMETRY_FILES, "WDS_PART_GEOMETRY_FILES"},
    {WDS_STOCK_MODEL_FILES, "WDS_STOCK_MODEL_FILES"},
    {WDS_REST_MATERIAL_FILES, "WDS_REST_MATERIAL_FILES"},
    {WDS_TP_RES_FILE, "WDS_TP_RES_FILE"},
    {WDS_TP_PP_FILE, "WDS_TP_PP_FILE"},
    {WDS_TP_EDT_FILE, "WDS_TP_EDT_FILE"},
    {WDS_COMP_PP_FILE, "WDS_COMP_PP_FILE"},
    {WDS_PART_GEOMETRY_PARAMS, "WDS_PART_GEOMETRY_PARAMS"},
    {WDS_TP_INFO, "WDS_TP_INFO"},
    {WDS_TP_PATH_PARAMS, "WDS_TP_PATH_PARAMS"},
    {WDS_TP_PP_PARAMS, "WDS_TP_PP_PARAMS"},
    {WDS_TP_PP_DAT_FILE, "WDS_TP_PP_DAT_FILE"},
    {WDS_TP_RST_UPDATE_PARAMS, "WDS_TP_RST_UPDATE_PARAMS"},
    {WDS_TP_STK_UPDATE_PARAMS, "WDS_TP_STK_UPDATE_PARAMS"},
    {WDS_TP_COL_CHECK_PARAMS, "WDS_TP_COL_CHECK_PARAMS"},
    {WDS_COMP_PP_PARAMS, "WDS_COMP_PP_PARAMS"},
    {WDS_STOCK_MODEL_PARAMS, "WDS_STOCK_MODEL_PARAMS"},
    {WDS_REST_MATERIAL_INIT_PARAMS, "WDS_REST_MATERIAL_INIT_PARAMS"},
    {WDS_REST_MATERIAL_RESET_PARAMS, "WDS_REST_MATERIAL_RESET_PARAMS"},
    {WDS_REST_MATERIAL_SMOOTH_PARAMS, "WDS_REST_MATERIAL_SMOOTH_PARAMS"},
    {WDS_REST_MATERIAL_LIMIT_PARAMS, "WDS_REST_MATERIAL_LIMIT_PARAMS"},
    {WDS_RECALC_PG_ACTIVATE, "WDS_RECALC_PG_ACTIVATE"},
    {WDS_RECALC_TP_CALC, "WDS_RECALC_TP_CALC"},
    {WDS_RECALC_TP_MODEDIT, "WDS_RECALC_TP_MODEDIT"},
    {WDS_RECALC_TP_COLCHK, "WDS_RECALC_TP_COLCHK"},
    {WDS_RECALC_TP_RSTUPDATE, "WDS_RECALC_TP_RSTUPDATE"},
    {WDS_RECALC_TP_STKUPDATE, "WDS_RECALC_TP_STKUPDATE"},
    {WDS_RECALC_TP_PP, "WDS_RECALC_TP_PP"},
    {WDS_RECALC_PP_COMPOSITE, "WDS_RECALC_PP_COMPOSITE"},
    {WDS_RECALC_RST_INIT, "WDS_RECALC_RST_INIT"},
    {WDS_RECALC_RST_RESET, "WDS_RECALC_RST_RESET"},
    {WDS_RECALC_RST_SMOOTH, "WDS_RECALC_RST_SMOOTH"},
    {WDS_RECALC_RST_LIMIT, "WDS_RECALC_RST_LIMIT"},
    {WDS_RECALC_STK_INIT, "WDS_RECALC_STK_INIT"},
    {WDS_LAST, "WDS_LAST"},
    {kTableEnd, nullptr},
};

// The row that answers for the code: the first with that code or the end code; null past the table.
template <typename Row>
const Row* row_for(std::span<const Row> table, int code, int end) {
    // Both tests sit in one pass, so a code without a row stops at the end row, and of two rows
    // with the same code the first wins.
    for (const Row& row : table)
        if (row.code == code || row.code == end) return &row;
    return nullptr;
}

// Index of the first row before the end row that satisfies the test; -1 when none.
template <typename Row, typename Test>
int index_where(std::span<const Row> table, int end, Test test) {
    // The size is tested before the row is read, so a table without an end row is not overrun. The
    // end row is not offered to the test, so an empty text does not match its empty name.
    for (std::size_t i = 0; i < table.size() && table[i].code != end; ++i)
        if (test(table[i])) return static_cast<int>(i);
    return -1;
}

bool same_name(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

// The spans refer to the constexpr arrays above, whose static storage keeps them valid for the
// whole run. The extern declarations in the header give these const objects external linkage.
const CodeNames WZ_OPERATION_TYPE{kOperationTypes};
const CodeNames WZ_OPERATION_STATUS{kOperationStatuses};
const CodeNames MODIFICATIONTIME{kTimeSlots};
const CodeNames WZ_DATA_SOURCE{kDataSources};

const char* lookup_name(CodeNames table, int code, int end) {
    const CODE_NAME* row = row_for(table, code, end);
    return row ? row->name : nullptr;
}

int lookup_value_by_code(CodeValues table, int code, int end) {
    const CODE_VALUE* row = row_for(table, code, end);
    // An unknown code gives the end row's value: with rows {1, 10} and {-1, 0}, code 1 gives 10
    // and code 5 gives 0. The end code itself is returned when the table has no end row.
    return row ? row->value : end;
}

std::string lookup_name_or_number(CodeNames table, int code, const char* table_name) {
    if (const char* name = lookup_name(table, code, kTableEnd)) return name;
    return tvk::sformat("%s(%d)", table_name ? table_name : "", code);
}

int lookup_index_by_name(CodeNames table, const char* text, int end) {
    if (!text) return -1;
    return index_where(table, end, [&](const CODE_NAME& row) { return same_name(row.name, text); });
}

int lookup_index_by_code(CodeNames table, int code, int end) {
    // Unlike lookup_name, an unknown code is not answered by the end row, and asking for the end
    // code itself gives -1.
    return index_where(table, end, [&](const CODE_NAME& row) { return row.code == code; });
}

int lookup_index_by_value(CodeValues table, int value, int end) {
    return index_where(table, end, [&](const CODE_VALUE& row) { return row.value == value; });
}

int lookup_code_by_name(CodeNames table, const char* text, int end) {
    int i = lookup_index_by_name(table, text, end);
    // The index is a row position, not a code: "ZOT_TP_PP" stands at index 3, and the result is 7.
    return i < 0 ? end : table[static_cast<std::size_t>(i)].code;
}

int lookup_code_by_value(CodeValues table, int value, int end) {
    int i = lookup_index_by_value(table, value, end);
    return i < 0 ? end : table[static_cast<std::size_t>(i)].code;
}

int lookup_count(CodeNames table, int end) {
    // Closing codes such as ZOT_LAST are ordinary rows here, so WZ_OPERATION_TYPE counts 15.
    int n = 0;
    while (static_cast<std::size_t>(n) < table.size() && table[static_cast<std::size_t>(n)].code != end) ++n;
    return n;
}

const char* ws_state_name(int code) { return lookup_name(kCalcStates, code, kTableEnd); }

std::string zwz_op_state_name(int code) {
    const char* name = ws_state_name(code);
    return *name ? std::string(name) : tvk::sformat("WS(%d)", code);
}

const char* vmsg_state_name(int code) { return lookup_name(kCalcMessages, code, kTableEnd); }

std::string wz_operation_type_name(int code) {
    return lookup_name_or_number(WZ_OPERATION_TYPE, code, "WZ_OPERATION_TYPE");
}

std::string wz_operation_status_name(int code) {
    return lookup_name_or_number(WZ_OPERATION_STATUS, code, "WZ_OPERATION_STATUS");
}

std::string wz_time_slot_name(int code) { return lookup_name_or_number(MODIFICATIONTIME, code, "MODIFICATIONTIME"); }

std::string wz_data_source_name(int code) { return lookup_name_or_number(WZ_DATA_SOURCE, code, "WZ_DATA_SOURCE"); }

std::string zwz_item_state_names(int bits) {
    std::string text;
    for (int bit = 0; bit < 32; ++bit) {
        unsigned mask = 1u << bit;
        if (!(static_cast<unsigned>(bits) & mask)) continue;
        // The bar depends on the text gathered so far: 65 gives "ZIS_TODO|" because bit 64 adds an
        // empty name, while 64 alone gives an empty text.
        if (!text.empty()) text += '|';
        // The output follows bit order although the table lists ZIS_INVALID before ZIS_ERROR. The
        // end row's text must not be null, since appending a null pointer to a string is
        // undefined.
        text += lookup_name(kStateBits, static_cast<int>(mask), kTableEnd);
    }
    return text;
}

std::string zwz_item_label(int position, int type) { return tvk::sformat("Item #%2d type %2d", position, type); }

int ws_state_to_bits(int state) {
    switch (state) {
        case WS_CALCULATING: return ZIS_EXECUTING;
        case WS_TOCALCULATE: return ZIS_TODO;
        case WS_CALCULATED: return ZIS_DONE;
        case WS_CALCERROR: return ZIS_ERROR;
        // WS_INPUT, WS_NOSTATUS and WS_STATUSERROR have no bits, so all three come back from
        // bits_to_ws_state as WS_NOSTATUS.
        default: return 0;
    }
}

int bits_to_ws_state(int bits) {
    // The order of the tests ranks the bits: 24 (done and error) gives WS_CALCERROR, 9 (to do and
    // done) gives WS_CALCULATED. ZIS_INVALID and ZIS_LOCKED are not looked at, so 40 (done and
    // invalid) still reads as calculated.
    if (bits & ZIS_ERROR) return WS_CALCERROR;
    if (bits & ZIS_DONE) return WS_CALCULATED;
    if (bits & ZIS_EXECUTING) return WS_CALCULATING;
    // Submitted has no calculation state of its own: 2 becomes WS_TOCALCULATE, which converts back
    // to ZIS_TODO.
    if (bits & (ZIS_TODO | ZIS_SUBMITTED)) return WS_TOCALCULATE;
    return WS_NOSTATUS;
}
