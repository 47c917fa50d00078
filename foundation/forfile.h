// The by-reference directory listing: a list by pattern, read one blank-padded name at a time.
#pragma once

#include "foundation/dirfuns.h"

// Expands the pattern (128 characters) and opens its list: 0, -21, or the expansion's code.
void dir_list_open_f(DIR_LIST*& handle, const char* pattern, int length, int& code);
// The number of names; 0 and -12 for a closed list.
void dir_list_count_f(DIR_LIST* handle, int& count, int& code);
// The next name blank-padded (-32 and a blank buffer when it is longer); at the end the list
// is released, the handle cleared, the buffer blanked and the code -12.
void dir_list_next_f(DIR_LIST*& handle, char* buffer, int length, int& code);
// Releases the list and clears the handle; -12 for a closed list.
void dir_list_close_f(DIR_LIST*& handle, int& code);
