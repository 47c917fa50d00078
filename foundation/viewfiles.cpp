// View and axis-system files (text; written with LF, read with LF or CR LF):
//
//   line    format                    contents
//   1       "  %1d"                   0 when A is the identity (within the tolerance), else 1;
//                                     written, passed over when reading
//   2-5     "  %f  %f  %f  %f"        A, line i holding column i: A[0][i] A[1][i] A[2][i] A[3][i]
//   6-9     "  %f  %f  %f  %f"        B the same way
//   10-12   "  %f  %f"                view files only: the three pairs
//
// Lines are read up to 127 characters; a line that does not hold its numbers ends the reading.
#include "foundation/viewfiles.h"

#include <cstdio>
#include <string>

#include "foundation/cfile.h"
#include "foundation/crenom.h"
#include "foundation/dirfuns.h"
#include "foundation/frametext.h"
#include "foundation/geometry.h"
#include "foundation/tvkerr.h"

namespace tvk {

static_assert(sizeof(ViewRecord) == 38 * sizeof(float), "a view record is 38 reals");
static_assert(sizeof(AxisSystemRecord) == 32 * sizeof(float), "an axis-system record is 32 reals");

namespace {

constexpr int kViewKind = 101;
constexpr int kAxisSystemKind = 105;
constexpr int kNameSize = 128;

// The file of a kind and name; a failed expansion other than an undefined name stops.
int kind_file(int kind, const char* name, std::string& path) {
    char buffer[kNameSize];
    int code = file_kind_name(buffer, kind, name, kNameSize);
    if (code != 0 && code != kUndefinedVariable) return code;
    path = buffer;
    return 0;
}

int read_file(int kind, const char* name, float* a, float* b, float* pairs) {
    std::string path;
    if (int code = kind_file(kind, name, path); code != 0) return code;
    if (!file_exists(path.c_str())) return kInvalidFilename;
    UniqueFile file = open_file(path.c_str(), "r");
    if (!file) return kReadError;
    std::FILE* f = file.get();
    std::string line;
    bool ok = frametext::read_line(f, line) && frametext::read_columns(f, a, 4, 4) &&
              frametext::read_columns(f, b, 4, 4);
    for (int i = 0; ok && pairs && i < 3; ++i)
        ok = frametext::read_line(f, line) && std::sscanf(line.c_str(), "%f%f", &pairs[2 * i], &pairs[2 * i + 1]) == 2;
    return ok ? kOk : kReadError;
}

bool write_matrix(std::FILE* f, const float* m) {
    for (int i = 0; i < 4; ++i)
        if (std::fprintf(f, "  %f  %f  %f  %f\n", m[i], m[4 + i], m[8 + i], m[12 + i]) < 0) return false;
    return true;
}

int write_file(int kind, const char* name, const float* a, const float* b, const float* pairs) {
    std::string path;
    if (int code = kind_file(kind, name, path); code != 0) return code;
    UniqueFile file = open_file(path.c_str(), "w");
    if (!file) return kWriteError;
    std::FILE* f = file.get();
    float identity[16];
    mat4_identity(identity);
    bool ok = std::fprintf(f, "  %1d\n", mat4_equal(a, identity) ? 0 : 1) >= 0 && write_matrix(f, a) &&
              write_matrix(f, b);
    for (int i = 0; ok && pairs && i < 3; ++i)
        ok = std::fprintf(f, "  %f  %f\n", pairs[2 * i], pairs[2 * i + 1]) >= 0;
    if (!close_file(file)) ok = false;
    return ok ? kOk : kWriteError;
}

}  // namespace

int view_read(const char* name, ViewRecord& record) {
    return read_file(kViewKind, name, record.a, record.b, record.pairs);
}
int view_write(const char* name, const ViewRecord& record) {
    return write_file(kViewKind, name, record.a, record.b, record.pairs);
}
int axis_system_read(const char* name, AxisSystemRecord& record) {
    return read_file(kAxisSystemKind, name, record.a, record.b, nullptr);
}
int axis_system_write(const char* name, const AxisSystemRecord& record) {
    return write_file(kAxisSystemKind, name, record.a, record.b, nullptr);
}

}  // namespace tvk
