// Frames by the names the user and the work zone give them: "CAD" (or "CAO"), "MACHINE", or an
// axis-system file such as a toolpath's view file, searched along its path list. The result is the
// frame slot's status (0, or -1 when the slot cannot be defined), or the failure code of the file
// name's search: -21 when there is no such file (and for a blank name), -42 for a name longer than
// 128 characters.
#pragma once

#include <string_view>

namespace calc {

int load_frame_by_name(int slot, std::string_view name);
// The same, then the frame scaled by the factor.
int load_frame_by_name_scaled(int slot, double scale, std::string_view name);

// By-reference forms, names blank-padded with their length. Slot 1 ("CAD") is never redefined: the
// call changes nothing, not even the status. Slot 0 takes the first slot of 4 to 8 that is not
// loaded and writes its number back; status -1 when all are loaded.
void load_frame_by_name_f(int& slot, const char* name, int name_length, int& status);
void load_frame_by_name_scaled_f(int& slot, const float& scale, const char* name, int name_length, int& status);

}  // namespace calc
