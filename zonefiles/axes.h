// Axis words, 3x3 rotation matrices, the rotation and transformation files, transformed boxes and the
// two-character codes of the numbers 0 to 775. Arguments are taken by reference; texts are blank-padded
// buffers with their length.
#pragma once

namespace tvk {

// Nine single-precision reals stored column by column: element (i, j) at 3(j - 1) + (i - 1).
using Matrix3 = float[9];
// xmin, xmax, ymin, ymax, zmin, zmax.
using Box6 = float[6];

// Angles in degrees of an axis word ("Z+", "-Y", "X ", ...); the word is turned into capitals in place.
void convrt(char* word, int length, float& angle_x, float& angle_y, float& angle_z);

void matrix3_identity(Matrix3& m);
// a becomes a times b.
void matrix3_product(Matrix3& a, const Matrix3& b);
// X factor times Y factor times Z factor (radians).
void rotation_from_angles(const float& angle_x, const float& angle_y, const float& angle_z, Matrix3& m);
// The inverse of rotation_from_angles of the same angles.
void rotation_inverse_from_angles(const float& angle_x, const float& angle_y, const float& angle_z,
                                  Matrix3& m);

// Writes a rotation file from an axis word (blank: the angles in degrees are used); 0 or a result code.
int write_rotation_file(const char* word, int word_length, const float& angle_x, const float& angle_y,
                        const float& angle_z, const char* name, int name_length);

// Reads $TVKZONE/transfrm.dat into the module state; 0, or the failure of the open or of the reading.
int read_transform();
// Reads a transformation file by path (read_transform on the expanded name).
int read_transform_file(const char* path);
// The point through the first or the second matrix when the transformation is active, else unchanged.
void transform_first(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo);
void transform_second(const float& x, const float& y, const float& z, float& xo, float& yo, float& zo);
void transform_off();

// The point through a coordinate frame slot: inverse sense, and direct sense.
void transform_point_by_frame_f(const float& x, const float& y, const float& z, float& xo, float& yo,
                                float& zo, const int& slot);
void transform_point_by_frame_direct_f(const float& x, const float& y, const float& z, float& xo,
                                       float& yo, float& zo, const int& slot);
// The box of the given box's corners taken through the frame (direct).
void transformed_box(const Box6& box, Box6& out, const int& slot);
// Widens the box to hold the point.
void box_extend(const float& x, const float& y, const float& z, Box6& box);

// Two characters, no terminator: "00".."99", then "aa".."zz" for 100..775; out of range gives "00".
void number_to_code(const int& number, char* code);
// The number of a code, 0 when it is not one.
void code_to_number(const char* code, int& number);

}  // namespace tvk
