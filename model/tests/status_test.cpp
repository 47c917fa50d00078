/*
 * Pins the names printed for status codes, the conversion between work-zone states and item state
 * bits, and the lookups over tables closed by an end row. The conversion keeps only states 0 to 3
 * intact; other codes lose their identity on the way. Each lookup is given the end code, which
 * bounds the search and, in code lookups, is also the answer for not found.
 */
#include "model/status.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusNames, UnknownCodes) {
    // Unknown codes come out in two ways: some functions print the table's name with the number,
    // others return an empty text. Code 5 is "" from ws_state_name but "WS(5)" from
    // zwz_op_state_name.
    EXPECT_EQ(wz_operation_type_name(14), "ZOT_LAST");
    EXPECT_EQ(wz_operation_type_name(7), "ZOT_TP_PP");
    EXPECT_EQ(wz_operation_type_name(15), "WZ_OPERATION_TYPE(15)");
    EXPECT_EQ(wz_operation_type_name(-1), "WZ_OPERATION_TYPE(-1)") << "the end marker itself names nothing";
    EXPECT_EQ(wz_operation_status_name(2), "WZ_OPERATION_STATUS(2)");
    EXPECT_EQ(wz_operation_status_name(8), "ZOS_LOCKED");
    EXPECT_EQ(wz_time_slot_name(2), "MT_AFTER_OPERATION");
    EXPECT_EQ(wz_time_slot_name(3), "");
    EXPECT_EQ(wz_data_source_name(21 + ZOT_STK_INIT), "WDS_RECALC_STK_INIT");
    EXPECT_EQ(wz_data_source_name(36), "WZ_DATA_SOURCE(36)");
    EXPECT_STREQ(ws_state_name(998), "WS_NOSTATUS");
    EXPECT_STREQ(ws_state_name(5), "");
    EXPECT_EQ(zwz_op_state_name(5), "WS(5)");
    EXPECT_EQ(zwz_op_state_name(3), "WS_CALCERROR");
    EXPECT_STREQ(vmsg_state_name(2), "VMSG_TPCALCINVALID");
    EXPECT_STREQ(vmsg_state_name(3), "");
    EXPECT_EQ(zwz_item_label(3, 10), "Item # 3 type 10");
}

TEST(StatusNames, StateBitsInBitOrder) {
    struct {
        int bits;
        const char* names;
    } cases[] = {
        {0, ""},
        {9, "ZIS_TODO|ZIS_DONE"},
        {48, "ZIS_ERROR|ZIS_INVALID"},
        {64, ""},
        {65, "ZIS_TODO|"},
        {64 | 2, "ZIS_SUBMITTED|"},
        {63, "ZIS_TODO|ZIS_SUBMITTED|ZIS_EXECUTING|ZIS_DONE|ZIS_ERROR|ZIS_INVALID"},
        {static_cast<int>(0x80000001u), "ZIS_TODO|"},
    };
    // A bar follows a name whenever higher bits are still set, even if those print nothing: 65 is
    // 1 + 64 and gives "ZIS_TODO|". The last case sets the sign bit, so the value is negative and
    // must still end the loop.
    for (const auto& c : cases) EXPECT_EQ(zwz_item_state_names(c.bits), c.names) << c.bits;
}

TEST(StatusConversions, StatesAndBits) {
    struct {
        int state;
        int bits;
    } to_bits[] = {{0, ZIS_EXECUTING}, {1, ZIS_TODO}, {2, ZIS_DONE}, {3, ZIS_ERROR},
                   {4, 0},             {998, 0},      {999, 0},      {-1, 0}};
    for (const auto& c : to_bits) EXPECT_EQ(ws_state_to_bits(c.state), c.bits) << c.state;

    struct {
        int bits;
        int state;
    } to_state[] = {
        {ZIS_DONE | ZIS_ERROR, 3}, {ZIS_ERROR, 3},         {ZIS_DONE | ZIS_EXECUTING, 2}, {ZIS_DONE, 2},
        {ZIS_EXECUTING | ZIS_TODO, 0}, {ZIS_TODO, 1},      {ZIS_SUBMITTED, 1},            {ZIS_INVALID, 998},
        {ZIS_LOCKED, 998},         {0, 998},               {ZIS_INVALID | ZIS_DONE, 2},
    };
    // With several bits set, error wins over done, done over executing, and executing over to-do.
    // Submitted reads back as state 1, and bits that match none of these give 998.
    for (const auto& c : to_state) EXPECT_EQ(bits_to_ws_state(c.bits), c.state) << c.bits;
    // Only these four states survive the round trip; 999, for example, becomes no bits and then
    // 998.
    for (int state : {0, 1, 2, 3}) EXPECT_EQ(bits_to_ws_state(ws_state_to_bits(state)), state);
}

TEST(StatusLookups, HelpersOverATable) {
    // The index is a row position: code 7 sits in row 3, so an index must not be used as a code.
    EXPECT_EQ(lookup_index_by_name(WZ_OPERATION_TYPE, "ZOT_TP_PP", kTableEnd), 3) << "row order, not code order";
    EXPECT_EQ(lookup_index_by_name(WZ_OPERATION_TYPE, "zot_tp_pp", kTableEnd), -1) << "case-sensitive";
    EXPECT_EQ(lookup_index_by_name(WZ_OPERATION_TYPE, nullptr, kTableEnd), -1);
    EXPECT_EQ(lookup_code_by_name(WZ_OPERATION_TYPE, "ZOT_TP_COLCHK", kTableEnd), ZOT_TP_COLCHK);
    EXPECT_EQ(lookup_code_by_name(WZ_OPERATION_TYPE, "nothing", kTableEnd), kTableEnd);
    EXPECT_EQ(lookup_index_by_code(WZ_OPERATION_TYPE, ZOT_TP_MODEDIT, kTableEnd), 4);
    EXPECT_EQ(lookup_index_by_code(WZ_OPERATION_TYPE, kTableEnd, kTableEnd), -1);
    EXPECT_EQ(lookup_count(WZ_OPERATION_TYPE, kTableEnd), 15);
    EXPECT_EQ(lookup_count(WZ_DATA_SOURCE, kTableEnd), 36);
    EXPECT_EQ(lookup_name(WZ_OPERATION_STATUS, 1, kTableEnd), nullptr) << "the end row's default";

    // The end row doubles as the default: code 3 is not in the table, so its value is -5.
    // Searching for the value -5 still finds nothing.
    constexpr CODE_VALUE values[] = {{1, 10}, {2, 20}, {kTableEnd, -5}};
    EXPECT_EQ(lookup_value_by_code(values, 2, kTableEnd), 20);
    EXPECT_EQ(lookup_value_by_code(values, 3, kTableEnd), -5);
    EXPECT_EQ(lookup_index_by_value(values, 20, kTableEnd), 1);
    EXPECT_EQ(lookup_index_by_value(values, -5, kTableEnd), -1) << "the end row is not searched";
    EXPECT_EQ(lookup_code_by_value(values, 10, kTableEnd), 1);
    EXPECT_EQ(lookup_code_by_value(values, 30, kTableEnd), kTableEnd);
}

}  // namespace
