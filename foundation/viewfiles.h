// View files (file kind 101) and axis-system files (file kind 105), stored by name.
#pragma once

namespace tvk {

// 38 single-precision reals: two matrices (16 reals each, row after row) and three pairs.
struct ViewRecord {
    float a[16];     // the view matrix
    float b[16];     // its inverse
    float pairs[6];  // three pairs of reals
};
// 32 reals: the two matrices.
struct AxisSystemRecord {
    float a[16];
    float b[16];
};

// 0; -21 when the file does not exist, -25 when it cannot be opened or a line does not hold its
// numbers (the record is filled as far as it was read), -26 when writing fails, or the code of the
// file name's expansion.
int view_read(const char* name, ViewRecord& record);
int view_write(const char* name, const ViewRecord& record);
int axis_system_read(const char* name, AxisSystemRecord& record);
int axis_system_write(const char* name, const AxisSystemRecord& record);

}  // namespace tvk
