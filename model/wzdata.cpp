/*
 * Works out from in-memory time stamps which operations of a work zone's items have to be run
 * again. data_rules turns an item and an operation into the keys of the data read or made, the
 * table holds the stamps of those keys, and comparing the youngest input with the oldest output
 * gives the operation's value. DependencyDump makes that comparison from the first item to the
 * last, so that a stamp set for an early output is seen by the later items that read it.
 * NeedsPerforming computes nothing itself but returns the stored value.
 */
#include "model/wzdata.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/clock.h"
#include "foundation/modstate.h"
#include "foundation/sformat.h"
#include "foundation/tvkerr.h"
#include "helpers/menulog.h"
#include "helpers/menutools.h"
#include "model/ppcomp.h"
#include "model/tpdetails.h"
#include "model/zwzitem.h"

namespace {

// Entries below used are live, in order of first use. None is removed singly, so a pointer from
// wz_data_entry keeps its meaning until wz_data_reset.
std::array<WZ_DATA_ENTRY, kWzDataEntries> table;
int used = 0;
int depth = 0;

std::int32_t now() { return static_cast<std::int32_t>(tvk::clock_now()); }

// The item key of the rules: the toolpath number, else 0.
int rule_key(const ZWZ_ITEM* item) {
    return item->IsToolpath() && item->ToolpathDetails() ? item->ToolpathDetails()->Number() : 0;
}

// The source takes the two low decimal digits and so must stay below 100: source 22 of toolpath 7
// gives 722, which wz_data_label splits again into 722 % 100 = 22 and 722 / 100 = 7.
int data_key(int source, int item_key) { return source + 100 * item_key; }

}  // namespace

// The terminating zero counts as a separator, so the last word is stored before the loop ends. "3,
// 5;12" gives 3, 5 and 12; a run of separators adds nothing, and a word that does not start with a
// number gives 0. The text must not be null.
std::vector<int> wz_toolpath_list_numbers(const char* text) {
    std::vector<int> numbers;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == 0 || *c == ' ' || *c == ',' || *c == ';' || *c == ':' || *c == '\t') {
            if (!word.empty()) numbers.push_back(std::atoi(word.c_str()));
            word.clear();
            if (*c == 0) break;
        } else {
            word += *c;
        }
    }
    return numbers;
}

namespace {

std::vector<int> data_rules(const ZWZ_ITEM* item, int op, bool inputs) {
    std::vector<int> keys;
    if (!item || op <= 0 || op >= ZOT_LAST || !item->OperationEnabled(op)) return keys;
    const int r = rule_key(item);
    const ZM_TOOLPATH_DETAILS* details = item->IsToolpath() ? item->ToolpathDetails() : nullptr;
    auto add = [&](int source, int key) { keys.push_back(data_key(source, key)); };
    // This input belongs to the operation itself, not to a file: for a toolpath, wz_data_touch on
    // this source makes the operation out of date although no file has changed.
    if (inputs) add(wz_operation_recalc_source(op), r);
    switch (op) {
    case ZOT_PG_ACTIVATE:
        if (inputs) add(WDS_PART_GEOMETRY_PARAMS, r);
        else add(WDS_PART_GEOMETRY_FILES, r);
        break;
    case ZOT_TP_CALC:
        // Returning an empty list also drops the recalculation key added above, so for other item
        // types the calculation has no data and is not out of date.
        if (item->Type() != ZWZ_TOOLPATH) return {};
        if (!inputs) {
            add(WDS_TP_RES_FILE, r);
            break;
        }
        // Item key 0 stands for data shared by the toolpaths; it is also the key under which an
        // item that is no toolpath makes its part geometry or stock files.
        add(WDS_PART_GEOMETRY_FILES, 0);
        add(WDS_TP_PATH_PARAMS, r);
        if (details && details->UsesStockModel()) add(WDS_STOCK_MODEL_FILES, 0);
        if (details && details->UsesRestMaterial()) {
            add(WDS_REST_MATERIAL_FILES, r);
            // Earlier toolpaths count only back to the nearest rest-material start or reset. With
            // the order init, 3, 4, 5, toolpath 5 depends on the files of 5, 4 and 3.
            for (const ZWZ_ITEM* at = item->Previous(); at; at = at->Previous()) {
                if (at->Type() == ZWZ_RST_INIT || at->Type() == ZWZ_RST_RESET) break;
                if (at->IsToolpath()) add(WDS_REST_MATERIAL_FILES, rule_key(at));
            }
        }
        break;
    case ZOT_TP_MODEDIT:
        if (inputs) add(WDS_TP_EDT_FILE, r);
        else add(WDS_TP_RES_FILE, r);
        break;
    case ZOT_TP_COLCHK:
        if (inputs) {
            add(WDS_TP_RES_FILE, r);
            add(WDS_TP_COL_CHECK_PARAMS, r);
        } else {
            // With the switch off, the check makes the data that ZOT_TP_MODEDIT reads; with it on,
            // the result file is both input and output of the check.
            int source = env_switch_on("TVK_MODEDIT_AUTO") ? WDS_TP_RES_FILE : WDS_TP_EDT_FILE;
            add(source, r);
            if (details && details->Holder().Mode() == 4) add(source, wz_secondary_item_key(r));
        }
        break;
    case ZOT_TP_RSTUPDATE:
        if (inputs) add(WDS_TP_RES_FILE, r);
        else add(WDS_REST_MATERIAL_FILES, r);
        break;
    case ZOT_TP_STKUPDATE:
        if (inputs) add(WDS_TP_RES_FILE, r);
        else add(WDS_STOCK_MODEL_FILES, 0);
        break;
    case ZOT_TP_PP:
        if (inputs) {
            for (int source : {WDS_TP_RES_FILE, WDS_TP_INFO, WDS_TP_PP_PARAMS, WDS_TP_PP_DAT_FILE}) add(source, r);
        } else {
            add(WDS_TP_PP_FILE, r);
        }
        break;
    case ZOT_PP_COMPOSITE:
        if (!inputs) {
            add(WDS_COMP_PP_FILE, r);
            break;
        }
        add(WDS_COMP_PP_PARAMS, r);
        if (item->PpCompInfo()) {
            for (int t : wz_toolpath_list_numbers(item->PpCompInfo()->ToolpathList())) {
                add(WDS_TP_RES_FILE, t);
                add(WDS_TP_PP_PARAMS, t);
            }
        }
        break;
    case ZOT_RST_INIT:
        if (inputs) add(WDS_REST_MATERIAL_INIT_PARAMS, r);
        else add(WDS_REST_MATERIAL_FILES, r);
        break;
    case ZOT_STK_INIT:
        if (inputs) add(WDS_STOCK_MODEL_PARAMS, r);
        else add(WDS_STOCK_MODEL_FILES, r);
        break;
    default: break;  // the rest-material reset, smoothing and limit make no data
    }
    return keys;
}

std::string indent() { return depth < 20 ? std::string(depth, ' ') : std::string("*"); }

std::string item_label(const ZWZ_ITEM* item) { return zwz_item_label(item->ListIndex(), item->Type()); }

}  // namespace

namespace {

// A ring of 5 texts of 40 characters, so a trace line can hold several of them.
char* ring_buffer() {
    // Labels and times share the ring, so a returned text is overwritten by the fifth call after
    // it. A trace line may use at most five; dump_table uses three.
    static char buffers[5][40];
    static int next = 0;
    next = (next + 1) % 5;
    return buffers[next];
}

}  // namespace

const char* wz_data_label(int key) {
    char* text = ring_buffer();
    std::snprintf(text, 40, "%s(%d) ", wz_data_source_name(key % 100).c_str(), key / 100);
    return text;
}

const char* wz_time_text(std::int32_t time) {
    char* text = ring_buffer();
    if (time == 0 || time == -1) {
        std::snprintf(text, 40, "%s", time == 0 ? "0" : "<Now>");
        return text;
    }
    const std::time_t t = time;
    std::tm local{};
    // strftime leaves the buffer undefined when it returns 0, so the text is written afresh in
    // either failure.
    if (!localtime_r(&t, &local) || std::strftime(text, 40, "%H:%M:%S", &local) == 0) std::snprintf(text, 40, "??");
    return text;
}

void wz_data_reset() {
    table.fill(WZ_DATA_ENTRY{});
    used = 0;
    depth = 0;
}

namespace {
const bool state_registered = tvk::register_module_state("model/wzdata", wz_data_reset, tvk::ResetOrder::work_zone);
}

// The reading functions come through here too: asking for an unknown key takes a free place and
// gives zero times and a valid mark.
WZ_DATA_ENTRY* wz_data_entry(int key) {
    for (int i = 0; i < used; ++i)
        if (table[i].key == key) return &table[i];
    if (used >= kWzDataEntries) {
        menu_debugf("** data table full: no room for %d **\n", key);
        return nullptr;
    }
    table[used].key = key;
    return &table[used++];
}

std::int32_t wz_data_time(int key, int slot) {
    const WZ_DATA_ENTRY* entry = wz_data_entry(key);
    return entry && slot >= 0 && slot <= 2 ? entry->times[slot] : 0;
}

// Data that no operation has been predicted to remake has no after stamp, and its present one
// stands in: before 500 and after 0 gives 500.
std::int32_t wz_data_time_or_before(int key, int slot) {
    std::int32_t time = wz_data_time(key, slot);
    return time == 0 && slot == MT_AFTER_OPERATION ? wz_data_time(key, MT_BEFORE_MAKE) : time;
}

void wz_data_set_time(int key, int slot, std::int32_t time) {
    WZ_DATA_ENTRY* entry = wz_data_entry(key);
    if (entry && slot >= 0 && slot <= 2) entry->times[slot] = time == -1 ? now() : time;
}

int wz_data_valid(int key) {
    const WZ_DATA_ENTRY* entry = wz_data_entry(key);
    return entry ? entry->valid : 0;
}

int wz_item_key(const ZWZ_ITEM* item) {
    if (!item) return 0;
    if (item->IsToolpath()) return rule_key(item);
    return item->ListIndex();
}

// The mark is separate from the stamps: the out-of-date comparison does not look at it.
void wz_data_invalidate(int source, const ZWZ_ITEM* item) {
    if (WZ_DATA_ENTRY* entry = wz_data_entry(data_key(source, wz_item_key(item)))) entry->valid = 0;
}

void wz_data_touch(int source, const ZWZ_ITEM* item) {
    wz_data_set_time(data_key(source, wz_item_key(item)), MT_BEFORE_MAKE, -1);
}

// Copying the stamp instead of taking the present time leaves both data equally old, which counts
// as up to date.
void Synchronise(int destination, int source) {
    if (source == 0) std::printf("** Synchronise ERROR **\n");
    wz_data_set_time(destination, MT_BEFORE_MAKE, wz_data_time(source, MT_BEFORE_MAKE));
}

// Toolpath 7 gives 10007. Toolpath numbers must stay below 10000, or the two sets of keys meet.
int wz_secondary_item_key(int number) { return number + 10000; }

int wz_operation_recalc_source(int op) { return op >= 1 && op <= 13 ? 21 + op : 0; }

std::vector<int> wz_operation_inputs(const ZWZ_ITEM* item, int op) { return data_rules(item, op, true); }
std::vector<int> wz_operation_outputs(const ZWZ_ITEM* item, int op) { return data_rules(item, op, false); }

// Returns a key, not a time, and 0 when the operation has no data. The first key is taken whatever
// its time, and on equal times the earlier one stays. A stamp of 0 counts as oldest, so an output
// never stamped is picked before the others.
int OldestOrYoungestData(const ZWZ_ITEM* item, int op, int slot, int oldest, int inputs) {
    int best = 0;
    std::int32_t best_time = 0;
    for (int key : data_rules(item, op, inputs != 0)) {
        std::int32_t time = wz_data_time_or_before(key, slot);
        if (best == 0 || (oldest ? time < best_time : time > best_time)) {
            best = key;
            best_time = time;
        }
    }
    if (item)
        menu_debugf("%s%s(%s, %s, %s)=%s @ %s\n", oldest ? "Oldest" : "Youngest", inputs ? "Input" : "Output",
                    item_label(item).c_str(), wz_operation_type_name(op).c_str(), wz_time_slot_name(slot).c_str(),
                    wz_data_label(best), wz_time_text(best_time));
    return best;
}

// Equal stamps are up to date. Outputs at 100 and 300 with a youngest input of 200 give 1, since
// 100 < 200. An operation without outputs counts as made at 0, so a stamped input makes it out of
// date.
int wz_operation_out_of_date(const ZWZ_ITEM* item, int op, int input_slot, int output_slot) {
    if (!item) return 0;
    int out = OldestOrYoungestData(item, op, output_slot, 1, 0);
    int in = OldestOrYoungestData(item, op, input_slot, 0, 1);
    // Key 0 means no data; looking it up would use a table place for it.
    std::int32_t out_time = out ? wz_data_time_or_before(out, output_slot) : 0;
    std::int32_t in_time = in ? wz_data_time_or_before(in, input_slot) : 0;
    return out_time < in_time ? 1 : 0;
}

// Inputs are taken as they will be after the earlier operations, outputs as they are now. Nothing
// is run: an operation out of date only gets its outputs stamped as if remade now, which in turn
// makes their readers out of date. The operations must therefore be visited in rising order.
void IsInputNewerThanOutput(ZWZ_ITEM* item) {
    for (int op = 0; op < ZOT_LAST; ++op) {
        if (!item->OperationEnabled(op)) continue;
        int a = wz_operation_out_of_date(item, op, MT_AFTER_OPERATION, MT_BEFORE_MAKE);
        menu_debugf("I>O?(%s, AFTER, BEFORE)=%d\n", item_label(item).c_str(), a);
        item->SetOperationValue(op, a);
        for (int key : wz_operation_outputs(item, op))
            wz_data_set_time(key, MT_AFTER_OPERATION, a ? now() : wz_data_time(key, MT_BEFORE_MAKE));
    }
}

namespace {

void dump_table() {
    for (int i = 0; i < used; ++i) {
        const WZ_DATA_ENTRY& e = table[i];
        menu_debugf("%40s:%s %s%s\n", wz_data_label(e.key), wz_time_text(e.times[MT_BEFORE_MAKE]),
                    wz_time_text(e.times[MT_AFTER_OPERATION]), e.valid ? "" : " ** INVALID **");
    }
}

}  // namespace

void DependencyDump(ZWZ_ITEM* item) {
    if (!item) return;
    // Starting at the given item would leave the after stamps of earlier items from the previous
    // pass, and later items would be judged by them.
    ZWZ_ITEM* first = item;
    while (first->Previous()) first = first->Previous();
    menu_debugf("Before Update:\n");
    dump_table();
    for (ZWZ_ITEM* at = first; at; at = at->Next()) IsInputNewerThanOutput(at);
    menu_debugf("After Update:\n");
    dump_table();
}

// Gives each output the present stamp of the youngest input, so the next comparison finds them
// equal and the operation up to date.
void UpdateOutputItemsStatus(const ZWZ_ITEM* item, int op) {
    int young = OldestOrYoungestData(item, op, MT_BEFORE_MAKE, 0, 1);
    for (int key : wz_operation_outputs(item, op)) Synchronise(key, young);
}

// A disabled operation gives 0, and so does a call nested more than 10 deep, which ends a circular
// dependency. The item must not be null.
int NeedsPerforming(const ZWZ_ITEM* item, int op) {
    ++depth;
    menu_debugf("%s NeedsPerforming(%s, %s)..?\n", indent().c_str(), item_label(item).c_str(),
                wz_operation_type_name(op).c_str());
    int result = 0;
    if (depth <= 10 && item->OperationEnabled(op)) {
        result = item->OperationValue(op);
    } else {
        menu_debugf(depth <= 10 ? "%s not requested\n" : "%s infinite loop - breaking out\n", indent().c_str());
    }
    menu_debugf("%s ...NeedsPerforming(%s, %s) = %d\n", indent().c_str(), item_label(item).c_str(),
                wz_operation_type_name(op).c_str(), result);
    // Each path has to reach this line; a return above it would leave depth too high, and after
    // enough calls the answer would stay 0.
    --depth;
    return result;
}
