// By-reference forms of the frame operations for the computation code: every argument by reference,
// names blank-padded with their length. A slot of 1 ("CAD") to frame_get_f and frame_get_scaled_f
// changes nothing and leaves the result as it was; a slot of 0 takes the first undefined slot of 4 to 8
// and writes its number back.
#pragma once

namespace tvk {

void frame_get_f(int& slot, const char* name, const int& name_length, int& result);
void frame_get_scaled_f(int& slot, const float& scale, const char* name, const int& name_length,
                        int& result);
void frame_matrix_direct_f(const int& slot, float* out, int& result);
void frame_matrix_inverse_f(const int& slot, float* out, int& result);
// The input is copied to the output, which is then transformed.
void frame_point_direct_f(const int& slot, const float* in, float* out, int& result);
void frame_point_inverse_f(const int& slot, const float* in, float* out, int& result);
void frame_vector_direct_f(const int& slot, const float* in, float* out, int& result);
void frame_vector_inverse_f(const int& slot, const float* in, float* out, int& result);
// count elements of three reals are copied, then transformed.
void frame_points_direct_f(const int& slot, const int& count, const float* in, float* out, int& result);
void frame_points_inverse_f(const int& slot, const int& count, const float* in, float* out, int& result);
void frame_vectors_direct_f(const int& slot, const int& count, const float* in, float* out, int& result);
void frame_vectors_inverse_f(const int& slot, const int& count, const float* in, float* out,
                             int& result);

}  // namespace tvk
