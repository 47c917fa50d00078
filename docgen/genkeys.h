// What the values and marks ask of the work-zone keyword layer (WZ_, JO_ and BA_ names, the
// toolpath and batch lists, the part box in the GEOM_REPERE frame).
#pragma once

#include "model/tpvars.h"

// The keyword value of a name, or no value; a keyword without a readable record has count -1.
void Get_JZvariable(const char* name, const char* directory, int toolpath, gen_value& v);
// Recomputes the six part box variables in the frame of GEOM_REPERE.
void load_part_box(const char* directory);
// Forgets the frame worked out for the last toolpath (GEOM_REPERE changed).
void clear_frame_cache();
// The toolpath and batch numbers of the work-zone list, built once (class 3 variables); an
// unreadable workzone.dat fails with (-12, 39).
void load_toolpath_list(gen_value& v, const char* directory);
void load_batch_list(gen_value& v, const char* directory);
// Builds WZ_TPLIST (class 3) when it is not built yet.
void load_toolpath_list_variable();
// Marks the toolpath and batch lists and the part box as not yet built.
void reset_keyword_lists();
// Ends the memory modes of the journal, zone and file-information files that the layer opened.
void end_keyword_memory_modes();
