// Text files of this module (free-form lines: values separated by blanks or commas):
//
// Rotation file (written by write_rotation_file)
//   line 1      a logical, T when a rotation is defined, else F
//   lines 2-4   when T: the rows of the direct matrix, three reals each
//   lines 5-7   when T: the rows of the inverse matrix, three reals each
//
// Transformation file $TVKZONE/transfrm.dat (read by read_transform)
//   line 1      an integer flag; the transformation is active when it is exactly 1
//   lines 2-4   when active: the first matrix, the images of the unit vectors x, y and z
//   lines 5-7   when active: the second matrix, the same way
//   A point (x, y, z) becomes x times its line 1 plus y times line 2 plus z times line 3.
#include "zonefiles/axes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/cfile.h"
#include "foundation/expand.h"
#include "foundation/modstate.h"
#include "foundation/reperef.h"
#include "foundation/tvkerr.h"

namespace tvk {

namespace {

// Index of element (i, j), counted from 1, in a column-major 3x3 matrix.
constexpr int at(int i, int j) { return 3 * (j - 1) + (i - 1); }

// "each replaced by exactly 0 when its magnitude is below 1e-6"
float clean(float v) { return std::fabs(v) < 1e-6f ? 0.0f : v; }

enum class Axis { X, Y, Z };

// Rotation factor about one axis, rows as given by the system's convention.
void factor(Axis axis, float angle, Matrix3& m) {
    const float c = clean(std::cos(angle));
    const float s = clean(std::sin(angle));
    matrix3_identity(m);
    switch (axis) {
    case Axis::X:
        m[at(2, 2)] = c; m[at(2, 3)] = s;
        m[at(3, 2)] = -s; m[at(3, 3)] = c;
        break;
    case Axis::Y:
        m[at(1, 1)] = c; m[at(1, 3)] = -s;
        m[at(3, 1)] = s; m[at(3, 3)] = c;
        break;
    case Axis::Z:
        m[at(1, 1)] = c; m[at(1, 2)] = s;
        m[at(2, 1)] = -s; m[at(2, 2)] = c;
        break;
    }
}

// Applies the factors in order: the first non-zero one is set, the later ones multiply on the right.
void build_rotation(const Axis (&axes)[3], const float (&angles)[3], Matrix3& m) {
    matrix3_identity(m);
    for (int k = 0; k < 3; ++k) {
        if (angles[k] == 0.0f) continue;
        Matrix3 f;
        factor(axes[k], angles[k], f);
        matrix3_product(m, f);
    }
}

std::string trimmed(const char* text, int length) {
    std::string s(text, text + (length > 0 ? length : 0));
    auto end = s.find_last_not_of(std::string(" \t\r\n\0", 5));
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

// Splits a free-form line into its values (blanks, tabs and commas separate).
std::vector<std::string> free_form_values(const std::string& line) {
    std::vector<std::string> values;
    std::string cur;
    for (char ch : line) {
        if (ch == ' ' || ch == '\t' || ch == ',' || ch == '\r' || ch == '\n') {
            if (!cur.empty()) values.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) values.push_back(cur);
    return values;
}

bool parse_real(const std::string& text, float& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return false;
    out = static_cast<float>(v);
    return true;
}

// One free-form record of three reals.
bool read_three(std::istream& in, float (&v)[3]) {
    std::string line;
    if (!std::getline(in, line)) return false;
    const auto values = free_form_values(line);
    if (values.size() < 3) return false;
    for (int i = 0; i < 3; ++i)
        if (!parse_real(values[i], v[i])) return false;
    return true;
}

// State of the transformation file: the flag and its two matrices, kept until the next read.
struct TransformState {
    bool active = false;  // the file's flag was exactly 1
    Matrix3 first{};      // column k holds line k of the first matrix
    Matrix3 second{};     // the same for the second matrix
};
TransformState g_transform;

void apply(const Matrix3& m, float x, float y, float z, float& xo, float& yo, float& zo) {
    if (!g_transform.active) {
        xo = x; yo = y; zo = z;
        return;
    }
    xo = x * m[at(1, 1)] + y * m[at(1, 2)] + z * m[at(1, 3)];
    yo = x * m[at(2, 1)] + y * m[at(2, 2)] + z * m[at(2, 3)];
    zo = x * m[at(3, 1)] + y * m[at(3, 2)] + z * m[at(3, 3)];
}

}  // namespace

void convrt(char* word, int length, float& angle_x, float& angle_y, float& angle_z) {
    for (int i = 0; i < length; ++i)
        if (word[i] >= 'a' && word[i] <= 'z') word[i] = static_cast<char>(word[i] - 'a' + 'A');
    angle_x = angle_y = angle_z = 0.0f;
    // A buffer shorter than two characters reads as blank-padded.
    const char c0 = length > 0 ? word[0] : ' ';
    const char c1 = length > 1 ? word[1] : ' ';
    struct Row {
        const char* forms[3];
        float x, y, z;
    };
    static const Row rows[] = {
        {{"Z+", "+Z", "Z "}, 0, 0, 0},   {{"Z-", "-Z", nullptr}, 180, 0, 0},
        {{"Y+", "+Y", "Y "}, 90, 0, 0},  {{"Y-", "-Y", nullptr}, -90, 0, 0},
        {{"X+", "+X", "X "}, 0, -90, 0}, {{"X-", "-X", nullptr}, 0, 90, 0},
    };
    for (const Row& row : rows) {
        for (const char* form : row.forms) {
            if (form && form[0] == c0 && form[1] == c1) {
                angle_x = row.x; angle_y = row.y; angle_z = row.z;
                return;
            }
        }
    }
    std::printf("convrt: str pas connue \"%s\"\n", trimmed(word, length).c_str());
    std::fflush(stdout);
}

void matrix3_identity(Matrix3& m) {
    for (int k = 0; k < 9; ++k) m[k] = 0.0f;
    m[at(1, 1)] = m[at(2, 2)] = m[at(3, 3)] = 1.0f;
}

void matrix3_product(Matrix3& a, const Matrix3& b) {
    Matrix3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k) sum += a[at(i, k)] * b[at(k, j)];
            r[at(i, j)] = sum;
        }
    for (int k = 0; k < 9; ++k) a[k] = r[k];
}

void rotation_from_angles(const float& angle_x, const float& angle_y, const float& angle_z, Matrix3& m) {
    build_rotation({Axis::X, Axis::Y, Axis::Z}, {angle_x, angle_y, angle_z}, m);
}

void rotation_inverse_from_angles(const float& angle_x, const float& angle_y, const float& angle_z,
                                  Matrix3& m) {
    build_rotation({Axis::Z, Axis::Y, Axis::X}, {-angle_z, -angle_y, -angle_x}, m);
}

int write_rotation_file(const char* word, int word_length, const float& angle_x, const float& angle_y,
                        const float& angle_z, const char* name, int name_length) {
    float a[3] = {angle_x, angle_y, angle_z};
    std::string w = trimmed(word, word_length);
    if (!w.empty()) convrt(w.data(), static_cast<int>(w.size()), a[0], a[1], a[2]);
    const bool defined = a[0] != 0.0f || a[1] != 0.0f || a[2] != 0.0f;
    Matrix3 direct, inverse;
    if (defined) {
        const float k = 0.017453292f;
        rotation_from_angles(a[0] * k, a[1] * k, a[2] * k, direct);
        rotation_inverse_from_angles(a[0] * k, a[1] * k, a[2] * k, inverse);
    }
    const std::string path = trimmed(name, name_length);
    if (path.empty()) return kInvalidFilename;
    UniqueFile file = open_file(path.c_str(), "w");
    if (!file) return kInvalidFilename;
    std::FILE* f = file.get();
    bool ok = std::fprintf(f, " %c\n", defined ? 'T' : 'F') > 0;
    if (defined) {
        for (const Matrix3* m : {&direct, &inverse})
            for (int i = 1; i <= 3; ++i)
                ok = ok && std::fprintf(f, " %.9g %.9g %.9g\n", (*m)[at(i, 1)], (*m)[at(i, 2)],
                                        (*m)[at(i, 3)]) > 0;
    }
    if (!close_file(file)) ok = false;
    return ok ? kOk : kWriteError;
}

int read_transform_file(const char* path) {
    g_transform.active = false;
    std::ifstream in(path ? path : "");
    if (!in) return kInvalidFilename;
    std::string line;
    if (!std::getline(in, line)) return kReadError;
    const auto values = free_form_values(line);
    if (values.empty()) return kReadError;
    char* end = nullptr;
    const long flag = std::strtol(values[0].c_str(), &end, 10);
    if (end == values[0].c_str()) return kReadError;
    if (flag != 1) return kOk;
    TransformState next;
    for (Matrix3* m : {&next.first, &next.second})
        for (int k = 1; k <= 3; ++k) {
            float v[3];
            // An unreadable matrix line leaves the transformation off.
            if (!read_three(in, v)) return kReadError;
            for (int i = 1; i <= 3; ++i) (*m)[at(i, k)] = v[i - 1];
        }
    next.active = true;
    g_transform = next;
    return kOk;
}

void transform_first(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo) {
    apply(g_transform.first, x, y, z, xo, yo, zo);
}

void transform_second(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo) {
    apply(g_transform.second, x, y, z, xo, yo, zo);
}

void transform_off() { g_transform.active = false; }

// The matrices count only while the file's flag is on: switching it off forgets the state.
const bool state_registered =
    tvk::register_module_state("zonefiles/axes", transform_off, tvk::ResetOrder::work_zone);

int read_transform() {
    std::string path = "$TVKZONE/transfrm.dat";
    const int code = expand_text(path, 384, true);
    if (code != kOk) {
        g_transform.active = false;
        return code;
    }
    return read_transform_file(path.c_str());
}

namespace {

// Start from the input, so that a slot the frame layer does not convert gives the point itself.
void through_frame(bool direct, float x, float y, float z, float& xo, float& yo, float& zo, int slot) {
    const float in[3] = {x, y, z};
    float out[3] = {x, y, z};
    int result = 0;
    if (direct)
        frame_point_direct_f(slot, in, out, result);
    else
        frame_point_inverse_f(slot, in, out, result);
    xo = out[0];
    yo = out[1];
    zo = out[2];
}

}  // namespace

void transform_point_by_frame_f(const float& x, const float& y, const float& z, float& xo, float& yo,
                                float& zo, const int& slot) {
    through_frame(false, x, y, z, xo, yo, zo, slot);
}

void transform_point_by_frame_direct_f(const float& x, const float& y, const float& z, float& xo,
                                       float& yo, float& zo, const int& slot) {
    through_frame(true, x, y, z, xo, yo, zo, slot);
}

void transformed_box(const Box6& box, Box6& out, const int& slot) {
    float p[3], q[3];
    transform_point_by_frame_direct_f(0.0f, 0.0f, 0.0f, p[0], p[1], p[2], slot);
    transform_point_by_frame_direct_f(0.0f, 0.0f, 10.0f, q[0], q[1], q[2], slot);
    const bool tilted = std::fabs(p[0] - q[0]) > 0.001f || std::fabs(p[1] - q[1]) > 0.001f;
    Box6 result = {999999, -999999, 999999, -999999, 999999, -999999};
    const float xmin = box[0], xmax = box[1], ymin = box[2], ymax = box[3], zmin = box[4], zmax = box[5];
    // The lower face and one upper corner; a frame that tilts Z needs the whole upper face.
    const float corners[8][3] = {{xmin, ymin, zmin}, {xmax, ymin, zmin}, {xmax, ymax, zmin},
                                 {xmin, ymax, zmin}, {xmin, ymin, zmax}, {xmax, ymin, zmax},
                                 {xmax, ymax, zmax}, {xmin, ymax, zmax}};
    const int used = tilted ? 8 : 5;
    for (int k = 0; k < used; ++k) {
        float t[3];
        transform_point_by_frame_direct_f(corners[k][0], corners[k][1], corners[k][2], t[0], t[1], t[2],
                                          slot);
        box_extend(t[0], t[1], t[2], result);
    }
    for (int k = 0; k < 6; ++k) out[k] = result[k];
}

void box_extend(const float& x, const float& y, const float& z, Box6& box) {
    const float p[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (box[2 * k] > p[k]) box[2 * k] = p[k];
        if (!(box[2 * k + 1] >= p[k])) box[2 * k + 1] = p[k];
    }
}

void number_to_code(const int& number, char* code) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz    ";
    const int n = (number < 0 || number > 775) ? 0 : number;
    if (n < 100) {
        code[0] = static_cast<char>('0' + n / 10);
        code[1] = static_cast<char>('0' + n % 10);
    } else {
        const int k = n - 100;
        code[0] = letters[k / 26];
        code[1] = letters[k % 26];
    }
}

void code_to_number(const char* code, int& number) {
    auto digit = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; };
    const int first = digit(code[0]);
    const int second = digit(code[1]);
    number = first * 10 + second;
    if (number != 0) return;
    // Lower case only; a character that is no letter keeps the 0 of the digit step.
    auto letter = [](char c, int base) { return (c >= 'a' && c <= 'z') ? c - 'a' + base : 0; };
    const int i = letter(code[0], 0);
    const int j = letter(code[1], 1);
    number = (i > 0 || j > 0) ? 26 * i + j + 99 : 0;
}

}  // namespace tvk
