// The work-zone keyword layer: WZ_ names read the zone description (zone.inf), JO_ names the
// journal of a toolpath (outil<N>.inf), BA_ names the information file of a batch, WZ_TPLIST and
// WZ_BALIST list the toolpaths and batches of workzone.dat, and WZ_PMINX to WZ_PMAXZ hold the box
// of the base part in the frame named by GEOM_REPERE.
#pragma once

#include "model/tpvars.h"

// The keyword value of a name, or no value; a keyword without a record has count -1 and no type.
void Get_JZvariable(const char* name, const char* directory, int toolpath, gen_value& v);
// Every record of one key, one element each in file order: the zone description, the journal of
// the toolpath, the information file of the batch.
void GetZone(int key, gen_value& v);
void GetJournal(int key, const char* directory, int toolpath, gen_value& v);
void get_batch_info(int key, int batch, gen_value& v);

// The toolpath and batch numbers of the work-zone list, built once (class 3 variables); an
// unreadable workzone.dat fails with (-12, 39), more than 1000 numbers with (-32, 36).
void load_toolpath_list(gen_value& v, const char* directory);
void load_batch_list(gen_value& v, const char* directory);
// Either list or both (null for one not wanted), each built when not yet built.
void load_keyword_lists(gen_value* toolpaths, gen_value* batches);
// Builds WZ_TPLIST (class 3) when it is not built yet; a zone without its list is no failure.
void load_toolpath_list_variable();

// Recomputes the six part box variables in the frame of GEOM_REPERE.
void load_part_box(const char* directory);
// 1 when the journal points of the toolpath are to be transformed into the GEOM_REPERE frame
// (frame slot 4 then holds the toolpath's view relative to it), 0 when not.
int change_reference_frame(int toolpath, const char* directory);
// Forgets the frame worked out for the last toolpath (GEOM_REPERE changed).
void clear_frame_cache();

// Marks the toolpath and batch lists as not yet built.
void reset_keyword_lists();
// Ends the memory modes of the journal, zone and file-information files that the layer opened.
void end_keyword_memory_modes();
