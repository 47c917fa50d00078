// The tool clearance value: the height the computation programs add to their safe height for a tool.
// It is kept as text line 41 of the tool's journal; the older one-number file outil<n>.zma of the work
// zone is still read when the journal has none, and its value is then stored back into both.
#pragma once

namespace calc {

// The file number of a tool number: the number modulo 10000 above 1000, else the number itself.
int clearance_file_number(int tool_number);
// Reads the clearance of the tool; iconf is 1 when a value was found (or migrated and stored), else 0
// and the value is left as it was. The older file is read on the given stream.
void lizsecu(const int& stream, const int& tool_number, float& value, int& iconf);
// Rewrites outil<n>.zma with the value and puts it, followed by "   outil.zma", as text line 41 of
// journal n; iconf is 1 when the journal took it.
void store_tool_clearance(const int& n, const float& value, int& iconf);

}  // namespace calc
