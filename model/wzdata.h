// Time stamps of the data that operations read and write, in memory only: key = source + 100 x
// item key. An operation is out of date when its youngest input is younger than its oldest output.
#pragma once

#include <cstdint>
#include <vector>

class ZWZ_ITEM;

struct WZ_DATA_ENTRY {
    int key = 0;
    std::int32_t times[3] = {0, 0, 0};
    int valid = 1;
};

constexpr int kWzDataEntries = 5000;

void wz_data_reset();
// The entry of the key, the next free one for a new key; none (logged) when the table is full.
WZ_DATA_ENTRY* wz_data_entry(int key);
std::int32_t wz_data_time(int key, int slot);
std::int32_t wz_data_time_or_before(int key, int slot);
// -1: now.
void wz_data_set_time(int key, int slot, std::int32_t time);
int wz_data_valid(int key);
void wz_data_invalidate(int source, const ZWZ_ITEM* item);
void wz_data_touch(int source, const ZWZ_ITEM* item);
void Synchronise(int destination, int source);
int wz_item_key(const ZWZ_ITEM* item);
int wz_secondary_item_key(int number);
int wz_operation_recalc_source(int op);
// The numbers of a composite's toolpath list, separated by blanks, ",", ";" or ":".
std::vector<int> wz_toolpath_list_numbers(const char* text);

// "%s(%d) " of the key's source name and item key; "0", "<Now>" (-1) or "%H:%M:%S" of a time, "??"
// when it cannot be shown. Each in a ring of 5 buffers of 40 characters.
const char* wz_data_label(int key);
const char* wz_time_text(std::int32_t time);

std::vector<int> wz_operation_inputs(const ZWZ_ITEM* item, int op);
std::vector<int> wz_operation_outputs(const ZWZ_ITEM* item, int op);
int OldestOrYoungestData(const ZWZ_ITEM* item, int op, int slot, int oldest, int inputs);
int wz_operation_out_of_date(const ZWZ_ITEM* item, int op, int input_slot, int output_slot);
void IsInputNewerThanOutput(ZWZ_ITEM* item);
void DependencyDump(ZWZ_ITEM* item);
void UpdateOutputItemsStatus(const ZWZ_ITEM* item, int op);
int NeedsPerforming(const ZWZ_ITEM* item, int op);
