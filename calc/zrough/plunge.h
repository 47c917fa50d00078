// The plunge points of a roughing run reported in the journal and in the toolpath's information file,
// and the sort of the ordering file.
#pragma once

namespace zrough {

// Groups the points of $TMP/list.tmp by position and reports them: lines on the journal unit (lengths
// multiplied by the unit factor) and plunge-point records of the tool's information file, which replace
// the tool's earlier ones.
void write_level_report(int journal_unit, float unit_factor, int tool_number);
// Removes the tool's plunge-point records and text lines from its information file, for a run that
// reports no plunge points: the earlier run's would be listed as this one's. A missing file stays missing.
void clear_plunge_records(int tool_number);
// Sorts $TMP/optimiz.tmp by level and piece, dropping the zone ends; a missing file is left alone.
void sort_optimiz_file();

}  // namespace zrough
