// Coordinate frames: eight process-wide slots, each a named pair of 4x4 matrices (M takes coordinates
// of the frame to design coordinates, N is its inverse), with the combined matrices that take points
// between the frame and the calculation frame "CALCUL". Slots are numbered 1 to 8; 1 is "CAD",
// 2 "MACHINE" (the work zone's transformation file), 3 "CALCUL".
#pragma once

namespace tvk {

// Defines slot n from a name: "CAD" or "CAO" (identity), "MACHINE", or the path of a frame file.
int frame_get(int n, const char* name);
// As frame_get, then scales the frame by s (N becomes N.S, M becomes S^-1.M).
int frame_get_scaled(int n, float scale, const char* name);
// Stores M and N (32 reals), marks the slot defined and valid.
int frame_set_matrices(int n, const float* matrices);
// Copies the combined matrix of the direct (frame to "CALCUL") or inverse sense; identity and -1
// when the slot or "CALCUL" is not valid.
int frame_matrix_direct(int n, float* out);
int frame_matrix_inverse(int n, float* out);
// Transform in place; -1 (data unchanged) when the slot or "CALCUL" is not valid. A point whose x is
// above 90000 ("no value") is left unchanged.
int frame_point_direct(int n, float* point);
int frame_point_inverse(int n, float* point);
int frame_vector_direct(int n, float* vector);
int frame_vector_inverse(int n, float* vector);
// Arrays of count points or vectors (three reals each); elements whose x is 90000 or more are kept.
int frame_points_direct(int n, int count, float* points);
int frame_points_inverse(int n, int count, float* points);
int frame_vectors_direct(int n, int count, float* vectors);
int frame_vectors_inverse(int n, int count, float* vectors);

// Slot state for the by-reference forms and the tests.
bool frame_slot_defined(int n);
const char* frame_slot_name(int n);
// Back to the initial slots (tests).
void reset_frames();

}  // namespace tvk
