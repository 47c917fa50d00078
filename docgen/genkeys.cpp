#include "docgen/genkeys.h"

// The keyword layer reads zone.inf, the journals and workzone.dat; until it is wired in here, no
// name is a keyword, so a lookup goes on to the toolpath variables.
void Get_JZvariable(const char*, const char*, int, gen_value& v) { v.Clear(); }
void load_part_box(const char*) {}
void clear_frame_cache() {}
void load_toolpath_list_variable() {}
void reset_keyword_lists() {}
void end_keyword_memory_modes() {}
