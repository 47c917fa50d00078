/*
 * Adapts the frame functions to callers that pass every argument by address and read the outcome
 * from a result variable. The two loading calls settle the slot number first, trim the name, then
 * load the frame. The transform calls copy the input to the output and let the underlying function
 * work in place there, so the input array is only read.
 */
#include "foundation/reperef.h"

#include <algorithm>
#include <string>

#include "foundation/reperes.h"

namespace tvk {

namespace {

// The blank-padded name without its trailing blanks.
std::string trimmed(const char* name, int length) {
    // A null name or a length below 1 gives an empty string. "AB" followed by three blanks, length
    // 5, stops at end = 2; the unsigned cast keeps accented characters, negative as signed char,
    // from counting as blanks.
    if (!name || length <= 0) return {};
    // Blanks are the character codes 0 to 32.
    int end = length;
    while (end > 0 && static_cast<unsigned char>(name[end - 1]) <= 32) --end;
    return std::string(name, static_cast<std::size_t>(end));
}

// Slot 0 picks the first undefined slot of 4 to 8; false when all are taken.
bool choose_slot(int& slot) {
    // A nonzero number passes through unchecked. With 4 and 5 defined, 0 becomes 6; nothing is
    // reserved, the slot stays undefined until a frame is loaded.
    if (slot != 0) return true;
    for (int n = 4; n <= 8; ++n)
        if (!frame_slot_defined(n)) {
            slot = n;
            return true;
        }
    return false;
}

using OneForm = int (*)(int, float*);
using ManyForm = int (*)(int, int, float*);

// The form overwrites the three floats at out, so out holds the copied input before the transform
// runs.
void one(OneForm form, int slot, const float* in, float* out, int& result) {
    std::copy(in, in + 3, out);
    result = form(slot, out);
}

void many(ManyForm form, int slot, int count, const float* in, float* out, int& result) {
    // A count of 2 copies 6 floats; zero or less copies nothing, since a negative count would turn
    // into a huge size, yet the form still gets it and sets the result.
    if (count > 0) std::copy(in, in + 3 * static_cast<std::size_t>(count), out);
    result = form(slot, count, out);
}

}  // namespace

void frame_get_f(int& slot, const char* name, const int& name_length, int& result) {
    // Slot 1 is never loaded here, and result keeps the caller's earlier value.
    if (slot == 1) return;
    if (!choose_slot(slot)) {
        result = -1;
        return;
    }
    // The caller's slot already holds the chosen number, whatever this load returns.
    result = frame_get(slot, trimmed(name, name_length).c_str());
}

void frame_get_scaled_f(int& slot, const float& scale, const char* name, const int& name_length,
                        int& result) {
    if (slot == 1) return;
    if (!choose_slot(slot)) {
        result = -1;
        return;
    }
    result = frame_get_scaled(slot, scale, trimmed(name, name_length).c_str());
}

void frame_matrix_direct_f(const int& slot, float* out, int& result) {
    result = frame_matrix_direct(slot, out);
}
void frame_matrix_inverse_f(const int& slot, float* out, int& result) {
    result = frame_matrix_inverse(slot, out);
}

void frame_point_direct_f(const int& slot, const float* in, float* out, int& result) {
    one(frame_point_direct, slot, in, out, result);
}
void frame_point_inverse_f(const int& slot, const float* in, float* out, int& result) {
    one(frame_point_inverse, slot, in, out, result);
}
void frame_vector_direct_f(const int& slot, const float* in, float* out, int& result) {
    one(frame_vector_direct, slot, in, out, result);
}
void frame_vector_inverse_f(const int& slot, const float* in, float* out, int& result) {
    one(frame_vector_inverse, slot, in, out, result);
}

void frame_points_direct_f(const int& slot, const int& count, const float* in, float* out, int& result) {
    many(frame_points_direct, slot, count, in, out, result);
}
void frame_points_inverse_f(const int& slot, const int& count, const float* in, float* out, int& result) {
    many(frame_points_inverse, slot, count, in, out, result);
}
void frame_vectors_direct_f(const int& slot, const int& count, const float* in, float* out, int& result) {
    many(frame_vectors_direct, slot, count, in, out, result);
}
void frame_vectors_inverse_f(const int& slot, const int& count, const float* in, float* out,
                             int& result) {
    many(frame_vectors_inverse, slot, count, in, out, result);
}

}  // namespace tvk
